// The numbers of Method and CRC, read as strtol and strtoul with base 0 and a 32-bit long
// read them.
#include "install/script/script.h"

#include "platform/ascii.h"

namespace inst {

namespace {

constexpr uint64_t kUnsignedLimit = 0xFFFFFFFFu;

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
    while (plat::IsAsciiSpace(*text))
        ++text;
    if (*text == '+' || *text == '-')
        number.negative = *text++ == '-';
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && plat::AsciiDigitValue(text[2], 16) >= 0) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    for (int digit; (digit = plat::AsciiDigitValue(*text, base)) >= 0; ++text) {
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
