// What DOS has no word for, but a copy on a host needs: execute permission, and whether
// two paths name one file.
//
// A file that the installer copies or expands takes the execute bits of its source, so
// that the programs of a distribution stay runnable once installed.
#pragma once

#include "platform/types.h"

namespace plat {

// Gives the file `toDos` the owner, group and other execute bits of `fromDos`, and
// leaves its other permission bits alone. 0, or the DOS error: 2 file not found,
// 3 path not found, 5 access denied (either is not a regular file, or the mode cannot
// be changed).
unsigned CopyExecuteBits(LPCSTR fromDos, LPCSTR toDos);

// True when both DOS paths name one existing host file (the same device and inode, which
// also catches two drives that map one directory, and hard links).
bool SameHostFile(LPCSTR firstDos, LPCSTR secondDos);

}
