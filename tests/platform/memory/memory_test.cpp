// Global memory handles, the string functions and the execute bits of a copied file.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_prefix.h"
#include "platform/win16.h"

namespace {

// Checks global memory blocks, the lstr string functions, and two functions on real files,
// CopyExecuteBits and SameHostFile. A block goes from GlobalAlloc to a handle, through GlobalLock
// to an address, and ends at GlobalFree. The live-block count and the armed allocation failures
// outlast a single call, so the count is compared with one taken at the start and the tests free
// what they allocate. The file tests set up files by bare name in a TempPrefix and pass them to
// the functions as DOS paths.
TEST(GlobalMemory, BlockLivesFromAllocToFree)
{
    // Blocks may be alive already, so only the difference from this count is judged.
    unsigned before = plat::LiveGlobalBlocks();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16384);
    ASSERT_NE(block, 0);
    EXPECT_EQ(GlobalSize(block), 16384u);
    EXPECT_EQ(plat::LiveGlobalBlocks(), before + 1);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(std::all_of(bytes, bytes + 16384, [](unsigned char b) { return b == 0; }))
        << "expected GMEM_ZEROINIT to clear the block";
    bytes[16383] = 0xAB;   // the whole size is usable
    EXPECT_EQ(GlobalLock(block), bytes) << "expected the same address at the second lock";
    // Locks are counted: after two locks the first unlock leaves one and returns TRUE, the second
    // leaves none and returns FALSE, and a third must not go below zero.
    EXPECT_EQ(GlobalUnlock(block), TRUE) << "expected the block still locked once";
    EXPECT_EQ(GlobalUnlock(block), FALSE) << "expected the block unlocked";
    EXPECT_EQ(GlobalUnlock(block), FALSE) << "expected an unlocked block to stay so";
    EXPECT_EQ(GlobalFree(block), 0) << "expected the free to succeed";
    EXPECT_EQ(plat::LiveGlobalBlocks(), before);
}

TEST(GlobalMemory, FreedAndUnknownHandlesAreRefused)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_NE(block, 0);
    ASSERT_EQ(GlobalFree(block), 0);
    // Nothing is allocated between the free and this loop, as a new block could be given the freed
    // handle and make it valid again.
    const HGLOBAL handles[] = {block, 0, 0xFFFF};
    for (HGLOBAL handle : handles) {
        EXPECT_EQ(GlobalLock(handle), nullptr) << "handle " << handle;
        EXPECT_EQ(GlobalUnlock(handle), FALSE) << "handle " << handle;
        // GlobalFree returns 0 for success and the handle itself for failure; for handle 0 the two
        // coincide.
        EXPECT_EQ(GlobalFree(handle), handle) << "handle " << handle << ": expected the handle back";
        EXPECT_EQ(GlobalSize(handle), 0u) << "handle " << handle;
    }
}

TEST(GlobalMemory, TooLargeOrFailingAllocationsGiveNoHandle)
{
    // Asked for before any failures are armed, so the size alone causes the refusal.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0x01000000), 0) << "expected 16 MB refused";
    // Both armed failures are used up below; one left over would fail an allocation in a later
    // test.
    plat::FailNextGlobalAllocs(2);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), 0);
    HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(third, 0) << "expected only two failures";
    GlobalFree(third);
}

TEST(GlobalMemory, HandlesAreDistinctWhileAlive)
{
    std::vector<HGLOBAL> blocks;
    // The blocks stay allocated until the checks are done, since a freed handle could be given out
    // again.
    for (int i = 0; i < 100; ++i)
        blocks.push_back(GlobalAlloc(GMEM_FIXED, 1));
    std::vector<HGLOBAL> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal handles side by side, so reaching the end means that no two are equal.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // A single failed allocation gives one 0, which the comparison of neighbours would miss.
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 0), 0);
    for (HGLOBAL block : blocks)
        GlobalFree(block);
}

