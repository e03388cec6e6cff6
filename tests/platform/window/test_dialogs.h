// Dialogs shared by the host tests and the terminal probe.
//
// Sign In: a name field, a password field limited to 8 characters, OK (the default button)
// and Cancel. With parameter 1, OK first asks "Really?" (Yes/No, No the default) and stays
// open on No.
//
// Account: three fields read as a person reads them: the first labelled by a sentence
// above it, the second by a text on its left, the third by nothing (the text before it
// labels the second).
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

inline constexpr int kDirectoryField = 201;
inline constexpr int kCommentField = 202;
inline constexpr int kExtraField = 203;

inline const plat::DialogItemTemplate kAccountItems[] = {
    {-1, "STATIC", "Directory under which the account's files are kept:", WS_CHILD | WS_VISIBLE, 5, 5, 150, 8},
    {kDirectoryField, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 5, 16, 150, 12},
    {-1, "STATIC", "&Comment:", WS_CHILD | WS_VISIBLE, 5, 36, 50, 8},
    {kCommentField, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 60, 34, 95, 12},
    {kExtraField, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 60, 50, 95, 12},
    {IDOK, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 38, 70, 35, 15},
    {IDCANCEL, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 89, 70, 35, 15},
};

inline const plat::DialogTemplate kSignInDialogs[] = {
    {"SIGNIN_DLG", 0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 160, 64,
     "Sign In", 8, "MS Sans Serif", kSignInItems, 6},
    {"ACCOUNT_DLG", 0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 160, 90,
     "Account", 8, "MS Sans Serif", kAccountItems, 7},
};
inline const plat::ModuleResources kSignInResources = {kSignInDialogs, 2, nullptr, 0};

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

// The texts of the Account dialog's fields when OK ended it.
struct Account {
    std::string directory;
    std::string comment;
    std::string extra;
};

inline Account& LastAccount()
{
    static Account last;
    return last;
}

inline BOOL AccountDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND || (wParam != IDOK && wParam != IDCANCEL))
        return FALSE;
    char text[256];
    GetDlgItemText(dialog, kDirectoryField, text, sizeof text);
    LastAccount().directory = text;
    GetDlgItemText(dialog, kCommentField, text, sizeof text);
    LastAccount().comment = text;
    GetDlgItemText(dialog, kExtraField, text, sizeof text);
    LastAccount().extra = text;
    EndDialog(dialog, static_cast<int>(wParam));
    return TRUE;
}

inline int RunAccount()
{
    LastAccount() = Account{};
    return DialogBoxParam(SignInModule(), "ACCOUNT_DLG", 0, AccountDlgProc, 0);
}

}
