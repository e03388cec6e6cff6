// A separate application logs in through libvlmdef.so with the dialog shown on a terminal
// (VLM_UI=tty): a pseudo-terminal plays the person, who reads the screen and types. The
// password typed must never appear on the screen, nor, while the dialog waits, in the
// desktop's shared memory.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/shared/shared.h"
#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

constexpr const char* kPassword = "Tr0ub4dor";

// Keys typed before the host has put the terminal in raw mode would be echoed by the
// terminal itself, so every step waits for what the host writes only in raw mode: the key
// help of a dialog, or the default button of a message box.
constexpr const char* kDialogReady = "Esc: Cancel";
constexpr const char* kBoxReady = "(Enter: OK)";

struct Step {
    const char* waitFor;   // text that must appear on the screen first
    const char* ready;     // and then this, written once the host reads keys
    const char* type;      // what the person types then
};

struct Scenario {
    const char* comment;
    std::vector<Step> steps;
    const char* outcome;   // the client's result line
};

class LoginTtyTest : public LoginFixture {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        AddUser("Carol", StoredFormOf(kPassword).c_str());
    }

    void TearDown() override
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
        LoginFixture::TearDown();
    }

    void StartClient()
    {
        const std::string prefix = root_ + "/prefix";
        child_ = forkpty(&master_, nullptr, nullptr, nullptr);
        ASSERT_GE(child_, 0) << "forkpty failed";
        if (child_ == 0) {
            setenv("VLM_PREFIX", prefix.c_str(), 1);
            setenv("VLM_UI", "tty", 1);
            execl(VLM_CLIENT_FILE, VLM_CLIENT_FILE, VLM_LIBRARY_FILE, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Reads what the terminal shows until `text` appears after the last match, or the
    // time runs out, or the client is gone.
    bool WaitFor(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const size_t found = screen_.find(text, cursor_);
            if (found != std::string::npos) {
                cursor_ = found + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count())))
                return false;
        }
    }

    bool ReadSome(int milliseconds)
    {
        pollfd poller{master_, POLLIN, 0};
        if (poll(&poller, 1, milliseconds) <= 0)
            return false;
        char buffer[512];
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0)
            return false;   // EIO once the client has closed the terminal
        screen_.append(buffer, static_cast<size_t>(count));
        return true;
    }

    void Type(const std::string& text)
    {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    int WaitForExit()
    {
        while (ReadSome(2000)) {
        }
        int status = 0;
        EXPECT_EQ(waitpid(child_, &status, 0), child_);
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t child_ = -1;
    int master_ = -1;
    std::string screen_;   // everything the terminal showed
    size_t cursor_ = 0;    // where the next WaitFor starts looking
};

TEST_F(LoginTtyTest, PersonLogsInAtTheTerminal)
{
    const Scenario scenarios[] = {
        {"name, then the right password",
         {{"Username:", kDialogReady, "carol\r"}, {"Password:", kDialogReady, "Tr0ub4dor\r"}},
         "result=0 name=Carol handle=1"},
        {"a wrong password, Invalid Login, then Escape",
         {{"Username:", kDialogReady, "carol\r"}, {"Password:", kDialogReady, "Tr0ub4dox\r"}, {"Invalid Login", kBoxReady, "\r"}, {"Username:", kDialogReady, "\x1b"}},
         "result=10 name= handle=0"},
        {"a user without a password is in at the name", {{"Username:", kDialogReady, "guest\r"}}, "result=0 name=Guest handle=1"},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.comment);
        screen_.clear();
        cursor_ = 0;
        StartClient();
        for (const Step& step : scenario.steps) {
            for (const char* text : {step.waitFor, step.ready})
                ASSERT_TRUE(WaitFor(text)) << "\"" << text << "\" never appeared; the screen:\n"
                                           << screen_;
            Type(step.type);
        }
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_NE(screen_.find(scenario.outcome), std::string::npos)
            << "expected \"" << scenario.outcome << "\"; the screen:\n"
            << screen_;
        EXPECT_EQ(screen_.find("Tr0ub4do"), std::string::npos)
            << "the password appeared on the screen:\n"
            << screen_;
        if (scenario.steps.size() > 1) {
            EXPECT_NE(screen_.find("*********"), std::string::npos) << "expected one asterisk a character";
        }
        close(master_);
        master_ = -1;
    }
}

// Every file under /dev/shm that holds one of the texts, with the text.
std::vector<std::string> ShmFilesHolding(const std::vector<std::string>& secrets)
{
    std::vector<std::string> holding;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        if (!entry.is_regular_file(ignored))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& secret : secrets)
            if (bytes.find(secret) != std::string::npos)
                holding.push_back(entry.path().string() + " holds \"" + secret + "\"");
    }
    return holding;
}

// The application shares its state with the desktop in /dev/shm. While its dialog waits at
// the password stage, with part of a password typed, after a wrong one was entered, and
// at the name stage again, no file there holds Carol's stored form or a password typed.
TEST_F(LoginTtyTest, WhileTheDialogWaitsSharedMemoryHoldsNoPassword)
{
    const std::string stored = StoredFormOf(kPassword);
    const std::vector<std::string> secrets = {stored.substr(0, 16), stored.substr(24, 16), "Tr0ub4d"};
    plat::SetPrefixDirectory(root_ + "/prefix");
    const std::string segment = "/dev/shm" + plat::shared::SegmentName("library");
    StartClient();
    const Step steps[] = {
        {"Username:", kDialogReady, "carol\r"},
        {"Password:", kDialogReady, "Tr0ub4d"},   // typed, not entered yet
        {"*******", "", "ox\r"},                  // a wrong one entered
        {"Invalid Login", kBoxReady, "\r"},
        {"Username:", kDialogReady, "\x1b"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.waitFor);
        for (const char* text : {step.waitFor, step.ready})
            ASSERT_TRUE(WaitFor(text)) << "\"" << text << "\" never appeared; the screen:\n"
                                       << screen_;
        if (std::string(step.waitFor) == "Password:") {
            EXPECT_TRUE(std::filesystem::exists(segment)) << "the application shares no state in " << segment;
        }
        EXPECT_EQ(ShmFilesHolding(secrets), std::vector<std::string>{});
        Type(step.type);
    }
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_NE(screen_.find("result=10"), std::string::npos) << screen_;
}

}
}
