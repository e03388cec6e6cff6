// CRC-32 two ways, same values. Where the processor multiplies without carries (PCLMULQDQ,
// x86-64), long buffers are folded 64 bytes at a time. Elsewhere, and for the short ends,
// slicing: sixteen tables let the loop take sixteen bytes with independent look-ups instead
// of one dependent look-up per byte. Table 0 is the classic byte-at-a-time table; table k
// gives the effect of a byte followed by k zero bytes.
#include "platform/dcl/crc32.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VLM_CRC32_FOLDING 1
#endif

namespace {

constexpr DWORD kPolynomial = 0xEDB88320;
constexpr unsigned kSlices = 16;

using CrcTables = std::array<std::array<DWORD, 256>, kSlices>;

constexpr CrcTables MakeTables()
{
    CrcTables tables{};
    for (DWORD byte = 0; byte < 256; ++byte) {
        DWORD reg = byte;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? (reg >> 1) ^ kPolynomial : reg >> 1;
        tables[0][byte] = reg;
    }
    for (unsigned slice = 1; slice < kSlices; ++slice)
        for (unsigned byte = 0; byte < 256; ++byte) {
            const DWORD previous = tables[slice - 1][byte];
            tables[slice][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    return tables;
}

constexpr CrcTables kTables = MakeTables();
static_assert(kTables[0][1] == 0x77073096 && kTables[0][255] == 0x2D02EF8D);

DWORD Load32(const unsigned char* bytes)
{
    DWORD value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap32(value);
    return value;
}

// The four bytes of word, which lie `slice` bytes before the end of a 16-byte piece.
DWORD Fold(DWORD word, unsigned slice)
{
    return kTables[slice + 3][word & 0xFF] ^ kTables[slice + 2][(word >> 8) & 0xFF] ^
           kTables[slice + 1][(word >> 16) & 0xFF] ^ kTables[slice][word >> 24];
}

// The register after length bytes, by the tables alone.
DWORD UpdateBySlicing(DWORD reg, const unsigned char* bytes, size_t length)
{
    while (length >= kSlices) {
        reg = Fold(Load32(bytes) ^ reg, 12) ^ Fold(Load32(bytes + 4), 8) ^
              Fold(Load32(bytes + 8), 4) ^ Fold(Load32(bytes + 12), 0);
        bytes += kSlices;
        length -= kSlices;
    }
    for (; length != 0; --length)
        reg = kTables[0][(reg ^ *bytes++) & 0xFF] ^ (reg >> 8);
    return reg;
}

#ifdef VLM_CRC32_FOLDING

// Folding. The data is a polynomial over GF(2); the first byte's bit 0 is its highest term.
// A 16-byte block A that lies D bits before a later block B adds A·x^D to the message, and
// A·x^D ≡ H·(x^(64+D) mod P) + L·(x^D mod P), where H and L are A's first and second
// halves: two carry-less products of at most 95 bits, added into B. The register therefore
// stays the same once the folded block is run through the tables (from register 0) in
// place of everything before it. Constants hold x^(n−1) mod P with bit 63 for x^0,
// because a carry-less product of two such reversed halves comes out one place short.

constexpr DWORD kNormalPolynomial = 0x04C11DB7;   // kPolynomial with its bits in the other order

// x^n mod P, bit d for x^d.
constexpr uint32_t PowerModP(unsigned n)
{
    uint32_t remainder = 1;
    for (unsigned step = 0; step < n; ++step)
        remainder = (remainder & 0x80000000u) ? (remainder << 1) ^ kNormalPolynomial : remainder << 1;
    return remainder;
}

constexpr uint64_t FoldConstant(unsigned distance)
{
    uint64_t reversed = 0;
    const uint32_t remainder = PowerModP(distance - 1);
    for (unsigned degree = 0; degree < 32; ++degree)
        if ((remainder >> degree) & 1u)
            reversed |= uint64_t{1} << (63 - degree);
    return reversed;
}

constexpr unsigned kLanes = 4;              // blocks folded side by side
constexpr unsigned kStride = kLanes * 16;   // bytes taken per round
constexpr uint64_t kFar[2] = {FoldConstant(64 + 8 * kStride), FoldConstant(8 * kStride)};
constexpr uint64_t kNear[2] = {FoldConstant(64 + 128), FoldConstant(128)};

__attribute__((target("pclmul,sse2"))) __m128i FoldBlock(__m128i block, __m128i constants, __m128i into)
{
    const __m128i high = _mm_clmulepi64_si128(block, constants, 0x00);
    const __m128i low = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(into, _mm_xor_si128(high, low));
}

__attribute__((target("pclmul,sse2"))) DWORD UpdateByFolding(DWORD reg, const unsigned char* bytes,
                                                             size_t length)
{
    const __m128i far = _mm_set_epi64x(static_cast<long long>(kFar[1]), static_cast<long long>(kFar[0]));
    const __m128i near = _mm_set_epi64x(static_cast<long long>(kNear[1]), static_cast<long long>(kNear[0]));
    __m128i lane[kLanes];
    for (unsigned index = 0; index < kLanes; ++index)
        lane[index] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * index));
    // The register stands for the first four bytes' worth of earlier data.
    lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128(static_cast<int>(reg)));
    bytes += kStride;
    length -= kStride;
    for (; length >= kStride; bytes += kStride, length -= kStride)
        for (unsigned index = 0; index < kLanes; ++index)
            lane[index] = FoldBlock(lane[index], far,
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * index)));
    __m128i folded = lane[0];
    for (unsigned index = 1; index < kLanes; ++index)
        folded = FoldBlock(folded, near, lane[index]);
    unsigned char block[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block), folded);
    return UpdateBySlicing(UpdateBySlicing(0, block, sizeof block), bytes, length);
}

bool CanFold()
{
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return supported;
}

#endif

}   // namespace

DWORD Crc32Update(DWORD reg, const void* data, size_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
#ifdef VLM_CRC32_FOLDING
    if (length >= 2 * kStride && CanFold())
        return UpdateByFolding(reg, bytes, length);
#endif
    return UpdateBySlicing(reg, bytes, length);
}

DWORD Crc32(const void* data, size_t length)
{
    return Crc32Update(CRC32_INITIAL, data, length) ^ CRC32_FINAL_XOR;
}
