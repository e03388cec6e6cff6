// vlmadm as a person or a script uses it: every command on a fresh prefix, the result codes
// as messages and exit statuses, --json, password files, the help texts, and a person at a
// UTF-8 terminal.
#include <iconv.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/vlmadm/json.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

// Parses stdout as one JSON document; fails the test when it is not one.
Json ParseOut(const Outcome& outcome)
{
    // The failed parse is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The caller then goes on with whatever the parser left in value, so one bad
    // answer can bring several failures; the first names the cause.
    Json value;
    EXPECT_TRUE(JsonParser(outcome.out).Parse(value)) << "expected JSON on stdout, got:\n"
                                                      << Describe(outcome);
    return value;
}

// An empty part is found in any text, so a table row whose message is "" checks the exit status
// alone.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Whether the text is well-formed UTF-8, as the C library's converter judges it.
bool IsValidUtf8(const std::string& text)
{
    // iconv_open takes the target set first and the source set second. The UTF-16 text it makes is
    // thrown away; what counts is whether the decoder gets through the input.
    iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    // iconv_open reports failure as -1 cast to its handle type, not as null. A system without this
    // converter therefore counts the text as not valid, and the test fails rather than passing
    // unchecked.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    // One byte of UTF-8 becomes at most two bytes of UTF-16, so four per byte is ample and a full
    // buffer cannot be mistaken for bad input. The 4 added keeps the buffer from being empty for
    // an empty text.
    std::string out(text.size() * 4 + 4, '\0');
    // iconv wants a pointer to non-const input although it does not write to it, hence the cast.
    // It moves this pointer and the counts, which is why they are separate variables.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* target = out.data();
    size_t targetLeft = out.size();
    // iconv returns -1 for a byte sequence that is not valid and also for one cut off at the end
    // of the text. Its other results are counts, so the comparison is with -1 and not with zero.
    const bool whole = iconv(converter, &in, &inLeft, &target, &targetLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(converter);
    return whole;
}

// Counts line ends, not lines: "a\nb" gives 1, and so does "a\n". A message that is expected to be
// one line must therefore end with its newline to pass a check for 1.
size_t LineCount(const std::string& text)
{
    size_t lines = 0;
    for (char character : text)
        lines += character == '\n' ? 1 : 0;
    return lines;
}

// --- Help and usage ---

class VlmadmHelp : public VlmadmTest {};

// Asks for help at each level: the bare program, a group, and a command within a group. No store
// or root is set up first, so help has to work on a prefix where nothing is configured.
TEST_F(VlmadmHelp, EveryGroupAndCommandHasHelp)
{
    struct Case {
        std::vector<std::string> words;
        const char* mustContain;   // a piece of text the help has to show
    };
    // The first row has no words and so runs plain "vlmadm --help"; the second reaches the global
    // options through the word help. The texts sought are short pieces, so the wording around them
    // may change without breaking the test.
    const Case cases[] = {
        {{}, "global options"},
        {{"help"}, "global options"},
        {{"root"}, "vlmadm root set"},
        {{"root", "show"}, "usage: vlmadm root show"},
        {{"root", "set"}, "example"},
        {{"root", "remove"}, "--yes"},
        {{"user"}, "vlmadm user passwd"},
        {{"user", "list"}, "usage: vlmadm user list"},
        {{"user", "show"}, "usage: vlmadm user show"},
        {{"user", "add"}, "--new-password-file"},
        {{"user", "change"}, "--no-single-user"},
        {{"user", "delete"}, "--yes"},
        {{"user", "passwd"}, "change-password dialog"},
        {{"login"}, "usage:"},
        {{"verify"}, "Exit status 0"},
        {{"rights"}, "vlmadm rights check"},
        {{"rights", "list"}, "example"},
        {{"rights", "set"}, "--remove"},
        {{"rights", "check"}, "--uid"},
        {{"profile", "get"}, "--number"},
        {{"profile", "set"}, "--delete"},
        {{"record", "show"}, "usage:"},
        {{"record", "set"}, "--postal-address"},
        {{"sessions"}, "--login"},
    };
    for (const Case& entry : cases) {
        std::vector<std::string> arguments = entry.words;
        // The option goes after the group and command words, so that it asks for the help of that
        // command. The copy made above leaves the table's own row as it is.
        arguments.push_back("--help");
        const Outcome outcome = Run(arguments);
        // The words are joined only for the failure messages, so that a failing row can be run
        // again by hand from the test's output.
        std::string words;
        for (const std::string& word : entry.words)
            words += word + " ";
        EXPECT_EQ(outcome.status, 0) << "vlmadm " << words << "--help: " << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.out, entry.mustContain))
            << "vlmadm " << words << "--help: expected \"" << entry.mustContain << "\", got:\n"
            << outcome.out;
    }
}

// The rows walk down the parse of a command line: no word at all, an unknown first word, a group
// without a command, an unknown command in a group, a wrong count of arguments, and then faults in
// the options.
TEST_F(VlmadmHelp, UsageErrorsExitWith64AndSayWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // "--user" stands last on its line, so there is no word left to be its value. "--json=yes" is
    // the opposite case, a switch that is given a value. The last row leaves out both the rights
    // and --remove, of which the command needs one.
    const Case cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"user"}, "which command?"},
        {{"user", "frob"}, "unknown command 'frob'"},
        {{"user", "add"}, "wrong number of arguments"},
        {{"user", "show", "a", "b"}, "wrong number of arguments"},
        {{"user", "list", "--bogus"}, "unknown option --bogus"},
        {{"--user"}, "needs a value"},
        {{"user", "list", "--json=yes"}, "takes no value"},
        {{"rights", "set", "BOB", "C:\\MAIL"}, "either RIGHTS or --remove"},
    };
    for (const Case& entry : cases) {
        const Outcome outcome = Run(entry.arguments);
        EXPECT_EQ(outcome.status, 64) << Describe(outcome);
        // The reason has to be on stderr; text on stdout would not satisfy this check, so a script
        // that reads stdout is not handed an error as data.
        EXPECT_TRUE(Contains(outcome.err, entry.message))
            << "expected \"" << entry.message << "\" on stderr, got: " << outcome.err;
    }
}

// --- The mailbox root ---

class VlmadmRoot : public VlmadmTest {};

TEST_F(VlmadmRoot, FreshPrefixHasNoRootUntilOneIsSet)
{
    Outcome none = Run({"root", "show"});
    EXPECT_EQ(none.status, 8) << Describe(none);
    EXPECT_TRUE(Contains(none.err, "no mailbox root is configured (")) << none.err;
    EXPECT_TRUE(Contains(none.err, "(code 8)")) << "the message names the exit status: " << none.err;

    // Without a backslash at the end one is added; the library writes it upper case.
    Outcome set = Run({"root", "set", "c:\\mail"});
    // Stops here on failure, since the values read below mean nothing without a root.
    ASSERT_EQ(set.status, 0) << Describe(set);
    Outcome shown = Run({"root", "show", "--json"});
    ASSERT_EQ(shown.status, 0) << Describe(shown);
    const Json json = ParseOut(shown);
    EXPECT_EQ(json["root"].text, "C:\\MAIL\\");
    // The store's path is the root, with its added backslash, followed by the file name. A doubled
    // or missing backslash would show here.
    EXPECT_EQ(json["store"].text, "C:\\MAIL\\VLMSECUR.INI");
    // Setting the root makes the directory on the disk as well, and does not merely record its
    // name.
    EXPECT_TRUE(std::filesystem::is_directory(HostPathOnC("C:\\MAIL")));
}

TEST_F(VlmadmRoot, ErrorWithJsonGivesAnErrorObjectToo)
{
    // The same command as in the test before, now with --json: the failure has to be readable on
    // stdout as an object, and the exit status stays 8.
    const Outcome outcome = Run({"root", "show", "--json"});
    EXPECT_EQ(outcome.status, 8);
    const Json json = ParseOut(outcome);
    EXPECT_FALSE(json["ok"].boolean);
    EXPECT_EQ(json["error"]["code"].number, 8u) << "the exit status";
    EXPECT_EQ(json["error"]["result"].number, 12u) << "GetMailboxRoot's own code for no root";
    EXPECT_TRUE(Contains(json["error"]["message"].text, "no mailbox root"));
    EXPECT_TRUE(Contains(json["error"]["message"].text, "(code 8)"));
}

