// SetUserInfo: adds a user, changes a user's entry, or deletes a user with the user's
// mailbox directory. The checks run first, in their order, and nothing is written
// before the last of them has passed.
#include <cstdio>
#include <cstring>

#include "platform/bounded_copy.h"
#include "security/admin/mailbox_directory.h"
#include "security/audit/audit.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

constexpr WORD kMinRecordSize = VLM_USERINFO_SIZE_WITHOUT_IDS;
constexpr WORD kFullRecordSize = sizeof(VLM_USERINFO);   // 510: with the identifiers
constexpr WORD kUnsettledFlags = VLM_FLAG_UNSETTLED;     // must stay clear for a user who exists
constexpr size_t kMaxComment = 128;

size_t BoundedLength(const char* text, size_t room) { return strnlen(text, room); }

// The record's own checks, before anything is read or written. Returns 0 when the record may be stored.
WORD CheckRecord(const VLM_USERINFO* record, WORD recordSize, bool isNew)
{
    if (recordSize < kMinRecordSize)
        return VLM_ERR_ARGUMENT;
    // Nothing but a stored form is stored: any other value would make the store a damaged one.
    size_t password = BoundedLength(record->Password, sizeof record->Password);
    if (password != 0 && !IsStoredForm(record->Password, password))
        return VLM_ERR_PASSWORD;
    if (BoundedLength(record->Comment, sizeof record->Comment) > kMaxComment || BoundedLength(record->MailBox, sizeof record->MailBox) > static_cast<size_t>(kMaxDosPath))
        return VLM_ERR_ARGUMENT;
    if (!isNew && (record->Flags & kUnsettledFlags) != 0)
        return VLM_ERR_ARGUMENT;
    return VLM_OK;
}

// Posts WM_CLOSE to the windows of the user's other sessions, by the kind rule.
void CloseUserSessions(DWORD caller, LPCSTR name)
{
    for (SessionEntry* entry = NextSessionOfUser(name, nullptr); entry != nullptr;
         entry = NextSessionOfUser(name, entry)) {
        if (caller != 0 && entry->handle == caller)
            continue;
        CloseSessionWindow(entry);
    }
}

bool IsSingleUser(LPCSTR name)
{
    char single[kMaxUserName + 1];
    ReadStoreKey(kSysAdmin, kSingleUserKey, "", single, sizeof single);
    return single[0] != '\0' && SameUser(single, name);
}

// What a deletion did: whether the user's section went, and whether the single-user
// name, when it named him, went after it.
struct Deletion {
    bool removed;
    bool singleUserCleared;
};

// The section goes first: a deletion that did not reach the store is no deletion (on a
// file server that the workstation cannot reach, the user would still be there when it
// can again), and the single-user name of a user who is still there stays his. Only then
// is the name cleared, so that it never names a user who was deleted while it stays.
Deletion DeleteUser(DWORD session, LPCSTR name)
{
    CloseUserSessions(session, name);
    if (!RemoveUserEntry(name))
        return {false, false};
    if (!IsSingleUser(name))
        return {true, true};
    return {true, WriteStoreKey(kSysAdmin, kSingleUserKey, "") != FALSE};
}

// Creates the empty new-mail marker, read-only and hidden; fails when a read-only one
// is already there.
bool CreateNewMailMarker(LPCSTR mailbox)
{
    char path[kMaxDosPath + 16];
    if (std::snprintf(path, sizeof path, "%s%s", mailbox, kNewMailFileName) >= static_cast<int>(sizeof path))
        return false;
    HFILE file = HFILE_ERROR;
    if (_dos_creat(path, _A_RDONLY | _A_HIDDEN, &file) != 0)
        return false;
    _lclose(file);
    return true;
}

// The keys of the user's section that one add or change writes, gathered so that they
// reach the store in one write: the user is added whole or not at all, and a change is
// seen wholly or not at all.
class SectionChanges {
public:
    void Add(LPCSTR key, LPCSTR value)
    {
        if (count_ < kMaxChanges)
            changes_[count_++] = plat::ProfileKeyChange{key, value};
    }
    void AddIdentifier(LPCSTR key, DWORD value)
    {
        if (identifierCount_ >= kIdentifiers)
            return;
        char* text = identifiers_[identifierCount_++];
        std::snprintf(text, kIdentifierRoom, "0x%lX", static_cast<unsigned long>(value));
        Add(key, text);
    }
    // Nothing to write is a write that succeeds.
    bool Write(LPCSTR section) const { return count_ == 0 || WriteStoreKeys(section, changes_, count_) != 0; }
    // The keys, for the trail.
    void ListKeys(AuditFields& fields) const
    {
        for (int index = 0; index < count_; ++index)
            fields.Add(changes_[index].key);
    }

private:
    static constexpr int kMaxChanges = 6;        // MailBox, Comment, Password, Uid, Gid, SingleUserName
    static constexpr int kIdentifierRoom = 16;   // "0x" and 8 digits
    static constexpr int kIdentifiers = 2;       // Uid and Gid
    plat::ProfileKeyChange changes_[kMaxChanges] = {};
    int count_ = 0;
    char identifiers_[kIdentifiers][kIdentifierRoom] = {};
    int identifierCount_ = 0;
};

