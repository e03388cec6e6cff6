// KERNEL's module functions for applications: LoadLibrary, GetProcAddress, FreeLibrary.
//
// A module is a shared object. LoadLibrary takes a module name, a host path (with "/") or
// a DOS path (with "\" or a drive). A bare name NAME, with or without an extension such as
// .DLL, names libname.so (lower case), looked for as the dynamic linker looks for it and
// then in the running program's directory: "VLMDEF" loads libvlmdef.so. The module's name
// in upper case, from the bare name or from the file's name without "lib" and ".so",
// makes the names of its ordinals: GetProcAddress(module, MAKEINTRESOURCE(n)) looks for
// the export <MODULE>_<n>, and ordinal 1 for WEP, the unload routine of every library.
#pragma once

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
