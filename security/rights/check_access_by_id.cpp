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
    // Only the name is needed; the record, stored form and all, is this call's and is
    // wiped when it ends.
    char name[sizeof VLM_USERINFO::Name];
    {
        WipedRecord found;
        const WORD result = FindUserById(uid, gid, &found.record, sizeof found.record);
        if (result != VLM_OK)
            return result == VLM_ERR_WRITE ? VLM_ERR_WRITE : VLM_ERR_USER;
        std::memcpy(name, found.record.Name, sizeof name);
        name[sizeof name - 1] = '\0';
    }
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
