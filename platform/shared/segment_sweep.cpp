// The segments that processes left behind: killed, none of them removed its segment, and
// when the prefix they served is gone no process of that prefix comes to start it afresh.
// The next process of the user that maps a segment removes them.
//
// A segment is looked at only through the descriptor opened on it, with its file lock held
// (a process joining or leaving holds it, and is waited for by nobody here), and only when
// it is the user's own at mode 0600. Its name is removed under that lock: every process of
// ours removes a name only under the lock of the file it names, and links a new one only
// where the name is free, so the name still names the file looked at.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shared/segment_header.h"

namespace plat::shared::detail {

namespace {

// Whether a directory entry is named as this user's segments are: vlm-<16 digits>-<uid>-...
bool NamedAsOurs(const char* entry)
{
    const size_t start = std::strlen(kNameStart);
    if (std::strncmp(entry, kNameStart, start) != 0 || std::strlen(entry) < start + 17)
        return false;
    for (size_t index = start; index < start + 16; ++index)
        if (std::strchr("0123456789abcdef", entry[index]) == nullptr || entry[index] == '\0')
            return false;
    const std::string uid = "-" + std::to_string(getuid()) + "-";
    return std::strncmp(entry + start + 16, uid.c_str(), uid.size()) == 0;
}

// Whether the segment open on fd (locked by this process) has been left for good.
bool LeftForGood(int fd, const struct stat& info)
{
    if (info.st_size == 0)
        return true;   // its maker died before it gave it a size
    SegmentHeader header{};
    if (static_cast<size_t>(info.st_size) < sizeof header ||
        pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) || !HeaderIsOurs(header) ||
        header.device != static_cast<uint64_t>(info.st_dev) || header.inode != static_cast<uint64_t>(info.st_ino))
        return false;   // not one whose header can be trusted
    PruneDeadProcesses(header.attached);
    return CountProcesses(header.attached) == 0 && PrefixGone(header);
}

void LookAt(int directory, const char* entry)
{
    const int fd = openat(directory, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (fstat(fd, &info) == 0 && OwnSegmentFile(info) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (fstat(fd, &info) == 0 && info.st_nlink != 0 && OwnSegmentFile(info) && LeftForGood(fd, info))
            unlinkat(directory, entry, 0);
        flock(fd, LOCK_UN);
    }
    close(fd);
}

}

bool PrefixGone(const SegmentHeader& header)
{
    if (header.prefixPath[0] == '\0' || std::memchr(header.prefixPath, '\0', sizeof header.prefixPath) == nullptr)
        return false;
    struct stat info;
    if (stat(header.prefixPath, &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return static_cast<uint64_t>(info.st_dev) != header.prefixDevice ||
           static_cast<uint64_t>(info.st_ino) != header.prefixInode;
}

void RemoveAbandonedSegments(const std::string& keep)
{
    DIR* listing = opendir(kSegmentDirectory);
    if (listing == nullptr)
        return;
    const char* kept = keep.c_str() + (keep.empty() ? 0 : 1);
    while (const dirent* entry = readdir(listing)) {
        if (NamedAsOurs(entry->d_name) && std::strcmp(entry->d_name, kept) != 0)
            LookAt(dirfd(listing), entry->d_name);
    }
    closedir(listing);
}

}
