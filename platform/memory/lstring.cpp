// KERNEL's string functions.
#include "platform/memory/lstring.h"

#include <cstring>

namespace {

// The copying calls return the destination pointer they were given, and the comparisons put "" in
// place of null. Folding is limited to A to Z and ignores the locale; the unsigned result makes
// bytes above 127 sort after ASCII.
unsigned char Folded(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}

int lstrlen(LPCSTR text)
{
    return text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size)
{
    if (destination == nullptr || size <= 0)
        return destination;
    // With size 4, "abcdef" is stored as "abc" and a terminator; size 1 stores the terminator
    // alone.
    int count = 0;
    if (source != nullptr)
        while (count < size - 1 && source[count] != '\0') {
            destination[count] = source[count];
            ++count;
        }
    destination[count] = '\0';
    return destination;
}

LPSTR lstrcpy(LPSTR destination, LPCSTR source)
{
    if (destination == nullptr)
        return destination;
    if (source == nullptr) {
        destination[0] = '\0';
        return destination;
    }
    // The ranges may overlap, as when a text is shifted within its own buffer.
    std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

LPSTR lstrcat(LPSTR destination, LPCSTR source)
{
    if (destination == nullptr || source == nullptr)
        return destination;
    // Both lengths are taken before bytes move, so appending "ab" to itself gives "abab".
    std::memmove(destination + std::strlen(destination), source, std::strlen(source) + 1);
    return destination;
}

int lstrcmp(LPCSTR first, LPCSTR second)
{
    return std::strcmp(first != nullptr ? first : "", second != nullptr ? second : "");
}

int lstrcmpi(LPCSTR first, LPCSTR second)
{
    const char* a = first != nullptr ? first : "";
    const char* b = second != nullptr ? second : "";
    for (;; ++a, ++b) {
        int difference = Folded(*a) - Folded(*b);
        // A zero difference means both bytes match, so testing one for the terminator is enough.
        if (difference != 0 || *a == '\0')
            return difference;
    }
}
