// A store that the application's Unix user may not read: the line says so, once. The
// application runs as a second Unix user, made with useradd for the run under a name of
// its own and removed afterwards; without root (or useradd) the test is skipped.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "security/audit/audit_fixture.h"

namespace vlmtest {

namespace {

int RunCommand(const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> pointers;
        for (const std::string& argument : arguments)
            pointers.push_back(const_cast<char*>(argument.c_str()));
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TrailForAnotherUser : public TrailFixture {
protected:
    void SetUp() override
    {
        TrailFixture::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root, to add a second Unix user";
        if (access("/usr/sbin/useradd", X_OK) != 0)
            GTEST_SKIP() << "needs /usr/sbin/useradd, to add a second Unix user";
        name_ = "vlmaud" + std::to_string(getpid());
        ASSERT_EQ(0, RunCommand({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                 "--user-group", name_}));
        added_ = true;
        const struct passwd* entry = getpwnam(name_.c_str());
        ASSERT_NE(nullptr, entry);
        user_ = std::to_string(entry->pw_uid) + ":" + std::to_string(entry->pw_gid);
    }
    void TearDown() override
    {
        apps_.clear();
        if (added_)
            RunCommand({"/usr/sbin/userdel", name_});
        TrailFixture::TearDown();
    }

    std::string name_;
    std::string user_;
    bool added_ = false;
};

TEST_F(TrailForAnotherUser, AStoreItMayNotReadIsToldOf)
{
    MakeMailboxes();
    WriteStore(StandardStore());
    // The prefix laid out by its owner, then open to the other user, all but the store.
    StartApp().Quit();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
        if (!entry.is_symlink())
            chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    chmod(root_.c_str(), 0755);
    chmod(log_->Path().c_str(), 0666);   // as /dev/log is open to every user
    chmod(StorePath().c_str(), 0600);
    log_->Take();

    AppProcess& app = StartApp({{"AUDIT_CLIENT_USER", user_}});
    // A store that cannot be read says nothing of whether the user exists: 12, not 1.
    EXPECT_EQ("verify 12", app.Ask("verify jsmith abc"));
    EXPECT_EQ("verify 12", app.Ask("verify jsmith abc"));
    EXPECT_EQ((std::vector<std::string>{
                  R"(store unreadable: path="C:\MAIL\VLMSECUR.INI" reason=permission-denied)",
                  R"(password check failed: name="jsmith" result=12)",
                  R"(password check failed: name="jsmith" result=12)"}),
              log_->TakeMessages(app.pid()));
}

}

}
