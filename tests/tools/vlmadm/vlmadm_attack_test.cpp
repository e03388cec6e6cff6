// A second Unix user who can write the shared mailbox root, against an administrator's
// vlmadm: mailbox directories swapped for links while they are deleted, the store and a
// profile file swapped for links to a private file of the administrator's while they are
// read and written. Nothing outside the root is touched, read or shown.
//
// The second user is made with useradd for each run under a name of its own and removed
// afterwards; without root (or without useradd) the tests are skipped.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/vlmadm/store_check.h"
#include "support/second_user.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

constexpr int kRounds = 40;                             // attacked commands at most
constexpr auto kTimeLimit = std::chrono::seconds(30);   // and at most this long for each test

class SecondUser : public VlmadmTest {
protected:
    void SetUp() override
    {
        VlmadmTest::SetUp();
        if (const std::string why = testing_support::SecondUnixUser::Unavailable(); !why.empty())
            GTEST_SKIP() << why << " for the attacks";
        ASSERT_TRUE(second_.Add("vlmatk")) << "useradd " << second_.Name();
        uid_ = second_.Uid();
        gid_ = second_.Gid();
        MakeStore();
        // The shared root: every user whose mailbox lies in it may write it; the way to it
        // is open to all.
        for (std::string path = HostPathOnC("C:\\MAIL"); path.size() >= directory_.size();
             path = std::filesystem::path(path).parent_path().string())
            chmod(path.c_str(), 0755);
        chmod(HostPathOnC("C:\\MAIL").c_str(), 0777);
        // The administrator's own files, outside the root, readable by the administrator only.
        private_ = directory_ + "/private";
        std::filesystem::create_directories(private_ + "/deep");
        chmod(private_.c_str(), 0700);
        secretIni_ = private_ + "/secret.ini";
        WriteText(secretIni_, "[LEAKED]\r\nMailBox=C:\\LEAKED\\\r\n[Sec]\r\nKey=TopSecret\r\n");
        WriteText(private_ + "/deep/notes.txt", "the administrator's notes");
        WriteText(private_ + "/top.txt", "top");
        admin_ = {"--password-file", adminPassword_};
    }

    void TearDown() override
    {
        StopAttacker();
        second_.Remove();
        VlmadmTest::TearDown();
    }

    static void WriteText(const std::string& path, const std::string& text)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // What must stay as it is: every file of the private directory, byte for byte.
    std::string PrivateFiles() const
    {
        std::string all;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(private_, ignored)) {
            if (entry.is_regular_file())
                all += entry.path().string() + ":" + ReadText(entry.path().string()) + "\n";
        }
        return all;
    }

    // Runs `attack` as the second user in a process of its own until StopAttacker, or the
    // time limit.
    void StartAttacker(std::function<void()> attack)
    {
        stop_ = directory_ + "/stop";
        std::filesystem::remove(stop_);
        attacker_ = fork();
        ASSERT_GE(attacker_, 0);
        if (attacker_ == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)
                _exit(2);
            const auto deadline = std::chrono::steady_clock::now() + kTimeLimit * 2;
            struct stat status {};
            while (stat(stop_.c_str(), &status) != 0 && std::chrono::steady_clock::now() < deadline)
                attack();
            _exit(0);
        }
    }

    void StopAttacker()
    {
        if (attacker_ <= 0)
            return;
        WriteText(stop_, "stop");
        int status = 0;
        waitpid(attacker_, &status, 0);
        attacker_ = -1;
    }

    Outcome Admin(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), admin_.begin(), admin_.end());
        return Run(arguments);
    }

    // A user whose mailbox directory belongs to the second user, with a directory and
    // files in it as a user keeps them.
    void MakeAttackersUser(const std::string& user)
    {
        const std::string dos = "C:\\MAIL\\" + user;
        Outcome added = Admin({"user", "add", user, "--no-password", "--mailbox", dos});
        ASSERT_EQ(added.status, 0) << Describe(added);
        const std::string host = HostPathOnC(dos);
        std::filesystem::create_directories(host + "/SUB");
        WriteText(host + "/SUB/MSG.TXT", "mail");
        WriteText(host + "/IN.TXT", "mail");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(host))
            lchown(entry.path().c_str(), uid_, gid_);
        chown(host.c_str(), uid_, gid_);
    }

    bool Within(const std::chrono::steady_clock::time_point& start) const
    {
        return std::chrono::steady_clock::now() - start < kTimeLimit;
    }

    testing_support::SecondUnixUser second_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t attacker_ = -1;
    std::string stop_;
    std::string private_;
    std::string secretIni_;
    std::vector<std::string> admin_;
};

