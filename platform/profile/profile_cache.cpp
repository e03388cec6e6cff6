// The cache of parsed profile files. A read costs one stat of the file while it is
// unchanged; a file that changed (or was replaced) is read and parsed again. Writes
// through the layer drop their file's entry, and changes by hand show at the next read
// because they change the file's identity.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "platform/dos/stale.h"
#include "platform/profile/profile_host.h"
#include "platform/profile/profile_io.h"

namespace plat::profile {

namespace {

struct CachedProfile {
    FileIdentity identity;                            // the version that was parsed
    std::shared_ptr<const ini::ProfileIndex> index;   // its parse
};

// A process reads a handful of profile files; past this many, the cache starts over.
constexpr size_t kMaxCachedFiles = 64;

std::mutex cacheMutex;                 // guards `cache`
std::atomic<uint64_t> generation{0};   // counts the drops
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

// A read that another client's replacement of the file made fail (platform/dos/stale.h) is
// made again; a name that is not there at all costs one look more. A read that fails
// otherwise (EACCES, EIO, ENOTCONN: a file out of reach) is not made again, and is told as
// a file that cannot be read, never as a missing one.

// How one attempt at a file ended, and whether it is to be made again.
struct Attempt {
    LoadOutcome outcome = LoadOutcome::Missing;
    bool again = false;   // the file was being replaced: look at its name afresh
};

Attempt Failed(int error)
{
    return Attempt{LoadOutcome::Unreadable, WasReplaced(error)};
}

// Reads and parses the file that the name holds now, beside the target's directory;
// `status` becomes that of the descriptor read. With links refused the file is opened
// without following one, and must be a regular file; another regular file renamed over the
// one looked at in the meantime is read as it is now, as a reader that opened the name a
// moment later would read it.
std::shared_ptr<const ini::ProfileIndex> Parse(const ProfileTarget& target, ProfileLinks links,
                                               struct stat& status, Attempt& attempt)
{
    const int flags = links == ProfileLinks::Refuse ? O_NOFOLLOW | O_NONBLOCK | O_NOCTTY : 0;
    FileCloser file(openat(target.directory.Get(), target.name.c_str(), O_RDONLY | O_CLOEXEC | flags));
    if (file.Get() < 0) {
        const bool link = errno == ELOOP && links == ProfileLinks::Refuse;
        attempt = link ? Attempt{LoadOutcome::Refused, false} : Failed(errno);
        return nullptr;
    }
    if (fstat(file.Get(), &status) != 0) {
        attempt = Failed(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        const bool refused = links == ProfileLinks::Refuse;
        attempt = Attempt{refused ? LoadOutcome::Refused : LoadOutcome::Missing, false};
        return nullptr;
    }
    std::string text;
    if (!ReadWholeFile(file.Get(), status, text)) {
        attempt = Failed(errno);
        return nullptr;
    }
    attempt = Attempt{LoadOutcome::Loaded, false};
    return ini::ProfileIndex::Build(std::move(text));
}

// One look at the name and, unless the cache has the version found, one read of the file.
// A name found missing at the first look is looked at once more.
std::shared_ptr<const ini::ProfileIndex> LoadOnce(const ProfileTarget& target, ProfileLinks links,
                                                  bool firstLook, FileIdentity& identity,
                                                  struct stat& status, Attempt& attempt)
{
    const int lookFlags = links == ProfileLinks::Refuse ? AT_SYMLINK_NOFOLLOW : 0;
    if (fstatat(target.directory.Get(), target.name.c_str(), &status, lookFlags) != 0) {
        const bool missing = SaysNotThere(errno);
        attempt = missing ? Attempt{LoadOutcome::Missing, firstLook && errno == ENOENT} : Failed(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        const bool refused = links == ProfileLinks::Refuse;
        attempt = Attempt{refused ? LoadOutcome::Refused : LoadOutcome::Missing, false};
        return nullptr;
    }
    identity = FileIdentity::Of(status);
    // With links refused, a parse kept under this name is of this very file only when the
    // identity is the one the name itself has now: a link's would be its target's.
    if (auto index = Cached(target.path, identity)) {
        attempt = Attempt{LoadOutcome::Loaded, false};
        return index;
    }
    auto index = Parse(target, links, status, attempt);
    if (index) {
        identity = FileIdentity::Of(status);
        Remember(target.path, identity, index);
    }
    return index;
}

}

std::shared_ptr<const ini::ProfileIndex> LoadProfile(const ProfileTarget& target, FileIdentity& identity,
                                                     ProfileLinks links, LoadOutcome& outcome, struct stat* looked)
{
    if (target.guarded)
        links = ProfileLinks::Refuse;
    Attempt attempt;
    std::shared_ptr<const ini::ProfileIndex> index;
    for (int number = 0; number < kStaleAttempts; ++number) {
        PauseBeforeAttempt(number);
        struct stat status {};
        index = LoadOnce(target, links, number == 0, identity, status, attempt);
        if (looked != nullptr)
            *looked = status;
        if (!attempt.again)
            break;
    }
    // Still being replaced after every attempt: there, but not to be read now.
    outcome = attempt.again ? LoadOutcome::Unreadable : attempt.outcome;
    if (!index && links == ProfileLinks::Follow)
        ForgetProfile(target.path);
    return index;
}

// A file named by its host path is looked at and opened by that path, as the caller gave it:
// the directories on the way are the caller's, and a read costs no open of its directory.
std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath,
                                                     FileIdentity& identity, ProfileLinks links,
                                                     LoadOutcome& outcome, struct stat* looked)
{
    ProfileTarget target;
    target.directory.Reset(AT_FDCWD);
    target.name = hostPath;
    target.path = hostPath;
    const auto index = LoadProfile(target, identity, links, outcome, looked);
    target.directory.Release();   // AT_FDCWD is no descriptor to close
    return index;
}

std::shared_ptr<const ini::ProfileIndex> LoadProfile(const std::string& hostPath,
                                                     FileIdentity& identity)
{
    LoadOutcome outcome = LoadOutcome::Missing;
    return LoadProfile(hostPath, identity, ProfileLinks::Follow, outcome);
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
