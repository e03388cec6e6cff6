// Profile files and keys: the first access makes the file, a file deleted by hand,
// numbers in and out, and names in keys that are no plain file names.
#include <cstring>
#include <string>

#include "security/store/store_fixture.h"
#include "security/profile/profile.h"

namespace {

using vlmtest::StoreFixture;

constexpr const char* kFakeNow = "777000000";   // 0x2E501440
constexpr const char* kProfileName = "2E501440.PRF";

class ProfileKeys : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        setenv("VLM_FAKE_TIME", kFakeNow, 1);
        MakeUser("Bob", "C:\\MAIL\\BOB\\");
    }

    static std::string Get(const char* key, const char* fallback = "dflt")
    {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        vlm::GetUserProfileString("Bob", "App", key, buffer, sizeof buffer, fallback);
        return buffer;
    }
};

TEST_F(ProfileKeys, FirstAccessMakesTheFile)
{
    char buffer[16];
    WORD count = vlm::GetUserProfileString("bob", "App", "Key", buffer, sizeof buffer, "default");
    EXPECT_EQ(count, 7);
    EXPECT_STREQ(buffer, "default");
    EXPECT_EQ(StoreKey("Bob", "Profile"), kProfileName);
    EXPECT_TRUE(HostExists(std::string("MAIL/BOB/") + kProfileName));
    EXPECT_EQ(vlm::SetUserProfileString("Bob", "App", "Key", "value"), VLM_OK);
    EXPECT_EQ(Get("Key"), "value");
    EXPECT_EQ(vlm::SetUserProfileString("Bob", "App", "Key", nullptr), VLM_OK);
    EXPECT_EQ(Get("Key"), "dflt") << "a null value removes the key";
}

TEST_F(ProfileKeys, FileDeletedByHand)
{
    ASSERT_EQ(vlm::SetUserProfileString("Bob", "App", "Key", "value"), VLM_OK);
    std::filesystem::remove(Host(std::string("MAIL/BOB/") + kProfileName));
    EXPECT_EQ(vlm::SetUserProfileString("Bob", "App", "Key", "again"), VLM_ERR_DENIED);
    EXPECT_EQ(StoreKey("Bob", "Profile"), "<none>") << "the key of the lost file goes";
    setenv("VLM_FAKE_TIME", "777000100", 1);
    EXPECT_EQ(vlm::SetUserProfileString("Bob", "App", "Key", "again"), VLM_OK);
    EXPECT_EQ(StoreKey("Bob", "Profile"), "2E5014A4.PRF") << "a new, empty profile file";
    EXPECT_EQ(Get("Other"), "dflt");
}

TEST_F(ProfileKeys, NoSuchUser)
{
    char buffer[16];
    EXPECT_EQ(vlm::GetUserProfileString("Nobody", "App", "Key", buffer, sizeof buffer, "dd"), 2);
    EXPECT_STREQ(buffer, "dd");
    EXPECT_EQ(vlm::SetUserProfileString("Nobody", "App", "Key", "x"), VLM_ERR_DENIED);
    EXPECT_EQ(vlm::SetUserProfileNumber("bad name", "App", "Key", 1), VLM_ERR_DENIED);
    DWORD value = 0;
    EXPECT_EQ(vlm::GetUserProfileNumber("Nobody", "App", "Key", &value, 77), VLM_ERR_BUFFER);
    EXPECT_EQ(value, 77u);
}

