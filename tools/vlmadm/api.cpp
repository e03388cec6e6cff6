#include "tools/vlmadm/api.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vlmadm {

namespace {

constexpr const char* kLibraryName = "libvlmdef.so.1";

// Where the library is looked for, first to last: VLMDEF_LIBRARY; the library directory of
// an installation, relative to vlmadm's own directory; the library of the build tree; the
// dynamic linker's search. The files are named in full because a dlopen made through the
// sanitizers' interceptor does not search vlmadm's run path.
std::vector<std::string> Candidates()
{
    std::vector<std::string> candidates;
    if (const char* file = std::getenv("VLMDEF_LIBRARY"); file != nullptr && file[0] != '\0')
        return {file};
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string directory(self, static_cast<size_t>(length));
        directory.resize(directory.rfind('/') + 1);
        candidates.push_back(directory + "../" VLMADM_INSTALL_LIBDIR "/" + kLibraryName);
    }
    candidates.push_back(VLMADM_BUILD_LIBRARY);
    candidates.push_back(kLibraryName);
    return candidates;
}

// Binds one export into `slot`; false (with the problem noted) when the library lacks it.
template <typename Function>
bool Bind(void* library, const char* name, Function& slot, std::string& problem)
{
    void* address = dlsym(library, name);
    if (address == nullptr) {
        problem = std::string("the library has no export ") + name;
        return false;
    }
    slot = reinterpret_cast<Function>(address);
    return true;
}

}

bool LoadApi(Api& api, std::string& problem)
{
    // The library stays loaded until the program ends: its unload routine runs at exit.
    void* library = nullptr;
    const std::vector<std::string> candidates = Candidates();
    for (const std::string& file : candidates) {
        const bool named = file.find('/') == std::string::npos;
        if (!named && access(file.c_str(), F_OK) != 0) {
            // Said when it is the last tried: the file that VLMDEF_LIBRARY names is the only one.
            problem = "cannot load " + file + ": " + std::strerror(errno);
            continue;
        }
        library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr)
            break;
        const char* why = dlerror();
        problem = "cannot load " + file + ": " + (why != nullptr ? why : "unknown error");
    }
    if (library == nullptr)
        return false;
    return Bind(library, "VLMDEF_2", api.Login, problem) &&
           Bind(library, "VLMDEF_3", api.Logout, problem) &&
           Bind(library, "VLMDEF_4", api.ChangePassword, problem) &&
           Bind(library, "VLMDEF_6", api.EnumSessions, problem) &&
           Bind(library, "VLMDEF_27", api.VerifyPassword, problem) &&
           Bind(library, "VLMDEF_10", api.ScramblePassword, problem) &&
           Bind(library, "VLMDEF_5", api.GetMailboxDir, problem) &&
           Bind(library, "VLMDEF_7", api.EnumUsers, problem) &&
           Bind(library, "VLMDEF_8", api.GetUserInfo, problem) &&
           Bind(library, "VLMDEF_12", api.SetUserInfo, problem) &&
           Bind(library, "VLMDEF_15", api.GetMailboxRoot, problem) &&
           Bind(library, "VLMDEF_16", api.SetMailboxRoot, problem) &&
           Bind(library, "VLMDEF_9", api.CheckAccess, problem) &&
           Bind(library, "VLMDEF_13", api.EnumAccessRights, problem) &&
           Bind(library, "VLMDEF_14", api.SetAccessRights, problem) &&
           Bind(library, "VLMDEF_28", api.CheckAccessById, problem) &&
           Bind(library, "VLMDEF_2000", api.SetProfileRecord, problem) &&
           Bind(library, "VLMDEF_2001", api.GetProfileRecord, problem) &&
           Bind(library, "VLMDEF_2002", api.GetUserProfileString, problem) &&
           Bind(library, "VLMDEF_2003", api.GetUserProfileNumber, problem) &&
           Bind(library, "VLMDEF_2005", api.SetUserProfileString, problem) &&
           Bind(library, "VLMDEF_2006", api.SetUserProfileNumber, problem);
}

}
