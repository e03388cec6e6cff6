// vlmadm says what happened: output that is lost is a failure, a closed standard input is
// said to be closed, arguments that the store cannot hold are refused with their reason,
// control bytes of arguments never reach the terminal, a limit on open files and a
// read-only mount are named as such, and a command that only reads makes no prefix.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/vlmadm/store_check.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

bool Contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class VlmadmMessages : public VlmadmTest {
protected:
    std::string StoreText() const { return ReadText(HostPathOnC("C:\\MAIL\\VLMSECUR.INI")); }
};

// The status of a child whose preparation (the mount namespace) could not be made.
constexpr int kCannotPrepare = 99;

// Under the sanitizers their own run time needs descriptors at the very limits at which the
// library would run out of them, and stops the program itself there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}

TEST_F(VlmadmMessages, OutputThatIsLostIsAFailure)
{
    MakeStore({"BOB"});
    struct Row {
        const char* what;
        const char* script;
        const char* message;
    } const rows[] = {
        {"a full device", R"("$1" --prefix "$2" user list >/dev/full)", "cannot write the output: No space left on device"},
        {"help to a full device", R"("$1" --help >/dev/full)", "cannot write the output"},
        {"standard output closed", R"("$1" --prefix "$2" user list >&-)", "standard output is closed"},
        {"standard output closed for a change", R"("$1" --prefix "$2" --password-file "$3" user add CAROL --no-password >&-)", "nothing was done"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = RunScript(row.script, {adminPassword_});
        EXPECT_EQ(outcome.status, 74) << row.what << ": " << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, row.message)) << row.what << ": expected \"" << row.message << "\", got: " << outcome.err;
    }
    EXPECT_EQ(Run({"user", "show", "CAROL"}).status, 1) << "a change was made whose report was lost";
}

TEST_F(VlmadmMessages, PasswordFromAClosedStandardInputIsSaidSo)
{
    MakeStore();
    const Outcome closed = RunScript(R"("$1" --prefix "$2" --password-file - login <&-)");
    EXPECT_EQ(closed.status, 65) << Describe(closed);
    EXPECT_TRUE(Contains(closed.err, "standard input, which is closed")) << closed.err;
    EXPECT_FALSE(Contains(closed.err, "wrong password")) << closed.err;
    const Outcome given = RunScript(R"(printf 'Adm1nSecret\n' | "$1" --prefix "$2" --password-file - login)");
    EXPECT_EQ(given.status, 0) << Describe(given);
}

// Each is refused before anything is written, with its own reason and status.
TEST_F(VlmadmMessages, ArgumentsTheStoreCannotHoldAreRefusedWithTheirReason)
{
    MakeStore({"BOB"});
    const std::string longPath = "C:\\" + std::string(299, 'P');   // 302 characters
    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } const rows[] = {
        {"a rights path of 302 characters", {"rights", "set", "BOB", longPath, "R"}, 7, "more than the 260"},
        {"a rights path with a line break", {"rights", "set", "BOB", "C:\\A\nB", "R"}, 65, "may not hold a line break"},
        {"a rights path with a carriage return", {"rights", "set", "BOB", "C:\\A\rB", "R"}, 65, "may not hold a line break"},
        {"an empty section", {"profile", "set", "BOB", "", "K", "V"}, 65, "the section name is empty"},
        {"a section of blanks", {"profile", "set", "BOB", " \t", "K", "V"}, 65, "the section name is empty"},
        {"an empty key", {"profile", "set", "BOB", "S", "", "V"}, 65, "the key is empty"},
        {"an empty key to delete", {"profile", "set", "BOB", "S", "", "--delete"}, 65, "the key is empty"},
        {"words after a command's help", {"user", "show", "--help", "extra"}, 64, "'extra' is one too many"},
        {"words after a one-word command's help", {"check", "--help", "extra"}, 64, "'extra' is one too many"},
        {"help of a command that is none", {"user", "frob", "--help"}, 64, "unknown command 'frob'"},
    };
    const std::string before = StoreText();
    for (const Row& row : rows) {
        std::vector<std::string> arguments = {"--password-file", adminPassword_};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, row.status) << row.what << ": " << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, row.message)) << row.what << ": expected \"" << row.message << "\", got: " << outcome.err;
    }
    EXPECT_EQ(StoreText(), before) << "a refused argument reached the store";
    // The longest path is taken, and an entry too long that is there may still go.
    EXPECT_EQ(Run({"--password-file", adminPassword_, "rights", "set", "BOB", "C:\\" + std::string(257, 'P'), "R"}).status, 0);
    EXPECT_EQ(Run({"--password-file", adminPassword_, "rights", "set", "BOB", longPath, "--remove"}).status, 0);
}

