// The text of one event (see event_text.h).
#include "platform/log/event_text.h"

#include <cstring>

namespace plat {

namespace {

constexpr char kCutMark[] = "...";
constexpr size_t kCutMarkLength = sizeof kCutMark - 1;
// Room kept free for the cut mark, so that a text that does not fit still says so.
constexpr size_t kUsable = EventText::kRoom - 1 - kCutMarkLength;

constexpr unsigned char kQuote = '"';
constexpr unsigned char kBackslash = '\\';

}

void FormatEscapedByte(unsigned char byte, char (&out)[4])
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kDigits[byte >> 4];
    out[3] = kDigits[byte & 0x0F];
}

// Only the part in use is ever written or read: the room is not cleared.
EventText::EventText(LPCSTR what) : length_(0), full_(false)
{
    text_[0] = '\0';
    Append(what, std::strlen(what));
    Append(":", 1);
}

// Appends the bytes whole, or marks the text full and appends nothing more.
void EventText::Append(const char* bytes, size_t count)
{
    if (full_)
        return;
    if (count > kUsable - length_) {
        full_ = true;
        std::memcpy(text_ + length_, kCutMark, kCutMarkLength);
        length_ += kCutMarkLength;
        text_[length_] = '\0';
        return;
    }
    std::memcpy(text_ + length_, bytes, count);
    length_ += count;
    text_[length_] = '\0';
}

// Plain bytes may be cut anywhere: as many as fit, then the mark.
void EventText::AppendPlain(const char* bytes, size_t count)
{
    if (full_)
        return;
    const size_t fits = count > kUsable - length_ ? kUsable - length_ : count;
    Append(bytes, fits);
    if (fits < count)
        Append(bytes + fits, count - fits);   // does not fit: the mark
}

void EventText::AppendByte(unsigned char byte)
{
    const char character = static_cast<char>(byte);
    Append(&character, 1);
}

void EventText::AppendEscaped(unsigned char byte)
{
    char escaped[4];
    FormatEscapedByte(byte, escaped);
    Append(escaped, sizeof escaped);
}

void EventText::StartPair(LPCSTR key)
{
    Append(" ", 1);
    Append(key, std::strlen(key));
    Append("=", 1);
}

EventText& EventText::Word(LPCSTR key, LPCSTR word)
{
    StartPair(key);
    if (word == nullptr || word[0] == '\0') {
        Append("-", 1);
        return *this;
    }
    const size_t length = std::strlen(word);
    size_t plain = 0;   // start of the bytes not yet appended, all written as they are
    for (size_t index = 0; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(word[index]);
        if (IsPrintableLogByte(byte) && byte != ' ' && byte != kQuote)
            continue;
        AppendPlain(word + plain, index - plain);
        AppendEscaped(byte);
        plain = index + 1;
    }
    AppendPlain(word + plain, length - plain);
    return *this;
}

EventText& EventText::Text(LPCSTR key, LPCSTR text, size_t limit)
{
    StartPair(key);
    if (text == nullptr) {
        Append("-", 1);
        return *this;
    }
    const size_t length = strnlen(text, limit + 1);
    const size_t shown = length > limit ? limit : length;
    AppendByte(kQuote);
    size_t plain = 0;   // start of the bytes not yet appended, all written as they are
    for (size_t index = 0; index < shown; ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        // A backslash before an x would read as the start of an escape.
        const bool startsEscape = byte == kBackslash && index + 1 < shown && text[index + 1] == 'x';
        if (IsPrintableLogByte(byte) && byte != kQuote && !startsEscape)
            continue;
        AppendPlain(text + plain, index - plain);
        AppendEscaped(byte);
        plain = index + 1;
    }
    AppendPlain(text + plain, shown - plain);
    AppendByte(kQuote);
    if (length > limit)
        Append(kCutMark, kCutMarkLength);
    return *this;
}

EventText& EventText::Number(LPCSTR key, unsigned long value)
{
    StartPair(key);
    char digits[24];
    size_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    Append(digits + start, sizeof digits - start);
    return *this;
}

}
