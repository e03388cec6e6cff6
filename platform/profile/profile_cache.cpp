// The cache of parsed profile files. A read costs one stat of the file while it is
// unchanged; a file that changed (or was replaced) is read and parsed again. Writes
// through the layer drop their file's entry, and changes by hand show at the next read
// because they change the file's identity.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/profile/profile_host.h"
#include "platform/profile/profile_io.h"

namespace plat::profile {

namespace {

struct CachedProfile {
    FileIdentity identity;                         // the version that was parsed
    std::shared_ptr<const ini::ProfileIndex> index;  // its parse
};

// A process reads a handful of profile files; past this many, the cache starts over.
constexpr size_t kMaxCachedFiles = 64;

std::mutex cacheMutex;                                          // guards `cache`
std::atomic<uint64_t> generation{0};                            // counts the drops
// Built on first use, not at load: the library's start routine reads profiles while
// the shared object is still running its static constructors.
std::unordered_map<std::string, CachedProfile>& Cache()
{
    static std::unordered_map<std::string, CachedProfile> table;   // host path -> parse
    return table;
}

std::shared_ptr<const ini::ProfileIndex> Cached(const std::string& hostPath,
                                                const FileIdentity& identity)
{
    std::lock_guard<std::mutex> hold(cacheMutex);
    const auto found = Cache().find(hostPath);
    if (found == Cache().end() || !(found->second.identity == identity))
        return nullptr;
    return found->second.index;
}

void Remember(const std::string& hostPath, const FileIdentity& identity,
              std::shared_ptr<const ini::ProfileIndex> index)
{
    std::lock_guard<std::mutex> hold(cacheMutex);
    if (Cache().size() >= kMaxCachedFiles && Cache().find(hostPath) == Cache().end())
        Cache().clear();
    Cache()[hostPath] = CachedProfile{identity, std::move(index)};
}

// Reads and parses the file; the identity is that of the descriptor read. With links
// refused the file is opened without following one, and must be the regular file that
// was looked at. `gone`, when given, tells a failure because no file of that name is there
// (any more) from one of a file that is there.
std::shared_ptr<const ini::ProfileIndex> Parse(const std::string& hostPath, FileIdentity& identity,
                                               ProfileLinks links = ProfileLinks::Follow,
                                               bool* gone = nullptr)
{
    const int flags = links == ProfileLinks::Refuse ? O_NOFOLLOW | O_NONBLOCK | O_NOCTTY : 0;
    FileCloser file(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | flags));
    if (gone != nullptr)
        *gone = file.Get() < 0 && errno == ENOENT;
    struct stat status {};
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0)
        return nullptr;
    if (links == ProfileLinks::Refuse && !(FileIdentity::Of(status) == identity))
        return nullptr;   // replaced between the look and the open: not the file looked at
    std::string text;
    if (!ReadWholeFile(file.Get(), status, text))
        return nullptr;
    identity = FileIdentity::Of(status);
    return ini::ProfileIndex::Build(std::move(text));
}

}

std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath,
                                                     FileIdentity& identity)
{
    struct stat status {};
    if (stat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        ForgetProfile(hostPath);
        return nullptr;
    }
    identity = FileIdentity::Of(status);
    if (auto index = Cached(hostPath, identity))
        return index;
    auto index = Parse(hostPath, identity);
    if (index)
        Remember(hostPath, identity, index);
    return index;
}

std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath,
                                                     FileIdentity& identity, ProfileLinks links,
                                                     LoadOutcome& outcome, struct stat* looked)
{
    struct stat status {};
    const int found = links == ProfileLinks::Refuse ? lstat(hostPath.c_str(), &status)
                                                    : stat(hostPath.c_str(), &status);
    if (looked != nullptr)
        *looked = status;
    if (links == ProfileLinks::Follow) {
        auto index = found == 0 ? LoadProfile(hostPath, identity) : nullptr;
        outcome = index ? LoadOutcome::Loaded : LoadOutcome::Missing;
        return index;
    }
    if (found != 0) {
        outcome = LoadOutcome::Missing;
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        outcome = LoadOutcome::Refused;
        return nullptr;
    }
    identity = FileIdentity::Of(status);
    // A parse kept under this name is of this very file only when the identity is the
    // one the name itself has now: a link's would be its target's.
    if (auto index = Cached(hostPath, identity)) {
        outcome = LoadOutcome::Loaded;
        return index;
    }
    bool gone = false;
    auto index = Parse(hostPath, identity, links, &gone);
    outcome = index ? LoadOutcome::Loaded : gone ? LoadOutcome::Missing : LoadOutcome::Unreadable;
    if (index)
        Remember(hostPath, identity, index);
    return index;
}

std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath)
{
    FileIdentity identity;
    return LoadProfile(hostPath, identity);
}

std::shared_ptr<const ini::ProfileIndex> CachedProfile(const std::string& hostPath,
                                                       const FileIdentity& identity)
{
    return Cached(hostPath, identity);
}

void RememberProfile(const std::string& hostPath, const FileIdentity& identity,
                     std::shared_ptr<const ini::ProfileIndex> index)
{
    Remember(hostPath, identity, std::move(index));
}

void ForgetProfile(const std::string& hostPath)
{
    std::lock_guard<std::mutex> hold(cacheMutex);
    Cache().erase(hostPath);
    generation.fetch_add(1, std::memory_order_acq_rel);
}

void ForgetAllProfiles()
{
    {
        std::lock_guard<std::mutex> hold(cacheMutex);
        Cache().clear();
        generation.fetch_add(1, std::memory_order_acq_rel);
    }
    ForgetProfileNames();
}

uint64_t ProfileCacheGeneration()
{
    return generation.load(std::memory_order_acquire);
}

}
