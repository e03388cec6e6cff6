// Window classes, the life of a window, DefWindowProc, window text, focus, painting.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bounded_copy.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_watch.h"

using plat::win::ClassRecord;
using plat::win::Desktop;
using plat::win::WindowKind;
using plat::win::WindowRecord;

namespace {

constexpr int kDefaultX = 0;
constexpr int kDefaultY = 0;
constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 360;
constexpr HICON kApplicationIcon = 0x7F00;
constexpr HCURSOR kArrowCursor = 0x7F01;
constexpr HDC kPaintContext = 0x0D0C;

// CW_USEDEFAULT in x also replaces y, and in width also height, whatever the other one holds. For
// example, x 10, y 20 and a default width give the rectangle 10, 20, 490, 380.
RECT InitialRect(int x, int y, int width, int height)
{
    if (x == CW_USEDEFAULT) {
        x = kDefaultX;
        y = kDefaultY;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    return RECT{x, y, x + width, y + height};
}

// Fills a new record (lock held); false when the class or parent is unknown or the table full.
HWND AddWindow(Desktop& desktop, LPCSTR className, LPCSTR title, DWORD style, RECT rect,
               HWND parent, HMENU menu, HINSTANCE instance)
{
    int classSlot = desktop.FindClass(className);
    if (classSlot < 0)
        return 0;
    // WS_CHILD forces the look-up even when parent is 0, while a window without that style may
    // have no parent at all.
    if ((parent != 0 || (style & WS_CHILD) != 0) && desktop.Find(parent) == nullptr)
        return 0;
    WindowRecord* record = desktop.Allocate();
    if (record == nullptr)
        return 0;
    const ClassRecord& windowClass = desktop.Class(classSlot);
    // Kind and procedure are copied from the class into the record, so the window carries its own
    // from here on.
    record->classSlot = classSlot;
    record->kind = windowClass.kind;
    record->procedure = windowClass.procedure;
    record->style = style;
    record->parent = parent;
    // For a child the menu argument carries the control identifier. It is kept as a signed 16-bit
    // number, so 0xFFFF becomes -1; a window without WS_CHILD gets 0 and its menu is not stored.
    record->id = (style & WS_CHILD) != 0 ? static_cast<int16_t>(menu.Value()) : 0;
    record->instance = instance;
    record->rect = rect;
    // The window belongs to the queue of the thread that creates it.
    record->queue = desktop.CurrentQueue();
    plat::CopyTruncated(record->text, sizeof record->text, title);
    // The style bit counts as a password flag for edit controls only, as other classes may give
    // the same low bits another meaning.
    if (record->kind == WindowKind::Edit && (style & ES_PASSWORD) != 0)
        record->passwordChar = '*';
    return record->handle;
}

// Windows that a window owns (popups) and its children, oldest first.
void Dependants(HWND window, std::vector<HWND>& owned, std::vector<HWND>& children)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    // Only handles are gathered under the lock; the caller destroys them after it is released.
    // Windows already being destroyed are left out, as another DestroyWindow call is busy with
    // them.
    desktop.ForEachWindow([&](const WindowRecord& record) {
        if (record.parent == window && !record.destroying)
            ((record.style & WS_CHILD) != 0 ? children : owned).push_back(record.handle);
    });
}

}

BOOL RegisterClass(const WNDCLASS* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr)
        return FALSE;
    ClassRecord record = {};
    record.kind = WindowKind::Plain;
    // The name is copied into the record and cut to its size, so the caller's string need not
    // outlive the call.
    plat::CopyTruncated(record.name, sizeof record.name, windowClass->lpszClassName);
    record.procedure = windowClass->lpfnWndProc;
    record.instance = windowClass->hInstance;
    record.style = windowClass->style;
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    return desktop.AddClass(record) >= 0 ? TRUE : FALSE;
}

// As on Windows, a class that still has windows, or a built-in class, stays registered.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    int slot = desktop.FindClass(className);
    // The instance must be the one that registered the class, so one module cannot remove
    // another's. The tests and the clearing share one lock, so no window of the class can appear
    // between them.
    if (slot < 0 || desktop.Class(slot).builtIn || desktop.Class(slot).instance != instance ||
        desktop.ClassInUse(slot))
        return FALSE;
    desktop.Class(slot) = ClassRecord{};
    return TRUE;
}

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID)
{
    HWND window;
    {
        // The lock covers only the adding of the record. It is released before WM_CREATE, whose
        // handler may itself call functions here that take the lock.
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        window = AddWindow(desktop, className, title, style, InitialRect(x, y, width, height),
                           parent, menu, instance);
    }
    if (window == 0)
        return 0;
    // The creation data would be a pointer, which a 32-bit lParam cannot hold: lParam is 0.
    if (SendMessage(window, WM_CREATE, 0, 0) == -1) {
        // A procedure that answers WM_CREATE with -1 refuses the window, which then goes the full
        // way of DestroyWindow, WM_DESTROY included.
        DestroyWindow(window);
        return 0;
    }
    // The procedure may have destroyed its own window during WM_CREATE, and the caller must not
    // get a dead handle.
    return IsWindow(window) ? window : 0;
}

