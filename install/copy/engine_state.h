// The copy engine's program-wide state. Only one copy runs at a time: explode's read and
// write routines take no context, so they find the files and the CRC register here.
#pragma once

#include "platform/win16.h"

namespace inst::detail {

struct CopyEngineState {
    HFILE source;         // open while a copy runs
    HFILE destination;    // open while a copy runs
    DWORD crcRegister;    // running CRC-32 of the bytes written
    WORD shortWrite;      // set when a write put fewer bytes on disk than it was given
    WORD readFailed;      // set when a read of the source failed (ReadSourceBlock gives 0 then)
    WORD sourceDate;      // the source's DOS date
    WORD sourceTime;      // and time
};

CopyEngineState& TheCopyEngine();

}
