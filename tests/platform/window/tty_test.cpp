// The terminal host under a pseudo-terminal: a probe program shows the sign-in dialog on
// it, the test types as a person would and reads what the screen shows.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/temp_prefix.h"

// Runs the probe program behind a pseudo-terminal and plays the person in front of it: keys are
// written to the master side, and what the probe prints is read there and searched. A test
// alternates WaitFor and Type, so that keys follow the prompt they answer, then calls Finish. The
// result file is read after that, because the probe writes it once its dialog has closed. The last
// test instead starts the probe without a controlling terminal to see which dialog host is chosen.
extern char** environ;

namespace {

// Limits each WaitFor and the reading loop of Finish separately, not the test as a whole.
constexpr int kTimeoutMs = 20000;

// Owns one probe process and the master side of its terminal. A constructor can't use ASSERT, so
// tests check started() before anything else.
class TerminalSession {
public:
    TerminalSession(const std::string& resultFile, const char* mode)
    {
        std::string prefix = resultFile + ".prefix";
        // The child comes back with the new terminal as its controlling terminal and as its
        // standard input, output and errors; the parent gets the other end in master_.
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            // A person's terminal of today: UTF-8.
            setenv("LC_ALL", "C.UTF-8", 1);
            // These changes are made after the fork, so they reach the probe but not the test
            // process.
            setenv("VLM_PREFIX", prefix.c_str(), 1);
            setenv("VLM_UI", "tty", 1);
            unsetenv("VLM_UI_LOG");
            // The mode becomes the probe's second argument. "plain" is neither "ask" nor
            // "account", so it gives the sign-in dialog without a question.
            execl(TTY_PROBE, TTY_PROBE, resultFile.c_str(), mode, static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stream flushing
            // that the child copied from the test program.
            _exit(127);
        }
    }

    ~TerminalSession()
    {
        // After Finish pid_ is -1 and nothing is left to stop. Otherwise a test ended early, and
        // the kill has to come before the wait, which would block on a probe still waiting for
        // keys.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }
    const std::string& screen() const { return screen_; }
    int master() const { return master_; }
    pid_t pid() const { return pid_; }

    // Reads until the screen shows marker after what was read before; false on timeout or end.
    bool WaitFor(const std::string& marker)
    {
        // Starting behind the last match keeps an earlier prompt from answering for a later one.
        // The search runs over the gathered text again after each read, so a marker split between
        // two reads is still found.
        size_t from = seen_;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (screen_.find(marker, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(100))
                return false;
        }
        // Only text up to the marker is used up. If "Really?" and "(Enter: No)" arrive in one
        // read, the second wait finds its marker without reading again.
        seen_ = screen_.find(marker, from) + marker.size();
        return true;
    }

    // A short write counts as a failure. ASSERT_EQ returns from this method only; the test itself
    // goes on.
    void Type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // Reads until the probe has gone and returns its exit status.
    int Finish()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        // Reading goes on to the end because a probe that prints into a full terminal buffer would
        // block and not exit. It also completes screen() for the checks that follow.
        while (std::chrono::steady_clock::now() < deadline && ReadSome(100)) {
        }
        int status = -1;
        waitpid(pid_, &status, 0);
        // The process number is free for reuse once reaped, so it is dropped here to keep the
        // destructor from signalling it.
        pid_ = -1;
        return status;
    }

private:
    // False once the other side has closed (EIO on a pseudo-terminal).
    bool ReadSome(int milliseconds)
    {
        struct pollfd waiting = {master_, POLLIN, 0};
        int ready = poll(&waiting, 1, milliseconds);
        // Silence isn't the end: returning true lets the caller check its deadline, about every
        // 100 ms, and try again.
        if (ready == 0)
            return true;
        char buffer[512];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return true;
        if (got <= 0)
            return false;
        screen_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string screen_;
    // Index in screen_ just behind the last marker that WaitFor found.
    size_t seen_ = 0;
};

class TtyHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-tty", .prefixBelow = true, .use = false});
        root_ = temp_->Root();
        resultFile_ = root_ + "/result";
    }

    void TearDown() override { temp_.reset(); }

    // Gives the rest of the first line that starts with key and "=". "<missing>" stands for an
    // absent file or key, which keeps it apart from a field that was left empty.
    std::string Result(const std::string& key)
    {
        std::ifstream file(resultFile_);
        std::string line;
        while (std::getline(file, line))
            if (line.rfind(key + "=", 0) == 0)
                return line.substr(key.size() + 1);
        return "<missing>";
    }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;
    std::string resultFile_;
};

