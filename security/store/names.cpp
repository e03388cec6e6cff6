// User names: the rule every name must satisfy, the comparison of two names, and the
// canonical form a name has in its section header.
#include <cstring>

#include "platform/ascii.h"
#include "platform/bounded_copy.h"
#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}

// 1 to 32 characters, each an ASCII letter or digit; nothing else, nothing above 127.
bool IsValidUserName(LPCSTR name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    for (int index = 0; name[index] != '\0'; ++index) {
        if (index >= kMaxUserName || !IsAsciiLetterOrDigit(name[index]))
            return false;
    }
    return true;
}

bool SameUser(LPCSTR a, LPCSTR b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (plat::AsciiUpper(*a) != plat::AsciiUpper(*b))
            return false;
    }
    return *a == *b;
}

// The spelling of the first header that names the user, or the name itself when no header
// does. Name and out may be one buffer. Returns the length of out.
int FindCanonicalName(LPCSTR name, LPSTR out, int outSize)
{
    if (name == nullptr || out == nullptr || outSize <= 0)
        return 0;
    if (out != name)
        out[0] = '\0';
    if (const StoreIndex* index = CurrentStoreIndex()) {
        int position = index->FindFolded(name);
        if (position >= 0)
            plat::CopyTruncated(out, static_cast<size_t>(outSize), index->Headers()[static_cast<size_t>(position)].name.c_str());
    }
    if (out[0] == '\0' && out != name)
        plat::CopyTruncated(out, static_cast<size_t>(outSize), name);
    return static_cast<int>(std::strlen(out));
}

}
