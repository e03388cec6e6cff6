// USER's formatter, wsprintf and wvsprintf, with Windows' rules rather than C's.
//
// A conversion is %[-][#][0][width][.precision][h|l]type:
//   - left-aligns in the width; 0 pads numbers with zeros; # puts 0x or 0X before a
//   hexadecimal number that is not 0; precision is the least number of digits of a number
//   and the most characters taken from a text.
//   Types: s (a text; nullptr prints "(null)"), c (a character), d and i (signed),
//   u (unsigned), x and X (hexadecimal in lower or upper case); %% is a percent sign.
//   Without l, a number is the 16-bit quantity of Windows 3.1: the argument is an int and
//   only its low 16 bits count (70000 prints as 4464 with %u). With l it is 32 bits and
//   the argument is a long (pass LONG and DWORD values cast to long or unsigned long).
//   h asks for 16 bits, which is the default anyway. An unknown type prints as itself.
// The output is at most 1023 characters and a terminator, the 1024 bytes that Windows
// promises its callers' buffers hold; the result is the number of characters stored.
#pragma once

#include <cstdarg>

#include "platform/types.h"

inline constexpr int WSPRINTF_LIMIT = 1024;   // bytes written at most, terminator included

int wvsprintf(LPSTR buffer, LPCSTR format, va_list arguments);
int wsprintf(LPSTR buffer, LPCSTR format, ...);
