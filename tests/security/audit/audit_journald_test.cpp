// The trail as the real journal takes it: systemd-journald, started for the test in a
// journal namespace of its own (its sockets under /run/systemd/journal.NAME, its files
// under the journal directory's MACHINE-ID.NAME, both removed afterwards), reads the lines
// from its dev-log socket as it reads /dev/log, and journalctl gives them back: the tag,
// the facility authpriv, each line's priority and message, and the process that sent it,
// as the kernel told journald. Skipped without root or without journald and journalctl.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "security/audit/audit_fixture.h"

namespace vlmtest {

namespace {

// Puts lines from an audit_client process through a forked journald and reads them back through
// journalctl. SetUp picks the programs, forks the daemon and waits for its socket; only then may a
// test start an application with that socket. Entries repeats Read until enough entries are there,
// and Read turns journalctl's text into one map of fields for each entry. The namespace name ties
// the steps together, as the socket, the query and the cleanup are all derived from it.
const char* const kJournaldPrograms[] = {"/lib/systemd/systemd-journald", "/usr/lib/systemd/systemd-journald"};
const char* const kJournalctlPrograms[] = {"/bin/journalctl", "/usr/bin/journalctl"};

// The earlier path wins. The empty string means that neither may be executed, which SetUp takes as
// a reason to skip.
std::string FirstThatRuns(const char* const (&candidates)[2])
{
    for (const char* candidate : candidates) {
        if (access(candidate, X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// One entry of journalctl's export form: its fields.
using JournalEntry = std::map<std::string, std::string>;

class TrailInTheJournal : public TrailFixture {
protected:
    void SetUp() override
    {
        TrailFixture::SetUp();
        journald_ = FirstThatRuns(kJournaldPrograms);
        journalctl_ = FirstThatRuns(kJournalctlPrograms);
        // The skip returns from SetUp with namespace_ still empty and daemon_ still -1, and
        // TearDown, which runs all the same, then finds nothing of journald's to undo.
        if (geteuid() != 0 || journald_.empty() || journalctl_.empty())
            GTEST_SKIP() << "needs root, systemd-journald and journalctl";
        // The process id keeps test processes running at the same time apart: process 42 gets the
        // namespace vlmaudit42.
        namespace_ = "vlmaudit" + std::to_string(getpid());
        socket_ = "/run/systemd/journal." + namespace_ + "/dev-log";
        daemon_ = fork();
        if (daemon_ == 0) {
            const int none = open("/dev/null", O_RDWR);
            dup2(none, 0);
            dup2(none, 1);
            dup2(none, 2);
            execl(journald_.c_str(), journald_.c_str(), namespace_.c_str(), static_cast<char*>(nullptr));
            // _exit, unlike exit, leaves the exit handlers and stdio buffers copied from the test
            // process alone.
            _exit(127);
        }
        ASSERT_GT(daemon_, 0);
        // Zeroed, so that if stat never succeeds in the 500 tries of 10 ms, the mode is no
        // socket's and the assertion below fails.
        struct stat status {};
        for (int wait = 0; wait < 500 && stat(socket_.c_str(), &status) != 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(S_ISSOCK(status.st_mode)) << "journald made no socket " << socket_;
    }

    void TearDown() override
    {
        // The order matters: applications go before the daemon they send to, and the daemon is
        // reaped before its directories are removed, so that it cannot write there again.
        apps_.clear();
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
        if (!namespace_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all("/run/systemd/journal." + namespace_, ignored);
            for (const char* journals : {"/var/log/journal", "/run/log/journal"}) {
                for (const auto& entry : std::filesystem::directory_iterator(journals, ignored)) {
                    const std::string name = entry.path().filename().string();
                    // The dot is part of the match: for vlmaudit42 a name must end in
                    // ".vlmaudit42", so the files of vlmaudit142 stay. The length test comes
                    // first, as substr's start would wrap below zero on a shorter name.
                    if (name.size() > namespace_.size() + 1 && name.substr(name.size() - namespace_.size() - 1) == "." + namespace_)
                        std::filesystem::remove_all(entry.path(), ignored);
                }
            }
        }
        TrailFixture::TearDown();
    }

    // The entries tagged vlmdef, once `count` of them are there (five seconds at most).
    std::vector<JournalEntry> Entries(size_t count)
    {
        std::vector<JournalEntry> entries;
        for (int wait = 0; wait < 100 && entries.size() < count; ++wait) {
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Each read starts from the beginning of the journal and replaces the last result.
            // When the tries run out, the caller gets what there is and must check the number.
            entries = Read();
        }
        return entries;
    }

    // Runs journalctl to its end with its output in a file, then parses that. If it cannot be run,
    // the file stays empty and so does the result.
    std::vector<JournalEntry> Read()
    {
        const std::string output = root_ + "/journal.txt";
        const pid_t reader = fork();
        if (reader == 0) {
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 1);
            execl(journalctl_.c_str(), journalctl_.c_str(), ("--namespace=" + namespace_).c_str(), "-t", "vlmdef",
                  "-o", "export", "--no-pager", static_cast<char*>(nullptr));
            _exit(127);
        }
        waitpid(reader, nullptr, 0);
        std::vector<JournalEntry> entries;
        std::ifstream in(output);
        JournalEntry entry;
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) {
                if (!entry.empty())
                    entries.push_back(entry);
                entry.clear();
                continue;
            }
            // Only the first equals sign divides name from value, so a MESSAGE holding
            // user="JSmith" kind=1 stays whole.
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                entry[line.substr(0, equals)] = line.substr(equals + 1);
        }
        // The last entry counts even if no empty line follows it.
        if (!entry.empty())
            entries.push_back(entry);
        return entries;
    }

    std::string journald_;
    std::string journalctl_;
    std::string namespace_;
    std::string socket_;
    // -1 until the fork. TearDown signals only ids above 0, since kill with -1 would reach every
    // process it may signal.
    pid_t daemon_ = -1;
};

TEST_F(TrailInTheJournal, JournaldTakesEveryLineAsSentAndKnowsTheSender)
{
    MakeMailboxes();
    WriteStore(StandardStore());
    AppProcess& app = StartApp({{"VLM_AUDIT_SOCKET", socket_}});
    EXPECT_EQ("login 0 1", app.Ask("login 1 0 jsmith abc"));
    // Word sends the line break as %0A and the client decodes it, so the library gets a real one;
    // the journal must show it as \x0a within a single entry.
    EXPECT_EQ("login 1 0", app.Ask("login 1 0 " + Word("gh\nost") + " x"));
    EXPECT_EQ("setuser 3", app.Ask("setuser 1 bob Comment x"));
    EXPECT_EQ("logout 0", app.Ask("logout 1"));
    const long pid = app.pid();
    app.Quit();

    struct Expected {
        const char* priority;   // of syslog.h: 4 warning, 6 info
        std::string message;
    };
    const std::vector<Expected> expected = {
        {"6", R"(session opened: user="JSmith" kind=1 settled=named session=1)"},
        {"4", R"(login failed: name="gh\x0aost" kind=1 result=1 step=call)"},
        {"4", R"(change refused: change=set-user user="bob" result=3 by="JSmith" session=1)"},
        {"6", R"(session ended: user="JSmith" kind=1 session=1 reason=logout)"},
    };
    const std::vector<JournalEntry> entries = Entries(expected.size());
    ASSERT_EQ(expected.size(), entries.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        // A copy, because looking up a field with [] adds it when it is absent; a missing field
        // then compares as empty text.
        JournalEntry entry = entries[index];
        EXPECT_EQ(expected[index].message, entry["MESSAGE"]) << "entry " << index;
        EXPECT_EQ(expected[index].priority, entry["PRIORITY"]) << "entry " << index;
        // A syslog line carries facility times 8 plus priority in one number, 10 * 8 + 6 = 86 for
        // an info line here; journald stores the two apart.
        EXPECT_EQ("10", entry["SYSLOG_FACILITY"]) << "authpriv";
        EXPECT_EQ("vlmdef", entry["SYSLOG_IDENTIFIER"]);
        EXPECT_EQ(std::to_string(pid), entry["SYSLOG_PID"]) << "the pid the line names";
        // journald adds the fields with a leading underscore itself, while SYSLOG_PID comes from
        // the line's text, so both match only if the application sent the line itself.
        EXPECT_EQ(std::to_string(pid), entry["_PID"]) << "the pid the kernel told journald";
        EXPECT_EQ(std::to_string(getuid()), entry["_UID"]);
    }
}

}

}