TEST_F(TtyHostTest, PasswordShowsStarsAndNeverItsText)
{
    TerminalSession session(resultFile_, "plain");
    ASSERT_TRUE(session.started());
    // The escape sequence clears the line to its end. Including it ties the wait to the freshly
    // drawn prompt, not to the label text appearing elsewhere.
    ASSERT_TRUE(session.WaitFor("\x1b[KName: ")) << "screen: " << session.screen();
    session.Type("jsmith\t");
    ASSERT_TRUE(session.WaitFor("\x1b[KPassword: ")) << "screen: " << session.screen();
    session.Type("hunter2\r");
    EXPECT_EQ(session.Finish(), 0);
    // 1 is IDOK, the value the dialog ends with when OK is pressed.
    EXPECT_EQ(Result("result"), "1");
    EXPECT_EQ(Result("name"), "jsmith");
    EXPECT_EQ(Result("password"), "hunter2");
    EXPECT_EQ(Result("restored"), "1") << "the terminal was left without echo";
    const std::string& screen = session.screen();
    EXPECT_NE(screen.find("== Sign In =="), std::string::npos) << screen;
    EXPECT_NE(screen.find("<OK>"), std::string::npos) << screen;
    // Seven stars, one for each character of "hunter2".
    EXPECT_NE(screen.find("*******"), std::string::npos) << "no stars on the screen: " << screen;
    EXPECT_EQ(screen.find("hunter2"), std::string::npos) << "the password reached the screen: " << screen;
    EXPECT_NE(screen.find("jsmith"), std::string::npos) << "the name should be echoed: " << screen;
}

TEST_F(TtyHostTest, PasswordStopsAtTheFieldLimit)
{
    TerminalSession session(resultFile_, "plain");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitFor("\x1b[KName: "));
    // The Tab leaves the name empty. Ten digits then meet a limit of 8: "01234567" is kept, and
    // the refused "8" rings the bell right after the eighth star.
    session.Type("\t0123456789\r");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_EQ(Result("password"), "01234567");
    EXPECT_NE(session.screen().find("********\a"), std::string::npos) << "expected 8 stars and a bell: " << session.screen();
    EXPECT_EQ(session.screen().find("*********"), std::string::npos) << "more stars than the limit";
}

TEST_F(TtyHostTest, EscapeAndEndOfInputCancel)
{
    // Escape and Ctrl-D. Text is typed before either key, so cancelling is tried on a field that
    // isn't empty.
    for (const char* key : {"\x1b", "\x04"}) {
        TerminalSession session(resultFile_, "plain");
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.WaitFor("\x1b[KName: "));
        session.Type(std::string("abc") + key);
        EXPECT_EQ(session.Finish(), 0);
        // 2 is IDCANCEL.
        EXPECT_EQ(Result("result"), "2") << "key " << static_cast<int>(key[0]);
        EXPECT_EQ(Result("restored"), "1");
    }
}

TEST_F(TtyHostTest, MessageBoxWaitsForItsButton)
{
    TerminalSession session(resultFile_, "ask");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitFor("\x1b[KName: "));
    session.Type("bob\r\r");   // Enter ends the name, then presses OK in the last field
    ASSERT_TRUE(session.WaitFor("Really?")) << session.screen();
    // No is the default of this box, so Enter would keep the dialog open. The answer has to come
    // from the "y" key.
    ASSERT_TRUE(session.WaitFor("(Enter: No)")) << session.screen();
    session.Type("x");   // no button of this box: ignored
    session.Type("y");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_EQ(Result("result"), "1");
    // 6 is IDYES.
    EXPECT_EQ(Result("answer"), "6");
}

// People end each field with Enter: it moves on to the next field, and presses the
// default button only in the last. Each prompt is the text that labels the field.
TEST_F(TtyHostTest, EnterEndsEachFieldAndPressesOkInTheLast)
{
    TerminalSession session(resultFile_, "account");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitFor("\x1b[KDirectory under which the account's files are kept: ")) << session.screen();
    session.Type("D:\\HOME\r");
    ASSERT_TRUE(session.WaitFor("\x1b[KComment: ")) << session.screen();
    session.Type("Jo\r");
    // The text before this field already labels the comment field, so the prompt falls back to the
    // control's number, 203.
    ASSERT_TRUE(session.WaitFor("\x1b[KField 203: ")) << session.screen();
    session.Type("x\r");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_EQ(Result("result"), "1");
    EXPECT_EQ(Result("directory"), "D:\\HOME");
    EXPECT_EQ(Result("comment"), "Jo");
    EXPECT_EQ(Result("extra"), "x");
}

