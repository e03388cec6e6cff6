// The one source of libvlmplat.so of its own; everything else comes whole from the
// platform's static libraries.
#include "platform/window/desktop_share.h"

const char* plat::win::PlatformLibraryName()
{
    return "libvlmplat.so.1";
}
