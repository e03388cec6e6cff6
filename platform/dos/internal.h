// What the files of the DOS layer share among themselves; not part of the platform's
// interface. Everything here works on host paths already mapped from DOS paths.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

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
};

// Whether the walk looks at the last component, or leaves it to the caller, who opens or
// looks at it beside its directory anyway (`exists` is then false, and `host` and `name`
// hold the name as given; a case-folded match is the caller's to find).
enum class LastComponent { Look,
                           Leave };

// Resolves a DOS path: 0, or the DOS error (3 path not found, 15 invalid drive).
int ResolveDosPath(LPCSTR dosPath, DosPath& out, LastComponent last = LastComponent::Look);

// Resolves a DOS path whose last component the caller works on beside its directory (as
// LastComponent::Leave), and opens that directory (O_PATH) into `directory`, which the
// caller then owns: the open is the walk's look at that directory, not a second one.
// 0, or the DOS error; `directory` is -1 unless the result is 0.
int ResolveDosPathBeside(LPCSTR dosPath, DosPath& out, int& directory);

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

// DOS attributes of a host path. A symbolic link is reported as a file of its own when
// `followLinks` is false. Fills `info` when it is given. 0, or the DOS error.
unsigned ReadHostAttributes(const std::string& host, bool followLinks, unsigned* attributes,
                            struct stat* info);

// Sets read-only, hidden and system of a host path; directory and archive are not
// stored. 0, or the DOS error.
unsigned WriteHostAttributes(const std::string& host, unsigned attributes);

// The DOS attributes held in a user.DOSATTRIB value, text or binary form; 0 when the
// value is neither.
unsigned ParseDosAttrib(const unsigned char* data, size_t size);

// Moves a fresh descriptor to 5 or above (DOS hands out 5 and up, and callers take 0
// for no file), closing the original; -1 when that fails.
int RaiseDescriptor(int fd);

// Removes from a host directory the new files of replacements (platform/dos/replacement.h)
// whose writers are gone: those that no process holds a lock on. Done once per directory
// in a process; true when something was removed.
bool RemoveAbandonedReplacements(const std::string& directory, const struct stat& status);

// Records the DOS error of the latest failed run-time call of this thread.
void SetLastDosError(unsigned error);

}
