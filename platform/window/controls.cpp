// The built-in classes: the dialog class and the BUTTON, EDIT and STATIC controls.
#include <cstring>

#include "platform/bounded_copy.h"
#include "platform/window/dialog.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_watch.h"

namespace plat::win {

namespace {

// The zeroed record leaves the instance 0 and the style 0, so a built-in class belongs to no
// module. No lock is taken here although Desktop::AddClass expects it held; that is left to
// whoever calls RegisterBuiltInClasses.
void AddBuiltIn(Desktop& desktop, LPCSTR name, WindowKind kind, WNDPROC procedure)
{
    ClassRecord record = {};
    record.builtIn = true;
    record.kind = kind;
    plat::CopyTruncated(record.name, sizeof record.name, name);
    record.procedure = procedure;
    desktop.AddClass(record);
}

// Keeps an EM_ message's effect on the record (lock taken here).
void RecordEditProperty(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* record = desktop.Find(window);
    if (record == nullptr)
        return;
    switch (message) {
    case EM_LIMITTEXT:
        record->editLimit = wParam;
        break;
    case EM_SETPASSWORDCHAR:
        // Honoured with or without ES_PASSWORD: the style follows the character.
        record->passwordChar = static_cast<char>(wParam & 0xFF);
        if (record->passwordChar != 0)
            record->style |= ES_PASSWORD;
        else
            record->style &= ~ES_PASSWORD;
        break;
    case EM_SETSEL:
        // The low word is the start and the high word the end: an lParam of 0x00050002 selects
        // from 2 to 5. Both come from unsigned words, so they lie in 0 to 65535 and are never
        // negative, and neither is checked against the length of the text.
        record->selectionStart = LOWORD(static_cast<DWORD>(lParam));
        record->selectionEnd = HIWORD(static_cast<DWORD>(lParam));
        break;
    default:
        break;
    }
}

// Keeps EM_ messages' effect on the record; the host is told of a new limit or password
// character.
LRESULT SetEditProperty(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The lock lives only inside this call. It is released before TellWindowChanged runs, because
    // the desktop's mutex is not recursive and a second Lock() on the same thread would hang.
    RecordEditProperty(window, message, wParam, lParam);
    if (message == EM_LIMITTEXT || message == EM_SETPASSWORDCHAR)
        TellWindowChanged(window, WindowChange::Edit);
    return 0;
}

}

void RegisterBuiltInClasses(Desktop& desktop)
{
    AddBuiltIn(desktop, kDialogClassName, WindowKind::Dialog, DialogWindowProc);
    AddBuiltIn(desktop, "EDIT", WindowKind::Edit, EditWindowProc);
    AddBuiltIn(desktop, "STATIC", WindowKind::Static, StaticWindowProc);
    AddBuiltIn(desktop, "BUTTON", WindowKind::Button, ButtonWindowProc);
}

void SetDialogProcedure(HWND dialog, DialogProcedure procedure)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    if (WindowRecord* record = desktop.Find(dialog))
        record->dialogProcedure = procedure;
}

// Hands back a copy of the pointer with the lock already released, so that the caller can run the
// procedure, which may itself need the lock.
DialogProcedure GetDialogProcedure(HWND dialog)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* record = desktop.Find(dialog);
    return record == nullptr ? nullptr : record->dialogProcedure;
}

// Plain is also the answer for a stale or zero handle, so it does not prove that the window
// exists.
WindowKind KindOf(HWND window)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* record = desktop.Find(window);
    return record == nullptr ? WindowKind::Plain : record->kind;
}

std::string TextOf(HWND window)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* record = desktop.Find(window);
    // The text is copied while the lock is held, since another thread may change the record
    // afterwards. The strnlen bound keeps the read inside the array even if no terminator is
    // there.
    return record == nullptr ? std::string() : std::string(record->text, strnlen(record->text, sizeof record->text));
}

// The application's procedure first; what it leaves is handled as the dialog manager
// does: WM_CLOSE becomes Cancel, texts are kept, everything else is ignored.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogProcedure procedure = GetDialogProcedure(window);
    if (procedure != nullptr) {
        BOOL handled = procedure(window, message, wParam, lParam);
        // The answer to WM_INITDIALOG goes back even when it is FALSE, as the value itself matters
        // to the sender. For other messages FALSE means unhandled and falls through to the
        // defaults below.
        if (message == WM_INITDIALOG || handled)
            return handled;
    }
    switch (message) {
    case WM_CLOSE:
        // Posted rather than called directly, so the application's procedure gets the cancel as a
        // later message from the queue, after this one has returned.
        PostMessage(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return DefWindowProc(window, message, wParam, lParam);
    default:
        return 0;
    }
}

LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_LIMITTEXT:
    case EM_SETPASSWORDCHAR:
    case EM_SETSEL:
        return SetEditProperty(window, message, wParam, lParam);
    case WM_SETTEXT: {
        LRESULT result = DefWindowProc(window, message, wParam, lParam);
        // The old selection could reach past the end of a shorter new text, so it goes back to 0,
        // 0. The result of DefWindowProc is kept aside because SetEditProperty returns 0 whatever
        // happens.
        SetEditProperty(window, EM_SETSEL, 0, 0);
        return result;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

}

namespace plat {

// Fills the state only when it returns true; a stale handle, a window that is not an edit control
// or a null state leaves everything untouched. Both fields are read under one lock, so they belong
// together.
bool GetEditState(HWND control, EditState* state)
{
    win::Desktop& desktop = win::Desktop::Instance();
    auto lock = desktop.Lock();
    win::WindowRecord* record = desktop.Find(control);
    if (record == nullptr || record->kind != win::WindowKind::Edit || state == nullptr)
        return false;
    state->limit = record->editLimit;
    state->passwordChar = record->passwordChar;
    return true;
}

}
