// Login and passwords as a person meets them: login with its dialog, the check of a
// password without a session, the library's texts, and the change of password with its
// dialog. Every operation here runs with the library lock held (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"
#include "security/admin/admin.h"
#include "security/session/session.h"
#include "security/store/store.h"
#include "security/userinfo/userinfo.h"

namespace vlm {

// --- Login ---
// Opens a session of the kind for the user, asking with the login dialog owned by window
// when a name or password is missing; on VLM_OK nameOut gets the canonical name and
// handleOut the session. Only one runs at a time on the desktop: another one, while its
// dialog waits, gets VLM_ERR_BUSY.
WORD Login(HWND window, WORD appKind, LPCSTR userName, LPCSTR password, LPSTR nameOut,
           WORD nameOutSize, DWORD* handleOut);
// The procedure of the "User Login" dialog: it works on the LoginAttempt of the Login of
// this process that showed it, and ends any other dialog at once with VLM_ERR_BUSY.
BOOL LoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Checks the user's password without opening a session: VLM_OK (with the identifiers,
// either pointer may be null), VLM_ERR_USER no such user, VLM_ERR_PASSWORD wrong password,
// VLM_ERR_WRITE a store out of reach.
WORD VerifyPassword(LPCSTR userName, LPCSTR password, DWORD* uidOut, DWORD* gidOut);
// The text of string-table entry `number` in the process's text buffer, which the next
// call overwrites; never null.
LPSTR LoadText(UINT number);
// Centres the dialog over its parent's client area, yOffset pixels lower.
void CenterDialog(HWND dialog, int yOffset);

// --- Change of password ---
// The session user's own change of password, through the dialog owned by owner: VLM_OK,
// VLM_ERR_USER no such session, VLM_ERR_PASSWORD wrong old password or the new one not
// stored, VLM_ERR_BUSY one already running or cancelled, VLM_ERR_UNAVAILABLE no dialog.
// Only one runs at a time on the desktop, independently of Login.
WORD ChangePassword(HWND owner, DWORD handle);
// The procedure of the change-password dialog, on the PasswordChange of the call that
// showed it.
BOOL ChangePasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}
