// CheckAccess: may the user of a session use a path with any of the rights asked?
//
// The nearest rights entry on the way up the directory tree decides alone: an entry that
// grants none of the rights asked denies, even when one higher up would grant them. One
// shared bit is enough, so asking for no right at all is always denied.
#include <cstring>

#include "platform/dos/plain_path.h"
#include "security/rights/rights.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

constexpr int kMaxCheckedPath = 260;
constexpr int kEntryValueRoom = 16;     // a value is read with room for 15 characters
constexpr const char* kNoEntry = "?";   // the default read with, and a value that counts as none

// Reads the entry for the path from the user's section; false when there is none.
bool LookUpEntry(LPCSTR userName, LPCSTR path, WORD* rights)
{
    char value[kEntryValueRoom];
    ReadStoreKey(userName, path, kNoEntry, value, sizeof value);
    if (std::strcmp(value, kNoEntry) == 0)
        return false;
    *rights = RightsFromLetters(value);
    return true;
}

// Cuts the plain path at its last backslash: C:\MAIL\JSMITH becomes C:\MAIL, then C:.
// False when there is nothing left to cut.
bool WalkUp(LPSTR path)
{
    size_t length = std::strlen(path);
    if (length < 3)
        return false;
    for (size_t i = length; i-- > 2;) {
        if (path[i] == '\\') {
            path[i] = '\0';
            return true;
        }
    }
    return false;
}

bool NamesExistingFile(LPCSTR path)
{
    unsigned attributes = 0;
    return _dos_getfileattr(path, &attributes) == 0 && (attributes & _A_SUBDIR) == 0;
}

WORD Decide(WORD granted, WORD asked) { return (granted & asked) != 0 ? VLM_OK : VLM_ERR_DENIED; }

}

WORD CheckAccess(DWORD session, WORD rights, LPCSTR path)
{
    const SessionEntry* entry = FindSession(session);
    if (entry == nullptr)
        return VLM_ERR_USER;
    if (path == nullptr)
        path = "";
    if (std::strlen(path) > kMaxCheckedPath)
        return VLM_ERR_TOO_LONG;
    // A store that could not be read at all (StoreOutOfReach) grants nothing, and says so:
    // "denied" would tell the application that the entries deny.
    if (StoreOutOfReach())
        return VLM_ERR_WRITE;
    char userName[sizeof entry->userName];
    std::memcpy(userName, entry->userName, sizeof userName);
    userName[sizeof userName - 1] = '\0';
    // Judged as the file layer will open it: "C:\MAIL\JSMITH\..\..\WINDOWS" is C:\WINDOWS,
    // whatever the entry of C:\MAIL\JSMITH says. A path with no plain form (relative to a
    // current directory) names no entry.
    char work[kMaxCheckedPath + 1];
    if (!plat::PlainDosPath(path, work, sizeof work))
        return VLM_ERR_DENIED;

    WORD granted = 0;
    // Asking for L sets aside an entry made for an existing file itself: the directory
    // that holds the file decides. For a directory, or a path that does not exist, the
    // path's own entry decides as usual.
    if ((rights & VLM_RIGHT_L) != 0 && LookUpEntry(userName, work, &granted)) {
        if (!NamesExistingFile(work))
            return Decide(granted, rights);
        if (!WalkUp(work))
            return VLM_ERR_DENIED;
    }
    for (;;) {
        if (LookUpEntry(userName, work, &granted))
            return Decide(granted, rights);
        if (!WalkUp(work))
            return VLM_ERR_DENIED;
    }
}

}