// One envelope for every --json answer: {"ok":true,...} for a result, {"ok":false,"error":
// {"code":STATUS,...}} for a failure, usage errors and a library that cannot be loaded
// included; and the message's code is the exit status.
TEST_F(VlmadmRoot, EveryJsonAnswerHasTheOneEnvelope)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // The rows share one prefix and their order matters. The second sets the root; without it
    // "root show", "user list" and the two commands for nobody would end with 8, for a missing
    // root, and not with the statuses given here.
    const Case cases[] = {
        {{"--version", "--json"}, 0},
        {{"root", "set", "C:\\MAIL\\", "--json"}, 0},
        {{"root", "show", "--json"}, 0},
        {{"user", "list", "--json"}, 0},
        {{"user", "show", "nobody", "--json"}, 1},
        {{"record", "set", "nobody", "--real-name", "X", "--json"}, 1},
        {{"--bogus", "--json"}, 64},
        {{"user", "add", "--json"}, 64},
        {{"user", "--json"}, 64},
        {{"frobnicate", "--json"}, 64},
        {{"rights", "set", "a", "C:\\X", "--json"}, 64},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments);
        std::string line;
        for (const std::string& word : c.arguments)
            line += word + " ";
        EXPECT_EQ(outcome.status, c.status) << line << Describe(outcome);
        const Json json = ParseOut(outcome);
        // ok has to agree with the exit status in both directions: true for 0, and false for 1 and
        // 64 alike.
        EXPECT_EQ(json["ok"].boolean, c.status == 0) << line << outcome.out;
        if (c.status != 0) {
            EXPECT_EQ(json["error"]["code"].number, static_cast<uint64_t>(c.status)) << line << outcome.out;
            EXPECT_FALSE(json["error"]["message"].text.empty()) << line << outcome.out;
        }
        // Exactly one newline, so that a script can read one answer as one line. An indented
        // object, or a second message on stdout, would raise the count.
        EXPECT_EQ(1, std::count(outcome.out.begin(), outcome.out.end(), '\n')) << line << "one line: " << outcome.out;
    }
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // find has to give 0, so the text must stand at the very start; a mere occurrence further on
    // is not enough.
    EXPECT_EQ(0u, version.out.find("vlmadm (VLMDEF) ")) << version.out;
}

TEST_F(VlmadmRoot, RefusesEmptyOrRelativeRootsAndNeedsConfirmationToRemove)
{
    // The two refusals differ in kind: an empty root counts as wrong usage and gives 64, while
    // "MAIL" is a word given properly whose value cannot be used, and gives 65.
    EXPECT_EQ(Run({"root", "set", ""}).status, 64);
    EXPECT_EQ(Run({"root", "set", "MAIL"}).status, 65);
    MakeStore();
    // No terminal to confirm: nothing is removed.
    const Outcome unconfirmed = Run({"--password-file", adminPassword_, "root", "remove"});
    // The password is right here, so the missing --yes is what stops the command. The check after
    // it makes sure that the store is still there, not just that the status is an error.
    EXPECT_EQ(unconfirmed.status, 64) << Describe(unconfirmed);
    EXPECT_TRUE(std::filesystem::exists(HostPathOnC("C:\\MAIL\\VLMSECUR.INI")));
    // Once SYSADMIN exists, moving the root needs its login.
    const Outcome refused = Run({"root", "set", "C:\\OTHER\\", "--password-file", WriteFile("bad.pw", "nope\n")});
    EXPECT_EQ(refused.status, 2) << Describe(refused);
    // With the right password and --yes the whole directory goes, mailboxes included, and the
    // root's entry goes too: "root show" then answers 8, as on a fresh prefix.
    const Outcome removed = Run({"--password-file", adminPassword_, "root", "remove", "--yes"});
    EXPECT_EQ(removed.status, 0) << Describe(removed);
    EXPECT_FALSE(std::filesystem::exists(HostPathOnC("C:\\MAIL")));
    EXPECT_EQ(Run({"root", "show"}).status, 8);
}

// A root that cannot be had is told as such, and nothing changes: WIN.INI keeps the old root
// (or none), and nothing of the new one is left on the disk.
TEST_F(VlmadmRoot, RootThatCannotBeMadeIsToldAndChangesNothing)
{
    // One root that cannot be had, with what must be true before and after. Null in plainFile or
    // absent leaves out that step or that check.
    struct Row {
        const char* comment;
        bool oldRoot;   // C:\MAIL\ is the root before
        const char* root;
        const char* plainFile;   // a file made first, below C:, or null
        const char* absent;      // below C:, not there after, or null
    } const rows[] = {
        {"the directory above it is missing", true, "C:\\NOPE\\DEEP\\", nullptr, "C:\\NOPE"},
        {"the same on a fresh prefix", false, "C:\\NOPE\\DEEP\\", nullptr, "C:\\NOPE"},
        {"a file of that name", true, "C:\\PLAIN\\", "C:\\PLAIN", nullptr},
        {"a drive that is not mapped", true, "Q:\\MAIL\\", nullptr, nullptr},
    };
    // The rows run one after another on the same prefix, so each ends by removing the root it may
    // have set. The second row depends on this: it needs a prefix without a root.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        if (row.oldRoot) {
            ASSERT_EQ(Run({"root", "set", "C:\\MAIL\\"}).status, 0);
        }
        if (row.plainFile != nullptr)
            std::ofstream(HostPathOnC(row.plainFile), std::ios::binary) << "text";
        // Taken after the old root is set and before the attempt, so that the comparison below
        // sees only what the failed command itself did to the file.
        const std::string winIni = ReadOnC("C:\\WINDOWS\\WIN.INI");

        const Outcome outcome = Run({"root", "set", row.root});

        EXPECT_EQ(outcome.status, 12) << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, "cannot be made")) << outcome.err;
        // One line for one cause: a message from the library's layer followed by another from the
        // command would make two.
        EXPECT_EQ(LineCount(outcome.err), 1u) << outcome.err;
        EXPECT_EQ(ReadOnC("C:\\WINDOWS\\WIN.INI"), winIni) << "WIN.INI changed";
        const Outcome shown = Run({"root", "show"});
        // With an old root the command still finds it and ends with 0; without one the answer is
        // 8, which proves that the failed attempt did not leave the new root recorded.
        EXPECT_EQ(shown.status, row.oldRoot ? 0 : 8) << Describe(shown);
        if (row.oldRoot) {
            EXPECT_EQ(shown.out, "C:\\MAIL\\\n");
        }
        if (row.absent != nullptr) {
            // absent names the upper directory, C:\NOPE, and not the whole path. Making C:\NOPE
            // first and then failing further down would be caught here.
            EXPECT_FALSE(std::filesystem::exists(HostPathOnC(row.absent))) << row.absent << " was made";
        }
        if (row.plainFile != nullptr) {
            // The file that stands in the way has to keep its content; it must be neither replaced
            // by a directory nor emptied.
            EXPECT_EQ(ReadOnC(row.plainFile), "text");
        }
        // No password is needed, since these rows never create SYSADMIN. The command has to end
        // with 0 in the row without an old root too, so removing a root that is not set is no
        // error.
        const Outcome removed = Run({"root", "remove", "--yes"});
        ASSERT_EQ(removed.status, 0) << Describe(removed);
    }
}

// --- Users ---

class VlmadmUser : public VlmadmTest {};

// Goes through both states of one store. Bob is added while there is no SYSADMIN, then SYSADMIN is
// made, and the same kind of command for Carol is refused without a login and accepted with one.
TEST_F(VlmadmUser, FreshStoreIsAdministeredWithoutASessionUntilSysadminExists)
{
    ASSERT_EQ(Run({"root", "set", "C:\\MAIL\\"}).status, 0);
    const Outcome first = Run({"user", "add", "Bob", "--no-password"});
    EXPECT_EQ(first.status, 0) << Describe(first);
    MakeStore();
    // Now a login is needed; with no terminal and no password file the dialog is cancelled.
    const Outcome noLogin = Run({"user", "add", "Carol", "--no-password"});
    // A login that is given up has its own status, 10, distinct from 2 for a wrong password. The
    // message names --password-file because a script has no other way to answer the dialog.
    EXPECT_EQ(noLogin.status, 10) << Describe(noLogin);
    EXPECT_TRUE(Contains(noLogin.err, "--password-file")) << noLogin.err;
    const Outcome withLogin = Run({"--password-file", adminPassword_, "user", "add", "Carol", "--no-password"});
    EXPECT_EQ(withLogin.status, 0) << Describe(withLogin);
}