// No byte of an argument reaches the terminal as a control character: C0, DEL and C1 (in
// UTF-8, U+0080 to U+009F) are written out.
TEST_F(VlmadmMessages, ControlBytesOfArgumentsAreWrittenOut)
{
    MakeStore({"BOB"});
    environment_ = {"LC_ALL=C.UTF-8"};
    const std::vector<std::vector<std::string>> commands = {
        {"user", "show", "x\x1b[31my"},
        {"frob\x1b]0;title\x07"},
        {"user", "frob\x7f"},
        {"user", "show", "x\xC2\x9B"
                         "31m"},
        {"--password-file", adminPassword_, "rights", "set", "BOB", "C:\\A\x1b[2J", "R"},
        {"user", "list", "--bogus\x1b[2J"},
    };
    for (const std::vector<std::string>& arguments : commands) {
        const Outcome outcome = Run(arguments);
        EXPECT_NE(outcome.status, 0) << Describe(outcome);
        EXPECT_FALSE(outcome.err.empty()) << Describe(outcome);
        for (unsigned char byte : outcome.err + outcome.out) {
            EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7f)) << "byte " << static_cast<int>(byte) << " in: " << outcome.err;
        }
        EXPECT_FALSE(Contains(outcome.err, "\xC2\x9B")) << outcome.err;
    }
    EXPECT_TRUE(Contains(Run({"user", "show", "x\x1b[31my"}).err, "x\\x1B[31my"));
}

// With no descriptor left the library can open nothing: vlmadm says so, and never blames
// a store that is sound.
TEST_F(VlmadmMessages, NoDescriptorLeftIsNoDamagedStore)
{
    MakeStore({"BOB"});
    bool toldOfTheLimit = false;
    for (int limit = 4; limit <= 12; ++limit) {
        for (const std::string& command : {std::string("user list"), std::string("user show BOB"),
                                           std::string("--password-file \"$4\" user add CAROL --no-password")}) {
            const Outcome outcome = RunScript("ulimit -n \"$3\" && exec \"$1\" --prefix \"$2\" " + command,
                                              {std::to_string(limit), adminPassword_});
            toldOfTheLimit = toldOfTheLimit || Contains(outcome.err, "too many files are open");
            for (const char* blame : {"NUL", "control bytes", "symbolic link", "no regular file", "no settings"})
                EXPECT_FALSE(Contains(outcome.err, blame)) << "limit " << limit << ", " << command << ": " << outcome.err;
            if (outcome.status != 0) {
                EXPECT_FALSE(outcome.err.empty()) << "limit " << limit << ", " << command << ": failed without a word";
            }
            Run({"--password-file", adminPassword_, "user", "delete", "CAROL", "--yes"});
        }
    }
    if (!kSanitized) {
        EXPECT_TRUE(toldOfTheLimit) << "no limit made vlmadm say that files ran out";
    }
}

// The mailbox root on a file system mounted read-only, in a mount namespace of vlmadm's own.
TEST_F(VlmadmMessages, ReadOnlyMountIsToldAsSuch)
{
    MakeStore({"BOB"});
    const std::string mail = HostPathOnC("C:\\MAIL");
    const auto readOnly = [mail] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(mail.c_str(), mail.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, mail.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return kCannotPrepare;
        return 0;
    };
    const std::vector<std::vector<std::string>> commands = {
        {"user", "add", "DAVE", "--no-password"},
        {"user", "change", "BOB", "--comment", "x"},
        {"rights", "set", "BOB", "C:\\MAIL", "R"},
    };
    for (std::vector<std::string> arguments : commands) {
        arguments.insert(arguments.begin(), {"--password-file", adminPassword_});
        const Outcome outcome = RunPrepared(arguments, readOnly);
        if (outcome.status == kCannotPrepare)
            GTEST_SKIP() << "no mount namespace can be made here (needs root)";
        EXPECT_NE(outcome.status, 0) << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, "mounted read-only")) << Describe(outcome);
        EXPECT_FALSE(Contains(outcome.err, "does the directory above it exist")) << Describe(outcome);
    }
}

// A command that only reads, or changes what is there, takes a prefix that is there and
// makes nothing in a directory that is none; only 'root set' lays a new prefix out.
TEST_F(VlmadmMessages, OnlyRootSetMakesAPrefix)
{
    const std::string none = directory_ + "/not-a-prefix";
    std::filesystem::create_directory(none);
    const std::vector<std::vector<std::string>> commands = {
        {"user", "list"},
        {"user", "show", "BOB"},
        {"root", "show"},
        {"check"},
        {"sessions"},
        {"verify", "BOB"},
        {"login"},
        {"profile", "get", "BOB", "S", "K"},
        {"record", "show", "BOB"},
        {"rights", "check", "C:\\", "R", "--uid", "5"},
        {"user", "add", "BOB", "--no-password"},
    };
    for (const std::vector<std::string>& command : commands) {
        std::vector<std::string> arguments = {"--prefix", none};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, command[0] == "check" ? 2 : 69) << Describe(outcome);
        EXPECT_TRUE(Contains(outcome.err, "no such prefix")) << Describe(outcome);
        EXPECT_TRUE(std::filesystem::is_empty(none)) << command[0] << " made something in " << none;
    }
    const Outcome set = Run({"--prefix", none, "root", "set", "C:\\MAIL"});
    EXPECT_EQ(set.status, 0) << Describe(set);
    EXPECT_TRUE(std::filesystem::is_directory(none + "/dosdevices"));
    EXPECT_EQ(Run({"--prefix", none, "root", "show"}).status, 0);
}

}
