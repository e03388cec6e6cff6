// The two network modes: making a central shared copy on a file server (/a) and setting
// up a workstation from one (/n, or automatic).
//
// A shared copy is told from an ordinary distribution by its network mark: a non-empty
// key NetworkDir in section [Network Installation] of its INSTALL.INF. Only a shared-mode
// run writes the mark, with the shared directory as its value.
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"

namespace inst {

inline constexpr const char* kNetworkSection = "Network Installation";
inline constexpr const char* kNetworkDirKey = "NetworkDir";
inline constexpr const char* kWinIniSection = VLM_INSTALL_SECTION;

// The shared-directory dialog (resource 106): 1 when a directory was accepted (the shared
// directory then ends in a backslash), 0 when it was cancelled.
BOOL SharedDirectoryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Whether the script at this path carries the network mark.
bool ScriptHasNetworkMark(LPCSTR scriptPath);

// Ties the mode to the source script's mark: 0 to go on (a marked source turns every mode
// but shared into workstation mode), -1 to end the program after the refusal has been
// logged and shown.
int CheckNetworkMode();

// Writes the mark into the shared directory's script.
BOOL MarkSharedCopy();

// Records the shared directory in WIN.INI.
BOOL RecordSharedDirectory();

// Whether a typed directory name can be used: no character that DOS refuses in a name.
bool IsUsableDirectoryName(LPCSTR name);

}
