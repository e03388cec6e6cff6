// ReadFileEntry: one numbered entry of the current section of INSTALL.INF.
#include "install/script/script_state.h"
#include "platform/profile/profile.h"

namespace inst {

namespace {

constexpr int kKeySize = 32;
constexpr int kNumberSize = 64;

int ReadEntryKey(LPCSTR key, WORD number, LPCSTR defaultValue, LPSTR value, int size)
{
    char name[kKeySize];
    wsprintf(name, "%s%u", key, static_cast<unsigned>(number));
    return GetPrivateProfileString(detail::TheScriptState().section, name, defaultValue, value, size,
                                   TheInstallState().scriptPath);
}

// Appends as much of text as fits in a buffer of capacity bytes; false when it was cut.
bool Append(LPSTR path, int capacity, LPCSTR text)
{
    int length = lstrlen(path);
    lstrcpyn(path + length, text, capacity - length);
    return lstrlen(path) == length + lstrlen(text);
}

bool AppendBackslashIfNeeded(LPSTR path, int capacity)
{
    return EndsInBackslash(path) || Append(path, capacity, "\\");
}

// Whether a whole path fits an entry's field.
bool Fits(bool whole, LPCSTR path)
{
    return whole && lstrlen(path) <= kEntryPathChars;
}

// The directory that DestPath names, with its backslash: [Windows] and [System] stand for
// the Windows and the system directory (each at most 255 characters); anything else is
// taken as written. In shared mode every copy goes to the shared directory. False when
// the directory would not fit an entry; the text is then as much as was made.
bool DestinationDirectory(WORD number, LPSTR directory, int capacity)
{
    const InstallState& state = TheInstallState();
    directory[0] = '\0';
    if (state.mode == kModeShared)
        return Append(directory, capacity, state.sharedDirectory);
    char value[detail::kWorkPathSize];
    int length = ReadEntryKey("DestPath", number, "", value, sizeof value);
    bool whole = length <= kEntryPathChars;
    bool windows = lstrcmpi(value, kWindowsDirToken) == 0;
    if (windows || lstrcmpi(value, kSystemDirToken) == 0) {
        char system[kEntryPathChars + 1];
        UINT made = windows ? GetWindowsDirectory(system, sizeof system)
                            : GetSystemDirectory(system, sizeof system);
        whole = made != 0 && made <= kEntryPathChars;
        lstrcpy(value, whole ? system : "");
    }
    return Append(directory, capacity, value) && AppendBackslashIfNeeded(directory, capacity) && whole;
}

void ReadNumbers(WORD number, InstallFileEntry* entry)
{
    char text[kNumberSize];
    ReadEntryKey("Method", number, "0", text, sizeof text);
    entry->method = static_cast<WORD>(static_cast<DWORD>(ParseScriptSigned(text)) & 0xFFFF);
    ReadEntryKey("CRC", number, "0", text, sizeof text);
    entry->crc = ParseScriptUnsigned(text);
    char name[kKeySize];
    wsprintf(name, "CheckWin%u", static_cast<unsigned>(number));
    entry->checkWin = static_cast<int16_t>(
        GetPrivateProfileInt(detail::TheScriptState().section, name, 0, TheInstallState().scriptPath));
}

}

// The keys of one entry are read in one batch: from one version of the script, looked at
// once rather than once for each of its six keys. A script changed by hand during the run
// shows from the next entry on.
WORD ReadFileEntry(InstallFileEntry* entry)
{
    const plat::ProfileReadBatch batch;
    detail::ScriptState& script = detail::TheScriptState();
    WORD number = script.entryNumber;
    // The 16-bit number would wrap to entry 0 and walk the list again for ever.
    if (script.numbersUsedUp)
        return kListEnded;
    char sourceFile[detail::kWorkPathSize];
    int sourceLength = ReadEntryKey("SourceFile", number, "", sourceFile, sizeof sourceFile);
    if (sourceLength == 0)
        return kListEnded;
    script.entryNumber = static_cast<WORD>(number + 1);
    script.numbersUsedUp = number == 0xFFFF;
    entry->sourcePath[0] = entry->destPath[0] = '\0';

    char* source = script.refusedSource;
    char* dest = script.refusedDest;
    lstrcpyn(source, TheInstallState().sourceDirectory, detail::kWorkPathSize);
    bool sourceWhole = AppendBackslashIfNeeded(source, detail::kWorkPathSize) &&
                       Append(source, detail::kWorkPathSize, sourceFile);
    char destFile[kDestFileChars + 1];
    ReadEntryKey("DestFile", number, "", destFile, sizeof destFile);
    bool directoryWhole = DestinationDirectory(number, dest, detail::kWorkPathSize);
    bool destWhole = Append(dest, detail::kWorkPathSize, destFile) && directoryWhole;
    // The numbers come first, so that a refused entry that does not apply here is
    // skipped like any other.
    ReadNumbers(number, entry);
    if (!Fits(sourceWhole && sourceLength <= kEntryPathChars, source))
        return kSourceTooLong;
    if (!Fits(destWhole, dest))
        return kDestTooLong;

    lstrcpy(entry->sourcePath, source);
    lstrcpy(entry->destPath, dest);
    source[0] = dest[0] = '\0';
    return kEntryRead;
}

}
