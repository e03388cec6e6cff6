// The kPasswordKey key of a user's section: the stored form, never the clear password.
#include <sys/stat.h>

#include "security/audit/audit.h"
#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

// The number of characters read; an empty buffer means the user has no password.
int ReadStoredPassword(LPCSTR userName, LPSTR buffer, int size)
{
    const int count = ReadStoreKey(userName, kPasswordKey, "", buffer, size);
    struct stat status {};
    if (StoredFormDamaged(userName, buffer, count) && StatStore(&status))
        AuditStoredFormDamaged(userName, StorePath(), status);
    return count;
}

BOOL WriteStoredPassword(LPCSTR userName, LPCSTR value)
{
    return WriteStoreKey(userName, kPasswordKey, value);
}

}
