// VLMINST: its command line and root check, and the program run on a prefix of its own
// with scripted answers.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/log/test_log_socket.h"
#include "tests/tools/dist/dist_fixture.h"
#include "tools/vlminst/vlminst.h"

namespace {

using dist_test::DistTest;
using dist_test::ReadFile;
using dist_test::WriteFile;
using vlminst::Mode;

// One row of the command line table. When `ok` is false, `directory` and `mode` are placeholders,
// since the loop goes on to the next row before comparing them.
struct CommandCase {
    const char* line;
    bool ok;
    const char* directory;
    Mode mode;
};

// The expected directories show what is done to the text: blanks around it are dropped, blanks
// inside it stay, and a missing final backslash is added. A switch counts only as the last word
// after a directory, with `/` or `-` and in either case, so `/a` alone gives the directory `/a\`
// in ordinary mode.
const CommandCase kCommandCases[] = {
    {"A:\\", true, "A:\\", Mode::Ordinary},
    {"C:\\SETUP", true, "C:\\SETUP\\", Mode::Ordinary},   // the backslash is added
    {"F:\\APPS\\ /a", true, "F:\\APPS\\", Mode::Shared},
    {"F:\\APPS\\ /N", true, "F:\\APPS\\", Mode::Workstation},
    {"  F:\\APPS\\   -a  ", true, "F:\\APPS\\", Mode::Shared},
    {"C:\\MY SETUP\\ /n", true, "C:\\MY SETUP\\", Mode::Workstation},   // blanks stay
    {"C:\\X /x", true, "C:\\X /x\\", Mode::Ordinary},                   // no switch: part of the name
    {"/a", true, "/a\\", Mode::Ordinary},                               // the only word is the directory
    {"", false, "", Mode::Ordinary},
    {"   ", false, "", Mode::Ordinary},
};

TEST(VlminstCommandLine, DirectoryAndMode)
{
    for (size_t index = 0; index < std::size(kCommandCases); ++index) {
        const CommandCase& test = kCommandCases[index];
        // A fresh, zeroed state for each row, so that nothing parsed from an earlier row can make
        // a later one pass.
        vlminst::SetupState state{};
        bool ok = vlminst::ParseCommandLine(test.line, state);
        EXPECT_EQ(test.ok, ok) << "case " << index << " [" << test.line << "]";
        // A wrong result has already been reported above. After a refusal the contents of the
        // state are not looked at, so the table promises nothing about them.
        if (!ok || !test.ok)
            continue;
        EXPECT_STREQ(test.directory, state.sourceDirectory) << "case " << index;
        EXPECT_EQ(test.mode, state.mode) << "case " << index;
    }
    vlminst::SetupState state{};
    EXPECT_FALSE(vlminst::ParseCommandLine(std::string(260, 'x').c_str(), state)) << "longer than 259";
}

TEST(VlminstRoot, TypedRootsAreCheckedAndEndInABackslash)
{
    // The letter case is kept at this stage: `c:\mail` becomes `c:\mail\`. The upper case form
    // seen in WIN.INI by the program tests below comes from a later step.
    const std::pair<const char*, const char*> accepted[] = {
        {"C:\\MAIL\\", "C:\\MAIL\\"}, {"c:\\mail", "c:\\mail\\"}, {"  D:\\POST OFFICE  ", "D:\\POST OFFICE\\"}};
    for (const auto& [typed, expected] : accepted) {
        // The root is changed in place, so the buffer must hold the longest text, the backslash
        // that may be added and the final null. `lstrcpy` checks no bounds, so longer rows in the
        // table would need a larger buffer.
        char root[vlminst::kRootChars + 2];
        lstrcpy(root, typed);
        LPCSTR problem = nullptr;
        EXPECT_TRUE(vlminst::NormaliseRoot(root, sizeof root, &problem)) << typed << ": " << problem;
        EXPECT_STREQ(expected, root);
    }
    // An empty root would remove the whole mailbox root in the library: never passed on.
    const char* refused[] = {"", "   ", "MAIL\\", "\\MAIL\\", "C:MAIL", "C:\\MA*L\\", "C:\\A:B\\"};
    // Besides empty and blank text, these are a path without a drive, a rooted path without a
    // drive, a drive without a backslash after it, a wildcard, and a second colon.
    for (const char* typed : refused) {
        char root[vlminst::kRootChars + 2];
        lstrcpy(root, typed);
        // Starts as null so that the check below proves that the refusal itself supplied a reason
        // to show.
        LPCSTR problem = nullptr;
        EXPECT_FALSE(vlminst::NormaliseRoot(root, sizeof root, &problem)) << "[" << typed << "] expected a refusal";
        EXPECT_NE(nullptr, problem);
    }
    // The text is 3 + (kRootChars - 3) = 249 characters. With the added backslash and the null it
    // needs 251 bytes, which is just what this buffer holds, so the refusal comes from the limit
    // on roots and not from a short buffer.
    char longest[vlminst::kRootChars + 2];
    lstrcpy(longest, ("C:\\" + std::string(vlminst::kRootChars - 3, 'A')).c_str());
    LPCSTR problem = nullptr;
    EXPECT_FALSE(vlminst::NormaliseRoot(longest, sizeof longest, &problem))
        << "249 characters and the added backslash leave no room for the store's name";
}

// The scrambled form of "abc" (the scrambler's worked example).
constexpr const char* kAbcStored = "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB";

// Runs the real program on the fixture's prefix. The prefix and `environment_` last for the whole
// test, so a second run sees the files, the log and the variables that the first one left.
class VlminstProgram : public DistTest {
protected:
    // The library where a distribution installs it, in the prefix's system directory.
    void SetUp() override
    {
        // The base must come first: `copy_file` makes no directories, so the system directory has
        // to exist before the library is copied into it.
        DistTest::SetUp();
        std::filesystem::copy_file(VLMDEF_FILE, Windows("SYSTEM/libvlmdef.so.1"));
    }

