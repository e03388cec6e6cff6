// vlmadm on what lies under the names of a mailbox root: links planted where a mailbox is
// asked for or proposed, a FIFO at the new-mail marker, and the store of a root that an
// ordinary user keeps for himself.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/second_user.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

class MailboxNames : public VlmadmTest {
protected:
    void SetUp() override
    {
        VlmadmTest::SetUp();
        MakeStore({"BOB"});
        outside_ = directory_ + "/outside";
        std::filesystem::create_directories(outside_);
        std::ofstream(outside_ + "/OWN.TXT") << "root's own";
    }

    Outcome Admin(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--password-file", adminPassword_});
        return Run(arguments);
    }

    std::vector<std::string> Outside() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outside_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string outside_;   // a directory of root's outside the mailbox root
};

// A link at the mailbox asked for is no mailbox (1, "none could be made"), and nothing is
// stored; a dangling link at the proposed name is a name taken, and the next one is made.
TEST_F(MailboxNames, LinksAreNoMailboxesAndTakeTheirNames)
{
    ASSERT_EQ(symlink(outside_.c_str(), HostPathOnC("C:\\MAIL\\CAROL").c_str()), 0);
    Outcome planted = Admin({"user", "add", "CAROL", "--no-password", "--mailbox", "C:\\MAIL\\CAROL"});
    EXPECT_EQ(planted.status, 1) << Describe(planted);
    EXPECT_EQ(Admin({"user", "show", "CAROL"}).status, 1) << "CAROL was added";
    EXPECT_EQ(Outside(), std::vector<std::string>{"OWN.TXT"});

    ASSERT_EQ(symlink((directory_ + "/nowhere").c_str(), HostPathOnC("C:\\MAIL\\DAVE").c_str()), 0);
    Outcome dangling = Admin({"user", "add", "DAVE", "--no-password"});
    EXPECT_EQ(dangling.status, 0) << Describe(dangling);
    EXPECT_NE(dangling.out.find("C:\\MAIL\\DAVE.1\\"), std::string::npos) << Describe(dangling);
    EXPECT_TRUE(std::filesystem::is_directory(HostPathOnC("C:\\MAIL\\DAVE.1")));
    EXPECT_FALSE(std::filesystem::exists(directory_ + "/nowhere")) << "made through the link";
}

// A FIFO where the new-mail marker goes is no marker made: 12, not success, and the FIFO
// stays as it is; nothing waits on it.
TEST_F(MailboxNames, AFifoAtTheNewMailMarkerIsNoMarker)
{
    const std::string marker = HostPathOnC("C:\\MAIL\\BOB\\MAIL.NEW");
    ASSERT_EQ(mkfifo(marker.c_str(), 0644), 0);
    Outcome changed = Admin({"user", "change", "BOB", "--new-mail"});
    EXPECT_EQ(changed.status, 12) << Describe(changed);
    EXPECT_EQ(changed.out.find("changed"), std::string::npos) << Describe(changed);
    struct stat status {};
    ASSERT_EQ(lstat(marker.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// A prefix and its mailbox root kept by an ordinary user for himself, and his vlmadm.
class OrdinaryUsersRoot : public VlmadmTest {
protected:
    void SetUp() override
    {
        VlmadmTest::SetUp();
        if (const std::string why = testing_support::SecondUnixUser::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(user_.Add("vlmown")) << "useradd " << user_.Name();
        password_ = WriteFile("own.pw", "Adm1nSecret\n", 0600);
        std::filesystem::create_directories(prefix_);
        for (const std::string& path : {directory_, prefix_, password_})
            ASSERT_EQ(chown(path.c_str(), user_.Uid(), user_.Gid()), 0) << path;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_, ignored))
            lchown(entry.path().c_str(), user_.Uid(), user_.Gid());
    }

    // vlmadm run as the user.
    Outcome RunAsUser(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {"--reuid=" + std::to_string(user_.Uid()),
                                         "--regid=" + std::to_string(user_.Gid()), "--clear-groups", "--"};
        const std::vector<std::string> vlmadm = VlmadmArgv(arguments);
        argv.insert(argv.end(), vlmadm.begin(), vlmadm.end());
        return Finish(StartProgram("/usr/bin/setpriv", argv));
    }

    testing_support::SecondUnixUser user_;
    std::string password_;
};

// The store stays read-only and hidden, and his, through every write of his vlmadm: the copy
// that takes its place gets its attributes before it loses its write bits, which its owner
// needs to set them. So the checker finds it sound right after an add.
TEST_F(OrdinaryUsersRoot, TheStoreKeepsItsHiddenAttributeThroughEveryWrite)
{
    const std::string store = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
    } steps[] = {
        {"root set", {"root", "set", "C:\\MAIL\\"}},
        {"SYSADMIN added", {"user", "add", "SYSADMIN", "--new-password-file", password_}},
        {"ALICE added", {"--password-file", password_, "user", "add", "ALICE", "--no-password"}},
        {"ALICE changed", {"--password-file", password_, "user", "change", "ALICE", "--comment", "a change"}},
        {"ALICE deleted", {"--password-file", password_, "user", "delete", "ALICE", "--yes"}},
    };
    for (const auto& step : steps) {
        const Outcome outcome = RunAsUser(step.arguments);
        ASSERT_EQ(outcome.status, 0) << step.what << ": " << Describe(outcome);
        struct stat status {};
        ASSERT_EQ(lstat(store.c_str(), &status), 0) << step.what;
        EXPECT_EQ(status.st_uid, user_.Uid()) << step.what << ": the store passed to another owner";
        EXPECT_EQ(status.st_mode & 0222, 0u) << step.what << ": the store lost its read-only attribute";
        char value[32] = {};
        const ssize_t size = lgetxattr(store.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
        EXPECT_EQ(size > 0 ? std::string(value, static_cast<size_t>(size)) : "(none)", "0x2")
            << step.what << ": expected the store hidden";
    }
    const Outcome checked = RunAsUser({"--password-file", password_, "check"});
    EXPECT_EQ(checked.status, 0) << Describe(checked);
}

}

}
