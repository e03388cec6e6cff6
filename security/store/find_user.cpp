// FindUserById: the first user, in file order, with a given user identifier (and group
// identifier), found by enumerating the store with FindUserByIdProc.
#include <cstring>

#include "security/store/store.h"

namespace vlm {

namespace {

inline constexpr DWORD kAnyGroup = 0xFFFFFFFF;
inline constexpr int kUidRoom = 32;   // "Uid" is read with room for 31 characters

}

// 0 (stop: found) or 1 (go on). The criteria come from the search state; data is not used.
// A section whose "Uid" differs cannot match whatever else it holds, so its identifier is
// looked at before the whole record is assembled.
WORD FindUserByIdProc(LPCSTR sectionName, DWORD)
{
    UserSearch& search = State().search;
    if (!IsValidUserName(sectionName))
        return 1;
    char uid[kUidRoom];
    ReadStoreKey(sectionName, "Uid", "", uid, sizeof uid);
    if (ParseIdentifier(uid) != search.uid)
        return 1;
    VLM_USERINFO record;
    if (GetUserInfo(sectionName, &record, sizeof record) != VLM_OK || record.Uid != search.uid)
        return 1;
    if (search.gid != kAnyGroup && record.Gid != search.gid)
        return 1;
    std::memcpy(search.foundName, sectionName, std::strlen(sectionName) + 1);
    search.found = 1;
    return 0;
}

// 0 and the user's record in the buffer (its first 510 bytes); 1 when no user matches or the
// store cannot be read; 4 for a missing buffer or one smaller than the record.
WORD FindUserById(DWORD uid, DWORD gid, void* buffer, WORD size)
{
    if (buffer == nullptr || size < sizeof(VLM_USERINFO))
        return VLM_ERR_BUFFER;
    UserSearch& search = State().search;
    search.uid = uid;
    search.gid = gid;
    search.found = 0;
    search.foundName[0] = '\0';
    EnumUsers(FindUserByIdProc, 0);
    if (search.found == 0)
        return VLM_ERR_USER;
    return GetUserInfo(search.foundName, buffer, size) == VLM_OK ? VLM_OK : VLM_ERR_USER;
}

}
