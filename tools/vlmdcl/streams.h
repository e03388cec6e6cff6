// File streams for explode and implode: the pair of files of one run, handed to the read
// and write routines as their context.
#pragma once

#include <cstdio>

#include "platform/types.h"

namespace vlmdcl {

struct Streams {
    std::FILE* input = nullptr;    // read by ReadInput; null reads as empty
    std::FILE* output = nullptr;   // written by WriteOutput; null takes nothing
    bool readFailed = false;       // a read failed: explode and implode took it as the end
    bool writeFailed = false;      // a write put fewer bytes than it was given
};

// The routines of explode and implode, on the Streams that `streams` points to.
UINT ReadInput(char* buffer, UINT* size, void* streams);
UINT WriteOutput(char* buffer, UINT* size, void* streams);

}   // namespace vlmdcl
