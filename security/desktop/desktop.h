// One library for the whole desktop: the state record in memory shared by every process of
// a prefix and user that has the library loaded, under one robust process-shared lock.
//
// The first process to load the library makes and starts the shared state (it reads the
// mailbox root); later ones map it and see what it holds. Sessions stay until Logout while
// any process has the library loaded; once every process attached has gone, the next load
// starts afresh, as a new load of the library did. A process that dies holding the lock
// does not block the others: the next one to take the lock repairs the record. A setting
// keeps the state within the process instead (docs/desktop.md).
#pragma once

#include "security/state/shared_record.h"

namespace vlm {

// Whether this process should share the state: VLM_SHARED_STATE=0 in the environment, or
// else SharedState=0 in section [Platform] of WIN.INI, keeps it within the process.
bool StateSharingWanted();

// Maps the desktop's state and uses it from now on. When no live process had it, the state
// is set to that of a freshly loaded library and started with LibraryStart(instance);
// otherwise it is used as it is. False, with the process-private state still in use, when
// the segment cannot be had.
bool JoinDesktopState(HINSTANCE instance);

// Detaches this process and goes back to a private state (a fresh one, not started); the
// last process to leave removes the segment.
void LeaveDesktopState();

bool DesktopStateJoined();

}
