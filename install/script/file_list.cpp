// CopyFileList: one pass over the numbered entries of the current section.
#include "install/copy/copy.h"
#include "install/log/log.h"
#include "install/resources/resources.h"
#include "install/script/script_state.h"

namespace inst {

namespace detail {

ScriptState& TheScriptState()
{
    static ScriptState state = {"Files", 0, false, "", ""};
    return state;
}

}

namespace {

CopyWatcher gCopyWatcher = nullptr;   // the progress dialog, while it runs the passes

// Logs the failed copy (an exclamation beep and a line in the log) and shows that line.
void ReportFailedCopy(LPCSTR source, LPCSTR destination, WORD result)
{
    LogprintfShown(TheInstallState().instance, kStrCouldntCopy, source, destination, static_cast<int>(result));
}

// An entry whose path would not fit is reported as the copy engine would report a
// source it cannot open, or a destination it cannot create.
WORD RefusalResult(WORD readResult)
{
    return readResult == kSourceTooLong ? kCopyCantOpenSource : kCopyCantCreateDest;
}

}

bool EntryApplies(int16_t checkWin, DWORD windowsVersion)
{
    if (checkWin == kCheckWinAny)
        return true;
    BYTE major = LOBYTE(LOWORD(windowsVersion));
    BYTE minor = HIBYTE(LOWORD(windowsVersion));
    return checkWin == kCheckWinThreeZero && major == 3 && minor < 10;
}

WORD CopyFileList()
{
    detail::ScriptState& script = detail::TheScriptState();
    script.entryNumber = 0;
    script.numbersUsedUp = false;
    InstallFileEntry entry{};
    entry.windowsVersion = GetVersion();
    for (;;) {
        WORD read = ReadFileEntry(&entry);
        if (read == kListEnded)
            return 1;
        if (!EntryApplies(entry.checkWin, entry.windowsVersion))
            continue;
        if (read != kEntryRead) {
            ReportFailedCopy(script.refusedSource, script.refusedDest, RefusalResult(read));
            return 0;
        }
        if (gCopyWatcher != nullptr)
            gCopyWatcher(entry.destPath);
        WORD result = InstallCopy(entry.sourcePath, entry.destPath, entry.crc, entry.method);
        if (result != kCopyOk && result != kCopyDestExists) {
            ReportFailedCopy(entry.sourcePath, entry.destPath, result);
            return 0;
        }
    }
}

void WatchCopies(CopyWatcher watcher)
{
    gCopyWatcher = watcher;
}

void SetFileSection(LPCSTR section)
{
    lstrcpyn(detail::TheScriptState().section, section, kSectionChars + 1);
}

LPCSTR FileSection()
{
    return detail::TheScriptState().section;
}

void SetEntryNumber(WORD number)
{
    detail::TheScriptState().entryNumber = number;
    detail::TheScriptState().numbersUsedUp = false;
}

LPCSTR RefusedSourcePath()
{
    return detail::TheScriptState().refusedSource;
}

LPCSTR RefusedDestPath()
{
    return detail::TheScriptState().refusedDest;
}

}
