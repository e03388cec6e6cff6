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

namespace plat {

// What became of a copy through a mapping of the source.
enum class MappedCopyResult {
    Unavailable,   // nothing done: copy through a buffer instead
    Copied,        // the source's bytes up to its size at the start are on the destination
    ReadFailed,    // a page of the source could not be read, or the source changed meanwhile
    WriteFailed,   // a write failed or wrote fewer bytes than it was given
};

// Sees the bytes of one step of a mapped copy before they are written (a checksum). A
// page that cannot be read ends the visitor's call where it stands, so it must hold
// nothing that needs undoing (no object with a destructor, no lock) while it reads.
using MappedBytesVisitor = void (*)(const void* bytes, UINT count, void* context);

// Copies a regular file from its current position to its end onto `destination` at that
// one's position, `step` bytes at a time, without bringing the bytes into a buffer of
// the caller's: each step's bytes go first to `visit`, then to the destination with one
// _lwrite. Both files' positions end past what was copied, so that a read and write loop
// can carry on behind it. A source that is not a regular file, is too small for the
// mapping to pay, or cannot be mapped gives Unavailable and is left untouched. After a
// failure the destination holds the bytes written so far and nothing behind them.
MappedCopyResult CopyThroughMapping(HFILE source, HFILE destination, UINT step,
                                    MappedBytesVisitor visit, void* context);

}
