// vlmadm check over a table of damaged stores and mailbox roots: each damage is found under
// its own code, a sound store is reported sound, and what cannot be looked at says so.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tools/vlmadm/json.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

class VlmadmCheck : public VlmadmTest {
public:
    // The damages of the table below work on the test through these.
    using VlmadmTest::directory_;
    using VlmadmTest::HostPathOnC;
    using VlmadmTest::Run;

    // Replaces the first `from` after `after` in the store's text.
    void ReplaceInStore(const std::string& after, const std::string& from, const std::string& to) const
    {
        EditStore([&](std::string text) {
            const size_t at = text.find(from, text.find(after));
            EXPECT_NE(at, std::string::npos) << from << " after " << after;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
            return text;
        });
    }

    // The host path of BOB's profile file, made by a key set through vlmadm.
    std::string BobsProfile()
    {
        EXPECT_EQ(Run({"profile", "set", "BOB", "Mail", "Colour", "blue"}).status, 0);
        for (auto& entry : std::filesystem::directory_iterator(HostPathOnC("C:\\MAIL\\BOB")))
            if (entry.path().extension() == ".PRF")
                return entry.path().string();
        ADD_FAILURE() << "BOB has no profile file";
        return {};
    }
    std::string StorePath() const { return HostPathOnC("C:\\MAIL\\VLMSECUR.INI"); }

