// The numbers of Method and CRC, read as strtol and strtoul with base 0 and a 32-bit long
// read them.
#include "install/script/script.h"

namespace inst {

namespace {

constexpr uint64_t kUnsignedLimit = 0xFFFFFFFFu;

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Value of a digit in the base, or -1.
int DigitValue(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

struct ParsedNumber {
    bool negative;        // a minus sign came first
    uint64_t magnitude;   // at most kUnsignedLimit + 1 once it overflowed
    bool overflowed;      // the digits went past 0xFFFFFFFF
};

// "0x" followed by no hexadecimal digit is the number 0 followed by text, as in C.
ParsedNumber Parse(LPCSTR text)
{
    ParsedNumber number = {false, 0, false};
    if (text == nullptr)
        return number;
    while (IsWhiteSpace(*text))
        ++text;
    if (*text == '+' || *text == '-')
        number.negative = *text++ == '-';
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) {
        if (!number.overflowed)
            number.magnitude = number.magnitude * base + static_cast<unsigned>(digit);
        if (number.magnitude > kUnsignedLimit) {
            number.overflowed = true;
            number.magnitude = kUnsignedLimit + 1;
        }
    }
    return number;
}

}

LONG ParseScriptSigned(LPCSTR text)
{
    ParsedNumber number = Parse(text);
    if (number.negative)
        return number.magnitude >= 0x80000000u ? INT32_MIN : -static_cast<LONG>(number.magnitude);
    return number.magnitude > 0x7FFFFFFFu ? INT32_MAX : static_cast<LONG>(number.magnitude);
}

DWORD ParseScriptUnsigned(LPCSTR text)
{
    ParsedNumber number = Parse(text);
    if (number.overflowed)
        return static_cast<DWORD>(kUnsignedLimit);
    DWORD value = static_cast<DWORD>(number.magnitude);
    return number.negative ? static_cast<DWORD>(0u - value) : value;
}

}
