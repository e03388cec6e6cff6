// The library's state, by lifetime:
// - the shared record (LibraryState): what the applications of one desktop must share, one
//   record of fixed layout (fixed-size arrays, links as slot indices, no pointers, no heap),
//   so that it can live in memory shared by the processes of the desktop;
// - the process context (ProcessContext, process.h): what means something in one process
//   only;
// - everything of one call (a login attempt, a password change, a user's record) lives in
//   records on that call's stack, and never in either of the two.
// No clear password and no stored form of one is ever written into the shared record.
//
// Every export holds the library lock while it works on the state; the lock is released
// while a modal dialog waits for the person, and a callback into the application may call
// the library again (the lock is recursive).
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/vlmdef.h"
#include "platform/types.h"
#include "security/state/process.h"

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

// That a Login (or a ChangePassword) runs somewhere on the desktop, and which process runs
// it, so that the flag of a process that died with its dialog open can be cleared.
struct InProgressFlag {
    WORD set;           // 0 or 1
    WORD reserved;      // 0
    int32_t ownerPid;   // the process that set it; 0 while clear
};

// The search state of FindUserById, which VLMDEF_1003 continues: the identifiers sought and
// the section that matched. The caller's buffer stays out of it (a pointer means nothing to
// another process); the found user's record is read into it at the end of the search.
struct UserSearch {
    DWORD uid;                                // user identifier sought
    DWORD gid;                                // group identifier sought; 0xFFFFFFFF matches any
    WORD found;                               // 0 or 1
    char foundName[VLM_USERINFO_NAME_SIZE];   // the section name that matched
};

struct LibraryState {
    DWORD magic;            // kStateMagic once initialised
    DWORD version;          // layout version
    DWORD rootGeneration;   // times a process of the desktop set the mailbox root; the others
                            // read it again from WIN.INI when it has moved
    SessionTable sessions;
    InProgressFlag login;    // a Login runs
    InProgressFlag change;   // a ChangePassword runs
    AccessCache accessCache;
    UserSearch search;
};

inline constexpr DWORD kStateMagic = 0x564C4D53;   // "VLMS"
inline constexpr DWORD kStateVersion = 5;          // 2: sessions record their process; 3: the change
                                                   // dialog records whether it is open; 4: mailbox
                                                   // lookups and profile paths are the calls' own;
                                                   // 5: only what the desktop shares (no instance,
                                                   // root, work records, texts or secrets)

static_assert(sizeof(SessionEntry) == 60 && offsetof(SessionEntry, window) == 12 && offsetof(SessionEntry, userName) == 20 &&
              offsetof(SessionEntry, ownerPid) == 56);
static_assert(sizeof(SessionTable) == 7688);
static_assert(sizeof(InProgressFlag) == 8 && offsetof(InProgressFlag, ownerPid) == 4);
static_assert(sizeof(AccessCacheEntry) == 272 && sizeof(AccessCache) == 2180);
static_assert(sizeof(UserSearch) == 44 && offsetof(UserSearch, foundName) == 10);
static_assert(offsetof(LibraryState, sessions) == 12 && offsetof(LibraryState, login) == 7700 &&
              offsetof(LibraryState, change) == 7708 && offsetof(LibraryState, accessCache) == 7716 &&
              offsetof(LibraryState, search) == 9896 && sizeof(LibraryState) == 9940);

// The shared record in use, the one that this process's calls see: the desktop's, or the
// process's own (security/state/shared_record.h chooses). Call only with the lock held.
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

// Sets the shared record in use to that of a freshly loaded library and forgets what the
// process context read (tests; and the start routine); the process's instance handle stays.
void ResetState();

// Counts the times the lock was taken by a thread that did not hold it: each export call,
// and each return from a dialog's wait, begins a new epoch. Call only with the lock held.
uint64_t LockEpoch();

// Sets the flag for this process; false (nothing changed) when it is set already.
bool TakeInProgressFlag(InProgressFlag& flag);
void ReleaseInProgressFlag(InProgressFlag& flag);

}