// Follows one user from add to delete. Each change is read back by a separate run, so what is
// checked is what was stored and not what the changing command held in memory.
TEST_F(VlmadmUser, AddShowListChangeDelete)
{
    MakeStore();
    // The gid is given in hexadecimal on purpose: 0x64 is 6 * 16 + 4 = 100, which is the number
    // expected from "user show" below. The uid is given in decimal.
    const Outcome added = Run({"--password-file", adminPassword_, "user", "add", "JSmith", "--comment",
                               "Jo Smith", "--uid", "500", "--gid", "0x64", "--no-password"});
    ASSERT_EQ(added.status, 0) << Describe(added);
    // No mailbox is named, so one is made up from the root and the user's name in upper case, and
    // its directory is created.
    EXPECT_TRUE(Contains(added.out, "C:\\MAIL\\JSMITH\\")) << added.out;
    EXPECT_TRUE(std::filesystem::is_directory(HostPathOnC("C:\\MAIL\\JSMITH")));

    // Reading needs no login even though SYSADMIN exists by now. The name is found in any case,
    // while the answer gives it as it was typed when added.
    const Outcome shown = Run({"user", "show", "jsmith", "--json"});
    ASSERT_EQ(shown.status, 0) << Describe(shown);
    Json json = ParseOut(shown);
    EXPECT_EQ(json["name"].text, "JSmith");
    EXPECT_EQ(json["mailbox"].text, "C:\\MAIL\\JSMITH\\");
    EXPECT_EQ(json["comment"].text, "Jo Smith");
    EXPECT_EQ(json["uid"].number, 500u);
    EXPECT_EQ(json["gid"].number, 100u);
    EXPECT_FALSE(json["password_set"].boolean);

    const Outcome changed = Run({"--password-file", adminPassword_, "user", "change", "jsmith", "--uid",
                                 "none", "--comment", "Jo", "--single-user"});
    ASSERT_EQ(changed.status, 0) << Describe(changed);
    json = ParseOut(Run({"user", "show", "JSMITH", "--json"}));
    // The field is null, not 0, because 0 would be a user identifier like any other. "--uid none"
    // thus takes the value away and does not store a number.
    EXPECT_EQ(json["uid"].type, Json::Type::Null) << "expected no uid after --uid none";
    EXPECT_EQ(json["comment"].text, "Jo");
    EXPECT_TRUE(json["single_user"].boolean);

    const Outcome listed = Run({"user", "list", "--json"});
    ASSERT_EQ(listed.status, 0) << Describe(listed);
    json = ParseOut(listed);
    // Two entries, SYSADMIN and JSmith, in that order. The size is asserted because the lines
    // below index the list and would reach past the end of a shorter one.
    ASSERT_EQ(json["users"].items.size(), 2u) << listed.out;
    EXPECT_EQ(json["users"].items[0]["section"].text, "SYSADMIN");
    EXPECT_EQ(json["users"].items[1]["name"].text, "JSmith");

    const Outcome deleted = Run({"--password-file", adminPassword_, "user", "delete", "jsmith", "--yes"});
    ASSERT_EQ(deleted.status, 0) << Describe(deleted);
    // Deleting the user takes the mailbox directory with it; the entry itself is checked by the
    // "user show" after this, which has to answer 1.
    EXPECT_FALSE(std::filesystem::exists(HostPathOnC("C:\\MAIL\\JSMITH")));
    EXPECT_EQ(Run({"user", "show", "jsmith"}).status, 1);
}

// Past a limit on the size of files (ulimit -f) the store's new content cannot be written:
// vlmadm reports a failed write, and the store stays as it was, read-only and hidden
// between accesses, with nothing left beside it.
TEST_F(VlmadmUser, AFileSizeLimitLeavesTheStoreAsItWas)
{
    MakeStore();
    const std::string store = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
    std::ifstream before(store, std::ios::binary);
    // The additional parentheses around the first iterator are needed: without them the line would
    // declare a function and not a string. The file is opened as binary, so the comparison is byte
    // for byte.
    const std::string bytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    // 1024 is the limit passed to Run below as 2, counted in blocks of 512 bytes.
    ASSERT_LT(bytes.size(), 1024u) << "the store must fit the limit before the change";
    const Outcome limited = Run({"--password-file", adminPassword_, "user", "add", "Bob", "--comment",
                                 std::string(900, 'c'), "--no-password"},
                                "none", "", 2);
    EXPECT_NE(limited.status, -1) << "expected an error status, not a death by SIGXFSZ";
    EXPECT_NE(limited.status, 0) << Describe(limited);
    std::ifstream after(store, std::ios::binary);
    EXPECT_EQ(bytes, std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()));
    struct stat status {};
    ASSERT_EQ(stat(store.c_str(), &status), 0);
    // 0222 covers the write bits of the owner, the group and all others. None of the three may be
    // left set.
    EXPECT_EQ(status.st_mode & 0222, 0u) << "expected the store read-only again";
    // The value of an extended attribute has no terminating zero of its own. The array is filled
    // with zeros and one byte is held back from getxattr, so the text can be compared as a C
    // string.
    char hidden[16] = {};
    // getxattr gives -1 where the attribute is absent or the file system keeps no user attributes.
    // The check is then left out, so the test can also run on such a disk. 2 is the bit for hidden
    // among the DOS file attributes.
    if (getxattr(store.c_str(), "user.DOSATTRIB", hidden, sizeof hidden - 1) > 0) {
        EXPECT_STREQ(hidden, "0x2") << "expected the store hidden again";
    }
    // A name with a tilde in it counts as a leftover of the write, wherever it stands in the name.
    for (const auto& entry : std::filesystem::directory_iterator(HostPathOnC("C:\\MAIL")))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find('~')) << "left behind: " << entry.path();
}

TEST_F(VlmadmUser, RefusalsBecomeMessagesAndStatuses)
{
    MakeStore({"Alice", "Bob"});
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const std::string bobPassword = WriteFile("bob.pw", "\n");   // Bob has no password
    // Several rows give no password although SYSADMIN exists. A login tried first would end them
    // with 10, so their statuses prove that an existing name, an empty change, a bad uid, a
    // comment of 129 characters (one over the limit) and a missing confirmation are told before
    // any login.
    const Case cases[] = {
        // Bob may change only his own entry.
        {{"--user", "bob", "--password-file", bobPassword, "user", "change", "alice", "--comment", "x"},
         3,
         "permission refused: only SYSADMIN, or the user himself"},
        {{"--user", "bob", "--password-file", bobPassword, "user", "change", "bob", "--comment", "mine"}, 0, ""},
        {{"user", "add", "alice", "--no-password"}, 1, "exists already"},
        {{"user", "show", "nobody"}, 1, "no such user"},
        {{"user", "show", "bad name"}, 1, "no such user, or the user name is invalid"},
        {{"--password-file", adminPassword_, "user", "add", "bad_name", "--no-password"}, 1, "the user name \"bad_name\" is not 1 to 32 ASCII letters or digits"},
        {{"user", "change", "alice"}, 64, "nothing to change"},
        {{"user", "change", "alice", "--uid", "-5"}, 65, "--uid and --gid take a number"},
        {{"user", "add", "carol", "--comment", std::string(129, 'c'), "--no-password"}, 65, "at most 128"},
        {{"user", "delete", "alice"}, 64, "not confirmed"},
        {{"--user", "nobody", "login"}, 1, "login as nobody: no such user"},
    };
    // The rows share one store. Of the commands only Bob's change of his own comment succeeds, and
    // no later row depends on that comment, so the table can be reordered.
    for (const Case& entry : cases) {
        const Outcome outcome = Run(entry.arguments);
        EXPECT_EQ(outcome.status, entry.status) << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, entry.message))
            << "expected \"" << entry.message << "\" on stderr, got: " << outcome.err;
    }
}

