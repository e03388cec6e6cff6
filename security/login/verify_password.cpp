// VerifyPassword (VLMDEF_27): checks a user's password without opening a session, and
// gives the user's identifiers when it is right.
#include <cstring>

#include "platform/bounded_copy.h"
#include "security/audit/audit.h"
#include "security/login/login_internal.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

// 0 when the password matches the stored form. A null password matches only a user
// without one; an empty one likewise.
WORD ComparePassword(LPCSTR userName, LPCSTR password)
{
    char typed[kSecretBufferSize] = {};
    if (password != nullptr) {
        plat::CopyTruncated(typed, kMaxPassword + 1, password);
        if (typed[0] != '\0')
            Scramble(typed);
    }
    char stored[kSecretBufferSize] = {};
    ReadStoredPassword(userName, stored, kSecretBufferSize);

    WORD result = VLM_OK;
    if (stored[0] == '\0')
        result = typed[0] == '\0' ? VLM_OK : VLM_ERR_PASSWORD;
    else if (password == nullptr || std::strcmp(typed, stored) != 0)
        result = VLM_ERR_PASSWORD;
    WipeSecret(typed, sizeof typed);
    WipeSecret(stored, sizeof stored);
    return result;
}

}

WORD VerifyPassword(LPCSTR userName, LPCSTR password, DWORD* uidOut, DWORD* gidOut)
{
    if (userName == nullptr) {
        AuditPasswordCheckFailed(userName, VLM_ERR_USER);
        return VLM_ERR_USER;
    }
    if (!UserExists(userName)) {
        // A store that could not be read at all says nothing of whether the user exists.
        const WORD missing = StoreOutOfReach() ? VLM_ERR_WRITE : VLM_ERR_USER;
        AuditPasswordCheckFailed(userName, missing);
        return missing;
    }
    const WORD result = ComparePassword(userName, password);
    if (result != VLM_OK) {
        AuditPasswordCheckFailed(userName, result);
        return result;
    }
    if (uidOut != nullptr || gidOut != nullptr) {
        // The identifiers are taken from the record as GetUserInfo leaves it, whatever
        // it answers: the user was found a moment ago.
        VLM_USERINFO& record = State().verifyRecord;
        GetUserInfo(userName, &record, sizeof record);
        if (uidOut != nullptr)
            *uidOut = record.Uid;
        if (gidOut != nullptr)
            *gidOut = record.Gid;
        WipeSecret(record.Password, sizeof record.Password);
    }
    return VLM_OK;
}

}
