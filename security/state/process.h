// What the library keeps for one process: it means something only in that process, or is
// that process's own reading of what the desktop shares. It lives in the process, never in
// shared memory, and is reached under the library lock like the shared record.
#pragma once

#include <cstdint>

#include "include/vlmdef.h"
#include "platform/types.h"

namespace vlm {

struct LibraryState;

inline constexpr int kTextBufferSize = 128;

struct ProcessContext {
    HINSTANCE instance;                 // this process's module handle of the library
    char textBuffer[kTextBufferSize];   // the latest text of LoadText
    // The mailbox root and the store path as the frame read them from WIN.INI, and for
    // which shared record and root generation it read them.
    char mailboxRoot[VLM_PATH_SIZE];     // at most 260 characters; empty = not configured
    char storePath[VLM_PATH_SIZE + 1];   // at most 261 characters: mailbox root + "VLMSECUR.INI"; empty without a root
    const LibraryState* rootRecord;      // nullptr: not read yet
    uint32_t rootGeneration;
};

// The context of this process. Call only with the lock held.
ProcessContext& Process();

}
