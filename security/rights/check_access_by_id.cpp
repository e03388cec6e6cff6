// CheckAccessById: CheckAccess for a user known only by numeric identifiers. The user is
// found with FindUserById and checked through a temporary session of kind 15, which
// exists only while its CheckAccess runs. Granted requests are cached.
#include <cstring>

#include "security/rights/access_cache.h"
#include "security/rights/rights.h"

namespace vlm {

WORD CheckAccessById(DWORD uid, DWORD gid, WORD rights, LPCSTR path)
{
    if (AccessCacheHolds(uid, gid, rights, path))
        return VLM_OK;
    VLM_USERINFO& record = State().accessRecord;
    WORD found = FindUserById(uid, gid, &record, sizeof record);
    // Only the name is needed; the stored form of the password is not left in the record
    // that every application's calls share.
    WipeSecret(record.Password, sizeof record.Password);
    if (found != VLM_OK)
        return found == VLM_ERR_WRITE ? VLM_ERR_WRITE : VLM_ERR_USER;
    char name[sizeof record.Name];
    std::memcpy(name, record.Name, sizeof name);
    name[sizeof name - 1] = '\0';
    DWORD temporary = AddSession(name, VLM_KIND_TEMPORARY, 0);
    if (temporary == 0)
        return VLM_ERR_TABLE_FULL;
    WORD result = CheckAccess(temporary, rights, path);
    RemoveSession(temporary);
    if (result != VLM_OK)
        return result;
    AccessCacheRemember(uid, gid, rights, path);
    return VLM_OK;
}

}
