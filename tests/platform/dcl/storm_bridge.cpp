#include "tests/platform/dcl/storm_bridge.h"

#include <StormLib.h>

#include <algorithm>

namespace storm {

bool Explode(const std::vector<unsigned char>& input, size_t expectedSize,
             std::vector<unsigned char>& output)
{
    // SCompExplode copies an input as large as the output buffer as stored data, and refuses
    // an output buffer smaller than the input: one spare byte past both keeps it expanding.
    const size_t capacity = std::max(expectedSize, input.size()) + 1;
    output.assign(capacity, 0);
    int size = static_cast<int>(capacity);
    std::vector<unsigned char> copy(input);
    if (!SCompExplode(output.data(), &size, copy.data(), static_cast<int>(copy.size())))
        return false;
    output.resize(static_cast<size_t>(size));
    return true;
}

bool Implode(const std::vector<unsigned char>& input, std::vector<unsigned char>& output)
{
    // Room enough that StormLib never falls back to storing the data as it is.
    output.assign(input.size() * 2 + 64, 0);
    int size = static_cast<int>(output.size());
    std::vector<unsigned char> copy(input);
    if (!SCompImplode(output.data(), &size, copy.data(), static_cast<int>(copy.size())))
        return false;
    output.resize(static_cast<size_t>(size));
    return true;
}

}   // namespace storm
