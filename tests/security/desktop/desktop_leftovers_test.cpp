// What killed applications leave in /dev/shm: the segments of a prefix that is gone are
// removed by the next application of the user, whatever its prefix; those of a prefix
// that is still there are started afresh by its next application; and an application
// killed while it makes a segment leaves no empty one behind.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "desktop_fixture.h"

namespace vlmtest {
namespace {

using DesktopLeftoversTest = DesktopFixture;

// The segment files of the prefix that the process points at now.
struct SegmentFiles {
    std::string library;
    std::string desktop;
};

SegmentFiles FilesOf(const std::string& prefix)
{
    plat::SetPrefixDirectory(prefix);
    return {"/dev/shm" + plat::shared::SegmentName("library"), "/dev/shm" + plat::shared::SegmentName("desktop")};
}

bool Exists(const std::string& file)
{
    struct stat info;
    return lstat(file.c_str(), &info) == 0;
}

TEST_F(DesktopLeftoversTest, SegmentsOfKilledApplicationsAreRemovedOrStartedAfresh)
{
    const std::string otherRoot = MakePrefix();
    ASSERT_FALSE(otherRoot.empty());
    const SegmentFiles others = FilesOf(otherRoot + "/prefix");
    const SegmentFiles ours = FilesOf(prefix_);
    {
        AppProcess there, here;
        ASSERT_TRUE(there.Start(otherRoot + "/prefix"));
        ASSERT_TRUE(here.Start(prefix_));
        for (AppProcess* app : {&there, &here}) {
            ASSERT_EQ(Words(app->Ask("window")).size(), 2u);   // joins the desktop's segment too
            ASSERT_EQ(Number(Login(*app, 8, "U1"), 1), 0u);
            app->Kill();
        }
    }
    for (const std::string& file : {others.library, others.desktop, ours.library, ours.desktop})
        ASSERT_TRUE(Exists(file)) << file << " went with its killed application";
    testing_support::RemoveTree(otherRoot);   // the prefix goes; its segments stay behind

    AppProcess& next = Start();
    EXPECT_FALSE(Exists(others.library)) << "the library segment of a removed prefix was left";
    EXPECT_FALSE(Exists(others.desktop)) << "the desktop segment of a removed prefix was left";
    EXPECT_TRUE(Exists(ours.library)) << "this prefix's segment was removed, not taken";
    EXPECT_EQ(Number(Login(next, 8, "U2"), 2), 1u) << "the killed application's state was kept";
    EXPECT_EQ(next.Ask("enum"), "enum 1 1:U2:8:0");
}

// strace stops the application at its first (or second) ftruncate, the call that gives a
// new segment its size, with SIGKILL.
int RunKilledAtTruncate(const std::string& prefix, int when)
{
    pid_t child = fork();
    if (child == 0) {
        setenv("VLM_PREFIX", prefix.c_str(), 1);
        setenv("VLM_UI", "none", 1);
        const std::string inject = "inject=ftruncate:signal=KILL:when=" + std::to_string(when);
        execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=ftruncate", "-e", inject.c_str(),
               VLM_DESKTOP_APP, static_cast<char*>(nullptr));
        _exit(126);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(DesktopLeftoversTest, AnApplicationKilledWhileMakingItsSegmentLeavesNone)
{
    const SegmentFiles files = FilesOf(prefix_);
    for (int when : {1, 2}) {
        SCOPED_TRACE("killed at ftruncate " + std::to_string(when));
        const int status = RunKilledAtTruncate(prefix_, when);
        const bool killed = (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                            (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
        if (!killed)
            GTEST_SKIP() << "strace could not stop the application (status " << status << ")";
        struct stat info;
        if (lstat(files.library.c_str(), &info) == 0) {
            EXPECT_NE(info.st_size, 0) << "an empty segment was left";
        }
        AppProcess& next = Start();
        EXPECT_EQ(Number(Login(next, 8, "U1"), 2), 1u) << "the next application could not share a fresh state";
        next.Quit();
        apps_.clear();
        EXPECT_FALSE(Exists(files.library)) << "the segment outlived every application";
    }
}

}
}
