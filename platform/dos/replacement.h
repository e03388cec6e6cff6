// A new content for a file, written beside it and put in its place only once whole, so
// that the file holds either its old content or the whole new one, however the writer
// stops (an error, Ctrl-C, SIGKILL, a full disk). DOS has no word for this; the
// installer's copy engine needs it so that a machine never keeps half a file.
//
// The new content is written into a file of the destination's directory that has no name
// where the file system allows (O_TMPFILE), else a hidden name of its own; it gets a name
// only when it is complete, and that name is renamed over the destination. While a
// writer holds its new file it holds a lock on it, so that the new files of a writer that
// was killed are told from those of one that is still at work: Begin removes the former
// from a directory the first time the process writes into it.
//
// What the destination had that DOS keeps with a file stays with it: its permission
// bits and owner (where the writer may set them) and its user extended attributes
// (hidden and system). The execute bits come from the file named to Commit, as for any
// copy the installer makes.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/types.h"

namespace plat {

// The name that marks a new file of this kind while it has one: ".~new-" and then the
// writer's process, a number and the destination's name.
inline constexpr const char* kReplacementMark = ".~new-";

class Replacement {
public:
    Replacement() = default;
    ~Replacement();   // a replacement that was not put in place is abandoned
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Opens an empty new file for `destinationDos`. 0, or the DOS error: 3 path not found
    // (its directory is missing), 5 access denied (the destination is a drive's root, a
    // directory, a link, a read-only file or no regular file, or its directory takes no
    // new file), 4 too many open files, 112 disk full.
    unsigned Begin(LPCSTR destinationDos);

    // The new file, open for reading and writing; HFILE_ERROR before Begin succeeded.
    HFILE File() const { return file_; }

    // Whether the destination is the file open as `file` (a copy onto itself).
    bool Replaces(HFILE file) const;

    // Puts the new file in the destination's place, with the execute bits of the file
    // open as `executeFrom` (HFILE_ERROR: the destination's, or none for a new one). 0, or
    // the DOS error: 5 when the new file cannot be named or renamed, 112 when its last
    // bytes could not be written (a close that fails). After a failure the destination is
    // as it was.
    unsigned Commit(HFILE executeFrom);

    // Drops the new file; the destination stays as it was.
    void Abandon();

private:
    unsigned Create();
    void FindDestination(const std::string& given);
    unsigned GiveName();
    bool LinkAsDestination();
    void NoteChange(const std::string& added);
    void CarryOver(HFILE executeFrom);

    HFILE file_ = HFILE_ERROR;   // the new file
    bool nameless_ = false;      // made with O_TMPFILE and not yet linked
    std::string directory_;      // the destination's host directory
    int directoryFd_ = -1;       // and a handle of it (O_PATH)
    std::string name_;           // the destination's host name in it
    std::string temporary_;      // the new file's name in the directory while it has one
    struct stat parent_ {};      // the directory's status when Begin found it
    bool existed_ = false;       // the destination was there
    struct stat old_ {};         // and its status
};

}
