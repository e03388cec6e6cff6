// The window vlmadm owns its dialogs with. The library records the owner of a login as the
// session's window and may later post WM_CLOSE to it, so it must be a real window of this
// process: window handles are shared by every application of the desktop, and a made-up
// value could name another application's window.
#include "tools/vlmadm/session.h"

#include "platform/win16.h"

namespace vlmadm {

namespace {

LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

}

uint16_t OwnerWindow()
{
    static HWND owner = [] {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.lpszClassName = "VLMADM";
        RegisterClass(&windowClass);
        // Never shown: it only owns the dialogs and stands for vlmadm in the session table.
        return CreateWindow("VLMADM", "vlmadm", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0, nullptr);
    }();
    return owner.Value();
}

}
