// What the files of the DOS layer share among themselves; not part of the platform's
// interface. Everything here works on host paths already mapped from DOS paths.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::detail {

// A DOS path taken apart and found on the host.
struct DosPath {
    char drive = 0;                       // drive letter, upper case
    std::vector<std::string> components;  // directories and name below the root, as given
    std::string full;                     // "X:\A\B", "." and ".." resolved
    std::string host;                     // the host path it names
};

// Resolves a DOS path: 0, or the DOS error (3 path not found, 15 invalid drive).
int ResolveDosPath(LPCSTR dosPath, DosPath& out);

// The real host directory that drive `letter` links to; false when it is not mapped.
bool DriveRoot(char letter, std::string& root);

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

// Records the DOS error of the latest failed run-time call of this thread.
void SetLastDosError(unsigned error);

}
