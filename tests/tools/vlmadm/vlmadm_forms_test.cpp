// vlmadm over the line forms of a store and over damaged stores: every line form lists,
// checks and deletes alike; no damaged store lets a user be added or SYSADMIN's password be
// set without a login, and check names each damage.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vlmadm/json.h"
#include "tools/vlmadm/store_check.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

class VlmadmForms : public VlmadmTest {
protected:
    std::string StorePath() const { return HostPathOnC("C:\\MAIL\\VLMSECUR.INI"); }

    // Replaces the store by `text`, read-only and hidden as the library keeps it.
    void PutStore(const std::string& text) const
    {
        chmod(StorePath().c_str(), 0644);
        std::filesystem::remove(StorePath());
        std::ofstream(StorePath(), std::ios::binary) << text;
        chmod(StorePath().c_str(), 0444);
        setxattr(StorePath().c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    }

    // SYSADMIN's stored form as MakeStore wrote it.
    std::string AdminForm() const
    {
        const std::string text = ReadText(StorePath());
        const size_t at = text.find("Password=") + 9;
        return text.substr(at, text.find("\r\n", at) - at);
    }

    std::vector<std::string> Codes(const Outcome& outcome) const
    {
        Json json;
        EXPECT_TRUE(JsonParser(outcome.out).Parse(json)) << Describe(outcome);
        std::vector<std::string> codes;
        for (const Json& finding : json["findings"].items)
            codes.push_back(finding["code"].text);
        return codes;
    }
};

struct Form {
    const char* what;
    std::string mark;                // before the first line
    std::vector<std::string> ends;   // taken in turn
    bool lastLineEnds;
};

// The store of SYSADMIN, JSmith with a rights entry, and EVE, who has SYSADMIN's mailbox,
// in a line form. SYSADMIN's header is the first line: a byte-order mark stands before it.
std::string InForm(const Form& form, const std::string& adminForm)
{
    const std::vector<std::string> lines = {
        "[SYSADMIN]", "MailBox=C:\\MAIL\\SYSADMIN\\", "Comment=", "Password=" + adminForm, "; a comment",
        "[JSmith]", "MailBox=C:\\MAIL\\JSMITH\\", "Comment=", "Password=", "C:\\MAIL=R", "",
        "[EVE]", "MailBox=C:\\MAIL\\SYSADMIN\\", "Comment=", "Password="};
    std::string text = form.mark;
    for (size_t line = 0; line < lines.size(); ++line) {
        text += lines[line];
        if (line + 1 < lines.size() || form.lastLineEnds)
            text += form.ends[line % form.ends.size()];
    }
    return text;
}

}

TEST_F(VlmadmForms, EveryLineFormListsChecksAndDeletesAlike)
{
    MakeStore();
    const std::string adminForm = AdminForm();
    std::filesystem::create_directory(HostPathOnC("C:\\MAIL\\JSMITH"));
    const Form forms[] = {
        {"CR LF", "", {"\r\n"}, true},
        {"LF", "", {"\n"}, true},
        {"CR alone", "", {"\r"}, true},
        {"a byte-order mark, CR LF", "\xEF\xBB\xBF", {"\r\n"}, true},
        {"a byte-order mark, CR alone", "\xEF\xBB\xBF", {"\r"}, true},
        {"mixed", "", {"\r\n", "\n", "\r"}, true},
        {"CR alone, no end to the last line", "", {"\r"}, false},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        PutStore(InForm(form, adminForm));
        const Outcome list = Run({"user", "list", "--json"});
        ASSERT_EQ(list.status, 0) << Describe(list);
        Json users;
        ASSERT_TRUE(JsonParser(list.out).Parse(users)) << Describe(list);
        std::vector<std::string> sections;
        for (const Json& entry : users["users"].items)
            sections.push_back(entry["section"].text);
        EXPECT_EQ(sections, (std::vector<std::string>{"SYSADMIN", "JSmith", "EVE"}));
        // EVE's mailbox is SYSADMIN's: that, and only that, is found.
        const Outcome check = Run({"check", "--json"});
        EXPECT_EQ(check.status, 1) << Describe(check);
        EXPECT_EQ(Codes(check), (std::vector<std::string>{"mailbox-shared"})) << Describe(check);
        const Outcome rights = Run({"--password-file", adminPassword_, "rights", "list", "JSmith"});
        EXPECT_EQ(rights.status, 0) << Describe(rights);
        EXPECT_NE(rights.out.find("C:\\MAIL"), std::string::npos) << Describe(rights);
        // Deleting EVE leaves SYSADMIN's mailbox.
        const Outcome deleted = Run({"--password-file", adminPassword_, "user", "delete", "EVE", "--yes"});
        EXPECT_EQ(deleted.status, 0) << Describe(deleted);
        EXPECT_TRUE(std::filesystem::is_directory(HostPathOnC("C:\\MAIL\\SYSADMIN"))) << "deleting EVE took SYSADMIN's mailbox";
        EXPECT_EQ(Run({"user", "show", "EVE"}).status, 1);
    }
}

