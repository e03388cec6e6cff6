// The administrator rule: who may change the entry of a user. Before SYSADMIN exists
// anyone may manage users (so that the first administrator can be set up); afterwards
// each user may manage his own entry and SYSADMIN every entry.
#include "security/admin/admin.h"
#include "security/store/store_index.h"

namespace vlm {

// A store that cannot serve (StoreUnreadable) names no SYSADMIN, but that does not say that
// there is none: the file that was the store may hold one. A damaged store (StoreDamage)
// may have lost him, or his password, the same way. Nobody is an administrator by either.
bool NoAdministratorYet()
{
    return !StoreUnreadable() && CurrentStoreDamage() == StoreDamage::None && LookUpMailbox(kSysAdmin, MailboxProposal::Skip).outcome != MailboxOutcome::Explicit;
}

// True when the caller of the session (0: none) may change the entry of the user named.
bool AdministratorAllows(DWORD session, LPCSTR name)
{
    if (session == 0)
        return NoAdministratorYet();
    const SessionEntry* entry = FindSession(session);
    if (entry == nullptr)
        return false;
    if (SameUser(entry->userName, kSysAdmin))
        return true;
    return name != nullptr && SameUser(entry->userName, name);
}

}
