// GetUserInfo: a user's account record, assembled from the store and the session table.
#include <algorithm>
#include <cstring>

#include "security/session/session.h"
#include "security/store/store_index.h"
#include "security/userinfo/userinfo.h"

namespace vlm {

namespace {

// Keyed reads, with room for the characters each key may have.
inline constexpr int kMailBoxRoom = VLM_PATH_SIZE;           // at most 260 characters
inline constexpr int kPasswordRoom = VLM_STORED_FORM_SIZE;   // 64 letters
inline constexpr int kCommentRoom = 129;                     // 128 characters
inline constexpr int kNameRoom = VLM_USERINFO_NAME_SIZE;     // the Name field
inline constexpr int kSingleUserRoom = VLM_NAME_SIZE;        // 32 characters
inline constexpr int kUidRoom = 32;                          // 31 characters
inline constexpr int kGidRoom = 16;                          // 15 characters

static_assert(sizeof(VLM_USERINFO::MailBox) >= kMailBoxRoom);
static_assert(sizeof(VLM_USERINFO::Password) >= kPasswordRoom);
static_assert(sizeof(VLM_USERINFO::Comment) >= kCommentRoom);
static_assert(sizeof(VLM_USERINFO::Name) == kNameRoom);

WORD SingleUserFlag(LPCSTR name)
{
    char single[kSingleUserRoom];
    ReadStoreKey(kSysAdmin, kSingleUserKey, "", single, sizeof single);
    return (single[0] != '\0' && SameUser(single, name)) ? VLM_FLAG_SINGLE_USER : 0;
}

void CountSessions(LPCSTR name, VLM_USERINFO& record)
{
    RemoveSessionsOfEndedProcesses();
    for (SessionEntry* entry = NextSessionOfUser(name, nullptr); entry != nullptr;
         entry = NextSessionOfUser(name, entry)) {
        if (IsKeptKind(entry->appKind))
            ++record.KeptSessions;
        else
            ++record.Sessions;
    }
}

DWORD ReadIdentifier(LPCSTR name, LPCSTR key, int room)
{
    char text[kUidRoom];
    ReadStoreKey(name, key, "", text, std::min(room, kUidRoom));
    return ParseIdentifier(text);
}

}

// VLM_OK when the user exists (an explicit mailbox), VLM_ERR_USER otherwise, VLM_ERR_WRITE
// when the store could not be read at all (StoreOutOfReach): "no such user" would be a
// guess. Copies the first size bytes of the record, at most all 510; a null buffer or size 0
// asks only whether the user exists.
//
// The record is assembled on this call's stack, fresh for each call, so that no byte of
// an earlier user's record reaches this caller, and wiped before the call returns: the
// scrambler takes no key and is easily undone, so the stored form stays in the caller's
// copy alone.
WORD GetUserInfo(LPCSTR name, void* buffer, WORD size)
{
    if (!IsValidUserName(name))
        return VLM_ERR_USER;
    // Whether the user exists is all that is asked here: a user who does not gets no
    // proposal, which would look at the disk for a free directory name.
    const MailboxLookup lookup = LookUpMailbox(name, MailboxProposal::Skip);
    if (lookup.outcome != MailboxOutcome::Explicit)
        return StoreOutOfReach() ? VLM_ERR_WRITE : VLM_ERR_USER;
    // The record's field holds 260 characters: a longer mailbox is no mailbox of a user, and
    // a path cut short would name another directory.
    if (std::strlen(lookup.path) >= static_cast<size_t>(kMailBoxRoom))
        return VLM_ERR_USER;
    if (buffer == nullptr || size == 0)
        return VLM_OK;
    WipedRecord wiped;
    VLM_USERINFO& record = wiped.record;
    std::memcpy(record.MailBox, lookup.path, kMailBoxRoom - 1);
    record.MailBox[kMailBoxRoom - 1] = '\0';
    ReadStoredPassword(name, record.Password, kPasswordRoom);
    ReadStoreKey(name, "Comment", "", record.Comment, kCommentRoom);
    FindCanonicalName(name, record.Name, kNameRoom);
    record.Flags = SingleUserFlag(name);
    CountSessions(name, record);
    record.Uid = ReadIdentifier(name, "Uid", kUidRoom);
    record.Gid = ReadIdentifier(name, "Gid", kGidRoom);
    std::memcpy(buffer, &record, std::min<size_t>(size, sizeof record));
    return VLM_OK;
}

}
