// The library's exports, bound by ordinal at run time through the platform's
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

}

UINT BindExports(Exports& exports)
{
    HINSTANCE library = LoadLibrary(kLibraryName);
    if (library < kFirstModule)
        return library.Value();
    // The library stays loaded for the whole run; its unload routine runs at the end.
    exports.library = library;
    const char* missing = vlmdef::BindExports(exports, [library](int ordinal, const char*) {
        return reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCE(static_cast<UINT>(ordinal))));
    });
    return missing == nullptr ? library.Value() : kNotTheLibrary;
}

}
