// The plain form of a full DOS path: the one spelling of it that the file functions
// would open, so that a path can be judged (by the rights entries of a store, say)
// as it will be opened rather than as it was written.
//
// The rules are those of the DOS path layer (dospath.cpp): "\" and "/" both separate
// components, repeated separators count as one, "." names the directory it stands in,
// ".." takes away the component before it and never climbs above the drive's root.
// The drive letter is written in capitals; every other character stays as given
// (names are found without regard to case, so their spelling does not change what is
// opened). The result has no trailing separator: the drive's root is "C:", a
// directory below it "C:\MAIL\JSMITH".
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace plat {

// Writes the plain form of `path` into `out` (`size` bytes, terminator included).
// False, with `out` empty when it has room, for a path that is not a full path with
// a drive letter ("C:\...", "C:/..." or "C:" alone): a relative path, a path on the
// current drive ("\MAIL") or a drive-relative one ("C:MAIL") names another file
// whenever the current directory changes, so it has no plain form. False too when
// the plain form does not fit.
bool PlainDosPath(LPCSTR path, LPSTR out, size_t size);

}