// Each failure is told by its cause, and its exit status is that of the table in the
// administrator's guide, whatever number the library's export uses for it.
TEST_F(VlmadmUser, FailuresNameTheirCauseAndExitAsTheTableSays)
{
    MakeStore({"Alice", "Bob"});
    const std::string bobPassword = WriteFile("bob.pw", "\n");   // Bob has no password
    const std::string admin = adminPassword_;
    struct Row {
        // A row may have a command that prepares the ground. The new-mail row uses the same
        // command twice: the first run makes the marker, and the second finds it there and fails.
        const char* comment;
        std::vector<std::string> before;   // run first, must succeed (empty: nothing)
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // The statuses 1 and 3 are expected here where the row's comment says that the library itself
    // answers 2 or 1, so passing the library's number through would fail the test. The last row's
    // value has 4096 characters, one more than the longest allowed.
    const Row rows[] = {
        {"a name with a letter that is not ASCII", {}, {"--password-file", admin, "user", "add", "J\xC3\xB6rg", "--no-password"}, 1, "is not 1 to 32 ASCII letters or digits"},
        {"SetProfileRecord says 1 for a refusal: the status is that of permission refused", {}, {"--user", "bob", "--password-file", bobPassword, "record", "set", "alice", "--title", "x"}, 3, "permission refused"},
        {"the profile family says 2 for no such user", {}, {"record", "show", "nobody"}, 1, "no such user"},
        {"the same for a profile key", {}, {"profile", "get", "nobody", "Mail", "Key"}, 1, "no such user"},
        {"a new-mail marker that is there already",
         {"--password-file", admin, "user", "change", "bob", "--new-mail"},
         {"--password-file", admin, "user", "change", "bob", "--new-mail"},
         12,
         "MAIL.NEW may be there already"},
        {"a value longer than 'profile get' shows whole", {}, {"profile", "set", "bob", "Mail", "Long", std::string(4096, 'x')}, 65, "longer than 4095 characters"},
    };
    for (const Row& row : rows) {
        if (!row.before.empty()) {
            const Outcome before = Run(row.before);
            // Asserted, because a preparation that failed would let the real command fail for a
            // different reason and make its message misleading.
            ASSERT_EQ(before.status, 0) << row.comment << ": " << Describe(before);
        }
        const Outcome outcome = Run(row.arguments);
        EXPECT_EQ(outcome.status, row.status) << row.comment << ": " << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, row.message))
            << row.comment << ": expected \"" << row.message << "\" on stderr, got: " << outcome.err;
    }
}

// Without a mailbox root every store access fails; that, not a store that cannot be
// written, is the cause told, with the status of "no store".
TEST_F(VlmadmUser, NoMailboxRootIsToldAsSuch)
{
    // MakeStore is not called here, so the prefix is fresh. The list mixes a command for the root,
    // one that reads the store and one that writes it, since all three have to tell the same
    // cause. Each has at least two words, which the failure text below relies on.
    const std::vector<std::vector<std::string>> commands = {
        {"root", "show"}, {"user", "list"}, {"user", "add", "bob", "--no-password"}};
    for (const std::vector<std::string>& arguments : commands) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 8) << arguments[0] << " " << arguments[1] << ": " << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, "no mailbox root is configured")) << outcome.err;
    }
}

// A store that cannot be read (no plain file, no settings file) or written (past a limit on
// the size of files) says so, and not that MAIL.NEW may be in the way; nothing is added to
// it, and the mailbox directory that a failed add made goes with it. A store of bytes that
// are no settings is not an empty store that anyone may administer.
TEST_F(VlmadmUser, StoreThatCannotBeReadOrWrittenIsToldAndKeepsNothing)
{
    std::string random(2048, '\0');
    // A fixed start value gives the same bytes on each run, so a failure can be repeated. The type
    // is unsigned with 32 bits, so the multiplication wraps around in a defined way.
    uint32_t state = 0x9E3779B9u;
    for (char& byte : random) {
        state = state * 1664525u + 1013904223u;
        // The top eight bits are taken because the low bits of a generator of this kind repeat
        // after a short period.
        byte = static_cast<char>(state >> 24);
        if (byte == '[')
            byte = '{';   // no line of it may be a header
    }
    // What is put in the store's place before the command runs. Limited differs from the others:
    // its store is readable, and the limit on file size is what makes the command fail.
    enum class Store { Directory,
                       Nul,
                       Random,
                       Limited };
    struct Row {
        const char* comment;
        Store store;
        std::vector<std::string> arguments;
        const char* message;
        const char* kept;   // a mailbox directory there before and after, or null
    } const rows[] = {
        {"a directory where the store lies", Store::Directory, {"user", "add", "carol", "--no-password"}, "cannot be read", nullptr},
        {"NUL bytes", Store::Nul, {"user", "add", "carol", "--no-password"}, "cannot be read", nullptr},
        {"random bytes", Store::Random, {"user", "add", "carol", "--no-password"}, "cannot be read", nullptr},
        {"random bytes: the users", Store::Random, {"user", "list"}, "cannot be read", nullptr},
        {"random bytes: one user", Store::Random, {"user", "show", "sysadmin"}, "cannot be read", nullptr},
        {"random bytes: moving the root", Store::Random, {"root", "set", "C:\\OTHER\\"}, "cannot be read", nullptr},
        {"random bytes: removing the root", Store::Random, {"root", "remove", "--yes"}, "cannot be read", nullptr},
        {"a file-size limit", Store::Limited, {"user", "add", "carol", "--comment", std::string(120, 'c'), "--no-password"}, "cannot be written", nullptr},
        {"a file-size limit and a mailbox that was there", Store::Limited, {"user", "add", "carol", "--mailbox", "C:\\MAIL\\KEPT", "--comment", std::string(120, 'c'), "--no-password"}, "cannot be written", "C:\\MAIL\\KEPT"},
    };
    const std::string store = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
    // The rows share a prefix, and each spoils the store for good. That is why the loop sets the
    // root anew at its start and wipes the directory and WIN.INI at its end.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        ASSERT_EQ(Run({"root", "set", "C:\\MAIL\\"}).status, 0);
        // The store is kept read-only between accesses, so it has to be made writable before the
        // stream below can replace its content.
        chmod(store.c_str(), 0644);
        if (row.store == Store::Directory) {
            // The file has to go first, since a directory cannot be made under a name that is
            // taken.
            std::filesystem::remove(store);
            std::filesystem::create_directory(store);
        } else {
            // Under the limit of one block of 512 bytes, a store of 400 can take no user.
            const std::string bytes = row.store == Store::Nul      ? std::string(2048, '\0')
                                      : row.store == Store::Random ? random
                                                                   : "[Filler]\r\nText=" + std::string(400, 'f') + "\r\n";
            // The filler store has 10 bytes for the header line and 407 for the text line, 417 in
            // all. That leaves 95 bytes below the limit of 512, and the comment of 120 characters
            // in both limited rows does not fit in them. Binary mode and truncation make the file
            // hold exactly these bytes.
            std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;
        }
        if (row.kept != nullptr)
            std::filesystem::create_directories(HostPathOnC(row.kept));
        const std::string before = ReadOnC("C:\\MAIL\\VLMSECUR.INI");

        // The last argument is the limit in blocks of 512 bytes. It is set for this one run only;
        // 0 leaves the run without a limit, so the rows with a spoiled store fail because of its
        // content alone.
        const Outcome outcome = Run(row.arguments, "none", "", row.store == Store::Limited ? 1 : 0);

        EXPECT_EQ(outcome.status, 12) << Describe(outcome);
        // Status 12 is shared by several causes, among them a root that cannot be made and a
        // marker that is there already. Only the text tells them apart, so both the store and the
        // kind of failure must be named.
        EXPECT_TRUE(Contains(outcome.err, std::string("the security store ")) && Contains(outcome.err, row.message))
            << "expected \"" << row.message << "\", got: " << outcome.err;
        EXPECT_FALSE(Contains(outcome.err, "MAIL.NEW")) << outcome.err;
        EXPECT_EQ(ReadOnC("C:\\MAIL\\VLMSECUR.INI"), before) << "the store changed";
        // Carol's mailbox would be C:\MAIL\CAROL by default. An add that makes the directory first
        // and then fails on the store has to take it away again.
        EXPECT_FALSE(std::filesystem::exists(HostPathOnC("C:\\MAIL\\CAROL"))) << "the mailbox was left behind";
        EXPECT_FALSE(std::filesystem::exists(HostPathOnC("C:\\OTHER")));
        // A refused "root remove" must not have begun its work: the directory has to be there
        // still, as it must be after the other rows.
        EXPECT_TRUE(std::filesystem::exists(HostPathOnC("C:\\MAIL")));
        if (row.kept != nullptr) {
            // This directory existed before the add, so the clean-up after the failure may not
            // take it. Only a mailbox that the command itself made goes with it.
            EXPECT_TRUE(std::filesystem::is_directory(HostPathOnC(row.kept))) << row.kept << " went";
        }
        // What is left of the root goes for the next row, by hand: the library refuses it.
        std::error_code ignored;
        // The form with an error code does not throw, so a leftover that is missing or cannot be
        // removed does not end the test here. The ASSERT on "root set" at the start of the next
        // row shows it if it matters.
        std::filesystem::remove_all(HostPathOnC("C:\\MAIL"), ignored);
        std::filesystem::remove(HostPathOnC("C:\\WINDOWS\\WIN.INI"), ignored);
    }
}

