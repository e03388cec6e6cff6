// The library's exports that the setup uses, bound at run time through the platform's
// LoadLibrary, as an application of the suite binds them. The library is looked for as
// Windows 3.1 looks for it (the current directory, the Windows directory, the system
// directory where the distribution installs it, VLMINST's own directory, PATH) before
// the host's own search, so the setup uses the library that this installation brought.
// Loading it runs its start routine, which reads the mailbox root.
#include "tools/vlminst/vlminst.h"

#include "platform/module/module.h"

namespace vlminst {

namespace {

constexpr UINT kFirstModule = 32;   // LoadLibrary's results below this are errors

template <typename Function>
bool Bind(HINSTANCE library, UINT ordinal, Function& slot)
{
    slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, MAKEINTRESOURCE(ordinal))));
    return slot != nullptr;
}

}

UINT BindExports(Exports& exports)
{
    HINSTANCE library = LoadLibrary(kLibraryName);
    if (library < kFirstModule)
        return library.Value();
    // The library stays loaded for the whole run; its unload routine runs at the end.
    exports.library = library;
    if (Bind(library, 8, exports.GetUserInfo) && Bind(library, 10, exports.ScramblePassword) &&
        Bind(library, 12, exports.SetUserInfo) && Bind(library, 15, exports.GetMailboxRoot) &&
        Bind(library, 16, exports.SetMailboxRoot))
        return library.Value();
    return kNotTheLibrary;
}

}
