// The store's primitives: keyed access, the attributes the store carries between accesses,
// and the root that the store path follows.
#include <cstring>
#include <string>

#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;

class StoreFileTest : public StoreFixture {};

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
    EXPECT_EQ(vlm::CurrentStoreParse(), nullptr);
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
