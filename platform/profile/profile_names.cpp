// Profile files by the names the Windows functions take. Walking a DOS path finds each
// component without regard to case and so reads directories; doing that on every
// lookup would cost far more than the lookup itself. A name that led to an existing
// file is therefore remembered with its host path, per prefix, and used again for as
// long as that very file is found there; a name whose file has changed or gone is walked
// afresh. Only
// names that do not depend on the current directory are remembered.
//
// The name also keeps the parse of the version it last found, so that a lookup on an
// unchanged file costs one stat of the host path and one table lookup by a short name:
// no string is built, and the cache of host paths is not asked. The parse is used only
// while the file's device, inode, size and modification time are those it was read
// with and the cache has dropped nothing since (a write through the layer drops its
// file), so an edit by hand, in place or by replacement, is seen at the next call.
//
// Within a read batch (plat::ProfileReadBatch) a name whose file was looked at once is not
// looked at again: the thread keeps the entries it found current since the batch began.
//
// FIXME: a drive mapped anew (plat::MapDrive) while the old drive's file still exists
// is seen only after plat::FlushProfileCache.

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/prefix.h"
#include "platform/profile/profile_host.h"

namespace plat::profile {

namespace {

// Past this many names, the table starts over.
constexpr size_t kMaxNames = 256;

// What a name led to. Never changed once made: a lookup holds it without the lock.
struct NamedProfile {
    const std::string* prefix;                        // PrefixDirectory's entry when it was found
    std::string hostPath;                             // the real host path
    FileIdentity identity;                            // the version of `index`
    std::shared_ptr<const ini::ProfileIndex> index;   // its parse
    uint64_t generation;                              // ProfileCacheGeneration before the parse was had
};

// Hashes a name as a string view, so that a lookup by the caller's text builds no string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

using NameTable = std::unordered_map<std::string, std::shared_ptr<const NamedProfile>, NameHash,
                                     std::equal_to<>>;

std::mutex namesMutex;   // guards `names`
// Built on first use, not at load: the library's start routine reads profiles while
// the shared object is still running its static constructors.
NameTable& Names()
{
    static NameTable table;   // name -> what it led to
    return table;
}

// The key of a name: the text as given. Null (WIN.INI) is the empty text, which names
// no file (ResolveProfilePath refuses it).
std::string_view NameOf(LPCSTR file)
{
    return file == nullptr ? std::string_view() : std::string_view(file);
}

std::shared_ptr<const NamedProfile> Remembered(std::string_view name)
{
    std::lock_guard<std::mutex> hold(namesMutex);
    const auto found = Names().find(name);
    return found == Names().end() ? nullptr : found->second;
}

void Remember(std::string_view name, std::shared_ptr<const NamedProfile> entry)
{
    std::lock_guard<std::mutex> hold(namesMutex);
    if (Names().size() >= kMaxNames && Names().find(name) == Names().end())
        Names().clear();
    Names().insert_or_assign(std::string(name), std::move(entry));
}

// The read batch of this thread: how deeply batches are nested, and the entries found
// current since the outermost one began. A batch reads a record of a file or two.
constexpr size_t kMaxBatchFiles = 8;
struct ReadBatch {
    int depth = 0;
    std::vector<std::shared_ptr<const NamedProfile>> looked;
};

ReadBatch& ThisThreadsBatch()
{
    thread_local ReadBatch batch;
    return batch;
}

bool LookedAtInBatch(const std::shared_ptr<const NamedProfile>& entry)
{
    const ReadBatch& batch = ThisThreadsBatch();
    if (batch.depth == 0)
        return false;
    for (const auto& looked : batch.looked) {
        if (looked == entry)
            return true;
    }
    return false;
}

void NoteLookInBatch(std::shared_ptr<const NamedProfile> entry)
{
    ReadBatch& batch = ThisThreadsBatch();
    if (batch.depth > 0 && batch.looked.size() < kMaxBatchFiles)
        batch.looked.push_back(std::move(entry));
}

// Whether the remembered parse is still the file's, as a stat of its path says now, or as
// the look that the read batch took of it said.
bool StillCurrent(const std::shared_ptr<const NamedProfile>& entry)
{
    if (entry->generation != ProfileCacheGeneration())
        return false;
    if (LookedAtInBatch(entry))
        return true;
    struct stat status;
    if (stat(entry->hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !(FileIdentity::Of(status) == entry->identity))
        return false;
    NoteLookInBatch(entry);
    return true;
}

// Loads the file at `hostPath` and remembers it under `name`; null when it is missing.
std::shared_ptr<const ini::ProfileIndex> LoadAndRemember(std::string_view name, const std::string* prefix,
                                                         const std::string& hostPath, bool isReal)
{
    const uint64_t generation = ProfileCacheGeneration();
    FileIdentity identity;
    auto index = LoadProfile(hostPath, identity);
    if (!index)
        return nullptr;
    std::string path = hostPath;
    if (!isReal) {
        // The real path skips the drive's link on every later stat.
        char* real = realpath(hostPath.c_str(), nullptr);
        if (real != nullptr)
            path = real;
        std::free(real);
    }
    auto entry = std::make_shared<const NamedProfile>(
        NamedProfile{prefix, std::move(path), identity, index, generation});
    Remember(name, entry);
    NoteLookInBatch(std::move(entry));
    return index;
}

// Whether the name means the same file wherever the process stands: a name without a
// directory (it lies in the Windows directory) or a full path from a drive's root. A
// name relative to the current directory or drive names another file after a change
// of directory, so it is walked afresh on every call.
bool IsFixedName(std::string_view name)
{
    if (name.find_first_of("\\/:") == std::string_view::npos)
        return true;
    return name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

}

void BeginReadBatch()
{
    ++ThisThreadsBatch().depth;
}

void EndReadBatch()
{
    ReadBatch& batch = ThisThreadsBatch();
    if (batch.depth > 0 && --batch.depth == 0)
        batch.looked.clear();
}

void ForgetProfileNames()
{
    std::lock_guard<std::mutex> hold(namesMutex);
    Names().clear();
}

std::shared_ptr<const ini::ProfileIndex> LoadProfileByName(LPCSTR file)
{
    if (file != nullptr && *file == '\0')
        return nullptr;   // no file; its key is WIN.INI's
    const std::string_view name = NameOf(file);
    const std::string* prefix = &PrefixDirectory();
    const auto entry = Remembered(name);
    if (entry != nullptr && entry->prefix == prefix && StillCurrent(entry))
        return entry->index;
    // A file that changed is found afresh, by its DOS path: below a guarded tree
    // (platform/dos/guarded_tree.h) no link is followed to it, and it is not remembered,
    // so that every later read walks to it again the same way.
    ProfileTarget target;
    if (!FindProfileTarget(file, target))
        return nullptr;
    if (target.guarded || !IsFixedName(name)) {
        FileIdentity identity;
        LoadOutcome outcome = LoadOutcome::Missing;
        return LoadProfile(target, identity, ProfileLinks::Follow, outcome);
    }
    return LoadAndRemember(name, prefix, target.path, false);
}

}

plat::ProfileReadBatch::ProfileReadBatch()
{
    profile::BeginReadBatch();
}

plat::ProfileReadBatch::~ProfileReadBatch()
{
    profile::EndReadBatch();
}
