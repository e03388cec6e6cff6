// The window manager's tables: window records behind 16-bit handles, window classes and
// the message queues, under one lock.
//
// Everything here is plain records of fixed layout in fixed arrays, with links between
// windows as handles, so that the tables can later move into memory shared by the
// processes of one desktop. Callers lock with Desktop::Lock() and never call a window
// procedure while they hold it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <type_traits>

#include "platform/types.h"
#include "platform/window/window.h"

namespace plat::win {

inline constexpr int kMaxWindows = 1022;   // slot + 1 fills the low 10 bits of a handle
inline constexpr int kMaxClasses = 64;
inline constexpr int kMaxQueues = 64;           // one per thread that owns windows or waits
inline constexpr int kQueueCapacity = 256;      // posted messages a queue holds at once
inline constexpr size_t kTextCapacity = 1024;   // window text, with its terminator
inline constexpr size_t kClassNameCapacity = 64;

// A window handle is (generation << 10) | (slot + 1): never 0, never 0xFFFF
// (HWND_BROADCAST), and the handle of a destroyed window stays invalid until its slot has
// been reused 64 times. A single process and the processes of a shared desktop make their
// handles alike.
inline constexpr int kHandleSlotBits = 10;
inline constexpr BYTE kHandleGenerationMask = 0x3F;
static_assert(kMaxWindows < (1 << kHandleSlotBits) - 1, "slot + 1 never fills the slot bits: no handle is 0xFFFF");

constexpr HWND MakeWindowHandle(BYTE generation, int slot)
{
    return static_cast<HWND>((generation << kHandleSlotBits) | (slot + 1));
}
// The slot that a handle names, or -1 when it names none.
constexpr int SlotOfHandle(HWND window)
{
    int slot = static_cast<int>(window.Value() & ((1u << kHandleSlotBits) - 1)) - 1;
    return slot < kMaxWindows ? slot : -1;
}
// The generation that follows `generation` when its slot changes owner.
constexpr BYTE NextGeneration(BYTE generation)
{
    return static_cast<BYTE>((generation + 1) & kHandleGenerationMask);
}

// Which kind of built-in behaviour a window has; the dialog and control procedures
// look at it rather than at class names.
enum class WindowKind : BYTE { Plain,
                               Dialog,
                               Edit,
                               Static,
                               Button };

typedef BOOL (*DialogProcedure)(HWND, UINT, WPARAM, LPARAM);

struct ClassRecord {
    bool used;                       // slot holds a class
    bool builtIn;                    // BUTTON, EDIT, STATIC and the dialog class
    WindowKind kind;                 // behaviour of the class's windows
    char name[kClassNameCapacity];   // class name, matched without regard to case
    WNDPROC procedure;               // the class's window procedure
    HINSTANCE instance;              // module that registered it
    UINT style;                      // class style, kept for completeness
};

struct QueueId {
    int slot;           // index into the queue table, -1 for none
    DWORD generation;   // which owner of that slot
};

struct WindowRecord {
    bool used;                         // slot holds a window
    bool destroying;                   // DestroyWindow is under way
    HWND handle;                       // this window's handle (slot and generation)
    DWORD serial;                      // creation order
    int classSlot;                     // index of its class
    WindowKind kind;                   // copied from the class
    WNDPROC procedure;                 // window procedure
    DialogProcedure dialogProcedure;   // for dialogs: the application's procedure
    DWORD style;                       // WS_ and control styles
    HWND parent;                       // parent of a child, owner of a popup, or 0
    int id;                            // control identifier of a child window
    HINSTANCE instance;                // module that created it
    RECT rect;                         // a child's: parent's client coordinates; else screen
    QueueId queue;                     // queue of the thread that created it
    char text[kTextCapacity];          // window text
    int editLimit;                     // EM_LIMITTEXT, 0 for none
    char passwordChar;                 // EM_SETPASSWORDCHAR, 0 when characters show
    int selectionStart;                // EM_SETSEL
    int selectionEnd;
};

struct QueueRecord {
    bool used;                      // slot owned by a thread
    DWORD generation;               // bumped each time the slot changes owner
    bool quitPending;               // PostQuitMessage was called
    int quitCode;                   // its exit code
    int head;                       // index of the oldest message
    int count;                      // messages waiting
    MSG messages[kQueueCapacity];   // ring of posted messages
};

// Plain data, so that the tables can be copied into shared memory as they are (the
// procedures they point to stay per process).
static_assert(std::is_standard_layout_v<WindowRecord> && std::is_trivially_copyable_v<WindowRecord>);
static_assert(std::is_standard_layout_v<ClassRecord> && std::is_trivially_copyable_v<ClassRecord>);
static_assert(std::is_standard_layout_v<QueueRecord> && std::is_trivially_copyable_v<QueueRecord>);
static_assert(sizeof(WindowRecord::text) == kTextCapacity);

// The tables and their lock. Every member function expects the lock held, except
// Lock() itself.
class Desktop {
public:
    static Desktop& Instance();
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

    // Windows.
    WindowRecord* Find(HWND window);   // nullptr for a stale or 0 handle
    WindowRecord* Allocate();          // a cleared record with a new handle
    void Release(WindowRecord* record);
    template <typename Visit>
    void ForEachWindow(Visit visit)
    {
        for (WindowRecord& record : windows_)
            if (record.used)
                visit(record);
    }
    HWND focus = 0;   // the window with the keyboard focus

    // Classes.
    int FindClass(LPCSTR name) const;          // slot, or -1
    int AddClass(const ClassRecord& record);   // slot, or -1 when full or taken
    ClassRecord& Class(int slot) { return classes_[slot]; }
    bool ClassInUse(int slot) const;

    // Queues.
    QueueId CurrentQueue();                      // the calling thread's, made on first use
    QueueRecord* Queue(QueueId id);              // nullptr when the owner is gone
    bool Post(QueueId id, const MSG& message);   // false when full or gone
    bool Take(QueueId id, HWND window, UINT first, UINT last, bool remove, MSG* message);
    void Purge(HWND window);   // drops messages posted to a window
    void Wait(std::unique_lock<std::mutex>& lock) { posted_.wait(lock); }
    void Notify() { posted_.notify_all(); }
    void ReleaseQueue(QueueId id);

private:
    Desktop() = default;
    std::mutex mutex_;
    std::condition_variable posted_;
    WindowRecord windows_[kMaxWindows] = {};
    BYTE generations_[kMaxWindows] = {};
    DWORD nextSerial_ = 0;
    ClassRecord classes_[kMaxClasses] = {};
    QueueRecord queues_[kMaxQueues] = {};
};

// ASCII letters folded; every other byte compared exactly.
bool EqualFolded(LPCSTR a, LPCSTR b);

}
