// The library's resources: the two dialog templates and the string table, declared once
// as data and handed to the platform's resource manager by the start routine.
#include "security/resources/resources.h"

#include <iterator>

namespace vlm {

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kStaticStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT;
constexpr DWORD kOkStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kCancelStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr int kNoId = -1;   // a static text that the procedures never address

// The one edit field takes the name in the first stage and the password in the second;
// the procedure switches its prompt and its asterisk mask, so the template has neither.
constexpr plat::DialogItemTemplate kLoginItems[] = {
    {kLoginPromptId, "STATIC", "&Username:", kStaticStyle, 5, 12, 53, 8},
    {kLoginFieldId, "EDIT", "", kFieldStyle | ES_AUTOHSCROLL, 65, 10, 90, 12},
    {IDOK, "BUTTON", "OK", kOkStyle, 38, 32, 35, 15},
    {IDCANCEL, "BUTTON", "Cancel", kCancelStyle, 89, 32, 35, 15},
};

// The two repetitions of the new password keep their selection visible and do not
// scroll, so a person sees at once when one of them ran into the limit of 32.
constexpr plat::DialogItemTemplate kChangeItems[] = {
    {kNoId, "STATIC", "&Old Password:", kStaticStyle, 5, 12, 81, 8},
    {kOldPasswordId, "EDIT", "", kFieldStyle | ES_PASSWORD | ES_AUTOHSCROLL, 88, 10, 100, 12},
    {kNoId, "STATIC", "&New Password:", kStaticStyle, 5, 32, 80, 8},
    {kNewPasswordId, "EDIT", "", kFieldStyle | ES_PASSWORD | ES_NOHIDESEL, 88, 30, 100, 12},
    {kNoId, "STATIC", "N&ew Password:", kStaticStyle, 4, 52, 79, 8},
    {kNewPasswordAgainId, "EDIT", "", kFieldStyle | ES_PASSWORD | ES_NOHIDESEL, 88, 50, 100, 12},
    {IDOK, "BUTTON", "OK", kOkStyle, 56, 77, 35, 15},
    {IDCANCEL, "BUTTON", "Cancel", kCancelStyle, 107, 77, 35, 15},
};

template <typename Items>
constexpr int ItemCount(const Items& items)
{
    return static_cast<int>(std::size(items));
}

const plat::DialogTemplate kDialogs[] = {
    {kLoginDialogName, 0, kDialogStyle, 0, 0, 162, 53, "User Login", 8, "MS Sans Serif",
     kLoginItems, ItemCount(kLoginItems)},
    {kChangeDialogName, 0, kDialogStyle, 10, 30, 198, 98, "Change Password", 8, "MS Sans Serif",
     kChangeItems, ItemCount(kChangeItems)},
};

const plat::StringResource kStrings[] = {
    {kTextInvalidPassword, "Invalid Password"},
    {kTextPasswordsDiffer, "New Passwords do not match."},
    {kTextChangeFailed, "Change of Password failed."},
    {kTextUserLogin, "User Login"},
    {kTextUsernamePrompt, "&Username:"},
    {kTextPasswordPrompt, "&Password:"},
    {kTextInvalidLogin, "Invalid Login"},
    {kTextNoString, "Unable to Load String Resource"},
};

const plat::ModuleResources kResources = {
    kDialogs,
    ItemCount(kDialogs),
    kStrings,
    ItemCount(kStrings),
};

}

const plat::ModuleResources& LibraryResources()
{
    return kResources;
}

}
