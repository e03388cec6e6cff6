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

#include "platform/win16.h"
#include "security/audit/audit.h"
#include "security/audit/audit_line.h"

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
bool ActsForHimself(const AuditActor& actor, LPCSTR user)
{
    return actor.user != nullptr && user != nullptr && lstrcmpi(actor.user, user) == 0;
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

void AuditUserStored(const AuditActor& actor, LPCSTR name, bool isNew, const AuditFields& written,
                     LPCSTR passwordKey)
{
    if (isNew) {
        AuditLine("user added")
            .Name("user", name)
            .Actor(actor.session, actor.user)
            .Send(EVENTLOG_AUDIT_SUCCESS);
        return;
    }
    if (written.Has(passwordKey)) {
        AuditLine("password changed")
            .Name("user", name)
            .Actor(actor.session, actor.user)
            .Send(EVENTLOG_AUDIT_SUCCESS);
    }
    char fields[kFieldListRoom];
    written.Join(fields, sizeof fields, passwordKey);
    if (fields[0] != '\0') {
        AuditLine("user changed")
            .Name("user", name)
            .Word("fields", fields)
            .Actor(actor.session, actor.user)
            .Send(EVENTLOG_AUDIT_SUCCESS);
    }
}

void AuditUserDeleted(const AuditActor& actor, LPCSTR name)
{
    AuditLine("user deleted")
        .Name("user", name)
        .Actor(actor.session, actor.user)
        .Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditRightsSet(const AuditActor& actor, LPCSTR user, LPCSTR path, LPCSTR letters)
{
    AuditLine line(letters != nullptr ? "rights set" : "rights removed");
    line.Name("user", user).Path("path", path);
    if (letters != nullptr)
        line.Word("rights", letters);
    line.Actor(actor.session, actor.user).Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditRootSet(const AuditActor& actor, LPCSTR root, LPCSTR previous)
{
    AuditLine("mailbox root set")
        .Path("root", root)
        .Path("previous", previous != nullptr && previous[0] != '\0' ? previous : nullptr)
        .Actor(actor.session, actor.user)
        .Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditRootRemoved(const AuditActor& actor, LPCSTR root)
{
    AuditLine("mailbox root removed")
        .Path("root", root)
        .Actor(actor.session, actor.user)
        .Send(EVENTLOG_AUDIT_SUCCESS);
}

// A user's own directory information is his to keep: only another's hand is written down.
void AuditProfileRecordStored(const AuditActor& actor, LPCSTR user, const AuditFields& written)
{
    if (written.Count() == 0 || ActsForHimself(actor, user))
        return;
    char fields[kFieldListRoom];
    written.Join(fields, sizeof fields);
    AuditLine("profile record changed")
        .Name("user", user)
        .Word("fields", fields)
        .Actor(actor.session, actor.user)
        .Send(EVENTLOG_AUDIT_SUCCESS);
}

void AuditChangeRefused(AuditedChange change, const AuditActor& actor, LPCSTR name, WORD result)
{
    AuditLine line("change refused");
    line.Word("change", ChangeWord(change));
    if (change == AuditedChange::SetMailboxRoot)
        line.Path("root", name);
    else
        line.Name("user", name);
    line.Number("result", result).Actor(actor.session, actor.user).Send(EVENTLOG_AUDIT_FAILURE);
}

}
