// ChangePassword (VLMDEF_4): the user of a session changes that user's own password
// through the change-password dialog; the new stored form goes to the store through the
// user administration, acting with the caller's own session. Everything of the call lives
// in its PasswordChange, on this call's stack; the shared record holds only the
// in-progress flag.
#include <cstring>

#include "platform/bounded_copy.h"
#include "security/login/login_attempt.h"
#include "security/resources/resources.h"

namespace vlm {

namespace {

static_assert(sizeof(PasswordChange{}.name) >= sizeof(SessionEntry{}.userName),
              "the change's name holds a session's user name");
static_assert(sizeof(VLM_USERINFO{}.Password) > kStoredFormLength, "record holds a stored form");

BOOL LockedChangeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LibraryLock lock;
    return ChangePasswordDlgProc(dialog, message, wParam, lParam);
}

// The dialog, with the library open to other callers while the person types.
WORD RunChangeDialog(PasswordChange& change, HWND owner)
{
    const HINSTANCE instance = Process().instance;
    int result = 0;
    {
        DialogRecord reachable(change);
        LibraryUnlock unlock;
        result = DialogBox(instance, kChangeDialogName, owner, LockedChangeDlgProc);
    }
    change.dialog = 0;
    return static_cast<WORD>(result);
}

// The user's record as GetUserInfo gives it with only the password replaced, handed to
// SetUserInfo under the caller's session. False when either refuses.
bool StoreNewPassword(const PasswordChange& change, DWORD handle)
{
    WipedRecord wiped;
    VLM_USERINFO& record = wiped.record;
    if (GetUserInfo(change.name, &record, sizeof record) != VLM_OK)
        return false;
    plat::CopyTruncated(record.Password, sizeof record.Password, change.newStoredForm);
    char name[sizeof record.Name];
    plat::CopyTruncated(name, sizeof name, record.Name);
    return SetUserInfo(handle, name, &record, sizeof record) == VLM_OK;
}

WORD ChangeOfSession(PasswordChange& change, HWND owner, DWORD handle)
{
    const SessionEntry* session = FindSession(handle);
    if (session == nullptr)
        return VLM_ERR_USER;
    plat::CopyTruncated(change.name, sizeof change.name, session->userName);

    const WORD result = RunChangeDialog(change, owner);
    if (result != VLM_OK)
        return result;   // VLM_ERR_PASSWORD, VLM_ERR_BUSY or VLM_ERR_UNAVAILABLE: nothing is stored
    if (StoreNewPassword(change, handle))
        return VLM_OK;
    MessageBeep(0);
    ShowLibraryMessage(owner, kTextChangeFailed);
    return VLM_ERR_PASSWORD;
}

}

// ChangePassword(owner, handle). Only one runs at a time on the desktop, independently of
// Login.
WORD ChangePassword(HWND owner, DWORD handle)
{
    if (!TakeInProgressFlag(State().change))
        return VLM_ERR_BUSY;
    WORD result = VLM_OK;
    {
        PasswordChange change;   // wiped when it goes
        result = ChangeOfSession(change, owner, handle);
    }
    ReleaseInProgressFlag(State().change);
    return result;
}

}
