// Named shared segments of a desktop.
//
// Joining and leaving are serialised by an flock on the segment itself, so that exactly one
// process initialises it and a process that removes it (being the last to leave) cannot
// race one that is joining: a joiner that finds, once it holds the lock, that the object it
// opened has lost its name starts again with the new one.
//
// A new segment is made as a nameless file in the segment directory (O_TMPFILE), sized,
// given its header and locked, and only then linked under its name: a process killed on
// the way leaves nothing, where a named file made first and sized after would stay empty
// for good.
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
#include "platform/shared/segment_header.h"

namespace plat::shared {

namespace {

using detail::kContentOffset;
using detail::SegmentHeader;

constexpr int kOpenAttempts = 8;   // a name removed or taken under a joiner is retried this often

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

// A file descriptor closed when it goes out of scope, unless it was released.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The header of a segment made now for the current prefix, for the file `info` describes.
SegmentHeader NewHeader(size_t size, const struct stat& info)
{
    SegmentHeader header{};
    header.magic = detail::kHeaderMagic;
    header.version = detail::kHeaderVersion;
    header.contentSize = size;
    header.device = info.st_dev;
    header.inode = info.st_ino;
    const std::string& prefix = PrefixDirectory();
    struct stat prefixInfo;
    if (prefix.size() < sizeof header.prefixPath && stat(prefix.c_str(), &prefixInfo) == 0) {
        std::memcpy(header.prefixPath, prefix.c_str(), prefix.size() + 1);
        header.prefixDevice = prefixInfo.st_dev;
        header.prefixInode = prefixInfo.st_ino;
    }
    return header;
}

// Gives a locked file its size, every byte zero, and its header.
bool Prepare(int fd, size_t size)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || ftruncate(fd, 0) != 0 ||
        ftruncate(fd, static_cast<off_t>(kContentOffset + size)) != 0)
        return false;
    const SegmentHeader header = NewHeader(size, info);
    return pwrite(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
}

// Makes the segment whole and nameless, then links it under its name, locked: the open
// descriptor, -1 on failure. *taken is set when another process linked one first.
int CreateWhole(const std::string& name, size_t size, bool* taken)
{
    *taken = false;
    Descriptor directory(open(detail::kSegmentDirectory, O_DIRECTORY | O_PATH | O_CLOEXEC));
    if (directory.Get() < 0)
        return -1;
    Descriptor fd(openat(directory.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, detail::kSegmentMode));
    if (fd.Get() < 0)
        return -1;
    if (fchmod(fd.Get(), detail::kSegmentMode) != 0 || LockFile(fd.Get(), LOCK_EX) != 0 || !Prepare(fd.Get(), size))
        return -1;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd.Get());
    const char* entry = name.c_str() + 1;   // the name without its slash
    if (linkat(AT_FDCWD, self, directory.Get(), entry, AT_SYMLINK_FOLLOW) != 0 &&
        (errno == EEXIST || linkat(fd.Get(), "", directory.Get(), entry, AT_EMPTY_PATH) != 0)) {
        *taken = errno == EEXIST;
        return -1;
    }
    return fd.Release();
}

// Where nameless files cannot be made: a named empty file, made only when the name is free,
// which the joiner then sizes under its lock.
int CreateNamed(const std::string& name)
{
    return shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, detail::kSegmentMode);
}

// How an open, locked segment file is to be used.
enum class Found { Use,
                   Made,
                   Refuse };

// Judges a segment file that this process holds the lock of. An empty file (its maker died
// before sizing it, or made it without O_TMPFILE) and a segment of another layout that no
// live process uses are made afresh.
Found Judge(int fd, size_t size, const struct stat& info)
{
    if (info.st_size == 0)
        return Prepare(fd, size) ? Found::Made : Found::Refuse;
    SegmentHeader header{};
    if (static_cast<size_t>(info.st_size) < sizeof header ||
        pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) || !detail::HeaderIsOurs(header))
        return Found::Refuse;   // not a segment of ours: never overwritten
    if (header.contentSize == size && static_cast<size_t>(info.st_size) == kContentOffset + size)
        return Found::Use;
    PruneDeadProcesses(header.attached);
    if (CountProcesses(header.attached) != 0)
        return Found::Refuse;   // live processes of a build with another layout: theirs
    return Prepare(fd, size) ? Found::Made : Found::Refuse;
}

