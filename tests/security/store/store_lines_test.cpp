// Every line scan of the store and every keyed read over one table of line forms: a store
// written with CR LF, LF or CR alone, with a UTF-8 byte-order mark, with blanks before its
// lines, mixed, or without an end to its last line reads alike everywhere. The scans are
// EnumUsers, FindCanonicalName (through GetUserInfo's Name), FindUserById,
// EnumAccessRights and the shared-mailbox test of a deletion; the keyed reads are
// ReadStoreKey, LookUpMailbox (GetMailboxDir), ReadStoredPassword and GetUserInfo.
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "security/admin/mailbox_directory.h"
#include "security/rights/rights.h"
#include "security/session/session.h"
#include "security/store/store_fixture.h"
#include "security/userinfo/userinfo.h"

namespace {

using vlmtest::StoreFixture;

// SYSADMIN, JSmith with an identifier and a rights entry, and EVE, who has SYSADMIN's
// mailbox: deleting her must leave it. SYSADMIN's header is the first line, so that a
// byte-order mark stands right before it.
const std::vector<std::string> kLines = {
    "[SYSADMIN]",
    "MailBox=C:\\MAIL\\SYSADMIN\\",
    "Password=",
    "; a comment",
    "[JSmith]",
    "MailBox=C:\\MAIL\\JSMITH\\",
    "Uid=0x1F4",
    "C:\\MAIL=R",
    "",
    "[EVE]",
    "MailBox=C:\\MAIL\\SYSADMIN\\",
    "Password=",
};

struct LineForm {
    const char* what;
    std::string byteOrderMark;       // before the first line
    std::vector<std::string> ends;   // line ends, taken in turn
    std::string indent;              // before every line
    bool lastLineEnds;               // the last line has its end
};

const LineForm kForms[] = {
    {"CR LF", "", {"\r\n"}, "", true},
    {"LF", "", {"\n"}, "", true},
    {"CR alone", "", {"\r"}, "", true},
    {"a byte-order mark, CR LF", "\xEF\xBB\xBF", {"\r\n"}, "", true},
    {"a byte-order mark, CR alone", "\xEF\xBB\xBF", {"\r"}, "", true},
    {"a byte-order mark, LF", "\xEF\xBB\xBF", {"\n"}, "", true},
    {"CR LF, LF and CR mixed", "", {"\r\n", "\n", "\r"}, "", true},
    {"blanks before every line", "", {"\r\n"}, " \t", true},
    {"no end to the last line", "", {"\r\n"}, "", false},
    {"CR alone, no end to the last line", "\xEF\xBB\xBF", {"\r"}, "", false},
};

std::string StoreText(const LineForm& form)
{
    std::string text = form.byteOrderMark;
    for (size_t line = 0; line < kLines.size(); ++line) {
        text += form.indent + kLines[line];
        if (line + 1 < kLines.size() || form.lastLineEnds)
            text += form.ends[line % form.ends.size()];
    }
    return text;
}

std::vector<std::string> gNames;                     // what EnumUsers reported
std::vector<std::pair<std::string, WORD>> gRights;   // what EnumAccessRights reported

WORD CollectName(LPCSTR name, DWORD)
{
    gNames.emplace_back(name);
    return 1;
}

WORD CollectRight(WORD, WORD grant, LPCSTR path, DWORD)
{
    gRights.emplace_back(path, grant);
    return 1;
}

class StoreLines : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        std::filesystem::create_directories(Host("MAIL/SYSADMIN"));
        std::filesystem::create_directories(Host("MAIL/JSMITH"));
    }
};

TEST_F(StoreLines, EveryScanAndEveryKeyedReadReadsEachLineFormAlike)
{
    for (const LineForm& form : kForms) {
        SCOPED_TRACE(form.what);
        WriteStore(StoreText(form));
        EXPECT_EQ(vlm::CurrentStoreDamage(), vlm::StoreDamage::None);

        // The keyed reads.
        char value[64] = "";
        EXPECT_EQ(vlm::ReadStoreKey("jsmith", "Uid", "", value, sizeof value), 5);
        EXPECT_STREQ(value, "0x1F4");
        char mailbox[VLM_USERINFO_MAILBOX_SIZE] = "";
        EXPECT_EQ(vlm::GetMailboxDir("SYSADMIN", mailbox, sizeof mailbox), VLM_OK);
        EXPECT_STREQ(mailbox, "C:\\MAIL\\SYSADMIN\\");
        EXPECT_EQ(vlm::ReadStoredPassword("SYSADMIN", value, sizeof value), 0);
        VLM_USERINFO record{};
        ASSERT_EQ(vlm::GetUserInfo("jsmith", &record, sizeof record), VLM_OK);
        EXPECT_STREQ(record.Name, "JSmith");   // the canonical name: a scan of the headers
        EXPECT_STREQ(record.MailBox, "C:\\MAIL\\JSMITH\\");
        const DWORD uid = record.Uid;   // the record is packed: read by value
        EXPECT_EQ(uid, 0x1F4u);

        // The scans.
        gNames.clear();
        EXPECT_EQ(vlm::EnumUsers(CollectName, 0), VLM_OK);
        EXPECT_EQ(gNames, (std::vector<std::string>{"SYSADMIN", "JSmith", "EVE"}));
        VLM_USERINFO found{};
        ASSERT_EQ(vlm::FindUserById(0x1F4, 0xFFFFFFFF, &found, sizeof found), VLM_OK);
        EXPECT_STREQ(found.Name, "JSmith");
        const DWORD admin = vlm::AddSession("SYSADMIN", 1, 0);
        ASSERT_NE(admin, 0u);
        gRights.clear();
        EXPECT_EQ(vlm::EnumAccessRights(admin, "jsmith", CollectRight, 0), VLM_OK);
        EXPECT_EQ(gRights, (std::vector<std::pair<std::string, WORD>>{{"C:\\MAIL", VLM_RIGHT_R}}));
        EXPECT_FALSE(vlm::MailboxMayBeRemoved("EVE", "C:\\MAIL\\SYSADMIN\\")) << "EVE shares SYSADMIN's mailbox";
        EXPECT_TRUE(vlm::MailboxMayBeRemoved("JSmith", "C:\\MAIL\\JSMITH\\"));
        EXPECT_EQ(vlm::SetUserInfo(admin, "EVE", nullptr, 0), VLM_OK);
        EXPECT_TRUE(std::filesystem::is_directory(Host("MAIL/SYSADMIN"))) << "deleting EVE took SYSADMIN's mailbox";
        EXPECT_EQ(vlm::GetUserInfo("EVE", nullptr, 0), VLM_ERR_USER);
        vlm::RemoveSession(admin);
    }
}

}