// Swaps `path` for a link to `target` and back, over and over: rename away, link, pause,
// unlink, rename back.
void SwapForLink(const std::string& path, const std::string& target)
{
    const std::string aside = path + ".aside";
    if (rename(path.c_str(), aside.c_str()) != 0)
        return;
    symlink(target.c_str(), path.c_str());
    usleep(200);
    unlink(path.c_str());
    rename(aside.c_str(), path.c_str());
}

// Deleting a user whose mailbox the second user owns: the mailbox, and a directory in it,
// swapped for links to the administrator's private directory while vlmadm removes them.
TEST_F(SecondUser, DeletionNeverLeavesTheRoot)
{
    const std::string mailbox = HostPathOnC("C:\\MAIL\\BOB");
    const std::string before = PrivateFiles();
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    for (; rounds < kRounds && Within(start); ++rounds) {
        MakeAttackersUser("BOB");
        const std::string target = private_ + (rounds % 2 ? "/deep" : "");
        StartAttacker([&] {
            SwapForLink(mailbox + "/SUB", target);
            SwapForLink(mailbox, target);
        });
        usleep(static_cast<useconds_t>(1000 * (rounds % 5)));
        Admin({"user", "delete", "BOB", "--yes"});
        StopAttacker();
        ASSERT_EQ(PrivateFiles(), before) << "round " << rounds << ": a file outside the root was touched";
        // Whatever the attacker left, the next round starts from no mailbox.
        std::error_code ignored;
        for (const char* left : {"", ".aside"}) {
            std::filesystem::remove(mailbox + left, ignored);   // a link, if one was left
            std::filesystem::remove_all(mailbox + left, ignored);
        }
        Admin({"user", "delete", "BOB", "--yes"});
    }
    EXPECT_GE(rounds, 10) << "too few rounds in the time allowed";
    EXPECT_TRUE(std::filesystem::exists(private_ + "/deep/notes.txt"));
}

// The store swapped for a link to a private file of the administrator's while vlmadm adds
// users and lists them: the private file is neither written nor shown.
TEST_F(SecondUser, StoreReachedThroughALinkIsRefused)
{
    const std::string store = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
    const std::string before = PrivateFiles();
    // Once, held still: the refusal is clear.
    ASSERT_EQ(rename(store.c_str(), (store + ".kept").c_str()), 0);
    ASSERT_EQ(symlink(secretIni_.c_str(), store.c_str()), 0);
    Outcome added = Admin({"user", "add", "CAROL", "--no-password"});
    EXPECT_NE(added.status, 0) << "a user was added to a store reached through a link: " << Describe(added);
    Outcome listed = Run({"user", "list"});
    EXPECT_EQ(listed.out.find("LEAKED"), std::string::npos) << "the private file was shown: " << listed.out;
    EXPECT_EQ(PrivateFiles(), before);
    ASSERT_EQ(unlink(store.c_str()), 0);
    ASSERT_EQ(rename((store + ".kept").c_str(), store.c_str()), 0);
    // Then swapped back and forth while the administrator works.
    StartAttacker([&] { SwapForLink(store, secretIni_); });
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    for (; rounds < kRounds && Within(start); ++rounds) {
        Admin({"user", "add", "C" + std::to_string(rounds), "--no-password"});
        Outcome list = Run({"user", "list"});
        ASSERT_EQ(list.out.find("LEAKED"), std::string::npos) << "round " << rounds << ": " << list.out;
        ASSERT_EQ(PrivateFiles(), before) << "round " << rounds << ": the private file was written";
    }
    StopAttacker();
    EXPECT_GE(rounds, 10) << "too few rounds in the time allowed";
}

