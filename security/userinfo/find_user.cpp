// FindUserById: the first user, in file order, with a given user identifier (and group
// identifier), found by enumerating the store with FindUserByIdProc.
#include <cstring>
#include <string>
#include <vector>

#include "security/store/store_index.h"

#include "security/userinfo/userinfo.h"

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
    WipedRecord wiped;
    const VLM_USERINFO& record = wiped.record;
    if (GetUserInfo(sectionName, &wiped.record, sizeof wiped.record) != VLM_OK || record.Uid != search.uid)
        return 1;
    if (search.gid != kAnyGroup && record.Gid != search.gid)
        return 1;
    std::memcpy(search.foundName, sectionName, std::strlen(sectionName) + 1);
    search.found = 1;
    return 0;
}

// VLM_OK and the user's record in the buffer (its first 510 bytes); VLM_ERR_USER when no
// user matches or there is no store; VLM_ERR_WRITE when the store could not be read at all
// (StoreOutOfReach); VLM_ERR_BUFFER for a missing buffer or one smaller than the record.
//
// What the enumeration with FindUserByIdProc finds, found without handing every section to
// it: the search procedure only reads the store, so the store stays as this call looked at
// it, and the sections whose "Uid" differs (known from the kept headers) would each answer
// "go on" at once. Only the others are asked, in file order.
WORD FindUserById(DWORD uid, DWORD gid, void* buffer, WORD size)
{
    if (buffer == nullptr || size < sizeof(VLM_USERINFO))
        return VLM_ERR_BUFFER;
    UserSearch& search = State().search;
    search.uid = uid;
    search.gid = gid;
    search.found = 0;
    search.foundName[0] = '\0';
    std::vector<std::string> candidates;
    if (const StoreIndex* index = CurrentStoreIndex()) {
        // A section without a valid user name is kept as kNoUserId, which a section without
        // a "Uid" reads as too: a search for that value asks every section.
        const std::vector<DWORD>& ids = index->UserIds();
        for (size_t position = 0; position < ids.size(); ++position) {
            if (ids[position] == uid || uid == StoreIndex::kNoUserId)
                candidates.push_back(index->Headers()[position].name);
        }
    }
    for (const std::string& name : candidates) {
        if (FindUserByIdProc(name.c_str(), 0) == 0)
            break;
    }
    if (search.found == 0)
        return StoreOutOfReach() ? VLM_ERR_WRITE : VLM_ERR_USER;
    return GetUserInfo(search.foundName, buffer, size) == VLM_OK ? VLM_OK : VLM_ERR_USER;
}

}
