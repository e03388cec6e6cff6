// The change-password dialog's procedure (VLMDEF_1001, "CHPASS_DLG"): the old password
// once, the new one twice. One attempt: a wrong old password or two different new ones
// end the dialog with 2 after the message.
#include <cstring>

#include "platform/bounded_copy.h"
#include "security/audit/audit.h"
#include "security/login/login_internal.h"
#include "security/resources/resources.h"

namespace vlm {

namespace {

constexpr int kFieldLimit = kMaxPassword;
constexpr int kFieldRoom = kFieldLimit + 1;

// The stored form of what a field holds; the field is emptied once read, so the clear
// text lives only in the buffer, which the scrambler overwrites.
void ReadScrambled(HWND dialog, int id, char (&buffer)[kSecretBufferSize])
{
    buffer[0] = '\0';
    GetDlgItemText(dialog, id, buffer, kFieldRoom);
    SetDlgItemText(dialog, id, "");
    Scramble(buffer);
}

// Every answer of the dialog goes through here, so that a destruction that follows it knows
// the answer was given.
void EndChange(HWND dialog, int result)
{
    State().change.dialogActive = 0;
    EndDialog(dialog, result);
}

BOOL Refuse(HWND dialog, UINT textNumber)
{
    MessageBeep(0);
    ShowLibraryMessage(dialog, textNumber);
    EndChange(dialog, VLM_ERR_PASSWORD);
    return TRUE;
}

bool OldPasswordIsRight(HWND dialog)
{
    char typed[kSecretBufferSize];
    ReadScrambled(dialog, kOldPasswordId, typed);
    char stored[kSecretBufferSize] = {};
    ReadStoredPassword(State().change.changeName, stored, kSecretBufferSize);
    const bool right = std::strcmp(typed, stored) == 0;
    WipeSecret(typed, sizeof typed);
    WipeSecret(stored, sizeof stored);
    return right;
}

// True when both new fields agree; their stored form is then the new stored form.
bool TakeNewPassword(HWND dialog)
{
    char first[kSecretBufferSize];
    char again[kSecretBufferSize];
    ReadScrambled(dialog, kNewPasswordId, first);
    ReadScrambled(dialog, kNewPasswordAgainId, again);
    const bool agree = std::strcmp(first, again) == 0;
    if (agree) {
        ChangeState& change = State().change;
        plat::CopyTruncated(change.newStoredForm, sizeof change.newStoredForm, first);
    }
    WipeSecret(first, sizeof first);
    WipeSecret(again, sizeof again);
    return agree;
}

BOOL OnInitDialog(HWND dialog)
{
    ChangeState& change = State().change;
    if (change.changeInProgress != 1) {   // not started by ChangePassword
        EndDialog(dialog, VLM_ERR_BUSY);
        return TRUE;
    }
    change.dialogActive = 1;
    for (int id : {kOldPasswordId, kNewPasswordId, kNewPasswordAgainId})
        SendDlgItemMessage(dialog, id, EM_LIMITTEXT, kFieldLimit, 0);
    SetFocus(GetDlgItem(dialog, kOldPasswordId));
    return FALSE;
}

BOOL OnOk(HWND dialog)
{
    if (!OldPasswordIsRight(dialog)) {
        AuditOldPasswordWrong(State().change.changeName);
        return Refuse(dialog, kTextInvalidPassword);
    }
    if (!TakeNewPassword(dialog))
        return Refuse(dialog, kTextPasswordsDiffer);
    EndChange(dialog, VLM_OK);
    return TRUE;
}

// Destroyed before it gave an answer: with its owner, which another user's primary login
// closes, or from outside. The dialog manager would answer 0, which is the answer "store
// the new password" and would store the empty one that nobody typed; it is a Cancel.
BOOL OnDestroy(HWND dialog)
{
    if (State().change.dialogActive != 0)
        EndChange(dialog, VLM_ERR_BUSY);
    return FALSE;
}

}

BOOL ChangePasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_DESTROY:
        return OnDestroy(dialog);
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }
    if (wParam == IDCANCEL) {
        EndChange(dialog, VLM_ERR_BUSY);
        return TRUE;
    }
    if (wParam == IDOK)
        return OnOk(dialog);
    return FALSE;
}

}