    // Replaces the answer script on every call, so a second run never continues the first one's
    // script. The default argument `A:\` gives an ordinary installation.
    dist_test::ProgramRun Setup(const std::string& answers, std::vector<std::string> arguments = {"A:\\"})
    {
        WriteFile(Path("answers"), answers);
        // Overwrites any earlier `VLM_UI`. A test that wants another dialog host has to call
        // `RunProgram` itself.
        environment_["VLM_UI"] = "script:" + Path("answers");
        // The tests look for dialogs and message boxes in the program's error output, and some
        // pass because none are named there, so this must stay on for those checks to mean
        // anything.
        environment_["VLM_UI_LOG"] = "1";
        arguments.insert(arguments.begin(), dist_test::kVlminst);
        return RunProgram(arguments);
    }
    std::string Log() { return ReadFile(Windows("VLMINST.LOG")); }
    // The path is fixed, so this serves only tests whose accepted root is `C:\MAIL\`.
    std::string Store() { return ReadFile(Path("prefix/drive_c/MAIL/VLMSECUR.INI")); }
};

// Typed in lower case and without the final backslash on purpose: the run has to turn `c:\mail`
// into `C:\MAIL\`, which the checks on WIN.INI and the log then expect.
const char kRootAnswers[] = "expect-dialog Mailbox Root\ntype 101 c:\\mail\npress OK\n";
const char kPasswordAnswers[] =
    "expect-dialog SYSADMIN Password\ntype 101 abc\ntype 102 abc\npress OK\n";

TEST_F(VlminstProgram, OrdinaryRunSetsTheRootAndCreatesSysadmin)
{
    // A line from before the run, there to show that VLMINST appends to its log and does not start
    // it afresh.
    WriteFile(Windows("VLMINST.LOG"), "Couldn't Copy A to B; InstallCopy error 9.\r\n");
    dist_test::ProgramRun run = Setup(std::string(kRootAnswers) + kPasswordAnswers);
    ASSERT_EQ(vlminst::kExitDone, run.status) << run.errors;
    EXPECT_NE(std::string::npos, ReadFile(Windows("WIN.INI")).find("MailBox=C:\\MAIL\\"));
    const std::string store = Store();
    EXPECT_NE(std::string::npos, store.find("[SYSADMIN]")) << store;
    EXPECT_NE(std::string::npos, store.find(std::string("Password=") + kAbcStored))
        << "expected the scrambled form of the typed password, got:\n"
        << store;
    EXPECT_TRUE(std::filesystem::is_directory(Path("prefix/drive_c/MAIL/SYSADMIN")));
    // The whole log is compared, so the order of the steps, the line ends and the absence of any
    // extra line are all checked. A new log message in VLMINST means a change here.
    EXPECT_EQ("Couldn't Copy A to B; InstallCopy error 9.\r\n"
              "VLMINST: started for A:\\ (ordinary installation)\r\n"
              "VLMINST: library VLMDEF loaded from C:\\WINDOWS\\SYSTEM\\libvlmdef.so.1\r\n"
              "VLMINST: mailbox root set to C:\\MAIL\\ (security store C:\\MAIL\\VLMSECUR.INI)\r\n"
              "VLMINST: SYSADMIN created with mailbox C:\\MAIL\\SYSADMIN\\\r\n"
              "VLMINST: finished\r\n",
              Log())
        << "expected the earlier line kept and one line per step";
    EXPECT_EQ(std::string::npos, Log().find("abc")) << "a password never reaches the log";

    // A second run finds everything in place and asks nothing.
    dist_test::ProgramRun again = Setup("", {"A:\\", "/n"});
    // The script is empty, so a dialog would find no answer. Success here and no dialog in the
    // error output together show that the existing root and SYSADMIN were recognised.
    EXPECT_EQ(vlminst::kExitDone, again.status);
    EXPECT_NE(std::string::npos, Log().find("VLMINST: mailbox root C:\\MAIL\\ and SYSADMIN already set up; nothing changed\r\n"));
    EXPECT_EQ(std::string::npos, again.errors.find("vlm-ui: dialog")) << again.errors;
}

// The setup's two steps in the system log, each after the library's own line of the same
// change, made without a session; neither holds the password in any form.
TEST_F(VlminstProgram, TheRootAndSysadminAreWrittenInTheSystemLog)
{
    // The socket has to exist before the program starts, as its path is handed over in the
    // environment.
    vlmtest::LogSocket log(Path("log.sock"));
    environment_["VLM_AUDIT_SOCKET"] = log.Path();
    environment_["VLM_AUDIT"] = "";
    dist_test::ProgramRun run = Setup(std::string(kRootAnswers) + kPasswordAnswers);
    ASSERT_EQ(vlminst::kExitDone, run.status) << run.errors;
    std::vector<std::string> messages;
    for (const vlmtest::LogLine& line : log.Take()) {
        EXPECT_EQ("vlmdef", line.tag) << line.raw;
        // The raw line is searched and not just the message, so a password in any other part of
        // the line would be caught too.
        EXPECT_EQ(std::string::npos, line.raw.find("abc")) << line.raw;
        EXPECT_EQ(std::string::npos, line.raw.find(kAbcStored)) << line.raw;
        messages.push_back(line.message);
    }
    // Comparing the whole list fixes both the number and the order of the lines: library, setup,
    // library, setup. `previous=-` fits a prefix in which no root was set before.
    EXPECT_EQ((std::vector<std::string>{
                  R"(mailbox root set: root="C:\MAIL\" previous=- by=- session=0)",
                  R"(setup mailbox root set: root="C:\MAIL\")",
                  R"(user added: user="SYSADMIN" by=- session=0)",
                  R"(setup administrator created: user="SYSADMIN" mailbox="C:\MAIL\SYSADMIN\")"}),
              messages);
}

TEST_F(VlminstProgram, DifferingPasswordsAreAskedAgain)
{
    // The dialog is named once. After each message box is answered with OK, the script goes on
    // typing into the same dialog, and each `type` replaces what the field held: first `abc`
    // against `abd`, then both empty, then `abc` twice.
    dist_test::ProgramRun run = Setup(std::string(kRootAnswers) +
                                      "expect-dialog SYSADMIN Password\ntype 101 abc\ntype 102 abd\npress OK\n"
                                      "answer OK\n"
                                      "type 101 \ntype 102 \npress OK\nanswer OK\n" +   // empty: refused too
                                      "type 101 abc\ntype 102 abc\npress OK\n");
    ASSERT_EQ(vlminst::kExitDone, run.status) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("The two passwords differ")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("SYSADMIN needs a password")) << run.errors;
    // The stored form is that of the last, matching pair, so neither refused attempt was kept.
    EXPECT_NE(std::string::npos, Store().find(std::string("Password=") + kAbcStored));
}

