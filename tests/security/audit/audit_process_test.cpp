// The trail of what happens between applications and to their processes: sessions that
// a killed application left, found and ended by another, and the off switch of the whole
// trail as an application meets it.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "security/audit/audit_fixture.h"

namespace vlmtest {

namespace {

class TrailBetweenProcesses : public TrailFixture {
protected:
    void SetUp() override
    {
        TrailFixture::SetUp();
        MakeMailboxes();
        WriteStore(StandardStore());
    }
    void ShowsTheKilledApplicationsEnd();
};

// The killed application cannot tell of its end; the one that finds its sessions does,
// naming the process that held them: while another application keeps the desktop's state,
// at its next look at the sessions; when none does, as it loads the library and starts the
// state afresh.
TEST_F(TrailBetweenProcesses, SessionsOfAKilledApplicationAreEndedByAnother)
{
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "another application keeps the state" : "no application keeps the state");
        AppProcess* keeper = kept ? &StartApp() : nullptr;
        ShowsTheKilledApplicationsEnd();
        if (keeper != nullptr)
            keeper->Quit();
    }
}

void TrailBetweenProcesses::ShowsTheKilledApplicationsEnd()
{
    AppProcess& killed = StartApp();
    ASSERT_EQ("login 0 1", killed.Ask("login 3 0 jsmith abc"));
    ASSERT_EQ("login 0 2", killed.Ask("login 2 0 bob -"));
    const long killedPid = killed.pid();
    killed.Kill();
    log_->Take();

    AppProcess& survivor = StartApp();
    EXPECT_EQ("enum 0", survivor.Ask("enum"));
    const std::string pid = std::to_string(killedPid);
    EXPECT_EQ((std::vector<std::string>{
                  R"(session ended: user="JSmith" kind=3 session=1 reason=process-ended pid=)" + pid,
                  R"(session ended: user="Bob" kind=2 session=2 reason=process-ended pid=)" + pid}),
              log_->TakeMessages(survivor.pid()));
    survivor.Quit();
}

// Every application of the desktop writes its own lines, with its own process id.
TEST_F(TrailBetweenProcesses, EachApplicationWritesUnderItsOwnProcess)
{
    AppProcess& first = StartApp();
    AppProcess& second = StartApp();
    ASSERT_EQ("login 0 1", first.Ask("login 1 0 jsmith abc"));
    EXPECT_EQ(std::vector<std::string>{R"(session opened: user="JSmith" kind=1 settled=named session=1)"},
              log_->TakeMessages(first.pid()));
    ASSERT_EQ("logout 0", second.Ask("logout 1"));
    EXPECT_EQ(std::vector<std::string>{R"(session ended: user="JSmith" kind=1 session=1 reason=logout)"},
              log_->TakeMessages(second.pid()));
}

struct SwitchCase {
    const char* environment;   // VLM_AUDIT for the application; null: unset
    const char* platform;      // the [Platform] section's AuditLog line; null: none
    bool written;
};

const SwitchCase kSwitchCases[] = {
    {nullptr, nullptr, true},
    {nullptr, "AuditLog=0", false},
    {"0", nullptr, false},
    {"1", "AuditLog=0", true},
};

TEST_F(TrailBetweenProcesses, TheSwitchesTurnTheTrailOff)
{
    for (size_t row = 0; row < std::size(kSwitchCases); ++row) {
        const SwitchCase& c = kSwitchCases[row];
        WriteWinIni(c.platform != nullptr ? std::string("[Platform]\r\n") + c.platform + "\r\n" : "");
        std::vector<std::pair<std::string, std::string>> environment;
        if (c.environment != nullptr)
            environment.emplace_back("VLM_AUDIT", c.environment);
        AppProcess& app = StartApp(environment);
        EXPECT_EQ("login 2 0", app.Ask("login 1 0 jsmith wrong")) << "row " << row;
        EXPECT_EQ("login 0 1", app.Ask("login 1 0 jsmith abc")) << "row " << row;
        EXPECT_EQ(c.written ? 2u : 0u, log_->TakeMessages(app.pid()).size()) << "row " << row;
        app.Quit();
    }
}

// Without a log daemon, and with one that takes nothing, every call answers as before.
TEST_F(TrailBetweenProcesses, NoDaemonChangesNoAnswer)
{
    for (const std::string& socket : {root_ + "/nobody.sock", std::string("/nonexistent/dev/log")}) {
        AppProcess& app = StartApp({{"VLM_AUDIT_SOCKET", socket}});
        for (int round = 1; round <= 50; ++round) {
            ASSERT_EQ("login 2 0", app.Ask("login 1 0 jsmith wrong")) << socket;
            ASSERT_EQ("login 0 " + std::to_string(round), app.Ask("login 1 0 jsmith abc")) << socket;
            ASSERT_EQ("logout 0", app.Ask("logout " + std::to_string(round))) << socket;
        }
        app.Quit();
    }
    EXPECT_TRUE(log_->Take().empty());
}

// A daemon that takes nothing for a while: every call answers at once all the same; the
// lines that found no room are lost, and the lines that reach the log once it reads again
// tell how many.
TEST_F(TrailBetweenProcesses, ADaemonThatTakesNothingChangesNoAnswer)
{
    AppProcess& app = StartApp({{"AUDIT_CLIENT_NO_FLUSH", "1"}});
    constexpr int kCalls = 300;
    for (int call = 0; call < kCalls; ++call)
        ASSERT_EQ("verify 2", app.Ask("verify jsmith wrong")) << "call " << call;
    // The daemon reads again, until nothing more comes for a while (at most 10 seconds).
    std::vector<std::string> messages;
    for (int quiet = 0, round = 0; quiet < 30 && round < 1000; ++round) {
        usleep(10000);
        const std::vector<std::string> taken = log_->TakeMessages(app.pid());
        quiet = taken.empty() ? quiet + 1 : 0;
        messages.insert(messages.end(), taken.begin(), taken.end());
    }
    long delivered = 0;
    long toldLost = 0;
    for (const std::string& message : messages) {
        unsigned long lost = 0;
        if (std::sscanf(message.c_str(), "event log: %lu earlier line", &lost) == 1)
            toldLost += static_cast<long>(lost);
        else if (message == R"(password check failed: name="jsmith" result=2)")
            ++delivered;
        else
            ADD_FAILURE() << "unexpected line: " << message;
    }
    EXPECT_GT(toldLost, 0) << "the socket's queue never filled";
    EXPECT_EQ(kCalls, delivered + toldLost) << "every line reached the log or was told of as lost";
}

}

}
