// The administrator rule, before and after SYSADMIN exists, and the checks of
// SetUserInfo in their order with nothing written on refusal.
#include <cstring>
#include <string>

#include "security/admin/admin.h"
#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;

// Checks who may change which user entry and how SetUserInfo judges a record, against the store
// kept by StoreFixture. The outcome depends on whether SYSADMIN exists: until then session 0 may
// manage users, afterwards a call needs the session of SYSADMIN or of the user concerned. Tests
// therefore set up their users first and open sessions next. Refusals are checked twice, by the
// returned code and by comparing the bytes of the store before and after. The constant is a
// password in its stored form, 64 characters long.
const char kStored64[] = "ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOPABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP";

class AdminRule : public StoreFixture {};

TEST_F(AdminRule, BeforeAndAfterSysAdminExists)
{
    EXPECT_TRUE(vlm::AdministratorAllows(0, "BOB")) << "anyone may manage users before SYSADMIN exists";
    VLM_USERINFO admin{};
    // Session 0 is still good enough for this call, and its success is what ends that freedom for
    // the calls after it.
    ASSERT_EQ(vlm::SetUserInfo(0, "SYSADMIN", &admin, sizeof admin), VLM_OK);
    MakeUser("BOB", "C:\\MAIL\\BOB\\");
    MakeUser("ALICE", "C:\\MAIL\\ALICE\\");
    // Both sessions are opened under a spelling that differs in case from the stored name, so the
    // table also tests that names match without regard to case.
    DWORD bob = Session("bob");
    DWORD sysadmin = Session("SysAdmin");
    struct Case {
        DWORD session;
        const char* name;
        bool allowed;
    } const cases[] = {
        {0, "BOB", false},    // SYSADMIN exists now
        {bob, "BOB", true},   // his own entry, any case
        {bob, "Bob", true},
        {bob, "ALICE", false},
        {sysadmin, "BOB", true},
        {sysadmin, "ALICE", true},
        {sysadmin + 50, "BOB", false},   // no such session
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlm::AdministratorAllows(c.session, c.name), c.allowed)
            << "session " << c.session << " for " << c.name;
    }
    VLM_USERINFO again{};
    EXPECT_EQ(vlm::SetUserInfo(0, "CAROL", &again, sizeof again), VLM_ERR_PERMISSION);
}

// Each row breaks one rule, and where it also breaks later ones the first decides.
TEST_F(AdminRule, SetUserInfoChecksInOrder)
{
    // SYSADMIN has to exist, or session 0 would be allowed and the first two rows would not be
    // refused for permission.
    MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
    MakeUser("BOB", "C:\\MAIL\\BOB\\");
    DWORD bob = Session("BOB");
    // The rows follow the order of the checks: permission, then password, then the rest. A
    // password length of 0 means none is given and passes, as the rows that get as far as
    // VLM_ERR_ARGUMENT show, while 1, 63 and 65 are refused.
    struct Case {
        const char* why;
        DWORD session;   // 0: none; 1: BOB's
        const char* name;
        WORD flags;
        size_t password;   // length of the stored form given
        size_t comment;
        size_t mailbox;
        WORD size;
        WORD expected;
    } const cases[] = {
        {"no session once SYSADMIN exists", 0, "BOB", 0, 64, 0, 0, 510, VLM_ERR_PERMISSION},
        {"refusal before a bad password", 0, "BOB", 0, 63, 0, 0, 510, VLM_ERR_PERMISSION},
        {"another user's entry", 1, "ALICE", 0, 0, 0, 0, 510, VLM_ERR_PERMISSION},
        {"63-character password", 1, "BOB", 0, 63, 0, 0, 510, VLM_ERR_PASSWORD},
        {"65-character password", 1, "BOB", 0, 65, 0, 0, 510, VLM_ERR_PASSWORD},
        {"bad password before long comment", 1, "BOB", 0, 1, 129, 0, 510, VLM_ERR_PASSWORD},
        {"129-character comment", 1, "BOB", 0, 0, 129, 0, 510, VLM_ERR_ARGUMENT},
        {"261-character mailbox", 1, "BOB", 0, 0, 0, 261, 510, VLM_ERR_ARGUMENT},
        {"flag 0x0001 for an existing user", 1, "BOB", 0x0001, 0, 0, 0, 510, VLM_ERR_ARGUMENT},
        {"flag 0x0002 for an existing user", 1, "BOB", 0x0002, 0, 0, 0, 510, VLM_ERR_ARGUMENT},
        {"flag 0x0004 for an existing user", 1, "BOB", 0x0004, 0, 0, 0, 510, VLM_ERR_ARGUMENT},
        {"record shorter than its comment", 1, "BOB", 0, 0, 0, 0, 501, VLM_ERR_ARGUMENT},
    };
    for (const Case& c : cases) {
        VLM_USERINFO record{};
        std::memset(record.Password, 'A', c.password);
        std::memset(record.Comment, 'c', c.comment);
        // The prefix takes three of the characters, so 261 gives 258 times M. Zero is handled
        // apart because 0 - 3 would wrap around to a huge unsigned count.
        std::string mailbox = c.mailbox == 0 ? "" : "C:\\" + std::string(c.mailbox - 3, 'M');
        std::snprintf(record.MailBox, sizeof record.MailBox, "%s", mailbox.c_str());
        record.Flags = c.flags;
        // Taken anew for each row, so a write is blamed on the row that caused it.
        std::string before = StoreBytes();
        WORD got = vlm::SetUserInfo(c.session == 0 ? 0 : bob, c.name, &record, c.size);
        EXPECT_EQ(got, c.expected) << c.why << ": expected " << c.expected << ", got " << got;
        EXPECT_EQ(StoreBytes(), before) << c.why << ": the store was written";
    }
}

