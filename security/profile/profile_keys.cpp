// Strings and numbers in a user's profile file (GetUserProfileString and
// SetUserProfileString, GetUserProfileNumber and SetUserProfileNumber). The first access
// of any kind makes the profile file; none of these calls checks permissions.
#include <cstdio>

#include "platform/ascii.h"
#include "platform/bounded_copy.h"
#include "security/profile/profile_internal.h"
#include "security/store/store.h"

namespace vlm {

namespace {

constexpr int kNumberRoom = 9;   // a number is read as at most 8 characters

// Base 16 with an optional sign and "0x": "1f4", "0x1F4" and " +1F4" read as 500, "-1" as
// 0xFFFFFFFF, a text without digits as 0.
DWORD ParseHexNumber(LPCSTR text)
{
    while (plat::IsAsciiSpace(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    DWORD value = 0;
    for (int digit = plat::AsciiDigitValue(*text, 16); digit >= 0; digit = plat::AsciiDigitValue(*++text, 16))
        value = value * 16 + static_cast<DWORD>(digit);
    return negative ? static_cast<DWORD>(0u - value) : value;
}

WORD CopyDefault(LPCSTR defaultValue, LPSTR buffer, WORD size)
{
    if (buffer == nullptr)
        return 0;
    return static_cast<WORD>(plat::CopyTruncated(buffer, size, defaultValue));
}

}

// Returns the number of characters copied. Without a profile file (no such user, no
// store) no file is read and the default is copied.
WORD GetUserProfileString(LPCSTR user, LPCSTR section, LPCSTR key, LPSTR buffer, WORD size,
                          LPCSTR defaultValue)
{
    if (defaultValue == nullptr)
        defaultValue = "";
    char path[VLM_PATH_SIZE];
    if (LocateProfileFile(user, path, sizeof path) != VLM_OK)
        return CopyDefault(defaultValue, buffer, size);
    if (buffer == nullptr || size == 0)
        return 0;
    return static_cast<WORD>(ReadUserIniString(section, key, defaultValue, buffer, size, path));
}

DWORD GetUserProfileNumber(LPCSTR user, LPCSTR section, LPCSTR key, DWORD* value,
                           DWORD defaultValue)
{
    char text[kNumberRoom];
    GetUserProfileString(user, section, key, text, sizeof text, "");
    DWORD number = defaultValue;
    WORD result = VLM_ERR_BUFFER;
    if (text[0] != '\0') {
        number = ParseHexNumber(text);
        result = VLM_OK;
    }
    if (value != nullptr)
        *value = number;
    return ProfileResult(result);
}

// A null value removes the key, a null key the whole section.
DWORD SetUserProfileString(LPCSTR user, LPCSTR section, LPCSTR key, LPCSTR value)
{
    char path[VLM_PATH_SIZE];
    if (LocateProfileFile(user, path, sizeof path) != VLM_OK)
        return ProfileResult(VLM_ERR_DENIED);
    if (section == nullptr || !WriteUserIniString(section, key, value, path))
        return ProfileResult(VLM_ERR_PERMISSION);
    return ProfileResult(VLM_OK);
}

// Kept as lower-case hexadecimal without prefix: 500 is "1f4".
DWORD SetUserProfileNumber(LPCSTR user, LPCSTR section, LPCSTR key, DWORD value)
{
    char text[kNumberRoom];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return SetUserProfileString(user, section, key, text);
}

}
