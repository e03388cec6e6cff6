// explode on arbitrary bytes: the result is always 0 to 4, no read asks for more than 2048
// bytes, nothing is touched outside the work area (a separate block of exactly 16384
// bytes, so the sanitizers see an overrun), and what expands properly implodes and expands
// back to the same bytes. The first input byte chooses how many bytes each read hands over.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dcl/dcl.h"

namespace {

const uint8_t* gInput = nullptr;
size_t gLeft = 0;
size_t gDeliver = 0;
size_t gLargestRequest = 2048;   // explode's limit; implode may ask for more
std::vector<uint8_t>* gOutput = nullptr;

UINT ReadFuzz(char* buffer, UINT* size)
{
    if (*size > gLargestRequest)
        std::abort();
    size_t count = *size < gLeft ? *size : gLeft;
    if (count > gDeliver)
        count = gDeliver;
    if (count != 0)
        std::memcpy(buffer, gInput, count);
    gInput += count;
    gLeft -= count;
    return static_cast<UINT>(count);
}

UINT WriteFuzz(char* buffer, UINT* size)
{
    gOutput->insert(gOutput->end(), buffer, buffer + *size);
    return *size;
}

UINT Expand(const uint8_t* data, size_t size, size_t deliver, std::vector<uint8_t>& output)
{
    std::unique_ptr<char[]> work(new char[EXPLODE_WORK_SIZE]);
    gInput = data;
    gLeft = size;
    gDeliver = deliver;
    gLargestRequest = 2048;
    gOutput = &output;
    return explode(ReadFuzz, WriteFuzz, work.get());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t deliver = data[0] < 128 ? 2048 : 5 + data[0] % 64;   // mostly full reads
    std::vector<uint8_t> output;
    const UINT result = Expand(data + 1, size - 1, deliver, output);
    if (result > CMP_ABORT)
        std::abort();
    if (result != CMP_NO_ERROR || output.size() > (1u << 20))
        return 0;

    // The expanded bytes, imploded with the same header and expanded again.
    const UINT coding = data[1];
    const UINT dictionary = 64u << data[2];
    std::unique_ptr<char[]> work(new char[IMPLODE_WORK_SIZE]);
    gInput = output.data();
    gLeft = output.size();
    gDeliver = 4096;
    gLargestRequest = 65535;
    std::vector<uint8_t> packed;
    gOutput = &packed;
    if (implode(ReadFuzz, WriteFuzz, work.get(), coding, dictionary) != CMP_NO_ERROR)
        std::abort();
    std::vector<uint8_t> again;
    if (Expand(packed.data(), packed.size(), 2048, again) != CMP_NO_ERROR || again != output)
        std::abort();
    return 0;
}
