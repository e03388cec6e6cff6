#include "tools/vlmadm/store_rules.h"

#include "include/vlmdef.h"

namespace vlmadm {

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}

bool IsValidUserName(std::string_view name)
{
    if (name.empty() || name.size() > VLM_MAX_NAME)
        return false;
    for (char c : name) {
        if (!IsLetter(c) && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

bool IsFullMailboxPath(std::string_view path)
{
    return path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool IsStoredForm(std::string_view value)
{
    if (value.size() != VLM_STORED_FORM_SIZE - 1)
        return false;
    for (char c : value) {
        if (c < 'A' || c > 'P')
            return false;
    }
    return true;
}

}
