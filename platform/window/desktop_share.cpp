// Window handles shared by the processes of a desktop.
//
// The desktop segment holds, for every window slot, the process that owns it and the
// slot's generation, so a handle, made as in a single process (MakeWindowHandle), names
// one window of the whole desktop. A slot whose owner has ended is free again; so is
// one that names this process but no window of it (a process that had the same number).
#include "platform/window/desktop_share.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/shared/shared.h"

namespace plat::win {

namespace {

constexpr DWORD kDesktopMagic = 0x564C4D44;   // "VLMD"
constexpr DWORD kDesktopVersion = 2;          // 2: the processes attached are kept in the segment's header

struct SharedWindowSlot {
    int32_t owner;     // process that owns the window; 0 when free
    HWND handle;       // the handle given out for the slot
    BYTE generation;   // the slot's generation, 0 to 63
    BYTE reserved;
};
static_assert(sizeof(SharedWindowSlot) == 8);

struct SharedDesktop {
    DWORD magic;            // kDesktopMagic once initialised
    DWORD version;          // kDesktopVersion
    pthread_mutex_t lock;   // robust, shared, not recursive
    SharedWindowSlot slots[kMaxWindows];
};
static_assert(std::is_standard_layout_v<SharedDesktop> && std::is_trivially_copyable_v<SharedWindowSlot>);

struct Joined {
    bool tried;               // a join was attempted in this process
    SharedDesktop* desktop;   // the mapped segment; nullptr while private
    std::string name;         // the segment's name, which also names the mailboxes
};

Joined& Current()
{
    static Joined* joined = new Joined{false, nullptr, std::string()};
    return *joined;
}

// A fork's child joins anew, with a mailbox of its own, the next time it needs to.
void AfterFork()
{
    Joined& joined = Current();
    joined.tried = false;
    joined.desktop = nullptr;
    ForgetMailbox();
}

// Under the file lock. A desktop left by processes that have all gone (killed, so none
// removed the segment) is started afresh, as the library's state is: its windows went with
// them, and a prefix made later where a removed one was may even come to the same name.
bool JoinSegment(void* base, size_t, shared::SegmentStart start, void*)
{
    auto* desktop = static_cast<SharedDesktop*>(base);
    if (start == shared::SegmentStart::Live && desktop->magic == kDesktopMagic && desktop->version == kDesktopVersion)
        return true;
    std::memset(desktop, 0, sizeof *desktop);
    if (!shared::InitSharedMutex(&desktop->lock, false))
        return false;
    desktop->version = kDesktopVersion;
    desktop->magic = kDesktopMagic;
    return true;
}

// At exit: the process's windows go with it, and the last process removes the segment.
void Leave()
{
    SharedDesktop* desktop;
    std::string name;
    {
        Desktop& windows = Desktop::Instance();
        auto lock = windows.Lock();
        Joined& joined = Current();
        desktop = joined.desktop;
        name = joined.name;
        joined.desktop = nullptr;
        joined.tried = true;
    }
    if (desktop != nullptr)
        shared::UnmapSegment(name, desktop, sizeof *desktop);
}

SharedDesktop* Join()
{
    Joined& joined = Current();
    if (joined.tried)
        return joined.desktop;
    joined.tried = true;
    static pthread_once_t forkHandler = PTHREAD_ONCE_INIT;
    pthread_once(&forkHandler, [] { pthread_atfork(nullptr, nullptr, AfterFork); });
    if (!shared::DesktopSharingEnabled())
        return nullptr;
    std::string name = shared::SegmentName("desktop");
    void* base = shared::MapSegment(name, sizeof(SharedDesktop), JoinSegment, nullptr);
    if (base == nullptr)
        return nullptr;
    joined.name = name;
    joined.desktop = static_cast<SharedDesktop*>(base);
    OpenMailbox(joined.name.c_str());
    static bool leaveRegistered = false;
    if (!leaveRegistered)
        leaveRegistered = std::atexit(Leave) == 0;
    return joined.desktop;
}

// Holds the desktop segment's mutex for a scope.
class SegmentLock {
public:
    explicit SegmentLock(SharedDesktop* desktop) : desktop_(desktop)
    {
        shared::LockOutcome outcome = shared::LockSharedMutex(&desktop_->lock);
        if (outcome == shared::LockOutcome::OwnerDied)
            shared::MarkConsistent(&desktop_->lock);   // each slot is changed by whole records
        locked_ = outcome != shared::LockOutcome::Failed;
    }
    ~SegmentLock()
    {
        if (locked_)
            shared::UnlockSharedMutex(&desktop_->lock);
    }
    bool locked() const { return locked_; }

private:
    SharedDesktop* desktop_;
    bool locked_;
};

bool SlotFree(const SharedWindowSlot& slot, bool checkOwners)
{
    if (slot.owner == 0 || slot.owner == static_cast<int32_t>(getpid()))
        return true;
    return checkOwners && !shared::ProcessAlive(slot.owner);
}

}

int ClaimSharedSlot(const WindowRecord* windows, BYTE* generation)
{
    SharedDesktop* desktop = Join();
    if (desktop == nullptr)
        return kPrivateDesktop;
    SegmentLock lock(desktop);
    if (!lock.locked())
        return -1;
    // Slots nobody claims first; only then those of processes that may have ended.
    for (bool checkOwners : {false, true}) {
        for (int slot = 0; slot < kMaxWindows; ++slot) {
            SharedWindowSlot& shared = desktop->slots[slot];
            if (windows[slot].used || !SlotFree(shared, checkOwners))
                continue;
            shared.generation = NextGeneration(shared.generation);
            shared.owner = static_cast<int32_t>(getpid());
            shared.handle = MakeWindowHandle(shared.generation, slot);
            *generation = shared.generation;
            return slot;
        }
    }
    return -1;
}

void DropSharedSlot(HWND handle)
{
    Joined& joined = Current();
    if (joined.desktop == nullptr)
        return;
    int slot = SlotOfHandle(handle);
    if (slot < 0)
        return;
    SegmentLock lock(joined.desktop);
    SharedWindowSlot& shared = joined.desktop->slots[slot];
    if (lock.locked() && shared.handle == handle && shared.owner == static_cast<int32_t>(getpid()))
        shared.owner = 0;
}

bool PostToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SharedDesktop* desktop = Join();
    int slot = SlotOfHandle(window);
    if (desktop == nullptr || slot < 0)
        return false;
    int32_t owner = 0;
    {
        SegmentLock lock(desktop);
        const SharedWindowSlot& shared = desktop->slots[slot];
        if (lock.locked() && shared.handle == window)
            owner = shared.owner;
    }
    if (owner == 0 || owner == static_cast<int32_t>(getpid()) || !shared::ProcessAlive(owner))
        return false;
    return SendMail(Current().name.c_str(), owner, window, message, wParam, lParam);
}

}
