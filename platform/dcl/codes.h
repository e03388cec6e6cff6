// The fixed codes of the implode format, shared by explode and implode. Everything here is
// computed at compile time from the code lengths; nothing is written at run time.
//
// How the stream carries a code: bits are taken from each byte starting at its lowest bit.
// A Huffman code is canonical (shorter codes first, equal lengths in symbol order, each
// length's first code one past the previous length's last, shifted left), and is sent
// from its most significant bit with every bit inverted. StreamCode holds a code already in
// stream order: the value of its bits as they arrive, the first in bit 0.
#pragma once

#include <array>
#include <cstdint>

namespace dcl {

inline constexpr unsigned LITERAL_SYMBOLS = 256;
inline constexpr unsigned LENGTH_SYMBOLS = 16;
inline constexpr unsigned DISTANCE_SYMBOLS = 64;
inline constexpr unsigned MIN_MATCH = 2;
inline constexpr unsigned MAX_MATCH = 518;   // 519 would be the end code
inline constexpr unsigned END_LENGTH = 519;
inline constexpr unsigned LONGEST_LITERAL_CODE = 13;
inline constexpr unsigned LONGEST_LENGTH_CODE = 7;
inline constexpr unsigned LONGEST_DISTANCE_CODE = 8;
inline constexpr unsigned SHORT_MATCH_LOW_BITS = 2;   // a match of length 2 carries 2 low distance bits

// Code lengths of the coded literals, by byte value.
inline constexpr std::array<uint8_t, LITERAL_SYMBOLS> kLiteralCodeLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8, 7, 12, 12, 7, 12, 12,      // 0x00-0x0F
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,   // 0x10-0x1F
    4, 10, 8, 12, 10, 12, 10, 8, 7, 7, 8, 9, 7, 6, 7, 8,              // 0x20-0x2F
    7, 6, 7, 7, 7, 7, 8, 7, 7, 8, 8, 12, 11, 7, 9, 11,                // 0x30-0x3F
    12, 6, 7, 6, 6, 5, 7, 8, 8, 6, 11, 9, 6, 7, 6, 6,                 // 0x40-0x4F
    7, 11, 6, 6, 6, 7, 9, 8, 9, 9, 11, 8, 11, 9, 12, 8,               // 0x50-0x5F
    12, 5, 6, 6, 6, 5, 6, 6, 6, 5, 11, 7, 5, 6, 5, 5,                 // 0x60-0x6F
    6, 10, 5, 5, 5, 5, 8, 7, 8, 8, 10, 11, 11, 12, 12, 12,            // 0x70-0x7F
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,   // 0x80-0x8F
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,   // 0x90-0x9F
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,   // 0xA0-0xAF
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,   // 0xB0-0xBF
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,   // 0xC0-0xCF
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,   // 0xD0-0xDF
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,   // 0xE0-0xEF
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,   // 0xF0-0xFF
};

// The length symbols: symbol 0 is length 3 (the commonest, so it has the shortest code)
// and symbol 1 is length 2; from symbol 8 on, extra bits follow the code.
inline constexpr std::array<uint8_t, LENGTH_SYMBOLS> kLengthCodeLengths = {
    2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<uint16_t, LENGTH_SYMBOLS> kLengthBase = {
    3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<uint8_t, LENGTH_SYMBOLS> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// The distance symbols give the high six bits of distance − 1; the low bits follow raw.
inline constexpr std::array<uint8_t, DISTANCE_SYMBOLS> kDistanceCodeLengths = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

struct StreamCode {
    uint16_t bits;    // the code's bits in arrival order, the first in bit 0
    uint8_t length;   // number of bits
};

// True when the lengths describe a complete prefix code (every bit string decodes), so that
// a decoder needs no "invalid code" case.
template <size_t N>
constexpr bool IsCompleteCode(const std::array<uint8_t, N>& lengths)
{
    uint64_t sum = 0;   // Kraft sum scaled by 2^16
    for (uint8_t length : lengths) {
        if (length == 0 || length > 16)
            return false;
        sum += uint64_t{1} << (16 - length);
    }
    return sum == (uint64_t{1} << 16);
}

// Canonical codes from lengths, turned into stream order.
template <size_t N>
constexpr std::array<StreamCode, N> MakeStreamCodes(const std::array<uint8_t, N>& lengths)
{
    std::array<unsigned, 17> count{};
    for (uint8_t length : lengths)
        ++count[length];
    std::array<unsigned, 17> next{};
    unsigned code = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        next[length] = code;
        code = (code + count[length]) << 1;
    }
    std::array<StreamCode, N> result{};
    for (size_t symbol = 0; symbol < N; ++symbol) {
        unsigned length = lengths[symbol];
        unsigned inverted = ~next[length]++ & ((1u << length) - 1);
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < length; ++bit)
            reversed |= ((inverted >> bit) & 1u) << (length - 1 - bit);
        result[symbol] = StreamCode{static_cast<uint16_t>(reversed), static_cast<uint8_t>(length)};
    }
    return result;
}

static_assert(IsCompleteCode(kLiteralCodeLengths));
static_assert(IsCompleteCode(kLengthCodeLengths));
static_assert(IsCompleteCode(kDistanceCodeLengths));

inline constexpr auto kLiteralCodes = MakeStreamCodes(kLiteralCodeLengths);
inline constexpr auto kLengthCodes = MakeStreamCodes(kLengthCodeLengths);
inline constexpr auto kDistanceCodes = MakeStreamCodes(kDistanceCodeLengths);

// Two values known from streams of the format: the blank is the 4-bit code 1111 and byte
// 0x00 the 11-bit code 0x490 (in arrival order).
static_assert(kLiteralCodes[' '].bits == 0xF && kLiteralCodes[' '].length == 4);
static_assert(kLiteralCodes[0].bits == 0x490 && kLiteralCodes[0].length == 11);
// The end code is the last length symbol with all eight extra bits set.
static_assert(kLengthBase[LENGTH_SYMBOLS - 1] + 255 == END_LENGTH);

}   // namespace dcl
