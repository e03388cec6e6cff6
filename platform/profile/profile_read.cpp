// The reading functions on a host path: values, integers and the two listings.

#include "platform/profile/ini_result.h"
#include "platform/profile/profile_host.h"

namespace plat::profile {

namespace {

// Windows drops trailing spaces from the default before handing it out.
std::string_view DefaultOf(LPCSTR defaultValue)
{
    std::string_view text = defaultValue == nullptr ? "" : defaultValue;
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

int ListSections(const ini::ProfileIndex* index, LPSTR buffer, int size)
{
    ini::ListWriter list(buffer, size);
    if (index != nullptr) {
        for (const ini::IndexedSection& section : index->Sections())
            list.Add(index->Text(section.name));
    }
    return list.Finish();
}

int ListKeys(const ini::ProfileIndex* index, std::string_view sectionName, LPSTR buffer, int size)
{
    ini::ListWriter list(buffer, size);
    const ini::IndexedSection* section = index ? index->FindSection(sectionName) : nullptr;
    if (section != nullptr) {
        for (uint32_t i = 0; i < section->keyCount; ++i)
            list.Add(index->Text(index->Key(section->firstKey + i).name));
    }
    return list.Finish();
}

// The key's value, quotes removed; false when the key or its section is missing.
bool LookUp(const ini::ProfileIndex* index, LPCSTR section, LPCSTR key, std::string_view& value)
{
    if (index == nullptr)
        return false;
    const ini::IndexedSection* found = index->FindSection(ini::Trim(section));
    const ini::IndexedKey* entry = found ? index->FindKey(*found, ini::Trim(key)) : nullptr;
    if (entry == nullptr)
        return false;
    value = ini::Unquote(index->Text(entry->value));
    return true;
}

}

int ReadIndexString(const ini::ProfileIndex* index, LPCSTR section, LPCSTR key,
                    LPCSTR defaultValue, LPSTR buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    if (section == nullptr)
        return ListSections(index, buffer, size);
    if (key == nullptr)
        return ListKeys(index, ini::Trim(section), buffer, size);
    std::string_view value;
    if (!LookUp(index, section, key, value))
        value = DefaultOf(defaultValue);
    return ini::CopyValue(value, buffer, size);
}

int ReadProfileString(const std::string& hostPath, LPCSTR section, LPCSTR key,
                      LPCSTR defaultValue, LPSTR buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    return ReadIndexString(LoadProfile(hostPath).get(), section, key, defaultValue, buffer, size);
}

// Windows reads an integer as an optional sign and the decimal digits that follow,
// stopping at the first other character; the sum wraps at 32 bits ("4294967297" is 1)
// and the 16-bit result keeps the low word.
static UINT ParseProfileInt(std::string_view text)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    uint32_t number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        number = number * 10u + static_cast<uint32_t>(text[at] - '0');
    if (negative)
        number = 0u - number;
    return static_cast<UINT>(number & 0xFFFFu);
}

UINT ReadIndexInt(const ini::ProfileIndex* index, LPCSTR section, LPCSTR key, int defaultValue)
{
    const UINT fallback = static_cast<UINT>(static_cast<uint32_t>(defaultValue) & 0xFFFFu);
    if (section == nullptr || key == nullptr)
        return fallback;
    std::string_view value;
    if (!LookUp(index, section, key, value))
        return fallback;
    // An empty value reads as missing, as Wine decides; text that is no number is 0.
    value = ini::UpToNul(value);
    if (value.empty())
        return fallback;
    return ParseProfileInt(value);
}

UINT ReadProfileInt(const std::string& hostPath, LPCSTR section, LPCSTR key, int defaultValue)
{
    return ReadIndexInt(LoadProfile(hostPath).get(), section, key, defaultValue);
}

bool FindProfileValue(const std::string& hostPath, LPCSTR section, LPCSTR key, std::string& value)
{
    if (section == nullptr || key == nullptr)
        return false;
    const auto index = LoadProfile(hostPath);
    std::string_view found;
    if (!LookUp(index.get(), section, key, found))
        return false;
    value.assign(ini::UpToNul(found));
    return true;
}

}
