// What the next holder of the lock does to a state left half changed by a process that
// died holding it, and to dialog flags of processes that are gone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "security/state/shared_record.h"

namespace vlmtest {
namespace {

class DesktopRepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vlm::ResetState();
        state_ = &vlm::State();
    }

    // Uses a slot as a session without linking it.
    void Occupy(int16_t slot, uint32_t handle, const char* name)
    {
        vlm::SessionEntry& entry = state_->sessions.slots[slot];
        entry.next = slot;
        entry.prev = slot;
        entry.handle = handle;
        std::strncpy(entry.userName, name, sizeof entry.userName - 1);
    }

    // The handles of the table in list order.
    std::vector<uint32_t> Walk() const
    {
        std::vector<uint32_t> handles;
        const vlm::SessionTable& table = state_->sessions;
        if (table.last == vlm::kNoSlot)
            return handles;
        int16_t slot = table.slots[table.last].next;
        for (int guard = 0; guard <= vlm::kSessionSlots; ++guard) {
            handles.push_back(table.slots[slot].handle);
            if (slot == table.last)
                break;
            slot = table.slots[slot].next;
        }
        return handles;
    }

    static pid_t DeadProcess()
    {
        pid_t child = fork();
        if (child == 0)
            _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }

    vlm::LibraryState* state_ = nullptr;
};

TEST_F(DesktopRepairTest, TheSessionListIsRebuiltOldestFirst)
{
    vlm::SessionTable& table = state_->sessions;
    table.nextHandle = 3;   // handles wrapped: 0xFFFFFFFE and 0xFFFFFFFF are older
    Occupy(5, 2, "B");
    Occupy(9, 0xFFFFFFFE, "Y");
    Occupy(2, 1, "A");
    Occupy(7, 0xFFFFFFFF, "Z");
    Occupy(3, 0, "cut short");   // AddSession died before it gave the handle
    table.last = 9;              // and a list that names the wrong last entry
    vlm::RepairState(*state_);
    std::vector<uint32_t> expected = {0xFFFFFFFE, 0xFFFFFFFF, 1, 2};
    EXPECT_EQ(Walk(), expected);
    EXPECT_EQ(table.slots[3].next, vlm::kFreeSlot) << "a slot without a handle stays used";
    for (int16_t slot : {5, 9, 2, 7})
        EXPECT_EQ(table.slots[table.slots[slot].next].prev, slot) << "links disagree at " << slot;
}

TEST_F(DesktopRepairTest, AnEmptyTableStaysEmpty)
{
    state_->sessions.last = 4;   // the last Logout died after freeing the slot
    vlm::RepairState(*state_);
    EXPECT_EQ(state_->sessions.last, vlm::kNoSlot);
    EXPECT_TRUE(Walk().empty());
}

TEST_F(DesktopRepairTest, CountersAndTextsAreBroughtIntoRange)
{
    state_->accessCache.inUse = 200;
    std::memset(state_->search.foundName, 'x', sizeof state_->search.foundName);
    Occupy(0, 1, "");
    std::memset(state_->sessions.slots[0].userName, 'n', sizeof state_->sessions.slots[0].userName);
    vlm::RepairState(*state_);
    EXPECT_EQ(state_->accessCache.inUse, 0) << "an impossible cache count was kept";
    EXPECT_EQ(state_->search.foundName[sizeof state_->search.foundName - 1], '\0');
    EXPECT_EQ(strnlen(state_->sessions.slots[0].userName, 34), 33u) << "the user name is not terminated";

    state_->accessCache.inUse = 3;
    state_->accessCache.replaceIndex = 8;
    vlm::RepairState(*state_);
    EXPECT_EQ(state_->accessCache.inUse, 3);
    EXPECT_EQ(state_->accessCache.replaceIndex, 0);
}

TEST_F(DesktopRepairTest, DialogFlagsOfEndedProcessesAreCleared)
{
    struct Case {
        const char* comment;
        pid_t owner;
        WORD expectedFlag;
    } cases[] = {
        {"owner ended", DeadProcess(), 0},
        {"owner alive (this process)", getpid(), 1},
        {"owner unknown (set before owners were recorded)", 0, 1},
    };
    for (const Case& test : cases) {
        state_->login.set = 1;
        state_->login.ownerPid = test.owner;
        state_->change.set = 1;
        state_->change.ownerPid = test.owner;
        vlm::ClearAbandonedDialogs(*state_);
        EXPECT_EQ(state_->login.set, test.expectedFlag) << test.comment;
        EXPECT_EQ(state_->change.set, test.expectedFlag) << test.comment;
        if (test.expectedFlag == 0) {
            EXPECT_EQ(state_->login.ownerPid, 0) << "the dead login's owner was kept";
        }
    }
}

// Login and ChangePassword set their flag and then its owner, under the lock; a flag without
// an owner after a death holding the lock was the dead process's, cut short between the two.
TEST_F(DesktopRepairTest, AFlagWithoutAnOwnerIsTheDeadHoldersAfterADeath)
{
    struct Case {
        const char* comment;
        pid_t owner;
        WORD expectedFlag;
    } cases[] = {
        {"no owner recorded yet", 0, 0},
        {"owner alive (this process)", getpid(), 1},
    };
    for (const Case& test : cases) {
        state_->login.set = 1;
        state_->login.ownerPid = test.owner;
        state_->change.set = 1;
        state_->change.ownerPid = test.owner;
        vlm::RepairState(*state_);
        EXPECT_EQ(state_->login.set, test.expectedFlag)
            << test.comment << ": expected the login flag " << test.expectedFlag;
        EXPECT_EQ(state_->change.set, test.expectedFlag)
            << test.comment << ": expected the change flag " << test.expectedFlag;
    }
    state_->login.set = 2;   // the death came in the middle of the flag's write
    state_->login.ownerPid = getpid();
    vlm::RepairState(*state_);
    EXPECT_EQ(state_->login.set, 0) << "a flag that is neither 0 nor 1 was kept";
}

}
}
