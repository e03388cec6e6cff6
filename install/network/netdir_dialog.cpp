// The shared-directory dialog: asks where the central shared copy goes, and accepts a
// directory that is new (made on request), empty of scripts, or an earlier shared copy.
#include "install/network/network.h"

#include "install/log/log.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"

namespace inst {

namespace {

constexpr int kScriptPathSize = kSharedDirChars + 12;
constexpr int kWholeText = 32767;

// The directory does not exist: made on a Yes, one level as DOS makes it.
bool CreateOnRequest(HWND dialog, LPCSTR directory)
{
    HINSTANCE instance = TheInstallState().instance;
    if (StringMessageBox(dialog, instance, kStrCreatePathQuestion, kStrNotice, MB_YESNO) != IDYES)
        return false;
    if (IsUsableDirectoryName(directory) && _mkdir(directory) == 0)
        return true;
    StringMessageBox(dialog, instance, kStrCreateDirFailed, kStrNetworkError, MB_OK);
    return false;
}

// The directory exists: usable unless its INSTALL.INF belongs to an ordinary installation.
bool HoldsNoOrdinaryInstallation(LPCSTR directory)
{
    char script[kScriptPathSize];
    wsprintf(script, "%s\\%s", directory, kScriptName);
    if (!plat::PathExists(script) || ScriptHasNetworkMark(script))
        return true;
    StringMessageBox(0, TheInstallState().instance, kStrNotNetworkCopy, kStrNetworkError, MB_ICONEXCLAMATION);
    return false;
}

// A name that DOS refuses cannot be made, nor handed on to the second stage unchanged.
bool AcceptableExisting(HWND dialog, LPCSTR directory)
{
    if (IsUsableDirectoryName(directory))
        return HoldsNoOrdinaryInstallation(directory);
    StringMessageBox(dialog, TheInstallState().instance, kStrCreateDirFailed, kStrNetworkError, MB_OK);
    return false;
}

BOOL OnOk(HWND dialog)
{
    char* directory = TheInstallState().sharedDirectory;
    GetDlgItemText(dialog, kSharedDirFieldId, directory, kDirectoryChars + 1);
    int length = lstrlen(directory);
    if (EndsInBackslash(directory))
        directory[--length] = '\0';
    bool accepted = plat::PathExists(directory) ? AcceptableExisting(dialog, directory)
                                                : CreateOnRequest(dialog, directory);
    if (!accepted) {
        SendDlgItemMessage(dialog, kSharedDirFieldId, EM_SETSEL, 0, MAKELPARAM(0, kWholeText));
        return FALSE;
    }
    lstrcpy(directory + length, "\\");
    EndDialog(dialog, 1);
    return TRUE;
}

}

bool IsUsableDirectoryName(LPCSTR name)
{
    for (LPCSTR c = name; *c != '\0'; ++c) {
        unsigned char code = static_cast<unsigned char>(*c);
        if (code < 0x20 || code == '"' || code == '<' || code == '>' || code == '|' || code == '*' ||
            code == '?')
            return false;
    }
    return true;
}

BOOL SharedDirectoryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemText(dialog, kSharedDirFieldId, TheInstallState().sharedDirectory);
        SetFocus(GetDlgItem(dialog, kSharedDirFieldId));
        return FALSE;
    case WM_COMMAND:
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (wParam == IDOK)
            return OnOk(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

}
