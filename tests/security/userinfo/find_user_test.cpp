// FindUserById and FindUserByIdProc: the first user in file order with the identifiers.
#include <cstring>
#include <string>

#include "security/store/store_fixture.h"
#include "security/userinfo/userinfo.h"

namespace {

using vlmtest::StoreFixture;

class FindUserTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        WriteStore(User("SYSADMIN", "MailBox=C:\\MAIL\\SYSADMIN\\\r\nUid=0\r\nGid=0\r\n") + User("Ghost", "Uid=500\r\nGid=7\r\n")   // no mailbox: never matches
                   + User("Alpha", "MailBox=C:\\MAIL\\ALPHA\\\r\nUid=500\r\nGid=7\r\n") + User("Beta", "MailBox=C:\\MAIL\\BETA\\\r\nUid=0x1F4\r\nGid=8\r\n") + User("NoIds", "MailBox=C:\\MAIL\\NOIDS\\\r\n") + User(std::string(40, 'L'), "MailBox=C:\\MAIL\\LONG\\\r\nUid=9\r\n"));
    }

    std::pair<WORD, std::string> Find(DWORD uid, DWORD gid)
    {
        VLM_USERINFO record;
        std::memset(&record, 0, sizeof record);
        WORD code = vlm::FindUserById(uid, gid, &record, sizeof record);
        return {code, code == VLM_OK ? std::string(record.Name) : std::string()};
    }
};

TEST_F(FindUserTest, FirstMatchInFileOrder)
{
    struct Case {
        DWORD uid;
        DWORD gid;
        WORD code;
        const char* name;
    };
    const Case cases[] = {
        {500, 0xFFFFFFFF, VLM_OK, "Alpha"},   // any group; Ghost has no mailbox
        {500, 8, VLM_OK, "Beta"},             // 0x1F4 is 500 too
        {500, 9, VLM_ERR_USER, ""},
        {0, 0, VLM_OK, "SYSADMIN"},
        {0xFFFFFFFF, 0xFFFFFFFF, VLM_OK, "NoIds"},   // no Uid reads as 0xFFFFFFFF
        {9, 0xFFFFFFFF, VLM_ERR_USER, ""},           // a 40-character section is no user
        {12345, 0xFFFFFFFF, VLM_ERR_USER, ""},
    };
    for (const Case& c : cases) {
        auto [code, name] = Find(c.uid, c.gid);
        EXPECT_EQ(code, c.code) << "uid " << c.uid << " gid " << c.gid;
        EXPECT_EQ(name, c.name) << "uid " << c.uid << " gid " << c.gid;
    }
}

// The identifiers of the sections are kept with the store's headers; a second section of a
// name reads the first one's keys, as every keyed read does, and a change of the file is
// seen at the next call.
TEST_F(FindUserTest, KeptIdentifiersFollowTheFile)
{
    WriteStore(User("Alpha", "MailBox=C:\\MAIL\\ALPHA\\\r\nUid=500\r\n") + User("ALPHA", "MailBox=C:\\MAIL\\OTHER\\\r\nUid=600\r\n") + User("Gamma", "MailBox=C:\\MAIL\\GAMMA\\\r\nUid=700\r\n"));
    EXPECT_EQ(Find(600, 0xFFFFFFFF).first, VLM_ERR_USER) << "the second ALPHA reads the first's Uid";
    EXPECT_EQ(Find(700, 0xFFFFFFFF).second, "Gamma");
    WriteStore(User("Gamma", "MailBox=C:\\MAIL\\GAMMA\\\r\nUid=701\r\n") + User("Delta", "MailBox=C:\\MAIL\\DELTA\\\r\nUid=700\r\n"));
    EXPECT_EQ(Find(700, 0xFFFFFFFF).second, "Delta");
    EXPECT_EQ(Find(701, 0xFFFFFFFF).second, "Gamma");
}

TEST_F(FindUserTest, FillsTheWholeRecordOfTheUserFound)
{
    VLM_USERINFO found;
    ASSERT_EQ(vlm::FindUserById(500, 8, &found, sizeof found), VLM_OK);
    VLM_USERINFO direct;
    ASSERT_EQ(vlm::GetUserInfo("Beta", &direct, sizeof direct), VLM_OK);
    EXPECT_EQ(std::memcmp(&found, &direct, sizeof found), 0) << "expected the record GetUserInfo gives";
}

TEST_F(FindUserTest, BufferMustHoldTheRecord)
{
    unsigned char buffer[600];
    EXPECT_EQ(vlm::FindUserById(500, 0xFFFFFFFF, nullptr, 510), VLM_ERR_BUFFER);
    EXPECT_EQ(vlm::FindUserById(500, 0xFFFFFFFF, buffer, 509), VLM_ERR_BUFFER);
    EXPECT_EQ(vlm::FindUserById(500, 0xFFFFFFFF, buffer, 510), VLM_OK);
    std::memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(vlm::FindUserById(500, 0xFFFFFFFF, buffer, sizeof buffer), VLM_OK);
    EXPECT_EQ(buffer[510], 0xA5) << "expected nothing written behind the record";
}

TEST_F(FindUserTest, WithoutAStoreNobodyIsFound)
{
    StartWithRoot(nullptr);
    EXPECT_EQ(Find(500, 0xFFFFFFFF).first, VLM_ERR_USER);
}

// The callback answers for the search that FindUserById began last, as an application
// that calls VLMDEF_1003 itself after VLMDEF_29 finds it.
TEST_F(FindUserTest, ProcAnswersForTheLastSearch)
{
    VLM_USERINFO record{};
    ASSERT_EQ(vlm::FindUserById(500, 8, &record, sizeof record), VLM_OK);
    ASSERT_STREQ(record.Name, "Beta");
    struct Case {
        const char* section;
        WORD result;
    };
    const Case cases[] = {
        {"Ghost", 1},   // no mailbox
        {"Alpha", 1},   // other group
        {"j.smith", 1},
        {"Beta", 0},   // found: stop
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlm::FindUserByIdProc(c.section, 0), c.result) << "section " << c.section;
}

}