// The passwords that the samples and guides printed would give every machine set up with
// them the same administrator: each is refused and asked again.
TEST_F(VlminstProgram, PublishedSamplePasswordsAreRefused)
{
    std::string answers = std::string(kRootAnswers) + "expect-dialog SYSADMIN Password\n";
    for (const char* published : {"Sample-Admin-1", "Admin-Password", "S3cret"})
        answers += std::string("type 101 ") + published + "\ntype 102 " + published + "\npress OK\nanswer OK\n";
    dist_test::ProgramRun run = Setup(answers + "type 101 abc\ntype 102 abc\npress OK\n");
    ASSERT_EQ(vlminst::kExitDone, run.status) << run.errors;
    size_t refusals = 0;
    for (size_t at = run.errors.find("printed in the suite's samples"); at != std::string::npos;
         at = run.errors.find("printed in the suite's samples", at + 1))
        ++refusals;
    EXPECT_EQ(3u, refusals) << run.errors;
    EXPECT_NE(std::string::npos, Store().find(std::string("Password=") + kAbcStored)) << Store();

    // A password that merely contains one of them is the administrator's own.
    std::filesystem::remove_all(Path("prefix/drive_c/MAIL"));
    std::filesystem::remove(Windows("WIN.INI"));
    dist_test::ProgramRun own = Setup(std::string(kRootAnswers) +
                                      "expect-dialog SYSADMIN Password\ntype 101 S3cret!\ntype 102 S3cret!\npress OK\n");
    EXPECT_EQ(vlminst::kExitDone, own.status) << own.errors;
}

