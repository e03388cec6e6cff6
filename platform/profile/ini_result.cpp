/*
 * Puts one value or a series of names into a caller's buffer as NUL-terminated text, cutting what
 * does not fit. Both kinds stop a string at its first NUL. A list needs its Add calls first and
 * then Finish, which writes the end and works out the count.
 */
#include "platform/profile/ini_result.h"

#include <cstring>

namespace plat::ini {

std::string_view UpToNul(std::string_view text)
{
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul == nullptr ? text
                          : text.substr(0, static_cast<const char*>(nul) - text.data());
}

int CopyValue(std::string_view value, char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    value = UpToNul(value);
    const size_t count = value.size() < static_cast<size_t>(size - 1)
                             ? value.size()
                             : static_cast<size_t>(size - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

ListWriter::ListWriter(char* buffer, int size)
    : buffer_(size >= 1 ? buffer : nullptr),
      capacity_(size >= 2 ? static_cast<size_t>(size - 2) : 0),
      written_(0),
      size_(size)
{
}

void ListWriter::Put(char c)
{
    if (buffer_ != nullptr && written_ < capacity_)
        buffer_[written_] = c;
    // Bytes that were not stored are counted too, which is how Finish knows the list was cut.
    ++written_;
}

void ListWriter::Add(std::string_view name)
{
    name = UpToNul(name);
    if (name.empty())
        return;   // an empty name would end the list early
    for (char c : name)
        Put(c);
    Put('\0');
}

int ListWriter::Finish()
{
    if (buffer_ == nullptr)
        return 0;
    if (size_ == 1) {
        buffer_[0] = '\0';
        return 0;
    }
    // Names "ab" and "cd" take 6 bytes: size 8 holds them and returns 6, size 7 cuts them and
    // returns 5.
    if (written_ <= capacity_) {
        buffer_[written_] = '\0';
        return static_cast<int>(written_);
    }
    buffer_[capacity_] = '\0';
    buffer_[capacity_ + 1] = '\0';
    return static_cast<int>(capacity_);
}

}
