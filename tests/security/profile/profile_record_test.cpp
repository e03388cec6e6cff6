// The directory information record: sizes, the stored form of the postal address both
// ways and its limits, the administrator rule, what is written, and the comment that
// the account record shares.
#include <cstring>
#include <string>

#include "security/store/store_fixture.h"
#include "security/profile/profile.h"
#include "security/userinfo/userinfo.h"

namespace {

using vlmtest::StoreFixture;

// Checks the directory record of a user and the text form in which its postal address is stored.
// The ProfileText tests call the encoder and decoder directly, without a store. The ProfileRecord
// tests read a record, change fields, write it back and then look at the stored keys or at the
// bytes of the whole store. Reading first matters, since a write compares the record with what is
// stored and touches only the fields that differ.
constexpr WORD kSize = sizeof(VLM_PROFILERECORD);

// One address and its stored form, used in both directions. The stored form includes the enclosing
// quotes, except for the empty text, which has none.
struct TextCase {
    const char* text;
    const char* stored;
};

TEST(ProfileText, EncodedAndDecoded)
{
    const TextCase cases[] = {
        {"", ""},                     // an empty address: an empty value
        {"A\r\nB", "\"A\\r\\nB\""},   // eight characters
        {"tab\there", "\"tab\\there\""},
        {"back\\n", "\"back\\\\n\""},   // a backslash and n stay that, not a line feed
        {"plain", "\"plain\""},
    };
    for (const TextCase& c : cases) {
        // Room for the longest stored form, 800 characters, and its terminator. The decoded side
        // needs 400 and a terminator.
        char stored[801];
        ASSERT_TRUE(vlm::EncodeProfileText(c.text, stored, sizeof stored)) << c.text;
        EXPECT_STREQ(stored, c.stored);
        char decoded[401];
        // What the profile read gives back: the enclosing quotes removed.
        std::string unquoted = std::strlen(stored) >= 2 ? std::string(stored + 1, std::strlen(stored) - 2) : "";
        vlm::DecodeProfileText(unquoted.c_str(), decoded, sizeof decoded);
        EXPECT_STREQ(decoded, c.text);
    }
}

TEST(ProfileText, DecodeKeepsUnknownEscapesAndStops)
{
    char out[401];
    // An unknown escape keeps its backslash, and so does a backslash at the very end with nothing
    // after it. The text comes back as it went in.
    vlm::DecodeProfileText("a\\qb\\", out, sizeof out);
    EXPECT_STREQ(out, "a\\qb\\");
    std::string escapes;
    for (int i = 0; i < 400; ++i)
        escapes += "\\n";   // 800 characters of escapes
    // The 400 escapes before it already fill the output up to the terminator, so this tab has to
    // be dropped without writing past the end.
    escapes += "\\t";
    vlm::DecodeProfileText(escapes.c_str(), out, sizeof out);
    EXPECT_EQ(std::strlen(out), 400u);
    EXPECT_EQ(std::string(out), std::string(400, '\n'));
}

TEST(ProfileText, LimitOfTheStoredForm)
{
    struct Case {
        int escaped;   // characters that need an escape
        int plain;
        bool fits;
    } const cases[] = {
        {398, 2, true},    // 2 + 2*398 + 2 = 800
        {399, 1, false},   // 801: refused, never cut
        {400, 0, false},
        {0, 400, true},
    };
    for (const Case& c : cases) {
        // A backslash takes two characters when stored and an x takes one. With the two quotes,
        // 400 backslashes need 802 characters, and 400 plain ones need 402.
        std::string text = std::string(c.escaped, '\\') + std::string(c.plain, 'x');
        char stored[801];
        bool fits = vlm::EncodeProfileText(text.c_str(), stored, sizeof stored);
        EXPECT_EQ(fits, c.fits) << c.escaped << " escaped, " << c.plain << " plain";
        // Also checked after a refusal, so the encoder has to leave a terminated string in the
        // buffer even when it returns false.
        EXPECT_LE(std::strlen(stored), 800u);
    }
}

class ProfileRecord : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        MakeUser("Bob", "C:\\MAIL\\BOB\\");
    }

    // Returns the stored record as the starting point for a change. It uses EXPECT_EQ because the
    // fatal ASSERT_ macros work only in functions that return void, so a failed read is reported
    // and the test goes on.
    static VLM_PROFILERECORD Current(const char* user)
    {
        VLM_PROFILERECORD record{};
        EXPECT_EQ(vlm::GetProfileRecord(user, &record, kSize), VLM_OK) << user;
        return record;
    }
};

