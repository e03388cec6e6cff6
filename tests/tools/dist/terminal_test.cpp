// A setup started at a terminal finishes there: a person at an interactive shell (bash
// with job control, in a pseudo-terminal that the test plays) runs install from a
// distribution, and answers VLMINST's dialogs at the same terminal. The shell must get
// its prompt back only once the setup is done, and the setup must not be cancelled for
// want of the terminal.
#include <poll.h>
#include <pty.h>
#include <signal.h>

#include "tests/tools/dist/dist_fixture.h"

namespace {

using dist_test::DistTest;
using dist_test::ReadFile;
using dist_test::WriteFile;

// Keys typed before the host has put the terminal in raw mode would be taken by the
// terminal's line editing, so each step waits for what the host writes only then.
constexpr const char* kDialogReady = "Esc: Cancel";
constexpr const char* kPrompt = "vlm-shell$ ";
constexpr int kStepSeconds = 20;

class InteractiveShell : public DistTest {
protected:
    void TearDown() override
    {
        if (shell_ > 0) {
            kill(-shell_, SIGKILL);
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
        DistTest::TearDown();
    }

    void StartShell()
    {
        shell_ = forkpty(&master_, nullptr, nullptr, nullptr);
        ASSERT_GE(shell_, 0) << "forkpty failed";
        if (shell_ == 0) {
            clearenv();
            setenv("PATH", "/usr/bin:/bin", 1);
            setenv("HOME", Path("work").c_str(), 1);
            setenv("TERM", "dumb", 1);
            setenv("PS1", kPrompt, 1);
            setenv("VLM_PREFIX", Path("prefix").c_str(), 1);
            if (chdir(Path("work").c_str()) != 0)
                _exit(126);
            execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Reads the screen until `text` appears after the last match; false when the time
    // runs out or the terminal is gone.
    bool WaitFor(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStepSeconds);
        for (;;) {
            const size_t found = screen_.find(text, cursor_);
            if (found != std::string::npos) {
                cursor_ = found + text.size();
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
            return false;
        screen_.append(buffer, static_cast<size_t>(count));
        return true;
    }

    void Type(const std::string& text)
    {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    pid_t shell_ = -1;
    int master_ = -1;
    std::string screen_;   // everything the terminal showed
    size_t cursor_ = 0;    // where the next WaitFor looks from
};

TEST_F(InteractiveShell, InstallAtAShellLetsVlminstFinishThere)
{
    WriteFile(Path("src/README.TXT"), "read me\r\n");
    WriteFile(Path("src/dist.manifest"),
              "file README.TXT README.TXT [Windows]\n"
              "file VLMINST VLMINST [Windows]\n"
              "file libvlmdef.so.1 libvlmdef.so.1 [System]\n"
              "file libvlmplat.so.1 libvlmplat.so.1 [System]\n");
    dist_test::ProgramRun made =
        RunProgram({dist_test::kMkdist, "--install", dist_test::kInstall, Path("src/dist.manifest"), Path("dist")});
    ASSERT_EQ(0, made.status) << made.errors;

    StartShell();
    ASSERT_TRUE(WaitFor(kPrompt)) << screen_;
    // The shell's echo of this line shows `ended:" $?`; only the output reads "ended: N".
    Type("'" + Path("dist/install") + "'; echo \"install ended:\" $?\r");
    ASSERT_TRUE(WaitFor("Mailbox Root")) << "expected VLMINST's first dialog, the screen shows:\n"
                                         << screen_;
    ASSERT_TRUE(WaitFor(kDialogReady)) << screen_;
    EXPECT_EQ(std::string::npos, screen_.find("install ended: ", 0))
        << "the shell took the terminal back while the setup was still asking:\n"
        << screen_;
    Type("\r");   // the proposed root, C:\MAIL\ .
    ASSERT_TRUE(WaitFor("SYSADMIN Password")) << screen_;
    ASSERT_TRUE(WaitFor(kDialogReady)) << screen_;
    Type("Terminal-Admin-7\tTerminal-Admin-7\r");
    ASSERT_TRUE(WaitFor("install ended: 0")) << screen_;
    ASSERT_TRUE(WaitFor(kPrompt)) << screen_;

    const std::string log = ReadFile(Windows("VLMINST.LOG"));
    EXPECT_NE(std::string::npos, log.find("VLMINST: SYSADMIN created")) << log;
    EXPECT_NE(std::string::npos, log.find("VLMINST: finished")) << log;
    EXPECT_EQ(std::string::npos, log.find("cancelled")) << log;
    EXPECT_EQ(std::string::npos, screen_.find("Terminal-Admin-7")) << "the password is never shown";
    Type("exit\r");
}

}
