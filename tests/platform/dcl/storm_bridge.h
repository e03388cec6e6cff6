// Debian's StormLib, an implementation of the format that this project did not write,
// reached through its buffer functions. Its header defines Windows types of its own, so
// it is included only by storm_bridge.cpp; this interface uses standard types alone.
#pragma once

#include <cstddef>
#include <vector>

namespace storm {

// Expands a whole stream; expectedSize is the number of bytes it should give. Returns
// false when StormLib reports failure.
bool Explode(const std::vector<unsigned char>& input, size_t expectedSize,
             std::vector<unsigned char>& output);

// Compresses with StormLib's choice of settings (plain literals; dictionary by size).
bool Implode(const std::vector<unsigned char>& input, std::vector<unsigned char>& output);

}   // namespace storm
