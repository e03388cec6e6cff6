// KERNEL's string functions. A null text reads as empty, and a null destination is left
// alone, as Windows guards these calls.
#pragma once

#include "platform/types.h"

// Length of a text, 0 for nullptr.
int lstrlen(LPCSTR text);
// Copies at most size - 1 characters and a terminator (nothing when size is 0 or less);
// returns the destination.
LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size);
// Unbounded copy and append, for callers that have checked the room themselves.
LPSTR lstrcpy(LPSTR destination, LPCSTR source);
LPSTR lstrcat(LPSTR destination, LPCSTR source);
// Byte-wise comparison; lstrcmpi folds ASCII letters first. Negative, 0 or positive.
int lstrcmp(LPCSTR first, LPCSTR second);
int lstrcmpi(LPCSTR first, LPCSTR second);
