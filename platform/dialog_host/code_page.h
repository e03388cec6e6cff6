// The platform's texts are bytes of the Windows code page 1252; the toolkit's are UTF-8.
// Both conversions write into the caller's buffer, so that a password converted for
// sending stays in the locked memory it was typed into.
#pragma once

#include <cstddef>

namespace dlghost {

// Converts length bytes of code page 1252; returns the UTF-8 length, always terminated
// (the text is cut at a whole character when capacity is short).
size_t Cp1252ToUtf8(const char* text, size_t length, char* out, size_t capacity);

// Converts UTF-8 into *converted bytes, always terminated. False when a character is one
// that code page 1252 lacks or is malformed: nothing stands in for it (a '?' would make
// every such letter of a password the same one), and the text is not to be used.
bool Utf8ToCp1252(const char* text, size_t length, char* out, size_t capacity, size_t* converted);

// Whether code page 1252 has every character of a UTF-8 text: what an edit field takes.
bool Cp1252Takes(const char* text, size_t length);

}
