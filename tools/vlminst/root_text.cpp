// The check of a typed mailbox root, apart from the dialog so that it can be tested alone.
#include "tools/vlminst/vlminst.h"

#include "platform/ascii.h"

namespace vlminst {

namespace {

// Trims the blanks that a person may type around a path.
void Trim(LPSTR text)
{
    int start = 0;
    while (plat::IsSpaceOrTab(text[start]))
        ++start;
    int length = lstrlen(text + start);
    while (length > 0 && plat::IsSpaceOrTab(text[start + length - 1]))
        --length;
    for (int index = 0; index < length; ++index)
        text[index] = text[start + index];
    text[length] = '\0';
}

}

bool NormaliseRoot(LPSTR root, int size, LPCSTR* problem)
{
    Trim(root);
    int length = lstrlen(root);
    char drive = plat::AsciiLower(root[0]);
    // An empty root would tell the library to remove the mailbox root and everything
    // below it, so it is never passed on.
    if (length == 0) {
        *problem = "Please enter a directory, for example C:\\MAIL\\.";
        return false;
    }
    if (length < 3 || drive < 'a' || drive > 'z' || root[1] != ':' || root[2] != '\\') {
        *problem = "Please enter a full path with its drive, for example C:\\MAIL\\.";
        return false;
    }
    for (int index = 0; index < length; ++index) {
        char c = root[index];
        if (static_cast<unsigned char>(c) < ' ' || c == '"' || c == '<' || c == '>' || c == '|' ||
            c == '*' || c == '?' || (c == ':' && index != 1)) {
            *problem = "The directory's name holds a character that names may not hold.";
            return false;
        }
    }
    if (root[length - 1] != '\\') {
        if (length + 1 >= size || length + 1 > kRootChars) {
            *problem = "The directory's name is too long.";
            return false;
        }
        lstrcat(root, "\\");
        ++length;
    }
    if (length > kRootChars) {
        *problem = "The directory's name is too long.";
        return false;
    }
    return true;
}

}
