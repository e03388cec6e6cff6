// Programs: the command line, the module file name, WinExec and the previous instance.
#pragma once

#include "platform/types.h"

// Starts a program as Windows does: the program is the text up to the first blank (or a
// quoted name), the rest the tail, split at blanks into arguments; no shell is involved.
// A bare name is looked for in the current directory, the Windows directory, the system
// directory, the running program's directory, then PATH; a name without an extension
// also matches NAME.EXE; names match without regard to case. Returns at least 32 on
// success, else 2 (file not found), 3 (path not found) or 11 (not a program).
UINT WinExec(LPCSTR commandLine, UINT show);

int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);

namespace plat {

typedef int (*WinMainProc)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// A program's start: registers the program as a module, learns whether another instance
// of it runs on this prefix (the previous-instance handle), joins the arguments with
// single blanks into the command-line tail and calls winMain. Returns its exit code.
int RunWinMain(LPCSTR programName, int argc, char** argv, WinMainProc winMain);

}
