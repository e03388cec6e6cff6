// Directory access rights: the letters of a rights entry, the check of a session's rights
// on a path, listing and setting a user's entries, the check for a user known only by
// identifiers, and the cache of its granted requests. Every operation here runs with the
// library lock held (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"
#include "security/session/session.h"
#include "security/store/store.h"
#include "security/userinfo/userinfo.h"

namespace vlm {

// The rights a stored value grants (VLM_RIGHT_* bits); characters that are no rights letter
// add nothing, and D grants both of its bits.
WORD RightsFromLetters(LPCSTR value);
// Writes the letters of rights in the order R, C, O, A, D, M, L into out (room for 8).
void LettersFromRights(WORD rights, LPSTR out);
// Whether the session's user has any of the rights asked on the path, as the nearest rights
// entry on the way up decides: VLM_OK granted, VLM_ERR_DENIED denied, VLM_ERR_USER no such
// session, VLM_ERR_TOO_LONG a path over 260 characters, VLM_ERR_WRITE a store that could not
// be read.
WORD CheckAccess(DWORD session, WORD rights, LPCSTR path);
// Hands each rights entry of the user named to the callback, for the user himself or
// SYSADMIN: VLM_OK, VLM_ERR_USER when the session may not, VLM_ERR_DENIED when the store
// cannot be opened.
WORD EnumAccessRights(DWORD session, LPCSTR userName, VLM_ENUMRIGHTSPROC callback, DWORD data);
// Replaces the user's entry for the path by grantMask less denyMask (both 0 remove it), for
// the user himself or SYSADMIN: VLM_OK, VLM_ERR_USER when the session may not,
// VLM_ERR_ARGUMENT for a path that is no rights entry, VLM_ERR_WRITE when the store cannot
// be written.
WORD SetAccessRights(DWORD session, LPCSTR userName, WORD denyMask, WORD grantMask, LPCSTR path);
// CheckAccess for the first user with these identifiers, through a temporary session;
// granted requests are cached. As CheckAccess, and VLM_ERR_USER when no user has them,
// VLM_ERR_TABLE_FULL when the table has no room for the temporary session.
WORD CheckAccessById(DWORD uid, DWORD gid, WORD rights, LPCSTR path);
// Empties the cache of CheckAccessById: called by every change of users, rights or the root.
void FlushAccessCache();

}
