// The case-folded name index of host directories, kept for the directories that DOS
// names were last looked up in.
#include "platform/dos/name_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"

namespace plat::detail {

namespace {

// Directories indexed at once; an installation writes into a handful, the library into
// the mailbox root and a few mailboxes.
constexpr size_t kMaxIndexes = 32;

struct NameIndex {
    dev_t device = 0;   // the directory's identity
    ino_t inode = 0;
    struct timespec modified {};                                       // the directory's time that the names stand for
    off_t size = 0;                                                    // and its size and link count, which some file systems
    nlink_t links = 0;                                                 // change with every entry (tmpfs) even within a tick
    bool settled = false;                                              // listed kSettleSeconds or more after that time
    struct timespec unsettledSince {};                                 // while not settled: the time of the earliest change
                                                                       // (by hand or the layer's) that may hide another
    unsigned long lastUse = 0;                                         // for dropping the least recently used
    std::unordered_map<std::string, std::vector<std::string>> names;   // folded -> spellings
};

struct IndexCache {
    std::mutex lock;                  // guards everything below
    std::vector<NameIndex> indexes;   // at most kMaxIndexes
    unsigned long uses = 0;           // counts lookups, for lastUse
};

IndexCache& Cache()
{
    static IndexCache cache;
    return cache;
}

std::string Folded(const std::string& name)
{
    return AsciiUpper(name);
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct timespec Now()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// Whether `later` lies kSettleSeconds or more after `earlier`.
bool SettledBetween(const struct timespec& earlier, const struct timespec& later)
{
    const long long seconds = static_cast<long long>(later.tv_sec) - static_cast<long long>(earlier.tv_sec);
    return seconds > kSettleSeconds || (seconds == kSettleSeconds && later.tv_nsec >= earlier.tv_nsec);
}

NameIndex* Find(IndexCache& cache, dev_t device, ino_t inode)
{
    for (NameIndex& index : cache.indexes) {
        if (index.device == device && index.inode == inode)
            return &index;
    }
    return nullptr;
}

void Drop(IndexCache& cache, const NameIndex* index)
{
    cache.indexes.erase(cache.indexes.begin() + (index - cache.indexes.data()));
}

// A place for a new index: a new entry, or the least recently used one emptied.
NameIndex& Place(IndexCache& cache)
{
    if (cache.indexes.size() < kMaxIndexes)
        return cache.indexes.emplace_back();
    auto oldest = std::min_element(cache.indexes.begin(), cache.indexes.end(),
                                   [](const NameIndex& a, const NameIndex& b) { return a.lastUse < b.lastUse; });
    *oldest = NameIndex{};
    return *oldest;
}

bool SameVersion(const NameIndex& index, const struct stat& status)
{
    return SameTime(index.modified, status.st_mtim) && index.size == status.st_size &&
           index.links == status.st_nlink;
}

void TakeVersion(NameIndex& index, const struct stat& status)
{
    index.modified = status.st_mtim;
    index.size = status.st_size;
    index.links = status.st_nlink;
}

// Whether an index may answer for the directory in the state `status` describes.
bool Current(const NameIndex& index, const struct stat& status)
{
    return SameVersion(index, status) && (index.settled || !SettledBetween(index.unsettledSince, Now()));
}

// Lists the directory open as `fd` (which it closes) into an index of its own identity;
// nullptr, with errno set, when it cannot be read.
NameIndex* List(IndexCache& cache, int fd)
{
    if (fd < 0)
        return nullptr;
    struct stat status {};
    DIR* listing = fstat(fd, &status) == 0 ? fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    // The time is read before the names: a change while they are read changes it again.
    const struct timespec listedAt = Now();
    if (NameIndex* stale = Find(cache, status.st_dev, status.st_ino))
        Drop(cache, stale);
    NameIndex& index = Place(cache);
    index.device = status.st_dev;
    index.inode = status.st_ino;
    TakeVersion(index, status);
    index.settled = SettledBetween(status.st_mtim, listedAt);
    index.unsettledSince = status.st_mtim;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            index.names[Folded(name)].push_back(name);
    }
    closedir(listing);
    return &index;
}

void Remove(NameIndex& index, const std::string& name)
{
    auto spellings = index.names.find(Folded(name));
    if (spellings == index.names.end())
        return;
    std::vector<std::string>& list = spellings->second;
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    if (list.empty())
        index.names.erase(spellings);
}

void Add(NameIndex& index, const std::string& name)
{
    std::vector<std::string>& list = index.names[Folded(name)];
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

// The index of the directory that `status` describes, listed again through `open` when it
// is not current; the spelling of `name` in it.
template <typename Open>
bool FindFolded(const struct stat& status, const std::string& name, std::string& found, Open open)
{
    IndexCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    NameIndex* index = Find(cache, status.st_dev, status.st_ino);
    if (index == nullptr || !Current(*index, status))
        index = List(cache, open());
    if (index == nullptr)
        return false;   // errno says why the directory could not be listed
    index->lastUse = ++cache.uses;
    auto spellings = index->names.find(Folded(name));
    if (spellings == index->names.end() || spellings->second.empty()) {
        errno = ENOENT;
        return false;
    }
    found = *std::min_element(spellings->second.begin(), spellings->second.end());
    return true;
}

}

bool FindFoldedEntry(const std::string& directory, const struct stat& status, const std::string& name,
                     std::string& found)
{
    return FindFolded(status, name, found,
                      [&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

bool FindFoldedEntryAt(int directory, const struct stat& status, const std::string& name, std::string& found)
{
    return FindFolded(status, name, found,
                      [&] { return openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

void NoteDirectoryChange(const std::string& directory, const struct stat& before, const std::string& added,
                         const std::string& removed)
{
    IndexCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (Find(cache, before.st_dev, before.st_ino) == nullptr)
            return;   // nothing known of it: nothing to keep right
    }
    struct stat after {};
    if (stat(directory.c_str(), &after) != 0)
        after = {};   // no identity: the index goes
    NoteDirectoryChange(before, after, added, removed);
}

void NoteDirectoryChange(const struct stat& before, const struct stat& after, const std::string& added,
                         const std::string& removed)
{
    IndexCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    NameIndex* index = Find(cache, before.st_dev, before.st_ino);
    if (index == nullptr)
        return;
    if (!SameVersion(*index, before) || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
        Drop(cache, index);
        return;
    }
    if (!removed.empty())
        Remove(*index, removed);
    if (!added.empty())
        Add(*index, added);
    // The directory changed just now: a foreign change in the same tick would hide behind
    // this time, so the index is listed again once the tick has surely passed. An index
    // already waiting for that keeps waiting for its first such change: changes of the
    // layer's own made one after another must not put the listing off for good.
    TakeVersion(*index, after);
    if (index->settled)
        index->unsettledSince = after.st_mtim;
    index->settled = false;
}

void ForgetDirectory(const struct stat& status)
{
    IndexCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (const NameIndex* index = Find(cache, status.st_dev, status.st_ino))
        Drop(cache, index);
}

}