// No damaged store opens the door: a user added, or SYSADMIN's password set, with no login
// (vlmadm asks for none when the library lets it go without). check names the damage.
TEST_F(VlmadmForms, NoDamagedStoreLetsAnyoneInAndCheckNamesTheDamage)
{
    MakeStore({"BOB"});
    const std::string form = AdminForm();
    const std::string admin = "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nComment=\r\n";
    const std::string bob = "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nComment=\r\nPassword=\r\n";
    const std::string newPassword = WriteFile("new.pw", "Intrud3r\n");
    struct Row {
        const char* what;
        std::string store;
        std::vector<std::string> codes;   // of check, in order
    } const rows[] = {
        {"eight NUL bytes at the start of SYSADMIN's password", admin + "Password=" + std::string(8, '\0') + form + "\r\n" + bob, {"nul-bytes", "bad-stored-password"}},
        {"a control byte", admin + "Password=" + form + "\r\n" + bob + "Comment=\x1b[2J\r\n", {"control-bytes"}},
        {"cut before SYSADMIN's Password", admin + bob, {"admin-password-missing"}},
        // What the cut took away leaves the mailboxes without their users.
        {"cut right behind SYSADMIN's header", "[SYSADMIN]\r\n", {"admin-password-missing", "mailbox-orphan", "mailbox-orphan"}},
        {"cut inside SYSADMIN's password", admin + "Password=" + form.substr(0, 10), {"bad-stored-password", "mailbox-orphan"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PutStore(row.store);
        const Outcome added = Run({"user", "add", "INTRUDER", "--no-password"});
        EXPECT_NE(added.status, 0) << Describe(added);
        const Outcome passwd = Run({"user", "passwd", "SYSADMIN", "--new-password-file", newPassword});
        EXPECT_NE(passwd.status, 0) << Describe(passwd);
        const Outcome rightPassword = Run({"--password-file", adminPassword_, "login"});
        EXPECT_NE(rightPassword.status, 0) << "a login into a damaged store: " << Describe(rightPassword);
        EXPECT_EQ(ReadText(StorePath()), row.store) << "the store was written";
        EXPECT_FALSE(std::filesystem::exists(HostPathOnC("C:\\MAIL\\INTRUDER")));
        const Outcome check = Run({"check", "--json"});
        EXPECT_EQ(check.status, 1) << Describe(check);
        EXPECT_EQ(Codes(check), row.codes) << Describe(check);
    }
}

// A store of comments, or of keys before any section, is an empty store: as a new one, it
// is there to be set up.
TEST_F(VlmadmForms, StoreWithoutSectionsIsAnEmptyStore)
{
    MakeStore();
    for (const std::string& store : {std::string("; only a comment"), std::string("MailBox=C:\\MAIL\\\r\nPassword=\r\n")}) {
        SCOPED_TRACE(store);
        PutStore(store);
        const Outcome list = Run({"user", "list"});
        EXPECT_EQ(list.status, 0) << Describe(list);
        EXPECT_EQ(list.out, "");
        const Outcome added = Run({"user", "add", "SYSADMIN", "--new-password-file", adminPassword_});
        EXPECT_EQ(added.status, 0) << Describe(added);
        EXPECT_EQ(Run({"--password-file", adminPassword_, "login"}).status, 0);
    }
}

// A user whose mailbox path is longer than the 260 characters of a path is no user: vlmadm
// shows none, and check says why.
TEST_F(VlmadmForms, MailboxOf261CharactersIsNoUser)
{
    MakeStore();
    const std::string text = ReadText(StorePath());
    for (size_t length : {260u, 261u, 300u}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        const std::string mailbox = "C:\\" + std::string(length - 4, 'M') + "\\";
        PutStore(text + "[LONG]\r\nMailBox=" + mailbox + "\r\nComment=\r\nPassword=\r\n");
        const Outcome shown = Run({"user", "show", "LONG"});
        const Outcome check = Run({"check", "--json"});
        if (length <= 260) {
            EXPECT_EQ(shown.status, 0) << Describe(shown);
            EXPECT_EQ(Codes(check), (std::vector<std::string>{"mailbox-missing"})) << Describe(check);
        } else {
            EXPECT_EQ(shown.status, 1) << Describe(shown);
            EXPECT_EQ(Codes(check), (std::vector<std::string>{"mailbox-unusable"})) << Describe(check);
        }
    }
}

}
