// The installer's two dialog templates, in dialog units.
#include "install/resources/resources.h"

#include "install/resources/tables.h"

namespace inst::detail {

namespace {

constexpr DWORD kPopupDialog = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kCentredLine = WS_CHILD | WS_VISIBLE | SS_CENTER;

// "Please Wait...": four centred lines, no buttons; the file passes run while it shows.
const plat::DialogItemTemplate kProgressItems[] = {
    {kProgressWaitId, "STATIC", "Please Wait...", kCentredLine, 7, 11, 131, 8},
    {kProgressLookingId, "STATIC", "Looking for", kCentredLine, 7, 34, 131, 8},
    {kProgressProductId, "STATIC", "Any Velmora Software Packages", kCentredLine, 7, 44, 131, 8},
    {kProgressSystemId, "STATIC", "on your system.", kCentredLine, 7, 56, 131, 8},
};

const plat::DialogItemTemplate kSharedDirItems[] = {
    {kSharedDirOkId, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
     129, 6, 50, 14},
    {kSharedDirCancelId, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
     129, 23, 50, 14},
    {kSharedDirPromptId, "STATIC",
     "Please enter a directory below where all shared executables can be stored. This "
     "directory is where all of the executables will be stored.",
     WS_CHILD | WS_VISIBLE | SS_LEFT, 9, 10, 112, 49},
    {kSharedDirFieldId, "EDIT", "",
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 7, 71, 167, 12},
};

}

// The progress dialog is centred over the main window at run time; the shared-directory
// dialog sits at the top left of its owner's client area.
const plat::DialogTemplate kInstallDialogs[] = {
    {nullptr, kSharedDirDialog, kPopupDialog, 0, 0, 185, 92, "Network Shared Directory", 8,
     "MS Sans Serif", kSharedDirItems, static_cast<int>(sizeof kSharedDirItems / sizeof kSharedDirItems[0])},
    {nullptr, kProgressDialog, kPopupDialog, 0, 0, 146, 72, "Install Program", 8, "Helv",
     kProgressItems, static_cast<int>(sizeof kProgressItems / sizeof kProgressItems[0])},
};

const int kInstallDialogCount = static_cast<int>(sizeof kInstallDialogs / sizeof kInstallDialogs[0]);

}