TEST_F(ProfileKeys, NumbersInAndOut)
{
    struct Case {
        const char* stored;   // nullptr: the key is missing
        DWORD value;
        DWORD result;
    } const cases[] = {
        {"1f4", 500, VLM_OK},
        {"0x1F4", 500, VLM_OK},
        {"  +1F4", 500, VLM_OK},
        {"-1", 0xFFFFFFFF, VLM_OK},          // negated modulo 2^32
        {"xyz", 0, VLM_OK},                  // no digit: 0, and still found
        {"123456789", 0x12345678, VLM_OK},   // only the first 8 characters are read
        {"ffffffff", 0xFFFFFFFF, VLM_OK},
        {nullptr, 4242, VLM_ERR_BUFFER},   // missing: the default
        {"", 4242, VLM_ERR_BUFFER},        // empty counts as missing
    };
    for (const Case& c : cases) {
        ASSERT_EQ(vlm::SetUserProfileString("Bob", "Num", "N", c.stored), VLM_OK);
        DWORD value = 1;
        DWORD result = vlm::GetUserProfileNumber("Bob", "Num", "N", &value, 4242);
        const char* shown = c.stored != nullptr ? c.stored : "(missing)";
        EXPECT_EQ(result, c.result) << shown << ": expected result " << c.result << ", got " << result;
        EXPECT_EQ(value, c.value) << shown << ": expected 0x" << std::hex << c.value << ", got 0x" << value;
    }
    struct Out {
        DWORD value;
        const char* stored;
    } const outs[] = {{500, "1f4"}, {0, "0"}, {0xFFFFFFFF, "ffffffff"}};
    for (const Out& o : outs) {
        EXPECT_EQ(vlm::SetUserProfileNumber("Bob", "Num", "N", o.value), VLM_OK);
        EXPECT_EQ(Get("N"), "dflt");   // another section
        char buffer[16];
        vlm::GetUserProfileString("Bob", "Num", "N", buffer, sizeof buffer, "");
        EXPECT_STREQ(buffer, o.stored);
    }
}

// Two users may share one mailbox directory (POSTMASTER borrows SYSADMIN's). A profile
// file made within the same second as the other's must not empty that one.
TEST_F(ProfileKeys, SharedMailboxKeepsEachProfile)
{
    MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
    ASSERT_EQ(vlm::SetUserProfileString("SYSADMIN", "App", "Key", "admin's"), VLM_OK);
    ASSERT_EQ(vlm::SetUserProfileString("POSTMASTER", "App", "Other", "postmaster's"), VLM_OK);
    char buffer[32];
    vlm::GetUserProfileString("SYSADMIN", "App", "Key", buffer, sizeof buffer, "<lost>");
    EXPECT_STREQ(buffer, "admin's") << "expected SYSADMIN's value to survive, got " << buffer;
    vlm::GetUserProfileString("POSTMASTER", "App", "Key", buffer, sizeof buffer, "<none>");
    EXPECT_STREQ(buffer, "<none>") << "the two users share one profile file";
    EXPECT_NE(StoreKey("SYSADMIN", "Profile"), StoreKey("POSTMASTER", "Profile"));
}

TEST_F(ProfileKeys, LineBreaksAreRefused)
{
    ASSERT_EQ(vlm::SetUserProfileString("Bob", "App", "Key", "one"), VLM_OK);
    EXPECT_EQ(vlm::SetUserProfileString("Bob", "App", "Key", "two\r\nInjected=1"), VLM_ERR_PERMISSION);
    EXPECT_EQ(Get("Key"), "one");
    EXPECT_EQ(Get("Injected"), "dflt");
}

// A "Profile" value that is no plain file name never reaches the file system: it
// counts as no name, and a new profile file is made in the mailbox directory.
TEST_F(ProfileKeys, ProfileValuesThatAreNoFileName)
{
    WriteHostFile("WINDOWS/VICTIM.INI", "[App]\r\nKey=outside\r\n");
    WriteHostFile("MAIL/VICTIM.INI", "[App]\r\nKey=outside\r\n");
    const char* values[] = {"..\\VICTIM.INI", "C:VICTIM.INI", "/VICTIM.INI", "..", "."};
    for (const char* value : values) {
        SetStoreKey("Bob", "Profile", value);
        EXPECT_EQ(Get("Key"), "dflt") << value << " was read";
        EXPECT_EQ(StoreKey("Bob", "Profile"), kProfileName) << value;
        std::filesystem::remove(Host(std::string("MAIL/BOB/") + kProfileName));
    }
    EXPECT_EQ(ReadHost(Host("MAIL/VICTIM.INI")), "[App]\r\nKey=outside\r\n");
}

}