// What a person types in a UTF-8 terminal reaches the fields in code page 1252, and is
// echoed as typed; a character that the code page has not rings the bell and is left out.
TEST_F(TtyHostTest, TypedCharactersReachTheFieldInTheWindowsCodePage)
{
    TerminalSession session(resultFile_, "account");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitFor("kept: ")) << session.screen();
    session.Type("\r");
    ASSERT_TRUE(session.WaitFor("\x1b[KComment: ")) << session.screen();
    session.Type("J\xC3\xB6rg \xE2\x82\xAC\xC5\x82!\x7F?\r");   // "Jörg €ł!", Backspace, "?"
    ASSERT_TRUE(session.WaitFor("\x1b[KField 203: ")) << session.screen();
    session.Type("\r");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_EQ(Result("result"), "1");
    // In code page 1252 o-umlaut is F6 and the euro sign 80. The Polish letter has no place there,
    // and the "!" was taken back by Backspace, so neither is in the result.
    EXPECT_EQ(Result("comment"), "J\xF6rg \x80?") << "expected the code page's bytes for o-umlaut and the euro sign";
    // The bell stands where the refused letter would be. Backspace shows as "\b \b": step back,
    // overwrite with a blank, step back again.
    EXPECT_NE(session.screen().find("J\xC3\xB6rg \xE2\x82\xAC\a!\b \b?"), std::string::npos)
        << "expected the text echoed in UTF-8 and a bell for the character the code page has not: "
        << session.screen();
}

TEST_F(TtyHostTest, TerminalIsRestoredWhenTheProgramIsKilled)
{
    TerminalSession session(resultFile_, "plain");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitFor("\x1b[KName: "));
    struct termios mode;
    // Both ends of a pseudo-terminal share one set of modes, so the master shows what the probe
    // has set. It stays open here, which lets the modes be read again after the probe is gone.
    ASSERT_EQ(tcgetattr(session.master(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & ECHO, 0u) << "echo should be off while a field is typed into";
    kill(session.pid(), SIGTERM);
    int status = session.Finish();
    // Restoring the terminal must not turn the signal into an ordinary exit: the parent still has
    // to see death by SIGTERM.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    ASSERT_EQ(tcgetattr(session.master(), &mode), 0);
    EXPECT_NE(mode.c_lflag & ECHO, 0u) << "echo was not restored";
    EXPECT_NE(mode.c_lflag & ICANON, 0u) << "line mode was not restored";
}

// The probe without a pseudo-terminal, in a session of its own (so without a controlling
// terminal), with VLM_UI set as the row says.
int RunDetached(const std::string& resultFile, const char* ui, const std::string& errorsFile)
{
    // A copy of the environment without the two UI variables, so settings of the person running
    // the tests don't leak in. With ui null, VLM_UI stays unset, which is a case of its own.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "VLM_UI=", 7) != 0 && std::strncmp(*entry, "VLM_UI_LOG=", 11) != 0)
            environment.emplace_back(*entry);
    if (ui != nullptr)
        environment.push_back(std::string("VLM_UI=") + ui);
    environment.push_back("VLM_PREFIX=" + resultFile + ".prefix");
    const testing_support::ChildResult child = testing_support::RunChild(
        {.argv = {TTY_PROBE, resultFile}, .environment = environment, .newSession = true});
    // Truncates the file, so the warning of an earlier row can't be taken for one of this row.
    std::ofstream(errorsFile, std::ios::binary | std::ios::trunc) << child.err;
    return child.started ? child.status : -1;
}

TEST_F(TtyHostTest, HostIsChosenByVlmUi)
{
    std::string script = root_ + "/signin.script";
    // Control 101 is the name field, so this host should end with OK and the name "alice".
    std::ofstream(script) << "expect-dialog Sign In\ntype 101 alice\npress OK\n";
    std::string scriptChoice = "script:" + script;
    // The script row leaves ui null because its value contains the temporary path, known only at
    // run time; useScript selects it instead.
    static const struct {
        const char* what;
        bool useScript;
        const char* ui;
        const char* result;
        const char* name;
        bool complains;
    } kCases[] = {
        {"script", true, nullptr, "1", "alice", false},
        {"none", false, "none", "2", "", false},
        {"unset without a terminal: none", false, nullptr, "2", "", false},
        {"tty without a terminal: Cancel", false, "tty", "2", "", false},
        {"an unknown choice: none, and a warning", false, "window", "2", "", true},
    };
    for (const auto& row : kCases) {
        // Without this, a probe that wrote nothing would be judged by the previous row's result.
        std::filesystem::remove(resultFile_);
        std::string errorsFile = root_ + "/errors";
        int status = RunDetached(resultFile_, row.useScript ? scriptChoice.c_str() : row.ui, errorsFile);
        EXPECT_EQ(status, 0) << row.what;
        EXPECT_EQ(Result("result"), row.result) << row.what;
        EXPECT_EQ(Result("name"), row.name) << row.what;
        std::ifstream errors(errorsFile);
        std::string firstLine;
        std::getline(errors, firstLine);
        EXPECT_EQ(!firstLine.empty(), row.complains) << row.what << ": " << firstLine;
    }
}

}
