// How the reading functions fill a caller's buffer, by Windows' rules.
//
// A single value: at most size - 1 characters and a terminator; the return is the
// number of characters copied, so a cut value returns size - 1.
//
// A list (section names, or a section's keys): each name terminated, the list ended
// by one more terminator. When the whole list and its end do not fit with a byte to
// spare (Windows counts an exactly fitting list as cut, as Wine's tests record), the
// buffer holds the first size - 2 bytes of the list and two terminators, and the
// return is size - 2. Otherwise the return is the length of the list without its
// final terminator. An empty list is a single terminator and returns 0.
#pragma once

#include <string_view>

namespace plat::ini {

// `text` up to its first NUL byte: a name or value stops there, as it would in the C
// string handed out.
std::string_view UpToNul(std::string_view text);

// Copies `value` by the single-value rule. A buffer that is null or of size below 1
// is left alone and 0 returned.
int CopyValue(std::string_view value, char* buffer, int size);

// Fills a buffer with a list, one name at a time.
class ListWriter {
public:
    ListWriter(char* buffer, int size);
    void Add(std::string_view name);
    // Ends the list and returns the count by the list rule.
    int Finish();

private:
    void Put(char c);

    char* buffer_;      // the caller's buffer, or null when unusable
    size_t capacity_;   // bytes the names may take: size - 2
    size_t written_;    // bytes of the list so far (counted past capacity_ too)
    int size_;          // the caller's size
};

}
