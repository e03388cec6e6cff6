// The library's exports that the setup uses. VLMINST is linked with libvlmdef.so, so the
// dynamic linker loads the library (and runs its start routine, which reads the mailbox
// root) before the program starts; a library that cannot be found stops the program there
// with the dynamic linker's own message. Binding at load time rather than with dlopen also
// keeps the run path in force under the sanitizers, whose dlopen interceptor would look
// for the library from its own directory.
#include "tools/vlminst/vlminst.h"

namespace vlminst {

void BindExports(Exports& exports)
{
    exports.GetUserInfo = VLMDEF_8;
    exports.ScramblePassword = VLMDEF_10;
    exports.SetUserInfo = VLMDEF_12;
    exports.GetMailboxRoot = VLMDEF_15;
    exports.SetMailboxRoot = VLMDEF_16;
}

}
