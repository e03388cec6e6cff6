// What the copy engine's tests share: a prefix with C:\SRC and C:\DST, the streams of
// tests/data/dcl, and the checks that a copy left no block and no file open.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "install/copy/copy.h"
#include "platform/dcl/crc32.h"
#include "support/temp_prefix.h"

namespace testing_support {

// DOS packed date and time.
constexpr unsigned DosDate(unsigned year, unsigned month, unsigned day)
{
    return (year - 1980) * 512 + month * 32 + day;
}
constexpr unsigned DosTime(unsigned hour, unsigned minute, unsigned second)
{
    return hour * 2048 + minute * 32 + second / 2;
}

// Number of open descriptors of the process: a copy must leave it as it found it.
inline int OpenDescriptorCount()
{
    int count = 0;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
         it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

// Contents of a file of tests/data/dcl.
inline std::string DataFile(const std::string& name)
{
    std::ifstream in(std::string(VLM_SOURCE_DIR) + "/tests/data/dcl/" + name, std::ios::binary);
    if (!in)
        ADD_FAILURE() << "missing test data " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string RandomBytes(size_t count, unsigned variant)
{
    std::mt19937 generator(variant);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

inline DWORD CrcOf(const std::string& bytes) { return Crc32(bytes.data(), bytes.size()); }

// The date and time that source files get, so that a copy's own date is told apart.
inline constexpr unsigned kSourceDate = DosDate(1995, 6, 15);
inline constexpr unsigned kSourceTime = DosTime(10, 20, 30);

class CopyTest : public ::testing::Test {
public:
    void SetUp() override
    {
        prefix_.MakeDir("SRC");
        prefix_.MakeDir("DST");
        blocksBefore_ = plat::LiveGlobalBlocks();
        descriptorsBefore_ = OpenDescriptorCount();
    }
    // A copy frees its block and closes its files on every path.
    void ExpectNothingHeld(const std::string& what)
    {
        EXPECT_EQ(plat::LiveGlobalBlocks(), blocksBefore_)
            << what << ": expected the 16 KB block freed";
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_)
            << what << ": expected every file closed";
    }
    // No new file of a replacement is left in C:\DST, whatever became of the copy.
    void ExpectNoNewFileLeft(const std::string& what)
    {
        for (const auto& entry : std::filesystem::directory_iterator(prefix_.Host("DST")))
            EXPECT_NE(0u, entry.path().filename().string().rfind(".~new-", 0))
                << what << ": expected no new file left, found " << entry.path().filename();
    }
    void WriteSource(const std::string& name, const std::string& bytes)
    {
        prefix_.Write("SRC/" + name, bytes);
        prefix_.SetDosTime("SRC/" + name, kSourceDate, kSourceTime);
    }

    // A file of C:\DST that is there before the copy.
    void WriteOldDestination(const std::string& name, const std::string& bytes)
    {
        prefix_.Write("DST/" + name, bytes);
    }

    TempPrefix prefix_;
    unsigned blocksBefore_ = 0;
    int descriptorsBefore_ = 0;
};

}
