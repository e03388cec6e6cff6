// Code page 1252 and UTF-8. Bytes 0xA0 to 0xFF are Latin-1 and equal their code points;
// 0x80 to 0x9F hold the typographic characters below, and the five places that 1252
// leaves empty map to the C1 control of the same number, as Windows' own conversion does.
#include "platform/dialog_host/code_page.h"

#include <cstdint>

namespace dlghost {

namespace {

constexpr char16_t kHighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,   // 0x98
};
static_assert(kHighHalf[0] == 0x20AC && kHighHalf[0x19] == 0x2122 && kHighHalf[0x1F] == 0x0178);

char32_t CodePoint(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighHalf[byte - 0x80] : byte;
}

int Utf8Length(char32_t point)
{
    return point < 0x80 ? 1 : point < 0x800 ? 2
                                            : 3;
}

// The 1252 byte for a code point; false when it has none.
bool ByteFor(char32_t point, char* byte)
{
    if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) {
        *byte = static_cast<char>(point);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (kHighHalf[i] == point) {
            *byte = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

// Reads one UTF-8 character at text[*at]; a malformed sequence reads as one U+FFFD, which
// 1252 lacks.
char32_t NextPoint(const char* text, size_t length, size_t* at)
{
    auto lead = static_cast<unsigned char>(text[*at]);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1
                              : (lead & 0xF0) == 0xE0   ? 2
                              : (lead & 0xF8) == 0xF0   ? 3
                                                        : -1;
    if (extra <= 0) {
        ++*at;
        return extra == 0 ? lead : 0xFFFD;
    }
    if (*at + static_cast<size_t>(extra) >= length) {
        *at = length;
        return 0xFFFD;
    }
    char32_t point = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto next = static_cast<unsigned char>(text[*at + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            *at += static_cast<size_t>(i);
            return 0xFFFD;
        }
        point = point << 6 | (next & 0x3F);
    }
    *at += static_cast<size_t>(extra) + 1;
    return point;
}

}

size_t Cp1252ToUtf8(const char* text, size_t length, char* out, size_t capacity)
{
    if (capacity == 0)
        return 0;
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        char32_t point = CodePoint(static_cast<unsigned char>(text[i]));
        int bytes = Utf8Length(point);
        if (used + static_cast<size_t>(bytes) >= capacity)
            break;
        if (bytes == 1) {
            out[used++] = static_cast<char>(point);
        } else if (bytes == 2) {
            out[used++] = static_cast<char>(0xC0 | point >> 6);
            out[used++] = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out[used++] = static_cast<char>(0xE0 | point >> 12);
            out[used++] = static_cast<char>(0x80 | (point >> 6 & 0x3F));
            out[used++] = static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    out[used] = '\0';
    return used;
}

bool Utf8ToCp1252(const char* text, size_t length, char* out, size_t capacity, size_t* converted)
{
    *converted = 0;
    if (capacity == 0)
        return false;
    size_t used = 0;
    size_t at = 0;
    bool whole = true;
    while (at < length && used + 1 < capacity && whole)
        whole = ByteFor(NextPoint(text, length, &at), &out[used++]);
    if (!whole)
        --used;
    out[used] = '\0';
    *converted = used;
    return whole && at >= length;
}

bool Cp1252Takes(const char* text, size_t length)
{
    size_t at = 0;
    char byte = 0;
    while (at < length)
        if (!ByteFor(NextPoint(text, length, &at), &byte))
            return false;
    return true;
}

}
