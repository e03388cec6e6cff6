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
    const char* missing = vlmdef::BindExports(api, [library](int, const char* name) { return dlsym(library, name); });
    if (missing != nullptr)
        problem = std::string("the library has no export ") + missing;
    return missing == nullptr;
}

}
