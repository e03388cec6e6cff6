// Texts in the library's fixed-size record fields, read and written within their bounds.
#pragma once

#include <cstring>
#include <string>

namespace vlmadm {

// The text of a field of `size` bytes, up to its terminator or the field's end.
inline std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Puts `text` and a terminator into a field of `size` bytes; false, leaving the field as it
// was, when the text does not fit (at most size - 1 characters) or holds a NUL.
inline bool SetFieldText(char* field, size_t size, const std::string& text)
{
    if (text.size() >= size || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

}