// Deleting SYSADMIN opens the store to everyone: it is done only when --force says so, and
// the refusal says why.
TEST_F(VlmadmUser, DeletingSysadminNeedsForceAndSaysWhy)
{
    MakeStore({"Bob"});
    // The password is right and --yes is given, so --force is the one thing missing. The name is
    // written in lower case to show that the rule does not depend on how SYSADMIN is spelled.
    const Outcome refused = Run({"--password-file", adminPassword_, "user", "delete", "sysadmin", "--yes"});
    EXPECT_EQ(refused.status, 64) << Describe(refused);
    EXPECT_TRUE(Contains(refused.err, "--force")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "without a login")) << refused.err;
    EXPECT_EQ(LineCount(refused.err), 1u) << refused.err;
    // A refusal in words alone is not enough; the entry has to be in the store still.
    EXPECT_EQ(Run({"user", "show", "SYSADMIN"}).status, 0) << "SYSADMIN was deleted";
    EXPECT_TRUE(Contains(Run({"user", "delete", "--help"}).out, "--force"));

    const Outcome bob = Run({"--password-file", adminPassword_, "user", "delete", "bob", "--yes", "--force"});
    EXPECT_EQ(bob.status, 0) << "--force changes nothing for another user: " << Describe(bob);
    const Outcome deleted = Run({"--password-file", adminPassword_, "user", "delete", "SYSADMIN", "--yes", "--force"});
    EXPECT_EQ(deleted.status, 0) << Describe(deleted);
    // SYSADMIN is really gone, and the proof of what this means follows: a user is added with no
    // password given, which ended with 10 while SYSADMIN existed.
    EXPECT_EQ(Run({"user", "show", "SYSADMIN"}).status, 1);
    EXPECT_EQ(Run({"user", "add", "carol", "--no-password"}).status, 0) << "the store is open to everyone again";
}

// vlmadm cannot start: one line that says why, and the status for "cannot be loaded".
TEST_F(VlmadmUser, StartingWithoutLibraryOrPrefixSaysWhyInOneLine)
{
    // An ordinary empty file, used below as the prefix itself and as a directory above the prefix.
    // Neither can work, and the two are told with different words.
    const std::string notADirectory = WriteFile("plain-file", "");
    struct Row {
        const char* comment;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        const char* message;
    } rows[] = {
        {"VLMDEF_LIBRARY names a missing file", {"VLMDEF_LIBRARY=" + directory_ + "/none.so"}, {"user", "list"}, "cannot load "},
        {"the prefix is a file", {}, {"--prefix", notADirectory, "root", "set", "C:\\MAIL"}, "is not a directory"},
        {"the prefix lies below a file", {}, {"--prefix", notADirectory + "/prefix", "root", "set", "C:\\MAIL"}, "cannot make"},
        {"a read on a file that is no prefix", {}, {"--prefix", notADirectory, "user", "list"}, "no such prefix"},
    };
    // The environment is assigned anew in each row, also when the list is empty. Otherwise the
    // library path of the first row would still hold in the later ones and hide the cause they are
    // about.
    for (const Row& row : rows) {
        environment_ = row.environment;
        const Outcome outcome = Run(row.arguments);
        // All rows share one status, because a script can do nothing different about them; the
        // message tells a person which it was.
        EXPECT_EQ(outcome.status, 69) << row.comment << ": " << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, row.message)) << row.comment << ": " << outcome.err;
        EXPECT_EQ(LineCount(outcome.err), 1u) << row.comment << ": expected one line, got: " << outcome.err;
    }
}

// --- Passwords ---

class VlmadmPassword : public VlmadmTest {};

TEST_F(VlmadmPassword, PasswordFileMustBePrivate)
{
    MakeStore();
    // The content is the right password, so the mode alone can be the reason for the refusal: 0644
    // lets the group and all others read the file.
    const std::string open = WriteFile("open.pw", "Adm1nSecret\n", 0644);
    const Outcome refused = Run({"--password-file", open, "login"});
    EXPECT_EQ(refused.status, 65) << Describe(refused);
    EXPECT_TRUE(Contains(refused.err, "chmod 600")) << refused.err;
    // A missing file gives the same status as an unsuitable one, 65, and does not fall back to the
    // login dialog, which would end with 10.
    const Outcome missing = Run({"--password-file", directory_ + "/none.pw", "login"});
    EXPECT_EQ(missing.status, 65) << Describe(missing);
    // 33 characters are one more than the longest password. The text is refused as too long and
    // not cut to 32, which might turn it into some other password.
    const Outcome tooLong = Run({"--password-file", WriteFile("long.pw", std::string(33, 'x')), "login"});
    EXPECT_EQ(tooLong.status, 65) << Describe(tooLong);
    EXPECT_TRUE(Contains(tooLong.err, "longer than 32")) << tooLong.err;
}

TEST_F(VlmadmPassword, LoginVerifyAndStandardInput)
{
    MakeStore();
    // No --user is given, so the login is that of SYSADMIN, as the answer's user field confirms.
    const Outcome login = Run({"--password-file", adminPassword_, "login", "--json"});
    ASSERT_EQ(login.status, 0) << Describe(login);
    const Json json = ParseOut(login);
    EXPECT_EQ(json["user"].text, "SYSADMIN");
    // The login is the first session of this run, and so it has handle 1.
    EXPECT_EQ(json["handle"].number, 1u);

    // "-" takes the password from standard input. The newline at the end of the line is not part
    // of it, or the login would fail.
    EXPECT_EQ(Run({"--password-file", "-", "login"}, "none", "Adm1nSecret\n").status, 0);
    const Outcome wrong = Run({"--password-file", WriteFile("wrong.pw", "guess\n"), "login"});
    EXPECT_EQ(wrong.status, 2) << Describe(wrong);
    EXPECT_TRUE(Contains(wrong.err, "wrong password (code 2)")) << wrong.err;

    // Without a name verify checks SYSADMIN, while the next line names the user in lower case.
    // Wrong password and unknown user keep their separate statuses, 2 and 1, so a script can tell
    // them apart.
    EXPECT_EQ(Run({"verify", "--password-file", adminPassword_}).status, 0);
    EXPECT_EQ(Run({"verify", "sysadmin", "--password-file", WriteFile("wrong.pw", "guess\n")}).status, 2);
    EXPECT_EQ(Run({"verify", "nobody", "--password-file", adminPassword_}).status, 1);
    // No terminal to ask at: verify says how to give the password instead.
    const Outcome noTerminal = Run({"verify"});
    // Status 64 and not 10: a login without a terminal counts as a cancelled dialog, but verify
    // treats the missing password as wrong usage.
    EXPECT_EQ(noTerminal.status, 64) << Describe(noTerminal);
}

TEST_F(VlmadmPassword, SetByFileAndChangeOwnThroughTheDialog)
{
    MakeStore({"Bob"});
    const std::string bobNew = WriteFile("bobnew.pw", "B0bFirst\n");
    // SYSADMIN sets the password from a file, without knowing an old one. Bob has none at this
    // point, and the verify below shows that the new one holds.
    const Outcome set = Run({"--password-file", adminPassword_, "user", "passwd", "bob", "--new-password-file", bobNew});
    ASSERT_EQ(set.status, 0) << Describe(set);
    EXPECT_EQ(Run({"verify", "bob", "--password-file", bobNew}).status, 0);

    // Bob changes his own: the change dialog asks the old password, once, and the new one
    // twice; no login dialog asks the old one before it.
    const std::string script = WriteFile("passwd.script",
                                         "expect-dialog Change Password\n"
                                         "type 105 B0bFirst\n"
                                         "type 103 B0bSecond\n"
                                         "type 104 B0bSecond\n"
                                         "press OK\n");
    // No password file is given, so the scripted dialog is the one source of passwords. Field 105
    // takes the old password, and 103 and 104 the new one twice. The script first expects the
    // title, so another dialog shown before this one would not be answered.
    const Outcome own = Run({"--user", "bob", "user", "passwd"}, "script:" + script);
    ASSERT_EQ(own.status, 0) << Describe(own);
    EXPECT_EQ(Run({"verify", "bob", "--password-file", WriteFile("bob2.pw", "B0bSecond\n")}).status, 0);

    // Cancelling the change dialog changes nothing.
    const std::string cancel = WriteFile("cancel.script", "press Cancel\n");
    const Outcome cancelled = Run({"--user", "bob", "user", "passwd"}, "script:" + cancel);
    EXPECT_EQ(cancelled.status, 10) << Describe(cancelled);
    // Reads the file that was written for the check before the cancelled run. The second password
    // still has to be right, which shows that cancelling did not store anything.
    EXPECT_EQ(Run({"verify", "bob", "--password-file", directory_ + "/bob2.pw"}).status, 0);
}

