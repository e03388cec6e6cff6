// The administrator rule: who may change the entry of a user. Before SYSADMIN exists
// anyone may manage users (so that the first administrator can be set up); afterwards
// each user may manage his own entry and SYSADMIN every entry.
#include "security/session/session.h"
#include "security/store/store.h"

namespace vlm {

// True when the caller of the session (0: none) may change the entry of the user named.
bool AdministratorAllows(DWORD session, LPCSTR name)
{
    if (session == 0)
        return LookUpMailbox(kSysAdmin) != MailboxOutcome::Explicit;
    const SessionEntry* entry = FindSession(session);
    if (entry == nullptr)
        return false;
    if (SameUser(entry->userName, kSysAdmin))
        return true;
    return name != nullptr && SameUser(entry->userName, name);
}

}
