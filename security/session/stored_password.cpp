// The kPasswordKey key of a user's section: the stored form, never the clear password.
#include "security/audit/audit.h"
#include "security/session/session.h"
#include "security/store/store.h"

namespace vlm {

// The number of characters read; an empty buffer means the user has no password.
int ReadStoredPassword(LPCSTR userName, LPSTR buffer, int size)
{
    const int count = ReadStoreKey(userName, kPasswordKey, "", buffer, size);
    AuditStoredForm(userName, buffer, count, size);
    return count;
}

BOOL WriteStoredPassword(LPCSTR userName, LPCSTR value)
{
    return WriteStoreKey(userName, kPasswordKey, value);
}

}
