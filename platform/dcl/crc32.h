// CRC-32 of the bytes the copy engine writes: the reflected polynomial 0xEDB88320 of ZIP
// and zlib. The engine keeps the running register itself: it starts at CRC32_INITIAL, is
// fed with Crc32Update as the bytes go by, and the value is register ^ CRC32_FINAL_XOR.
#pragma once

#include <cstddef>

#include "platform/types.h"

inline constexpr DWORD CRC32_INITIAL = 0xFFFFFFFF;
inline constexpr DWORD CRC32_FINAL_XOR = 0xFFFFFFFF;

// The register after feeding it length bytes of data (data may be null when length is 0).
DWORD Crc32Update(DWORD reg, const void* data, size_t length);

// The CRC-32 of one buffer, as zlib's crc32(0, data, length) gives it.
DWORD Crc32(const void* data, size_t length);
