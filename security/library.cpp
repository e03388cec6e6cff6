// The start and the unload of libvlmdef.so. The start routine runs when the shared object
// is loaded (by dlopen, or by the dynamic linker for a program linked with it), the
// unload routine when it goes; this file is built into the shared object only, so that the
// unit tests, which link the library's rooms directly, start the library themselves.
#include <dlfcn.h>

#include "platform/win16.h"
#include "security/resources/resources.h"
#include "security/state.h"
#include "security/store/store.h"

namespace {

// Registers the library's resources under its module name, with the file it was loaded
// from (for GetModuleFileName), and starts it with the instance handle that this gives.
__attribute__((constructor)) void StartLibrary()
{
    Dl_info info{};
    const char* file = nullptr;
    if (dladdr(reinterpret_cast<void*>(&StartLibrary), &info) != 0)
        file = info.dli_fname;
    vlm::LibraryLock lock;
    vlm::ResetState();
    HINSTANCE instance = plat::RegisterModule("VLMDEF", &vlm::LibraryResources(), file);
    vlm::LibraryStart(instance);
}

__attribute__((destructor)) void UnloadLibrary()
{
    WEP(0);
}

}

// Called when the library is unloaded; it has nothing of its own to do.
extern "C" int WEP(int)
{
    return 1;
}
