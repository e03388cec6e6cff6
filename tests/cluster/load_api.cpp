/*
 * Opens the shared library at run time and fills the Api table with the addresses of its exports.
 * LoadApi chooses and opens the file, then calls Bind once per export; the chain stops at the
 * first name that is absent, with the reason left in problem.
 */
#include "cluster/load_api.h"

#include <dlfcn.h>

#include <cstdlib>

namespace office {

namespace {

// Function is deduced from the slot, so the untyped address takes the signature Api declares for
// it.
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
    const char* named = std::getenv("VLMDEF_LIBRARY");
    const std::string file = named != nullptr && named[0] != '\0' ? named : "libvlmdef.so.1";
    // RTLD_NOW makes unresolved symbols fail here rather than during the load. The handle stays
    // open because the bound pointers are valid only while the library is loaded.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        problem = "cannot load " + file + ": " + (why != nullptr ? why : "unknown error");
        return false;
    }
    return Bind(library, "VLMDEF_2", api.Login, problem) &&
           Bind(library, "VLMDEF_3", api.Logout, problem) &&
           Bind(library, "VLMDEF_8", api.GetUserInfo, problem) &&
           Bind(library, "VLMDEF_9", api.CheckAccess, problem) &&
           Bind(library, "VLMDEF_10", api.ScramblePassword, problem) &&
           Bind(library, "VLMDEF_12", api.SetUserInfo, problem) &&
           Bind(library, "VLMDEF_13", api.EnumAccessRights, problem) &&
           Bind(library, "VLMDEF_14", api.SetAccessRights, problem) &&
           Bind(library, "VLMDEF_27", api.VerifyPassword, problem) &&
           Bind(library, "VLMDEF_28", api.CheckAccessById, problem) &&
           Bind(library, "VLMDEF_2002", api.GetUserProfileString, problem) &&
           Bind(library, "VLMDEF_2005", api.SetUserProfileString, problem);
}

}
