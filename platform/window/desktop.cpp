// The window manager's tables.
#include "platform/window/desktop.h"

#include "platform/ascii.h"
#include "platform/window/desktop_share.h"
#include "platform/window/window_internal.h"

#include <cstring>

namespace plat::win {

namespace {

// Both ends are inclusive, and 0 with 0 means no filter at all, not message 0 alone.
bool InRange(UINT message, UINT first, UINT last)
{
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

// Frees the calling thread's queue slot when the thread ends.
struct QueueOwner {
    QueueId id = {-1, 0};
    ~QueueOwner()
    {
        // A thread that never asked for a queue leaves without touching the desktop or its lock.
        if (id.slot < 0)
            return;
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        desktop.ReleaseQueue(id);
    }
};
thread_local QueueOwner tQueueOwner;

}

Desktop& Desktop::Instance()
{
    // Never destroyed: threads that end after main() still release their queues here.
    static Desktop* desktop = [] {
        auto* made = new Desktop();
        // Takes the new object directly, because Instance() cannot be called again until this
        // initialiser has returned.
        RegisterBuiltInClasses(*made);
        return made;
    }();
    return *desktop;
}

WindowRecord* Desktop::Find(HWND window)
{
    int slot = SlotOfHandle(window);
    if (slot < 0)
        return nullptr;
    WindowRecord& record = windows_[slot];
    // The slot alone is not enough: 0x0403 is generation 1 in slot 2, and once that slot is reused
    // its window is 0x0803, so the old handle fails here.
    if (!record.used || record.handle != window)
        return nullptr;
    return &record;
}

// On a shared desktop the slot, and so the handle, is one that no other process of the
// desktop holds either.
WindowRecord* Desktop::Allocate()
{
    BYTE sharedGeneration = 0;
    int sharedSlot = ClaimSharedSlot(windows_, &sharedGeneration);
    // -1 means that no slot can be had; kPrivateDesktop leaves the choice to the loop, which then
    // takes the first free one.
    if (sharedSlot == -1)
        return nullptr;
    for (int slot = 0; slot < kMaxWindows; ++slot) {
        WindowRecord& record = windows_[slot];
        if (record.used || (sharedSlot != kPrivateDesktop && slot != sharedSlot))
            continue;
        // Generations live outside the records because clearing a record would lose them. On a
        // private desktop they count up to 63 and then start again at 0.
        generations_[slot] = sharedSlot == kPrivateDesktop
                                 ? NextGeneration(generations_[slot])
                                 : sharedGeneration;
        std::memset(&record, 0, sizeof record);
        record.used = true;
        record.handle = MakeWindowHandle(generations_[slot], slot);
        record.serial = ++nextSerial_;
        // The zeroes from memset would name queue slot 0, so "no queue" has to be set explicitly.
        record.queue = {-1, 0};
        return &record;
    }
    return nullptr;
}

// The focus, the queued messages and the shared slot are all found by the record's handle, so the
// record is cleared last.
void Desktop::Release(WindowRecord* record)
{
    if (focus == record->handle)
        focus = 0;
    Purge(record->handle);
    DropSharedSlot(record->handle);
    std::memset(record, 0, sizeof *record);
}

int Desktop::FindClass(LPCSTR name) const
{
    if (name == nullptr)
        return -1;
    for (int slot = 0; slot < kMaxClasses; ++slot)
        if (classes_[slot].used && EqualFolded(classes_[slot].name, name))
            return slot;
    return -1;
}

int Desktop::AddClass(const ClassRecord& record)
{
    if (FindClass(record.name) >= 0)
        return -1;
    for (int slot = 0; slot < kMaxClasses; ++slot) {
        if (classes_[slot].used)
            continue;
        classes_[slot] = record;
        // Callers need not set the flag themselves; AddBuiltIn, for one, leaves it false.
        classes_[slot].used = true;
        return slot;
    }
    return -1;
}

bool Desktop::ClassInUse(int slot) const
{
    for (const WindowRecord& record : windows_)
        if (record.used && record.classSlot == slot)
            return true;
    return false;
}

QueueId Desktop::CurrentQueue()
{
    if (tQueueOwner.id.slot >= 0)
        return tQueueOwner.id;
    for (int slot = 0; slot < kMaxQueues; ++slot) {
        QueueRecord& queue = queues_[slot];
        if (queue.used)
            continue;
        // Read before the memset, which would reset it to 0 and let the id of an earlier owner
        // match again.
        DWORD generation = queue.generation + 1;
        std::memset(&queue, 0, sizeof queue);
        queue.used = true;
        queue.generation = generation;
        tQueueOwner.id = {slot, generation};
        return tQueueOwner.id;
    }
    // With the table full, the thread's own id stays at -1, so its next call searches again.
    return {-1, 0};
}

QueueRecord* Desktop::Queue(QueueId id)
{
    if (id.slot < 0 || id.slot >= kMaxQueues)
        return nullptr;
    QueueRecord& queue = queues_[id.slot];
    if (!queue.used || queue.generation != id.generation)
        return nullptr;
    return &queue;
}

bool Desktop::Post(QueueId id, const MSG& message)
{
    QueueRecord* queue = Queue(id);
    if (queue == nullptr || queue->count == kQueueCapacity)
        return false;
    // The first free place in the ring: with head 250 and 10 messages waiting, 260 % 256 gives 4.
    queue->messages[(queue->head + queue->count) % kQueueCapacity] = message;
    ++queue->count;
    // Waiters of every queue share one condition variable, so waking just one could wake the wrong
    // thread.
    posted_.notify_all();
    return true;
}

// Takes the oldest message that passes the filters; WM_QUIT comes only once no other
// posted message is left, as the quit flag of a Windows queue does.
bool Desktop::Take(QueueId id, HWND window, UINT first, UINT last, bool remove, MSG* message)
{
    QueueRecord* queue = Queue(id);
    if (queue == nullptr)
        return false;
    for (int i = 0; i < queue->count; ++i) {
        const MSG& candidate = queue->messages[(queue->head + i) % kQueueCapacity];
        if ((window != 0 && candidate.hwnd != window) || !InRange(candidate.message, first, last))
            continue;
        *message = candidate;
        // Later messages move down one place to close the gap, which keeps their order. Taking
        // index 1 of 4 moves 2 and 3 to 1 and 2 and leaves a count of 3.
        if (remove) {
            for (int j = i; j + 1 < queue->count; ++j)
                queue->messages[(queue->head + j) % kQueueCapacity] =
                    queue->messages[(queue->head + j + 1) % kQueueCapacity];
            --queue->count;
        }
        return true;
    }
    // Messages that the filter passed over still count and hold the quit back; the filter itself
    // is not applied to WM_QUIT.
    if (!queue->quitPending || queue->count != 0)
        return false;
    *message = MSG{0, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, 0, {0, 0}};
    if (remove)
        queue->quitPending = false;
    return true;
}

void Desktop::Purge(HWND window)
{
    for (QueueRecord& queue : queues_) {
        if (!queue.used)
            continue;
        // Compacts the ring in place: kept never runs ahead of i, so no message is overwritten
        // before it is read, and the survivors stay in order.
        int kept = 0;
        for (int i = 0; i < queue.count; ++i) {
            const MSG& message = queue.messages[(queue.head + i) % kQueueCapacity];
            if (message.hwnd != window)
                queue.messages[(queue.head + kept++) % kQueueCapacity] = message;
        }
        queue.count = kept;
    }
}

void Desktop::ReleaseQueue(QueueId id)
{
    QueueRecord* queue = Queue(id);
    // The generation stays for the next owner to count on from, so ids of this one go stale.
    if (queue != nullptr)
        queue->used = false;
}

bool EqualFolded(LPCSTR a, LPCSTR b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(AsciiUpper(*a));
        unsigned char y = static_cast<unsigned char>(AsciiUpper(*b));
        // Tested before the terminator, so strings of unequal length part where the shorter ends:
        // "Edit" against "EDITOR" stops at 0 against 'O', and neither is read past its end.
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

}