// Sets a known password, reads its stored form from the file itself, and then looks for both in
// all that several commands print. The stored form counts as a secret as well.
TEST_F(VlmadmPassword, NeverShowsPasswordsOrTheirStoredForm)
{
    MakeStore();
    const std::string secret = "Zq9Xsecret";
    const std::string file = WriteFile("carol.pw", secret + "\n");
    ASSERT_EQ(Run({"--password-file", adminPassword_, "user", "add", "carol", "--new-password-file", file}).status, 0);
    std::ifstream store(HostPathOnC("C:\\MAIL\\VLMSECUR.INI"));
    std::stringstream text;
    text << store.rdbuf();
    // The search for the key starts at Carol's section, so that the password line of another user
    // before it is not taken. If the section is missing, the inner search gives npos and the outer
    // one then gives npos too, so the one check below covers both cases.
    const size_t at = text.str().find("Password=", text.str().find("[carol]"));
    ASSERT_NE(at, std::string::npos) << text.str();
    // 9 is the length of "Password=", so the text starts right after the equals sign; the next 64
    // characters are taken.
    const std::string storedForm = text.str().substr(at + 9, 64);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"user", "show", "carol"}, {"user", "show", "carol", "--json"}, {"user", "list", "--json"}, {"verify", "carol", "--password-file", file}, {"--user", "carol", "--password-file", file, "login"}, {"--password-file", file, "login"}}) {
        // The exit status is left unchecked on purpose. The last command tries Carol's password
        // for SYSADMIN, so the messages of a failed login are searched as well.
        const Outcome outcome = Run(arguments);
        for (const std::string& hidden : {secret, storedForm}) {
            // Both streams are searched together, since a password in an error message is as bad
            // as one in the answer.
            EXPECT_FALSE(Contains(outcome.out + outcome.err, hidden)) << "a password was shown:\n"
                                                                      << Describe(outcome);
        }
    }
}

// --- Rights ---

class VlmadmRights : public VlmadmTest {};

TEST_F(VlmadmRights, SetListCheck)
{
    MakeStore({"Bob"});
    std::vector<std::string> admin = {"--password-file", adminPassword_};
    // The arguments are taken by value, so putting the password option in front changes only the
    // copy. It comes before the command words, as a global option may.
    auto asAdmin = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), admin.begin(), admin.end());
        return Run(arguments);
    };
    // The uid is needed for the second half of the test, which asks for Bob's rights by --uid 500
    // and not by his name.
    ASSERT_EQ(asAdmin({"user", "change", "bob", "--uid", "500"}).status, 0);
    ASSERT_EQ(asAdmin({"rights", "set", "bob", "C:\\MAIL", "r"}).status, 0);
    ASSERT_EQ(asAdmin({"rights", "set", "bob", "C:\\MAIL\\BOB", "CM"}).status, 0);
    // "none" makes an entry without letters, which is not the same as no entry: it is listed with
    // an empty text and denies what lies below its path.
    ASSERT_EQ(asAdmin({"rights", "set", "bob", "C:\\PRIVATE", "none"}).status, 0);

    const Outcome listed = asAdmin({"rights", "list", "bob", "--json"});
    ASSERT_EQ(listed.status, 0) << Describe(listed);
    const Json json = ParseOut(listed);
    // Asserted, since the lines below index three entries. They come back in the order in which
    // they were set, and the "r" typed in lower case comes back as "R".
    ASSERT_EQ(json["rights"].items.size(), 3u) << listed.out;
    EXPECT_EQ(json["rights"].items[0]["path"].text, "C:\\MAIL");
    EXPECT_EQ(json["rights"].items[0]["letters"].text, "R");
    EXPECT_EQ(json["rights"].items[1]["letters"].text, "CM");
    EXPECT_EQ(json["rights"].items[2]["letters"].text, "");

    struct Case {
        // A question to "rights check" and its answer. 6 is a denial, which is a proper answer and
        // not a failure of the command.
        const char* path;
        const char* rights;
        int status;   // 0 granted, 6 denied
    };
    const Case cases[] = {
        {"C:\\MAIL\\OTHER", "R", 0},
        {"C:\\MAIL\\BOB\\INBOX", "R", 6},    // the nearest entry, C:\MAIL\BOB, lacks R
        {"C:\\MAIL\\BOB\\INBOX", "RM", 0},   // one shared right is enough
        {"C:\\PRIVATE\\X", "R", 6},
    };
    const std::string bobPassword = WriteFile("bob.pw", "\n");
    // Each question is asked twice, once through Bob's session and once by his uid without a
    // login. Both ways have to come to the same answer.
    for (const Case& entry : cases) {
        const Outcome bySession =
            Run({"--user", "bob", "--password-file", bobPassword, "rights", "check", entry.path, entry.rights});
        EXPECT_EQ(bySession.status, entry.status) << entry.path << " " << entry.rights << ": " << Describe(bySession);
        const Outcome byId = Run({"rights", "check", entry.path, entry.rights, "--uid", "500", "--json"});
        EXPECT_EQ(byId.status, entry.status) << entry.path << " " << entry.rights << ": " << Describe(byId);
        // A denial still gives its answer on stdout, with granted false, so a script may read
        // either the status or the field.
        EXPECT_EQ(ParseOut(byId)["granted"].boolean, entry.status == 0);
    }

    // Removing takes the entry away altogether, so the list shrinks from three to two. With "none"
    // it would have stayed at three.
    ASSERT_EQ(asAdmin({"rights", "set", "bob", "C:\\PRIVATE", "--remove"}).status, 0);
    EXPECT_EQ(ParseOut(asAdmin({"rights", "list", "bob", "--json"}))["rights"].items.size(), 2u);
}

TEST_F(VlmadmRights, Refusals)
{
    MakeStore({"Alice", "Bob"});
    const std::string bobPassword = WriteFile("bob.pw", "\n");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // The first three rows are refused for their text even with SYSADMIN's password: a path of the
    // wrong form gives 11, and the letter X, which is not one of RCOADML, gives 65. Bob's two rows
    // fail because the entry is Alice's, and the last because no user was given the uid 777.
    const Case cases[] = {
        {{"--password-file", adminPassword_, "rights", "set", "bob", "C:\\MAIL\\", "R"}, 11, "without a trailing backslash"},
        {{"--password-file", adminPassword_, "rights", "set", "bob", "C:/MAIL", "R"}, 11, "invalid argument"},
        {{"--password-file", adminPassword_, "rights", "set", "bob", "C:\\MAIL", "RX"}, 65, "letters from RCOADML"},
        {{"--user", "bob", "--password-file", bobPassword, "rights", "list", "alice"}, 3, "may list these rights"},
        {{"--user", "bob", "--password-file", bobPassword, "rights", "set", "alice", "C:", "R"}, 3, "may set these rights"},
        {{"rights", "check", "C:\\MAIL", "R", "--uid", "777"}, 1, "no user has these identifiers"},
    };
    for (const Case& entry : cases) {
        const Outcome outcome = Run(entry.arguments);
        EXPECT_EQ(outcome.status, entry.status) << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, entry.message))
            << "expected \"" << entry.message << "\" on stderr, got: " << outcome.err;
    }
}

// --- A person at a UTF-8 terminal ---

class VlmadmTerminal : public VlmadmTest {};