TEST_F(VlminstProgram, ARootThatCannotBeMadeIsAskedAgain)
{
    // `C:\NO\SUCH\` is well formed and passes the check on typed roots. It fails only when the
    // directory is to be made, since its parent does not exist, and the script then types another
    // root into the same dialog.
    dist_test::ProgramRun run = Setup("expect-dialog Mailbox Root\ntype 101 C:\\NO\\SUCH\\\npress OK\nanswer OK\n"
                                      "type 101 C:\\MAIL\\\npress OK\n" +
                                      std::string(kPasswordAnswers));
    ASSERT_EQ(vlminst::kExitDone, run.status) << run.errors;
    EXPECT_NE(std::string::npos, Log().find("VLMINST: mailbox root C:\\NO\\SUCH\\ could not be made"));
    EXPECT_NE(std::string::npos, ReadFile(Windows("WIN.INI")).find("MailBox=C:\\MAIL\\"));
}

TEST_F(VlminstProgram, NobodyToAnswerCancelsWithoutChangingAnything)
{
    // Run without `Setup`, which would put a script in place of `none`.
    environment_["VLM_UI"] = "none";
    dist_test::ProgramRun run = RunProgram({dist_test::kVlminst, "A:\\"});
    EXPECT_EQ(vlminst::kExitCancelled, run.status);
    EXPECT_NE(std::string::npos, Log().find("VLMINST: cancelled; the setup is not finished\r\n")) << Log();
    // No WIN.INI exists at all, so the cancelled run had not recorded a root.
    EXPECT_FALSE(std::filesystem::exists(Windows("WIN.INI")));

    // Cancelled at the password: the root stays set, SYSADMIN is not made.
    dist_test::ProgramRun half = Setup(kRootAnswers);
    // The script ends after the root dialog, and running out of answers at the password counts as
    // a cancel, not as a failure.
    EXPECT_EQ(vlminst::kExitCancelled, half.status);
    EXPECT_NE(std::string::npos, Log().find("no SYSADMIN password given"));
    EXPECT_EQ(std::string::npos, Store().find("[SYSADMIN]"));
}

