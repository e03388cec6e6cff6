// The installer's program-wide state: one set per run, set up by WinMain and the command
// line, read by the file passes and the network modes.
#pragma once

#include "platform/win16.h"

namespace inst {

// The installation mode holds the letter of its switch, because the letter is handed on
// to the second stage as it is.
inline constexpr WORD kModeOrdinary = 0;
inline constexpr WORD kModeShared = 'a';        // making a central shared copy
inline constexpr WORD kModeWorkstation = 'n';   // a workstation from a shared copy

inline constexpr int kDirectoryChars = 259;   // a source directory or script path
inline constexpr int kSharedDirChars = 260;   // 259 typed and the backslash added
inline constexpr int kSecondStageChars = 1025;

inline constexpr const char* kScriptName = "INSTALL.INF";
inline constexpr const char* kSecondStageName = "VLMINST";

struct InstallState {
    HINSTANCE instance;                          // resources, dialogs, window class
    HWND mainWindow;                             // hidden; owner of the dialogs
    WORD mode;                                   // kModeOrdinary, kModeShared, kModeWorkstation
    char sourceDirectory[kDirectoryChars + 1];   // of the program file, ends in a backslash
    char scriptPath[kDirectoryChars + 1];        // the source directory and INSTALL.INF
    char sharedDirectory[kSharedDirChars + 1];   // ends in a backslash once accepted
    char secondStage[kSecondStageChars + 1];     // the command line handed to WinExec
    int exitCode;                                // what the program ends with (0 unless a
                                                 // failure that callers must see)
};

static_assert(sizeof(InstallState::sharedDirectory) == 261);
static_assert(sizeof(InstallState::secondStage) == 1026);

InstallState& TheInstallState();

// Whether text ends in a backslash (an empty text does not).
bool EndsInBackslash(LPCSTR text);

}
