// The library's shared record, the process context, and the lock around them.
//
// The record is the process's own until the start routine joins the desktop's state
// (security/desktop/desktop_state.cpp); then State() is the shared record and the lock is the
// robust process-shared mutex beside it. Everything reaches the state through State(),
// Process() and LibraryLock, so that the rest of the library does not know where it lives.
#include "security/state/state.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/shared/shared.h"
#include "security/state/shared_record.h"

namespace vlm {

namespace {

static_assert(std::is_trivially_copyable_v<LibraryState>,
              "the state must stay a plain record, so that it can live in shared memory");
static_assert(std::is_standard_layout_v<LibraryState>, "the state must have a fixed layout");

LibraryState gPrivateState;          // the process's own record; zero until ResetState
std::recursive_mutex gPrivateLock;   // the lock around it
ProcessContext gProcess;             // this process's context

RecordInUse gInUse = {&gPrivateState, nullptr};
thread_local int tDepth = 0;   // how deep this thread holds the lock
uint64_t gEpoch = 0;           // times the lock was taken from depth 0 in this process

// What the first hold of the lock by a thread of this process does on the shared record.
void EnterShared(plat::shared::LockOutcome outcome)
{
    LibraryState& state = *gInUse.record;
    if (outcome == plat::shared::LockOutcome::OwnerDied) {
        RepairState(state);
        plat::shared::MarkConsistent(gInUse.lock);
    }
    ClearAbandonedDialogs(state);
}

void TakeLock()
{
    if (gInUse.lock == nullptr) {
        gPrivateLock.lock();
    } else {
        plat::shared::LockOutcome outcome = plat::shared::LockSharedMutex(gInUse.lock);
        // A robust mutex fails only when it is unrecoverable, which repairing prevents.
        if (tDepth == 0 && outcome != plat::shared::LockOutcome::Failed)
            EnterShared(outcome);
    }
    if (tDepth++ == 0)
        ++gEpoch;
}

void ReleaseLock()
{
    --tDepth;
    if (gInUse.lock == nullptr)
        gPrivateLock.unlock();
    else
        plat::shared::UnlockSharedMutex(gInUse.lock);
}

void Initialise(LibraryState& state)
{
    std::memset(&state, 0, sizeof state);
    state.magic = kStateMagic;
    state.version = kStateVersion;
    state.sessions.last = kNoSlot;
    for (SessionEntry& slot : state.sessions.slots) {
        slot.next = kFreeSlot;
        slot.prev = kNoSlot;
    }
}

// What the process read and made of the shared record goes; its module handle stays.
void ForgetReadings(ProcessContext& process)
{
    const HINSTANCE instance = process.instance;
    std::memset(&process, 0, sizeof process);
    process.instance = instance;
}

}

LibraryState& State()
{
    return *gInUse.record;
}

ProcessContext& Process()
{
    return gProcess;
}

LibraryLock::LibraryLock()
{
    TakeLock();
}

LibraryLock::~LibraryLock()
{
    ReleaseLock();
}

LibraryUnlock::LibraryUnlock() : depth_(tDepth)
{
    for (int level = 0; level < depth_; ++level)
        ReleaseLock();
}

LibraryUnlock::~LibraryUnlock()
{
    for (int level = 0; level < depth_; ++level)
        TakeLock();
}

uint64_t LockEpoch()
{
    return gEpoch;
}

void ResetState()
{
    LibraryLock lock;
    Initialise(*gInUse.record);
    ForgetReadings(gProcess);
}

bool TakeInProgressFlag(InProgressFlag& flag)
{
    if (flag.set != 0)
        return false;
    flag.set = 1;
    flag.ownerPid = static_cast<int32_t>(getpid());
    return true;
}

void ReleaseInProgressFlag(InProgressFlag& flag)
{
    flag.set = 0;
    flag.ownerPid = 0;
}

void UseRecord(const RecordInUse& place)
{
    gInUse = place;
}

void UseSharedRecord(LibraryState* record, pthread_mutex_t* lock, HINSTANCE instance)
{
    gProcess.instance = instance;
    ForgetReadings(gProcess);
    UseRecord({record, lock});
}

void UsePrivateRecord()
{
    UseRecord({&gPrivateState, nullptr});
    Initialise(gPrivateState);
    ForgetReadings(gProcess);
}

}
