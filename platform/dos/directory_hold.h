// A hold on a directory that a program has made for a record it has not written yet (a
// mailbox directory before the user's section names it), so that one left behind by a
// program killed in between can be told from one that is recorded, or that another
// program is about to record.
//
// The hold is an flock on the directory itself, which the kernel drops with the process,
// and a mark on it (the extended attribute user.vlm.unrecorded) from the moment it has its
// name until its maker says that it is recorded: it is made under a name of its own
// (".~new-" and the maker's process, a number and the name), held and marked, and only
// then renamed to its name, so that a maker killed at any moment leaves either nothing
// under the name or a marked directory. What a maker killed before the rename leaves is
// removed by the next maker in that directory, as the new files of replacements are. A directory that nobody holds, that is marked,
// empty and owned by the user who would make it again is a leftover, and may be taken
// over instead of being passed by for the next free name. A directory without the mark is
// taken, as it always was: also wherever the file system can neither lock a directory
// (NFS, whose locks need a file open for writing) nor carry the mark.
#pragma once

#include "platform/types.h"

namespace plat {

enum class HoldOutcome {
    Held,            // this hold has it
    HeldElsewhere,   // another process holds it, or it is no directory this hold may have
    Unlocked,        // the file system cannot lock it: nobody can hold it, this hold neither
};

class DirectoryHold {
public:
    DirectoryHold() = default;
    ~DirectoryHold();   // releases it; a directory not recorded keeps its mark
    DirectoryHold(const DirectoryHold&) = delete;
    DirectoryHold& operator=(const DirectoryHold&) = delete;

    // Makes the directory that `dosPath` names (one level, as _mkdir), held and marked. 0,
    // or the DOS error: 5 when something is there already, 3 when the directory above is
    // not. Where the file system can lock no directory or carry no mark, the directory is
    // made as _mkdir makes it, and held as far as it can be.
    unsigned Make(LPCSTR dosPath);
    // Holds the directory that `dosPath` names when it is a leftover (IsLeftOverDirectory),
    // judged once it is held: Held, or HeldElsewhere for anything else.
    HoldOutcome TakeOver(LPCSTR dosPath);
    // The record that names the directory is written: its mark goes.
    void Recorded();
    void Release();

private:
    HoldOutcome Lock(LPCSTR dosPath);
    int fd_ = -1;   // the directory, open and locked
};

// Whether the directory that `dosPath` names is a leftover, as far as the disk tells: a
// directory (not a link), marked, empty, owned by this process's effective user, and held
// by nobody. Whether a record names it after all (its maker was stopped between writing
// the record and taking the mark away) is the caller's to know.
bool IsLeftOverDirectory(LPCSTR dosPath);

}
