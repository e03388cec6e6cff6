// The login dialog's procedure (VLMDEF_1000, "LOGIN_DLG"). Its one edit field takes the
// user name in the name stage and the password, masked, in the password stage; a failed
// attempt goes back to the name stage while retries are left.
#include <cstring>

#include "security/audit/audit.h"
#include "security/login/login_attempt.h"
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
void ShowPasswordStage(HWND dialog, const LoginAttempt& attempt)
{
    SetWindowText(dialog, attempt.name);
    LimitField(dialog);
    SetDlgItemText(dialog, kLoginPromptId, LoadText(kTextPasswordPrompt));
    SetDlgItemText(dialog, kLoginFieldId, "");
    SendDlgItemMessage(dialog, kLoginFieldId, EM_SETPASSWORDCHAR, kMaskChar, 0);
    SendDlgItemMessage(dialog, kLoginFieldId, EM_SETSEL, 0, kSelectAll);
}

// Every answer of the dialog goes through here, so that a destruction that follows it knows
// the answer was given.
void EndLogin(HWND dialog, LoginAttempt& attempt, int result)
{
    attempt.dialog = 0;
    EndDialog(dialog, result);
}

BOOL OnInitDialog(HWND dialog, LPARAM appKind)
{
    LoginAttempt* attempt = AttemptInDialog();
    // Not started by a Login of this process, or a second dialog beside its own: nobody
    // would take the result.
    if (attempt == nullptr || attempt->dialog != 0) {
        EndDialog(dialog, VLM_ERR_BUSY);
        return TRUE;
    }
    attempt->dialog = dialog;
    if (VLM_KIND_IS_CENTRED(appKind))
        CenterDialog(dialog, 0);
    if (attempt->name[0] == '\0')
        ShowNameStage(dialog);
    else
        ShowPasswordStage(dialog, *attempt);
    FocusField(dialog);
    return FALSE;   // the focus stays where it was put
}

// OK in the name stage. A name that does not exist is not told apart here: the password
// stage follows all the same, so that the dialog does not reveal which names exist.
BOOL OnNameEntered(HWND dialog, LoginAttempt& attempt)
{
    GetDlgItemText(dialog, kLoginFieldId, attempt.name, kFieldRoom);
    if (attempt.name[0] == '\0') {
        MessageBeep(0);
        return FALSE;
    }
    if (attempt.checks->checkName(attempt.name) == NameFound::WithoutPassword) {
        EndLogin(dialog, attempt, VLM_OK);   // a user without a password is in at once
        return TRUE;
    }
    ShowPasswordStage(dialog, attempt);
    FocusField(dialog);
    return TRUE;
}

// A failed attempt with retries left: "Invalid Login", then a fresh name stage.
void RetryFromName(HWND dialog, LoginAttempt& attempt)
{
    attempt.retriesLeft = static_cast<int16_t>(attempt.retriesLeft - 1);
    MessageBeep(0);
    attempt.name[0] = '\0';
    ShowLibraryMessage(dialog, kTextInvalidLogin);
    ShowNameStage(dialog);
    FocusField(dialog);
}

// OK in the password stage: the password typed is taken out of the field, checked, and
// wiped from the attempt at once.
BOOL OnPasswordEntered(HWND dialog, LoginAttempt& attempt)
{
    GetDlgItemText(dialog, kLoginFieldId, attempt.typed, kFieldRoom);
    SetDlgItemText(dialog, kLoginFieldId, "");
    const PasswordVerdict verdict = attempt.checks->checkPassword(attempt.name, attempt.typed);
    WipeSecret(attempt.typed, sizeof attempt.typed);
    if (verdict == PasswordVerdict::Right) {
        EndLogin(dialog, attempt, VLM_OK);
        return TRUE;
    }
    const WORD failure = verdict == PasswordVerdict::NoSuchUser ? VLM_ERR_USER : VLM_ERR_PASSWORD;
    AuditLoginAttemptFailed(attempt.name, failure, attempt.retriesLeft);
    if (attempt.retriesLeft <= 0) {
        EndLogin(dialog, attempt, failure);
        return TRUE;
    }
    RetryFromName(dialog, attempt);
    return TRUE;
}

BOOL OnCommand(HWND dialog, LoginAttempt& attempt, WPARAM command)
{
    if (command == IDCANCEL) {
        EndLogin(dialog, attempt, VLM_ERR_BUSY);
        return TRUE;
    }
    if (command != IDOK)
        return FALSE;
    if (attempt.name[0] == '\0')
        return OnNameEntered(dialog, attempt);
    return OnPasswordEntered(dialog, attempt);
}

// Destroyed from outside before it ended itself: the Login waiting on it learns VLM_ERR_BUSY.
BOOL OnDestroy(HWND dialog, LoginAttempt& attempt)
{
    if (attempt.dialog == dialog)
        EndLogin(dialog, attempt, VLM_ERR_BUSY);
    return FALSE;
}

}

BOOL LoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(dialog, lParam);
    // Messages of a dialog that is not the attempt's own (it was refused, or it ended)
    // change nothing.
    LoginAttempt* attempt = AttemptInDialog();
    if (attempt == nullptr || attempt->dialog != dialog)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        return OnCommand(dialog, *attempt, wParam);
    case WM_DESTROY:
        return OnDestroy(dialog, *attempt);
    default:
        return FALSE;
    }
}

}
