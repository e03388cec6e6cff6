// The library's one state record and the lock around it.
//
// For now the record is private to the process that loaded the library. Everything reaches
// it through State() and LibraryLock, so that moving it into memory shared by the
// processes of one desktop changes this file only.
#include "security/state.h"

#include <cstring>
#include <mutex>
#include <type_traits>

namespace vlm {

namespace {

static_assert(std::is_trivially_copyable_v<LibraryState>,
              "the state must stay a plain record, so that it can live in shared memory");
static_assert(std::is_standard_layout_v<LibraryState>, "the state must have a fixed layout");

LibraryState gState;                // the library's state; zero until ResetState
std::recursive_mutex gLock;         // the library lock
thread_local int tDepth = 0;        // how deep this thread holds gLock
uint64_t gEpoch = 0;                // times gLock was taken from depth 0

}

LibraryState& State()
{
    return gState;
}

LibraryLock::LibraryLock()
{
    gLock.lock();
    if (tDepth++ == 0)
        ++gEpoch;
}

LibraryLock::~LibraryLock()
{
    --tDepth;
    gLock.unlock();
}

LibraryUnlock::LibraryUnlock() : depth_(tDepth)
{
    for (int level = 0; level < depth_; ++level) {
        --tDepth;
        gLock.unlock();
    }
}

LibraryUnlock::~LibraryUnlock()
{
    for (int level = 0; level < depth_; ++level) {
        gLock.lock();
        if (tDepth++ == 0)
            ++gEpoch;
    }
}

uint64_t LockEpoch()
{
    return gEpoch;
}

void ResetState()
{
    LibraryLock lock;
    std::memset(&gState, 0, sizeof gState);
    gState.magic = kStateMagic;
    gState.version = kStateVersion;
    gState.sessions.last = kNoSlot;
    for (SessionEntry& slot : gState.sessions.slots) {
        slot.next = kFreeSlot;
        slot.prev = kNoSlot;
    }
}

}
