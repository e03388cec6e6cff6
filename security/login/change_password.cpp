// ChangePassword (VLMDEF_4): the user of a session changes that user's own password
// through the change-password dialog; the new stored form goes to the store through the
// user administration, acting with the caller's own session.
#include <unistd.h>

#include <cstring>

#include "platform/bounded_copy.h"
#include "security/login/login_internal.h"
#include "security/resources/resources.h"

namespace vlm {

namespace {

static_assert(sizeof(ChangeState{}.changeName) >= sizeof(SessionEntry{}.userName),
              "change name holds a session's user name");
static_assert(sizeof(ChangeState{}.newStoredForm) == kSecretBufferSize, "new stored form buffer");
static_assert(sizeof(VLM_USERINFO{}.Password) > kStoredFormLength, "record holds a stored form");

BOOL LockedChangeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LibraryLock lock;
    return ChangePasswordDlgProc(dialog, message, wParam, lParam);
}

// The dialog, with the library open to other callers while the person types.
WORD RunChangeDialog(HWND owner)
{
    const HINSTANCE instance = State().instance;
    int result = 0;
    {
        LibraryUnlock unlock;
        result = DialogBox(instance, kChangeDialogName, owner, LockedChangeDlgProc);
    }
    return static_cast<WORD>(result);
}

// The user's record as GetUserInfo gives it with only the password replaced, handed to
// SetUserInfo under the caller's session. False when either refuses.
bool StoreNewPassword(DWORD handle)
{
    ChangeState& change = State().change;
    VLM_USERINFO record{};
    if (GetUserInfo(change.changeName, &record, sizeof record) != VLM_OK)
        return false;
    plat::CopyTruncated(record.Password, sizeof record.Password, change.newStoredForm);
    char name[sizeof record.Name];
    plat::CopyTruncated(name, sizeof name, record.Name);
    const WORD result = SetUserInfo(handle, name, &record, sizeof record);
    WipeSecret(record.Password, sizeof record.Password);
    return result == VLM_OK;
}

WORD ChangeWithFlagHeld(HWND owner, DWORD handle)
{
    ChangeState& change = State().change;
    const SessionEntry* session = FindSession(handle);
    if (session == nullptr)
        return VLM_ERR_USER;
    plat::CopyTruncated(change.changeName, sizeof change.changeName, session->userName);
    change.newStoredForm[0] = '\0';

    const WORD result = RunChangeDialog(owner);
    if (result != VLM_OK)
        return result;   // 2, 10 or 0xFFFF: nothing is stored
    if (StoreNewPassword(handle))
        return VLM_OK;
    MessageBeep(0);
    ShowLibraryMessage(owner, kTextChangeFailed);
    return VLM_ERR_PASSWORD;
}

}

// ChangePassword(owner, handle). Only one runs at a time, independently of Login.
WORD ChangePassword(HWND owner, DWORD handle)
{
    ChangeState& change = State().change;
    if (change.changeInProgress != 0)
        return VLM_ERR_BUSY;
    change.changeInProgress = 1;
    change.ownerPid = static_cast<int32_t>(getpid());

    const WORD result = ChangeWithFlagHeld(owner, handle);

    WipeSecret(change.newStoredForm, sizeof change.newStoredForm);
    change.dialogActive = 0;
    change.changeInProgress = 0;
    change.ownerPid = 0;
    return result;
}

}
