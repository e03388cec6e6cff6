// USER's formatter. Each conversion is parsed into a record, its argument taken from
// the list, and its characters appended to an output that stops at the limit.
#include "platform/memory/format.h"

#include <cstring>

namespace {

constexpr int kMostCharacters = WSPRINTF_LIMIT - 1;

// The buffer being filled; characters past the limit are dropped.
struct Output {
    LPSTR buffer;   // caller's buffer, at least WSPRINTF_LIMIT bytes
    int length;     // characters stored so far

    void Put(char c)
    {
        if (length < kMostCharacters)
            buffer[length++] = c;
    }
    void Repeat(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
};

// One conversion: flags, width, precision, size and type.
struct Conversion {
    bool leftAlign = false;   // '-'
    bool alternate = false;   // '#': 0x before hexadecimal
    bool zeroPad = false;     // '0'
    int width = 0;            // least field width
    int precision = -1;       // digits or characters; -1 when not given
    bool wide = false;        // 'l': 32-bit number
    char type = 0;            // conversion letter
};

// Reads a run of decimal digits; the value is held below the output limit, so that a
// huge width cannot overflow.
int ReadNumber(LPCSTR& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < WSPRINTF_LIMIT)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

// Parses the conversion after a '%'; p is left on the character after the type.
Conversion ParseConversion(LPCSTR& p)
{
    Conversion conversion;
    for (;; ++p) {
        if (*p == '-')
            conversion.leftAlign = true;
        else if (*p == '#')
            conversion.alternate = true;
        else if (*p == '0')
            conversion.zeroPad = true;
        else
            break;
    }
    conversion.width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        conversion.precision = ReadNumber(p);
    }
    if (*p == 'l' || *p == 'h') {
        conversion.wide = *p == 'l';
        ++p;
    }
    conversion.type = *p;
    if (*p != '\0')
        ++p;
    return conversion;
}

// Puts `body` (count characters) in the field, with `prefix` (a sign or 0x) before it.
void PutField(Output& out, const Conversion& conversion, LPCSTR prefix, LPCSTR body, int count)
{
    int prefixLength = static_cast<int>(std::strlen(prefix));
    int padding = conversion.width - prefixLength - count;
    if (padding < 0)
        padding = 0;
    bool zeros = conversion.zeroPad && !conversion.leftAlign;
    if (!conversion.leftAlign && !zeros)
        out.Repeat(' ', padding);
    for (int i = 0; i < prefixLength; ++i)
        out.Put(prefix[i]);
    if (zeros)
        out.Repeat('0', padding);
    for (int i = 0; i < count; ++i)
        out.Put(body[i]);
    if (conversion.leftAlign)
        out.Repeat(' ', padding);
}

void PutText(Output& out, const Conversion& conversion, LPCSTR text)
{
    if (text == nullptr)
        text = "(null)";
    int count = 0;
    while (text[count] != '\0' && (conversion.precision < 0 || count < conversion.precision) &&
           count < kMostCharacters)
        ++count;
    Conversion plain = conversion;
    plain.zeroPad = false;
    PutField(out, plain, "", text, count);
}

// Digits of a magnitude in base 10 or 16, at least `precision` of them.
int Digits(DWORD magnitude, unsigned base, bool upper, int precision, char* digits, int room)
{
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    int leading = precision > count ? precision - count : 0;
    if (leading > room - count)
        leading = room - count;
    int length = 0;
    for (int i = 0; i < leading; ++i)
        digits[length++] = '0';
    while (count > 0)
        digits[length++] = reversed[--count];
    return length;
}

void PutNumber(Output& out, Conversion conversion, va_list& arguments)
{
    bool isSigned = conversion.type == 'd' || conversion.type == 'i';
    LONG value = 0;
    DWORD bits = 0;
    if (conversion.wide) {
        long argument = va_arg(arguments, long);
        bits = static_cast<DWORD>(argument);
        value = static_cast<LONG>(bits);
    } else {
        int argument = va_arg(arguments, int);
        bits = static_cast<WORD>(argument);
        value = static_cast<int16_t>(bits);
    }
    const char* prefix = "";
    DWORD magnitude = bits;
    if (isSigned && value < 0) {
        prefix = "-";
        magnitude = static_cast<DWORD>(0) - static_cast<DWORD>(value);
    }
    bool hex = conversion.type == 'x' || conversion.type == 'X';
    if (hex && conversion.alternate && bits != 0)
        prefix = conversion.type == 'X' ? "0X" : "0x";
    if (conversion.precision >= 0)
        conversion.zeroPad = false;   // as in C: a precision takes over the zero padding
    char digits[WSPRINTF_LIMIT];
    int count = Digits(magnitude, hex ? 16 : 10, conversion.type == 'X', conversion.precision, digits,
                       static_cast<int>(sizeof digits));
    PutField(out, conversion, prefix, digits, count);
}

// Handles one conversion; an unknown type prints as itself.
void PutConversion(Output& out, const Conversion& conversion, va_list& arguments)
{
    switch (conversion.type) {
    case 's':
        PutText(out, conversion, va_arg(arguments, LPCSTR));
        break;
    case 'c': {
        char c = static_cast<char>(va_arg(arguments, int));
        Conversion plain = conversion;
        plain.zeroPad = false;
        PutField(out, plain, "", &c, 1);
        break;
    }
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
        PutNumber(out, conversion, arguments);
        break;
    case '\0':
        break;   // a lone '%' at the end
    default:
        out.Put(conversion.type);   // "%%" among them
        break;
    }
}

}

int wvsprintf(LPSTR buffer, LPCSTR format, va_list arguments)
{
    if (buffer == nullptr)
        return 0;
    Output out{buffer, 0};
    va_list list;
    va_copy(list, arguments);
    for (LPCSTR p = format != nullptr ? format : ""; *p != '\0';) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        Conversion conversion = ParseConversion(p);
        PutConversion(out, conversion, list);
    }
    va_end(list);
    buffer[out.length] = '\0';
    return out.length;
}

int wsprintf(LPSTR buffer, LPCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = wvsprintf(buffer, format, arguments);
    va_end(arguments);
    return length;
}
