// Paths are judged as the file layer will open them: CheckAccess, CheckAccessById and
// SetAccessRights bring a path to its plain form before any rights entry is looked up,
// so that ".." cannot climb out of a granted directory and "/" separates as "\" does.
#include <string>

#include "security/store/store_fixture.h"
#include "security/rights/rights.h"

namespace {

using vlmtest::StoreFixture;

struct FormCase {
    WORD rights;
    const char* path;
    WORD expected;
    const char* why;
};

// JSmith may read and change his own mailbox and nothing else; D:\PUB is all his.
class PathForms : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        MakeUser("JSmith", "C:\\MAIL\\JSMITH\\", "0x1F4", "0x64");
        MakeUser("Bob", "C:\\MAIL\\BOB\\");
        SetStoreKey("JSmith", "C:\\MAIL\\JSMITH", "RCM");
        SetStoreKey("JSmith", "C:\\MAIL", "");
        SetStoreKey("JSmith", "D:\\PUB", "RCOADML");
        WriteHostFile("MAIL/JSMITH/F.TXT", "x");
        SetStoreKey("JSmith", "C:\\MAIL\\JSMITH\\F.TXT", "L");
    }
};

const FormCase kForms[] = {
    {VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\INBOX", VLM_OK, "plain"},
    {VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\..\\..\\WINDOWS", VLM_ERR_DENIED, "'..' leaves the mailbox"},
    {VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\..\\BOB", VLM_ERR_DENIED, "'..' into another's mailbox"},
    {VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\..\\..\\..\\..\\MAIL\\JSMITH\\X", VLM_OK,
     "'..' beyond the root stays at the root"},
    {VLM_RIGHT_R, "C:\\MAIL\\BOB\\..\\JSMITH\\X", VLM_OK, "'..' back into the mailbox"},
    {VLM_RIGHT_R, "C:/MAIL/JSMITH/x", VLM_OK, "'/' separates as '\\' does"},
    {VLM_RIGHT_R, "C:\\MAIL/JSMITH\\x", VLM_OK, "mixed separators"},
    {VLM_RIGHT_R, "C:\\\\MAIL\\\\JSMITH", VLM_OK, "repeated separators"},
    {VLM_RIGHT_R, "C:\\MAIL\\.\\JSMITH\\.", VLM_OK, "'.' names the directory it stands in"},
    {VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\", VLM_OK, "a trailing backslash"},
    {VLM_RIGHT_R, "C:\\MAIL\\", VLM_ERR_DENIED, "a trailing backslash on a denied entry"},
    {VLM_RIGHT_R, "c:\\mail\\jsmith\\x", VLM_OK, "a drive letter in lower case"},
    {VLM_RIGHT_R, "d:\\pub\\..\\pub\\x", VLM_OK, "another drive"},
    {VLM_RIGHT_R, "D:\\PUB\\..", VLM_ERR_DENIED, "'..' to the drive's root, which has no entry"},
    {VLM_RIGHT_L, "C:\\MAIL\\JSMITH\\F.TXT", VLM_ERR_DENIED, "L on a file: its directory decides"},
    {VLM_RIGHT_L, "C:/MAIL/JSMITH/./F.TXT", VLM_ERR_DENIED, "L on a file spelt otherwise: the same"},
    {VLM_RIGHT_L | VLM_RIGHT_R, "C:\\MAIL\\X\\..\\JSMITH\\F.TXT", VLM_OK, "L and R on the file"},
    {VLM_RIGHT_R, "MAIL\\JSMITH", VLM_ERR_DENIED, "a relative path names no entry"},
    {VLM_RIGHT_R, "C:MAIL\\JSMITH", VLM_ERR_DENIED, "a drive-relative path names no entry"},
    {VLM_RIGHT_C, "MailBox", VLM_ERR_DENIED, "a key that is no rights entry (its value holds C)"},
};

TEST_F(PathForms, CheckAccessJudgesThePlainForm)
{
    const DWORD session = Session("JSmith");
    for (const FormCase& c : kForms) {
        const WORD got = vlm::CheckAccess(session, c.rights, c.path);
        EXPECT_EQ(got, c.expected) << c.why << ": " << c.path << ": expected " << c.expected
                                   << ", got " << got;
    }
}

TEST_F(PathForms, CheckAccessByIdJudgesThePlainForm)
{
    for (const FormCase& c : kForms) {
        const WORD got = vlm::CheckAccessById(0x1F4, 0x64, c.rights, c.path);
        EXPECT_EQ(got, c.expected) << c.why << ": " << c.path << ": expected " << c.expected
                                   << ", got " << got;
    }
}

// The 260-character limit is on the path as given, not on its shorter plain form.
TEST_F(PathForms, LengthLimitIsOnThePathAsGiven)
{
    const DWORD session = Session("JSmith");
    std::string longest = "C:\\MAIL\\JSMITH";
    while (longest.size() + 3 <= 260)
        longest += "\\.\\";
    longest.resize(260, '.');
    const std::string tooLong = longest + "\\";
    EXPECT_EQ(vlm::CheckAccess(session, VLM_RIGHT_R, longest.c_str()), VLM_OK) << longest.size();
    EXPECT_EQ(vlm::CheckAccess(session, VLM_RIGHT_R, tooLong.c_str()), VLM_ERR_TOO_LONG);
    EXPECT_EQ(vlm::CheckAccessById(0x1F4, 0x64, VLM_RIGHT_R, tooLong.c_str()), VLM_ERR_TOO_LONG);
}

// An entry is written under the plain form of its path, so that CheckAccess finds it.
TEST_F(PathForms, SetAccessRightsStoresThePlainForm)
{
    const DWORD admin = Session("SYSADMIN");
    MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
    struct Case {
        const char* given;
        const char* stored;   // the key written, or nullptr when refused with 11
    } const cases[] = {
        {"C:\\DATA\\..\\SHARED", "C:\\SHARED"},
        {"C:\\DATA\\.\\X", "C:\\DATA\\X"},
        {"c:\\DATA\\\\Y", "C:\\DATA\\Y"},
        {"C:\\DATA\\..", "C:"},
        {"C:\\..\\..", "C:"},
        {"C:", "C:"},
        {"C:\\DATA", "C:\\DATA"},
        {"C:/DATA", nullptr},   // the entry's own rules stay as they are
        {"C:\\DATA\\", nullptr},
        {"C:DATA", nullptr},
    };
    for (const Case& c : cases) {
        vlm::WriteStoreKey("Bob", nullptr, nullptr);
        const WORD got = vlm::SetAccessRights(admin, "Bob", 0, VLM_RIGHT_R, c.given);
        if (c.stored == nullptr) {
            EXPECT_EQ(got, VLM_ERR_ARGUMENT) << c.given;
            continue;
        }
        ASSERT_EQ(got, VLM_OK) << c.given;
        EXPECT_EQ(StoreKey("Bob", c.stored), "R") << c.given << ": expected the key " << c.stored;
        if (std::string(c.given) != c.stored) {
            EXPECT_EQ(StoreKey("Bob", c.given), "<none>") << c.given << " was stored as given";
        }
    }
}

}
