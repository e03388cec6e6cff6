// Named segments of a prefix, the segments that killed processes left behind, the robust
// mutex that a killed holder leaves behind, and the registry of attached processes, with
// real child processes where a process must end.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_prefix.h"
#include "platform/shared/shared.h"

namespace {

using plat::shared::AttachRegistry;
using plat::shared::LockOutcome;

// The layout that every joiner lays over the segment. The counter relies on a new segment being
// filled with zeros, so that the first joiner makes it 1.
struct Content {
    uint32_t joins;
    pthread_mutex_t lock;
    char text[32];
};

struct JoinSeen {
    plat::shared::SegmentStart start = plat::shared::SegmentStart::Live;
    bool refuse = false;
    std::string text;   // the content's text as the join found it
};

bool Join(void* base, size_t, plat::shared::SegmentStart start, void* context)
{
    auto& seen = *static_cast<JoinSeen*>(context);
    seen.start = start;
    auto& content = *static_cast<Content*>(base);
    seen.text = content.text;
    if (seen.refuse)
        return false;
    if (start != plat::shared::SegmentStart::Live) {
        std::memset(&content, 0, sizeof content);
        if (!plat::shared::InitSharedMutex(&content.lock, false))
            return false;
    }
    ++content.joins;
    return true;
}

Content* Map(const std::string& name, JoinSeen& seen)
{
    return static_cast<Content*>(plat::shared::MapSegment(name, sizeof(Content), Join, &seen));
}

void Unmap(const std::string& name, Content* content)
{
    plat::shared::UnmapSegment(name, content, sizeof(Content));
}

// A child that ran and has been waited for: its pid names no live process.
pid_t EndedChild()
{
    pid_t child = fork();
    // _exit skips the exit handlers and the stdio buffers copied from the parent, whose pending
    // output would otherwise be written twice.
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// A child that maps the segment, writes its text and is killed, as a crash would end it.
void KilledMapping(const std::string& name, const char* text)
{
    pid_t child = fork();
    if (child == 0) {
        JoinSeen seen;
        Content* content = Map(name, seen);
        if (content == nullptr)
            _exit(1);
        std::strcpy(content->text, text);
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not map " << name;
}

// The file of a segment in the segment directory.
std::string SegmentFile(const std::string& name)
{
    return "/dev/shm" + name;
}

bool SegmentExists(const std::string& name)
{
    struct stat info;
    return lstat(SegmentFile(name).c_str(), &info) == 0;
}

class SharedSegment : public testing::Test {
protected:
    // Must stay declared before name_. Members are initialised in this order, and the segment name
    // depends on the prefix in force when it is computed.
    testing_support::TempPrefix prefix_;
    std::string name_ = plat::shared::SegmentName("shared-test");

    // Removes a segment that a failed test left behind, which would otherwise still exist for the
    // next run. After a test that cleaned up, the call merely fails.
    void TearDown() override { shm_unlink(name_.c_str()); }
};

TEST_F(SharedSegment, NameIsThePrefixsTheUsersAndThePurposes)
{
    ASSERT_FALSE(name_.empty());
    EXPECT_EQ(name_[0], '/');
    EXPECT_NE(name_.find("-" + std::to_string(getuid()) + "-shared-test"), std::string::npos) << name_;
    EXPECT_NE(plat::shared::SegmentName("other"), name_);
    testing_support::TempPrefix otherPrefix;
    EXPECT_NE(plat::shared::SegmentName("shared-test"), name_) << "another prefix shares no segment";
}

TEST_F(SharedSegment, SecondJoinerSeesTheFirstOnesContentUntilTheLastLeaves)
{
    JoinSeen first;
    Content* a = Map(name_, first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first.start, plat::shared::SegmentStart::Made);
    std::strcpy(a->text, "written by the first");

    // The second joiner is another process, which stays attached until it is told to go.
    int seenPipe[2], goPipe[2];
    ASSERT_EQ(pipe(seenPipe), 0);
    ASSERT_EQ(pipe(goPipe), 0);
    pid_t second = fork();
    if (second == 0) {
        close(goPipe[1]);
        JoinSeen seen;
        Content* b = Map(name_, seen);
        const char verdict = b != nullptr && seen.start == plat::shared::SegmentStart::Live &&
                                     std::strcmp(b->text, "written by the first") == 0 && b->joins == 2
                                 ? 'y'
                                 : 'n';
        (void)write(seenPipe[1], &verdict, 1);
        char go;
        (void)read(goPipe[0], &go, 1);
        Unmap(name_, b);
        _exit(0);
    }
    close(seenPipe[1]);
    close(goPipe[0]);
    char verdict = 0;
    ASSERT_EQ(read(seenPipe[0], &verdict, 1), 1);
    EXPECT_EQ(verdict, 'y') << "the second joiner did not see the first one's content";

    Unmap(name_, a);
    EXPECT_TRUE(SegmentExists(name_)) << "removed while a process was still attached";
    close(goPipe[1]);
    waitpid(second, nullptr, 0);
    close(seenPipe[0]);
    EXPECT_FALSE(SegmentExists(name_)) << "the last to leave kept the segment";
    JoinSeen third;
    Content* c = Map(name_, third);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(third.start, plat::shared::SegmentStart::Made);
    EXPECT_STREQ(c->text, "");
    Unmap(name_, c);
}

TEST_F(SharedSegment, SegmentOfAnotherLayoutOrAJoinThatGivesUpIsNotUsed)
{
    JoinSeen first;
    Content* a = Map(name_, first);
    ASSERT_NE(a, nullptr);
    JoinSeen other;
    EXPECT_EQ(plat::shared::MapSegment(name_, sizeof(Content) + 8, Join, &other), nullptr)
        << "a segment that live processes use with another layout was taken";
    JoinSeen refusing;
    refusing.refuse = true;
    EXPECT_EQ(Map(name_, refusing), nullptr);
    EXPECT_EQ(a->joins, 1u);
    for (const char* bad : {"", "/", "no-slash", "/a/b"})
        EXPECT_EQ(plat::shared::MapSegment(bad, sizeof(Content), Join, &other), nullptr) << bad;
    Unmap(name_, a);
    EXPECT_FALSE(SegmentExists(name_)) << "a join that gave up was counted as attached";
}

// Every process that was attached has ended: the next one finds the content as they left
// it and starts it afresh, also when it was made by a build with another layout.
TEST_F(SharedSegment, SegmentThatEveryProcessLeftIsStartedAfreshByTheNext)
{
    KilledMapping(name_, "left by a killed process");
    JoinSeen seen;
    Content* content = Map(name_, seen);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(seen.start, plat::shared::SegmentStart::Abandoned);
    EXPECT_EQ(seen.text, "left by a killed process");
    Unmap(name_, content);

    pid_t child = fork();
    if (child == 0) {
        JoinSeen wider;
        if (plat::shared::MapSegment(name_, sizeof(Content) + 64, Join, &wider) == nullptr)
            _exit(1);
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    JoinSeen again;
    content = Map(name_, again);
    ASSERT_NE(content, nullptr) << "a segment of another layout that nobody uses was not taken";
    EXPECT_EQ(again.start, plat::shared::SegmentStart::Made);
    struct stat info;
    ASSERT_EQ(stat(SegmentFile(name_).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Unmap(name_, content);
}

struct LeftoverRow {
    const char* comment;
    bool prefixRemoved;   // the prefix the segment served is gone
    bool holderAlive;     // a process attached to it still lives
    bool removed;
};

// The segments of a prefix that is gone, whose every process has ended, are removed by
// the next process of the user, whatever its prefix; the others stay.
TEST_F(SharedSegment, SegmentsLeftForGoodAreRemovedByTheNextProcess)
{
    const LeftoverRow rows[] = {
        {"the prefix removed, every process ended", true, false, true},
        {"the prefix still there", false, false, false},
        {"the prefix removed, a process still attached", true, true, false},
    };
    for (const LeftoverRow& row : rows) {
        SCOPED_TRACE(row.comment);
        std::optional<testing_support::TempPrefix> gone;
        gone.emplace();
        const std::string name = plat::shared::SegmentName("shared-test");
        int toHolder[2];
        ASSERT_EQ(pipe(toHolder), 0);
        pid_t holder = -1;
        if (row.holderAlive) {
            holder = fork();
            if (holder == 0) {
                close(toHolder[1]);
                JoinSeen seen;
                char go;
                if (Map(name, seen) != nullptr)
                    (void)read(toHolder[0], &go, 1);
                _exit(0);
            }
            for (int wait = 0; wait < 500 && !SegmentExists(name); ++wait)
                usleep(10000);
        } else {
            KilledMapping(name, "x");
        }
        ASSERT_TRUE(SegmentExists(name));
        if (row.prefixRemoved)
            gone.reset();
        prefix_.Use();

        JoinSeen seen;
        Content* own = Map(name_, seen);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(!SegmentExists(name), row.removed);
        Unmap(name_, own);

        if (holder > 0) {
            close(toHolder[1]);
            waitpid(holder, nullptr, 0);
        } else {
            close(toHolder[1]);
        }
        close(toHolder[0]);
        shm_unlink(name.c_str());
    }
}

// An empty segment (its maker died before it gave it a size, or a build that made it in
// two steps) is taken by its prefix's next process and removed by any other.
TEST_F(SharedSegment, EmptySegmentIsTakenOrRemoved)
{
    int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    JoinSeen seen;
    Content* content = Map(name_, seen);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(seen.start, plat::shared::SegmentStart::Made);
    Unmap(name_, content);

    const std::string empty = plat::shared::SegmentName("shared-test-empty");
    fd = shm_open(empty.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    content = Map(name_, seen);
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(SegmentExists(empty)) << "an empty segment was left";
    Unmap(name_, content);
    shm_unlink(empty.c_str());
}

// A segment under the user's name pattern that is not the user's own at mode 0600 is
// never removed by the next process, nor waited for.
TEST_F(SharedSegment, ForeignSegmentsAreLeftAlone)
{
    const std::string foreign = plat::shared::SegmentName("shared-test-open");
    int fd = shm_open(foreign.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0644), 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    JoinSeen seen;
    Content* content = Map(name_, seen);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(SegmentExists(foreign));
    Unmap(name_, content);
    close(fd);
    shm_unlink(foreign.c_str());
}

TEST_F(SharedSegment, MutexOfAKilledHolderIsTakenOverAndRepaired)
{
    JoinSeen seen;
    Content* content = Map(name_, seen);
    ASSERT_NE(content, nullptr);
    pid_t child = fork();
    if (child == 0) {
        plat::shared::LockSharedMutex(&content->lock);
        std::strcpy(content->text, "half");
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(plat::shared::LockSharedMutex(&content->lock), LockOutcome::OwnerDied);
    EXPECT_STREQ(content->text, "half") << "the content is left for the new holder to repair";
    plat::shared::MarkConsistent(&content->lock);
    plat::shared::UnlockSharedMutex(&content->lock);
    EXPECT_EQ(plat::shared::LockSharedMutex(&content->lock), LockOutcome::Locked);
    plat::shared::UnlockSharedMutex(&content->lock);
    Unmap(name_, content);
}

TEST(AttachRegistry, ProcessesAreAddedOnceRemovedAndPrunedWhenTheyEnd)
{
    AttachRegistry registry{};
    const pid_t self = getpid();
    const pid_t ended = EndedChild();
    EXPECT_TRUE(plat::shared::ProcessAlive(self));
    EXPECT_FALSE(plat::shared::ProcessAlive(ended));
    EXPECT_FALSE(plat::shared::ProcessAlive(0));

    EXPECT_TRUE(plat::shared::AddProcess(registry, self));
    // Adding a process again reports success without taking a second place, so the three calls
    // leave two entries.
    EXPECT_TRUE(plat::shared::AddProcess(registry, self));
    EXPECT_TRUE(plat::shared::AddProcess(registry, ended));
    EXPECT_EQ(plat::shared::CountProcesses(registry), 2) << "a process is registered once";
    // Drops the ended child and keeps this process, which is still running.
    plat::shared::PruneDeadProcesses(registry);
    EXPECT_EQ(plat::shared::CountProcesses(registry), 1);
    plat::shared::RemoveProcess(registry, self);
    EXPECT_EQ(plat::shared::CountProcesses(registry), 0);
}

TEST(AttachRegistry, FullRegistryTakesNoMore)
{
    AttachRegistry registry{};
    // The numbers are all different, so each takes a place of its own. They need not belong to
    // running processes, since adding does not check for that.
    for (int place = 0; place < plat::shared::kMaxAttached; ++place)
        ASSERT_TRUE(plat::shared::AddProcess(registry, 100000 + place));
    EXPECT_FALSE(plat::shared::AddProcess(registry, getpid()));
    // Freeing one place is enough for the process just turned away, and the count is back at the
    // maximum.
    plat::shared::RemoveProcess(registry, 100000);
    EXPECT_TRUE(plat::shared::AddProcess(registry, getpid()));
    EXPECT_EQ(plat::shared::CountProcesses(registry), plat::shared::kMaxAttached);
}

}   // namespace
