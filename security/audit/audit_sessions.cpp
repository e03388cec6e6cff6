// The trail of sessions, logins and password checks.
//
//   session opened: user="JSmith" kind=3 settled=named session=5
//   session ended: user="JSmith" kind=3 session=5 reason=logout
//   session ended: user="JSmith" kind=1 session=6 reason=process-ended pid=4242
//   login failed: name="jsmith" kind=3 result=2 step=call
//   login failed: name="jsmith" result=2 step=dialog retries-left=2
//   password check failed: name="jsmith" result=2
//   password change failed: user="JSmith" result=2 reason=wrong-old-password
#include "security/audit/audit.h"
#include "security/audit/audit_line.h"

namespace vlm {

namespace {

LPCSTR SettledWord(LoginSettled settled)
{
    switch (settled) {
    case LoginSettled::Named:
        return "named";
    case LoginSettled::SingleUser:
        return "single-user";
    case LoginSettled::Primary:
        return "primary";
    case LoginSettled::Dialog:
        return "dialog";
    }
    return "unknown";
}

}

void AuditSessionOpened(const SessionEntry& session, LoginSettled settled)
{
    AuditLine("session opened")
        .Name("user", session.userName)
        .Number("kind", session.appKind)
        .Word("settled", SettledWord(settled))
        .Number("session", session.handle)
        .Send(EVENTLOG_INFORMATION_TYPE);
}

void AuditSessionEnded(const SessionEntry& session, SessionEnd reason)
{
    AuditLine line("session ended");
    line.Name("user", session.userName).Number("kind", session.appKind).Number("session", session.handle);
    if (reason == SessionEnd::Logout) {
        line.Word("reason", "logout");
    } else {
        line.Word("reason", "process-ended");
        line.Number("pid", static_cast<unsigned long>(session.ownerPid));
    }
    line.Send(EVENTLOG_INFORMATION_TYPE);
}

// The table's own links, oldest first, walked without the library's state: the table is
// not yet the one in use. A walk longer than the table has slots is a damaged list.
void AuditSessionsLeftBehind(const SessionTable& table)
{
    if (table.last < 0 || table.last >= kSessionSlots)
        return;
    int16_t slot = table.slots[table.last].next;
    for (int visited = 0; visited < kSessionSlots && slot >= 0 && slot < kSessionSlots; ++visited) {
        SessionEntry entry = table.slots[slot];
        entry.userName[sizeof entry.userName - 1] = '\0';
        AuditSessionEnded(entry, SessionEnd::ProcessEnded);
        if (slot == table.last)
            return;
        slot = table.slots[slot].next;
    }
}

void AuditLoginFailed(LPCSTR name, WORD appKind, WORD result, LoginStep step)
{
    AuditLine("login failed")
        .Name("name", name)
        .Number("kind", appKind)
        .Number("result", result)
        .Word("step", step == LoginStep::Call ? "call" : "dialog")
        .Send(EVENTLOG_AUDIT_FAILURE);
}

void AuditLoginAttemptFailed(LPCSTR typedName, WORD result, int retriesLeft)
{
    AuditLine("login failed")
        .Name("name", typedName)
        .Number("result", result)
        .Word("step", "dialog")
        .Number("retries-left", retriesLeft < 0 ? 0 : static_cast<unsigned long>(retriesLeft))
        .Send(EVENTLOG_AUDIT_FAILURE);
}

void AuditPasswordCheckFailed(LPCSTR name, WORD result)
{
    AuditLine("password check failed")
        .Name("name", name)
        .Number("result", result)
        .Send(EVENTLOG_AUDIT_FAILURE);
}

void AuditOldPasswordWrong(LPCSTR userName)
{
    AuditLine("password change failed")
        .Name("user", userName)
        .Number("result", VLM_ERR_PASSWORD)
        .Word("reason", "wrong-old-password")
        .Send(EVENTLOG_AUDIT_FAILURE);
}

}
