// The numeric identifiers "Uid" and "Gid" as the store holds them.
#include "security/store/store.h"

namespace vlm {

namespace {

inline constexpr DWORD kNoIdentifier = 0xFFFFFFFF;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Value of c as a digit of base, or -1.
int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'z')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

}

// The base follows from the text as C's strtoul takes it: "0x" hexadecimal, a leading 0
// octal, else decimal; reading stops at the first other character. Absent or empty gives
// 0xFFFFFFFF, as does a value too large for 32 bits; no digits give 0; a minus sign
// negates in 32-bit two's complement.
DWORD ParseIdentifier(LPCSTR text)
{
    if (text == nullptr || *text == '\0')
        return kNoIdentifier;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) {
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > kNoIdentifier)
            return kNoIdentifier;
    }
    DWORD result = static_cast<DWORD>(value);
    return negative ? static_cast<DWORD>(0u - result) : result;
}

}
