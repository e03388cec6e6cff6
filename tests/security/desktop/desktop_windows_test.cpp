// Windows of the desktop: handles unique across processes, and a primary login closing the
// windows of other users' applications wherever they run.
#include "desktop_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace vlmtest {
namespace {

using DesktopWindowsTest = DesktopFixture;

std::string CloseOf(const std::string& window)
{
    return window + ":" + std::to_string(kWmClose);
}

TEST_F(DesktopWindowsTest, WindowHandlesAreUniqueAcrossProcesses)
{
    AppProcess& first = Start();
    AppProcess& second = Start();
    std::set<std::string> seen;
    for (int round = 0; round < 6; ++round) {
        for (AppProcess* app : {&first, &second}) {
            std::vector<std::string> answer = Words(app->Ask("window"));
            ASSERT_EQ(answer.size(), 2u);
            EXPECT_NE(answer[1], "0") << "no window was made";
            EXPECT_TRUE(seen.insert(answer[1]).second) << "handle " << answer[1] << " given twice";
        }
    }
}

TEST_F(DesktopWindowsTest, APrimaryLoginClosesOtherUsersWindowsInOtherProcesses)
{
    AppProcess& mail = Start();
    AppProcess& primary = Start();
    std::string ordinaryWindow = Words(mail.Ask("window"))[1];
    std::string keptWindow = Words(mail.Ask("window"))[1];
    ASSERT_EQ(Login(mail, 1, "Guest", std::stoul(ordinaryWindow))[1], "0");
    ASSERT_EQ(Login(mail, 2, "Guest", std::stoul(keptWindow))[1], "0");
    ASSERT_EQ(Login(primary, 3, "Bob", 0, "abc")[1], "0");
    // GetMessage in the other process wakes for the WM_CLOSE of its ordinary window ...
    EXPECT_EQ(mail.Ask("get", 5000), "message " + ordinaryWindow + " " + std::to_string(kWmClose));
    // ... and the kept kind's window is left alone.
    EXPECT_EQ(mail.Ask("peek"), "messages 0");
}

// Mailboxes are files in a directory of the user's own: a directory that others may write
// to is not used (no mail goes through it, nothing is made there), and a new one is 0700.
TEST_F(DesktopWindowsTest, MailboxesLiveOnlyInADirectoryOfTheUsersOwn)
{
    struct Case {
        const char* what;
        mode_t existingMode;   // 0: the directory does not exist yet
        bool delivered;
    } cases[] = {
        {"a directory others may write to", 0777, false},
        {"no directory yet", 0, true},
    };
    for (const Case& c : cases) {
        const std::string run = root_ + "/run-" + std::to_string(c.existingMode);
        const std::string mail = run + "/vlm";
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        if (c.existingMode != 0) {
            ASSERT_EQ(mkdir(mail.c_str(), 0700), 0);
            ASSERT_EQ(chmod(mail.c_str(), c.existingMode), 0);
        }
        AppProcess& receiver = Start({{"XDG_RUNTIME_DIR", run}});
        AppProcess& primary = Start({{"XDG_RUNTIME_DIR", run}});
        std::string window = Words(receiver.Ask("window"))[1];
        ASSERT_EQ(Login(receiver, 1, "Guest", std::stoul(window))[1], "0") << c.what;
        std::vector<std::string> bob = Login(primary, 3, "Bob", 0, "abc");
        ASSERT_EQ(bob[1], "0") << c.what;
        if (c.delivered) {
            EXPECT_EQ(receiver.Ask("get", 5000), "message " + window + " " + std::to_string(kWmClose))
                << c.what;
        } else {
            usleep(300 * 1000);
            EXPECT_EQ(receiver.Ask("peek"), "messages 0") << c.what << ": mail went through it";
        }
        struct stat info;
        ASSERT_EQ(lstat(mail.c_str(), &info), 0) << c.what;
        if (c.existingMode == 0)
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what << ": the new directory is open to others";
        else
            EXPECT_TRUE(std::filesystem::is_empty(mail)) << c.what << ": something was made in it";
        EXPECT_EQ(primary.Ask("logout " + bob[2]), "logout 0") << c.what;
    }
}

TEST_F(DesktopWindowsTest, APrimaryLogoutClosesTheSameUsersWindowsInOtherProcesses)
{
    AppProcess& mail = Start();
    AppProcess& primary = Start();
    ASSERT_EQ(Login(primary, 3, "Bob", 0, "abc")[1], "0");
    std::string window = Words(mail.Ask("window"))[1];
    std::vector<std::string> answer = Login(mail, 1, "Bob", std::stoul(window));
    ASSERT_EQ(answer[1], "0");
    EXPECT_EQ(primary.Ask("logout 1"), "logout 0");
    EXPECT_EQ(mail.Ask("get", 5000), "message " + window + " " + std::to_string(kWmClose));
}

// One process, one platform: the window that the application made with the platform is
// the window that the library's WM_CLOSE reaches.
TEST_F(DesktopWindowsTest, TheLibraryClosesAWindowOfItsOwnApplication)
{
    AppProcess& app = Start();
    std::string window = Words(app.Ask("window"))[1];
    ASSERT_EQ(Login(app, 1, "Guest", std::stoul(window))[1], "0");
    ASSERT_EQ(Login(app, 3, "Bob", 0, "abc")[1], "0");
    EXPECT_EQ(app.Ask("peek"), "messages 1 " + CloseOf(window));
}

TEST_F(DesktopWindowsTest, TheSameHoldsWithTheStateKeptInTheProcess)
{
    AppProcess& app = Start({{"VLM_SHARED_STATE", "0"}});
    std::string window = Words(app.Ask("window"))[1];
    ASSERT_EQ(Login(app, 1, "Guest", std::stoul(window))[1], "0");
    ASSERT_EQ(Login(app, 3, "Bob", 0, "abc")[1], "0");
    EXPECT_EQ(app.Ask("peek"), "messages 1 " + CloseOf(window));
}

}
}