// Opens the named segment (making it when it is missing) and takes its file lock; -1 on
// failure. *made tells a segment whose bytes are all zero.
int OpenLocked(const std::string& name, size_t size, bool* made)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        *made = false;
        Descriptor fd(shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
        if (fd.Get() < 0 && errno == ENOENT) {
            bool taken = false;
            fd.Reset(CreateWhole(name, size, &taken));
            if (fd.Get() >= 0) {
                *made = true;
                return fd.Release();
            }
            if (taken)
                continue;
            fd.Reset(CreateNamed(name));
            if (fd.Get() < 0 && errno == EEXIST)
                continue;
        }
        if (fd.Get() < 0)
            return -1;
        // Someone else's object under our name is never used, nor its lock waited for: any
        // user may make an object of that name, and hold its lock for ever.
        struct stat info;
        if (fstat(fd.Get(), &info) != 0 || !detail::OwnSegmentFile(info) || LockFile(fd.Get(), LOCK_EX) != 0 ||
            fstat(fd.Get(), &info) != 0)
            return -1;
        if (info.st_nlink == 0)   // removed by the last process to leave; open anew
            continue;
        if (!detail::OwnSegmentFile(info))
            return -1;
        const Found found = Judge(fd.Get(), size, info);
        if (found == Found::Refuse)
            return -1;
        *made = found == Found::Made;
        return fd.Release();
    }
    return -1;
}

// Under the file lock: how the content stands, the caller's join, and this process's place
// in the registry.
bool Join(SegmentHeader& header, size_t size, bool made, SegmentJoin join, void* context, const std::string& name)
{
    SegmentStart start = SegmentStart::Made;
    if (!made) {
        PruneDeadProcesses(header.attached);
        start = CountProcesses(header.attached) == 0 ? SegmentStart::Abandoned : SegmentStart::Live;
    }
    if (CountProcesses(header.attached) >= kMaxAttached) {
        std::fprintf(stderr, "vlm: %d processes share %s already; this one keeps its state to itself\n",
                     kMaxAttached, name.c_str());
        return false;
    }
    char* base = reinterpret_cast<char*>(&header);
    if (!join(base + kContentOffset, size, start, context))
        return false;
    return AddProcess(header.attached, getpid());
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
    std::snprintf(name, sizeof name, "/%s%016llx-%u-%s", detail::kNameStart,
                  static_cast<unsigned long long>(Digest(identity)), static_cast<unsigned>(getuid()), purpose);
    return name;
}

void* MapSegment(const std::string& name, size_t size, SegmentJoin join, void* context)
{
    if (name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos)
        return nullptr;
    detail::RemoveAbandonedSegments(name);
    bool made = false;
    const int fd = OpenLocked(name, size, &made);
    if (fd < 0)
        return nullptr;
    const size_t total = kContentOffset + size;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const bool joined = base != MAP_FAILED && Join(*static_cast<SegmentHeader*>(base), size, made, join, context, name);
    LockFile(fd, LOCK_UN);
    close(fd);
    if (base == MAP_FAILED)
        return nullptr;
    if (!joined) {
        munmap(base, total);
        return nullptr;
    }
    return static_cast<char*>(base) + kContentOffset;
}

void UnmapSegment(const std::string& name, void* content, size_t size)
{
    if (content == nullptr)
        return;
    char* base = static_cast<char*>(content) - kContentOffset;
    SegmentHeader& header = *reinterpret_cast<SegmentHeader*>(base);
    Descriptor fd(shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
    struct stat info;
    // Only the file this process mapped is left, and only its name removed.
    if (fd.Get() >= 0 && LockFile(fd.Get(), LOCK_EX) == 0) {
        if (fstat(fd.Get(), &info) == 0 && info.st_nlink != 0 && info.st_dev == header.device &&
            info.st_ino == header.inode) {
            RemoveProcess(header.attached, getpid());
            PruneDeadProcesses(header.attached);
            if (CountProcesses(header.attached) == 0)
                shm_unlink(name.c_str());
        }
        LockFile(fd.Get(), LOCK_UN);
    }
    munmap(base, kContentOffset + size);
}

void DropMapping(void* content, size_t size)
{
    if (content != nullptr)
        munmap(static_cast<char*>(content) - kContentOffset, kContentOffset + size);
}

}
