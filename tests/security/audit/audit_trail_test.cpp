// Every event of the trail as the system log receives it: a table of calls made by an
// application that loads the library, each with the lines it must write, in order. Each
// row runs in a fresh prefix and a fresh application; the lines of its setup are set aside.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "security/audit/audit_fixture.h"

namespace vlmtest {

namespace {

// Picks what PrepareStore leaves at StorePath() before the application starts. The switch there
// has no default, so a new enumerator needs its own case; without one the row would run with no
// store file at all, just like NoSysAdmin.
enum class Store {
    Standard,        // SYSADMIN (admin), JSmith (abc), Bob (no password)
    SingleUser,      // the same, Bob the single user
    NoSysAdmin,      // no store file yet: anyone may set up users
    NulBytes,        // the standard store followed by zeros, as a crash leaves a file
    Link,            // VLMSECUR.INI a symbolic link to the standard store
    Directory,       // VLMSECUR.INI a directory
    TooLarge,        // larger than any profile file may be
    BadStoredForm,   // Bob's "Password" no stored form
    ControlBytes,    // bytes that no settings file holds: no store
    AdminCutShort,   // the standard store cut before SYSADMIN's Password
};

// Cases() fills the members by position, so their order here is the order of the columns in the
// table. For DamageToldOnce, the setup "verify bob x" writes the "store damaged" line, which is
// set aside; the call "verify bob y" must then write the password check line alone.
struct TrailCase {
    // Becomes part of a gtest test name, so it must be unique among the rows and hold letters,
    // digits and underscores only.
    const char* name;   // the row's name, for the test's name
    Store store;
    // Only puts the file in place. The row's setup must also hold the "ui {script}" command, which
    // hands the file to the application.
    const char* script;               // the dialogs' script, or null
    // Of these only an answer that is not empty is asked, so a login refused here shows up later,
    // as a wrong answer or wrong lines of the call.
    std::vector<std::string> setup;   // commands before the call; their lines are set aside
    std::string call;
    std::string answer;               // what the application answers
    // Compared as a whole, so a missing, additional or reordered line fails the row, and an empty
    // list means that the call must write nothing.
    std::vector<std::string> lines;   // the messages of the lines the call writes
};

// The name and the password are typed one after the other into the same control, 101, so one
// attempt takes two presses of OK. The password must match the default that StandardStore gives
// JSmith.
constexpr const char* kLoginRight =
    "expect-dialog User Login\ntype 101 jsmith\npress OK\ntype 101 abc\npress OK\n";
// Four attempts of two steps each, matched by the lines of DialogRetries, where retries-left goes
// 3, 2, 1, 0. The unknown name "ghost" is asked for a password like the others and uses up an
// attempt, but its line has result=1 where the wrong passwords have result=2.
constexpr const char* kLoginFourWrong =
    "expect-dialog User Login\n"
    "type 101 jsmith\npress OK\ntype 101 wrong1\npress OK\n"
    "type 101 ghost\npress OK\ntype 101 wrong2\npress OK\n"
    "type 101 jsmith\npress OK\ntype 101 wrong3\npress OK\n"
    "type 101 jsmith\npress OK\ntype 101 wrong4\npress OK\n";
// Cancelled before a name is typed, so the expected line has name="", an empty name, unlike the
// name=- of VerifyWithoutName, where the call gives no name.
constexpr const char* kLoginCancelled = "expect-dialog User Login\npress Cancel\n";
// Control 105 takes the old password, 103 and 104 the new one twice. The two new entries agree, so
// the old password is the one thing wrong and the expected reason can only be wrong-old-password.
constexpr const char* kChangeWrongOld =
    "expect-dialog Change Password\ntype 105 wrong\ntype 103 new1\ntype 104 new1\npress OK\n";
// Works only while JSmith's stored password is still "abc"; the rows that use it first log him in
// with that password, and the change is made for session 1.
constexpr const char* kChangeRight =
    "expect-dialog Change Password\ntype 105 abc\ntype 103 new1\ntype 104 new1\npress OK\n";

// The path as the application knows it, made of the mailbox root in WIN.INI and the store's file
// name. The directory on the host differs from run to run and must not appear in the expected
// lines.
const std::string kStoreName = R"(path="C:\MAIL\VLMSECUR.INI")";

// Session numbers can be written out because each row has its own prefix and application: the
// first login gets 1, and LoginFollowsPrimary expects 2 because its setup took 1. Failed logins
// and password checks show the name as the caller gave it ("jsmith"), while session lines show the
// store's spelling ("JSmith").
std::vector<TrailCase> Cases()
{
    // As the first login of a row this gets session 1, the number that the administrator's
    // commands below pass on.
    const std::string admin = "login 1 0 sysadmin admin";
    // Bob has no password in the standard store, so "-" is enough. His session stands for an
    // ordinary user: changes to others are refused, his own profile record is not.
    const std::string bob = "login 1 0 bob -";
    // A placeholder, since the script's path lies in a temporary directory that does not exist yet
    // when the table is built; Substituted fills it in as the row runs.
    const std::string ui = "ui {script}";
    // The last two rows fix how names are shown. A line feed becomes \x0a, a quote \x22 and a
    // backslash \x5c, so a typed \x41 comes out as \x5cx41 and cannot pass for an escape made by
    // the log. A name of 100 letters is cut to 64, with the dots after the closing quote, so they
    // cannot be taken for part of the name.
    return {
        // --- sessions opened, by each way of settling the user ---
        {"NamedLogin", Store::Standard, nullptr, {}, "login 1 0 jsmith abc", "login 0 1", {R"(session opened: user="JSmith" kind=1 settled=named session=1)"}},
        {"SingleUserLogin", Store::SingleUser, nullptr, {}, "login 1 0 - -", "login 0 1", {R"(session opened: user="Bob" kind=1 settled=single-user session=1)"}},
        {"LoginFollowsPrimary", Store::Standard, nullptr, {"login 3 0 jsmith abc"}, "login 1 0 - -", "login 0 2", {R"(session opened: user="JSmith" kind=1 settled=primary session=2)"}},
        {"DialogLogin", Store::Standard, kLoginRight, {ui}, "login 1 W - -", "login 0 1", {R"(session opened: user="JSmith" kind=1 settled=dialog session=1)"}},
        // kind 8 logs in without a password: the kind says so
        {"NoPasswordKind", Store::Standard, nullptr, {}, "login 8 0 jsmith -", "login 0 1", {R"(session opened: user="JSmith" kind=8 settled=named session=1)"}},
        // --- sessions ended ---
        {"Logout", Store::Standard, nullptr, {"login 3 0 jsmith abc"}, "logout 1", "logout 0", {R"(session ended: user="JSmith" kind=3 session=1 reason=logout)"}},
        {"LogoutOfNoSession", Store::Standard, nullptr, {}, "logout 7", "logout 1", {}},
        // --- failed logins ---
        {"WrongPassword", Store::Standard, nullptr, {}, "login 1 0 jsmith wrong", "login 2 0", {R"(login failed: name="jsmith" kind=1 result=2 step=call)"}},
        {"NoSuchUser", Store::Standard, nullptr, {}, "login 1 0 nobody x", "login 1 0", {R"(login failed: name="nobody" kind=1 result=1 step=call)"}},
        {"PasswordNeededWithoutWindow", Store::Standard, nullptr, {}, "login 1 0 jsmith -", "login 5 0", {R"(login failed: name="jsmith" kind=1 result=5 step=call)"}},
        {"PrimaryOfAnotherUser", Store::Standard, nullptr, {"login 3 0 jsmith abc"}, "login 1 0 bob -", "login 9 0", {R"(login failed: name="bob" kind=1 result=9 step=call)"}},
        // each attempt in the dialog, with the attempts still allowed; the last ends it
        {"DialogRetries", Store::Standard, kLoginFourWrong, {ui}, "login 1 W - -", "login 2 0", {R"(login failed: name="jsmith" result=2 step=dialog retries-left=3)", R"(login failed: name="ghost" result=1 step=dialog retries-left=2)", R"(login failed: name="jsmith" result=2 step=dialog retries-left=1)", R"(login failed: name="jsmith" result=2 step=dialog retries-left=0)"}},
        {"DialogCancelled", Store::Standard, kLoginCancelled, {ui}, "login 1 W - -", "login 10 0", {R"(login failed: name="" kind=1 result=10 step=dialog)"}},
        // --- failed password checks ---
        {"VerifyWrongPassword", Store::Standard, nullptr, {}, "verify jsmith wrong", "verify 2", {R"(password check failed: name="jsmith" result=2)"}},
        {"VerifyNoSuchUser", Store::Standard, nullptr, {}, "verify nobody x", "verify 1", {R"(password check failed: name="nobody" result=1)"}},
        {"VerifyWithoutName", Store::Standard, nullptr, {}, "verify - x", "verify 1", {R"(password check failed: name=- result=1)"}},
        {"VerifyRightPassword", Store::Standard, nullptr, {}, "verify jsmith abc", "verify 0", {}},
        {"ChangeWithWrongOldPassword", Store::Standard, kChangeWrongOld, {"login 1 0 jsmith abc", ui}, "chpass W 1", "chpass 2", {R"(password change failed: user="JSmith" result=2 reason=wrong-old-password)"}},
        // --- changes ---
        {"PasswordChangedByItsUser", Store::Standard, kChangeRight, {"login 1 0 jsmith abc", ui}, "chpass W 1", "chpass 0", {R"(password changed: user="JSmith" by="JSmith" session=1)"}},
        {"FirstAdministratorAdded", Store::NoSysAdmin, nullptr, {}, "adduser 0 SYSADMIN admin", "adduser 0", {R"(user added: user="SYSADMIN" by=- session=0)"}},
        {"UserAdded", Store::Standard, nullptr, {admin}, "adduser 1 Carol pw", "adduser 0", {R"(user added: user="Carol" by="SYSADMIN" session=1)"}},
        {"UserChanged", Store::Standard, nullptr, {admin}, "setuser 1 bob Comment hello", "setuser 0", {R"(user changed: user="Bob" fields=Comment by="SYSADMIN" session=1)"}},
        {"MailboxChanged", Store::Standard, nullptr, {admin}, R"(setuser 1 bob MailBox C:\MAIL\ROBERT)", "setuser 0", {R"(user changed: user="Bob" fields=MailBox by="SYSADMIN" session=1)"}},
        {"PasswordSetByAdministrator", Store::Standard, nullptr, {admin}, "setuser 1 bob Password pw2", "setuser 0", {R"(password changed: user="Bob" by="SYSADMIN" session=1)"}},
        {"UnchangedUserWritesNothing", Store::Standard, nullptr, {admin}, "setuser 1 jsmith Comment Mail", "setuser 0", {}},
        {"UserDeleted", Store::Standard, nullptr, {admin}, "deluser 1 bob", "deluser 0", {R"(user deleted: user="Bob" by="SYSADMIN" session=1)"}},
        {"DeletingNoUserIsNoChange", Store::Standard, nullptr, {admin}, "deluser 1 nobody", "deluser 0", {}},
        {"RightsSet", Store::Standard, nullptr, {admin}, R"(rights 1 bob 0 33 C:\MAIL\BOB)", "rights 0", {R"(rights set: user="bob" path="C:\MAIL\BOB" rights=RM by="SYSADMIN" session=1)"}},
        {"RightsDenyingAll", Store::Standard, nullptr, {admin}, R"(rights 1 bob 65535 0 C:\PRIVATE)", "rights 0", {R"(rights set: user="bob" path="C:\PRIVATE" rights=- by="SYSADMIN" session=1)"}},
        {"RightsRemoved", Store::Standard, nullptr, {admin}, R"(rights 1 bob 0 0 C:\MAIL\BOB)", "rights 0", {R"(rights removed: user="bob" path="C:\MAIL\BOB" by="SYSADMIN" session=1)"}},
        {"RootSet", Store::Standard, nullptr, {admin}, R"(root 1 c:\newmail\)", "root 0", {R"(mailbox root set: root="C:\NEWMAIL\" previous="C:\MAIL\" by="SYSADMIN" session=1)"}},
        {"RootRemoved", Store::Standard, nullptr, {admin}, R"(root 1 "")", "root 0", {R"(mailbox root removed: root="C:\MAIL\" by="SYSADMIN" session=1)"}},
        {"SameRootIsNoChange", Store::Standard, nullptr, {admin}, R"(root 1 c:\mail\)", "root 0", {}},
        {"ProfileRecordOfAnotherUser", Store::Standard, nullptr, {admin}, "profile 1 bob Title Boss", "profile 0", {R"(profile record changed: user="Bob" fields=Title by="SYSADMIN" session=1)"}},
        {"OwnProfileRecordIsHisOwn", Store::Standard, nullptr, {bob}, "profile 1 bob Title Me", "profile 0", {}},
        // --- refusals ---
        {"ChangeOfAnotherUserRefused", Store::Standard, nullptr, {bob}, "setuser 1 jsmith Comment x", "setuser 3", {R"(change refused: change=set-user user="jsmith" result=3 by="Bob" session=1)"}},
        {"DeletionRefused", Store::Standard, nullptr, {bob}, "deluser 1 jsmith", "deluser 3", {R"(change refused: change=delete-user user="jsmith" result=3 by="Bob" session=1)"}},
        {"NoSessionOnceSysAdminExists", Store::Standard, nullptr, {}, "adduser 0 Mallory x", "adduser 3", {R"(change refused: change=set-user user="Mallory" result=3 by=- session=0)"}},
        {"SessionThatIsNoneRefused", Store::Standard, nullptr, {}, "setuser 9 bob Comment x", "setuser 3", {R"(change refused: change=set-user user="bob" result=3 by=- session=9)"}},
        {"RightsRefused", Store::Standard, nullptr, {bob}, R"(rights 1 jsmith 0 1 C:\MAIL)", "rights 1", {R"(change refused: change=set-rights user="jsmith" result=1 by="Bob" session=1)"}},
        {"RootRefused", Store::Standard, nullptr, {bob}, R"(root 1 C:\OTHER\)", "root 1", {R"(change refused: change=set-mailbox-root root="C:\OTHER\" result=1 by="Bob" session=1)"}},
        {"ProfileRecordRefused", Store::Standard, nullptr, {bob}, "profile 1 jsmith Title x", "profile 1", {R"(change refused: change=set-profile-record user="jsmith" result=1 by="Bob" session=1)"}},
        // --- the store ---
        {"StoreWithNulBytes", Store::NulBytes, nullptr, {}, "verify jsmith abc", "verify 1", {"store damaged: " + kStoreName + " reason=nul-bytes", R"(password check failed: name="jsmith" result=1)"}},
        {"StoreThatIsALink", Store::Link, nullptr, {}, "verify jsmith abc", "verify 1", {"store unreadable: " + kStoreName + " reason=link", R"(password check failed: name="jsmith" result=1)"}},
        {"StoreThatIsADirectory", Store::Directory, nullptr, {}, "verify jsmith abc", "verify 1", {"store unreadable: " + kStoreName + " reason=not-a-file", R"(password check failed: name="jsmith" result=1)"}},
        {"StoreTooLarge", Store::TooLarge, nullptr, {}, "verify jsmith abc", "verify 12", {"store unreadable: " + kStoreName + " reason=too-large", R"(password check failed: name="jsmith" result=12)"}},
        {"StoreWithControlBytes", Store::ControlBytes, nullptr, {}, "verify jsmith abc", "verify 1", {"store damaged: " + kStoreName + " reason=control-bytes", R"(password check failed: name="jsmith" result=1)"}},
        {"AdministratorCutShort", Store::AdminCutShort, nullptr, {}, "verify sysadmin admin", "verify 2", {"store damaged: " + kStoreName + " reason=admin-password-missing", R"(password check failed: name="sysadmin" result=2)"}},
        {"BadStoredForm", Store::BadStoredForm, nullptr, {}, "verify bob x", "verify 2", {"store damaged: " + kStoreName + R"( reason=bad-stored-password user="bob")", R"(password check failed: name="bob" result=2)"}},
        // a damage is told once for each version of the file
        {"DamageToldOnce", Store::BadStoredForm, nullptr, {"verify bob x"}, "verify bob y", "verify 2", {R"(password check failed: name="bob" result=2)"}},
        // --- names from outside are made printable ---
        {"TypedNameMadePrintable", Store::Standard, nullptr, {}, "login 1 0 " + Word("e\nv\"l\\x41\x7f\xe9") + " x", "login 1 0", {R"(login failed: name="e\x0av\x22l\x5cx41\x7f\xe9" kind=1 result=1 step=call)"}},
        {"LongNameShownCut", Store::Standard, nullptr, {}, "verify " + std::string(100, 'n') + " x", "verify 1", {"password check failed: name=\"" + std::string(64, 'n') + "\"... result=1"}},
    };
}

// The row's name alone, in place of its bytes, in gtest's messages.
void PrintTo(const TrailCase& row, std::ostream* out)
{
    *out << row.name;
}

class TrailTable : public TrailFixture, public ::testing::WithParamInterface<TrailCase> {
protected:
    // Returns void because gtest's ASSERT macros, used for TooLarge, compile only in functions
    // that return nothing.
    void PrepareStore(Store store)
    {
        // Made for each kind of store, even where no store is written, so the rows differ in the
        // store alone.
        MakeMailboxes();
        const std::string mail = prefix_ + "/drive_c/MAIL/";
        switch (store) {
        case Store::Standard:
            WriteStore(StandardStore());
            break;
        case Store::SingleUser:
            // The first "Password=" in the standard store is SYSADMIN's. The text before it is
            // replaced by the same section head with a SingleUserName line added, and the rest,
            // from that password to the end of Bob's section, stays as it is.
            WriteStore("[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nSingleUserName=Bob\r\n" +
                       StandardStore().substr(StandardStore().find("Password=")));
            break;
        // Leaves the file absent, which is what lets FirstAdministratorAdded add SYSADMIN with
        // session 0; with the standard store the same kind of call is refused.
        case Store::NoSysAdmin:
            break;
        case Store::NulBytes:
            // The zeros reach the file because the string carries its own length. JSmith's section
            // in front of them is whole, yet the row expects "verify 1": the damage costs the
            // entire store, not just its tail.
            WriteStore(StandardStore() + std::string(512, '\0'));
            break;
        case Store::Link:
            // The stream is a temporary, closed at the end of this statement, so the target is
            // complete before the link is made. Its content is a good store, which leaves the link
            // itself as the only ground for refusal.
            std::ofstream(mail + "REAL.INI", std::ios::binary) << StandardStore();
            // A relative target is resolved from the link's own directory, MAIL, where REAL.INI
            // lies. The call throws if something already exists at StorePath(), so no WriteStore
            // may come before it.
            std::filesystem::create_symlink("REAL.INI", StorePath());
            break;
        case Store::Directory:
            std::filesystem::create_directory(StorePath());
            break;
        case Store::TooLarge: {
            WriteStore(StandardStore());
            // Stretches the file to 268435457 bytes, one above 256 MiB; the added part reads as
            // zeros and normally takes no disk space. The row expects reason=too-large and not
            // nul-bytes, so the size has to be judged before the content.
            ASSERT_EQ(0, truncate(StorePath().c_str(), 256L * 1024 * 1024 + 1));
            break;
        }
        case Store::BadStoredForm:
            // Lands in Bob's section only because that section is the last one of StandardStore
            // and has no Password line. A section added after it there would move this line to
            // another user.
            WriteStore(StandardStore() + "Password=NOTASTOREDFORM\r\n");
            break;
        case Store::ControlBytes:
            // The text has no NUL, which would end the literal early and call for the other
            // reason, nul-bytes. When editing, mind that a hex escape swallows all hex digits that
            // follow it; here P and n end them.
            WriteStore("\x89PNG\r\n\x1a\n\x03not a store at all: no section anywhere\r\nUser=SYSADMIN\r\n");
            break;
        case Store::AdminCutShort:
            // Keeps SYSADMIN's section head and MailBox line and drops everything from his
            // password on, JSmith and Bob included. The administrator thus exists without a
            // password, and even "admin" must be answered with 2 rather than let in.
            WriteStore(StandardStore().substr(0, StandardStore().find("Password=")));
            break;
        }
    }

