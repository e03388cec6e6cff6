// Between the lock (state.cpp) and the desktop's state (security/desktop): which shared
// record State() names and which lock guards it, and the repair of a record that a process
// left half changed.
#pragma once

#include <pthread.h>

#include "security/state/state.h"

namespace vlm {

// The shared record that State() names and the lock around it: the one choice of where the
// state lives. lock nullptr: the process's own recursive mutex (a record of the process's
// own). A process that serves several desktops makes this choice for each request.
struct RecordInUse {
    LibraryState* record;
    pthread_mutex_t* lock;   // robust, process-shared, recursive
};
void UseRecord(const RecordInUse& place);

// The desktop's record and its lock from now on, for this process whose module handle of
// the library is `instance`.
void UseSharedRecord(LibraryState* record, pthread_mutex_t* lock, HINSTANCE instance);
// Back to a fresh record of the process's own (not started).
void UsePrivateRecord();

// Brings the record back to a consistent form after a process died holding the lock: the
// session list rebuilt from the slots in the order the sessions were added, counters and
// indices brought into range, texts terminated, in-progress flags of ended processes cleared.
void RepairState(LibraryState& state);

// Clears an in-progress flag whose owner process has ended (it died with its dialog open,
// when it did not hold the lock).
void ClearAbandonedDialogs(LibraryState& state);

}
