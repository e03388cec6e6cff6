// The exports of libvlmdef.so, made from the list in include/vlmdef_exports.def: every
// VLMDEF_<ordinal> as a C function that takes the library lock and calls its operation, and
// the table of ordinal, export name and operation name. An application binds an export by its name (dlsym) or by its ordinal
// through the platform's GetProcAddress, which turns ordinal n into the name VLMDEF_<n> (1
// into WEP); the table makes every name from its ordinal, so that rule always holds.
#include "security/exports.h"

#include "platform/dos/guarded_tree.h"
#include "security/admin/admin.h"
#include "security/login/login.h"
#include "security/profile/profile.h"
#include "security/rights/rights.h"
#include "security/session/session.h"
#include "security/store/store.h"
#include "security/userinfo/userinfo.h"

using vlm::LibraryLock;

namespace {

// Runs an export's body so that no C++ exception can cross the C interface: the caches
// behind some operations allocate, and an application written in C cannot unwind. A failure
// that throws answers "not available", the code every caller already handles.
template <typename Body>
auto Guarded(Body body) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        return static_cast<decltype(body())>(VLM_ERR_UNAVAILABLE);
    }
}

}

extern "C" {

// Each export takes the library lock and calls its operation. The mailbox root is written
// by every user whose mailbox lies in it, and each mailbox by its user: for the whole call,
// no link below the root is followed (platform/dos/guarded_tree.h).
#define VLMDEF_EXPORT(ordinal, operation, result, parameters, arguments) \
    result VLMDEF_##ordinal parameters                                   \
    {                                                                    \
        return Guarded([&] {                                             \
            LibraryLock lock;                                            \
            const plat::GuardedTree tree(vlm::MailboxRoot());            \
            return static_cast<result>(vlm::operation arguments);        \
        });                                                              \
    }
// The reserved exports are never available.
#define VLMDEF_RESERVED(ordinal)                                                          \
    uint16_t VLMDEF_##ordinal(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) \
    {                                                                                     \
        return VLM_ERR_UNAVAILABLE;                                                       \
    }
#include "include/vlmdef_exports.def"
}

namespace vlm {

namespace {

template <typename Function>
ExportAddress Address(Function* function)
{
    return reinterpret_cast<ExportAddress>(function);
}

// An export's name is made from its ordinal, so that the two cannot disagree: that is the
// rule by which GetProcAddress finds an export from its ordinal.
#define VLMDEF_ENTRY(ordinal, operation) {ordinal, "VLMDEF_" #ordinal, operation, Address(&VLMDEF_##ordinal)},

// Ordinal, export name and operation of every export, made from the list.
const ExportEntry kExports[] = {
    {1, "WEP", "WEP", Address(&WEP)},
#define VLMDEF_EXPORT(ordinal, operation, result, parameters, arguments) VLMDEF_ENTRY(ordinal, #operation)
#define VLMDEF_RESERVED(ordinal) VLMDEF_ENTRY(ordinal, "Reserved")
#include "include/vlmdef_exports.def"
};

#undef VLMDEF_ENTRY

}

const ExportEntry* ExportTable(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(sizeof kExports / sizeof kExports[0]);
    return kExports;
}

}

namespace vlm {

const ExportEntry* FindExport(int ordinal)
{
    int count = 0;
    const ExportEntry* table = ExportTable(&count);
    for (int index = 0; index < count; ++index) {
        if (table[index].ordinal == ordinal)
            return &table[index];
    }
    return nullptr;
}

}
