// Words of the dialog-host protocol: texts in percent form, numbers, splitting a line.
#include "platform/window/host_protocol.h"

#include <charconv>

#include "platform/ascii.h"

namespace plat::hostproto {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kEmptyText = '-';

// Blank and line feed lie below '!', so an encoded word holds neither and Split can cut at blanks.
// '-' is escaped as well: the text "-" becomes "%2D" and stays distinct from the empty mark.
bool NeedsEscape(unsigned char byte)
{
    return byte < '!' || byte > '~' || byte == '%' || byte == kEmptyText;
}

}

// A result of 0 always means no room, since even the empty text takes one byte; out may then hold
// the part already written.
size_t EncodeInto(const char* text, size_t length, char* out, size_t capacity)
{
    if (length == 0) {
        if (capacity < 1)
            return 0;
        out[0] = kEmptyText;
        return 1;
    }
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t room = NeedsEscape(byte) ? 3 : 1;
        if (used + room > capacity)
            return 0;
        if (room == 1) {
            out[used++] = static_cast<char>(byte);
            continue;
        }
        out[used++] = '%';
        // High half first: byte 0xE9 gives 14 and 9, written "%E9".
        out[used++] = kHexDigits[byte >> 4];
        out[used++] = kHexDigits[byte & 0x0F];
    }
    return used;
}

bool DecodeInto(std::string_view word, char* out, size_t capacity, size_t* length)
{
    *length = 0;
    if (word.empty())
        return false;
    if (word.size() == 1 && word[0] == kEmptyText)
        return true;
    size_t used = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        // Each pass writes one byte at most, so one check per pass is enough.
        if (used >= capacity)
            return false;
        char c = word[i];
        if (NeedsEscape(static_cast<unsigned char>(c)) && c != '%')
            return false;   // a raw byte that a sender must have escaped
        if (c != '%') {
            out[used++] = c;
            continue;
        }
        // Both digits must be there: in "%4", i is 0 and 2 >= 2 refuses it.
        if (i + 2 >= word.size())
            return false;
        int high = AsciiDigitValue(word[i + 1], 16);
        int low = AsciiDigitValue(word[i + 2], 16);
        if (high < 0 || low < 0)
            return false;
        out[used++] = static_cast<char>(high << 4 | low);
        i += 2;
    }
    *length = used;
    return true;
}

std::string Encode(std::string_view text)
{
    // Three bytes for each input byte, plus one for the empty mark, so the encoding always fits.
    std::string out(text.size() * 3 + 1, '\0');
    size_t used = EncodeInto(text.data(), text.size(), out.data(), out.size());
    out.resize(used);
    return out;
}

bool Decode(std::string_view word, std::string* text)
{
    // Decoding never lengthens a word. *text is set only on success.
    std::string out(word.size(), '\0');
    size_t length = 0;
    if (!DecodeInto(word, out.data(), out.size(), &length))
        return false;
    out.resize(length);
    *text = std::move(out);
    return true;
}

// The words are views into line, whose bytes must outlive them. Repeated blanks yield no empty
// words.
std::vector<std::string_view> Split(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start <= line.size()) {
        size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos)
            blank = line.size();
        if (blank > start)
            words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

bool ParseNumber(std::string_view word, long low, long high, long* value)
{
    long number = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    // from_chars stops at the first non-digit, so "12x" fails the end test; an empty word or an
    // overflow sets error.
    if (error != std::errc() || end != word.data() + word.size() || number < low || number > high)
        return false;
    *value = number;
    return true;
}

}
