// KERNEL's module functions for applications: LoadLibrary, GetProcAddress, FreeLibrary.
//
// A module is a shared object. LoadLibrary takes a module name, a host path (with "/") or
// a DOS path (with "\" or a drive). A bare name NAME, with or without an extension such as
// .DLL, names libname.so.1, the library's run-time name, or else libname.so (lower case):
// "VLMDEF" loads libvlmdef.so.1. A module of that name that the process holds already is
// the one given; else the file is looked for as Windows 3.1 looks for a library, in the
// current directory, the Windows directory, the system directory, the running program's
// directory and the directories of PATH (names matched without regard to case), and only
// then as the dynamic linker looks for it. A library installed into a prefix lies in its
// system directory, C:\WINDOWS\SYSTEM. The module's name in upper case, from the bare
// name or from the file's name without "lib" and ".so", makes the names of its ordinals:
// GetProcAddress(module, MAKEINTRESOURCE(n)) looks for the export <MODULE>_<n>, and
// ordinal 1 for WEP, the unload routine of every library.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/window/dialog.h"   // FARPROC

// The module's handle (at least 32), or an error below 32: 2 when no such file is found,
// 11 when the file is no loadable module. Loading a module again gives the same handle and
// counts one more use.
HINSTANCE LoadLibrary(LPCSTR name);

// The export of that name, or of that ordinal (MAKEINTRESOURCE(n)); nullptr when there is
// none. The caller casts it to the export's own type.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);

// Ends one use of a module; the last unloads it.
void FreeLibrary(HINSTANCE module);

namespace plat {

// The host file of a module that LoadLibrary loaded; false for any other handle. What
// GetModuleFileName gives for such a module, as a DOS path.
bool LoadedModuleFile(HINSTANCE module, std::string& hostFile);

}
