// What works on the whole session table: closing a session's window, Logout and
// EnumSessions.
#include "platform/win16.h"
#include "security/audit/audit.h"
#include "security/session/session.h"
#include "security/store/store_index.h"

namespace vlm {

// Asks the window of an ordinary or primary session to close; kept kinds and sessions
// without a window are left alone. Whether the post succeeds does not matter here.
void CloseSessionWindow(const SessionEntry* entry)
{
    if (entry == nullptr || IsKeptKind(entry->appKind) || entry->window == 0)
        return;
    PostMessage(entry->window, WM_CLOSE, 0, 0);
}

// 0 when the session was ended, 1 when no session has the handle. Ending a primary session
// first closes the windows of the same user's other sessions.
WORD Logout(DWORD handle)
{
    SessionEntry* session = FindSession(handle);
    if (session == nullptr)
        return VLM_ERR_USER;
    if (IsPrimaryKind(session->appKind)) {
        for (SessionEntry* other = NextSessionOfUser(session->userName, nullptr); other != nullptr;
             other = NextSessionOfUser(session->userName, other)) {
            if (other != session)
                CloseSessionWindow(other);
        }
    }
    AuditSessionEnded(*session, SessionEnd::Logout);
    RemoveSession(handle);
    return VLM_OK;
}

// Always 0. The callback may end or start sessions: the walk follows the handles the table
// held when it began, oldest first, and passes over every session that has ended meanwhile;
// sessions begun during the walk are not reported by it.
WORD EnumSessions(VLM_ENUMSESSIONSPROC callback, DWORD userData)
{
    if (callback == nullptr)
        return VLM_OK;
    RemoveSessionsOfEndedProcesses();
    DWORD handles[kSessionSlots];
    int count = 0;
    for (SessionEntry* entry = NextSession(nullptr); entry != nullptr && count < kSessionSlots;
         entry = NextSession(entry))
        handles[count++] = entry->handle;
    for (int index = 0; index < count; ++index) {
        const SessionEntry* entry = FindSession(handles[index]);
        if (entry == nullptr)
            continue;
        WORD goOn = callback(entry->userName, entry->appKind, entry->window.Value(), entry->handle,
                             entry->loginTime, userData);
        // The application's code ran with the lock held: the store may have changed under it.
        ForgetStoreLook();
        if (goOn == 0)
            break;
    }
    return VLM_OK;
}

}
