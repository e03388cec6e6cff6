// User records and their enumeration: a user's account record assembled from the store and
// the session table, every section of the store to a callback, and the search for a user by
// identifiers. Every operation here runs with the library lock held (the exports take it).
#pragma once

#include "include/vlmdef.h"
#include "platform/win16.h"
#include "security/session/session.h"
#include "security/store/store.h"

namespace vlm {

// A user's record on a call's stack, zero at first and wiped when the call ends, in a
// way the compiler keeps: it may hold the user's stored form.
struct WipedRecord {
    VLM_USERINFO record{};
    WipedRecord() = default;
    ~WipedRecord() { WipeSecret(&record, sizeof record); }
    WipedRecord(const WipedRecord&) = delete;
    WipedRecord& operator=(const WipedRecord&) = delete;
};

// Copies the user's record (its first size bytes, at most 510) into buffer: VLM_OK when the
// user exists, VLM_ERR_USER otherwise, VLM_ERR_WRITE when the store could not be read at
// all; a null buffer only asks.
WORD GetUserInfo(LPCSTR name, void* buffer, WORD size);
// Hands every section of the store, in file order, to the callback until it returns 0:
// VLM_OK, or VLM_ERR_WRITE when the store cannot be opened, at the start or after a callback.
WORD EnumUsers(VLM_ENUMUSERSPROC callback, DWORD data);
// The record of the first user with these identifiers (gid 0xFFFFFFFF: any group) into
// buffer: VLM_OK, VLM_ERR_USER when none matches, VLM_ERR_WRITE when the store could not be
// read, VLM_ERR_BUFFER for no room.
WORD FindUserById(DWORD uid, DWORD gid, void* buffer, WORD size);
// The callback of FindUserById's enumeration, on the search state in the shared record:
// 0 (stop, found) or 1 (go on).
WORD FindUserByIdProc(LPCSTR sectionName, DWORD data);

}
