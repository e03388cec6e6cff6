// The kept section headers of the security store (see store_index.h).
#include "security/store/store_index.h"

#include <sys/stat.h>

#include <cstring>

#include "security/store/store.h"

namespace vlm {

class StoreIndexKeeper {
public:
    const StoreIndex* Current();
    void Forget() { valid_ = false; }

private:
    struct Identity {
        std::string dosPath;     // store path the headers were gathered from
        std::string hostPath;    // where it was found on the host
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
    };
    static bool Look(Identity& identity);
    static bool Same(const Identity& a, const Identity& b);
    bool Gather();

    StoreIndex index_;
    Identity identity_{};
    bool valid_ = false;
    uint64_t generations_ = 0;
};

namespace {

std::string Folded(const char* text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

StoreIndexKeeper& Keeper()
{
    static StoreIndexKeeper keeper;
    return keeper;
}

// Where the store path was last found on the host: resolving a DOS path costs far more than
// looking at a file, and every keyed read of the store looks at it.
struct HostPathCache {
    std::string dosPath;
    std::string hostPath;
};

HostPathCache& HostPaths()
{
    static HostPathCache cache;
    return cache;
}

bool StatHost(const std::string& dosPath, std::string& hostPath, struct stat* status)
{
    HostPathCache& cache = HostPaths();
    if (cache.dosPath == dosPath && !cache.hostPath.empty() && stat(cache.hostPath.c_str(), status) == 0) {
        hostPath = cache.hostPath;
        return true;
    }
    cache.dosPath.clear();
    if (dosPath.empty() || plat::DosToHost(dosPath.c_str(), hostPath) != 0)
        return false;
    if (stat(hostPath.c_str(), status) != 0)
        return false;
    cache.dosPath = dosPath;
    cache.hostPath = hostPath;
    return true;
}

bool LookAtStore(std::string& hostPath, struct stat* status);

// The pieces that ReadStoreLine gives, each at most kStoreLineSize - 1 bytes and ending at
// its first line feed, cut from the whole text at once instead of read one by one.
template <typename Visit>
void ForEachPiece(const std::string& text, Visit visit)
{
    char piece[kStoreLineSize];
    size_t start = 0;
    while (start < text.size()) {
        size_t length = text.size() - start;
        if (length > kStoreLineSize - 1)
            length = kStoreLineSize - 1;
        const void* feed = std::memchr(text.data() + start, '\n', length);
        if (feed != nullptr)
            length = static_cast<size_t>(static_cast<const char*>(feed) - (text.data() + start)) + 1;
        std::memcpy(piece, text.data() + start, length);
        piece[length] = '\0';
        visit(piece);
        start += length;
    }
}

bool ReadWholeFile(HFILE file, std::string& text)
{
    char chunk[0x8000];
    for (;;) {
        UINT count = _lread(file, chunk, sizeof chunk);
        if (count == static_cast<UINT>(HFILE_ERROR))
            return false;
        if (count == 0)
            return true;
        text.append(chunk, count);
    }
}

}

int StoreIndex::FindFolded(const char* name) const
{
    if (!foldedBuilt_) {
        folded_.clear();
        folded_.reserve(headers_.size());
        for (size_t position = 0; position < headers_.size(); ++position)
            folded_.emplace(Folded(headers_[position].name.c_str()), static_cast<int>(position));
        foldedBuilt_ = true;
    }
    auto found = folded_.find(Folded(name));
    return found == folded_.end() ? -1 : found->second;
}

int StoreIndex::FindExact(const std::string& name, int occurrence) const
{
    for (size_t position = 0; position < headers_.size(); ++position) {
        if (headers_[position].occurrence == occurrence && headers_[position].name == name)
            return static_cast<int>(position);
    }
    return -1;
}

// Finds the store on the host and reads its identity; false when it is not there.
bool StoreIndexKeeper::Look(Identity& identity)
{
    identity.dosPath = State().storePath;
    struct stat status;
    if (!LookAtStore(identity.hostPath, &status))
        return false;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    return true;
}

// Not the change time: every change of the attributes between accesses touches that.
bool StoreIndexKeeper::Same(const Identity& a, const Identity& b)
{
    return a.dosPath == b.dosPath && a.hostPath == b.hostPath && a.device == b.device
        && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec
        && a.modified.tv_nsec == b.modified.tv_nsec;
}

// One scan of the store, finding the headers exactly as the operations' scans find them.
bool StoreIndexKeeper::Gather()
{
    HFILE file = OpenStoreForScan();
    if (file == HFILE_ERROR)
        return false;
    std::string text;
    bool read = ReadWholeFile(file, text);
    _lclose(file);
    if (!read)
        return false;
    index_.headers_.clear();
    index_.folded_.clear();
    index_.foldedBuilt_ = false;
    std::unordered_map<std::string, int> seen;
    char name[kStoreLineSize];
    ForEachPiece(text, [&](const char* piece) {
        if (!SectionHeaderName(piece, name, sizeof name))
            return;
        int& earlier = seen[name];
        index_.headers_.push_back(StoreHeader{name, earlier});
        ++earlier;
    });
    index_.generation_ = ++generations_;
    return true;
}

// The identity is taken before the scan: should the file be replaced meanwhile, the next
// look sees a different file and gathers again.
const StoreIndex* StoreIndexKeeper::Current()
{
    Identity now;
    if (!Look(now)) {
        valid_ = false;
        return nullptr;
    }
    if (valid_ && Same(now, identity_))
        return &index_;
    valid_ = Gather();
    if (!valid_)
        return nullptr;
    identity_ = now;
    return &index_;
}

namespace {

// The latest look at the store within an epoch of the lock.
struct StoreLook {
    uint64_t epoch = 0;
    bool valid = false;      // a look was taken in that epoch
    bool found = false;      // and found the file
    std::string dosPath;
    std::string hostPath;
    struct stat status = {};
};

StoreLook& LatestLook()
{
    static StoreLook look;
    return look;
}

bool LookAtStore(std::string& hostPath, struct stat* status)
{
    StoreLook& look = LatestLook();
    if (look.valid && look.epoch == LockEpoch() && look.dosPath == State().storePath) {
        hostPath = look.hostPath;
        *status = look.status;
        return look.found;
    }
    look.dosPath = State().storePath;
    look.found = StatHost(look.dosPath, look.hostPath, &look.status) && S_ISREG(look.status.st_mode);
    look.epoch = LockEpoch();
    look.valid = true;
    hostPath = look.hostPath;
    *status = look.status;
    return look.found;
}

}

bool StatStore(struct stat* status)
{
    std::string hostPath;
    return LookAtStore(hostPath, status);
}

void ForgetStoreLook()
{
    LatestLook().valid = false;
}

const StoreIndex* CurrentStoreIndex()
{
    return Keeper().Current();
}

void ForgetStoreIndex()
{
    Keeper().Forget();
    ForgetStoreLook();
}

}
