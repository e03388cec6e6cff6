// The CRC-32 must be the one that installation scripts were made with: zlib's, always.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/dcl/crc32.h"

namespace {

// The generator is seeded with variant alone, so a failure comes back with the same bytes on every
// run.
std::vector<unsigned char> RandomBytes(size_t length, unsigned variant)
{
    std::mt19937 random(variant);
    std::vector<unsigned char> bytes(length);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

// crc32_z takes its length as size_t, where zlib's plain crc32 takes an unsigned int.
DWORD Zlib(const unsigned char* data, size_t length)
{
    return static_cast<DWORD>(crc32_z(0, data, length));
}

TEST(Crc32, KnownValues)
{
    struct Case {
        const char* text;
        DWORD expected;
    };
    const Case cases[] = {
        {"", 0x00000000},   // no bytes: the empty file of a script
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},   // the usual check value of this CRC
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& test : cases) {
        // strlen leaves out the terminating zero, so "" really feeds no bytes at all.
        const DWORD got = Crc32(test.text, std::strlen(test.text));
        EXPECT_EQ(got, test.expected) << "\"" << test.text << "\": expected " << std::hex
                                      << test.expected << ", got " << got;
    }
}

// Every length around the 16-byte pieces, at every alignment of the start.
TEST(Crc32, AgreesWithZlibOnEveryLengthAndAlignment)
{
    // The loops end at byte 300, well inside these 600 bytes.
    const std::vector<unsigned char> data = RandomBytes(600, 1);
    for (size_t offset = 0; offset < 16; ++offset) {
        // The limit is on the end of the range: offset 0 runs through lengths 0 to 300, offset 15
        // through 0 to 285.
        for (size_t length = 0; offset + length <= 300; ++length) {
            const DWORD got = Crc32(data.data() + offset, length);
            const DWORD expected = Zlib(data.data() + offset, length);
            // Stops at the first difference, since one defect could otherwise print thousands of
            // failures.
            ASSERT_EQ(got, expected) << "offset " << offset << ", length " << length << ": expected "
                                     << std::hex << expected << ", got " << got;
        }
    }
}

TEST(Crc32, AgreesWithZlibOnLargeBuffers)
{
    // 4095 and 65537 lie one byte beside a power of two, so a tail is left after any even split;
    // the other two divide evenly.
    for (size_t length : {size_t{4095}, size_t{16384}, size_t{65537}, size_t{1} << 20}) {
        const std::vector<unsigned char> data = RandomBytes(length, static_cast<unsigned>(length));
        EXPECT_EQ(Crc32(data.data(), length), Zlib(data.data(), length)) << "length " << length;
    }
    const std::vector<unsigned char> zeros(100000, 0);
    const std::vector<unsigned char> ones(100000, 0xFF);
    EXPECT_EQ(Crc32(zeros.data(), zeros.size()), Zlib(zeros.data(), zeros.size()));
    EXPECT_EQ(Crc32(ones.data(), ones.size()), Zlib(ones.data(), ones.size()));
}

// The copy engine feeds the register block by block, in whatever sizes the writes have.
TEST(Crc32, RunningRegisterOverPiecesEqualsOneShot)
{
    const std::vector<unsigned char> data = RandomBytes(100000, 2);
    const DWORD whole = Zlib(data.data(), data.size());
    for (size_t piece : {size_t{1}, size_t{7}, size_t{16}, size_t{17}, size_t{2048}, size_t{16384}}) {
        // The register stays raw between pieces. The final XOR belongs after the last piece only,
        // once for the whole run.
        DWORD reg = CRC32_INITIAL;
        // The last piece is cut to what is left: with pieces of 7, 14285 of them cover 99995 bytes
        // and the last one has 5.
        for (size_t done = 0; done < data.size(); done += piece)
            reg = Crc32Update(reg, data.data() + done, std::min(piece, data.size() - done));
        EXPECT_EQ(reg ^ CRC32_FINAL_XOR, whole) << "pieces of " << piece;
    }
}

TEST(Crc32, EmptyUpdateKeepsTheRegister)
{
    // With no bytes the pointer may be null, and any register value must come back unchanged.
    EXPECT_EQ(Crc32Update(0x12345678, nullptr, 0), 0x12345678u);
    // An untouched register ends as 0, the same value that KnownValues expects for the empty text.
    EXPECT_EQ(Crc32Update(CRC32_INITIAL, nullptr, 0) ^ CRC32_FINAL_XOR, 0u);
}

}   // namespace
