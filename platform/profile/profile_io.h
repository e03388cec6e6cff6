// Small file helpers of the profile functions, on host file descriptors.
#pragma once

#include <sys/stat.h>

#include <string>

namespace plat::profile {

// What identifies one version of a file for the cache: a replaced file has a new
// inode, a file edited in place a new size or modification time. The change time is
// left out on purpose: every attribute change touches it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;

    static FileIdentity Of(const struct stat& status);
    bool operator==(const FileIdentity&) const = default;
};

// Reads the whole of a regular file of at most ini::kMaxProfileBytes from offset 0; false
// with errno set when it cannot (EFBIG for a larger file).
bool ReadWholeFile(int fd, const struct stat& status, std::string& text);

// Writes all of `text`; false on any failure.
bool WriteWholeFile(int fd, const std::string& text);

// Closes a descriptor when it goes out of scope.
class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser();
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
    int Get() const { return fd_; }
    // Closes the descriptor held, if any, and holds `fd` instead.
    void Reset(int fd);
    // Hands the descriptor over to the caller, who closes it.
    int Release();
    // Closes now and reports whether the close succeeded.
    bool Close();

private:
    int fd_;   // the descriptor, or -1 once closed
};

// Where a profile file lies, for the functions that read, lock and replace it: the
// directory that holds it, open, and its name there. Every look at the file, its lock,
// its new copy and the rename go relative to that descriptor, so that a file in a
// directory that others may write (the security store in the mailbox root, a user's
// profile in his mailbox) is the file in the directory the path led to, whatever is
// put in a directory's place meanwhile.
struct ProfileTarget {
    FileCloser directory{-1};    // the directory (O_PATH), or -1 while none is found; for a
                                 // read of a file named by its host path, AT_FDCWD
    std::string directoryPath;   // its host path
    std::string name;            // the file's name in it (with AT_FDCWD, the host path)
    std::string path;            // the directory's path and the name: the file's key in the cache
    bool guarded = false;        // below a guarded tree (platform/dos/guarded_tree.h): a
                                 // final link is never followed, whatever the rules say
};

// The target of a host path, its directory opened by its path (links on the way
// followed). False with errno set when the directory cannot be opened.
bool FindTarget(const std::string& hostPath, ProfileTarget& target);

}
