// User names: validity, comparison, and the canonical form from the section headers.
#include <cstring>
#include <string>

#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;

TEST(UserNameTest, ValidNamesAreOneToThirtyTwoAsciiLettersOrDigits)
{
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"", false},
        {"a", true},
        {"JSmith42", true},
        {std::string(32, 'z'), true},    // the longest
        {std::string(33, 'z'), false},   // one too many
        {"j.smith", false},
        {"j_smith", false},
        {"j smith", false},
        {"j-smith", false},
        {"caf\xe9", false},   // above 127
        {"\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlm::IsValidUserName(c.name.c_str()), c.valid) << "name \"" << c.name << "\"";
    EXPECT_FALSE(vlm::IsValidUserName(nullptr));
}

TEST(UserNameTest, SameUserFoldsOnlyAsciiLetters)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The bytes \xe9 and \xc9 differ by 0x20, just as 'a' and 'A' do, so folding that bit without
    // checking for an ASCII letter would make them equal. "jsmit" is only a prefix and must not
    // match.
    const Case cases[] = {
        {"jsmith", "JSMITH", true},
        {"JSmith", "jsmith", true},
        {"jsmith", "jsmit", false},
        {"a1", "A1", true},
        {"\xe9", "\xc9", false},   // é and É are not folded
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlm::SameUser(c.a, c.b), c.same) << "\"" << c.a << "\" and \"" << c.b << "\"";
}

using CanonicalNameTest = StoreFixture;

TEST_F(CanonicalNameTest, TakesTheSpellingOfTheFirstMatchingHeader)
{
    // The lookup of "jsmith" passes the header with spaces and [Guest], takes [JSmith] and does
    // not get as far as [JSMITH].
    WriteStore("[ JSmith ]\r\nMailBox=X\r\n[Guest]\r\n[JSmith]\r\n[JSMITH]\r\n");
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"jsmith", "JSmith"},   // [ JSmith ] with its spaces does not match
        {"GUEST", "Guest"},
        {"nobody", "nobody"},   // no header: the name comes back unchanged
    };
    for (const Case& c : cases) {
        char out[34];
        // The fill makes a missing terminator or an untouched buffer show in the comparison.
        std::memset(out, '#', sizeof out);
        int length = vlm::FindCanonicalName(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << "name " << c.name;
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected))) << "name " << c.name;
    }
}

TEST_F(CanonicalNameTest, WorksInPlaceAndCutsToTheBuffer)
{
    WriteStore("[JSmith]\r\n");
    char name[34] = "jsmith";
    // Input and output are one buffer, so the name has to be compared before it is overwritten.
    // The result counts characters without the terminator.
    EXPECT_EQ(vlm::FindCanonicalName(name, name, sizeof name), 6);
    EXPECT_STREQ(name, "JSmith");

    char unknown[34] = "someone";
    EXPECT_EQ(vlm::FindCanonicalName(unknown, unknown, sizeof unknown), 7);
    EXPECT_STREQ(unknown, "someone");

    char small[4];
    // Four bytes hold three characters and the terminator. The result is the length written, 3,
    // not the 6 of the full name.
    EXPECT_EQ(vlm::FindCanonicalName("jsmith", small, sizeof small), 3);
    EXPECT_STREQ(small, "JSm");
}

TEST_F(CanonicalNameTest, SeesAChangeOfTheStoreAtTheNextCall)
{
    WriteStore("[JSmith]\r\n");
    char out[34];
    vlm::FindCanonicalName("jsmith", out, sizeof out);
    EXPECT_STREQ(out, "JSmith");
    WriteStore("[JSMITH]\r\nComment=renamed by hand\r\n");
    vlm::FindCanonicalName("jsmith", out, sizeof out);
    EXPECT_STREQ(out, "JSMITH");
    // A write through the library is seen too, without any hint to the index.
    ASSERT_TRUE(vlm::WriteStoreKey("jsmith", nullptr, nullptr));
    // The call before, with a null key and value, removed the section, so this one has to write a
    // new header, which takes the spelling given here.
    ASSERT_TRUE(vlm::WriteStoreKey("Jsmith", "Comment", "new"));
    vlm::FindCanonicalName("JSMITH", out, sizeof out);
    EXPECT_STREQ(out, "Jsmith");
}

TEST_F(CanonicalNameTest, WithoutAStoreFileTheNameStays)
{
    char out[34];
    // No store was written, so there is no header to match. The name is still copied and its
    // length returned, the same answer as for a user without a section.
    EXPECT_EQ(vlm::FindCanonicalName("jsmith", out, sizeof out), 6);
    EXPECT_STREQ(out, "jsmith");
}

}