// Owned popups go first; then the window itself gets WM_DESTROY, then its children.
BOOL DestroyWindow(HWND window)
{
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* record = desktop.Find(window);
        if (record == nullptr || record->destroying)
            return FALSE;
        // The mark is set before any message goes out. If the procedure calls DestroyWindow on the
        // same window again, from its WM_DESTROY for instance, that call returns FALSE instead of
        // recursing.
        record->destroying = true;
    }
    std::vector<HWND> owned, children;
    Dependants(window, owned, children);
    for (HWND popup : owned)
        DestroyWindow(popup);
    SendMessage(window, WM_DESTROY, 0, 0);
    // Popups that the procedure opened while handling WM_DESTROY were not in the first list; the
    // second look-up finds them, and they go after the children.
    owned.clear();
    Dependants(window, owned, children);
    for (HWND child : children)
        DestroyWindow(child);
    for (HWND popup : owned)
        DestroyWindow(popup);
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        // The record is looked up afresh because messages ran without the lock since the first
        // look-up. It is released only now, so the handle still works in the window's WM_DESTROY
        // and while its children go.
        if (WindowRecord* record = desktop.Find(window))
            desktop.Release(record);
    }
    // By now the record has been released, so whoever is told gets a handle that can no longer be
    // used to query the window.
    plat::win::TellWindowChanged(window, plat::WindowChange::Destroyed);
    return TRUE;
}

// This stays TRUE while a window is being destroyed, until DestroyWindow releases its record.
BOOL IsWindow(HWND window)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    return desktop.Find(window) != nullptr ? TRUE : FALSE;
}

// The text messages end here when a window's procedure passes them on: SetWindowText and
// GetWindowText only send them, and the text in the record is read or changed in these cases.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Desktop& desktop = Desktop::Instance();
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETTEXT: {
        // lParam 0 empties the text, as a NULL text does on Windows; a token that names
        // no live pointer changes nothing.
        auto* text = static_cast<LPCSTR>(plat::PointerFromParam(lParam));
        {
            // The lock is limited to this block so that it is free again when the change is
            // announced below.
            auto lock = desktop.Lock();
            WindowRecord* record = desktop.Find(window);
            if (record == nullptr || (text == nullptr && lParam != 0))
                return FALSE;
            // The old text may have been a password: nothing of it stays behind the new one.
            std::memset(record->text, 0, sizeof record->text);
            plat::CopyTruncated(record->text, sizeof record->text, text);
        }
        plat::win::TellWindowChanged(window, plat::WindowChange::Text);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = static_cast<char*>(plat::PointerFromParam(lParam));
        auto lock = desktop.Lock();
        WindowRecord* record = desktop.Find(window);
        if (record == nullptr || buffer == nullptr || wParam == 0)
            return 0;
        // wParam is the buffer's size including the terminator: with 5, the text "Account" is
        // copied as "Acco" and the result is 4.
        plat::CopyTruncated(buffer, wParam, record->text);
        return static_cast<LRESULT>(strnlen(buffer, wParam));
    }
    case WM_GETTEXTLENGTH: {
        auto lock = desktop.Lock();
        WindowRecord* record = desktop.Find(window);
        return record == nullptr ? 0 : static_cast<LRESULT>(strnlen(record->text, sizeof record->text));
    }
    // The 0 also serves WM_CREATE, where CreateWindow takes anything but -1 as consent.
    default:
        return 0;
    }
}

void SetWindowText(HWND window, LPCSTR text)
{
    // The token is valid only while param lives, which covers the whole SendMessage call; a
    // procedure must not keep it for later.
    plat::PointerParam param(text == nullptr ? "" : text);
    SendMessage(window, WM_SETTEXT, 0, param.value());
}

// Copies at most size - 1 characters and a terminator; returns the number copied.
int GetWindowText(HWND window, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // The buffer is terminated before the message goes out, so it holds an empty string even if
    // the window is unknown or its procedure writes nothing.
    buffer[0] = '\0';
    // The room is capped at 65535, the largest 16-bit value; a larger buffer is simply not used
    // beyond that.
    WPARAM room = static_cast<WPARAM>(size > 0xFFFF ? 0xFFFF : size);
    plat::PointerParam param(buffer);
    LRESULT copied = SendMessage(window, WM_GETTEXT, room, param.value());
    // The count comes from the window's procedure, which may return anything. A value outside 0 to
    // size - 1 is reported as 0, so a caller can use the result as an index into its buffer.
    return copied < 0 || copied >= size ? 0 : static_cast<int>(copied);
}

