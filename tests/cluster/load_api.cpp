#include "cluster/load_api.h"

#include <dlfcn.h>

#include <cstdlib>

namespace office {

bool LoadApi(Api& api, std::string& problem)
{
    const char* named = std::getenv("VLMDEF_LIBRARY");
    const std::string file = named != nullptr && named[0] != '\0' ? named : "libvlmdef.so.1";
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        problem = "cannot load " + file + ": " + (why != nullptr ? why : "unknown error");
        return false;
    }
    const char* missing = vlmdef::BindExports(api, [library](int, const char* name) { return dlsym(library, name); });
    if (missing != nullptr)
        problem = std::string("the library has no export ") + missing;
    return missing == nullptr;
}

}
