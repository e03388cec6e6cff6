// The platform's texts are bytes of the Windows code page 1252; the toolkit's are UTF-8.
// Both conversions write into the caller's buffer, so that a password converted for
// sending stays in the locked memory it was typed into.
#pragma once

#include <cstddef>

namespace dlghost {

// Converts length bytes of code page 1252; returns the UTF-8 length, always terminated
// (the text is cut at a whole character when capacity is short).
size_t Cp1252ToUtf8(const char* text, size_t length, char* out, size_t capacity);

// Converts UTF-8; a character that code page 1252 lacks becomes '?'. Returns the length,
// always terminated.
size_t Utf8ToCp1252(const char* text, size_t length, char* out, size_t capacity);

}
