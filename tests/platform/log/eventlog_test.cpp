// ReportEvent on a socket of the test's, which VLM_AUDIT_SOCKET names: the sources, the
// form of a line and its severity, the message made printable and cut, the settings that
// turn reporting off, and what happens when nobody takes the lines.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/prefix.h"
#include "platform/log/event_text.h"
#include "platform/log/eventlog.h"
#include "platform/log/log_socket.h"
#include "platform/log/test_log_socket.h"
#include "platform/profile/profile.h"
#include "support/temp_prefix.h"

namespace {

using vlmtest::LogLine;
using vlmtest::LogSocket;

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-eventlog", .prefixBelow = true});
        root_ = temp_->Root();
        socketPath_ = root_ + "/log.sock";
        log_ = std::make_unique<LogSocket>(socketPath_);
        setenv("VLM_AUDIT_SOCKET", socketPath_.c_str(), 1);
        unsetenv("VLM_AUDIT");
        source_ = RegisterEventSource(nullptr, "vlmtest");
        ASSERT_NE(0, source_);
    }
    void TearDown() override
    {
        DeregisterEventSource(source_);
        plat::log::CloseLogSocket();
        unsetenv("VLM_AUDIT_SOCKET");
        unsetenv("VLM_AUDIT");
        log_.reset();
        temp_.reset();
    }

    BOOL Report(WORD type, std::vector<LPCSTR> strings)
    {
        return ReportEvent(source_, type, 0, 0, nullptr, static_cast<WORD>(strings.size()), 0, strings.data(),
                           nullptr);
    }
    // What the log received, once the writer has delivered every line reported.
    std::vector<LogLine> Taken()
    {
        EXPECT_TRUE(plat::FlushEventLog(5000)) << "the writer did not deliver its lines";
        return log_->Take();
    }
    // The one line that the log received, or a line with priority -1.
    LogLine OnlyLine()
    {
        std::vector<LogLine> lines = Taken();
        EXPECT_EQ(1u, lines.size());
        return lines.empty() ? LogLine{} : lines.front();
    }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;
    std::string socketPath_;
    std::unique_ptr<LogSocket> log_;
    HANDLE source_ = 0;
};

struct SourceCase {
    const char* server;
    const char* source;
    bool registered;
};

const SourceCase kSourceCases[] = {
    {nullptr, "vlmdef", true},
    {"", "vlmdef", true},                  // an empty server is this machine
    {"\\\\FILESERVER", "vlmdef", false},   // no other machine's log
    {nullptr, "", false},
    {nullptr, nullptr, false},
    {nullptr, "my.source_1-x", true},
    {nullptr, "a b", false},                                 // a blank would end the tag
    {nullptr, "tag[1]", false},                              // brackets hold the pid
    {nullptr, "tag:", false},                                // the colon ends the tag
    {nullptr, "01234567890123456789012345678901", true},     // 32 characters
    {nullptr, "012345678901234567890123456789012", false},   // 33
};

TEST_F(EventLogTest, SourcesAreTags)
{
    for (size_t row = 0; row < std::size(kSourceCases); ++row) {
        const SourceCase& c = kSourceCases[row];
        HANDLE source = RegisterEventSource(c.server, c.source);
        EXPECT_EQ(c.registered, source != 0) << "row " << row;
        if (source != 0 && source != source_)
            DeregisterEventSource(source);
    }
    EXPECT_EQ(source_, RegisterEventSource(nullptr, "vlmtest")) << "the same name, the same source";
}

TEST_F(EventLogTest, ADeregisteredSourceReportsNothing)
{
    HANDLE other = RegisterEventSource(nullptr, "other");
    ASSERT_NE(0, other);
    EXPECT_TRUE(DeregisterEventSource(other));
    EXPECT_FALSE(DeregisterEventSource(other));
    LPCSTR text = "gone";
    EXPECT_FALSE(ReportEvent(other, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, &text, nullptr));
    EXPECT_FALSE(ReportEvent(0, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, &text, nullptr));
    EXPECT_TRUE(Taken().empty());
}

