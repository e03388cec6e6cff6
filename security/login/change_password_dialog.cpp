// The change-password dialog's procedure (VLMDEF_1001, "CHPASS_DLG"): the old password
// once, the new one twice. One attempt: a wrong old password or two different new ones
// end the dialog with VLM_ERR_PASSWORD after the message.
#include <cstring>

#include "platform/bounded_copy.h"
#include "security/audit/audit.h"
#include "security/login/login_attempt.h"
#include "security/resources/resources.h"

namespace vlm {

namespace {

constexpr int kFieldLimit = kMaxPassword;
constexpr int kFieldRoom = kFieldLimit + 1;

// What a field holds; the field is emptied once read, so the clear text lives only in the
// buffer, which wipes itself.
void TakeField(HWND dialog, int id, SecretBuffer& buffer)
{
    GetDlgItemText(dialog, id, buffer.text, kFieldRoom);
    SetDlgItemText(dialog, id, "");
}

// Every answer of the dialog goes through here, so that a destruction that follows it knows
// the answer was given.
void EndChange(HWND dialog, PasswordChange& change, int result)
{
    change.dialog = 0;
    EndDialog(dialog, result);
}

BOOL Refuse(HWND dialog, PasswordChange& change, UINT textNumber)
{
    MessageBeep(0);
    ShowLibraryMessage(dialog, textNumber);
    EndChange(dialog, change, VLM_ERR_PASSWORD);
    return TRUE;
}

bool OldPasswordIsRight(HWND dialog, const PasswordChange& change)
{
    SecretBuffer typed;
    TakeField(dialog, kOldPasswordId, typed);
    // Checked against the stored form as it is, whether or not the user is still there: a
    // user removed meanwhile is told that the change failed, not that his password was wrong.
    return MatchesStoredPassword(change.name, typed.text);
}

// True when both new fields agree; their stored form is then the new stored form.
bool TakeNewPassword(HWND dialog, PasswordChange& change)
{
    SecretBuffer first;
    SecretBuffer again;
    TakeField(dialog, kNewPasswordId, first);
    TakeField(dialog, kNewPasswordAgainId, again);
    if (std::strcmp(first.text, again.text) != 0)
        return false;
    Scramble(first.text);
    plat::CopyTruncated(change.newStoredForm, sizeof change.newStoredForm, first.text);
    return true;
}

BOOL OnInitDialog(HWND dialog)
{
    PasswordChange* change = ChangeInDialog();
    // Not started by a ChangePassword of this process, or a second dialog beside its own.
    if (change == nullptr || change->dialog != 0) {
        EndDialog(dialog, VLM_ERR_BUSY);
        return TRUE;
    }
    change->dialog = dialog;
    for (int id : {kOldPasswordId, kNewPasswordId, kNewPasswordAgainId})
        SendDlgItemMessage(dialog, id, EM_LIMITTEXT, kFieldLimit, 0);
    SetFocus(GetDlgItem(dialog, kOldPasswordId));
    return FALSE;
}

BOOL OnOk(HWND dialog, PasswordChange& change)
{
    if (!OldPasswordIsRight(dialog, change)) {
        AuditOldPasswordWrong(change.name);
        return Refuse(dialog, change, kTextInvalidPassword);
    }
    if (!TakeNewPassword(dialog, change))
        return Refuse(dialog, change, kTextPasswordsDiffer);
    EndChange(dialog, change, VLM_OK);
    return TRUE;
}

}

BOOL ChangePasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(dialog);
    PasswordChange* change = ChangeInDialog();
    if (change == nullptr || change->dialog != dialog)
        return FALSE;
    // Destroyed before it gave an answer: with its owner, which another user's primary login
    // closes, or from outside. The dialog manager would answer 0, which is the answer "store
    // the new password" and would store the empty one that nobody typed; it is a Cancel.
    if (message == WM_DESTROY) {
        EndChange(dialog, *change, VLM_ERR_BUSY);
        return FALSE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (wParam == IDCANCEL) {
        EndChange(dialog, *change, VLM_ERR_BUSY);
        return TRUE;
    }
    if (wParam == IDOK)
        return OnOk(dialog, *change);
    return FALSE;
}

}