TEST_F(AdminRule, NewUserWithInvalidNameOrFlags)
{
    VLM_USERINFO record{};
    std::string before = StoreBytes();
    // There is no SYSADMIN in this test, so session 0 gets past the permission check and the name
    // decides.
    EXPECT_EQ(vlm::SetUserInfo(0, "bad name", &record, sizeof record), VLM_ERR_USER);
    EXPECT_EQ(vlm::SetUserInfo(0, "", &record, sizeof record), VLM_ERR_USER);
    EXPECT_EQ(vlm::SetUserInfo(0, nullptr, &record, sizeof record), VLM_ERR_USER);
    // A null record asks for a deletion; the name is checked there too.
    EXPECT_EQ(vlm::SetUserInfo(0, "bad.name", nullptr, 0), VLM_ERR_USER);
    EXPECT_EQ(StoreBytes(), before);
    record.Flags = 0x0007;   // not stored, so a new user may carry them
    EXPECT_EQ(vlm::SetUserInfo(0, "Carol", &record, sizeof record), VLM_OK);
    std::memcpy(record.Password, kStored64, 64);
    // Carol exists from here on, and for an existing user those flags are refused with
    // VLM_ERR_ARGUMENT.
    record.Flags = 0;
    EXPECT_EQ(vlm::SetUserInfo(0, "Carol", &record, sizeof record), VLM_OK);
    EXPECT_EQ(StoreKey("Carol", "Password"), kStored64);
}

// A damaged store may have lost SYSADMIN, or his password: the rule that lets anyone manage
// users while there is none applies to none of these. A store without any section is an
// empty store, and one without SYSADMIN is open to set up as a new store is.
TEST_F(AdminRule, NoDamagedStoreIsEveryonesToAdminister)
{
    const std::string form(64, 'P');
    const std::string bob = "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nPassword=\r\n";
    struct Row {
        const char* what;
        std::string store;
        WORD addWithoutSession;   // SetUserInfo(0, "INTRUDER", ...)
    } const rows[] = {
        {"no SYSADMIN, sound: the first administrator may be set up", bob, VLM_OK},
        {"an empty file", "", VLM_OK},
        {"only a comment", "; only a comment\r\n", VLM_OK},
        {"keys before any section", "MailBox=C:\\MAIL\\\r\n", VLM_OK},
        {"SYSADMIN's section holding only the single user", "[SYSADMIN]\r\nSingleUserName=BOB\r\n" + bob, VLM_OK},
        {"cut right behind SYSADMIN's header", "[SYSADMIN]\r\n", VLM_ERR_PERMISSION},
        {"cut inside SYSADMIN's MailBox key", "[SYSADMIN]\r\nMail", VLM_ERR_PERMISSION},
        {"SYSADMIN's MailBox cut, Password gone", "[SYSADMIN]\r\nMailBox=\r\n", VLM_ERR_PERMISSION},
        {"no SYSADMIN, and BOB's stored form cut short", "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nPassword=" + form.substr(0, 20) + "\r\n", VLM_ERR_PERMISSION},
        {"no SYSADMIN, and NUL bytes", bob + std::string(16, '\0'), VLM_ERR_WRITE},
        {"no SYSADMIN, and a control byte", bob + "Comment=\x01\r\n", VLM_ERR_WRITE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteStore(row.store);
        const bool open = row.addWithoutSession == VLM_OK;
        EXPECT_EQ(vlm::NoAdministratorYet(), open);
        EXPECT_EQ(vlm::AdministratorAllows(0, "INTRUDER"), open);
        const std::string before = StoreBytes();
        VLM_USERINFO record{};
        EXPECT_EQ(vlm::SetUserInfo(0, "INTRUDER", &record, sizeof record), row.addWithoutSession);
        char root[] = "C:\\OTHER\\";
        EXPECT_EQ(vlm::SetMailboxRoot(0, root, nullptr, 0) == VLM_OK, open) << "the root moved without a session";
        if (!open) {
            EXPECT_EQ(StoreBytes(), before) << "the store was written";
        }
        char back[] = "C:\\MAIL\\";
        if (open)
            vlm::SetMailboxRoot(0, back, nullptr, 0);
    }
}

// Only a stored form is stored: 64 characters that are not all letters A to P would make
// the store a damaged one.
TEST_F(AdminRule, OnlyAStoredFormIsStored)
{
    VLM_USERINFO record{};
    std::memset(record.Password, 'Z', 64);
    const std::string before = StoreBytes();
    EXPECT_EQ(vlm::SetUserInfo(0, "Carol", &record, sizeof record), VLM_ERR_PASSWORD);
    std::memcpy(record.Password, kStored64, 63);
    record.Password[63] = 'a';   // a lower-case letter is none of the form's
    EXPECT_EQ(vlm::SetUserInfo(0, "Carol", &record, sizeof record), VLM_ERR_PASSWORD);
    EXPECT_EQ(StoreBytes(), before);
}

}
