// A sign-in dialog shared by the host tests and the terminal probe: a name field, a
// password field limited to 8 characters, OK (the default button) and Cancel. With
// parameter 1, OK first asks "Really?" (Yes/No, No the default) and stays open on No.
#pragma once

#include <string>

#include "platform/window/dialog.h"

namespace wintest {

inline constexpr int kNameField = 101;
inline constexpr int kPasswordField = 103;
inline constexpr int kPasswordLimit = 8;

inline const plat::DialogItemTemplate kSignInItems[] = {
    {102, "STATIC", "&Name:", WS_CHILD | WS_VISIBLE, 5, 10, 50, 8},
    {kNameField, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 60, 8, 90, 12},
    {104, "STATIC", "&Password:", WS_CHILD | WS_VISIBLE, 5, 26, 50, 8},
    {kPasswordField, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD, 60, 24, 90, 12},
    {IDOK, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 38, 44, 35, 15},
    {IDCANCEL, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 89, 44, 35, 15},
};
inline const plat::DialogTemplate kSignInDialogs[] = {
    {"SIGNIN_DLG", 0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 160, 64,
     "Sign In", 8, "MS Sans Serif", kSignInItems, 6},
};
inline const plat::ModuleResources kSignInResources = {kSignInDialogs, 1, nullptr, 0};

// What the dialog was left with when OK ended it.
struct SignIn {
    std::string name;
    std::string password;
    int boxAnswer = 0;
};

inline SignIn& LastSignIn()
{
    static SignIn last;
    return last;
}

inline BOOL SignInDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static bool ask = false;
    if (message == WM_INITDIALOG) {
        ask = lParam == 1;
        SendDlgItemMessage(dialog, kPasswordField, EM_LIMITTEXT, kPasswordLimit, 0);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (wParam != IDOK)
        return FALSE;
    char text[64];
    GetDlgItemText(dialog, kNameField, text, sizeof text);
    LastSignIn().name = text;
    GetDlgItemText(dialog, kPasswordField, text, sizeof text);
    LastSignIn().password = text;
    if (ask) {
        LastSignIn().boxAnswer = MessageBox(dialog, "Really?", "Sign In", MB_YESNO | MB_DEFBUTTON2);
        if (LastSignIn().boxAnswer != IDYES)
            return TRUE;
    }
    EndDialog(dialog, IDOK);
    return TRUE;
}

inline HINSTANCE SignInModule()
{
    static const HINSTANCE instance = plat::RegisterModule("SIGNIN", &kSignInResources, nullptr);
    return instance;
}

inline int RunSignIn(LPARAM param = 0)
{
    LastSignIn() = SignIn{};
    return DialogBoxParam(SignInModule(), "SIGNIN_DLG", 0, SignInDlgProc, param);
}

}
