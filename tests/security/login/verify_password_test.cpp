// VerifyPassword checks a password without a session or a dialog, and gives the user's
// identifiers when it is right.
#include "security/login/login.h"
#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

// Drives vlm::VerifyPassword with a table of users and passwords, then with single cases for
// optional output pointers, an over-long password, leftover data and the login flag. Each call
// runs under a LibraryLock. The users guest and jsmith are not added here but come with
// LoginFixture, so the table depends on the passwords and identifiers stored there.
struct VerifyRow {
    const char* comment;
    const char* user;
    const char* password;
    WORD expected;
    DWORD uid;   // on 0
    DWORD gid;
};

constexpr DWORD kNone = 0xFFFFFFFF;
// Must differ from kNone, which VerifyPassword itself writes for guest; otherwise an output that
// was left alone would pass for one that was written.
constexpr DWORD kUntouched = 0x5A5A5A5A;

const VerifyRow kVerifyRows[] = {
    {"no user name", nullptr, "abc", VLM_ERR_USER},
    {"no such user", "nobody", "abc", VLM_ERR_USER},
    {"invalid name", "j.smith", "abc", VLM_ERR_USER},
    {"no password stored, null", "guest", nullptr, VLM_OK, kNone, kNone},
    {"no password stored, empty", "GUEST", "", VLM_OK, kNone, kNone},
    {"no password stored, one given", "guest", "x", VLM_ERR_PASSWORD},
    {"password stored, null", "jsmith", nullptr, VLM_ERR_PASSWORD},
    {"password stored, empty", "jsmith", "", VLM_ERR_PASSWORD},
    {"password stored, wrong", "jsmith", "abd", VLM_ERR_PASSWORD},
    {"password stored, right", "jsmith", "abc", VLM_OK, 0x1F4, 0x64},
    {"right, name in another case", "JSMITH", "abc", VLM_OK, 0x1F4, 0x64},
    {"case matters in the password", "jsmith", "ABC", VLM_ERR_PASSWORD},
};

class VerifyPasswordTest : public LoginFixture {};

TEST_F(VerifyPasswordTest, Table)
{
    for (const VerifyRow& row : kVerifyRows) {
        SCOPED_TRACE(row.comment);
        DWORD uid = kUntouched;
        DWORD gid = kUntouched;
        WORD result = 0;
        {
            vlm::LibraryLock lock;
            result = vlm::VerifyPassword(row.user, row.password, &uid, &gid);
        }
        EXPECT_EQ(result, row.expected) << "expected " << row.expected << ", got " << result;
        // A refused password must leave both outputs alone, so failing rows expect the start
        // value, and their own uid and gid fields, zero by default, are not used.
        EXPECT_EQ(uid, row.expected == 0 ? row.uid : kUntouched);
        EXPECT_EQ(gid, row.expected == 0 ? row.gid : kUntouched);
    }
    EXPECT_EQ(SessionCount(), 0) << "VerifyPassword opens no session";
    EXPECT_TRUE(host_.shown.empty());
}

TEST_F(VerifyPasswordTest, IdentifiersAreOptional)
{
    vlm::LibraryLock lock;
    DWORD gid = 0;
    EXPECT_EQ(vlm::VerifyPassword("jsmith", "abc", nullptr, nullptr), VLM_OK);
    EXPECT_EQ(vlm::VerifyPassword("jsmith", "abc", nullptr, &gid), VLM_OK);
    EXPECT_EQ(gid, 0x64u);
}

TEST_F(VerifyPasswordTest, LongPasswordIsCutTo32)
{
    const std::string password32(32, 'q');
    // The stored form is made from exactly 32 characters, so the 36-character password matches
    // only if its tail is dropped, while the 31-character one must fail.
    AddUser("Long", StoredFormOf(password32.c_str()).c_str());
    vlm::LibraryLock lock;
    EXPECT_EQ(vlm::VerifyPassword("long", (password32 + "rest").c_str(), nullptr, nullptr), VLM_OK);
    EXPECT_EQ(vlm::VerifyPassword("long", password32.substr(1).c_str(), nullptr, nullptr), VLM_ERR_PASSWORD);
}

// The identifiers are read through the user's whole record; its stored password must not
// stay behind in the shared record.
TEST_F(VerifyPasswordTest, NoTraceOfTheStoredFormIsLeft)
{
    vlm::LibraryLock lock;
    DWORD uid = 0;
    DWORD gid = 0;
    ASSERT_EQ(vlm::VerifyPassword("jsmith", "abc", &uid, &gid), VLM_OK);
    const auto* bytes = reinterpret_cast<const char*>(&vlm::State());
    // The explicit length keeps zero bytes in the copy, so the search covers the whole structure.
    // Looking for just the first 16 characters also finds a copy whose end was overwritten.
    const std::string state(bytes, sizeof(vlm::LibraryState));
    const size_t found = state.find(std::string(kAbcStored).substr(0, 16));
    EXPECT_EQ(found, std::string::npos) << "expected no stored form in the state, got one at byte " << found;
}

// Verification does not care whether a Login is in progress: it answers while a login
// dialog waits.
TEST_F(VerifyPasswordTest, IgnoresALoginInProgress)
{
    WORD verified = 0xFF;
    host_.onWait = [&](HWND) {
        vlm::LibraryLock lock;
        verified = vlm::VerifyPassword("jsmith", "abc", nullptr, nullptr);
        return Press(IDCANCEL);
    };
    EXPECT_EQ(CallLogin(MakeWindow(), kOrdinaryKind, nullptr, nullptr), VLM_ERR_BUSY);
    EXPECT_EQ(verified, VLM_OK);
}

}
}