TEST_F(ProfileRecord, Sizes)
{
    VLM_PROFILERECORD record{};
    // The size must match exactly, and the two directions have different codes: one byte short is
    // VLM_ERR_TOO_LONG, one byte over is VLM_ERR_CANNOT. Reading and writing agree on this.
    struct Case {
        WORD size;
        DWORD expected;
    } const cases[] = {{kSize - 1, VLM_ERR_TOO_LONG}, {kSize + 1, VLM_ERR_CANNOT}};
    for (const Case& c : cases) {
        EXPECT_EQ(vlm::GetProfileRecord("Bob", &record, c.size), c.expected) << c.size;
        EXPECT_EQ(vlm::SetProfileRecord(0, "Bob", &record, c.size), c.expected) << c.size;
    }
    // Without a record the call only answers whether the user exists, and the size still has to be
    // right.
    EXPECT_EQ(vlm::GetProfileRecord("Bob", nullptr, kSize), VLM_OK);
    EXPECT_EQ(vlm::GetProfileRecord("Nobody", nullptr, kSize), VLM_ERR_PASSWORD);
    EXPECT_EQ(vlm::GetProfileRecord("bad name", &record, kSize), VLM_ERR_PASSWORD);
    EXPECT_EQ(vlm::SetProfileRecord(0, "bad name", &record, kSize), VLM_ERR_PASSWORD);
}

TEST_F(ProfileRecord, ReadBackAndCut)
{
    // The stored name is longer than the field. The read cuts it to 99 characters and succeeds,
    // unlike an address that is too long on writing.
    SetStoreKey("Bob", "RealName", std::string(120, 'n').c_str());
    SetStoreKey("Bob", "PostalAddress", "\"A\\r\\nB\"");
    VLM_PROFILERECORD record = Current("bob");
    EXPECT_STREQ(record.UserName, "Bob") << "the canonical name";
    EXPECT_EQ(std::string(record.RealName), std::string(99, 'n'));
    EXPECT_STREQ(record.PostalAddress, "A\r\nB");
}

TEST_F(ProfileRecord, WritesOnlyWhatChanged)
{
    VLM_PROFILERECORD record = Current("Bob");
    std::snprintf(record.PostalAddress, sizeof record.PostalAddress, "A\r\nB");
    std::snprintf(record.Title, sizeof record.Title, "Chief");
    ASSERT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_OK);
    EXPECT_EQ(StoreKey("Bob", "PostalAddress"), "A\\r\\nB") << "read back without its quotes";
    // A snapshot of the whole store, so that a write to an unexpected key would show as well.
    std::string before = StoreBytes();
    ASSERT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_OK);
    EXPECT_EQ(StoreBytes(), before) << "an equal record writes nothing";
    std::snprintf(record.Title, sizeof record.Title, "Clerk");
    ASSERT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_OK);
    EXPECT_EQ(StoreKey("Bob", "Title"), "Clerk");
    // The record holds an empty name and the store holds no key. The two count as equal, so no
    // empty key is made.
    EXPECT_EQ(StoreKey("Bob", "RealName"), "<none>") << "unchanged fields are not written";
    // Clearing is a change like others: the key stays with an empty value and is not removed.
    record.PostalAddress[0] = '\0';
    ASSERT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_OK);
    EXPECT_EQ(StoreKey("Bob", "PostalAddress"), "") << "a cleared address is an empty value";
}

// An address read back from the longest stored form may need more room than that to be
// encoded again; handing the record back unchanged still writes nothing and succeeds.
TEST_F(ProfileRecord, UnchangedLongAddressIsNotEncodedAgain)
{
    std::string escapes;
    for (int i = 0; i < 400; ++i)
        escapes += "\\r";   // 800 characters: 400 carriage returns
    // Stored by hand without quotes. Encoding it again would take 2 + 2*400 = 802 characters, over
    // the limit of 800, so the address has to be compared before it is encoded.
    SetStoreKey("Bob", "PostalAddress", escapes.c_str());
    VLM_PROFILERECORD record = Current("Bob");
    ASSERT_EQ(std::string(record.PostalAddress), std::string(400, '\r'));
    std::string before = StoreBytes();
    DWORD got = vlm::SetProfileRecord(0, "Bob", &record, kSize);
    EXPECT_EQ(got, VLM_OK) << "expected the unchanged record to be accepted, got " << got;
    EXPECT_EQ(StoreBytes(), before) << "an unchanged record wrote something";
    // Now there is something to write, and the address must still be left out of it. Otherwise its
    // 802 characters would refuse the new title too.
    std::snprintf(record.Title, sizeof record.Title, "Chief");
    got = vlm::SetProfileRecord(0, "Bob", &record, kSize);
    EXPECT_EQ(got, VLM_OK) << "expected a change of the title alone to be written, got " << got;
    EXPECT_EQ(StoreKey("Bob", "Title"), "Chief");
    EXPECT_EQ(StoreKey("Bob", "PostalAddress"), escapes) << "the unchanged address was rewritten";
}

