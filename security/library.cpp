// The start and the unload of libvlmdef.so. The start routine runs when the shared object
// is loaded (by dlopen, or by the dynamic linker for a program linked with it), the
// unload routine when it goes; this file is built into the shared object only, so that the
// unit tests, which link the library's rooms directly, start the library themselves.
#include <dlfcn.h>

#include "platform/win16.h"
#include "security/desktop/desktop.h"
#include "security/resources/resources.h"
#include "security/state/state.h"
#include "security/store/store.h"

namespace {

// Registers the library's resources under its module name, with the file it was loaded
// from (for GetModuleFileName), and starts it with the instance handle that this gives:
// the first process of the desktop starts the shared state, a later one uses the state
// that the desktop already has; with sharing turned off the process starts a state of
// its own.
__attribute__((constructor)) void StartLibrary()
{
    Dl_info info{};
    const char* file = nullptr;
    if (dladdr(reinterpret_cast<void*>(&StartLibrary), &info) != 0)
        file = info.dli_fname;
    HINSTANCE instance = plat::RegisterModule("VLMDEF", &vlm::LibraryResources(), file);
    if (vlm::StateSharingWanted() && vlm::JoinDesktopState(instance))
        return;
    vlm::LibraryLock lock;
    vlm::ResetState();
    vlm::LibraryStart(instance);
}

// The process leaves the desktop's state; the last one to go takes the state with it, as
// the library's unloading ended every session on Windows.
__attribute__((destructor)) void UnloadLibrary()
{
    WEP(0);
    vlm::LeaveDesktopState();
}

}

// Called when the library is unloaded; it has nothing of its own to do.
extern "C" int WEP(int)
{
    return 1;
}
