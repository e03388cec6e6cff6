// The text of one event (see event_text.h).
#include "platform/log/event_text.h"

#include <cstdio>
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

EventText::EventText(LPCSTR what) : text_{}, length_(0), full_(false)
{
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
    for (const char* at = word; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (IsPrintableLogByte(byte) && byte != ' ' && byte != kQuote)
            AppendByte(byte);
        else
            AppendEscaped(byte);
    }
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
    for (size_t index = 0; index < shown; ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        // A backslash before an x would read as the start of an escape.
        const bool startsEscape = byte == kBackslash && index + 1 < shown && text[index + 1] == 'x';
        if (!IsPrintableLogByte(byte) || byte == kQuote || startsEscape)
            AppendEscaped(byte);
        else
            AppendByte(byte);
    }
    AppendByte(kQuote);
    if (length > limit)
        Append(kCutMark, kCutMarkLength);
    return *this;
}

EventText& EventText::Number(LPCSTR key, unsigned long value)
{
    StartPair(key);
    char digits[24];
    const int count = std::snprintf(digits, sizeof digits, "%lu", value);
    Append(digits, static_cast<size_t>(count));
    return *this;
}

}
