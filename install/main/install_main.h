// The program install: its entry, the hidden main window whose message loop drives the
// installation, the command line, and the progress dialog that runs the file passes.
//
// The sequence is chained through posted messages so that each dialog is on screen
// before its work begins: 2024 reaches the main window once the loop runs, and 2034
// reaches the progress dialog once it has been created and shown.
#pragma once

#include "platform/win16.h"

namespace inst {

inline constexpr UINT kMsgRunInstallation = 2024;   // to the main window
inline constexpr UINT kMsgRunFilePasses = 2034;     // to the progress dialog

inline constexpr const char* kClassName = "INSTALL";

// Exit codes. A refused mode, a cancelled dialog or a failed copy end with kExitDone and
// their message; the two codes of their own are for runs that no caller may take for an
// installation that went on to its second stage.
inline constexpr int kExitDone = 0;
inline constexpr int kExitClassFailed = -1;
inline constexpr int kExitWindowFailed = 102;
inline constexpr int kExitSecondInstance = 100;
inline constexpr int kExitScriptUnusable = 3;      // INSTALL.INF missing, unreadable, empty or listing nothing
inline constexpr int kExitSecondStageFailed = 4;   // VLMINST could not be started

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// 0 on success, -1 when the class cannot be registered.
int RegisterInstallClass();

// Reads the program's place and the command line and settles the mode: 0 to go on,
// -1 to end the program.
int ProcessCommandLine(LPCSTR commandLine);

// The switch of a command line: 0 for none (or an unknown letter), else the letter in
// lower case; *rest points at the text after the letter, white space skipped.
WORD ReadSwitch(LPCSTR commandLine, LPCSTR* rest);

// The hidden main window's procedure: 2024 runs the installation sequence.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The "Please Wait..." dialog's procedure: 2034 runs the file passes.
BOOL ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Centres a window over the main window's client area, moved down by offset pixels.
void CenterOverMainWindow(HWND window, int offset);

// Writes the line of this run in the system log: the mode, the distribution, whether the
// installation went as far as its second stage, and the exit code.
void ReportInstallation(int exitCode);

// Builds the second stage's command line for the mode into the state and starts it;
// a failed start is logged and shown, and the program's exit code says it. The WinExec
// result.
UINT StartSecondStage();

}
