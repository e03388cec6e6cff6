// What a failed look at a name or open of a file says of the file: that it is not there,
// that it was being replaced, or nothing at all.
//
// A client of a network file system (NFS, GlusterFS through FUSE) that held a handle or an
// entry of a file that another client has just replaced by rename is answered ESTALE for
// it, and for a moment may be answered ENOENT for the name that it found a moment ago. The
// file is there all the while: the rename put the new one in the old one's place at once.
// A call so answered is made again on the name, at once and then after short pauses, as
// the kernel's NFS client looks a name up again when its handle went stale. The pauses
// stay short: the calls are made while the library holds its lock.
//
// Any other failure (EACCES, EIO, ENOTCONN: a server out of reach, a directory that may
// not be searched) says nothing of whether the file is there. A caller that would forget a
// file that has gone (a key that names it, a user in it) forgets it only when the answer
// says that it is not there.
#pragma once

#include <cerrno>

namespace plat {

// How many times a call on a name is made in all before its failure stands.
inline constexpr int kStaleAttempts = 6;

// Whether `error`, from a look at a name or an open of it, says that nothing is there: the
// name is not in its directory, or a component on the way is no directory.
inline bool SaysNotThere(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Whether `error`, from a call on a name that was found a moment ago, says that the file
// was being replaced rather than that it is not there.
inline bool WasReplaced(int error)
{
    return error == ESTALE || error == ENOENT;
}

// Waits before attempt `attempt` (counted from 0) of a call: not before the first two, then
// 1, 2, 4 and 8 ms, 15 ms in all.
void PauseBeforeAttempt(int attempt);

}
