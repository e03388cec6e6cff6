// Sessions whose processes have ended.
//
// A session belongs to the process that opened it: the library's state is shared by the
// processes of one desktop, and a process that dies (killed, or ended without logging out)
// cannot end its sessions. Left in the table they would fill it, so that no one could log in
// until every process of the desktop had left, and a dead primary session would go on
// deciding whose login an ordinary application gets. So the library removes them wherever it
// finds their process gone, as the dead process's Logout would have: a primary session's
// removal asks the windows of the same user's other sessions to close, but no message goes
// to a window of an ended process (its handle may already be another window's).
#include <unistd.h>

#include "platform/shared/shared.h"
#include "security/audit/audit.h"
#include "security/session/session.h"

namespace vlm {

namespace {

// Whether each process met lives, asked once a process for one pass over the table.
class ProcessesMet {
public:
    bool Alive(int32_t pid)
    {
        if (pid == self_)
            return true;
        for (int i = 0; i < count_; ++i) {
            if (pids_[i] == pid)
                return alive_[i];
        }
        const bool alive = plat::shared::ProcessAlive(pid);
        if (count_ < kSessionSlots) {
            pids_[count_] = pid;
            alive_[count_] = alive;
            ++count_;
        }
        return alive;
    }

private:
    int32_t self_ = static_cast<int32_t>(getpid());
    int32_t pids_[kSessionSlots] = {};
    bool alive_[kSessionSlots] = {};
    int count_ = 0;
};

// Logout's closing of windows for a primary session that has ended: the same user's other
// sessions whose processes live.
void CloseWindowsAfter(const SessionEntry& ended, ProcessesMet& processes)
{
    if (!IsPrimaryKind(ended.appKind))
        return;
    for (SessionEntry* other = NextSessionOfUser(ended.userName, nullptr); other != nullptr;
         other = NextSessionOfUser(ended.userName, other)) {
        if (other != &ended && processes.Alive(other->ownerPid))
            CloseSessionWindow(other);
    }
}

}

void RemoveSessionsOfEndedProcesses()
{
    ProcessesMet processes;
    DWORD ended[kSessionSlots];
    int count = 0;
    for (SessionEntry* entry = NextSession(nullptr); entry != nullptr; entry = NextSession(entry)) {
        if (!processes.Alive(entry->ownerPid))
            ended[count++] = entry->handle;
    }
    for (int i = 0; i < count; ++i) {
        SessionEntry* entry = FindSession(ended[i]);
        if (entry == nullptr)
            continue;
        CloseWindowsAfter(*entry, processes);
        AuditSessionEnded(*entry, SessionEnd::ProcessEnded);
        RemoveSession(ended[i]);
    }
}

}
