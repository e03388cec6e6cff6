// File streams for explode and implode. Their callbacks take no context, so the files
// they work on are held here, one pair at a time.
#pragma once

#include <cstdio>

#include "platform/types.h"

namespace vlmdcl {

// Directs the read routine to input and the write routine to output (either may be
// null), and clears the error flags.
void SetStreams(std::FILE* input, std::FILE* output);

UINT ReadInput(char* buffer, UINT* size);
UINT WriteOutput(char* buffer, UINT* size);

// True when a read or a write failed since SetStreams.
bool ReadFailed();
bool WriteFailed();

}  // namespace vlmdcl
