// The Windows version number.
//
// Windows 3.10 unless the environment (VLM_WINVER) or the prefix's WIN.INI
// ([Platform] Version=) asks for 3.0. The profile functions are built on this library,
// so WIN.INI is read here by a small scan of its own, with the same rules for this one
// key: blanks trimmed, section and key names without regard to case, the first
// [Platform] section and the first Version key in it win.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/prefix.h"

namespace {

constexpr DWORD kWindows310 = 0x0A03;   // major 3 in the low byte, minor 10 above it
constexpr DWORD kWindows300 = 0x0003;

std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool EqualFolded(const std::string& left, const char* right)
{
    if (left.size() != std::strlen(right))
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (plat::AsciiUpper(left[i]) != plat::AsciiUpper(right[i]))
            return false;
    }
    return true;
}

// WIN.INI's text, up to a size far beyond any real WIN.INI; empty when there is none.
std::string WinIniText()
{
    std::string path;
    if (plat::DosToHost("C:\\WINDOWS\\WIN.INI", path) != 0)
        return std::string();
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr)
        return std::string();
    constexpr size_t kLimit = 1 << 20;
    std::string text;
    char block[4096];
    size_t got;
    while (text.size() < kLimit && (got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    std::fclose(file);
    return text;
}

// The value of [Platform] Version= in WIN.INI; empty when it has none. Lines may end in
// CR LF, LF or CR.
std::string VersionSetting()
{
    std::string text = WinIniText();
    bool inSection = false;
    bool seenSection = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            if (inSection)
                break;   // only the first [Platform] counts
            size_t close = line.find(']');
            std::string name = Trimmed(line.substr(1, close == std::string::npos ? close : close - 1));
            inSection = !seenSection && EqualFolded(name, "Platform");
            seenSection = seenSection || inSection;
            continue;
        }
        size_t equals = line.find('=');
        if (inSection && equals != std::string::npos &&
            EqualFolded(Trimmed(line.substr(0, equals)), "Version"))
            return Trimmed(line.substr(equals + 1));
    }
    return std::string();
}

bool MeansWindows30(const std::string& value) { return value == "3.0" || value == "3.00"; }

}

DWORD GetVersion()
{
    const char* named = std::getenv("VLM_WINVER");
    if (named != nullptr && *named != '\0')
        return MeansWindows30(Trimmed(named)) ? kWindows300 : kWindows310;
    return MeansWindows30(VersionSetting()) ? kWindows300 : kWindows310;
}
