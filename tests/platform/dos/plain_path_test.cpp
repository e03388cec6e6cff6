// The plain form of DOS paths: what the file functions would open, spelt one way.
#include <cstring>
#include <string>

#include "dos_fixture.h"
#include "platform/dos/plain_path.h"

namespace {

struct PlainCase {
    const char* path;
    const char* plain;   // nullptr: no plain form
};

const PlainCase kCases[] = {
    {"C:\\MAIL\\JSMITH", "C:\\MAIL\\JSMITH"},   // already plain
    {"c:\\Mail\\JSmith", "C:\\Mail\\JSmith"},   // only the drive letter changes case
    {"C:", "C:"},                               // the drive's root, as a rights key
    {"C:\\", "C:"},                             // trailing separator dropped
    {"C:/", "C:"},
    {"C:\\MAIL\\JSMITH\\", "C:\\MAIL\\JSMITH"},
    {"C:/MAIL/JSMITH/x", "C:\\MAIL\\JSMITH\\x"},         // "/" separates as "\" does
    {"C:\\MAIL/JSMITH\\x", "C:\\MAIL\\JSMITH\\x"},       // mixed separators
    {"C:\\\\MAIL\\\\\\JSMITH", "C:\\MAIL\\JSMITH"},      // repeated separators fold
    {"C:\\.\\MAIL\\.\\JSMITH\\.", "C:\\MAIL\\JSMITH"},   // "." dropped
    {"C:\\MAIL\\JSMITH\\..\\BOB", "C:\\MAIL\\BOB"},      // ".." takes the one before
    {"C:\\MAIL\\JSMITH\\..\\..\\WINDOWS", "C:\\WINDOWS"},
    {"C:\\MAIL\\..\\..\\..\\WINDOWS", "C:\\WINDOWS"},   // never above the root
    {"C:\\..", "C:"},
    {"C:..", nullptr},   // drive-relative
    {"C:MAIL", nullptr},
    {"\\MAIL\\JSMITH", nullptr},   // on the current drive
    {"MAIL\\JSMITH", nullptr},     // relative
    {"..\\WINDOWS", nullptr},
    {"1:\\MAIL", nullptr},   // no drive letter
    {"", nullptr},
    {"C:\\...\\X", "C:\\...\\X"},                         // three dots are a name here
    {"C:\\MAIL\\JSMITH..\\X", "C:\\MAIL\\JSMITH..\\X"},   // dots inside a name stay
};

class PlainPath : public DosFixture {};

TEST_F(PlainPath, TableOfForms)
{
    for (const PlainCase& c : kCases) {
        char out[64];
        std::memset(out, '#', sizeof out);
        const bool made = plat::PlainDosPath(c.path, out, sizeof out);
        if (c.plain == nullptr) {
            EXPECT_FALSE(made) << c.path << ": expected no plain form, got \"" << out << "\"";
            EXPECT_EQ(out[0], '\0') << c.path << ": expected an empty result";
        } else {
            ASSERT_TRUE(made) << c.path << ": expected \"" << c.plain << "\", got none";
            EXPECT_STREQ(out, c.plain) << c.path;
        }
    }
}

// The file layer itself must open the same file under both spellings.
TEST_F(PlainPath, OpensWhatThePathOpens)
{
    std::filesystem::create_directories(DriveC() + "/MAIL/JSMITH");
    std::filesystem::create_directories(DriveC() + "/MAIL/BOB");
    std::filesystem::create_directories(DriveC() + "/WINDOWS");
    for (const PlainCase& c : kCases) {
        char out[64];
        if (c.plain == nullptr || !plat::PlainDosPath(c.path, out, sizeof out))
            continue;
        std::string given;
        std::string plain;
        const int givenError = plat::DosToHost(c.path, given);
        const int plainError = plat::DosToHost(out, plain);
        EXPECT_EQ(givenError, plainError) << c.path;
        EXPECT_EQ(given, plain) << c.path << " and its plain form " << out;
    }
}

TEST_F(PlainPath, RefusesWhatDoesNotFit)
{
    struct Case {
        const char* path;
        size_t size;
        bool fits;
    } const cases[] = {
        {"C:\\MAIL", 8, true},   // 7 characters and the terminator
        {"C:\\MAIL", 7, false},
        {"C:\\MAIL\\X\\..", 8, true},   // the plain form is what must fit
        {"C:\\", 3, true},
        {"C:\\", 2, false},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(plat::PlainDosPath(c.path, out, c.size), c.fits) << c.path << " in " << c.size;
        if (!c.fits) {
            EXPECT_EQ(out[0], '\0') << c.path << " in " << c.size;
        }
    }
}

}
