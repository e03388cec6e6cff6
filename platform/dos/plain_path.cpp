// The plain form of a full DOS path (see plain_path.h).
#include "platform/dos/plain_path.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace plat {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Takes the last component off the plain form being built: back to the separator
// before it, or to the drive ("C:") when it is the first.
void DropLastComponent(std::string& plain)
{
    const size_t separator = plain.rfind('\\');
    plain.resize(separator == std::string::npos || separator < 2 ? 2 : separator);
}

}

bool PlainDosPath(LPCSTR path, LPSTR out, size_t size)
{
    if (out != nullptr && size > 0)
        out[0] = '\0';
    if (path == nullptr || out == nullptr)
        return false;
    if (!IsAsciiLetter(path[0]) || path[1] != ':' || (path[2] != '\0' && !IsSeparator(path[2])))
        return false;
    // Never longer than the path: every name keeps at most the one separator before it.
    std::string plain{AsciiUpper(path[0]), ':'};
    const char* rest = path + 2;
    while (*rest != '\0') {
        while (IsSeparator(*rest))
            ++rest;
        const char* start = rest;
        while (*rest != '\0' && !IsSeparator(*rest))
            ++rest;
        const std::string_view name(start, static_cast<size_t>(rest - start));
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            DropLastComponent(plain);
            continue;
        }
        plain.append(1, '\\').append(name);
    }
    if (plain.size() + 1 > size)
        return false;
    std::memcpy(out, plain.c_str(), plain.size() + 1);
    return true;
}

}
