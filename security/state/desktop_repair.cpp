// Bringing the shared record back to a consistent form after a process died holding the
// lock, and clearing the in-progress flags of processes that ended with a dialog open.
//
// A process can die anywhere inside an export, so every invariant that the operations keep
// is restored from what the record holds, trusting nothing but the slots' own content.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/shared/shared.h"
#include "security/state/shared_record.h"

namespace vlm {

namespace {

template <size_t Size>
void Terminate(char (&text)[Size])
{
    text[Size - 1] = '\0';
}

// How long ago, in handles given out, a session was added: handles are given in order
// from the counter, so the oldest session is the one furthest behind it (modulo 2^32).
DWORD Age(const SessionTable& table, const SessionEntry& entry)
{
    return table.nextHandle - entry.handle;
}

// Relinks every slot that holds a session into one circular list, oldest first. A slot
// marked used but never given a handle (its AddSession was cut short) is freed.
void RebuildSessionList(SessionTable& table)
{
    int16_t used[kSessionSlots];
    int count = 0;
    for (int16_t slot = 0; slot < kSessionSlots; ++slot) {
        SessionEntry& entry = table.slots[slot];
        if (entry.next == kFreeSlot)
            continue;
        if (entry.handle == 0) {
            entry.next = kFreeSlot;
            entry.prev = kNoSlot;
            continue;
        }
        Terminate(entry.userName);
        used[count++] = slot;
    }
    std::stable_sort(used, used + count, [&table](int16_t a, int16_t b) {
        return Age(table, table.slots[a]) > Age(table, table.slots[b]);
    });
    for (int i = 0; i < count; ++i) {
        SessionEntry& entry = table.slots[used[i]];
        entry.next = used[(i + 1) % count];
        entry.prev = used[(i + count - 1) % count];
    }
    table.last = count == 0 ? kNoSlot : used[count - 1];
}

void RepairAccessCache(AccessCache& cache)
{
    if (cache.inUse > kAccessCacheEntries) {
        std::memset(&cache, 0, sizeof cache);
        return;
    }
    if (cache.replaceIndex >= kAccessCacheEntries)
        cache.replaceIndex = 0;
    for (AccessCacheEntry& entry : cache.entries)
        Terminate(entry.path);
}

void ClearFlag(InProgressFlag& flag)
{
    std::memset(&flag, 0, sizeof flag);
}

// A flag outside 0 and 1 (the death came mid-write), or one set without its owner (the
// death came between setting the flag and recording whose it is), is the dead one's.
void RepairFlag(InProgressFlag& flag)
{
    if (flag.set > 1 || (flag.set != 0 && flag.ownerPid == 0))
        ClearFlag(flag);
}

void ClearIfOwnerEnded(InProgressFlag& flag)
{
    if (flag.set != 0 && flag.ownerPid != 0 && !plat::shared::ProcessAlive(flag.ownerPid))
        ClearFlag(flag);
}

}

void RepairState(LibraryState& state)
{
    RebuildSessionList(state.sessions);
    RepairAccessCache(state.accessCache);
    Terminate(state.search.foundName);
    // The process that died may have held a flag; one held by a live process stays set.
    RepairFlag(state.login);
    RepairFlag(state.change);
    ClearAbandonedDialogs(state);
}

void ClearAbandonedDialogs(LibraryState& state)
{
    ClearIfOwnerEnded(state.login);
    ClearIfOwnerEnded(state.change);
}

}