// A store that the second user may not read is, to that user's vlmadm, a store that cannot
// be read, not an empty one: it makes the user no administrator, no user is added to it, and
// no mailbox directory is made for one; the cause is told.
TEST_F(SecondUser, StoreThatTheUserMayNotReadIsNoEmptyStore)
{
    const std::string store = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
    ASSERT_EQ(chmod(store.c_str(), 0400), 0);
    const std::string before = ReadText(store);
    const struct {
        std::vector<std::string> arguments;
    } rows[] = {
        {{"user", "add", "EVE", "--no-password"}},
        {{"user", "show", "SYSADMIN"}},
        {{"root", "remove", "--yes"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                         "--clear-groups", "--"};
        const std::vector<std::string> vlmadm = VlmadmArgv(row.arguments);
        argv.insert(argv.end(), vlmadm.begin(), vlmadm.end());
        const Outcome outcome = Finish(StartProgram("/usr/bin/setpriv", argv));
        EXPECT_EQ(outcome.status, 12) << row.arguments[0] << " " << row.arguments[1] << ": " << Describe(outcome);
        EXPECT_NE(outcome.err.find("cannot be read"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(ReadText(store), before);
    EXPECT_FALSE(std::filesystem::exists(HostPathOnC("C:\\MAIL\\EVE"))) << "a mailbox was made";
    EXPECT_TRUE(std::filesystem::exists(HostPathOnC("C:\\MAIL\\SYSADMIN")));
}

// A mailbox root that the second user may not search, or may search but not list while the
// store's name there is in another letter case, says nothing of whether a store is in it: to
// that user's vlmadm it holds a store that cannot be read, not a missing one, which would
// have no SYSADMIN and so make everyone its administrator.
TEST_F(SecondUser, StoreInARootTheUserMayNotLookInIsNoMissingStore)
{
    const std::string root = HostPathOnC("C:\\MAIL");
    const std::string before = ReadText(root + "/VLMSECUR.INI");
    const struct {
        const char* why;
        mode_t mode;
        const char* storeName;   // the store's name on the host
    } setups[] = {
        {"a root that may not be searched", 0700, "VLMSECUR.INI"},
        {"a root searched by exact name only, the store's name in lower case", 0711, "vlmsecur.ini"},
    };
    const std::vector<std::string> commands[] = {
        {"user", "show", "SYSADMIN"},
        {"user", "add", "EVE", "--no-password"},
    };
    for (const auto& setup : setups) {
        ASSERT_EQ(rename((root + "/VLMSECUR.INI").c_str(), (root + "/" + setup.storeName).c_str()), 0);
        ASSERT_EQ(chmod(root.c_str(), setup.mode), 0);
        for (const std::vector<std::string>& command : commands) {
            std::vector<std::string> argv = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                             "--clear-groups", "--"};
            const std::vector<std::string> vlmadm = VlmadmArgv(command);
            argv.insert(argv.end(), vlmadm.begin(), vlmadm.end());
            const Outcome outcome = Finish(StartProgram("/usr/bin/setpriv", argv));
            EXPECT_EQ(outcome.status, 12) << setup.why << ": " << command[0] << " " << command[1] << ": "
                                          << Describe(outcome);
            EXPECT_NE(outcome.err.find("cannot be read"), std::string::npos) << setup.why << ": " << outcome.err;
        }
        ASSERT_EQ(chmod(root.c_str(), 0777), 0);
        ASSERT_EQ(rename((root + "/" + setup.storeName).c_str(), (root + "/VLMSECUR.INI").c_str()), 0);
    }
    EXPECT_EQ(ReadText(root + "/VLMSECUR.INI"), before);
    EXPECT_FALSE(std::filesystem::exists(HostPathOnC("C:\\MAIL\\EVE"))) << "a mailbox was made";
}

// A user's own profile file swapped for a link to a private file of the administrator's:
// neither written nor read by the administrator's vlmadm.
TEST_F(SecondUser, ProfileFileReachedThroughALinkIsRefused)
{
    MakeAttackersUser("BOB");
    Outcome made = Admin({"profile", "set", "BOB", "Mail", "Signature", "Bob"});
    ASSERT_EQ(made.status, 0) << Describe(made);
    std::string profile;
    for (const auto& entry : std::filesystem::directory_iterator(HostPathOnC("C:\\MAIL\\BOB"))) {
        if (entry.path().extension() == ".PRF")
            profile = entry.path().string();
    }
    ASSERT_FALSE(profile.empty()) << "no profile file was made";
    const std::string before = PrivateFiles();
    StartAttacker([&] { SwapForLink(profile, secretIni_); });
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    for (; rounds < kRounds && Within(start); ++rounds) {
        Admin({"profile", "set", "BOB", "Sec", "Key", "Overwritten"});
        Outcome got = Admin({"profile", "get", "BOB", "Sec", "Key"});
        ASSERT_EQ(got.out.find("TopSecret"), std::string::npos) << "round " << rounds << ": " << got.out;
        ASSERT_EQ(PrivateFiles(), before) << "round " << rounds << ": the private file was written";
    }
    StopAttacker();
    EXPECT_GE(rounds, 10) << "too few rounds in the time allowed";
}

}

}
