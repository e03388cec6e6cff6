// How long the desktop's state lives, what a crash does to it, and where it is not shared.
#include "desktop_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace vlmtest {
namespace {

using DesktopLifetimeTest = DesktopFixture;

TEST_F(DesktopLifetimeTest, AProcessKilledHoldingTheLockDoesNotBlockTheOthers)
{
    AppProcess& holder = Start();
    AppProcess& waiter = Start();
    ASSERT_EQ(Login(holder, 8, "U1")[1], "0");
    ASSERT_EQ(holder.Ask("hold"), "holding");
    // The other process's call waits for the lock ...
    waiter.Send("login 8 0 U2 -");
    EXPECT_EQ(waiter.ReadLine(200), "") << "a call went through while the lock was held";
    // ... and goes on once the holder has died.
    holder.Kill();
    std::vector<std::string> answer = Words(waiter.ReadLine(10000));
    ASSERT_EQ(answer.size(), 4u) << "the waiting call never finished";
    EXPECT_EQ(answer[1], "0");
    EXPECT_EQ(answer[2], "2") << "the counter was lost";
    // The dead process's session went with it.
    EXPECT_EQ(waiter.Ask("enum"), "enum 1 2:U2:8:0");
    EXPECT_EQ(waiter.Ask("logout 1"), "logout 1");
}

// The state lives while any process has the library; a session lives while its process does,
// also when it ends without logging out.
TEST_F(DesktopLifetimeTest, SessionsGoWithTheirProcessTheStateStays)
{
    AppProcess& first = Start();
    AppProcess& second = Start();
    ASSERT_EQ(Login(first, 8, "U1")[1], "0");
    ASSERT_EQ(Login(second, 8, "U2")[1], "0");
    first.Quit();
    EXPECT_EQ(second.Ask("enum"), "enum 1 2:U2:8:0");
    AppProcess& third = Start();
    EXPECT_EQ(Number(Login(third, 8, "U3"), 2), 3u) << "the counter goes on";
}

TEST_F(DesktopLifetimeTest, TheNextLoadAfterTheLastProcessStartsAfresh)
{
    struct Case {
        const char* comment;
        bool killed;   // the last process dies instead of exiting
    } cases[] = {
        {"the last process exits", false},
        {"the last process is killed", true},
    };
    for (const Case& test : cases) {
        AppProcess first;
        ASSERT_TRUE(first.Start(prefix_));
        ASSERT_EQ(Login(first, 8, "U1")[1], "0");
        ASSERT_EQ(Login(first, 8, "U2")[1], "0");
        const std::string firstWindow = first.Ask("window");
        if (test.killed)
            first.Kill();
        else
            first.Quit();
        AppProcess next;
        ASSERT_TRUE(next.Start(prefix_));
        EXPECT_EQ(next.Ask("enum"), "enum 0") << test.comment;
        EXPECT_EQ(Number(Login(next, 8, "U3"), 2), 1u) << test.comment << ": expected handle 1";
        // The windows' desktop starts afresh too: a dead desktop's handles do not go on.
        EXPECT_EQ(next.Ask("window"), firstWindow) << test.comment;
        next.Quit();
    }
}

// Whether a process has ended: gone, or a zombie that nobody has reaped yet.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST_F(DesktopLifetimeTest, AForkedChildThatOutlivesItsParentLeavesTheNextDesktopAlone)
{
    std::string go = root_ + "/go";
    pid_t child = 0;
    {
        AppProcess parent;
        ASSERT_TRUE(parent.Start(prefix_));
        std::vector<std::string> answer = Words(parent.Ask("forkwait " + go));
        ASSERT_EQ(answer.size(), 2u) << "the application did not fork";
        child = static_cast<pid_t>(std::stol(answer[1]));
        parent.Quit();   // the last process of the desktop leaves
    }
    AppProcess next, later;
    ASSERT_TRUE(next.Start(prefix_));
    EXPECT_EQ(Number(Login(next, 8, "U1"), 2), 1u) << "expected a fresh state";
    // Now the child ends, with exit, which unloads its copy of the library.
    std::ofstream(go).put('\n');
    for (int wait = 0; wait < 1000 && !Ended(child); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Ended(child)) << "the child did not end";
    ASSERT_TRUE(later.Start(prefix_));
    EXPECT_EQ(Number(Login(later, 8, "U2"), 2), 2u)
        << "expected the desktop's counter to go on; the child removed the new desktop's state";
    EXPECT_EQ(later.Ask("enum"), "enum 2 1:U1:8:0 2:U2:8:0");
}

TEST_F(DesktopLifetimeTest, TwoPrefixesNeverShareState)
{
    std::string otherRoot = MakePrefix();
    ASSERT_FALSE(otherRoot.empty());
    otherRoots_.push_back(otherRoot);
    plat::SetPrefixDirectory(prefix_);
    AppProcess& here = Start();
    AppProcess& there = Start({}, false, otherRoot + "/prefix");
    EXPECT_EQ(Number(Login(here, 8, "U1"), 2), 1u);
    EXPECT_EQ(Number(Login(there, 8, "U2"), 2), 1u) << "the other prefix continued this one's counter";
    EXPECT_EQ(there.Ask("enum"), "enum 1 1:U2:8:0");
    // Nor window handles: each prefix has a desktop of its own.
    EXPECT_EQ(here.Ask("window"), there.Ask("window"));
}

// A segment under the desktop's name that is not the user's own at mode 0600 (anyone may
// make one in /dev/shm) is neither used nor waited for, even while its maker holds its
// file lock: the applications start and keep their state to themselves.
TEST_F(DesktopLifetimeTest, ASegmentThatIsNotTheUsersOwnIsNeitherUsedNorWaitedFor)
{
    struct Case {
        const char* comment;
        const char* purpose;   // the segment taken
        mode_t mode;
        bool otherOwner;   // owned by another user (only root can make one for a test)
    } cases[] = {
        {"library segment open to everyone", "library", 0666, false},
        {"desktop segment open to everyone", "desktop", 0666, false},
        {"library segment of another user", "library", 0600, true},
        {"desktop segment of another user", "desktop", 0600, true},
    };
    for (const Case& test : cases) {
        if (test.otherOwner && geteuid() != 0)
            continue;
        plat::SetPrefixDirectory(prefix_);
        std::string name = plat::shared::SegmentName(test.purpose);
        ASSERT_FALSE(name.empty());
        shm_unlink(name.c_str());
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << test.comment;
        ASSERT_EQ(fchmod(fd, test.mode), 0) << test.comment;
        if (test.otherOwner) {
            ASSERT_EQ(fchown(fd, 65534, 65534), 0) << test.comment;
        }
        ASSERT_EQ(flock(fd, LOCK_EX), 0) << test.comment;
        {
            AppProcess first, second;
            ASSERT_TRUE(first.Start(prefix_)) << test.comment << ": the application waited";
            ASSERT_TRUE(second.Start(prefix_)) << test.comment << ": the application waited";
            EXPECT_NE(Words(first.Ask("window", 3000)), std::vector<std::string>{})
                << test.comment << ": no window was made";
            EXPECT_EQ(Number(Login(first, 8, "U1"), 2), 1u) << test.comment;
            if (std::string(test.purpose) == "library") {
                EXPECT_EQ(Number(Login(second, 8, "U2"), 2), 1u)
                    << test.comment << ": expected a state of its own";
            }
            struct stat info;
            ASSERT_EQ(fstat(fd, &info), 0);
            EXPECT_EQ(info.st_size, 0) << test.comment << ": the foreign segment was changed";
        }
        close(fd);
        shm_unlink(name.c_str());
    }
}

TEST_F(DesktopLifetimeTest, ASettingKeepsTheStateWithinEachProcess)
{
    struct Case {
        const char* comment;
        std::vector<std::pair<std::string, std::string>> environment;
        const char* winIniSetting;   // [Platform] SharedState, or null
    } cases[] = {
        {"VLM_SHARED_STATE=0", {{"VLM_SHARED_STATE", "0"}}, nullptr},
        {"[Platform] SharedState=0", {}, "0"},
        {"the environment decides over WIN.INI", {{"VLM_SHARED_STATE", "0"}}, "1"},
    };
    for (const Case& test : cases) {
        WriteProfileString("Platform", "SharedState", test.winIniSetting);
        AppProcess first, second;
        ASSERT_TRUE(first.Start(prefix_, test.environment));
        ASSERT_TRUE(second.Start(prefix_, test.environment));
        EXPECT_EQ(Number(Login(first, 8, "U1"), 2), 1u) << test.comment;
        EXPECT_EQ(Number(Login(second, 8, "U2"), 2), 1u) << test.comment << ": the state was shared";
        EXPECT_EQ(second.Ask("enum"), "enum 1 1:U2:8:0") << test.comment;
    }
    // And the environment can turn sharing back on over WIN.INI.
    WriteProfileString("Platform", "SharedState", "0");
    AppProcess first, second;
    ASSERT_TRUE(first.Start(prefix_, {{"VLM_SHARED_STATE", "1"}}));
    ASSERT_TRUE(second.Start(prefix_, {{"VLM_SHARED_STATE", "1"}}));
    Login(first, 8, "U1");
    EXPECT_EQ(Number(Login(second, 8, "U2"), 2), 2u);
}

}
}