struct SeverityCase {
    WORD type;
    int severity;   // of syslog.h: 3 err, 4 warning, 5 notice, 6 info
};

const SeverityCase kSeverityCases[] = {
    {EVENTLOG_ERROR_TYPE, 3},
    {EVENTLOG_WARNING_TYPE, 4},
    {EVENTLOG_AUDIT_FAILURE, 4},
    {EVENTLOG_AUDIT_SUCCESS, 5},
    {EVENTLOG_INFORMATION_TYPE, 6},
    {EVENTLOG_SUCCESS, 6},
};

TEST_F(EventLogTest, EachTypeHasItsSeverityInAuthpriv)
{
    for (size_t row = 0; row < std::size(kSeverityCases); ++row) {
        ASSERT_TRUE(Report(kSeverityCases[row].type, {"event"})) << "row " << row;
        const LogLine line = OnlyLine();
        EXPECT_EQ(10 * 8 + kSeverityCases[row].severity, line.priority) << "row " << row << ": " << line.raw;
        EXPECT_EQ("vlmtest", line.tag) << line.raw;
        EXPECT_EQ(static_cast<long>(getpid()), line.pid) << line.raw;
        EXPECT_EQ("event", line.message) << line.raw;
    }
}

struct MessageCase {
    std::vector<LPCSTR> strings;
    const char* message;
};

TEST_F(EventLogTest, StringsAreJoinedAndNoneEndsTheLine)
{
    const MessageCase cases[] = {
        {{"one"}, "one"},
        {{"one", "two"}, "one two"},
        {{"one", nullptr, "three"}, "one  three"},
        {{"a\nb", "c\rd"}, R"(a\x0ab c\x0dd)"},
        {{"\x1b[2Jcleared"}, R"(\x1b[2Jcleared)"},
        {{"caf\xe9"}, R"(caf\xe9)"},   // a byte above 126 would make journald keep the line as a blob
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        ASSERT_TRUE(Report(EVENTLOG_INFORMATION_TYPE, cases[row].strings)) << "row " << row;
        EXPECT_EQ(cases[row].message, OnlyLine().message) << "row " << row;
    }
}

TEST_F(EventLogTest, AnEventsTextGoesAsItIs)
{
    plat::EventText text("session opened");
    text.Text("user", "J\nSmith", 64).Number("session", 7);
    ASSERT_TRUE(plat::ReportEventText(source_, EVENTLOG_AUDIT_SUCCESS, text));
    const LogLine line = OnlyLine();
    EXPECT_EQ(R"(session opened: user="J\x0aSmith" session=7)", line.message);
    EXPECT_EQ(10 * 8 + 5, line.priority);
    EXPECT_FALSE(plat::ReportEventText(0, EVENTLOG_AUDIT_SUCCESS, text)) << "no source";
}

TEST_F(EventLogTest, ALongMessageIsCutAndSaysSo)
{
    const std::string longText(5000, 'x');
    ASSERT_TRUE(Report(EVENTLOG_INFORMATION_TYPE, {longText.c_str()}));
    const LogLine line = OnlyLine();
    EXPECT_EQ(959u, line.message.size());
    EXPECT_EQ("...", line.message.substr(line.message.size() - 3));
}

struct SettingCase {
    const char* environment;   // VLM_AUDIT, null: unset
    const char* winIni;        // the [Platform] section's line, null: none
    bool reported;
};

const SettingCase kSettingCases[] = {
    {nullptr, nullptr, true},   // on by default
    {nullptr, "AuditLog=0", false},
    {nullptr, "AuditLog=1", true},
    {"", "AuditLog=0", false},   // empty is unset
    {"0", nullptr, false},
    {"1", "AuditLog=0", true},   // the environment decides over WIN.INI
    {"0", "AuditLog=1", false},
};

