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
#include "support/second_user.h"

namespace vlmtest {

namespace {

class TrailForAnotherUser : public TrailFixture {
protected:
    void SetUp() override
    {
        TrailFixture::SetUp();
        if (const std::string why = testing_support::SecondUnixUser::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(second_.Add("vlmaud")) << "useradd " << second_.Name();
        user_ = std::to_string(second_.Uid()) + ":" + std::to_string(second_.Gid());
    }
    void TearDown() override
    {
        apps_.clear();
        second_.Remove();
        TrailFixture::TearDown();
    }

    testing_support::SecondUnixUser second_;
    std::string user_;   // uid:gid, as the client takes it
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