TEST_F(VlminstProgram, SharedModeRecordsWithoutAsking)
{
    // The shared directory is planted beforehand, so the log line checked below must have been
    // read from WIN.INI.
    WriteFile(Windows("WIN.INI"), "[Velmora Systems Corporation Installation]\r\nNetworkDir=C:\\SHARED\\\r\n");
    // The script expects a dialog that VLMINST does not have, so a dialog shown by mistake could
    // not be answered by chance.
    dist_test::ProgramRun run = Setup("expect-dialog Something Else\n", {"A:\\", "/a"});
    EXPECT_EQ(vlminst::kExitDone, run.status) << run.errors;
    EXPECT_EQ(std::string::npos, run.errors.find("vlm-ui:")) << "expected no dialog, got " << run.errors;
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("VLMINST: started for A:\\ (shared copy)\r\n")) << log;
    EXPECT_NE(std::string::npos, log.find("made from A:\\; set up each workstation by running install from it\r\n"));
    EXPECT_NE(std::string::npos, log.find("VLMINST: WIN.INI records the shared directory C:\\SHARED\\\r\n"));
    // Shared mode stops short of the mailbox root: that belongs to the ordinary installation.
    EXPECT_FALSE(std::filesystem::exists(Path("prefix/drive_c/MAIL")));
}

// The library is looked for as Windows looks for it: a copy in the Windows directory comes
// before the one in the system directory; with none anywhere the setup says so and stops.
TEST_F(VlminstProgram, TheLibraryIsFoundAsWindowsFindsItOrItsAbsenceReported)
{
    // `SetUp` has already put a copy in the system directory, so both are present and the log
    // shows which one was chosen.
    std::filesystem::copy_file(VLMDEF_FILE, Windows("libvlmdef.so.1"));
    dist_test::ProgramRun run = Setup(std::string(kRootAnswers) + kPasswordAnswers);
    EXPECT_EQ(vlminst::kExitDone, run.status) << run.errors;
    EXPECT_NE(std::string::npos, Log().find("VLMINST: library VLMDEF loaded from C:\\WINDOWS\\libvlmdef.so.1\r\n"))
        << Log();

    std::filesystem::remove(Windows("libvlmdef.so.1"));
    std::filesystem::remove(Windows("SYSTEM/libvlmdef.so.1"));
    // The log is appended to, so without this the lines of the first run would still be in it. The
    // root and SYSADMIN from that run stay, and the setup must fail all the same.
    std::filesystem::remove(Windows("VLMINST.LOG"));
    dist_test::ProgramRun missing = Setup("");
    EXPECT_EQ(vlminst::kExitFailed, missing.status);
    // Error 2 is the Windows code for a file that was not found.
    EXPECT_NE(std::string::npos, Log().find("VLMINST: the library VLMDEF cannot be loaded (LoadLibrary error 2)"))
        << Log();
    EXPECT_NE(std::string::npos, missing.errors.find("message box \"Setup\": The VLMDEF library cannot be loaded"))
        << missing.errors;
}

TEST_F(VlminstProgram, NoDirectoryIsAUsageError)
{
    // Run directly, as `Setup` would supply `A:\` by default.
    dist_test::ProgramRun run = RunProgram({dist_test::kVlminst});
    EXPECT_EQ(vlminst::kExitUsage, run.status);
    EXPECT_NE(std::string::npos, run.errors.find("usage: VLMINST"));
}

