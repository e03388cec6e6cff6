// What the files of the DOS layer share among themselves; not part of the platform's
// interface. Everything here works on host paths already mapped from DOS paths.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos/dosfile.h"
#include "platform/types.h"

namespace plat::detail {

// A DOS path taken apart and found on the host. The walk that finds it looks at each
// directory of the path once, and leaves what it saw of the last two steps here, so that
// the call that resolved the path need not look again.
struct DosPath {
    char drive = 0;                        // drive letter, upper case
    std::vector<std::string> components;   // directories and name below the root, as given
    std::string full;                      // "X:\A\B", "." and ".." resolved
    std::string host;                      // the host path it names
    std::string parentHost;                // the host directory that holds the last component
    std::string name;                      // the last component's host name ("" for a root)
    struct stat parent {};                 // that directory's status, links followed
    bool exists = false;                   // the last component names an entry
    int missing = 0;                       // else why not: the errno of its look (ENOENT)
    struct stat entry {};                  // and its status, a link not followed
    bool guarded = false;                  // it lies below a guarded tree (guarded_tree.h): a
                                           // link there is an entry of its own, never followed
};

// Whether the walk looks at the last component, or leaves it to the caller, who opens or
// looks at it beside its directory anyway (`exists` is then false, and `host` and `name`
// hold the name as given; a case-folded match is the caller's to find).
enum class LastComponent { Look,
                           Leave };

// Resolves a DOS path: 0, or the DOS error (3 path not found, 15 invalid drive).
int ResolveDosPath(LPCSTR dosPath, DosPath& out, LastComponent last = LastComponent::Look);

// Resolves a DOS path whose last component the caller works on beside its directory, and
// opens that directory (O_PATH) into `directory`, which the caller then owns: the open is
// the walk's look at that directory, not a second one. For a drive's root, `directory` is
// the root itself. 0, or the DOS error; `directory` is -1 unless the result is 0.
int ResolveDosPathBeside(LPCSTR dosPath, DosPath& out, int& directory,
                         LastComponent last = LastComponent::Leave);

// What a call does with a symbolic link as the last component of its path: goes through it
// to the file it names, or takes the link for an entry of its own.
enum class FinalLink { Followed,
                       Itself };

// A DOS path walked for a call that acts on its last component, and the directory that
// holds it, open: every later step of the call works relative to that descriptor, so that
// nothing swapped into the path after the walk changes what the call acts on.
class WalkedPath {
public:
    WalkedPath() = default;
    ~WalkedPath();
    WalkedPath(const WalkedPath&) = delete;
    WalkedPath& operator=(const WalkedPath&) = delete;

    // 0, or the DOS error (3 path not found, 5 a link on the way below a guarded tree, 15).
    int Walk(LPCSTR dosPath, LastComponent last = LastComponent::Look);

    DosPath dos;          // what the walk found
    int directory = -1;   // the directory of the last component (O_PATH); a drive's root for itself
    // The last component's name beside `directory`; "." for a drive's root.
    const char* Name() const { return dos.components.empty() ? "." : dos.name.c_str(); }
    // What the DOS calls that open a file do with a final symbolic link: go through it,
    // except below a guarded tree.
    FinalLink LastLink() const { return dos.guarded ? FinalLink::Itself : FinalLink::Followed; }
};

// OpenFile's record of a walk: the record prepared and the path walked into it, its full
// DOS path filled in. 0, or the DOS error.
unsigned WalkIntoRecord(LPCSTR path, OFSTRUCT* info, WalkedPath& walked, LastComponent last);

// The path OpenFile works on: `path`, or with OF_REOPEN the one the record holds, copied
// into `saved`.
inline constexpr size_t kRecordPathSize = sizeof OFSTRUCT::szPathName;
LPCSTR ReopenedPath(const OFSTRUCT* info, UINT style, LPCSTR path, char (&saved)[kRecordPathSize]);

// The identity of the directory of this thread's innermost guarded tree (guarded_tree.h),
// looked for on first use; false when no tree guards one.
bool GuardedDirectory(dev_t& device, ino_t& inode);

// The real host directory that drive `letter` links to, and its status when `status` is
// given; false when it is not mapped (errno ENOENT or ENOTDIR) or cannot be reached now
// (errno says why: a network drive whose server does not answer).
bool DriveRoot(char letter, std::string& root, struct stat* status = nullptr);

// The DOS error for a failed host call. `missing` is what ENOENT means to the caller:
// file not found for the last component, path not found for a directory.
unsigned DosErrorFromErrno(int error, unsigned missing);

// Copies text with the Windows convention: the length copied, or the size needed
// (terminator included) when the buffer is too small; nothing is written then.
UINT CopyOut(const std::string& text, LPSTR buffer, UINT size);

// A file is read-only when it has no write bit at all.
inline bool IsReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// An entry of a directory opened for its attributes, which are then read and set through
// its descriptors alone, never through its name again. A symbolic link (when it is not
// followed), a FIFO, a socket or a device holds no attributes but what its type gives;
// a regular file or a directory is opened for reading or writing only to reach its
// extended attribute or its mode.
class EntryHandle {
public:
    EntryHandle() = default;
    ~EntryHandle();
    EntryHandle(const EntryHandle&) = delete;
    EntryHandle& operator=(const EntryHandle&) = delete;

    // Opens `name` of the directory `directory`, through a final link or not. 0, or the
    // DOS error (2 not there).
    unsigned Open(int directory, const char* name, FinalLink link);
    // Takes an open regular file instead (a file just created); the caller keeps `fd`.
    void Borrow(int fd, const struct stat& status);

    const struct stat& Status() const { return status_; }
    // Its DOS attributes.
    unsigned Read();
    // Sets read-only, hidden and system; directory and archive are not stored. 0, or the
    // DOS error: 5 when read-only, hidden or system is asked of an entry that holds none.
    unsigned Write(unsigned attributes);
    // Sets its permission bits (07777 of `mode`). 0, or the DOS error.
    unsigned SetMode(mode_t mode);

private:
    bool HoldsAttributes() const;
    int Data();   // the descriptor to reach the attribute and the mode with

    int handle_ = -1;        // O_PATH, or -1 for a borrowed file
    int data_ = -1;          // open for reading (or writing), once needed; -1
    bool ownsData_ = true;   // data_ is closed here
    struct stat status_ {};
};

// The DOS attributes held in a user.DOSATTRIB value, text or binary form; 0 when the
// value is neither.
unsigned ParseDosAttrib(const unsigned char* data, size_t size);

// Moves a fresh descriptor to 5 or above (DOS hands out 5 and up, and callers take 0
// for no file), closing the original; -1 when that fails.
int RaiseDescriptor(int fd);

// A hidden name for a new entry beside `name` that no other writer picks while it is
// made (a replacement's new file, a held directory): the mark of replacement.h, this
// process, a number of its own and as much of `name` as fits.
std::string NewEntryName(const std::string& name);

// Removes from the directory open as `directory` (O_PATH will do) the new files of
// replacements (platform/dos/replacement.h) whose writers are gone: those that no process
// holds a lock on. Done once per directory in a process; true when something was removed.
bool RemoveAbandonedReplacements(int directory, const struct stat& status);

// Records the DOS error of the latest failed run-time call of this thread.
void SetLastDosError(unsigned error);

}
