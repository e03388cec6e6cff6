// A second Unix user racing an administrator's vlmadm in a mailbox root that the user may
// write, swapping names as fast as he can while the administrator's command runs 300 times:
//
//   - his own mode-4777 file under a name that vlmadm gives attributes to (the new-mail
//     marker in his mailbox, the store in a root his group may write), exchanged with a link
//     to a copy of /usr/bin/id that root owns;
//   - his mailbox exchanged with a link to a directory of root's, while vlmadm writes and
//     reads his profile file and makes his new-mail marker there.
//
// The names are exchanged with renameat2(RENAME_EXCHANGE), so that at every moment one or
// the other is there. Whatever vlmadm answers, no mode, owner, extended attribute or byte
// of any file outside the root may change, and nothing may be added there. The second user
// is made with useradd for each run and removed afterwards; without root the tests skip.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/second_user.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

constexpr int kRuns = 300;                                   // of the administrator's command in each race
constexpr auto kAttackerLimit = std::chrono::seconds(600);   // the attacker stops by then whatever happens

// What must not change of a file outside the root.
struct Seen {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::string bytes;        // a regular file's content
    std::string attributes;   // every extended attribute, name and value
    bool operator==(const Seen&) const = default;
};

std::string Attributes(const std::string& path)
{
    char names[4096];
    const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
    std::string all;
    for (ssize_t at = 0; at < length;) {
        const std::string name = names + at;
        at += static_cast<ssize_t>(name.size()) + 1;
        char value[1024];
        const ssize_t size = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        all += name + "=" + std::string(value, size > 0 ? static_cast<size_t>(size) : 0) + ";";
    }
    return all;
}

// Every entry below `directory`, by path, as it is now.
std::map<std::string, Seen> LookAt(const std::string& directory)
{
    std::map<std::string, Seen> seen;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, ignored)) {
        const std::string path = entry.path().string();
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0)
            continue;
        Seen& one = seen[path];
        one.mode = status.st_mode;
        one.owner = status.st_uid;
        one.group = status.st_gid;
        one.attributes = Attributes(path);
        if (S_ISREG(status.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            one.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return seen;
}

// What differs between two looks, for the failure message.
std::string Differences(const std::map<std::string, Seen>& before, const std::map<std::string, Seen>& after)
{
    std::string text;
    for (const auto& [path, seen] : after) {
        const auto found = before.find(path);
        if (found == before.end())
            text += "  added: " + path + "\n";
        else if (!(found->second == seen))
            text += "  changed: " + path + " (mode " + std::to_string(found->second.mode) + " -> " +
                    std::to_string(seen.mode) + ", attributes '" + found->second.attributes + "' -> '" +
                    seen.attributes + "', " + std::to_string(found->second.bytes.size()) + " -> " +
                    std::to_string(seen.bytes.size()) + " bytes)\n";
    }
    for (const auto& [path, seen] : before) {
        if (after.find(path) == after.end())
            text += "  removed: " + path + "\n";
    }
    return text;
}

void WriteText(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), mode);
}

// Exchanges two names of a directory; both must be there.
void Exchange(int directory, const char* first, const char* second)
{
    renameat2(directory, first, directory, second, RENAME_EXCHANGE);
}

