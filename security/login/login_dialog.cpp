// The login dialog's procedure (VLMDEF_1000, "LOGIN_DLG"). Its one edit field takes the
// user name in the name stage and the password, masked, in the password stage; a failed
// attempt goes back to the name stage while retries are left.
#include <cstring>

#include "security/audit/audit.h"
#include "security/login/login_internal.h"
#include "security/resources/resources.h"

namespace vlm {

namespace {

constexpr int kFieldLimit = kMaxPassword;   // both stages take at most 32 characters
constexpr int kFieldRoom = kFieldLimit + 1;
constexpr WPARAM kMaskChar = '*';
constexpr LPARAM kSelectAll = MAKELPARAM(0, 32767);
static_assert(kMaxUserName == kFieldLimit, "one limit serves both stages");

void LimitField(HWND dialog)
{
    SendDlgItemMessage(dialog, kLoginFieldId, EM_LIMITTEXT, kFieldLimit, 0);
}

void FocusField(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, kLoginFieldId));
}

// Caption "User Login", prompt "&Username:", an empty field whose characters show.
void ShowNameStage(HWND dialog)
{
    SetWindowText(dialog, LoadText(kTextUserLogin));
    LimitField(dialog);
    SetDlgItemText(dialog, kLoginPromptId, LoadText(kTextUsernamePrompt));
    SetDlgItemText(dialog, kLoginFieldId, "");
    SendDlgItemMessage(dialog, kLoginFieldId, EM_SETPASSWORDCHAR, 0, 0);
    SendDlgItemMessage(dialog, kLoginFieldId, EM_SETSEL, 0, kSelectAll);
}

// The login name as caption, prompt "&Password:", an empty field that shows asterisks.
void ShowPasswordStage(HWND dialog)
{
    SetWindowText(dialog, State().login.loginName);
    LimitField(dialog);
    SetDlgItemText(dialog, kLoginPromptId, LoadText(kTextPasswordPrompt));
    SetDlgItemText(dialog, kLoginFieldId, "");
    SendDlgItemMessage(dialog, kLoginFieldId, EM_SETPASSWORDCHAR, kMaskChar, 0);
    SendDlgItemMessage(dialog, kLoginFieldId, EM_SETSEL, 0, kSelectAll);
}

void EndLogin(HWND dialog, int result)
{
    State().login.dialogActive = 0;
    EndDialog(dialog, result);
}

BOOL OnInitDialog(HWND dialog, LPARAM appKind)
{
    LoginState& login = State().login;
    if (login.loginInProgress != 1) {   // not started by Login: nobody would take the result
        EndDialog(dialog, VLM_ERR_BUSY);
        return TRUE;
    }
    login.dialogActive = 1;
    if (VLM_KIND_IS_CENTRED(appKind))
        CenterDialog(dialog, 0);
    if (login.loginName[0] == '\0')
        ShowNameStage(dialog);
    else
        ShowPasswordStage(dialog);
    FocusField(dialog);
    return FALSE;   // the focus stays where it was put
}

// OK in the name stage. A name that does not exist is not told apart here: the password
// stage follows all the same, so that the dialog does not reveal which names exist.
BOOL OnNameEntered(HWND dialog)
{
    LoginState& login = State().login;
    GetDlgItemText(dialog, kLoginFieldId, login.loginName, kFieldRoom);
    if (login.loginName[0] == '\0') {
        MessageBeep(0);
        return FALSE;
    }
    login.storedPassword[0] = '\0';
    if (UserExists(login.loginName)) {
        ReadStoredPassword(login.loginName, login.storedPassword, kSecretBufferSize);
        if (login.storedPassword[0] == '\0') {
            EndLogin(dialog, VLM_OK);   // a user without a password is in at once
            return TRUE;
        }
    }
    ShowPasswordStage(dialog);
    FocusField(dialog);
    return TRUE;
}

// Reads the password typed, takes it out of the field and scrambles it in place.
void TakeTypedPassword(HWND dialog)
{
    LoginState& login = State().login;
    GetDlgItemText(dialog, kLoginFieldId, login.loginPassword, kFieldRoom);
    SetDlgItemText(dialog, kLoginFieldId, "");
    Scramble(login.loginPassword);
}

// A failed attempt with retries left: "Invalid Login", then a fresh name stage.
void RetryFromName(HWND dialog)
{
    LoginState& login = State().login;
    login.retriesLeft = static_cast<int16_t>(login.retriesLeft - 1);
    MessageBeep(0);
    login.loginName[0] = '\0';
    WipeSecret(login.loginPassword, sizeof login.loginPassword);
    ShowLibraryMessage(dialog, kTextInvalidLogin);
    ShowNameStage(dialog);
    FocusField(dialog);
}

// OK in the password stage.
BOOL OnPasswordEntered(HWND dialog)
{
    LoginState& login = State().login;
    TakeTypedPassword(dialog);
    const bool exists = UserExists(login.loginName);
    if (exists && std::strcmp(login.loginPassword, login.storedPassword) == 0) {
        EndLogin(dialog, VLM_OK);
        return TRUE;
    }
    AuditLoginAttemptFailed(login.loginName, exists ? VLM_ERR_PASSWORD : VLM_ERR_USER, login.retriesLeft);
    if (login.retriesLeft <= 0) {
        EndLogin(dialog, exists ? VLM_ERR_PASSWORD : VLM_ERR_USER);
        return TRUE;
    }
    RetryFromName(dialog);
    return TRUE;
}

BOOL OnCommand(HWND dialog, WPARAM command)
{
    if (command == IDCANCEL) {
        EndLogin(dialog, VLM_ERR_BUSY);
        return TRUE;
    }
    if (command != IDOK)
        return FALSE;
    if (State().login.loginName[0] == '\0')
        return OnNameEntered(dialog);
    return OnPasswordEntered(dialog);
}

// Destroyed from outside before it ended itself: the Login waiting on it learns 10.
BOOL OnDestroy(HWND dialog)
{
    LoginState& login = State().login;
    if (login.dialogActive != 0) {
        login.dialogActive = 0;
        EndDialog(dialog, VLM_ERR_BUSY);
    }
    return FALSE;
}

}

BOOL LoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog, lParam);
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_DESTROY:
        return OnDestroy(dialog);
    default:
        return FALSE;
    }
}

}
