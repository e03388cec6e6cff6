#include "tools/vlmdcl/streams.h"

namespace vlmdcl {
namespace {

std::FILE* gInput = nullptr;
std::FILE* gOutput = nullptr;
bool gReadFailed = false;
bool gWriteFailed = false;

}  // namespace

void SetStreams(std::FILE* input, std::FILE* output)
{
    gInput = input;
    gOutput = output;
    gReadFailed = false;
    gWriteFailed = false;
}

UINT ReadInput(char* buffer, UINT* size)
{
    if (gInput == nullptr)
        return 0;
    const size_t got = std::fread(buffer, 1, *size, gInput);
    if (got < *size && std::ferror(gInput))
        gReadFailed = true;   // explode and implode take it as the end; the caller reports it
    return static_cast<UINT>(got);
}

UINT WriteOutput(char* buffer, UINT* size)
{
    if (gOutput == nullptr)
        return 0;
    const size_t put = std::fwrite(buffer, 1, *size, gOutput);
    if (put != *size)
        gWriteFailed = true;
    return static_cast<UINT>(put);
}

bool ReadFailed() { return gReadFailed; }
bool WriteFailed() { return gWriteFailed; }

}  // namespace vlmdcl
