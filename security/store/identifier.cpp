// The numeric identifiers "Uid" and "Gid" as the store holds them.
#include "security/store/store.h"

#include "platform/ascii.h"

namespace vlm {

namespace {

inline constexpr DWORD kNoIdentifier = 0xFFFFFFFF;

}

// The base follows from the text as C's strtoul takes it: "0x" hexadecimal, a leading 0
// octal, else decimal; reading stops at the first other character. Absent or empty gives
// 0xFFFFFFFF, as does a value too large for 32 bits; no digits give 0; a minus sign
// negates in 32-bit two's complement.
DWORD ParseIdentifier(LPCSTR text)
{
    if (text == nullptr || *text == '\0')
        return kNoIdentifier;
    while (plat::IsAsciiSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && plat::AsciiDigitValue(text[2], 16) >= 0) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    for (int digit; (digit = plat::AsciiDigitValue(*text, base)) >= 0; ++text) {
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > kNoIdentifier)
            return kNoIdentifier;
    }
    DWORD result = static_cast<DWORD>(value);
    return negative ? static_cast<DWORD>(0u - result) : result;
}

}
