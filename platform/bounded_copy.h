// Copies of terminated texts into buffers of fixed size, the two ways this system makes
// them: cut to the room there is, or whole or not at all.
#pragma once

#include <cstddef>
#include <cstring>

namespace plat {

// Copies as much of text as fits in room - 1 bytes, then a terminator, and gives the
// number of characters copied. A null text copies as empty; with no room nothing is
// written. Text and target may overlap.
inline size_t CopyTruncated(char* target, size_t room, const char* text)
{
    if (room == 0)
        return 0;
    size_t length = text == nullptr ? 0 : strnlen(text, room - 1);
    if (length > 0)
        std::memmove(target, text, length);
    target[length] = '\0';
    return length;
}

// Copies text with its terminator when the whole of it fits in room; false, and the
// target untouched, when it does not.
inline bool CopyWhole(char* target, size_t room, const char* text)
{
    size_t length = std::strlen(text);
    if (length >= room)
        return false;
    std::memcpy(target, text, length + 1);
    return true;
}

}
