// Profile files by the names the Windows functions take. Walking a DOS path finds each
// component without regard to case and so reads directories; doing that on every
// lookup would cost far more than the lookup itself. A name that led to an existing
// file is therefore remembered with its host path, per prefix, and used again for as
// long as a file is found there; a name whose file has gone is walked afresh.
//
// FIXME: a drive mapped anew (plat::MapDrive) while the old drive's file still exists
// is seen only after plat::FlushProfileCache.

#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/dos/prefix.h"
#include "platform/profile/profile_host.h"

namespace plat::profile {

namespace {

// Past this many names, the table starts over.
constexpr size_t kMaxNames = 256;

std::mutex namesMutex;                                  // guards `names`
// Built on first use, not at load: the library's start routine reads profiles while
// the shared object is still running its static constructors.
std::unordered_map<std::string, std::string>& Names()
{
    static std::unordered_map<std::string, std::string> table;   // prefix and name -> host path
    return table;
}

std::string NameKey(LPCSTR file)
{
    std::string key = PrefixDirectory();
    key += '\n';
    key += file == nullptr ? "" : file;   // null (WIN.INI) differs from any real name
    key += file == nullptr ? '\1' : '\0';
    return key;
}

bool Remembered(const std::string& key, std::string& hostPath)
{
    std::lock_guard<std::mutex> hold(namesMutex);
    const auto found = Names().find(key);
    if (found == Names().end())
        return false;
    hostPath = found->second;
    return true;
}

void Remember(const std::string& key, const std::string& hostPath)
{
    std::lock_guard<std::mutex> hold(namesMutex);
    if (Names().size() >= kMaxNames)
        Names().clear();
    Names()[key] = hostPath;
}

}

void ForgetProfileNames()
{
    std::lock_guard<std::mutex> hold(namesMutex);
    Names().clear();
}

std::shared_ptr<const ini::ProfileIndex> LoadProfileByName(LPCSTR file)
{
    const std::string key = NameKey(file);
    std::string hostPath;
    if (Remembered(key, hostPath)) {
        if (auto index = LoadProfile(hostPath))
            return index;
    }
    if (!ResolveProfilePath(file, hostPath))
        return nullptr;
    auto index = LoadProfile(hostPath);
    if (index) {
        // The real path skips the drive's link on every later stat.
        char* real = realpath(hostPath.c_str(), nullptr);
        Remember(key, real != nullptr ? real : hostPath);
        std::free(real);
    }
    return index;
}

}
