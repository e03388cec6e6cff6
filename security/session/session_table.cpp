// The session table: 128 slots in the state record, the sessions in use linked into a
// circular list by slot index (oldest first), and the next-handle counter.
#include <unistd.h>

#include "platform/bounded_copy.h"
#include "platform/win16.h"
#include "security/session/session.h"
#include "security/store/store.h"

namespace vlm {

namespace {

SessionTable& Table()
{
    return State().sessions;
}

// Slot of an entry of the table, or kNoSlot for a pointer that is not one of its slots.
int16_t SlotOf(const SessionEntry* entry)
{
    const SessionEntry* first = Table().slots;
    uintptr_t address = reinterpret_cast<uintptr_t>(entry);
    uintptr_t start = reinterpret_cast<uintptr_t>(first);
    if (entry == nullptr || address < start || address >= start + sizeof Table().slots)
        return kNoSlot;
    return static_cast<int16_t>((address - start) / sizeof(SessionEntry));
}

bool InUse(int16_t slot)
{
    return slot >= 0 && slot < kSessionSlots && Table().slots[slot].next != kFreeSlot;
}

bool HandleInUse(DWORD handle)
{
    return FindSession(handle) != nullptr;
}

// Handles run 1, 2, 3 ... and are never 0. After the counter wraps, a handle that an open
// session still holds is passed over, so that one handle never names two sessions.
DWORD TakeHandle()
{
    SessionTable& table = Table();
    do {
        if (table.nextHandle == 0)
            table.nextHandle = 1;
        DWORD handle = table.nextHandle++;
        if (!HandleInUse(handle))
            return handle;
    } while (true);
}

void Append(int16_t slot)
{
    SessionTable& table = Table();
    SessionEntry& entry = table.slots[slot];
    if (table.last == kNoSlot) {
        entry.next = slot;
        entry.prev = slot;
    } else {
        int16_t first = table.slots[table.last].next;
        entry.prev = table.last;
        entry.next = first;
        table.slots[table.last].next = slot;
        table.slots[first].prev = slot;
    }
    table.last = slot;
}

// The lowest free slot; kSessionSlots when all are in use.
int16_t FreeSlot()
{
    SessionTable& table = Table();
    int16_t slot = 0;
    while (slot < kSessionSlots && table.slots[slot].next != kFreeSlot)
        ++slot;
    return slot;
}

}

bool IsPrimaryKind(WORD appKind)
{
    return VLM_KIND_IS_PRIMARY(appKind);
}

bool IsKeptKind(WORD appKind)
{
    return VLM_KIND_IS_KEPT(appKind);
}

// The lowest free slot, filled and appended at the end; 0 when all 128 are in use by
// sessions of processes that live.
DWORD AddSession(LPCSTR userName, WORD appKind, HWND window)
{
    SessionTable& table = Table();
    int16_t slot = FreeSlot();
    if (slot == kSessionSlots) {
        RemoveSessionsOfEndedProcesses();
        slot = FreeSlot();
    }
    if (slot == kSessionSlots)
        return 0;
    DWORD handle = TakeHandle();
    SessionEntry& entry = table.slots[slot];
    entry.appKind = appKind;
    entry.handle = handle;
    entry.window = window;
    entry.loginTime = static_cast<DWORD>(plat::CalendarTime());
    plat::CopyTruncated(entry.userName, sizeof entry.userName, userName);
    entry.ownerPid = static_cast<int32_t>(getpid());
    Append(slot);
    return handle;
}

// 0 when the session was removed, -1 when no session has the handle.
int RemoveSession(DWORD handle)
{
    SessionTable& table = Table();
    int16_t slot = SlotOf(FindSession(handle));
    if (slot == kNoSlot)
        return -1;
    SessionEntry& entry = table.slots[slot];
    if (entry.next == slot) {
        table.last = kNoSlot;
    } else {
        table.slots[entry.prev].next = entry.next;
        table.slots[entry.next].prev = entry.prev;
        if (table.last == slot)
            table.last = entry.prev;
    }
    entry.next = kFreeSlot;
    entry.prev = kNoSlot;
    return 0;
}

SessionEntry* FindSession(DWORD handle)
{
    for (SessionEntry* entry = NextSession(nullptr); entry != nullptr; entry = NextSession(entry)) {
        if (entry->handle == handle)
            return entry;
    }
    return nullptr;
}

AuditActor ActorOf(DWORD handle)
{
    const SessionEntry* entry = handle == 0 ? nullptr : FindSession(handle);
    return {handle, entry != nullptr ? entry->userName : nullptr};
}

// The first entry for none, else the one after; none after the last, or for an entry that
// is no longer in the table.
SessionEntry* NextSession(SessionEntry* entry)
{
    SessionTable& table = Table();
    if (table.last == kNoSlot)
        return nullptr;
    if (entry == nullptr)
        return &table.slots[table.slots[table.last].next];
    int16_t slot = SlotOf(entry);
    if (!InUse(slot) || slot == table.last)
        return nullptr;
    return &table.slots[entry->next];
}

SessionEntry* NextSessionOfUser(LPCSTR userName, SessionEntry* entry)
{
    for (entry = NextSession(entry); entry != nullptr; entry = NextSession(entry)) {
        if (SameUser(entry->userName, userName))
            return entry;
    }
    return nullptr;
}

SessionEntry* FirstPrimarySession()
{
    for (SessionEntry* entry = NextSession(nullptr); entry != nullptr; entry = NextSession(entry)) {
        if (IsPrimaryKind(entry->appKind))
            return entry;
    }
    return nullptr;
}

}