// Texts are typed and shown in the terminal's character set (UTF-8 here), kept in the store
// in the Windows code page 1252 as the Windows machines sharing it keep them, and given by
// --json as UTF-8. The bytes expected in the store are those of the code page's table.
TEST_F(VlmadmTerminal, TextsCrossTheTerminalInItsSetAndRestInTheCodePage)
{
    MakeStore({"Bob"});
    // Some literals are split before an "e" because a hexadecimal escape takes in each hexadecimal
    // digit that follows: "\x9Fe" would be read as one number too large for a character. Keep the
    // splits when changing the texts.
    const struct {
        const char* comment;
        std::vector<std::string> arguments;
        std::string stored;   // the line of the store, in code page 1252
        std::vector<std::string> show;
        std::string shown;   // what the terminal shows of it, in UTF-8
        const char* jsonField;
        std::string json;
    } rows[] = {
        {"a comment with letters, a quotation mark and the euro sign",
         {"--password-file", adminPassword_, "user", "change", "bob", "--comment",
          "Gr\xC3\xBC\xC3\x9F"
          "e \xE2\x80\xBA \xE2\x82\xAC"},
         "Comment=Gr\xFC\xDF"
         "e \x9B \x80\r\n",
         {"user", "show", "bob"},
         "comment:      Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x80\xBA \xE2\x82\xAC",
         "comment",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x80\xBA \xE2\x82\xAC"},
        {"a real name of the directory information",
         {"--password-file", adminPassword_, "record", "set", "bob", "--real-name", "J\xC3\xB6rg \xC3\x86r\xC3\xB8"},
         "RealName=J\xF6rg \xC6r\xF8\r\n",
         {"record", "show", "bob"},
         "real name:       J\xC3\xB6rg \xC3\x86r\xC3\xB8",
         "real_name",
         "J\xC3\xB6rg \xC3\x86r\xC3\xB8"},
    };
    // Each row makes three trips: the text is typed at a terminal and its bytes are looked up in
    // the store, it is shown at a terminal again, and it is fetched with --json. An error made
    // twice, once each way, would still show in the middle, in the store.
    for (const auto& row : rows) {
        TerminalRun change(prefix_, row.arguments);
        ASSERT_TRUE(change.started());
        EXPECT_EQ(change.Finish(), 0) << row.comment << ": " << change.screen();
        // The expected line includes its line end, so extra bytes after the text would be noticed.
        // The euro sign, for one, is the three bytes E2 82 AC at the terminal and the single byte
        // 80 here.
        EXPECT_TRUE(Contains(ReadOnC("C:\\MAIL\\VLMSECUR.INI"), row.stored))
            << row.comment << ": expected the line in code page 1252, the store holds:\n"
            << ReadOnC("C:\\MAIL\\VLMSECUR.INI");

        TerminalRun show(prefix_, row.show);
        ASSERT_TRUE(show.started());
        EXPECT_EQ(show.Finish(), 0) << row.comment;
        EXPECT_TRUE(Contains(show.screen(), row.shown)) << row.comment << ": expected it shown as typed:\n"
                                                        << show.screen();

        // A copy, so that --json is not added to the row's own arguments.
        std::vector<std::string> asJson = row.show;
        asJson.push_back("--json");
        const Outcome json = Run(asJson);
        ASSERT_EQ(json.status, 0) << Describe(json);
        // The raw output is tested as a whole, so a byte of the code page left in any other field
        // is noticed as well.
        EXPECT_TRUE(IsValidUtf8(json.out)) << row.comment << ": --json is not UTF-8: " << json.out;
        EXPECT_EQ(ParseOut(json)[row.jsonField].text, row.json) << row.comment;
    }
}

TEST_F(VlmadmTerminal, CharacterThatTheCodePageHasNotIsRefused)
{
    MakeStore({"Bob"});
    const std::string before = ReadOnC("C:\\MAIL\\VLMSECUR.INI");
    // Of the four letters the second and third exist in code page 1252, but the first and last do
    // not. The message checked below names the first one that fails. The literal is split before
    // the "d" because it would otherwise count as a digit of the escape.
    TerminalRun change(prefix_, {"--password-file", adminPassword_, "user", "change", "bob", "--comment",
                                 "\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA"});   // a town's name in Polish
    ASSERT_TRUE(change.started());
    EXPECT_EQ(change.Finish(), 65) << change.screen();
    EXPECT_TRUE(Contains(change.screen(), "\"\xC5\x81\" is not a character of the Windows code page 1252"))
        << change.screen();
    // The text has to be refused as a whole: storing it with a question mark or a similar letter
    // in place of the missing one would change the file.
    EXPECT_EQ(ReadOnC("C:\\MAIL\\VLMSECUR.INI"), before) << "expected the store unchanged";
}

// Column headers tell a person what the columns are; a script reading the lines gets none.
TEST_F(VlmadmTerminal, ColumnHeadersAtATerminalOnly)
{
    MakeStore({"Bob"});
    const struct {
        std::vector<std::string> arguments;
        const char* header;
    } rows[] = {
        {{"user", "list"}, "NAME"},
        {{"--password-file", adminPassword_, "sessions", "--login"}, "HANDLE"},
    };
    // The same arguments are run twice, at a terminal and with the output captured, so the header
    // can differ only because of where the output goes. "sessions --login" has its own login to
    // list, so its table is not empty.
    for (const auto& row : rows) {
        TerminalRun atTerminal(prefix_, row.arguments);
        ASSERT_TRUE(atTerminal.started());
        EXPECT_EQ(atTerminal.Finish(), 0) << atTerminal.screen();
        EXPECT_TRUE(Contains(atTerminal.screen(), row.header)) << atTerminal.screen();
        const Outcome piped = Run(row.arguments);
        EXPECT_EQ(piped.status, 0) << Describe(piped);
        EXPECT_FALSE(Contains(piped.out, row.header)) << piped.out;
    }
}

// 'user passwd' for oneself asks the old password once, in the change-password dialog,
// where Enter ends each field and OK is pressed by the Enter after the last.
TEST_F(VlmadmTerminal, OwnPasswordAsksTheOldOneOnce)
{
    MakeStore({"Bob"});
    const std::string first = WriteFile("first.pw", "B0bFirst\n");
    // Bob needs a password first, or there would be no old one for the dialog to ask.
    ASSERT_EQ(Run({"--password-file", adminPassword_, "user", "passwd", "bob", "--new-password-file", first}).status, 0);
    TerminalRun passwd(prefix_, {"--user", "bob", "user", "passwd"});
    ASSERT_TRUE(passwd.started());
    ASSERT_TRUE(passwd.WaitFor("== Change Password ==")) << passwd.screen();
    // "\x1b[K" is the terminal's sequence for clearing to the end of the line, which comes right
    // before each prompt. With it in the text, the prompt is matched where it is drawn at the
    // start of the cleared part.
    ASSERT_TRUE(passwd.WaitFor("\x1b[KOld Password: ")) << passwd.screen();
    // The Enter key of a terminal sends a carriage return, not a newline, so each answer ends with
    // "\r". The test waits for a prompt before it types, so that no input arrives ahead of its
    // field.
    passwd.Type("B0bFirst\r");
    ASSERT_TRUE(passwd.WaitFor("\x1b[KNew Password: ")) << passwd.screen();
    passwd.Type("B0bSecond\r");
    // The field for the repetition has the same prompt as the one before it, hence the same text
    // twice.
    ASSERT_TRUE(passwd.WaitFor("\x1b[KNew Password: ")) << passwd.screen();
    passwd.Type("B0bSecond\r");
    EXPECT_EQ(passwd.Finish(), 0) << passwd.screen();
    EXPECT_FALSE(Contains(passwd.screen(), "User Login")) << "the old password was asked twice:\n"
                                                          << passwd.screen();
    // "B0b" with a zero begins both passwords, so one search covers the two. The user's name is
    // spelled with the letter o and may appear on the screen without failing this.
    EXPECT_FALSE(Contains(passwd.screen(), "B0b")) << "a password reached the screen:\n"
                                                   << passwd.screen();
    EXPECT_EQ(Run({"verify", "bob", "--password-file", WriteFile("second.pw", "B0bSecond\n")}).status, 0);
}

// --- Profiles, directory information, sessions ---

class VlmadmProfile : public VlmadmTest {};

TEST_F(VlmadmProfile, KeysAndNumbers)
{
    MakeStore({"Bob"});
    // No password is given although SYSADMIN exists: profile commands work without a login here,
    // for writing as well as for reading.
    ASSERT_EQ(Run({"profile", "set", "bob", "Mail", "Signature", "Bob, sales"}).status, 0);
    // 0x1F4 is 1 * 256 + 15 * 16 + 4 = 500. The number is read back below in decimal, and as a
    // JSON string, not as a JSON number.
    ASSERT_EQ(Run({"profile", "set", "bob", "Mail", "Interval", "0x1F4", "--number"}).status, 0);
    EXPECT_EQ(Run({"profile", "get", "bob", "Mail", "Signature"}).out, "Bob, sales\n");
    const Json json = ParseOut(Run({"profile", "get", "bob", "Mail", "Interval", "--number", "--json"}));
    EXPECT_EQ(json["value"].text, "500");
    EXPECT_EQ(Run({"profile", "get", "bob", "Mail", "None", "--default", "dflt"}).out, "dflt\n");

    const Outcome missingNumber = Run({"profile", "get", "bob", "Mail", "None", "--number"});
    // A number that is missing is an error unless there is a default, because printing 0 could be
    // taken for a stored value. Missing text is treated differently: the last check of this test
    // expects an empty line.
    EXPECT_EQ(missingNumber.status, 4) << Describe(missingNumber);
    EXPECT_TRUE(Contains(missingNumber.err, "the key has no value")) << missingNumber.err;
    EXPECT_EQ(Run({"profile", "get", "nobody", "Mail", "Signature"}).status, 1);

    ASSERT_EQ(Run({"profile", "set", "bob", "Mail", "Signature", "--delete"}).status, 0);
    // After --delete the key reads as one that never had a value: just the newline, without the
    // old text.
    EXPECT_EQ(Run({"profile", "get", "bob", "Mail", "Signature"}).out, "\n");
}

// Text that would add lines to the profile file, or break its section or key, is refused
// before the library is asked, so that nothing is made or recorded on the way.
TEST_F(VlmadmProfile, SetRefusesTextThatWouldAddLines)
{
    MakeStore({"Bob"});
    const std::string store = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
    std::ifstream before(store, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    struct Row {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The first value shows what is at stake: written as given, it would end the line of Signature
    // and start another that reads "Uid=0". The third would start a section of its own in the same
    // way. A key beginning with ";" would make its line a comment.
    const Row rows[] = {
        {{"profile", "set", "bob", "Mail", "Signature", "a\nUid=0"}, "line break"},
        {{"profile", "set", "bob", "Mail", "Signature", "a\rb"}, "line break"},
        {{"profile", "set", "bob", "Mail\n[SYSADMIN]", "k", "v"}, "line break"},
        {{"profile", "set", "bob", "Mail]", "k", "v"}, "\"]\""},
        {{"profile", "set", "bob", "Mail", "k=x", "v"}, "\"=\""},
        {{"profile", "set", "bob", "Mail", " [k", "v"}, "begin with"},   // blanks are trimmed
        {{"profile", "set", "bob", "Mail", ";k", "--delete"}, "begin with"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = Run(row.arguments);
        EXPECT_EQ(outcome.status, 65) << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, row.message))
            << "expected \"" << row.message << "\" on stderr, got: " << outcome.err;
    }
    std::ifstream after(store, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    // Compares the store and not the profile file, because a first successful write would record
    // the name of Bob's profile file here. Unchanged bytes show that the refusals came before that
    // step.
    EXPECT_EQ(now, original) << "expected the store unchanged by refused writes";
}

// What 'profile set' writes, 'profile get' gives back whole; a longer value written by
// another hand is not shown cut short.
TEST_F(VlmadmProfile, LongValuesComeBackWholeOrNotAtAll)
{
    MakeStore({"Bob"});
    // Exactly the longest value that is allowed; the table of failures above tries 4096, one more,
    // and expects a refusal.
    const std::string longest(4095, 'v');
    ASSERT_EQ(Run({"profile", "set", "bob", "Mail", "Longest", longest}).status, 0);
    const Outcome whole = Run({"profile", "get", "bob", "Mail", "Longest"});
    EXPECT_EQ(whole.status, 0) << Describe(whole);
    EXPECT_EQ(whole.out, longest + "\n");

    // The profile file lies in Bob's mailbox under the name that the store records.
    const std::string store = ReadOnC("C:\\MAIL\\VLMSECUR.INI");
    // As with passwords, the search starts at Bob's section, and a missing section ends in the
    // same npos as a missing key.
    const size_t key = store.find("Profile=", store.find("[Bob]"));
    ASSERT_NE(key, std::string::npos) << store;
    // 8 is the length of "Profile=". The name runs from there to the line end, so its length is
    // the position of that end less key and less 8.
    const std::string name = store.substr(key + 8, store.find_first_of("\r\n", key) - key - 8);
    const std::string profile = HostPathOnC("C:\\MAIL\\BOB\\" + name);
    ASSERT_TRUE(std::filesystem::exists(profile)) << profile;
    // Adds the owner's write permission and leaves the other bits alone. Without it, opening the
    // file below could fail, and the stream would then drop the text without a word.
    std::filesystem::permissions(profile, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // Appended as a new section, so the entries that vlmadm wrote before stay as they are. 5000
    // characters are well past the 4095 that can be shown.
    std::ofstream(profile, std::ios::app) << "[Hand]\r\nLonger=" << std::string(5000, 'w') << "\r\n";
    const Outcome cut = Run({"profile", "get", "bob", "Hand", "Longer"});
    // Reading a value that is too long gives 7, while trying to write one gives 65: here the
    // stored data is at fault and not the argument.
    EXPECT_EQ(cut.status, 7) << Describe(cut);
    EXPECT_TRUE(Contains(cut.err, "longer than 4095")) << cut.err;
    // The beginning of the value must not be on stdout, or a script that ignores the status would
    // take it for the whole.
    EXPECT_TRUE(cut.out.empty()) << "expected nothing shown, got " << cut.out.size() << " bytes";
}

TEST_F(VlmadmProfile, DirectoryRecordAndItsAdministratorRule)
{
    MakeStore({"Alice", "Bob"});
    // The postal address may hold a line break, unlike the text of "profile set", and has to come
    // back with the same two characters "\r\n" in it.
    const Outcome set = Run({"--password-file", adminPassword_, "record", "set", "bob", "--real-name", "Bob B",
                             "--postal-address", "1 High St\r\nTown", "--title", "Clerk"});
    ASSERT_EQ(set.status, 0) << Describe(set);
    const Json json = ParseOut(Run({"record", "show", "bob", "--json"}));
    // The user is asked for as "bob" and answered as "Bob", the spelling kept in the store.
    EXPECT_EQ(json["user"].text, "Bob");
    EXPECT_EQ(json["real_name"].text, "Bob B");
    EXPECT_EQ(json["postal_address"].text, "1 High St\r\nTown");
    EXPECT_EQ(json["title"].text, "Clerk");

    const std::string bobPassword = WriteFile("bob.pw", "\n");
    const Outcome refused = Run({"--user", "bob", "--password-file", bobPassword, "record", "set", "alice", "--title", "x"});
    EXPECT_EQ(refused.status, 3) << Describe(refused);
    EXPECT_TRUE(Contains(refused.err, "may change this record")) << refused.err;
    // The title is refused for its length with 65 although no password is given, so this too is
    // checked before a login.
    EXPECT_EQ(Run({"record", "set", "bob", "--title", std::string(100, 't')}).status, 65);
    EXPECT_EQ(Run({"record", "show", "nobody"}).status, 1);
}

TEST_F(VlmadmProfile, SessionsListsVlmadmsOwnLogin)
{
    MakeStore();
    // Without --login the command makes no session, and the list is empty even though a store with
    // a user exists.
    const Json none = ParseOut(Run({"sessions", "--json"}));
    EXPECT_TRUE(none["sessions"].items.empty());
    const Outcome listed = Run({"--password-file", adminPassword_, "--kind", "7", "sessions", "--login", "--json"});
    ASSERT_EQ(listed.status, 0) << Describe(listed);
    const Json json = ParseOut(listed);
    ASSERT_EQ(json["sessions"].items.size(), 1u) << listed.out;
    EXPECT_EQ(json["sessions"].items[0]["user"].text, "SYSADMIN");
    // The number given with --kind is recorded in the session and comes back unchanged.
    EXPECT_EQ(json["sessions"].items[0]["kind"].number, 7u);
    EXPECT_EQ(json["sessions"].items[0]["handle"].number, 1u);
}

}

}
