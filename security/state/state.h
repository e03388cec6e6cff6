// The library's whole state: one record of fixed layout (fixed-size arrays, links as slot
// indices, no pointers, no heap), so that it can live in memory shared by the processes of
// one desktop. Every export holds the library lock while it works on it; the lock is
// released while a modal dialog waits for the person, and a callback into the application
// may call the library again (the lock is recursive).
#pragma once

#include <cstdint>

#include "include/vlmdef.h"
#include "platform/types.h"

namespace vlm {

inline constexpr int kSessionSlots = 128;
inline constexpr int16_t kNoSlot = -1;
inline constexpr int kAccessCacheEntries = 8;

// One session (slot of the session table).
struct SessionEntry {
    int16_t next;                            // slot of the next entry; kFreeSlot when the slot is free
    int16_t prev;                            // slot of the previous entry
    WORD appKind;                            // AppKind given at login
    DWORD handle;                            // SessionHandle
    HWND window;                             // window that owned the login; 0 for none
    DWORD loginTime;                         // seconds since 1970 when the session was added
    char userName[VLM_USERINFO_NAME_SIZE];   // user's name as registered, at most 33 characters
    int32_t ownerPid;                        // the process that opened the session
};
inline constexpr int16_t kFreeSlot = -2;

struct SessionTable {
    SessionEntry slots[kSessionSlots];
    int16_t last;       // slot of the last entry of the circular list; kNoSlot when empty
    DWORD nextHandle;   // next-handle counter; 0 at load
};

struct AccessCacheEntry {
    DWORD uid;
    DWORD gid;
    WORD rights;      // requested rights, the mask exactly as asked
    char path[260];   // at most 259 characters
};

struct AccessCache {
    AccessCacheEntry entries[kAccessCacheEntries];
    WORD inUse;          // 0 to 8
    WORD replaceIndex;   // 0 to 7
};

struct LoginState {
    WORD loginInProgress;                        // 0 or 1: a Login runs
    WORD dialogActive;                           // 0 or 1: the login dialog is open and has not ended itself
    int16_t retriesLeft;                         // failed attempts the login dialog still forgives
    char loginName[VLM_USERINFO_NAME_SIZE];      // user name being logged in (32 characters; 33 for the canonical copy)
    char loginPassword[VLM_STORED_FORM_SIZE];    // clear text, then its stored form
    char storedPassword[VLM_STORED_FORM_SIZE];   // stored form read for the login name
    char textBuffer[128];                        // latest text of LoadText
    int32_t ownerPid;                            // process that set loginInProgress (to clear it if that process died)
};

struct ChangeState {
    WORD changeInProgress;                      // 0 or 1: a ChangePassword runs
    WORD dialogActive;                          // 0 or 1: the change-password dialog is open and has not ended itself
    char changeName[VLM_USERINFO_NAME_SIZE];    // userName of the session whose password is changed
    char newStoredForm[VLM_STORED_FORM_SIZE];   // stored form of the new password, from the dialog
    int32_t ownerPid;                           // process that set changeInProgress
};

// The search state of FindUserById: the identifiers sought and the section that matched.
// The caller's buffer stays out of it (a pointer means nothing to another process); the
// found user's record is read into it at the end of the search.
struct UserSearch {
    DWORD uid;                                // user identifier sought
    DWORD gid;                                // group identifier sought; 0xFFFFFFFF matches any
    WORD found;                               // 0 or 1
    char foundName[VLM_USERINFO_NAME_SIZE];   // the section name that matched
};

struct LibraryState {
    DWORD magic;                         // kStateMagic once initialised
    DWORD version;                       // layout version
    HINSTANCE instance;                  // module instance handle
    char mailboxRoot[VLM_PATH_SIZE];     // at most 260 characters; empty = not configured
    char storePath[VLM_PATH_SIZE + 1];   // at most 261 characters: mailbox root + "VLMSECUR.INI"; empty without a root
    VLM_USERINFO userInfo;               // the record GetUserInfo assembles
    VLM_USERINFO accessRecord;           // the record CheckAccessById hands to FindUserById
    VLM_USERINFO verifyRecord;           // the record VerifyPassword reads the identifiers from
    SessionTable sessions;
    LoginState login;
    ChangeState change;
    AccessCache accessCache;
    UserSearch search;
};

inline constexpr DWORD kStateMagic = 0x564C4D53;   // "VLMS"
inline constexpr DWORD kStateVersion = 4;          // 2: sessions record their process; 3: the change
                                                   // dialog records whether it is open; 4: mailbox
                                                   // lookups and profile paths are the calls' own

// The state of this library instance. Call only with the lock held.
LibraryState& State();

// Holds the library lock for a scope. Recursive: an export called from a callback of
// another export on the same thread goes in.
class LibraryLock {
public:
    LibraryLock();
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
};

// Releases the lock completely for a scope (while a modal dialog waits for the person), and
// takes it again, to the same depth, at the scope's end.
class LibraryUnlock {
public:
    LibraryUnlock();
    ~LibraryUnlock();
    LibraryUnlock(const LibraryUnlock&) = delete;
    LibraryUnlock& operator=(const LibraryUnlock&) = delete;

private:
    int depth_;
};

// Sets the state to that of a freshly loaded library (tests; and the start routine).
void ResetState();

// Counts the times the lock was taken by a thread that did not hold it: each export call,
// and each return from a dialog's wait, begins a new epoch. Call only with the lock held.
uint64_t LockEpoch();

}