HWND GetParent(HWND window)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* record = desktop.Find(window);
    // For a popup this is its owner, as CreateWindow keeps both kinds of relation in the same
    // field.
    return record == nullptr ? 0 : record->parent;
}

HWND SetFocus(HWND window)
{
    HWND previous = 0;
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        // A window of 0 is accepted and clears the focus. An unknown window leaves the focus as it
        // was and gives 0, the same answer as when nothing had the focus before.
        if (window != 0 && desktop.Find(window) == nullptr)
            return 0;
        previous = desktop.focus;
        desktop.focus = window;
    }
    plat::win::TellWindowChanged(window, plat::WindowChange::Focus);
    return previous;
}

HWND GetFocus()
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    return desktop.focus;
}

namespace {

// Sets or clears style bits and tells the host; false when there is no such window.
bool ChangeStyle(HWND window, DWORD bits, bool set, DWORD* before)
{
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* record = desktop.Find(window);
        if (record == nullptr)
            return false;
        *before = record->style;
        // The bits are set or cleared as a group and the others stay untouched. The change is
        // announced afterwards even when the style was already as asked.
        if (set)
            record->style |= bits;
        else
            record->style &= ~bits;
    }
    plat::win::TellWindowChanged(window, plat::WindowChange::Style);
    return true;
}

}

// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int show)
{
    DWORD before = 0;
    // Any value but SW_HIDE makes the window visible; no other show mode is told apart. FALSE can
    // mean either a hidden window or an unknown one.
    if (!ChangeStyle(window, WS_VISIBLE, show != static_cast<int>(SW_HIDE), &before))
        return FALSE;
    return (before & WS_VISIBLE) != 0 ? TRUE : FALSE;
}

// Returns whether the window was disabled before, as Windows does.
BOOL EnableWindow(HWND window, BOOL enable)
{
    DWORD before = 0;
    // The style bit means disabled, so it is set when enable is FALSE and cleared otherwise.
    if (!ChangeStyle(window, WS_DISABLED, enable == FALSE, &before))
        return FALSE;
    return (before & WS_DISABLED) != 0 ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* record = desktop.Find(window);
    return record != nullptr && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Nothing is drawn, so there is never anything to update.
void UpdateWindow(HWND) {}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (paint == nullptr || !IsWindow(window))
        return 0;
    paint->hdc = kPaintContext;
    paint->fErase = FALSE;
    // The whole client area is reported as needing paint, since no smaller region is tracked.
    GetClientRect(window, &paint->rcPaint);
    return kPaintContext;
}

void EndPaint(HWND, const PAINTSTRUCT*) {}

HICON LoadIcon(HINSTANCE, LPCSTR)
{
    return kApplicationIcon;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR)
{
    return kArrowCursor;
}

namespace plat {

int GetDlgCtrlID(HWND window)
{
    win::Desktop& desktop = win::Desktop::Instance();
    auto lock = desktop.Lock();
    win::WindowRecord* record = desktop.Find(window);
    return record == nullptr ? 0 : record->id;
}

// Slots are reused, so handle order is not creation order; the serial number is.
int GetChildWindows(HWND parent, HWND* children, int capacity)
{
    // The serial number comes first in the pair because pairs are sorted by their first member.
    std::vector<std::pair<DWORD, HWND>> found;
    {
        win::Desktop& desktop = win::Desktop::Instance();
        auto lock = desktop.Lock();
        desktop.ForEachWindow([&](const win::WindowRecord& record) {
            if (record.parent == parent && parent != 0 && (record.style & WS_CHILD) != 0)
                found.emplace_back(record.serial, record.handle);
        });
    }
    std::sort(found.begin(), found.end());
    int count = 0;
    // The result is the number of handles stored, not the number of children: with five children
    // and a capacity of 3, the three oldest are stored and 3 is returned. A null array gives 0.
    for (const auto& entry : found)
        if (count < capacity && children != nullptr)
            children[count++] = entry.second;
    return count;
}

DWORD GetWindowStyle(HWND window)
{
    win::Desktop& desktop = win::Desktop::Instance();
    auto lock = desktop.Lock();
    win::WindowRecord* record = desktop.Find(window);
    // An unknown window gives 0, which is also the value of WS_OVERLAPPED, so the result does not
    // tell whether the window exists.
    return record == nullptr ? 0 : record->style;
}

}