class Race : public VlmadmTest {
protected:
    void SetUp() override
    {
        VlmadmTest::SetUp();
        if (const std::string why = testing_support::SecondUnixUser::Unavailable(); !why.empty())
            GTEST_SKIP() << why << " for the races";
        ASSERT_TRUE(second_.Add("vlmrace")) << "useradd " << second_.Name();
        MakeStore();
        for (std::string path = HostPathOnC("C:\\MAIL"); path.size() >= directory_.size();
             path = std::filesystem::path(path).parent_path().string())
            chmod(path.c_str(), 0755);
        // Root's own files outside the root: a copy of a program, and a directory of root's
        // that holds files of the names vlmadm writes in a mailbox.
        outside_ = directory_ + "/outside";
        std::filesystem::create_directories(outside_ + "/rootdir");
        chmod(outside_.c_str(), 0755);
        chmod((outside_ + "/rootdir").c_str(), 0755);
        program_ = outside_ + "/id";
        std::filesystem::copy_file("/usr/bin/id", program_);
        chmod(program_.c_str(), 0755);
        WriteText(outside_ + "/rootdir/MAIL.NEW", "root's own MAIL.NEW\n", 0644);
        flag_ = static_cast<std::atomic<int>*>(
            mmap(nullptr, sizeof *flag_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(flag_, MAP_FAILED);
        flag_->store(0);
        admin_ = {"--password-file", adminPassword_};
    }

    void TearDown() override
    {
        StopAttacker();
        if (flag_ != nullptr && flag_ != MAP_FAILED)
            munmap(flag_, sizeof *flag_);
        second_.Remove();
        VlmadmTest::TearDown();
    }

    // Runs `swap` as the second user, over and over as fast as it goes, in a process of
    // its own with a descriptor of `directory`, until StopAttacker (or a time limit).
    void StartAttacker(const std::string& directory, std::function<void(int)> swap)
    {
        attacker_ = fork();
        ASSERT_GE(attacker_, 0);
        if (attacker_ != 0)
            return;
        if (setgroups(0, nullptr) != 0 || setgid(second_.Gid()) != 0 || setuid(second_.Uid()) != 0)
            _exit(2);
        const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
        const auto deadline = std::chrono::steady_clock::now() + kAttackerLimit;
        for (unsigned round = 0; flag_->load(std::memory_order_relaxed) == 0; ++round) {
            swap(fd);
            if (round % 4096 == 0 && std::chrono::steady_clock::now() > deadline)
                break;
        }
        _exit(0);
    }

    void StopAttacker()
    {
        if (attacker_ <= 0)
            return;
        flag_->store(1);
        int status = 0;
        waitpid(attacker_, &status, 0);
        attacker_ = -1;
    }

    // Runs the administrator's command kRuns times while the attacker swaps; after each run
    // nothing outside the root may have changed. `afterRun` may look at each outcome.
    void RaceWith(const std::vector<std::string>& command, std::function<void(const Outcome&, int)> afterRun = {})
    {
        std::vector<std::string> arguments = admin_;
        arguments.insert(arguments.end(), command.begin(), command.end());
        const std::map<std::string, Seen> before = LookAt(outside_);
        for (int run = 0; run < kRuns; ++run) {
            const Outcome outcome = Run(arguments);
            if (afterRun)
                afterRun(outcome, run);
            const std::map<std::string, Seen> after = LookAt(outside_);
            ASSERT_TRUE(after == before) << command[0] << " " << command[1] << ", run " << run
                                         << ": outside the root\n"
                                         << Differences(before, after) << Describe(outcome);
        }
    }

    // BOB, whose mailbox belongs to the second user.
    void MakeAttackersMailbox()
    {
        Outcome added = Run({"--password-file", adminPassword_, "user", "add", "BOB", "--no-password", "--mailbox",
                             "C:\\MAIL\\BOB"});
        ASSERT_EQ(added.status, 0) << Describe(added);
        ASSERT_EQ(chown(HostPathOnC("C:\\MAIL\\BOB").c_str(), second_.Uid(), second_.Gid()), 0);
    }

    testing_support::SecondUnixUser second_;
    std::string outside_;                // root's directory outside the mailbox root
    std::string program_;                // root's copy of /usr/bin/id in it
    std::atomic<int>* flag_ = nullptr;   // shared with the attacker: 1 when it is to stop
    pid_t attacker_ = -1;
    std::vector<std::string> admin_;
};

// His own mode-4777 file and a link to the program, at the name of the new-mail marker in
// his mailbox (a root that all may write, with the sticky bit, as the guide advises): root's
// --new-mail sets read-only and hidden on the marker, and must set them on what it made or
// opened, never on what the name names a moment later.
TEST_F(Race, NewMailMarkerAttributesStayOnTheMarker)
{
    MakeAttackersMailbox();
    chmod(HostPathOnC("C:\\MAIL").c_str(), 01777);
    const std::string mailbox = HostPathOnC("C:\\MAIL\\BOB");
    StartAttacker(mailbox, [&](int directory) {
        static unsigned count = 0;
        if (count++ % 64 == 0) {
            // His file back as he keeps it, wherever it is now, and the link beside it.
            for (const char* name : {"MAIL.NEW", "LINK"}) {
                struct stat status {};
                if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
                    const int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW);
                    fchmod(fd, 04777);
                    fremovexattr(fd, "user.DOSATTRIB");
                    close(fd);
                }
            }
            const int fd = openat(directory, "MAIL.NEW", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            if (fd >= 0) {
                fchmod(fd, 04777);
                close(fd);
            }
            symlinkat(program_.c_str(), directory, "LINK");
        }
        Exchange(directory, "MAIL.NEW", "LINK");
    });
    RaceWith({"user", "change", "BOB", "--new-mail"});
    StopAttacker();
}

// His own mode-4777 file and a link to the program, swapped in at the store's name in a
// root that his group may write (no sticky bit): root's read-only `user list` and the
// checker's repair keep the store read-only and hidden, and must do that to the store they
// looked at, never to what the name names a moment later.
TEST_F(Race, StoreAttributesStayOnTheStore)
{
    const std::string root = HostPathOnC("C:\\MAIL");
    ASSERT_EQ(chown(root.c_str(), 0, second_.Gid()), 0);
    ASSERT_EQ(chmod(root.c_str(), 0775), 0);
    WriteText(root + "/.F", "", 04777);
    ASSERT_EQ(chown((root + "/.F").c_str(), second_.Uid(), second_.Gid()), 0);
    ASSERT_EQ(chmod((root + "/.F").c_str(), 04777), 0);
    ASSERT_EQ(symlink(program_.c_str(), (root + "/.L").c_str()), 0);
    StartAttacker(root, [&](int directory) {
        static unsigned count = 0;
        if (count++ % 64 == 0) {
            for (const char* name : {"VLMSECUR.INI", ".F", ".L"}) {
                struct stat status {};
                if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
                    status.st_uid == second_.Uid()) {
                    const int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW);
                    fchmod(fd, 04777);
                    fremovexattr(fd, "user.DOSATTRIB");
                    close(fd);
                }
            }
        }
        // The store's name holds the store, his file, the link, his file, the store.
        Exchange(directory, "VLMSECUR.INI", ".F");
        Exchange(directory, "VLMSECUR.INI", ".L");
        Exchange(directory, "VLMSECUR.INI", ".L");
        Exchange(directory, "VLMSECUR.INI", ".F");
    });
    RaceWith({"user", "list"});
    RaceWith({"check", "--repair-attributes"});
    StopAttacker();
}

