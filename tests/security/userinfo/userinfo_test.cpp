// GetUserInfo: the account record from the store and the session table.
#include <cstring>
#include <string>

#include "security/session/session.h"
#include "security/store/store_fixture.h"
#include "security/userinfo/userinfo.h"

namespace {

using vlmtest::StoreFixture;

// Each test starts from the store that SetUp writes and reads one section through Read. Tests that
// need other keys call WriteStore again, which replaces the store, so the three sections here are
// then gone.
class UserInfoTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // SingleUserName stands in SYSADMIN's section but names JSmith, in another letter case
        // than the header [JSmith]; the flag tests rest on both. kStored is declared further down,
        // yet it is ready here, since members are initialized before SetUp runs.
        WriteStore(User("SYSADMIN", "MailBox=C:\\MAIL\\SYSADMIN\\\r\nSingleUserName=jsmith\r\n") + User("JSmith", "MailBox=C:\\MAIL\\JSMITH\\\r\nPassword=" + kStored + "\r\nComment=Head of mail\r\nUid=0x1F4\r\nGid=100\r\n") + User("NoMailbox", "Comment=not a user\r\n"));
    }

    VLM_USERINFO Read(const char* name, WORD* code = nullptr)
    {
        VLM_USERINFO record;
        // A field that the call leaves alone reads as 0xA5 bytes, so a check for zero or for an
        // empty string cannot pass by luck.
        std::memset(&record, 0xA5, sizeof record);
        WORD result = vlm::GetUserInfo(name, &record, sizeof record);
        if (code != nullptr)
            *code = result;
        return record;
    }

    const std::string kStored = "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB";
};

TEST_F(UserInfoTest, AssemblesTheRecord)
{
    WORD code = 0xFF;
    VLM_USERINFO record = Read("jsmith", &code);
    ASSERT_EQ(code, VLM_OK);
    EXPECT_STREQ(record.Name, "JSmith");
    EXPECT_STREQ(record.MailBox, "C:\\MAIL\\JSMITH\\");
    EXPECT_EQ(std::string(record.Password), kStored);
    EXPECT_STREQ(record.Comment, "Head of mail");
    // The unary plus hands EXPECT_EQ a temporary value. The macro takes its arguments by
    // reference, and a reference must not bind to a field that a packed record leaves unaligned.
    EXPECT_EQ(+record.Uid, 500u);
    EXPECT_EQ(+record.Gid, 100u);
    // JSmith's own section has no key for this flag; it comes from SingleUserName in SYSADMIN's
    // section.
    EXPECT_EQ(+record.Flags, VLM_FLAG_SINGLE_USER);
    EXPECT_EQ(+record.Sessions, 0u);
    EXPECT_EQ(+record.KeptSessions, 0u);
}

TEST_F(UserInfoTest, SingleUserFlagOnlyForTheNamedUser)
{
    EXPECT_EQ(+Read("SYSADMIN").Flags, 0u);
    EXPECT_EQ(+Read("JSMITH").Flags, VLM_FLAG_SINGLE_USER);
}

TEST_F(UserInfoTest, ExistenceAndRefusals)
{
    struct Case {
        const char* name;
        WORD code;
    };
    const Case cases[] = {
        {"JSmith", VLM_OK},
        {"NoMailbox", VLM_ERR_USER},   // a section without a mailbox is no user
        {"Nobody", VLM_ERR_USER},
        {"j.smith", VLM_ERR_USER},
        {"", VLM_ERR_USER},
    };
    // A null buffer with size 0 asks only whether the user exists: the code is the whole answer.
    for (const Case& c : cases)
        EXPECT_EQ(vlm::GetUserInfo(c.name, nullptr, 0), c.code) << "name " << c.name;
    // This comes after the loop because the cases above need the store that SetUp wrote.
    StartWithRoot(nullptr);
    EXPECT_EQ(vlm::GetUserInfo("JSmith", nullptr, 0), VLM_ERR_USER) << "expected 1 without a store";
}

// The record's MailBox holds 260 characters: a user whose mailbox path is longer is no
// user for GetUserInfo, which copies nothing, rather than one whose path is cut short and
// names another directory.
TEST_F(UserInfoTest, MailboxOf261CharactersOrMoreIsNoUser)
{
    struct Case {
        size_t length;   // of the MailBox value
        WORD code;
    } const cases[] = {
        {259, VLM_OK},
        {260, VLM_OK},         // the longest path
        {261, VLM_ERR_USER},   // one more than the field holds
        {262, VLM_ERR_USER},
        {300, VLM_ERR_USER},   // read cut to 261, still too long
    };
    for (const Case& c : cases) {
        // Three characters of "C:\", length - 4 times M and a closing backslash make up the
        // length: for 260 that is 3 + 256 + 1.
        const std::string mailbox = "C:\\" + std::string(c.length - 4, 'M') + "\\";
        ASSERT_EQ(mailbox.size(), c.length);
        WriteStore(User("LONG", "MailBox=" + mailbox + "\r\nComment=long\r\n"));
        VLM_USERINFO record;
        std::memset(&record, '#', sizeof record);
        EXPECT_EQ(vlm::GetUserInfo("LONG", &record, sizeof record), c.code) << c.length << " characters";
        // The call without a buffer must give the same code, or a caller that asks first would be
        // told of a user whose record it then cannot get.
        EXPECT_EQ(vlm::GetUserInfo("LONG", nullptr, 0), c.code) << c.length << " characters";
        if (c.code == VLM_OK) {
            EXPECT_EQ(std::string(record.MailBox), mailbox);
        } else {
            // The fill character is still in the first byte of Name, so the refusal came before
            // any copying.
            EXPECT_EQ(record.Name[0], '#') << c.length << " characters: something was copied";
        }
    }
}

