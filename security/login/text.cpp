// The library's texts, its message box and the placing of its dialogs.

#include "platform/bounded_copy.h"
#include "security/login/login_internal.h"
#include "security/resources/resources.h"

namespace vlm {

// The text of string-table entry `number` in the process's text buffer, which the next
// call overwrites. A missing entry gives the entry that says so, and if even that one is
// missing, an empty text: callers put the result straight into a window or a box.
LPSTR LoadText(UINT number)
{
    ProcessContext& process = Process();
    const int size = static_cast<int>(sizeof process.textBuffer);
    if (LoadString(process.instance, number, process.textBuffer, size) <= 0) {
        if (LoadString(process.instance, kTextNoString, process.textBuffer, size) <= 0)
            process.textBuffer[0] = '\0';
    }
    process.textBuffer[size - 1] = '\0';
    return process.textBuffer;
}

// The box waits for the person, so the library is opened to other callers meanwhile; the
// text is copied out first because another caller's LoadText would overwrite the buffer.
void ShowLibraryMessage(HWND owner, UINT number)
{
    char text[kTextBufferSize];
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