TEST_F(EventLogTest, SettingsTurnReportingOff)
{
    const std::string winIni = root_ + "/prefix/drive_c/WINDOWS/WIN.INI";
    for (size_t row = 0; row < std::size(kSettingCases); ++row) {
        const SettingCase& c = kSettingCases[row];
        if (c.environment == nullptr)
            unsetenv("VLM_AUDIT");
        else
            setenv("VLM_AUDIT", c.environment, 1);
        std::ofstream(winIni, std::ios::binary | std::ios::trunc)
            << "[Platform]\r\n"
            << (c.winIni != nullptr ? c.winIni : "Version=3.10") << "\r\n";
        plat::FlushProfileCache();   // a change by hand: read again at once, not a second later
        EXPECT_EQ(c.reported, plat::EventLogEnabled()) << "row " << row;
        EXPECT_TRUE(Report(EVENTLOG_INFORMATION_TYPE, {"switch"})) << "row " << row << ": off is no failure";
        EXPECT_EQ(c.reported ? 1u : 0u, Taken().size()) << "row " << row;
    }
}

TEST_F(EventLogTest, NoDaemonLosesTheLineAndTheNextOneTellsOfIt)
{
    setenv("VLM_AUDIT_SOCKET", (root_ + "/nobody.sock").c_str(), 1);
    const DWORD lostBefore = plat::LostEventCount();
    EXPECT_TRUE(Report(EVENTLOG_INFORMATION_TYPE, {"lost"})) << "queued all the same";
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(lostBefore + 1, plat::LostEventCount());
    // Another socket is connected to at once, and first hears of the line lost.
    setenv("VLM_AUDIT_SOCKET", socketPath_.c_str(), 1);
    EXPECT_TRUE(Report(EVENTLOG_INFORMATION_TYPE, {"found"}));
    const std::vector<LogLine> lines = Taken();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("event log: 1 earlier line was lost: the system log did not take it", lines[0].message);
    EXPECT_EQ(10 * 8 + 4, lines[0].priority);
    EXPECT_EQ("found", lines[1].message);
}

// A daemon that takes nothing for a while: the reports are queued or lost at once, never
// waited for; once it reads again, the lines queued arrive, after one that tells how many
// were lost.
TEST_F(EventLogTest, AFullQueueLosesLinesAndTellsOfThem)
{
    constexpr int kReports = 400;
    const DWORD lostBefore = plat::LostEventCount();
    int refused = 0;
    for (int report = 0; report < kReports; ++report)
        refused += Report(EVENTLOG_INFORMATION_TYPE, {"flood"}) ? 0 : 1;
    EXPECT_GT(refused, 0) << "the writer's queue never filled";
    std::vector<LogLine> lines;
    std::atomic<bool> flushed{false};
    std::thread flusher([&] { flushed = plat::FlushEventLog(10000); });
    for (int round = 0; round < 1000 && !flushed; ++round) {
        usleep(5000);
        for (const LogLine& line : log_->Take())
            lines.push_back(line);
    }
    flusher.join();
    for (const LogLine& line : log_->Take())
        lines.push_back(line);
    ASSERT_TRUE(flushed);
    const DWORD lost = plat::LostEventCount() - lostBefore;
    long told = 0;
    long floods = 0;
    for (const LogLine& line : lines) {
        unsigned long count = 0;
        if (std::sscanf(line.message.c_str(), "event log: %lu earlier line", &count) == 1)
            told += static_cast<long>(count);
        else
            floods += line.message == "flood" ? 1 : 0;
    }
    EXPECT_EQ(static_cast<long>(lost), told);
    EXPECT_EQ(kReports, floods + told);
}

// A daemon that restarted has a new socket at the same path: the next line finds it.
TEST_F(EventLogTest, ARestartedDaemonIsFoundAgain)
{
    ASSERT_TRUE(Report(EVENTLOG_INFORMATION_TYPE, {"before"}));
    EXPECT_EQ(1u, Taken().size());
    log_.reset();
    log_ = std::make_unique<LogSocket>(socketPath_);
    EXPECT_TRUE(Report(EVENTLOG_INFORMATION_TYPE, {"after"}));
    EXPECT_EQ("after", OnlyLine().message);
}

}
