// The library's one state record and the lock around it.
//
// The record is the process's own until the start routine joins the desktop's state
// (security/desktop/desktop_state.cpp); then State() is the shared record and the lock is the
// robust process-shared mutex beside it. Everything reaches the state through State() and
// LibraryLock, so that the rest of the library does not know where it lives.
#include "security/state/state.h"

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

LibraryState gPrivateState;          // the process's own state; zero until ResetState
std::recursive_mutex gPrivateLock;   // the lock around it

LibraryState* gState = &gPrivateState;    // the state in use
pthread_mutex_t* gSharedLock = nullptr;   // the desktop's lock; nullptr while private
HINSTANCE gProcessInstance = 0;           // this process's handle of the library
thread_local int tDepth = 0;              // how deep this thread holds the lock
uint64_t gEpoch = 0;                      // times the lock was taken from depth 0 in this process

// What the first hold of the lock by a thread of this process does on the shared record.
void EnterShared(plat::shared::LockOutcome outcome)
{
    LibraryState& state = *gState;
    if (outcome == plat::shared::LockOutcome::OwnerDied) {
        RepairState(state);
        plat::shared::MarkConsistent(gSharedLock);
    }
    ClearAbandonedDialogs(state);
    state.instance = gProcessInstance;
}

void TakeLock()
{
    if (gSharedLock == nullptr) {
        gPrivateLock.lock();
    } else {
        plat::shared::LockOutcome outcome = plat::shared::LockSharedMutex(gSharedLock);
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
    if (gSharedLock == nullptr)
        gPrivateLock.unlock();
    else
        plat::shared::UnlockSharedMutex(gSharedLock);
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

}

LibraryState& State()
{
    return *gState;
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
    HINSTANCE instance = gState->instance;
    Initialise(*gState);
    if (gSharedLock != nullptr)
        gState->instance = instance;
}

void UseSharedRecord(LibraryState* record, pthread_mutex_t* lock, HINSTANCE instance)
{
    gProcessInstance = instance;
    gSharedLock = lock;
    gState = record;
}

void UsePrivateRecord()
{
    gState = &gPrivateState;
    gSharedLock = nullptr;
    Initialise(gPrivateState);
}

}
