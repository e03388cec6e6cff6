/*
 * Moves bytes between stdio files and the coders through a shared Streams context, where a failure
 * is noted in a flag because the returned count alone does not name it.
 */
#include "tools/vlmdcl/streams.h"

namespace vlmdcl {

UINT ReadInput(char* buffer, UINT* size, void* context)
{
    Streams& streams = *static_cast<Streams*>(context);
    if (streams.input == nullptr)
        return 0;
    const size_t got = std::fread(buffer, 1, *size, streams.input);
    // A short count is also the normal end of a file; ferror separates the two.
    if (got < *size && std::ferror(streams.input))
        streams.readFailed = true;   // explode and implode take it as the end; the caller reports it
    return static_cast<UINT>(got);
}

UINT WriteOutput(char* buffer, UINT* size, void* context)
{
    Streams& streams = *static_cast<Streams*>(context);
    if (streams.output == nullptr)
        return 0;
    const size_t put = std::fwrite(buffer, 1, *size, streams.output);
    if (put != *size)
        streams.writeFailed = true;
    return static_cast<UINT>(put);
}

}   // namespace vlmdcl
