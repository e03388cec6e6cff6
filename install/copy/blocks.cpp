// The read and write routines of a copy, shared by the plain loop and explode.
#include "install/copy/copy.h"

#include "install/copy/engine_state.h"
#include "platform/dcl/crc32.h"

namespace inst {

UINT ReadSourceBlock(char* buffer, UINT* size)
{
    return ReadSourceBlock(buffer, size, &detail::TheCopyEngine());
}

UINT WriteDestBlock(char* buffer, UINT* size)
{
    return WriteDestBlock(buffer, size, &detail::TheCopyEngine());
}

UINT ReadSourceBlock(char* buffer, UINT* size, void* context)
{
    detail::CopyEngineState& engine = *static_cast<detail::CopyEngineState*>(context);
    UINT got = _lread(engine.source, buffer, *size);
    if (got == static_cast<UINT>(HFILE_ERROR)) {
        // For explode a failed read is the end of its input; the plain loop asks the flag.
        engine.readFailed = 1;
        return 0;
    }
    return got;
}

UINT WriteDestBlock(char* buffer, UINT* size, void* context)
{
    detail::CopyEngineState& engine = *static_cast<detail::CopyEngineState*>(context);
    engine.crcRegister = Crc32Update(engine.crcRegister, buffer, *size);
    UINT put = _lwrite(engine.destination, buffer, *size);
    if (put != *size)
        engine.shortWrite = 1;
    return put;
}

}
