// The reading rules of the profile functions, on host paths: blanks, quotes, case,
// first match, comments, the three line ends, defaults, buffer sizes and listings.

#include <cstring>
#include <string>
#include <vector>

#include "platform/profile/profile_host.h"
#include "profile_fixture.h"

namespace {

using plat::profile::ReadProfileInt;
using plat::profile::ReadProfileString;

// Written with LF; each test runs it with CR LF, LF and CR line ends.
const char kStore[] =
    "; before any section\n"
    "Loose=not in a section\n"
    "[Mail]\n"
    "Name = Alice  \n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Mixed=\"x'\n"
    "Lone=\"\n"
    "Empty=\n"
    "Dup=first\n"
    "Dup=second\n"
    " ; Comment=hidden\n"
    "Semi=a ;not a comment\n"
    "Eq=a=b\n"
    "#Hash=yes\n"
    "NoEquals\n"
    "[ Spaced Section ]\n"
    "Key=spaced\n"
    "[mail]\n"
    "Name=second section\n"
    "Other=only in the second\n"
    "[Tab]\n"
    "\tKey\t=\ttabbed\t\n"
    "[Bracket]]\n"
    "Key=last bracket ends the name\n";

std::string WithLineEnds(const std::string& text, const std::string& end)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

struct LineEnds {
    const char* name;
    const char* end;
};

void PrintTo(const LineEnds& ends, std::ostream* out)
{
    *out << ends.name;
}

class ProfileReadTest : public ProfileTest, public ::testing::WithParamInterface<LineEnds> {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        path_ = Host("store.ini");
        Put(path_, WithLineEnds(kStore, GetParam().end));
    }
    std::string path_;   // the store, in this run's line ends
};

struct ValueCase {
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
};

const ValueCase kValueCases[] = {
    {"Mail", "Name", "d", "Alice"},              // blanks around the value trimmed
    {"MAIL", "nAmE", "d", "Alice"},              // names match without case
    {"  Mail ", " Name\t", "d", "Alice"},        // the caller's names are trimmed too
    {"Mail", "Quoted", "d", "  spaced  "},       // quotes go, blanks inside stay
    {"Mail", "Single", "d", "x"},                // single quotes as well
    {"Mail", "Mixed", "d", "\"x'"},              // unmatched quotes stay
    {"Mail", "Lone", "d", "\""},                 // one quote alone is no pair
    {"Mail", "Empty", "d", ""},                  // present but empty: not the default
    {"Mail", "Dup", "d", "first"},               // the first key wins
    {"Mail", "; Comment", "d", "d"},             // a ";" line is a comment
    {"Mail", "Semi", "d", "a ;not a comment"},   // ";" inside a value is text
    {"Mail", "Eq", "d", "a=b"},                  // the first "=" splits
    {"Mail", "#Hash", "d", "yes"},               // only ";" starts a comment
    {"Mail", "NoEquals", "d", "d"},              // a line without "=" is no key
    {"Spaced Section", "Key", "d", "spaced"},    // header names are trimmed
    {"Mail", "Other", "d", "d"},                 // the second [mail] is never read
    {"Tab", "Key", "d", "tabbed"},               // tabs are blanks
    {"Bracket]", "Key", "d", "last bracket ends the name"},
    {"Mail", "Missing", "fallback", "fallback"},   // missing key: the default
    {"Nowhere", "Name", "fallback", "fallback"},   // missing section: the default
    {"Mail", "Missing", "dflt   ", "dflt"},        // trailing spaces leave the default
    {"Mail", "Missing", nullptr, ""},              // no default: empty
    {"", "Loose", "d", "d"},                       // lines before a header are in none
};

TEST_P(ProfileReadTest, ValuesFollowTheWindowsReadingRules)
{
    for (size_t i = 0; i < std::size(kValueCases); ++i) {
        const ValueCase& c = kValueCases[i];
        char buffer[64];
        std::memset(buffer, 'X', sizeof buffer);
        const int count = ReadProfileString(path_, c.section, c.key, c.defaultValue, buffer,
                                            sizeof buffer);
        EXPECT_STREQ(buffer, c.expected) << "case " << i << " [" << c.section << "] " << c.key;
        EXPECT_EQ(count, static_cast<int>(std::strlen(c.expected)))
            << "case " << i << ": expected the length of \"" << c.expected << "\", got " << count;
    }
}

