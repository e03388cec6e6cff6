// The registry of the processes attached to a segment, and the test of whether one lives.
#include "platform/shared/shared.h"

#include <signal.h>

#include <cerrno>

namespace plat::shared {

bool ProcessAlive(pid_t pid)
{
    // To kill, 0 or a negative pid means a process group, not one process.
    if (pid <= 0)
        return false;
    // Signal 0 only probes: EPERM still means the process exists.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

void PruneDeadProcesses(AttachRegistry& registry)
{
    for (int32_t& pid : registry.pids)
        if (pid != 0 && !ProcessAlive(pid))
            pid = 0;
}

bool AddProcess(AttachRegistry& registry, pid_t pid)
{
    // Searched in full before a place is taken, since holes can precede a match: adding 42 to {0,
    // 42} must not give {42, 42}, which CountProcesses would count twice.
    for (int32_t& place : registry.pids)
        if (place == pid)
            return true;
    for (int32_t& place : registry.pids) {
        if (place == 0) {
            place = pid;
            return true;
        }
    }
    return false;
}

void RemoveProcess(AttachRegistry& registry, pid_t pid)
{
    // Leaves a hole that AddProcess can fill; the other entries don't move.
    for (int32_t& place : registry.pids)
        if (place == pid)
            place = 0;
}

int CountProcesses(const AttachRegistry& registry)
{
    int count = 0;
    for (int32_t pid : registry.pids)
        if (pid != 0)
            ++count;
    return count;
}

}
