// The trail of changes: users, passwords, rights, the mailbox root and other users'
// profile records, and the changes that were refused. Each line names who acted: the
// user of the caller's session, or - for a call without one (allowed only while the
// store has no SYSADMIN).
//
//   user added: user="BOB" by="SYSADMIN" session=1
//   user changed: user="BOB" fields=Comment,MailBox by="SYSADMIN" session=1
//   password changed: user="BOB" by="BOB" session=3
//   user deleted: user="BOB" by="SYSADMIN" session=1
//   rights set: user="BOB" path="C:\MAIL\BOB" rights=RM by="SYSADMIN" session=1
//   rights removed: user="BOB" path="C:\MAIL\BOB" by="SYSADMIN" session=1
//   mailbox root set: root="D:\MAIL\" previous="C:\MAIL\" by=- session=0
//   mailbox root removed: root="C:\MAIL\" by="SYSADMIN" session=1
//   profile record changed: user="BOB" fields=RealName,Title by="SYSADMIN" session=1
//   change refused: change=set-user user="ALICE" result=3 by="BOB" session=3
//   change refused: change=set-mailbox-root root="D:\MAIL" result=1 by="BOB" session=3
#include <cstring>

#include "security/audit/audit.h"
#include "security/audit/audit_line.h"
#include "security/session/session.h"
#include "security/store/store.h"

namespace vlm {

namespace {

// Room for every key of a user's section or profile record, joined by commas.
constexpr int kFieldListRoom = 256;

LPCSTR ChangeWord(AuditedChange change)
{
    switch (change) {
    case AuditedChange::SetUser:
        return "set-user";
    case AuditedChange::DeleteUser:
        return "delete-user";
    case AuditedChange::SetRights:
        return "set-rights";
    case AuditedChange::SetMailboxRoot:
        return "set-mailbox-root";
    case AuditedChange::SetProfileRecord:
        return "set-profile-record";
    }
    return "unknown";
}

// Whether the session's user is the user named: a change of his own.
bool ActsForHimself(DWORD session, LPCSTR user)
{
    const SessionEntry* entry = session == 0 ? nullptr : FindSession(session);
    return entry != nullptr && user != nullptr && SameUser(entry->userName, user);
}

}

void AuditFields::Add(LPCSTR key)
{
    if (key != nullptr && count_ < kMaxFields && !Has(key))
        keys_[count_++] = key;
}

bool AuditFields::Has(LPCSTR key) const
{
    for (int index = 0; index < count_; ++index) {
        if (std::strcmp(keys_[index], key) == 0)
            return true;
    }
    return false;
}

void AuditFields::Join(LPSTR out, int size, LPCSTR except) const
{
    if (out == nullptr || size <= 0)
        return;
    out[0] = '\0';
    size_t length = 0;
    for (int index = 0; index < count_; ++index) {
        if (except != nullptr && std::strcmp(keys_[index], except) == 0)
            continue;
        const size_t key = std::strlen(keys_[index]);
        const size_t separator = length == 0 ? 0 : 1;
        if (length + separator + key >= static_cast<size_t>(size))
            break;
        if (separator != 0)
            out[length++] = ',';
        std::memcpy(out + length, keys_[index], key + 1);
        length += key;
    }
}

void AuditUserStored(DWORD session, LPCSTR name, bool isNew, const AuditFields& written)
{
    if (isNew) {
        AuditLine("user added").Name("user", name).Actor(session).Send(EVENTLOG_AUDIT_SUCCESS);
        return;
    }
    if (written.Has(kPasswordKey))
        AuditLine("password changed").Name("user", name).Actor(session).Send(EVENTLOG_AUDIT_SUCCESS);
    char fields[kFieldListRoom];
    written.Join(fields, sizeof fields, kPasswordKey);
    if (fields[0] != '\0') {
        AuditLine("user changed")
            .Name("user", name)
            .Word("fields", fields)
            .Actor(session)
            .Send(EVENTLOG_AUDIT_SUCCESS);
    }
}

void AuditUserDeleted(DWORD session, LPCSTR name)
{
    AuditLine("user deleted").Name("user", name).Actor(session).Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditRightsSet(DWORD session, LPCSTR user, LPCSTR path, LPCSTR letters)
{
    AuditLine line(letters != nullptr ? "rights set" : "rights removed");
    line.Name("user", user).Path("path", path);
    if (letters != nullptr)
        line.Word("rights", letters);
    line.Actor(session).Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditRootSet(DWORD session, LPCSTR root, LPCSTR previous)
{
    AuditLine("mailbox root set")
        .Path("root", root)
        .Path("previous", previous != nullptr && previous[0] != '\0' ? previous : nullptr)
        .Actor(session)
        .Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditRootRemoved(DWORD session, LPCSTR root)
{
    AuditLine("mailbox root removed").Path("root", root).Actor(session).Send(EVENTLOG_AUDIT_SUCCESS);
}

// A user's own directory information is his to keep: only another's hand is written down.
void AuditProfileRecordStored(DWORD session, LPCSTR user, const AuditFields& written)
{
    if (written.Count() == 0 || ActsForHimself(session, user))
        return;
    char fields[kFieldListRoom];
    written.Join(fields, sizeof fields);
    AuditLine("profile record changed")
        .Name("user", user)
        .Word("fields", fields)
        .Actor(session)
        .Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditChangeRefused(AuditedChange change, DWORD session, LPCSTR name, WORD result)
{
    AuditLine line("change refused");
    line.Word("change", ChangeWord(change));
    if (change == AuditedChange::SetMailboxRoot)
        line.Path("root", name);
    else
        line.Name("user", name);
    line.Number("result", result).Actor(session).Send(EVENTLOG_AUDIT_FAILURE);
}

}
