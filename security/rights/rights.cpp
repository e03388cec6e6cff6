// The rights letters of a rights entry and the bits they stand for.
//
// D stands for two bits (0x10 and 0x40): reading D grants both, so that a request for
// either is met, and either bit alone is written back as a single D. Bits above 0x80 are
// never granted and never written.

#include "platform/ascii.h"
#include "security/rights/rights.h"

namespace vlm {

namespace {

struct RightsLetter {
    char letter;   // letter as written, upper case
    WORD bits;     // bits it grants when read; any of them writes the letter
};

// In the order in which SetAccessRights writes the letters.
constexpr RightsLetter kRightsLetters[] = {
    {'R', VLM_RIGHT_R},
    {'C', VLM_RIGHT_C},
    {'O', VLM_RIGHT_O},
    {'A', VLM_RIGHT_A},
    {'D', VLM_RIGHT_D},
    {'M', VLM_RIGHT_M},
    {'L', VLM_RIGHT_L},
};

}

// The rights a stored value grants; characters that are no rights letter add nothing.
WORD RightsFromLetters(LPCSTR value)
{
    WORD rights = 0;
    if (value == nullptr)
        return 0;
    for (LPCSTR p = value; *p != '\0'; ++p) {
        char c = plat::AsciiUpper(*p);
        for (const RightsLetter& entry : kRightsLetters) {
            if (entry.letter == c)
                rights |= entry.bits;
        }
    }
    return rights;
}

// Writes at most seven letters and a terminator: out needs room for 8.
void LettersFromRights(WORD rights, LPSTR out)
{
    int length = 0;
    for (const RightsLetter& entry : kRightsLetters) {
        if ((rights & entry.bits) != 0)
            out[length++] = entry.letter;
    }
    out[length] = '\0';
}

}