    std::string ReadStore() const
    {
        std::ifstream file(StorePath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Changes the store's text by hand, as a person with an editor would, and puts its
    // permissions back.
    void EditStore(const std::function<std::string(const std::string&)>& edit) const
    {
        struct stat status {};
        ASSERT_EQ(stat(StorePath().c_str(), &status), 0);
        const std::string text = edit(ReadStore());
        chmod(StorePath().c_str(), 0644);
        std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << text;
        chmod(StorePath().c_str(), status.st_mode & 07777);
    }

    void AppendToStore(const std::string& lines) const
    {
        EditStore([&](const std::string& text) { return text + lines; });
    }

    // The codes of the findings of a --json run, in the order reported.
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

std::string Joined(const std::vector<std::string>& codes)
{
    std::string text;
    for (const std::string& code : codes)
        text += (text.empty() ? "" : " ") + code;
    return text.empty() ? "(none)" : text;
}

using Damage = std::function<void(VlmadmCheck&)>;

struct DamageCase {
    const char* what;
    Damage damage;
    std::vector<std::string> codes;   // expected, in the order reported
};

}

TEST_F(VlmadmCheck, EachDamageIsFoundWithItsCode)
{
    // Each case starts from a sound store: SYSADMIN, BOB and CAROL with their mailboxes.
    const DamageCase cases[] = {
        {"nothing: a sound store", [](VlmadmCheck&) {}, {}},
        {"a line that is no setting",
         [](VlmadmCheck& t) { t.AppendToStore("this line means nothing\r\n"); },
         {"not-a-setting"}},
        {"a key before the first section",
         [](VlmadmCheck& t) { t.EditStore([](const std::string& s) { return "Stray=1\r\n" + s; }); },
         {"not-a-setting"}},
        {"a second section of a user, in other letter case",
         [](VlmadmCheck& t) { t.AppendToStore("[bob]\r\nComment=hidden behind the first\r\n"); },
         {"duplicate-section"}},
        {"a section with a mailbox under a name that is no user name",
         [](VlmadmCheck& t) { t.AppendToStore("[J.Smith]\r\nMailBox=C:\\MAIL\\BOB\\\r\n"); },
         {"invalid-user-name"}},
        // A section without a mailbox is a section of settings, whatever its name.
        {"a settings section with a name that is no user name",
         [](VlmadmCheck& t) { t.AppendToStore("[Site Settings]\r\nColour=blue\r\n"); },
         {}},
        {"a user's mailbox directory removed",
         [](VlmadmCheck& t) { std::filesystem::remove_all(t.HostPathOnC("C:\\MAIL\\BOB")); },
         {"mailbox-missing"}},
        {"a user's mailbox that is a file",
         [](VlmadmCheck& t) {
             std::filesystem::remove_all(t.HostPathOnC("C:\\MAIL\\BOB"));
             std::ofstream(t.HostPathOnC("C:\\MAIL\\BOB")) << "not a directory";
         },
         {"mailbox-missing"}},
        {"a directory of the root that no user has",
         [](VlmadmCheck& t) { std::filesystem::create_directory(t.HostPathOnC("C:\\MAIL\\OLDUSER")); },
         {"mailbox-orphan"}},
        // The directory names differ in letter case and backslashes; it is one directory.
        {"two users with one mailbox",
         [](VlmadmCheck& t) {
             t.EditStore([](std::string s) {
                 const std::string from = "MailBox=C:\\MAIL\\CAROL\\";
                 s.replace(s.find(from), from.size(), "MailBox=c:\\mail\\bob");
                 return s;
             });
             std::filesystem::remove_all(t.HostPathOnC("C:\\MAIL\\CAROL"));
         },
         {"mailbox-shared"}},
        // Through drive Z:, the host's root, BOB's very directory under another path.
        {"a mailbox named by another drive that is another user's",
         [](VlmadmCheck& t) {
             std::string path = t.HostPathOnC("C:\\MAIL\\BOB");
             for (char& c : path)
                 c = c == '/' ? '\\' : c;
             t.AppendToStore("[DAVE]\r\nMailBox=Z:" + path + "\\\r\n");
         },
         {"mailbox-shared"}},
        // POSTMASTER without a mailbox of its own uses SYSADMIN's: documented, not damage.
        {"POSTMASTER borrowing SYSADMIN's mailbox",
         [](VlmadmCheck& t) { t.AppendToStore("[POSTMASTER]\r\nComment=the post office\r\n"); },
         {}},
        // Given explicitly, the same directory is shared: deleting POSTMASTER would take it.
        {"POSTMASTER naming SYSADMIN's mailbox itself",
         [](VlmadmCheck& t) { t.AppendToStore("[POSTMASTER]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\n"); },
         {"mailbox-shared"}},
        {"a Profile value naming a file that is gone",
         [](VlmadmCheck& t) {
             ASSERT_EQ(t.Run({"profile", "set", "BOB", "Mail", "Colour", "blue"}).status, 0);
             for (auto& entry : std::filesystem::directory_iterator(t.HostPathOnC("C:\\MAIL\\BOB")))
                 if (entry.path().extension() == ".PRF")
                     std::filesystem::remove(entry.path());
         },
         {"profile-missing"}},
        {"a profile key naming a data file that is not there",
         [](VlmadmCheck& t) {
             ASSERT_EQ(t.Run({"profile", "set", "BOB", "Mail", "Signature", "5F1A2B3C.DAT"}).status, 0);
             ASSERT_EQ(t.Run({"profile", "set", "BOB", "Mail", "Note", "not a data file"}).status, 0);
         },
         {"data-file-missing"}},
        // The last section is CAROL's: the entries below are hers. The library looks paths
        // up in their plain form, so none of these is ever found.
        {"rights entries written otherwise than in plain form",
         [](VlmadmCheck& t) {
             t.AppendToStore("C:\\MAIL\\CAROL\\..\\BOB=R\r\n"   // ".." in it
                             "C:/MAIL=R\r\n"                    // "/" for "\"
                             "C:\\MAIL\\\\CAROL=RC\r\n"         // a doubled separator
                             "C:\\MAIL\\CAROL\\=RC\r\n"         // a trailing separator
                             "C:MAIL=R\r\n");                   // relative: no plain form
         },
         {"rights-path-not-plain", "rights-path-not-plain", "rights-path-not-plain",
          "rights-path-not-plain", "rights-path-not-plain"}},
        // Keys match without regard to case: these are found, whatever their spelling.
        {"rights entries in plain form, in any letter case",
         [](VlmadmCheck& t) { t.AppendToStore("C:\\MAIL=R\r\nc:\\mail\\carol=RC\r\nD:=R\r\n"); },
         {}},
        // --- What makes the store damaged, each under its own code ---
        // Zeros where SYSADMIN's password began, as a crash leaves them: the value as it
        // stands is no stored form either.
        {"NUL bytes at the start of SYSADMIN's password",
         [](VlmadmCheck& t) { t.ReplaceInStore("[SYSADMIN]", "Password=", "Password=" + std::string(8, '\0')); },
         {"nul-bytes", "bad-stored-password"}},
        {"a control byte in a comment",
         [](VlmadmCheck& t) { t.ReplaceInStore("[BOB]", "Comment=", "Comment=\x07"); },
         {"control-bytes"}},
        {"SYSADMIN's Password line gone, as a store cut short leaves it",
         [](VlmadmCheck& t) {
             t.EditStore([](std::string text) {
                 const size_t at = text.find("Password=");
                 text.erase(at, text.find("\r\n", at) + 2 - at);
                 return text;
             });
         },
         {"admin-password-missing"}},
        {"a stored form cut short", [](VlmadmCheck& t) { t.ReplaceInStore("[BOB]", "Password=", "Password=PFOAOD"); }, {"bad-stored-password"}},
        // --- Mailboxes the library cannot take, and links ---
        {"a MailBox that is no full path",
         [](VlmadmCheck& t) { t.AppendToStore("[DAVE]\r\nMailBox=MAIL\\DAVE\r\n"); },
         {"mailbox-unusable"}},
        {"a MailBox of 261 characters",
         [](VlmadmCheck& t) { t.AppendToStore("[DAVE]\r\nMailBox=C:\\" + std::string(257, 'M') + "\\\r\n"); },
         {"mailbox-unusable"}},
        {"a user's mailbox that is a link out of the root",
         [](VlmadmCheck& t) {
             std::filesystem::remove_all(t.HostPathOnC("C:\\MAIL\\BOB"));
             std::filesystem::create_directory(t.directory_ + "/elsewhere");
             std::filesystem::create_directory_symlink(t.directory_ + "/elsewhere", t.HostPathOnC("C:\\MAIL\\BOB"));
         },
         {"mailbox-link"}},
        {"a link in the mailbox root that no user names",
         [](VlmadmCheck& t) { std::filesystem::create_directory_symlink("/etc", t.HostPathOnC("C:\\MAIL\\EVIL")); },
         {"mailbox-link"}},
        {"a dangling link in the mailbox root",
         [](VlmadmCheck& t) { std::filesystem::create_symlink("/no/such/file", t.HostPathOnC("C:\\MAIL\\MAIL.NEW")); },
         {"mailbox-link"}},
        // A FIFO that a user made of his own profile is a finding, not a check that hangs.
        {"a profile file that is a FIFO",
         [](VlmadmCheck& t) {
             const std::string profile = t.BobsProfile();
             std::filesystem::remove(profile);
             ASSERT_EQ(mkfifo(profile.c_str(), 0600), 0);
         },
         {"profile-missing"}},
        {"a profile file that is a link",
         [](VlmadmCheck& t) {
             const std::string profile = t.BobsProfile();
             std::filesystem::remove(profile);
             std::filesystem::create_symlink("/etc/passwd", profile);
         },
         {"profile-missing"}},
        {"the store made writable and visible",
         [](VlmadmCheck& t) {
             t.EditStore([](const std::string& s) { return s; });
             chmod(t.StorePath().c_str(), 0644);
             removexattr(t.StorePath().c_str(), "user.DOSATTRIB");
         },
         {"store-attributes"}},
    };
    for (const DamageCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        TearDown();
        SetUp();
        MakeStore({"BOB", "CAROL"});
        entry.damage(*this);
        const Outcome outcome = Run({"check", "--json"});
        EXPECT_EQ(outcome.status, entry.codes.empty() ? 0 : 1) << Describe(outcome);
        EXPECT_EQ(Joined(Codes(outcome)), Joined(entry.codes)) << Describe(outcome);
    }
}

TEST_F(VlmadmCheck, FindingsNameTheLineAndTheTextRunSaysTheSame)
{
    MakeStore({"BOB"});
    AppendToStore("[Bob]\r\nComment=second\r\n");
    const Outcome json = Run({"check", "--json"});
    ASSERT_EQ(json.status, 1) << Describe(json);
    Json report;
    ASSERT_TRUE(JsonParser(json.out).Parse(report)) << Describe(json);
    ASSERT_EQ(report["findings"].items.size(), 1u) << json.out;
    const Json& finding = report["findings"].items[0];
    // SYSADMIN takes lines 1 to 4, BOB 5 to 8: the second [Bob] is line 9.
    EXPECT_EQ(finding["line"].number, 9u);
    EXPECT_EQ(finding["section"].text, "Bob");
    EXPECT_FALSE(report["sound"].boolean);
    EXPECT_EQ(report["store"].text, "C:\\MAIL\\VLMSECUR.INI");

    const Outcome text = Run({"check"});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("duplicate-section: line 9: [Bob] repeats the section of line 5"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("check: 1 finding in C:\\MAIL\\VLMSECUR.INI (2 users)"), std::string::npos)
        << text.out;
}

// The store keeps code page 1252; --json is UTF-8, and no byte of the store reaches the
// terminal as a control character.
TEST_F(VlmadmCheck, TextsOfTheStoreAreConverted)
{
    MakeStore({"BOB"});
    AppendToStore("[Caf\xE9]\r\nMailBox=C:\\MAIL\\BOB\\\r\n\x1b[2Jgone\r\n");
    const Outcome json = Run({"check", "--json"});
    EXPECT_EQ(json.status, 1) << Describe(json);
    Json report;
    ASSERT_TRUE(JsonParser(json.out).Parse(report)) << Describe(json);
    bool foundName = false;
    for (const Json& finding : report["findings"].items)
        foundName = foundName || finding["section"].text == "Caf\xC3\xA9";
    EXPECT_TRUE(foundName) << "expected the section name in UTF-8, got:\n"
                           << json.out;
    const Outcome text = Run({"check"});
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << "an escape reached the terminal:\n"
                                                        << text.out;
}

TEST_F(VlmadmCheck, AttributesAreSetOnlyWhenAskedTo)
{
    MakeStore();
    chmod(StorePath().c_str(), 0644);
    removexattr(StorePath().c_str(), "user.DOSATTRIB");
    // The library's reads during the check would protect the store again; the check
    // leaves it as it found it.
    EXPECT_EQ(Run({"check"}).status, 1);
    struct stat status {};
    ASSERT_EQ(stat(StorePath().c_str(), &status), 0);
    EXPECT_NE(status.st_mode & 0200, 0u) << "a plain check must not change the attributes";

    const Outcome repaired = Run({"check", "--repair-attributes", "--json"});
    EXPECT_EQ(repaired.status, 0) << Describe(repaired);
    Json report;
    ASSERT_TRUE(JsonParser(repaired.out).Parse(report)) << Describe(repaired);
    ASSERT_EQ(report["findings"].items.size(), 1u);
    EXPECT_TRUE(report["findings"].items[0]["repaired"].boolean);
    ASSERT_EQ(stat(StorePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0222, 0u) << "expected the store read-only after the repair";
    EXPECT_EQ(Run({"check"}).status, 0);
}

TEST_F(VlmadmCheck, WhatCannotBeLookedAtExitsWith2)
{
    // No mailbox root.
    Outcome outcome = Run({"check"});
    EXPECT_EQ(outcome.status, 2) << Describe(outcome);
    EXPECT_NE(outcome.err.find("no mailbox root"), std::string::npos) << outcome.err;
    // A root without its store.
    MakeStore();
    chmod(StorePath().c_str(), 0644);
    std::filesystem::remove(StorePath());
    outcome = Run({"check", "--json"});
    EXPECT_EQ(outcome.status, 2) << Describe(outcome);
    Json report;
    ASSERT_TRUE(JsonParser(outcome.out).Parse(report)) << Describe(outcome);
    EXPECT_FALSE(report["ok"].boolean);
    // A FIFO under the store's name: said, not waited on.
    ASSERT_EQ(mkfifo(StorePath().c_str(), 0600), 0);
    outcome = Run({"check"});
    EXPECT_EQ(outcome.status, 2) << Describe(outcome);
    EXPECT_NE(outcome.err.find("no regular file"), std::string::npos) << outcome.err;
    std::filesystem::remove(StorePath());
    // A link under it.
    std::ofstream(directory_ + "/other.ini") << "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\r\n";
    std::filesystem::create_symlink(directory_ + "/other.ini", StorePath());
    outcome = Run({"check"});
    EXPECT_EQ(outcome.status, 2) << Describe(outcome);
    EXPECT_NE(outcome.err.find("symbolic link"), std::string::npos) << outcome.err;
    // No library.
    setenv("VLMDEF_LIBRARY", (directory_ + "/no-such-library.so").c_str(), 1);
    outcome = Run({"check"});
    unsetenv("VLMDEF_LIBRARY");
    EXPECT_EQ(outcome.status, 2) << Describe(outcome);
}

}
