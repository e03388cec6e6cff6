// User administration: the administrator rule, adding, changing and deleting users with
// their mailbox directories, and the mailbox root. Every operation here runs with the
// library lock held (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"
#include "security/rights/rights.h"
#include "security/session/session.h"
#include "security/store/store.h"
#include "security/userinfo/userinfo.h"

namespace vlm {

// While the store can be read, is not damaged and has no SYSADMIN (or there is no store),
// anyone may manage users.
bool NoAdministratorYet();
// Whether the caller of the session (0: none) may change the entry of the user named: the
// user himself and SYSADMIN may, and anyone while there is no administrator yet.
bool AdministratorAllows(DWORD session, LPCSTR name);
// Adds, changes or (record null) deletes the user, for a caller the administrator rule
// allows; the caller's record gets the name and mailbox as stored. 0, or the code of the
// first check that failed (3 for a caller the rule refuses); nothing is written before
// the last check has passed.
WORD SetUserInfo(DWORD session, LPCSTR name, VLM_USERINFO* record, WORD recordSize);

// Whether PrepareMailboxDirectory found the directory there or made it.
enum class MailboxMade { Found,
                         Made };
// Names (from the record, else a default) and makes the record's mailbox directory, and
// writes it back into the record with its trailing backslash: 0, or 1 when none could be
// named or made.
WORD PrepareMailboxDirectory(VLM_USERINFO* record, MailboxMade* made = nullptr);
// Removes the user's section and then, when it is his own and safe to remove, his mailbox
// directory tree; false when the section could not be removed.
bool RemoveUserEntry(LPCSTR name);
// Removes the directory tree that the path (ending with a backslash) names, except system
// files and what holds them, never following a link, never a drive's root. Returns the
// result of the directory's own removal.
int RemoveDirectoryTree(LPSTR path);

// The mailbox root into buffer, for SYSADMIN or a call without a session: 0, 1 for another
// user's session, 4 when it does not fit, 12 when no root is configured.
WORD GetMailboxRoot(DWORD session, LPSTR buffer, WORD size, LPSTR reservedText,
                    WORD reservedTextSize, WORD* reservedNumber);
// Sets the mailbox root (upper case, with a trailing backslash, in the caller's buffer):
// WIN.INI, the directory and an empty store; an empty root removes it. 0, 1 for a session
// that may not, 11 for a root too long or reserved values given, 12 when it cannot be written.
WORD SetMailboxRoot(DWORD session, LPSTR root, LPCSTR reservedText, WORD reservedNumber);

}