TEST_P(ProfileReadTest, SectionListHoldsEveryHeaderInOrder)
{
    char buffer[256];
    std::memset(buffer, 'X', sizeof buffer);
    const int count = ReadProfileString(path_, nullptr, "ignored", "d", buffer, sizeof buffer);
    using namespace std::string_literals;
    const std::string expected = "Mail\0Spaced Section\0mail\0Tab\0Bracket]\0"s;
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(buffer, count + 1), expected + std::string(1, '\0'))
        << "got " << Shown(std::string(buffer, count + 1));
}

TEST_P(ProfileReadTest, KeyListSkipsCommentsAndLinesWithoutEquals)
{
    char buffer[256];
    std::memset(buffer, 'X', sizeof buffer);
    const int count = ReadProfileString(path_, "mail", nullptr, "d", buffer, sizeof buffer);
    using namespace std::string_literals;
    const std::string expected =
        "Name\0Quoted\0Single\0Mixed\0Lone\0Empty\0Dup\0Dup\0Semi\0Eq\0#Hash\0"s;
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(buffer, count + 1), expected + std::string(1, '\0'))
        << "got " << Shown(std::string(buffer, count + 1));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ProfileReadTest,
                         ::testing::Values(LineEnds{"CrLf", "\r\n"}, LineEnds{"Lf", "\n"},
                                           LineEnds{"Cr", "\r"}),
                         [](const ::testing::TestParamInfo<LineEnds>& run) { return std::string(run.param.name); });

// Buffer sizes: a cut value returns size - 1; lists cut return size - 2, and a list
// that fits exactly counts as cut (Windows' own count, as Wine's tests record).
struct SizeCase {
    const char* section;   // null: section list
    const char* key;       // null: key list
    int size;
    int expectedCount;
    std::string expectedBytes;   // the first expectedCount + 1 or + 2 bytes
};

class ProfileSizeTest : public ProfileTest {};

TEST_F(ProfileSizeTest, CountsAndTerminatorsFollowWindows)
{
    const std::string path = Host("sizes.ini");
    Put(path, "[section1]\r\nname1=Alice\r\nname2=\r\nname3\r\n;c=1\r\nname4=val4\r\n"
              "[section2]\r\n[section3]\r\n");
    using namespace std::string_literals;
    const SizeCase cases[] = {
        {"section1", "name1", 6, 5, "Alice\0"s},                           // fits with its terminator
        {"section1", "name1", 5, 4, "Alic\0"s},                            // cut: size - 1
        {"section1", "name1", 1, 0, "\0"s},                                // room for the terminator only
        {"section1", "nope", 4, 3, "def\0"s},                              // a default is cut the same way
        {nullptr, nullptr, 29, 27, "section1\0section2\0section3\0\0"s},   // fits
        {nullptr, nullptr, 28, 26, "section1\0section2\0section3\0\0"s},   // exact fit: cut
        {nullptr, nullptr, 27, 25, "section1\0section2\0section\0\0"s},
        {nullptr, nullptr, 2, 0, "\0\0"s},
        {nullptr, nullptr, 1, 0, "\0"s},
        {"section1", nullptr, 20, 18, "name1\0name2\0name4\0\0"s},   // fits
        {"section1", nullptr, 19, 17, "name1\0name2\0name4\0\0"s},   // exact fit: cut
        {"section1", nullptr, 10, 8, "name1\0na\0\0"s},
        {"section3", nullptr, 10, 0, "\0"s},   // a section without keys: empty list
        {"absent", nullptr, 10, 0, "\0"s},     // a missing section: empty list
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SizeCase& c = cases[i];
        char buffer[64];
        std::memset(buffer, 'X', sizeof buffer);
        const int count = ReadProfileString(path, c.section, c.key, "default", buffer, c.size);
        EXPECT_EQ(count, c.expectedCount) << "case " << i << ": expected count "
                                          << c.expectedCount << ", got " << count;
        EXPECT_EQ(std::string(buffer, c.expectedBytes.size()), c.expectedBytes)
            << "case " << i << ": got " << Shown(std::string(buffer, c.expectedBytes.size()));
        EXPECT_EQ(buffer[c.size], 'X') << "case " << i << ": wrote past the buffer";
    }
}

