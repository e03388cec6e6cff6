// The "SYSADMIN Password" dialog: the administrator's password, typed twice so that a
// slip of the finger does not lock the administrator out.
#include "tools/vlminst/vlminst.h"

namespace vlminst {

namespace {

// Tells the person what was wrong and empties both fields for another try, which starts
// in the first field again, as the login dialog starts again at the name.
void AskAgain(HWND dialog, LPCSTR problem)
{
    MessageBox(dialog, problem, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    SetDlgItemText(dialog, kPasswordFieldId, "");
    SetDlgItemText(dialog, kConfirmFieldId, "");
    SetFocus(GetDlgItem(dialog, kPasswordFieldId));
}

void WipeTyped(SetupState& state)
{
    Wipe(state.password, sizeof state.password);
    Wipe(state.confirmation, sizeof state.confirmation);
}

// The administrator passwords that the suite's samples and guides have printed: a machine
// set up with one of them has an administrator whose password everybody can read.
bool IsPublishedPassword(LPCSTR password)
{
    static const char* const kPublished[] = {"Sample-Admin-1", "Admin-Password", "S3cret"};
    for (const char* published : kPublished) {
        if (lstrcmp(password, published) == 0)
            return true;
    }
    return false;
}

}

BOOL PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    SetupState& state = TheSetupState();
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dialog, kPasswordFieldId, EM_LIMITTEXT, kPasswordChars, 0);
        SendDlgItemMessage(dialog, kConfirmFieldId, EM_LIMITTEXT, kPasswordChars, 0);
        SendDlgItemMessage(dialog, kPasswordFieldId, EM_SETPASSWORDCHAR, '*', 0);
        SendDlgItemMessage(dialog, kConfirmFieldId, EM_SETPASSWORDCHAR, '*', 0);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDCANCEL) {
            WipeTyped(state);
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (wParam == IDOK) {
            GetDlgItemText(dialog, kPasswordFieldId, state.password, sizeof state.password);
            GetDlgItemText(dialog, kConfirmFieldId, state.confirmation, sizeof state.confirmation);
            // The administrator may change every user: an account without a password
            // would leave the whole store open.
            if (state.password[0] == '\0') {
                WipeTyped(state);
                AskAgain(dialog, "SYSADMIN needs a password. Please type one, twice.");
                return TRUE;
            }
            if (lstrcmp(state.password, state.confirmation) != 0) {
                WipeTyped(state);
                AskAgain(dialog, "The two passwords differ. Please type the password again, twice.");
                return TRUE;
            }
            if (IsPublishedPassword(state.password)) {
                WipeTyped(state);
                AskAgain(dialog, "This password is printed in the suite's samples and guides, for everybody to "
                                 "read. Please choose a password of your own, twice.");
                return TRUE;
            }
            Wipe(state.confirmation, sizeof state.confirmation);
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int AskAdministratorPassword(SetupState& state)
{
    return DialogBox(state.instance, MAKEINTRESOURCE(kPasswordDialog), 0, PasswordDialogProc);
}

}
