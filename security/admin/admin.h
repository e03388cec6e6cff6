// User administration: the administrator rule, adding, changing and deleting users with
// their mailbox directories, and the mailbox root. Every operation here runs with the
// library lock held (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/dos/directory_hold.h"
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
// allows; the caller's record gets the name and mailbox as stored. VLM_OK, or the code of
// the first check that failed (VLM_ERR_PERMISSION for a caller the rule refuses); nothing
// is written before the last check has passed. VLM_ERR_WRITE when the store refused a
// write: of a deletion, the section's removal (the user stays) or, after it, the clearing
// of his single-user name.
WORD SetUserInfo(DWORD session, LPCSTR name, VLM_USERINFO* record, WORD recordSize);

// Whether PrepareMailboxDirectory found the directory there or made it.
enum class MailboxMade { Found,
                         Made };
// Names (from the record, else a default) and makes the record's mailbox directory, and
// writes it back into the record with its trailing backslash: VLM_OK, or VLM_ERR_USER when
// none could be named or made. A default directory is held in `hold`, when one is given,
// until the caller has written the section that names it (platform/dos/directory_hold.h).
WORD PrepareMailboxDirectory(VLM_USERINFO* record, MailboxMade* made = nullptr,
                             plat::DirectoryHold* hold = nullptr);
// Removes the user's section and then, when it is his own and safe to remove, his mailbox
// directory tree; false when the section could not be removed.
bool RemoveUserEntry(LPCSTR name);
// Removes the directory tree that the path (ending with a backslash) names, except system
// files and what holds them, never following a link, never a drive's root. Returns the
// result of the directory's own removal.
int RemoveDirectoryTree(LPSTR path);

// The mailbox root into buffer, for SYSADMIN or a call without a session: VLM_OK,
// VLM_ERR_USER for another user's session, VLM_ERR_BUFFER when it does not fit,
// VLM_ERR_WRITE when no root is configured.
WORD GetMailboxRoot(DWORD session, LPSTR buffer, WORD size, LPSTR reservedText,
                    WORD reservedTextSize, WORD* reservedNumber);
// Sets the mailbox root (upper case, with a trailing backslash, in the caller's buffer):
// WIN.INI, the directory and an empty store; an empty root removes it. VLM_OK, VLM_ERR_USER
// for a session that may not, VLM_ERR_ARGUMENT for a root too long or reserved values given,
// VLM_ERR_WRITE when it cannot be written.
WORD SetMailboxRoot(DWORD session, LPSTR root, LPCSTR reservedText, WORD reservedNumber);

}
