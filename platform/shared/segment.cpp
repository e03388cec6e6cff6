// Named shared segments of a desktop.
//
// Joining and leaving are serialised by an flock on the segment itself, so that exactly one
// process initialises it and a process that removes it (being the last to leave) cannot
// race one that is joining: a joiner that finds, once it holds the lock, that the object it
// opened has lost its name starts again with the new one.
#include "platform/shared/shared.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/prefix.h"

namespace plat::shared {

namespace {

constexpr int kOpenAttempts = 8;   // a name removed under a joiner is retried this often
constexpr mode_t kSegmentMode = 0600;

// FNV-1a: a short, stable digest of the prefix's identity for the segment's name.
uint64_t Digest(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

int LockFile(int fd, int operation)
{
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Whether a segment is the calling user's own, at the mode that keeps other users out.
bool OwnObject(const struct stat& info)
{
    return info.st_uid == getuid() && (info.st_mode & 0777) == kSegmentMode;
}

// Opens the named object and takes its file lock; -1 on failure. *created tells a new one.
int OpenLocked(const std::string& name, size_t size, bool* created)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kSegmentMode);
        if (fd < 0)
            return -1;
        // Someone else's object under our name is never used, nor its lock waited for: any
        // user may make an object of that name, and hold its lock for ever.
        struct stat info;
        if (fstat(fd, &info) != 0 || !OwnObject(info) || LockFile(fd, LOCK_EX) != 0 ||
            fstat(fd, &info) != 0) {
            close(fd);
            return -1;
        }
        if (info.st_nlink == 0) {   // removed by the last process to leave; open anew
            close(fd);
            continue;
        }
        if (!OwnObject(info)) {
            close(fd);
            return -1;
        }
        *created = info.st_size == 0;
        if (*created && ftruncate(fd, static_cast<off_t>(size)) != 0) {
            close(fd);
            return -1;
        }
        // A segment of another size was made by a build with another layout: not ours to use.
        if (!*created && static_cast<size_t>(info.st_size) != size) {
            close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

}

bool DesktopSharingEnabled()
{
    const char* setting = std::getenv("VLM_SHARED_STATE");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}

std::string SegmentName(const char* purpose)
{
    std::string identity = PrefixIdentity();
    if (identity.empty())
        return std::string();
    char name[96];
    std::snprintf(name, sizeof name, "/vlm-%016llx-%u-%s",
                  static_cast<unsigned long long>(Digest(identity)),
                  static_cast<unsigned>(getuid()), purpose);
    return name;
}

void* MapSegment(const std::string& name, size_t size, SegmentJoin join, void* context)
{
    if (name.empty())
        return nullptr;
    bool created = false;
    int fd = OpenLocked(name, size, &created);
    if (fd < 0)
        return nullptr;
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    bool joined = base != MAP_FAILED && join(base, size, created, context);
    LockFile(fd, LOCK_UN);
    close(fd);
    if (base == MAP_FAILED)
        return nullptr;
    if (!joined) {
        munmap(base, size);
        return nullptr;
    }
    return base;
}

void UnmapSegment(const std::string& name, void* base, size_t size, SegmentLeave leave,
                  void* context)
{
    if (base == nullptr)
        return;
    int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd >= 0 && LockFile(fd, LOCK_EX) == 0) {
        if (leave(base, size, context))
            shm_unlink(name.c_str());
        LockFile(fd, LOCK_UN);
    }
    if (fd >= 0)
        close(fd);
    munmap(base, size);
}

}
