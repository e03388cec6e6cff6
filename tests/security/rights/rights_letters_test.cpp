// Rights letters both ways, and what SetAccessRights writes for its masks and paths.
#include <cstring>

#include "security/store/store_fixture.h"
#include "security/rights/rights.h"

namespace {

using vlmtest::StoreFixture;

struct LettersCase {
    const char* value;
    WORD rights;
};

TEST(RightsLetters, ReadIntoRights)
{
    const LettersCase cases[] = {
        {"R", 0x01},
        {"rm", 0x21},   // either case
        {"rw", 0x01},   // W is no rights letter
        {"D", 0x50},    // D grants both of its bits
        {"RCOADML", 0xFF},
        {"lmdaocr", 0xFF},   // any order
        {"", 0},             // an entry that grants nothing
        {"?", 0},
        {"R R", 0x01},   // repeats and blanks add nothing
    };
    for (const LettersCase& c : cases) {
        WORD got = vlm::RightsFromLetters(c.value);
        EXPECT_EQ(got, c.rights) << "value \"" << c.value << "\": expected 0x" << std::hex
                                 << c.rights << ", got 0x" << got;
    }
}

TEST(RightsLetters, WrittenFromRights)
{
    const LettersCase cases[] = {
        {"RCOADML", 0xFF},
        {"D", 0x50},
        {"D", 0x10},   // either bit of D writes one D
        {"D", 0x40},
        {"C", 0x02},
        {"RL", 0x81},
        {"", 0x100},   // bits above 0x80 are never written
        {"", 0},
    };
    for (const LettersCase& c : cases) {
        char out[8];
        std::memset(out, '#', sizeof out);
        vlm::LettersFromRights(c.rights, out);
        EXPECT_STREQ(out, c.value) << "rights 0x" << std::hex << c.rights;
    }
}

class SetRights : public StoreFixture {};

TEST_F(SetRights, MasksMakeTheValue)
{
    struct Case {
        WORD grant;
        WORD deny;
        const char* stored;   // "<none>": the key is removed
    } const cases[] = {
        {0xFF, 0, "RCOADML"},
        {0x50, 0, "D"},
        {0x03, 0x01, "C"},   // denied bits are taken out of the grant
        {0, 0xFFFF, ""},     // an entry that grants nothing
        {0, 0, "<none>"},    // both masks 0 remove the entry
    };
    MakeUser("JSmith", "C:\\MAIL\\JSMITH\\");
    DWORD session = Session("JSmith");
    for (const Case& c : cases) {
        SetStoreKey("JSmith", "C:\\DATA", "old");
        WORD result = vlm::SetAccessRights(session, "JSmith", c.deny, c.grant, "C:\\DATA");
        EXPECT_EQ(result, VLM_OK) << "grant 0x" << std::hex << c.grant << " deny 0x" << c.deny;
        EXPECT_EQ(StoreKey("JSmith", "C:\\DATA"), c.stored)
            << "grant 0x" << std::hex << c.grant << " deny 0x" << c.deny;
    }
}

TEST_F(SetRights, PathRules)
{
    struct Case {
        const char* path;
        WORD expected;
    } const cases[] = {
        {"C:", VLM_OK},   // the drive root
        {"C:\\MAIL", VLM_OK},
        {"C:\\", VLM_ERR_ARGUMENT},   // trailing backslash
        {"C:\\MAIL\\", VLM_ERR_ARGUMENT},
        {"C:MAIL", VLM_ERR_ARGUMENT},    // no backslash after the colon
        {"C:/MAIL", VLM_ERR_ARGUMENT},   // forward slash
        {"C:\\MAIL/X", VLM_ERR_ARGUMENT},
        {"MAIL", VLM_ERR_ARGUMENT},
        {"C", VLM_ERR_ARGUMENT},   // shorter than two characters
        {"", VLM_ERR_ARGUMENT},
        {nullptr, VLM_ERR_ARGUMENT},
    };
    MakeUser("JSmith", "C:\\MAIL\\JSMITH\\");
    DWORD session = Session("JSmith");
    for (const Case& c : cases) {
        std::string before = StoreBytes();
        WORD got = vlm::SetAccessRights(session, "JSmith", 0, VLM_RIGHT_R, c.path);
        const char* shown = c.path != nullptr ? c.path : "(null)";
        EXPECT_EQ(got, c.expected) << "path " << shown << ": expected " << c.expected << ", got " << got;
        if (c.expected != VLM_OK) {
            EXPECT_EQ(StoreBytes(), before) << "path " << shown << " changed the store";
        }
    }
}

TEST_F(SetRights, OwnEntriesOrSysAdmin)
{
    MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
    MakeUser("JSmith", "C:\\MAIL\\JSMITH\\");
    MakeUser("Bob", "C:\\MAIL\\BOB\\");
    DWORD jsmith = Session("jsmith");   // names match without regard to case
    DWORD admin = Session("SYSADMIN");
    struct Case {
        DWORD session;
        const char* user;
        WORD expected;
    } const cases[] = {
        {jsmith, "JSmith", VLM_OK},
        {jsmith, "Bob", VLM_ERR_USER},
        {admin, "JSmith", VLM_OK},
        {admin, "Bob", VLM_OK},
        {0, "JSmith", VLM_ERR_USER},   // the handle 0 names no session
        {9999, "JSmith", VLM_ERR_USER},
    };
    for (const Case& c : cases) {
        WORD set = vlm::SetAccessRights(c.session, c.user, 0, VLM_RIGHT_R, "C:\\X");
        EXPECT_EQ(set, c.expected) << "set: session " << c.session << " user " << c.user;
        WORD listed = vlm::EnumAccessRights(c.session, c.user, nullptr, 0);
        EXPECT_EQ(listed, c.expected) << "enum: session " << c.session << " user " << c.user;
    }
}

TEST_F(SetRights, NoStoreIsAWriteFailure)
{
    vlm::SetRootAndStorePath("");
    DWORD session = Session("JSmith");
    EXPECT_EQ(vlm::SetAccessRights(session, "JSmith", 0, VLM_RIGHT_R, "C:\\X"), VLM_ERR_WRITE);
    EXPECT_EQ(vlm::EnumAccessRights(session, "JSmith", nullptr, 0), VLM_ERR_DENIED);
}

}
