// The store's primitives: the line reader, section headers, keyed access and the
// attributes the store carries between accesses.
#include <cstring>
#include <string>
#include <vector>

#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;

class StoreFileTest : public StoreFixture {
protected:
    // Every piece that ReadStoreLine gives for the store's text, with a buffer of `size`.
    std::vector<std::string> Pieces(const std::string& text, int size)
    {
        WriteStore(text);
        // Opened as a file: most of these texts are no store that a scan would open.
        OFSTRUCT info{};
        HFILE file = OpenFile(vlm::StorePath(), &info, OF_READ);
        EXPECT_NE(file, HFILE_ERROR);
        std::vector<std::string> pieces;
        std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
        while (vlm::ReadStoreLine(file, buffer.data(), size) != nullptr)
            pieces.emplace_back(buffer.data());
        _lclose(file);
        return pieces;
    }
};

TEST_F(StoreFileTest, LinesComeInPiecesOfTheBufferLessOne)
{
    struct Case {
        const char* what;
        std::string text;
        int size;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a line feed ends a line and belongs to it", "a\nbc\n", 256, {"a\n", "bc\n"}},
        {"a carriage return before it belongs to the line", "a\r\nb", 256, {"a\r\n", "b"}},
        {"the last line may lack its line feed", "x", 256, {"x"}},
        {"an empty file has no line", "", 256, {}},
        {"a 300-character line: 255 bytes, then the rest with its line feed",
         std::string(300, 'k') + "\n",
         256,
         {std::string(255, 'k'), std::string(45, 'k') + "\n"}},
        {"a buffer of 2 takes one byte at a time", "ab\n", 2, {"a", "b", "\n"}},
        {"a buffer of 1 gives no line", "ab\n", 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> pieces = Pieces(c.text, c.size);
        EXPECT_EQ(pieces, c.expected) << c.what;
    }
}

TEST_F(StoreFileTest, SectionHeaderTakesTheNameBetweenTheBracketsUnchanged)
{
    struct Case {
        const char* line;
        bool header;
        const char* name;
    };
    const Case cases[] = {
        {"[JSmith]\r\n", true, "JSmith"},
        {" \t\v\f\r[Guest]", true, "Guest"},          // white space before the bracket is skipped
        {"[ JSmith ]\n", true, " JSmith "},           // but inside the brackets nothing is trimmed
        {"[SYSADMIN] ; comment", true, "SYSADMIN"},   // whatever follows the bracket is ignored
        {"[]\n", true, ""},
        {"[open\n", false, ""},   // no closing bracket: no header
        {"key=[x]\n", false, ""},
        {"; [x]\n", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        char name[64];
        std::memset(name, '#', sizeof name);
        bool header = vlm::SectionHeaderName(c.line, name, sizeof name);
        EXPECT_EQ(header, c.header) << "line \"" << c.line << "\"";
        if (c.header) {
            EXPECT_STREQ(name, c.name) << "line \"" << c.line << "\"";
        }
    }
}

TEST_F(StoreFileTest, SectionHeaderNameIsCutToTheBuffer)
{
    char name[5];
    ASSERT_TRUE(vlm::SectionHeaderName("[ABCDEFGH]", name, sizeof name));
    EXPECT_STREQ(name, "ABCD");
}

TEST_F(StoreFileTest, StorePathFollowsTheRootDirectly)
{
    EXPECT_STREQ(vlm::MailboxRoot(), "C:\\MAIL\\");
    EXPECT_STREQ(vlm::StorePath(), "C:\\MAIL\\VLMSECUR.INI");
}

TEST_F(StoreFileTest, KeyedAccessGoesThroughTheStoreAndLeavesItProtected)
{
    ASSERT_TRUE(vlm::WriteStoreKey("JSmith", "Comment", "first"));
    char value[32];
    EXPECT_EQ(vlm::ReadStoreKey("jsmith", "comment", "none", value, sizeof value), 5);
    EXPECT_STREQ(value, "first");
    unsigned attributes = 0;
    ASSERT_EQ(_dos_getfileattr(vlm::StorePath(), &attributes), 0u);
    EXPECT_TRUE(attributes & _A_RDONLY) << "expected read-only after a write, got 0x" << std::hex << attributes;

    // A second write works although the store is read-only between accesses.
    ASSERT_TRUE(vlm::WriteStoreKey("JSmith", "Comment", "second"));
    vlm::ReadStoreKey("JSmith", "Comment", "", value, sizeof value);
    EXPECT_STREQ(value, "second");

    // Someone takes the protection away between two calls; the next read gives it back.
    {
        vlm::LibraryUnlock unlock;
        ASSERT_EQ(_dos_setfileattr(vlm::StorePath(), _A_NORMAL), 0u);
    }
    vlm::ReadStoreKey("JSmith", "Comment", "", value, sizeof value);
    ASSERT_EQ(_dos_getfileattr(vlm::StorePath(), &attributes), 0u);
    EXPECT_TRUE(attributes & _A_RDONLY) << "expected read-only after a read, got 0x" << std::hex << attributes;

    // No value removes the key, no key the section.
    ASSERT_TRUE(vlm::WriteStoreKey("JSmith", "Comment", nullptr));
    EXPECT_EQ(vlm::ReadStoreKey("JSmith", "Comment", "gone", value, sizeof value), 4);
    EXPECT_STREQ(value, "gone");
}

TEST_F(StoreFileTest, WithoutARootReadsGiveTheDefaultAndWritesFail)
{
    StartWithRoot(nullptr);
    EXPECT_STREQ(vlm::StorePath(), "");
    char value[4];
    std::memset(value, '#', sizeof value);
    // The default is cut to the buffer like any value.
    EXPECT_EQ(vlm::ReadStoreKey("JSmith", "Comment", "default", value, sizeof value), 3);
    EXPECT_STREQ(value, "def");
    EXPECT_FALSE(vlm::WriteStoreKey("JSmith", "Comment", "x"));
    EXPECT_EQ(vlm::OpenStoreForScan(), HFILE_ERROR);
}

TEST_F(StoreFileTest, RootTooLongForTheStorePathIsRefused)
{
    struct Case {
        size_t length;
        bool accepted;
    };
    const Case cases[] = {
        {249, true},   // the longest root that leaves room for VLMSECUR.INI
        {250, false},
        {260, false},   // the longest WIN.INI gives
        {400, false},   // cut to 260 by the read, still too long
    };
    for (const Case& c : cases) {
        std::string root = "C:\\" + std::string(c.length - 4, 'R') + "\\";
        StartWithRoot(root.c_str());
        if (c.accepted) {
            EXPECT_EQ(std::string(vlm::MailboxRoot()), root) << "root of " << c.length;
            EXPECT_EQ(std::strlen(vlm::StorePath()), c.length + 12) << "root of " << c.length;
        } else {
            EXPECT_STREQ(vlm::MailboxRoot(), "") << "root of " << c.length;
            EXPECT_STREQ(vlm::StorePath(), "") << "root of " << c.length;
            EXPECT_EQ(vlm::GetMailboxDir("JSmith", nullptr, 0), VLM_ERR_NO_STORE) << "root of " << c.length;
        }
        EXPECT_FALSE(vlm::SetRootAndStorePath(std::string(250, 'X').c_str()));
    }
}

}
