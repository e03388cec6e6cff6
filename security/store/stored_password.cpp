// The kPasswordKey key of a user's section: the stored form, never the clear password.
#include <sys/stat.h>

#include <cstring>

#include "platform/bounded_copy.h"
#include "security/audit/audit.h"
#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

bool IsStoredFormLetter(char c)
{
    return c >= 'A' && c <= 'P';
}

}

bool IsStoredForm(LPCSTR value, size_t length)
{
    if (value == nullptr || length != static_cast<size_t>(kStoredFormLength))
        return false;
    for (size_t index = 0; index < length; ++index) {
        if (!IsStoredFormLetter(value[index]))
            return false;
    }
    return true;
}

// The number of characters read; an empty buffer means the user has no password. SYSADMIN
// whose section was cut short before his Password (StoreDamage::AdminPasswordMissing) has
// one that is not known: read as none, it would let anyone log in as him.
int ReadStoredPassword(LPCSTR userName, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    if (SameUser(userName, kSysAdmin) && CurrentStoreDamage() == StoreDamage::AdminPasswordMissing)
        return static_cast<int>(plat::CopyTruncated(buffer, static_cast<size_t>(size), kUnknownStoredForm));
    const int count = ReadStoreKey(userName, kPasswordKey, "", buffer, size);
    struct stat status {};
    // Only what the buffer took is judged: a longer value cut to 64 letters of the form
    // passes here (the look at the store judges it whole, FindStoreDamage).
    if (count > 0 && userName != nullptr && !IsStoredForm(buffer, static_cast<size_t>(count)) && StatStore(&status))
        AuditStoredFormDamaged(userName, StorePath(), status);
    return count;
}

BOOL WriteStoredPassword(LPCSTR userName, LPCSTR value)
{
    return WriteStoreKey(userName, kPasswordKey, value);
}

}
