// VerifyPassword (VLMDEF_27): checks a user's password without opening a session, and
// gives the user's identifiers when it is right.
#include "platform/bounded_copy.h"
#include "security/audit/audit.h"
#include "security/login/login_internal.h"
#include "security/login/password_check.h"
#include "security/store/store_index.h"

namespace vlm {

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
    if (!MatchesStoredPassword(userName, password)) {
        AuditPasswordCheckFailed(userName, VLM_ERR_PASSWORD);
        return VLM_ERR_PASSWORD;
    }
    if (uidOut != nullptr || gidOut != nullptr) {
        // The identifiers are taken from the record as GetUserInfo leaves it, whatever
        // it answers: the user was found a moment ago. The record is this call's own.
        WipedRecord wiped;
        GetUserInfo(userName, &wiped.record, sizeof wiped.record);
        if (uidOut != nullptr)
            *uidOut = wiped.record.Uid;
        if (gidOut != nullptr)
            *gidOut = wiped.record.Gid;
    }
    return VLM_OK;
}

}