// The directories of the mailbox root, by name.
std::vector<std::string> DirectoriesIn(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored)) {
        if (entry.is_directory() && !entry.is_symlink())
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether some process waits for a lock that another holds (/proc/locks marks a waiter
// with "->").
bool SomeoneWaitsForALock()
{
    return ReadFile("/proc/locks").find("->") != std::string::npos;
}

class KilledVlminst : public VlminstProgram {
protected:
    // VLMINST started with the root and password answers, not waited for.
    pid_t Start()
    {
        WriteFile(Path("answers"), std::string(kRootAnswers) + kPasswordAnswers);
        environment_["VLM_UI"] = "script:" + Path("answers");
        std::vector<std::string> changes;
        for (const auto& [name, value] : environment_)
            changes.push_back(name + "=" + value);
        const std::vector<std::string> environment = testing_support::EnvironmentWith(changes);
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<char*> argv = {const_cast<char*>(dist_test::kVlminst.c_str()), const_cast<char*>("A:\\"),
                                       nullptr};
            std::vector<char*> envp;
            for (const std::string& entry : environment)
                envp.push_back(const_cast<char*>(entry.c_str()));
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return child;
    }

    // The setup run again to its end: SYSADMIN has the mailbox C:\MAIL\SYSADMIN\ and the
    // root holds no directory beside it.
    void ExpectAFinishedSetup(const std::string& what)
    {
        dist_test::ProgramRun run = Setup(std::string(kRootAnswers) + kPasswordAnswers);
        ASSERT_EQ(vlminst::kExitDone, run.status) << what << ": " << run.errors;
        const std::string store = Store();
        EXPECT_NE(std::string::npos, store.find("MailBox=C:\\MAIL\\SYSADMIN\\\r\n")) << what << ":\n"
                                                                                     << store;
        EXPECT_EQ((std::vector<std::string>{"SYSADMIN"}), DirectoriesIn(Path("prefix/drive_c/MAIL"))) << what;
    }

    // A machine as before the setup, with the distribution's library in place.
    void StartAfresh()
    {
        std::filesystem::remove_all(Path("prefix/drive_c/MAIL"));
        std::filesystem::remove(Windows("WIN.INI"));
    }
};

// Killed while it writes SYSADMIN's section, after making his mailbox directory: the store
// is held locked by the test until the setup waits for it. The next run makes SYSADMIN with
// that directory, rather than the next free name beside a directory that nobody names.
TEST_F(KilledVlminst, KilledAfterTheMailboxWasMadeTheNextRunTakesIt)
{
    std::filesystem::create_directories(Path("prefix/drive_c/MAIL"));
    WriteFile(Path("prefix/drive_c/MAIL/VLMSECUR.INI"), "");
    const int store = open(Path("prefix/drive_c/MAIL/VLMSECUR.INI").c_str(), O_RDWR);
    ASSERT_GE(store, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(store, F_OFD_SETLK, &lock), 0);
    const pid_t child = Start();
    ASSERT_GT(child, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!SomeoneWaitsForALock() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(store);
    ASSERT_TRUE(std::filesystem::is_directory(Path("prefix/drive_c/MAIL/SYSADMIN")))
        << "the setup did not get as far as the mailbox";
    ASSERT_EQ(std::string::npos, Store().find("[SYSADMIN]")) << "the setup got past the store";
    ExpectAFinishedSetup("after a kill in the store's write");
}

// Killed at moments spread over a whole run, 200 times: every next run ends with SYSADMIN
// in his own directory and no other.
TEST_F(KilledVlminst, KilledAtAnyMomentTheNextRunLeavesNoDirectoryThatNobodyNames)
{
    const auto began = std::chrono::steady_clock::now();
    ExpectAFinishedSetup("a run without a kill");
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    std::mt19937 random(20240);
    std::uniform_int_distribution<long> moment(0, whole.count());
    for (int round = 0; round < 200; ++round) {
        StartAfresh();
        const pid_t child = Start();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ExpectAFinishedSetup("round " + std::to_string(round));
        if (HasFailure())
            break;
    }
}

}
