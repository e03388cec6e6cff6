// The copy engine's program-wide state: only one copy runs at a time. The routines that
// explode drives are handed it; it holds the files and the CRC register of the copy.
#pragma once

#include "platform/win16.h"

namespace inst::detail {

struct CopyEngineState {
    HFILE source;        // open while a copy runs
    HFILE destination;   // open while a copy runs
    DWORD crcRegister;   // running CRC-32 of the bytes written
    WORD shortWrite;     // set when a write put fewer bytes on disk than it was given
    WORD readFailed;     // set when a read of the source failed (ReadSourceBlock gives 0 then)
    WORD sourceDate;     // the source's DOS date
    WORD sourceTime;     // and time
};

CopyEngineState& TheCopyEngine();

}