TEST_F(UserInfoTest, CopiesAtMostTheRecordAndNoMoreThanTheSize)
{
    unsigned char buffer[600];
    std::memset(buffer, 0xA5, sizeof buffer);
    // A size below the record's is no error: the call succeeds and copies the first 100 bytes.
    ASSERT_EQ(vlm::GetUserInfo("JSmith", buffer, 100), VLM_OK);
    for (size_t index = 100; index < sizeof buffer; ++index)
        ASSERT_EQ(buffer[index], 0xA5) << "expected byte " << index << " untouched with size 100";
    // MailBox starts at byte 44. The path has 15 characters, so with its terminator it ends at
    // byte 59, well inside the 100 bytes copied.
    EXPECT_STREQ(reinterpret_cast<char*>(buffer) + 44, "C:\\MAIL\\JSMITH\\");

    std::memset(buffer, 0xA5, sizeof buffer);
    ASSERT_EQ(vlm::GetUserInfo("JSmith", buffer, sizeof buffer), VLM_OK);
    for (size_t index = sizeof(VLM_USERINFO); index < sizeof buffer; ++index)
        ASSERT_EQ(buffer[index], 0xA5) << "expected byte " << index << " untouched with size 600";
    VLM_USERINFO record;
    std::memcpy(&record, buffer, sizeof record);
    EXPECT_EQ(+record.Uid, 500u);
}

TEST_F(UserInfoTest, NoBytesOfAnEarlierUserLeak)
{
    // The first read brings JSmith's comment and password into the library. SYSADMIN has neither
    // key, so anything left over would show in those fields.
    Read("JSmith");
    VLM_USERINFO record = Read("SYSADMIN");
    const char* bytes = reinterpret_cast<const char*>(&record);
    // The string is built with an explicit length, so the search also covers bytes behind the
    // terminators, which a comparison of the fields would miss.
    std::string whole(bytes, sizeof record);
    EXPECT_EQ(whole.find("Head of mail"), std::string::npos);
    EXPECT_EQ(whole.find("EHEFEDEB"), std::string::npos);
}

// The stored form is as good as the password (the scrambler takes no key), so the copy in
// the library-wide record goes once the caller has had its own.
TEST_F(UserInfoTest, StoredFormIsNotKeptInTheLibrary)
{
    VLM_USERINFO record = Read("JSmith");
    ASSERT_EQ(std::string(record.Password), kStored);
    const char* bytes = reinterpret_cast<const char*>(&vlm::State());
    std::string state(bytes, sizeof(vlm::LibraryState));
    // Searching for the first 16 of the 64 characters also finds a copy of which only the end was
    // overwritten.
    EXPECT_EQ(state.find(kStored.substr(0, 16)), std::string::npos)
        << "expected no stored form in the library's state, got one at byte " << state.find(kStored.substr(0, 16));
}

TEST_F(UserInfoTest, IdentifiersFollowTheRule)
{
    struct Case {
        const char* keys;
        DWORD uid;
        DWORD gid;
    };
    // The prefix picks the base: 0x1F4 is 256 + 240 + 4 = 500, and 0777 is octal, 448 + 56 + 7 =
    // 511. In the last case 15 characters are read, 012345678901234, and the octal number ends
    // before the 8, which leaves 01234567.
    const Case cases[] = {
        {"", 0xFFFFFFFF, 0xFFFFFFFF},                   // absent
        {"Uid=\r\nGid=\r\n", 0xFFFFFFFF, 0xFFFFFFFF},   // empty
        {"Uid=500\r\nGid=0777\r\n", 500, 511},
        {"Uid=-1\r\nGid=0x1F4\r\n", 0xFFFFFFFF, 500},
        {"Uid=0x1F4\r\nGid=0123456789012345\r\n", 500, 01234567},   // Gid read with room for 15
    };
    for (const Case& c : cases) {
        WriteStore(User("Temp", std::string("MailBox=C:\\MAIL\\TEMP\\\r\n") + c.keys));
        VLM_USERINFO record = Read("Temp");
        EXPECT_EQ(+record.Uid, c.uid) << "keys " << c.keys;
        EXPECT_EQ(+record.Gid, c.gid) << "keys " << c.keys;
    }
}

TEST_F(UserInfoTest, CountsSessionsOfTheUserByClass)
{
    // Names count in any letter case. The one session of class 3 goes to Sessions and the two of
    // class 15 to KeptSessions; the unequal counts would show the fields swapped. SYSADMIN's
    // session must not be added to JSmith's.
    vlm::AddSession("jsmith", 3, 0);
    vlm::AddSession("JSMITH", 15, 0);
    vlm::AddSession("JSmith", 15, 0);
    vlm::AddSession("SYSADMIN", 3, 0);
    VLM_USERINFO record = Read("JSmith");
    EXPECT_EQ(+record.Sessions, 1u);
    EXPECT_EQ(+record.KeptSessions, 2u);
}

TEST_F(UserInfoTest, PostmasterWithoutASectionTakesSysadminsMailbox)
{
    WORD code = 0xFF;
    VLM_USERINFO record = Read("postmaster", &code);
    ASSERT_EQ(code, VLM_OK);
    EXPECT_STREQ(record.MailBox, "C:\\MAIL\\SYSADMIN\\");
    EXPECT_STREQ(record.Name, "postmaster");   // no header to take the canonical form from
    EXPECT_STREQ(record.Password, "");
    // No section gives postmaster a Uid or Gid, so both read as the value for an absent key.
    EXPECT_EQ(+record.Uid, 0xFFFFFFFFu);
    EXPECT_EQ(+record.Gid, 0xFFFFFFFFu);
}

}
