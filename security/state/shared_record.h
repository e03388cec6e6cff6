// Between the lock (state.cpp) and the desktop's state (security/desktop): where the
// record and its lock live, and the repair of a record that a process left half changed.
#pragma once

#include <pthread.h>

#include "security/state/state.h"

namespace vlm {

// Makes every later State() and LibraryLock use the shared record and its lock; the
// instance is this process's handle of the library, written into the record whenever this
// process takes the lock (a module handle means something only in its own process).
void UseSharedRecord(LibraryState* record, pthread_mutex_t* lock, HINSTANCE instance);
void UsePrivateRecord();

// Brings the record back to a consistent form after a process died holding the lock: the
// session list rebuilt from the slots in the order the sessions were added, counters and
// indices brought into range, texts terminated, dialog flags of ended processes cleared.
void RepairState(LibraryState& state);

// Clears a dialog in-progress flag whose owner process has ended (it died with its dialog
// open, when it did not hold the lock).
void ClearAbandonedDialogs(LibraryState& state);

}
