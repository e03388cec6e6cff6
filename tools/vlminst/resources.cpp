// VLMINST's two dialog templates, in dialog units.
#include "tools/vlminst/vlminst.h"

namespace vlminst {

namespace {

constexpr DWORD kPopupDialog = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kText = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kField = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kDefaultButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Each row gives id, class, text, style, then x, y, width and height. The prompt, the field and
// Cancel all end at 177 (7 + 170, 127 + 50), leaving 7 units of the dialog's 184.
const plat::DialogItemTemplate kRootItems[] = {
    {kRootPromptId, "STATIC",
     "Please enter the directory under which the users' mailboxes and the security store are kept.",
     kText, 7, 8, 170, 26},
    {kRootFieldId, "EDIT", "", kField, 7, 40, 170, 12},
    {IDOK, "BUTTON", "OK", kDefaultButton, 70, 60, 50, 14},
    {IDCANCEL, "BUTTON", "Cancel", kButton, 127, 60, 50, 14},
};

// A label stands just before its field because Windows hands the focus for a label's Alt key to
// the next control; reordering the rows would misdirect it.
const plat::DialogItemTemplate kPasswordItems[] = {
    {kPasswordPromptId, "STATIC",
     "Please choose the password of the system administrator, SYSADMIN, and type it twice.",
     kText, 7, 8, 170, 18},
    {kPasswordLabelId, "STATIC", "&Password:", kText, 7, 32, 50, 8},
    {kPasswordFieldId, "EDIT", "", kField | ES_PASSWORD, 60, 30, 117, 12},
    {kConfirmLabelId, "STATIC", "&Again:", kText, 7, 50, 50, 8},
    {kConfirmFieldId, "EDIT", "", kField | ES_PASSWORD, 60, 48, 117, 12},
    {IDOK, "BUTTON", "OK", kDefaultButton, 70, 68, 50, 14},
    {IDCANCEL, "BUTTON", "Cancel", kButton, 127, 68, 50, 14},
};

// Takes the array by reference, so the count follows the table when a row is added.
template <size_t N>
constexpr int Count(const plat::DialogItemTemplate (&)[N])
{
    return static_cast<int>(N);
}

const plat::DialogTemplate kDialogs[] = {
    {nullptr, kRootDialog, kPopupDialog, 40, 40, 184, 82, "Mailbox Root", 8, "MS Sans Serif",
     kRootItems, Count(kRootItems)},
    {nullptr, kPasswordDialog, kPopupDialog, 40, 40, 184, 90, "SYSADMIN Password", 8,
     "MS Sans Serif", kPasswordItems, Count(kPasswordItems)},
};

}

const plat::ModuleResources& SetupResources()
{
    // The 2 is the number of templates in kDialogs and must change with it. Being static, the
    // object outlives the call, so the returned reference stays good.
    static const plat::ModuleResources resources = {kDialogs, 2, nullptr, 0};
    return resources;
}

}
