// Sending and posting messages, the message loop's calls, and pointer parameters.
#include <chrono>
#include <mutex>

#include "platform/window/desktop_share.h"
#include "platform/window/window_internal.h"

using plat::win::Desktop;
using plat::win::WindowRecord;

namespace {

DWORD MillisecondsSinceStart()
{
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}

// A window's message goes to the queue of the thread that created the window, in this
// process or in another of the desktop; a message without a window to the calling
// thread's own queue.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    plat::win::QueueId queue = desktop.CurrentQueue();
    if (window != 0) {
        const WindowRecord* record = desktop.Find(window);
        if (record == nullptr)
            return plat::win::PostToOtherProcess(window, message, wParam, lParam) ? TRUE : FALSE;
        queue = record->queue;
    }
    MSG posted = {window, message, wParam, lParam, MillisecondsSinceStart(), {0, 0}};
    return desktop.Post(queue, posted) ? TRUE : FALSE;
}

// A direct call of the window procedure, made without the lock.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure = nullptr;
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        if (const WindowRecord* record = desktop.Find(window))
            procedure = record->procedure;
    }
    return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

// Waits for a message; returns 0 for WM_QUIT, else TRUE.
BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last)
{
    if (message == nullptr)
        return FALSE;
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    plat::win::QueueId queue = desktop.CurrentQueue();
    while (!desktop.Take(queue, window, first, last, true, message))
        desktop.Wait(lock);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove)
{
    if (message == nullptr)
        return FALSE;
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    bool found = desktop.Take(desktop.CurrentQueue(), window, first, last,
                              (remove & PM_REMOVE) != 0, message);
    return found ? TRUE : FALSE;
}

// There are no keystrokes to turn into characters.
BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LONG DispatchMessage(const MSG* message)
{
    if (message == nullptr || message->hwnd == 0)
        return 0;
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    plat::win::QueueId id = desktop.CurrentQueue();
    if (plat::win::QueueRecord* queue = desktop.Queue(id)) {
        queue->quitPending = true;
        queue->quitCode = exitCode;
        desktop.Notify();
    }
}

namespace plat {

namespace {

// Tokens look like no small number or handle: the top byte marks them, the rest counts.
constexpr LPARAM kTokenMark = 0x5A000000;
constexpr LPARAM kTokenMask = 0x00FFFFFF;
constexpr int kTokenSlots = 64;

struct TokenSlot {
    const void* pointer;   // nullptr when free
    LPARAM token;
};

std::mutex gTokenMutex;
TokenSlot gTokens[kTokenSlots];
LPARAM gNextToken = 0;

}

PointerParam::PointerParam(const void* pointer) : token_(0)
{
    if (pointer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gTokenMutex);
    for (TokenSlot& slot : gTokens) {
        if (slot.pointer != nullptr)
            continue;
        gNextToken = (gNextToken + 1) & kTokenMask;
        slot = TokenSlot{pointer, kTokenMark | gNextToken};
        token_ = slot.token;
        return;
    }
}

PointerParam::~PointerParam()
{
    if (token_ == 0)
        return;
    std::lock_guard<std::mutex> lock(gTokenMutex);
    for (TokenSlot& slot : gTokens)
        if (slot.pointer != nullptr && slot.token == token_)
            slot = TokenSlot{nullptr, 0};
}

void* PointerFromParam(LPARAM param)
{
    if (param == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(gTokenMutex);
    for (const TokenSlot& slot : gTokens)
        if (slot.pointer != nullptr && slot.token == param)
            return const_cast<void*>(slot.pointer);
    return nullptr;
}

}