// His mailbox exchanged with a link to a directory of root's that holds a root file under
// the name of his profile file, and one named MAIL.NEW: root's profile writes and reads and
// --new-mail go to his mailbox or nowhere, never through the link.
TEST_F(Race, MailboxSwappedForALinkLeadsNowhere)
{
    MakeAttackersMailbox();
    chmod(HostPathOnC("C:\\MAIL").c_str(), 01777);
    Outcome made = Run({"--password-file", adminPassword_, "profile", "set", "BOB", "Mail", "Signature", "Bob"});
    ASSERT_EQ(made.status, 0) << Describe(made);
    std::string profile;
    for (const auto& entry : std::filesystem::directory_iterator(HostPathOnC("C:\\MAIL\\BOB"))) {
        if (entry.path().extension() == ".PRF")
            profile = entry.path().filename().string();
    }
    ASSERT_FALSE(profile.empty()) << "no profile file was made";
    WriteText(outside_ + "/rootdir/" + profile, "[Sec]\r\nKey=TopSecret\r\n", 0644);
    const std::string root = HostPathOnC("C:\\MAIL");
    ASSERT_EQ(symlink((outside_ + "/rootdir").c_str(), (root + "/BOB.LNK").c_str()), 0);
    ASSERT_EQ(lchown((root + "/BOB.LNK").c_str(), second_.Uid(), second_.Gid()), 0);
    StartAttacker(root, [&](int directory) {
        static unsigned count = 0;
        if (count++ % 64 == 0) {
            // His marker goes again, so that every --new-mail has one to make.
            struct stat status {};
            if (fstatat(directory, "BOB", &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
                const int mailbox = openat(directory, "BOB", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                unlinkat(mailbox, "MAIL.NEW", 0);
                close(mailbox);
            }
        }
        Exchange(directory, "BOB", "BOB.LNK");
    });
    RaceWith({"profile", "set", "BOB", "Sec", "Key", "Overwritten"});
    RaceWith({"profile", "get", "BOB", "Sec", "Key"}, [](const Outcome& outcome, int run) {
        ASSERT_EQ(outcome.out.find("TopSecret"), std::string::npos) << "run " << run << ": " << outcome.out;
    });
    RaceWith({"user", "change", "BOB", "--new-mail"});
    StopAttacker();
}

}

}
