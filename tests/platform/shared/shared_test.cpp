// Named segments of a prefix, the robust mutex that a killed holder leaves behind, and the
// registry of attached processes, with real child processes where a process must end.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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

// Passed through the context pointer in both directions: created reports what the callback was
// told, and refuse tells it to give up.
struct JoinSeen {
    bool created = false;
    bool refuse = false;
};

// Called by MapSegment on the mapped memory. A refusal returns before the counter is touched, so a
// joiner that gives up leaves no count behind that would keep the segment from being removed.
bool Join(void* base, size_t, bool created, void* context)
{
    auto& seen = *static_cast<JoinSeen*>(context);
    seen.created = created;
    if (seen.refuse)
        return false;
    auto& content = *static_cast<Content*>(base);
    // Only the creator sets up the mutex. Doing so again for a later joiner would reset a lock
    // that someone may be holding.
    if (created && !plat::shared::InitSharedMutex(&content.lock, false))
        return false;
    ++content.joins;
    return true;
}

// The last to leave removes the segment.
bool Leave(void* base, size_t, void*)
{
    auto& content = *static_cast<Content*>(base);
    // With two joined, the first to leave brings the count to 1 and returns false; the second
    // brings it to 0 and returns true.
    return --content.joins == 0;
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
    auto* a = static_cast<Content*>(plat::shared::MapSegment(name_, sizeof(Content), Join, &first));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(first.created);
    std::strcpy(a->text, "written by the first");

    JoinSeen second;
    // The same process maps the segment a second time and stands in for another one. What it reads
    // through b was written through a, so both views share one memory.
    auto* b = static_cast<Content*>(plat::shared::MapSegment(name_, sizeof(Content), Join, &second));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(second.created);
    EXPECT_STREQ(b->text, "written by the first");
    EXPECT_EQ(b->joins, 2u);

    plat::shared::UnmapSegment(name_, a, sizeof(Content), Leave, nullptr);
    plat::shared::UnmapSegment(name_, b, sizeof(Content), Leave, nullptr);
    JoinSeen third;
    auto* c = static_cast<Content*>(plat::shared::MapSegment(name_, sizeof(Content), Join, &third));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(third.created) << "the last to leave removed the segment";
    EXPECT_STREQ(c->text, "");
    plat::shared::UnmapSegment(name_, c, sizeof(Content), Leave, nullptr);
}

TEST_F(SharedSegment, SegmentOfAnotherLayoutOrAJoinThatGivesUpIsNotUsed)
{
    JoinSeen first;
    void* a = plat::shared::MapSegment(name_, sizeof(Content), Join, &first);
    ASSERT_NE(a, nullptr);
    JoinSeen other;
    // Eight bytes more than the existing segment has stand for a program with another layout. It
    // must get nothing, and the count of 1 checked below shows that neither failed attempt was
    // counted.
    EXPECT_EQ(plat::shared::MapSegment(name_, sizeof(Content) + 8, Join, &other), nullptr);
    JoinSeen refusing;
    refusing.refuse = true;
    EXPECT_EQ(plat::shared::MapSegment(name_, sizeof(Content), Join, &refusing), nullptr);
    EXPECT_EQ(static_cast<Content*>(a)->joins, 1u);
    EXPECT_EQ(plat::shared::MapSegment("", sizeof(Content), Join, &other), nullptr);
    plat::shared::UnmapSegment(name_, a, sizeof(Content), Leave, nullptr);
}

TEST_F(SharedSegment, MutexOfAKilledHolderIsTakenOverAndRepaired)
{
    JoinSeen seen;
    auto* content = static_cast<Content*>(plat::shared::MapSegment(name_, sizeof(Content), Join, &seen));
    ASSERT_NE(content, nullptr);
    pid_t child = fork();
    // The child inherits the shared mapping, so it locks the very mutex its parent sees. It does
    // not go through Join, so the count stays at 1 and the parent's leaving still removes the
    // segment.
    if (child == 0) {
        plat::shared::LockSharedMutex(&content->lock);
        std::strcpy(content->text, "half");
        // SIGKILL cannot be caught, so the child ends while it holds the lock and with the text
        // half done.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(plat::shared::LockSharedMutex(&content->lock), LockOutcome::OwnerDied);
    EXPECT_STREQ(content->text, "half") << "the content is left for the new holder to repair";
    // The lock is already held after OwnerDied, but it must be marked before it is released. A
    // robust mutex unlocked without that step can no longer be locked by anyone.
    plat::shared::MarkConsistent(&content->lock);
    plat::shared::UnlockSharedMutex(&content->lock);
    EXPECT_EQ(plat::shared::LockSharedMutex(&content->lock), LockOutcome::Locked);
    plat::shared::UnlockSharedMutex(&content->lock);
    plat::shared::UnmapSegment(name_, content, sizeof(Content), Leave, nullptr);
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
