// The kPasswordKey key of a user's section: the stored form, never the clear password.
#include "security/session/session.h"
#include "security/store/store.h"

namespace vlm {

// The number of characters read; an empty buffer means the user has no password.
int ReadStoredPassword(LPCSTR userName, LPSTR buffer, int size)
{
    return ReadStoreKey(userName, kPasswordKey, "", buffer, size);
}

BOOL WriteStoredPassword(LPCSTR userName, LPCSTR value)
{
    return WriteStoreKey(userName, kPasswordKey, value);
}

}
