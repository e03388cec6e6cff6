// An independent reading of a security store as the kill and attack tests need it: the
// file parsed by its own plain rules (not the library's), and what makes a user whole.
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vlmadm::test {

struct StoreSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;   // in file order

    // The first value of a key (names compared as they are written: the library writes
    // every key in one spelling); false when the key is missing.
    bool Find(const std::string& key, std::string& value) const
    {
        for (const auto& [keyName, found] : keys) {
            if (keyName == key) {
                value = found;
                return true;
            }
        }
        return false;
    }
};

// The sections of a store file, or false with `problem` set when a line is none of a
// header, a key line, a comment or blank, or a line has no end: a torn write shows so.
inline bool ParseStore(const std::string& text, std::vector<StoreSection>& sections,
                       std::string& problem)
{
    sections.clear();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            problem = "a last line without its CR LF: " + text.substr(start);
            return false;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']') {
                problem = "a broken header: " + line;
                return false;
            }
            sections.push_back(StoreSection{line.substr(1, line.size() - 2), {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || sections.empty()) {
            problem = "a line that is no key: " + line;
            return false;
        }
        sections.back().keys.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return true;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a stored form of a password is what the library writes: 64 letters A to P.
inline bool IsStoredForm(const std::string& value)
{
    if (value.size() != 64)
        return false;
    for (char c : value) {
        if (c < 'A' || c > 'P')
            return false;
    }
    return true;
}

// The DOS attributes read-only and hidden as the platform keeps them: no write bit, and
// "0x2" or "0x3" in user.DOSATTRIB where the file system has extended attributes.
inline bool CarriesReadOnlyAndHidden(const std::string& path, std::string& why)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        why = "missing";
        return false;
    }
    if ((status.st_mode & 0222) != 0) {
        why = "writable (mode " + std::to_string(status.st_mode & 07777) + ")";
        return false;
    }
    char value[32] = "";
    const ssize_t size = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    if (size < 0 && errno == ENOTSUP)
        return true;   // a file system without extended attributes keeps no hidden bit
    if (size < 0) {
        why = "not hidden";
        return false;
    }
    const std::string text(value, static_cast<size_t>(size));
    if (text.rfind("0x2", 0) != 0 && text.rfind("0x3", 0) != 0 && text.rfind("0x6", 0) != 0 && text.rfind("0x7", 0) != 0) {
        why = "not hidden (" + text + ")";
        return false;
    }
    return true;
}

// The temporary copies of the store beside it (".VLMSECUR.INI.~new", ".VLMSECUR.INI.~pid.n").
inline std::vector<std::string> StoreCopies(const std::string& directory)
{
    std::vector<std::string> copies;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".VLMSECUR.INI.~", 0) == 0)
            copies.push_back(entry.path().string());
    }
    return copies;
}

}
