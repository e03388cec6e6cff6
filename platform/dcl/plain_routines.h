// The read and write routines without a context, carried through the routines with one:
// explode and implode are written once, for the form with a context.
#pragma once

#include "platform/dcl/dcl.h"

namespace dcl {

struct PlainRoutines {
    DCL_READ read;
    DCL_WRITE write;
};

inline UINT ReadPlain(char* buf, UINT* size, void* context)
{
    return static_cast<PlainRoutines*>(context)->read(buf, size);
}

inline UINT WritePlain(char* buf, UINT* size, void* context)
{
    return static_cast<PlainRoutines*>(context)->write(buf, size);
}

}