TEST_F(ProfileSizeTest, SizeZeroOrNoBufferTouchesNothing)
{
    const std::string path = Host("sizes.ini");
    Put(path, "[s]\r\nk=v\r\n");
    char buffer[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(ReadProfileString(path, "s", "k", "d", buffer, 0), 0);
    EXPECT_EQ(ReadProfileString(path, nullptr, nullptr, "d", buffer, 0), 0);
    EXPECT_EQ(ReadProfileString(path, "s", "k", "d", nullptr, 10), 0);
    EXPECT_EQ(buffer[0], 'X') << "expected an untouched buffer for size 0";
}

TEST_F(ProfileSizeTest, MissingFileGivesDefaultAndEmptyLists)
{
    const std::string path = Host("absent.ini");
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ReadProfileString(path, "s", "k", "fallback", buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "fallback");
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ReadProfileString(path, nullptr, nullptr, "fallback", buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0') << "expected an empty section list";
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ReadProfileString(path, "s", nullptr, "fallback", buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0') << "expected an empty key list";
}

// GetPrivateProfileInt: sign and leading decimal digits, 32-bit wrap, 16-bit result.
TEST_F(ProfileSizeTest, IntegersReadAsWindowsReadsThem)
{
    struct IntCase {
        const char* value;   // null: the key is missing
        int defaultValue;
        UINT expected;
    };
    const IntCase cases[] = {
        {"1", 9, 1},
        {"+1", 9, 1},            // a plus sign is allowed
        {"-1", 9, 0xFFFF},       // negative numbers wrap into the 16-bit result
        {"  7  ", 9, 7},         // blanks trimmed as for strings
        {"\"12\"", 9, 12},       // quotes removed as for strings
        {"42A9", 9, 42},         // digits up to the first other character
        {"B42", 9, 0},           // no leading digit: 0, not the default
        {"4294967297", 9, 1},    // the sum wraps at 32 bits
        {"70000", 9, 4464},      // the result keeps the low word
        {"", 9, 9},              // an empty value reads as missing
        {nullptr, 9, 9},         // missing: the default
        {nullptr, -1, 0xFFFF},   // the default in the 16-bit result
    };
    const std::string path = Host("ints.ini");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const IntCase& c = cases[i];
        Put(path, c.value ? std::string("[s]\r\nk=") + c.value + "\r\n" : std::string("[s]\r\n"));
        const UINT got = ReadProfileInt(path, "s", "k", c.defaultValue);
        EXPECT_EQ(got, c.expected) << "case " << i << ": expected " << c.expected << ", got "
                                   << got;
    }
}

TEST_F(ProfileSizeTest, EmbeddedNulEndsTheValue)
{
    const std::string path = Host("nul.ini");
    Put(path, std::string("[s]\r\nk=ab\0cd\r\n", 15));
    char buffer[16];
    EXPECT_EQ(ReadProfileString(path, "s", "k", "d", buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "ab");
}

// Editors of today begin a file with a UTF-8 byte-order mark; at the start of the file it
// is read as nothing, elsewhere it is a character like any other.
TEST_F(ProfileSizeTest, ALeadingByteOrderMarkIsReadAsNothing)
{
    const std::string path = Host("bom.ini");
    Put(path, "\xEF\xBB\xBF[Files]\r\nSourceFile0=A.TXT\r\n[Late]\r\n\xEF\xBB\xBF[Hidden]\r\nk=v\r\n");
    char buffer[64];
    EXPECT_EQ(ReadProfileString(path, "Files", "SourceFile0", "", buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "A.TXT") << "expected the first section found behind the mark";
    const int count = ReadProfileString(path, nullptr, "ignored", "", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), std::string("Files\0Late\0", 11))
        << "expected the first section's name without the mark, and no section behind a mark later on";
    EXPECT_EQ(ReadProfileString(path, "Late", "k", "d", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "v") << "expected the key to stay in the section before the mark";
}

}
