// The new files that killed writers of replacements left behind, and the new directories
// of killed makers (directory_hold.h), found and removed.
//
// A writer holds an exclusive flock on its new file from its creation until it is renamed
// into place (or removed). Whoever can take that lock without waiting knows the writer is
// gone, whether it was killed while writing (a part of the content) or between naming and
// renaming (the whole content, never put in place). Locks of this kind reach the server on
// NFS (Linux carries them as whole-file record locks), so a shared directory on a file
// server is swept safely too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dos/internal.h"
#include "platform/dos/replacement.h"

namespace plat::detail {

namespace {

// Directories swept by this process; a longer run sweeps a directory again.
constexpr size_t kRemembered = 1024;

struct SweptDirectories {
    std::mutex lock;                                    // guards the list
    std::vector<std::pair<dev_t, ino_t>> directories;   // at most kRemembered
};

SweptDirectories& Swept()
{
    static SweptDirectories swept;
    return swept;
}

// Whether this process sweeps the directory now: the first time it asks.
bool FirstVisit(const struct stat& status)
{
    SweptDirectories& swept = Swept();
    std::lock_guard<std::mutex> guard(swept.lock);
    const std::pair<dev_t, ino_t> identity{status.st_dev, status.st_ino};
    for (const auto& known : swept.directories) {
        if (known == identity)
            return false;
    }
    if (swept.directories.size() >= kRemembered)
        swept.directories.clear();
    swept.directories.push_back(identity);
    return true;
}

// Removes one new directory (platform/dos/directory_hold.h) when no maker holds it and it
// is empty: its maker was killed before it got its name.
bool RemoveDirectoryIfAbandoned(int directory, const char* name)
{
    const int fd = openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool removed = flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(directory, name, AT_REMOVEDIR) == 0;
    close(fd);
    return removed;
}

// Removes one new file of the directory when no writer holds it: the file opened is the
// one locked, and the name removed must still be that file.
bool RemoveIfAbandoned(int directory, const char* name)
{
    const int fd = openat(directory, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EISDIR)
        return RemoveDirectoryIfAbandoned(directory, name);
    if (fd < 0)
        return false;
    struct stat held {};
    struct stat named {};
    bool removed = false;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        removed = unlinkat(directory, name, 0) == 0;
    close(fd);
    return removed;
}

}

std::string NewEntryName(const std::string& name)
{
    constexpr size_t kLongestHostName = 255;
    static std::atomic<unsigned> counter{0};
    char start[64];
    std::snprintf(start, sizeof start, "%s%ld-%u-", kReplacementMark, static_cast<long>(getpid()),
                  counter.fetch_add(1));
    std::string base = start + name;
    if (base.size() > kLongestHostName)
        base.resize(kLongestHostName);
    return base;
}

bool RemoveAbandonedReplacements(int directory, const struct stat& status)
{
    if (!FirstVisit(status))
        return false;
    const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (listing == nullptr) {
        if (listed >= 0)
            close(listed);
        return false;
    }
    std::vector<std::string> found;
    const size_t markLength = std::strlen(kReplacementMark);
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, kReplacementMark, markLength) == 0)
            found.push_back(entry->d_name);
    }
    closedir(listing);
    bool removed = false;
    for (const std::string& name : found)
        removed = RemoveIfAbandoned(directory, name.c_str()) || removed;
    return removed;
}

}
