// vlmadm killed at random moments while it adds, changes, gives a new password to and
// deletes users: after every kill each user of the store is whole, the store parses, it
// keeps its read-only and hidden attributes, and a copy it leaves behind is no more open
// than the store and goes with the next write.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/prefix.h"
#include "platform/shared/shared.h"
#include "tools/vlmadm/store_check.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

constexpr int kRuns = 300;                              // killed runs at most
constexpr auto kTimeLimit = std::chrono::seconds(60);   // and at most this long

class VlmadmKills : public VlmadmTest {
protected:
    void TearDown() override
    {
        // Killed runs leave the desktop's segments behind; no later run of this prefix
        // will remove them.
        plat::SetPrefixDirectory(prefix_);
        for (const char* purpose : {"library", "desktop"}) {
            const std::string name = plat::shared::SegmentName(purpose);
            if (!name.empty())
                shm_unlink(name.c_str());
        }
        VlmadmTest::TearDown();
    }

    std::string StorePath() const { return HostPathOnC("C:\\MAIL\\VLMSECUR.INI"); }

    // Every failure of the store after a kill, as one text; empty when all is well.
    // `users` gets the names of the users in it.
    std::string Problems(std::set<std::string>& users) const
    {
        std::vector<StoreSection> sections;
        std::string problem;
        if (!ParseStore(ReadText(StorePath()), sections, problem))
            return "the store does not parse: " + problem;
        std::string problems;
        users.clear();
        for (const StoreSection& section : sections) {
            std::string mailbox;
            if (!section.Find("MailBox", mailbox) || mailbox.empty())
                continue;
            users.insert(section.name);
            std::string value;
            if (!section.Find("Password", value) || !IsStoredForm(value))
                problems += section.name + " has a mailbox but no password as written; ";
            if (section.name != "SYSADMIN" && (!section.Find("Comment", value) || !section.Find("Uid", value) || !section.Find("Gid", value)))
                problems += section.name + " lacks a comment or an identifier; ";
            std::error_code ignored;
            if (!std::filesystem::is_directory(HostPathOnC(mailbox), ignored))
                problems += section.name + "'s mailbox " + mailbox + " is gone; ";
        }
        std::string why;
        if (!CarriesReadOnlyAndHidden(StorePath(), why))
            problems += "the store is " + why + "; ";
        struct stat store {};
        stat(StorePath().c_str(), &store);
        for (const std::string& copy : StoreCopies(HostPathOnC("C:\\MAIL"))) {
            struct stat status {};
            if (lstat(copy.c_str(), &status) == 0 && (status.st_mode & ~store.st_mode & 0777) != 0)
                problems += "a copy more open than the store: " + copy + "; ";
        }
        return problems;
    }

    // Runs vlmadm and kills it after `delay`, with SIGKILL or SIGTERM; true when the kill
    // came before it had ended.
    bool RunAndKill(const std::vector<std::string>& arguments, std::chrono::microseconds delay,
                    int signal)
    {
        const pid_t child = Start(arguments);
        if (child <= 0)
            return false;
        std::this_thread::sleep_for(delay);
        kill(child, signal);
        return Finish(child).status == -1;
    }
};

TEST_F(VlmadmKills, EveryUserStaysWhole)
{
    MakeStore();
    const std::string password = WriteFile("user.pw", "Us3rSecret\n");
    const std::string other = WriteFile("other.pw", "0therSecret\n");
    const std::vector<std::string> admin = {"--password-file", adminPassword_};

    // How long one run takes here, so that the kills fall anywhere inside one.
    const auto begun = std::chrono::steady_clock::now();
    std::vector<std::string> probe = admin;
    probe.insert(probe.end(), {"user", "add", "PROBE", "--new-password-file", password, "--uid", "1",
                               "--gid", "1", "--comment", "probe"});
    ASSERT_EQ(Run(probe).status, 0);
    // Kept near the length of a run as the machine's load changes: longer after a run the
    // kill cut short, shorter after one that had ended before it.
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        (std::chrono::steady_clock::now() - begun) * 5 / 4);

    std::mt19937 random(20240613u);
    std::set<std::string> users = {"SYSADMIN", "PROBE"};
    int next = 0;
    int runs = 0;
    int killed = 0;   // runs the kill cut short
    std::string problems;
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    for (; runs < kRuns && problems.empty() && std::chrono::steady_clock::now() < deadline; ++runs) {
        std::vector<std::string> existing(users.begin(), users.end());
        existing.erase(std::remove(existing.begin(), existing.end(), "SYSADMIN"), existing.end());
        std::vector<std::string> arguments = admin;
        const int action = existing.empty() ? 0 : static_cast<int>(random() % 4);
        const std::string someone = existing.empty() ? "" : existing[random() % existing.size()];
        const std::string id = std::to_string(random() % 1000);
        if (action == 0) {
            arguments.insert(arguments.end(), {"user", "add", "U" + std::to_string(next++),
                                               "--new-password-file", password, "--uid", id,
                                               "--gid", id, "--comment", "user " + id});
        } else if (action == 1) {
            arguments.insert(arguments.end(), {"user", "change", someone, "--comment", "now " + id,
                                               "--uid", id});
        } else if (action == 2) {
            arguments.insert(arguments.end(), {"user", "passwd", someone, "--new-password-file",
                                               runs % 2 ? password : other});
        } else {
            arguments.insert(arguments.end(), {"user", "delete", someone, "--yes"});
        }
        const auto delay = std::chrono::microseconds(random() % (span.count() + 1));
        const bool cut = RunAndKill(arguments, delay, runs % 3 == 0 ? SIGTERM : SIGKILL);
        killed += cut ? 1 : 0;
        span = std::clamp(cut ? span * 11 / 10 : span * 4 / 5, std::chrono::microseconds(500),
                          std::chrono::microseconds(1000000));
        const std::string found = Problems(users);
        if (!found.empty())
            problems = "after run " + std::to_string(runs) + " (" + arguments[2] + " " + arguments[3] +
                       " " + arguments[4] + ", killed after " + std::to_string(delay.count()) +
                       " us): " + found;
    }
    ASSERT_EQ(problems, "");
    EXPECT_GE(killed, 50) << "too few runs cut short in the time allowed (" << runs << " runs)";
    std::printf("%d runs, %d cut short by the kill\n", runs, killed);

    // A write that runs to its end leaves no copy of the store behind.
    std::vector<std::string> last = admin;
    last.insert(last.end(), {"user", "add", "LAST", "--new-password-file", password, "--uid", "2",
                             "--gid", "2", "--comment", "last"});
    ASSERT_EQ(Run(last).status, 0);
    EXPECT_EQ(StoreCopies(HostPathOnC("C:\\MAIL")), std::vector<std::string>{})
        << "copies of the store outlived the next write";
}

}

}
