// The stored form of the postal address, a text of several lines kept in one store
// value: enclosed in double quotes (which the profile read removes again), with carriage
// return, line feed, tab and backslash written as \r, \n, \t and \\.
#include <cstring>

#include "security/profile/profile.h"

namespace vlm {

namespace {

// The escape letter of a character that needs one, or 0.
char EscapeOf(char c)
{
    switch (c) {
    case '\r':
        return 'r';
    case '\n':
        return 'n';
    case '\t':
        return 't';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

char UnescapeOf(char letter)
{
    switch (letter) {
    case 'r':
        return '\r';
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

}

// An empty text has an empty stored form. False, with out emptied, when the stored form
// would not fit in outSize - 1 characters: such a text is refused, never cut.
bool EncodeProfileText(LPCSTR text, LPSTR out, int outSize)
{
    if (out == nullptr || outSize < 1)
        return false;
    out[0] = '\0';
    if (text == nullptr || text[0] == '\0')
        return true;
    const int limit = outSize - 1;
    int length = 0;
    out[length++] = '"';
    for (LPCSTR p = text; *p != '\0'; ++p) {
        char escape = EscapeOf(*p);
        int needed = escape != 0 ? 2 : 1;
        if (length + needed + 1 > limit) {
            out[0] = '\0';
            return false;
        }
        if (escape != 0) {
            out[length++] = '\\';
            out[length++] = escape;
        } else {
            out[length++] = *p;
        }
    }
    if (length + 1 > limit) {
        out[0] = '\0';
        return false;
    }
    out[length++] = '"';
    out[length] = '\0';
    return true;
}

// A backslash before any other letter stands for itself. Stops when out holds
// outSize - 1 characters.
void DecodeProfileText(LPCSTR stored, LPSTR out, int outSize)
{
    if (out == nullptr || outSize < 1)
        return;
    int length = 0;
    for (LPCSTR p = stored != nullptr ? stored : ""; *p != '\0' && length < outSize - 1; ++p) {
        char unescaped = p[0] == '\\' ? UnescapeOf(p[1]) : 0;
        if (unescaped != 0) {
            out[length++] = unescaped;
            ++p;
        } else {
            out[length++] = *p;
        }
    }
    out[length] = '\0';
}

}
