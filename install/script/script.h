// The installation script INSTALL.INF and its file passes.
//
// A section of the script lists numbered entries: SourceFile0, DestFile0, DestPath0,
// Method0, CRC0, CheckWin0, then the same keys with 1, and so on. The list ends at the
// first number without a source file, so a gap in the numbering ends it. Each entry is
// read, tested and handed to InstallCopy before the next is read; the first entry that
// cannot be copied is logged, shown and ends the pass.
#pragma once

#include "platform/win16.h"

namespace inst {

inline constexpr int kEntryPathChars = 255;   // each path of an entry
inline constexpr int kDestFileChars = 15;     // a longer DestFile value is cut
inline constexpr int kSectionChars = 15;
inline constexpr int kProductNameChars = 1023;

inline constexpr const char* kFilesSection = "Files";
inline constexpr const char* kNetFilesSection = "NetFiles";
inline constexpr const char* kReleaseSection = "Release";
inline constexpr const char* kProductNameKey = "Name";
inline constexpr const char* kWindowsDirToken = "[Windows]";
inline constexpr const char* kSystemDirToken = "[System]";

// CheckWin values: every version, Windows 3.0 only; any other value skips the entry.
inline constexpr int16_t kCheckWinAny = 0;
inline constexpr int16_t kCheckWinThreeZero = 1;

// One entry of a section, as InstallCopy takes it.
struct InstallFileEntry {
    char sourcePath[kEntryPathChars + 1];   // source directory and SourceFile value
    char destPath[kEntryPathChars + 1];     // destination directory and DestFile value
    WORD method;                            // the method word: low 16 bits of Method
    DWORD crc;                              // expected CRC-32; 0 = no check
    int16_t checkWin;                       // CheckWin
    DWORD windowsVersion;                   // GetVersion: low byte major, next byte minor
};

static_assert(sizeof(InstallFileEntry::sourcePath) == 256 && sizeof(InstallFileEntry::destPath) == 256);
static_assert(offsetof(InstallFileEntry, method) == 512);

// Results of ReadFileEntry.
inline constexpr WORD kListEnded = 0;   // no SourceFile for this number
inline constexpr WORD kEntryRead = 1;
inline constexpr WORD kSourceTooLong = 2;   // the source path would not fit 255 characters
inline constexpr WORD kDestTooLong = 3;     // nor the destination path

// Reads entry n of the current section into the record and advances n. An entry whose
// path would not fit is not cut: it is refused, and the record's paths are left empty;
// RefusedSourcePath and RefusedDestPath then give the whole texts for the message. Its
// numbers are read all the same, so that an entry that does not apply is just skipped.
WORD ReadFileEntry(InstallFileEntry* entry);

// Walks the current section from entry 0: 1 when every entry was copied or skipped, 0
// after the first failure, which has been logged and shown in a box.
WORD CopyFileList();

// Told the destination path of each file just before it is copied; nullptr tells nobody.
typedef void (*CopyWatcher)(LPCSTR destination);
void WatchCopies(CopyWatcher watcher);

// The section the next pass walks ("Files" at start) and the next entry number.
void SetFileSection(LPCSTR section);
LPCSTR FileSection();
void SetEntryNumber(WORD number);

// The paths of the entry last refused, as long as they are.
LPCSTR RefusedSourcePath();
LPCSTR RefusedDestPath();

// The script's numbers: decimal, hexadecimal after 0x or 0X, octal after a leading 0,
// after white space and a sign; text that is not a number gives 0. The signed form is
// limited to the 32-bit range; the unsigned form to 0xFFFFFFFF, with a minus sign
// negating modulo 2^32 as C's strtoul does.
LONG ParseScriptSigned(LPCSTR text);
DWORD ParseScriptUnsigned(LPCSTR text);

// What is wrong with the script at this path for an installation that copies files: 0,
// or the string number of the problem (kStrScriptMissing, kStrScriptUnreadable,
// kStrScriptEmpty, kStrScriptNoFiles).
UINT ScriptProblem(LPCSTR scriptPath);

// Whether an entry with this CheckWin applies on a Windows version word.
bool EntryApplies(int16_t checkWin, DWORD windowsVersion);

}
