// One session table for every application of a desktop: handles, the slot limit, the
// primary session's user, enumeration and the login dialog's guard, seen from processes
// of their own.
#include "desktop_fixture.h"

#include <chrono>
#include <thread>

namespace vlmtest {
namespace {

using DesktopSessionsTest = DesktopFixture;

TEST_F(DesktopSessionsTest, HandlesAreSharedAndIncreaseAcrossProcesses)
{
    AppProcess& first = Start();
    AppProcess& second = Start();
    struct Step {
        AppProcess* app;
        const char* user;
        unsigned long handle;   // expected
    } steps[] = {
        {&first, "U1", 1},    // a fresh desktop begins at 1
        {&second, "U2", 2},   // the other process continues the same counter
        {&first, "U3", 3},
        {&second, "U1", 4},
    };
    for (const Step& step : steps) {
        std::vector<std::string> answer = Login(*step.app, 8, step.user);
        ASSERT_EQ(answer.size(), 4u) << "no answer from the application";
        EXPECT_EQ(answer[1], "0") << "login of " << step.user;
        EXPECT_EQ(Number(answer, 2), step.handle)
            << "expected handle " << step.handle << ", got " << answer[2];
    }
    // A handle that was ended is not given again, whoever logs in next.
    EXPECT_EQ(first.Ask("logout 4"), "logout 0") << "a process ends another's session";
    EXPECT_EQ(Number(Login(second, 8, "U4"), 2), 5u);
}

TEST_F(DesktopSessionsTest, TheSlotLimitIsThatOfTheWholeDesktop)
{
    AppProcess& first = Start();
    AppProcess& second = Start();
    EXPECT_EQ(first.Ask("fill 100 8 U1"), "fill 100 0");
    // 28 slots remain for the second process; the 29th login is refused with 13.
    EXPECT_EQ(second.Ask("fill 29 8 U2"), "fill 28 13");
    EXPECT_EQ(first.Ask("fill 1 8 U1"), "fill 0 13") << "the first process saw a table of its own";
    EXPECT_EQ(second.Ask("logout 1"), "logout 0");
    EXPECT_EQ(first.Ask("fill 1 8 U1"), "fill 1 0") << "a slot freed by another process was not reused";
}

TEST_F(DesktopSessionsTest, EnumSessionsListsTheSessionsOfEveryProcess)
{
    AppProcess& first = Start();
    AppProcess& second = Start();
    AppProcess& third = Start();
    Login(first, 8, "U1");
    Login(second, 2, "U2");
    Login(first, 13, "U3");
    // Oldest first, whichever process added them.
    EXPECT_EQ(third.Ask("enum"), "enum 3 1:U1:8:0 2:U2:2:0 3:U3:13:0");
}

TEST_F(DesktopSessionsTest, AnOrdinaryLoginWithoutANameFollowsAnotherProcesssPrimarySession)
{
    AppProcess& primary = Start();
    AppProcess& ordinary = Start();
    std::vector<std::string> answer = Login(primary, 3, "Bob", 0, "abc");
    ASSERT_EQ(answer.size(), 4u);
    ASSERT_EQ(answer[1], "0") << "the primary login failed";
    answer = Login(ordinary, 1, "-");
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer[1], "0") << "expected the login to follow the primary user without asking";
    EXPECT_EQ(answer[3], "Bob") << "expected the primary session's user, got " << answer[3];
    // A named login of another user is refused while the primary session is there.
    EXPECT_EQ(Login(ordinary, 1, "U1")[1], "9");
}

TEST_F(DesktopSessionsTest, ASecondLoginDuringAnotherProcesssDialogGetsBusy)
{
    AppProcess& asking = Start({}, true);
    AppProcess& other = Start();
    // No name, no primary session, a window: the login dialog opens and waits for a person
    // at the first application's terminal.
    std::string window = Words(asking.Ask("window"))[1];
    asking.Send("login 1 " + window + " - -");
    ASSERT_TRUE(asking.WaitForScreen("Esc: Cancel", 10000)) << "the login dialog did not open";
    EXPECT_EQ(Login(other, 8, "U1")[1], "10") << "expected 10 while another process's dialog is open";
    // The flag goes with the process that held it.
    asking.Kill();
    std::vector<std::string> answer = Login(other, 8, "U1");
    EXPECT_EQ(answer[1], "0") << "the dead process's login flag was not cleared";
}

// Each process keeps the mailbox root as it read it from WIN.INI; a root that one process
// sets is the root of every other process of the desktop from its next call on, and of
// every process that comes later, as it was for the applications of one Windows desktop.
TEST_F(DesktopSessionsTest, AMailboxRootSetInOneProcessIsTheRootOfEvery)
{
    AppProcess& setter = Start();
    AppProcess& other = Start();
    EXPECT_EQ(other.Ask("mailbox U1"), "mailbox 0 C:\\MAIL\\U1\\");
    ASSERT_EQ(setter.Ask("root c:\\newmail\\"), "root 0 C:\\NEWMAIL\\");
    EXPECT_EQ(other.Ask("root -"), "root 0 C:\\NEWMAIL\\");
    // The new root's store is empty: U1 is no user there, and gets a directory proposed in it.
    EXPECT_EQ(other.Ask("mailbox U1"), "mailbox 1 C:\\NEWMAIL\\U1\\");
    AppProcess& later = Start();
    EXPECT_EQ(later.Ask("root -"), "root 0 C:\\NEWMAIL\\");
}

}
}