    // Replaces the first placeholder only; a command without one is returned unchanged, so setup
    // commands and the call can all go through here.
    std::string Substituted(const std::string& command) const
    {
        std::string result = command;
        const size_t at = result.find("{script}");
        // The 8 is the length of "{script}". Word keeps the path a single word of the command,
        // even if the temporary directory has a space in its name.
        if (at != std::string::npos)
            result.replace(at, 8, Word(ScriptHost()));
        return result;
    }
};

// The store and the script are in place before the application starts, so it never sees them half
// made or changing.
TEST_P(TrailTable, CallWritesItsLines)
{
    const TrailCase& row = GetParam();
    PrepareStore(row.store);
    if (row.script != nullptr)
        WriteScript(row.script);
    AppProcess& app = StartApp();
    for (const std::string& command : row.setup)
        ASSERT_NE("", app.Ask(Substituted(command))) << row.name << ": no answer to " << command;
    // Drops what the setup wrote. Without this, UserAdded would find the administrator's "session
    // opened" line ahead of its own.
    log_->Take();

    // Not fatal, so that a wrong answer still lets the lines be compared, and one run shows both.
    EXPECT_EQ(row.answer, app.Ask(Substituted(row.call))) << row.name << ": " << row.call;
    EXPECT_EQ(row.lines, log_->TakeMessages(app.pid())) << row.name << ": " << row.call;
}

// Names each test after its row, as in Events/TrailTable.CallWritesItsLines/NamedLogin, so a
// filter on a row's name still holds when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Events, TrailTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TrailCase>& row) { return row.param.name; });

}

}
