// Message boxes and beeps: the dialog host shows them and brings back the answer.
#include "platform/window/dialog.h"

namespace {

// The buttons of a message box type, in the order Windows shows them.
int Buttons(UINT type, int* buttons)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons[0] = IDOK, buttons[1] = IDCANCEL;
        return 2;
    case MB_ABORTRETRYIGNORE:
        buttons[0] = IDABORT, buttons[1] = IDRETRY, buttons[2] = IDIGNORE;
        return 3;
    case MB_YESNOCANCEL:
        buttons[0] = IDYES, buttons[1] = IDNO, buttons[2] = IDCANCEL;
        return 3;
    case MB_YESNO:
        buttons[0] = IDYES, buttons[1] = IDNO;
        return 2;
    case MB_RETRYCANCEL:
        buttons[0] = IDRETRY, buttons[1] = IDCANCEL;
        return 2;
    default:
        buttons[0] = IDOK;
        return 1;
    }
}

bool IsButtonOf(UINT type, int answer)
{
    int buttons[3];
    int count = Buttons(type, buttons);
    for (int i = 0; i < count; ++i)
        if (buttons[i] == answer)
            return true;
    return false;
}

}

namespace plat {

// MB_DEFBUTTONn picks the n-th button; one beyond the box's buttons falls back to the
// first, as Windows does.
int DefaultMessageBoxButton(UINT type)
{
    int buttons[3];
    int count = Buttons(type, buttons);
    int index = (type & MB_DEFMASK) >> 8;
    return index < count ? buttons[index] : buttons[0];
}

}

// Windows 3.1 titles a box without a caption "Error". An answer that is not one of the
// box's buttons (a host's mistake) becomes the default button.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    int answer = plat::CurrentDialogHost().ShowMessageBox(owner, text == nullptr ? "" : text,
                                                          caption == nullptr ? "Error" : caption, type);
    return IsButtonOf(type, answer) ? answer : plat::DefaultMessageBoxButton(type);
}

void MessageBeep(UINT type)
{
    plat::CurrentDialogHost().Beep(type);
}