TEST(StringFunctions, LstrcpynCopiesAtMostSizeLessOne)
{
    struct Case {
        const char* source;
        int size;
        const char* expected;
    };
    // The size counts the terminator: 5 leaves room for "hell", 1 for the terminator alone. A null
    // source counts as an empty text.
    const Case cases[] = {{"hello", 6, "hello"}, {"hello", 5, "hell"}, {"hello", 1, ""}, {"", 4, ""}, {nullptr, 4, ""}};
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(lstrcpyn(buffer, c.source, c.size), buffer);
        EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
        // The largest size is 6 and the buffer has 16 bytes, so this index stays inside the array.
        EXPECT_EQ(buffer[c.size], '#') << "size " << c.size << ": expected nothing past the size";
    }
    char untouched[4] = "abc";
    lstrcpyn(untouched, "xyz", 0);
    EXPECT_STREQ(untouched, "abc") << "expected size 0 to write nothing";
}

TEST(StringFunctions, LengthsAndComparisons)
{
    EXPECT_EQ(lstrlen("abc"), 3);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrcmpi("VLMInst.Log", "vlminst.LOG"), 0);
    // By byte value 'a' (97) comes after 'B' (66), so a comparison that kept case would give the
    // opposite sign.
    EXPECT_LT(lstrcmpi("a", "B"), 0);
    EXPECT_GT(lstrcmp("b", "a"), 0);
    char buffer[32] = "C:\\WINDOWS";
    lstrcat(buffer, "\\VLMINST.LOG");
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\VLMINST.LOG");
}

// GoogleTest builds a new fixture object for each test, so files and modes do not carry over.
class ExecuteBits : public ::testing::Test {
protected:
    testing_support::TempPrefix prefix_;
};

TEST_F(ExecuteBits, DestinationTakesTheSourcesExecuteBitsOnly)
{
    struct Case {
        mode_t source;
        mode_t destination;
        mode_t expected;
    };
    // The result is the destination without its 0111 bits, joined with those of the source: 0600 |
    // 0110 = 0710. A source without execute bits takes them away, so 0755 becomes 0644.
    const Case cases[] = {
        {0755, 0644, 0755},
        {0750, 0600, 0710},   // read and write bits of the destination stay its own
        {0644, 0755, 0644},
        {0600, 0644, 0644},
    };
    prefix_.Write("A", "a");
    prefix_.Write("B", "b");
    for (const Case& c : cases) {
        // Both modes are set again each round because the previous copy may have changed B's.
        prefix_.SetMode("A", c.source);
        prefix_.SetMode("B", c.destination);
        EXPECT_EQ(plat::CopyExecuteBits("C:\\A", "C:\\B"), 0u);
        EXPECT_EQ(prefix_.Mode("B"), c.expected)
            << std::oct << "source " << c.source << ", destination " << c.destination
            << ": expected " << c.expected << ", got " << prefix_.Mode("B");
    }
}

TEST_F(ExecuteBits, MissingFilesAndDirectoriesAreRefused)
{
    prefix_.Write("A", "a");
    prefix_.MakeDir("D");
    EXPECT_EQ(plat::CopyExecuteBits("C:\\MISSING", "C:\\A"), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(plat::CopyExecuteBits("C:\\A", "C:\\MISSING"), DOSERR_FILE_NOT_FOUND);
    // D exists, so the answer is access denied rather than file not found.
    EXPECT_EQ(plat::CopyExecuteBits("C:\\A", "C:\\D"), DOSERR_ACCESS_DENIED);
}

TEST_F(ExecuteBits, SameHostFileSeesOneFileUnderTwoNames)
{
    prefix_.Write("A", "a");
    prefix_.Write("B", "b");
    // Case and a "." component differ here, so comparing the path texts would not be enough.
    EXPECT_TRUE(plat::SameHostFile("C:\\A", "c:\\.\\a"));
    EXPECT_TRUE(plat::SameHostFile("C:\\A", ("Z:" + prefix_.Host("A")).c_str()))
        << "expected Z: to reach the same file";
    EXPECT_FALSE(plat::SameHostFile("C:\\A", "C:\\B"));
    EXPECT_FALSE(plat::SameHostFile("C:\\A", "C:\\MISSING"));
}

}
