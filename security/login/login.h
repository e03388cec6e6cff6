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
// when a name or password is missing; on 0 nameOut gets the canonical name and handleOut
// the session. Only one runs at a time: another one, while its dialog waits, gets 10.
WORD Login(HWND window, WORD appKind, LPCSTR userName, LPCSTR password, LPSTR nameOut,
           WORD nameOutSize, DWORD* handleOut);
// The procedure of the "User Login" dialog.
BOOL LoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Checks the user's password without opening a session: 0 (with the identifiers, either
// pointer may be null), 1 no such user, 2 wrong password.
WORD VerifyPassword(LPCSTR userName, LPCSTR password, DWORD* uidOut, DWORD* gidOut);
// The text of string-table entry `number` in the library-wide text buffer, which the next
// call overwrites; never null.
LPSTR LoadText(UINT number);
// Centres the dialog over its parent's client area, yOffset pixels lower.
void CenterDialog(HWND dialog, int yOffset);

// --- Change of password ---
// The session user's own change of password, through the dialog owned by owner: 0, 1 no
// such session, 2 wrong old password or the new one not stored, 10 one already running or
// cancelled. Only one runs at a time, independently of Login.
WORD ChangePassword(HWND owner, DWORD handle);
// The procedure of the change-password dialog.
BOOL ChangePasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}