TEST_F(ProfileRecord, RefusedWrites)
{
    VLM_PROFILERECORD record = Current("Bob");
    std::string before = StoreBytes();
    // 399 backslashes and one x need 2 + 798 + 1 = 801 characters, one more than fits.
    std::memset(record.PostalAddress, '\\', 399);
    record.PostalAddress[399] = 'x';
    record.PostalAddress[400] = '\0';
    // A valid change next to the bad address. It would reach the store if fields were written
    // before the address was checked.
    std::snprintf(record.RealName, sizeof record.RealName, "Robert");
    EXPECT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_ERR_PERMISSION);
    EXPECT_EQ(StoreBytes(), before) << "an address too long for its stored form writes nothing";

    // The record is written in one write of the section: a field the store refuses
    // refuses the whole record, and the fields before it are not written either.
    record = Current("Bob");
    std::snprintf(record.RealName, sizeof record.RealName, "Robert");
    // The line break would start a new line in the store, here one that sets another key. The name
    // set just before is valid and must be held back with it.
    std::snprintf(record.Title, sizeof record.Title, "Chief\r\nPassword=");
    EXPECT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_ERR_PERMISSION);
    EXPECT_EQ(StoreBytes(), before) << "a refused field wrote part of the record";
    EXPECT_EQ(StoreKey("Bob", "Title"), "<none>");
}

TEST_F(ProfileRecord, AdministratorRule)
{
    VLM_PROFILERECORD record{};
    // Session 0 is accepted only as long as no SYSADMIN account exists. The same call is refused
    // in the first case below.
    EXPECT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_OK) << "no SYSADMIN yet";
    MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
    MakeUser("ALICE", "C:\\MAIL\\ALICE\\");
    DWORD bob = Session("BOB");
    DWORD admin = Session("SYSADMIN");
    // Once SYSADMIN exists, a user may write his own record and no other, and SYSADMIN may write
    // both.
    struct Case {
        DWORD session;
        const char* user;
        DWORD expected;
    } const cases[] = {
        {0, "Bob", VLM_ERR_USER},
        {bob, "Bob", VLM_OK},
        {bob, "ALICE", VLM_ERR_USER},
        {admin, "Bob", VLM_OK},
        {admin, "ALICE", VLM_OK},
    };
    for (const Case& c : cases) {
        // A different room in each round gives the accepted calls a real change to write, since an
        // equal record would write nothing.
        std::snprintf(record.Room, sizeof record.Room, "room %u", c.session);
        EXPECT_EQ(vlm::SetProfileRecord(c.session, c.user, &record, kSize), c.expected)
            << "session " << c.session << " for " << c.user;
    }
    EXPECT_STREQ(record.UserName, "ALICE") << "the user argument is written into the record";
}

TEST_F(ProfileRecord, CommentSharedWithUserInfo)
{
    VLM_PROFILERECORD record = Current("Bob");
    std::snprintf(record.Comment, sizeof record.Comment, "shared comment");
    ASSERT_EQ(vlm::SetProfileRecord(0, "Bob", &record, kSize), VLM_OK);
    // The comment is written through one record and read through the other, which works only if
    // both use the same stored value.
    VLM_USERINFO info{};
    ASSERT_EQ(vlm::GetUserInfo("Bob", &info, sizeof info), VLM_OK);
    EXPECT_STREQ(info.Comment, "shared comment");
}

TEST_F(ProfileRecord, NewUserGetsEveryField)
{
    VLM_PROFILERECORD record{};
    std::snprintf(record.Office, sizeof record.Office, "North");
    // Carol has no account before this call. The write makes her entries, and fields left empty
    // are stored as empty values, where an existing user would get no key.
    ASSERT_EQ(vlm::SetProfileRecord(0, "Carol", &record, kSize), VLM_OK);
    EXPECT_EQ(StoreKey("Carol", "Office"), "North");
    EXPECT_EQ(StoreKey("Carol", "RealName"), "") << "every field counts as changed";
}

}
