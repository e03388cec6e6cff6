// The library's texts, its message box and the placing of its dialogs.

#include "platform/bounded_copy.h"
#include "security/login/login_internal.h"
#include "security/resources/resources.h"

namespace vlm {

// The text of string-table entry `number` in the library-wide text buffer, which the next
// call overwrites. A missing entry gives the entry that says so, and if even that one is
// missing, an empty text: callers put the result straight into a window or a box.
LPSTR LoadText(UINT number)
{
    LoginState& login = State().login;
    const int size = static_cast<int>(sizeof login.textBuffer);
    if (LoadString(State().instance, number, login.textBuffer, size) <= 0) {
        if (LoadString(State().instance, kTextNoString, login.textBuffer, size) <= 0)
            login.textBuffer[0] = '\0';
    }
    login.textBuffer[size - 1] = '\0';
    return login.textBuffer;
}

// The box waits for the person, so the library is opened to other callers meanwhile; the
// text is copied out first because another caller's LoadText would overwrite the buffer.
void ShowLibraryMessage(HWND owner, UINT number)
{
    char text[sizeof(LoginState{}.textBuffer)];
    plat::CopyTruncated(text, sizeof text, LoadText(number));
    LibraryUnlock unlock;
    MessageBox(owner, text, kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Moves the dialog so that it sits centred over its parent's client area, yOffset pixels
// lower. Halves are taken toward zero.
void CenterDialog(HWND dialog, int yOffset)
{
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;

    const HWND parent = GetParent(dialog);
    RECT client{};
    GetClientRect(parent, &client);
    POINT centre{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    ClientToScreen(parent, &centre);

    const int x = centre.x - width / 2;
    int y = centre.y - height / 2;
    if (yOffset != 0)
        y += yOffset;
    MoveWindow(dialog, x, y, width, height, FALSE);
}

}