// The texts that differ from the current record, in their order, then the identifiers
// when the record has them.
void GatherChanges(const VLM_USERINFO* record, WORD recordSize, const VLM_USERINFO& current,
                   bool isNew, SectionChanges& changes)
{
    if (isNew || std::strcmp(record->MailBox, current.MailBox) != 0)
        changes.Add(kMailBoxKey, record->MailBox);
    if (isNew || std::strcmp(record->Comment, current.Comment) != 0)
        changes.Add("Comment", record->Comment);
    if (isNew || std::strcmp(record->Password, current.Password) != 0)
        changes.Add(kPasswordKey, record->Password);
    if (recordSize < kFullRecordSize)
        return;
    if (isNew || record->Uid != current.Uid)
        changes.AddIdentifier("Uid", record->Uid);
    if (isNew || record->Gid != current.Gid)
        changes.AddIdentifier("Gid", record->Gid);
}

// The single-user setting: the record's name when it asks for it, empty when the current
// record had it and this one does not; nothing when neither. The key lies in SYSADMIN's
// section, so for SYSADMIN itself it goes with the other changes.
LPCSTR SingleUserValue(const VLM_USERINFO* record, const VLM_USERINFO& current)
{
    if ((record->Flags & VLM_FLAG_SINGLE_USER) != 0)
        return record->Name;
    if ((current.Flags & VLM_FLAG_SINGLE_USER) != 0)
        return "";
    return nullptr;
}

// Removes the mailbox directory (ending with a backslash) that this call made, when the
// user's section could not be written: no user names it, and left there it would push the
// user's next attempt to the next free name. Only an empty directory goes; whatever was put
// into it meanwhile keeps it.
void TakeAwayMailbox(LPCSTR mailbox)
{
    char directory[kMaxDosPath + 2];
    plat::CopyTruncated(directory, sizeof directory, mailbox);
    const size_t length = std::strlen(directory);
    if (length > 0 && directory[length - 1] == '\\')
        directory[length - 1] = '\0';
    _rmdir(directory);
}

// The new-mail marker is made once the user's section is written: a failure to make it
// leaves the user as written, whole, and the trail tells of what was written.
WORD StoreUser(DWORD session, LPCSTR name, VLM_USERINFO* record, WORD recordSize,
               const VLM_USERINFO& current, bool isNew)
{
    plat::CopyTruncated(record->Name, sizeof record->Name, name);
    MailboxMade made = MailboxMade::Found;
    plat::DirectoryHold hold;   // until the section that names the directory is written
    if (PrepareMailboxDirectory(record, &made, &hold) != VLM_OK)
        return VLM_ERR_USER;
    SectionChanges changes;
    GatherChanges(record, recordSize, current, isNew, changes);
    LPCSTR single = SingleUserValue(record, current);
    const bool isSysAdmin = SameUser(name, kSysAdmin);
    if (single != nullptr && isSysAdmin)
        changes.Add(kSingleUserKey, single);
    if (!changes.Write(name)) {
        if (made == MailboxMade::Made)
            TakeAwayMailbox(record->MailBox);
        return VLM_ERR_WRITE;
    }
    hold.Recorded();
    AuditFields written;
    changes.ListKeys(written);
    WORD result = VLM_OK;
    if ((record->Flags & VLM_FLAG_NEW_MAIL) != 0 && !CreateNewMailMarker(record->MailBox))
        result = VLM_ERR_WRITE;
    else if (single != nullptr && !isSysAdmin && WriteStoreKey(kSysAdmin, kSingleUserKey, single))
        written.Add(kSingleUserKey);
    AuditUserStored(ActorOf(session), isNew ? name : current.Name, isNew, written, kPasswordKey);
    return result;
}

}

// A null record deletes the user. The caller's record gets the name and the mailbox
// directory as stored. A store that cannot serve (StoreUnreadable) is answered first, as the
// write it is: neither who may change it nor who is in it can be told from it.
WORD SetUserInfo(DWORD session, LPCSTR name, VLM_USERINFO* record, WORD recordSize)
{
    if (name == nullptr)
        name = "";
    if (StoreUnreadable())
        return VLM_ERR_WRITE;
    if (!AdministratorAllows(session, name)) {
        const AuditedChange change = record == nullptr ? AuditedChange::DeleteUser : AuditedChange::SetUser;
        AuditChangeRefused(change, ActorOf(session), name, VLM_ERR_PERMISSION);
        return VLM_ERR_PERMISSION;
    }
    // The name may lie in the caller's record (its Name field, as GetUserInfo filled it),
    // which this call rewrites: work on a copy. A name too long for one is no user name.
    char ownName[kMaxUserName + 2];
    size_t length = strnlen(name, sizeof ownName);
    if (length > static_cast<size_t>(kMaxUserName))
        return VLM_ERR_USER;
    std::memcpy(ownName, name, length + 1);
    name = ownName;
    // The current record holds the user's stored form: it is this call's, wiped at its end.
    WipedRecord wiped;
    VLM_USERINFO& current = wiped.record;
    const WORD found = GetUserInfo(name, &current, sizeof current);
    if (found == VLM_ERR_WRITE)
        return VLM_ERR_WRITE;
    const bool isNew = found != VLM_OK;
    if (isNew) {
        if (!IsValidUserName(name))
            return VLM_ERR_USER;
        current = VLM_USERINFO{};
    }
    if (record != nullptr) {
        WORD checked = CheckRecord(record, recordSize, isNew);
        if (checked != VLM_OK)
            return checked;
    }
    FlushAccessCache();
    if (record == nullptr) {
        const Deletion deletion = DeleteUser(session, name);
        if (deletion.removed && !isNew)
            AuditUserDeleted(ActorOf(session), current.Name);
        return deletion.removed && deletion.singleUserCleared ? VLM_OK : VLM_ERR_WRITE;
    }
    return StoreUser(session, name, record, recordSize, current, isNew);
}

}
