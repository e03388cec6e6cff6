// ProgressDialogProc: the "Please Wait..." dialog, which runs the file passes on 2034.
#include "install/main/install_main.h"

#include "install/network/network.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"
#include "install/script/script.h"

namespace inst {

namespace {

constexpr int kCopyingLineChars = 63;   // "Copying " and a file name: the line is 131 units wide

void ShowProductName(HWND dialog)
{
    char name[kProductNameChars + 1];
    GetPrivateProfileString(kReleaseSection, kProductNameKey, "", name, sizeof name,
                            TheInstallState().scriptPath);
    if (name[0] != '\0')
        SetDlgItemText(dialog, kProgressProductId, name);
}

HWND gProgressDialog = 0;   // the dialog whose first line names the file being copied

// The first line names the file as it is copied, so that a person sees the installation
// move on (a window shown by the gui host follows each change at once).
void ShowCopying(LPCSTR destination)
{
    LPCSTR name = destination;
    for (LPCSTR c = destination; *c != '\0'; ++c)
        if (*c == '\\' || *c == ':')
            name = c + 1;
    char line[kCopyingLineChars + 1] = "Copying ";
    int lead = lstrlen(line);
    lstrcpyn(line + lead, name, kCopyingLineChars + 1 - lead);
    SetDlgItemText(gProgressDialog, kProgressWaitId, line);
}

// "Files"; in shared mode then "NetFiles", and the mark whatever that second pass gave.
WORD RunFilePasses(HWND dialog)
{
    gProgressDialog = dialog;
    WatchCopies(ShowCopying);
    WORD result = CopyFileList();
    if (result != 0 && TheInstallState().mode == kModeShared) {
        SetFileSection(kNetFilesSection);
        result = CopyFileList();
        MarkSharedCopy();
    }
    WatchCopies(nullptr);
    gProgressDialog = 0;
    return result;
}

}

void CenterOverMainWindow(HWND window, int offset)
{
    RECT frame;
    GetWindowRect(window, &frame);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    HWND mainWindow = TheInstallState().mainWindow;
    RECT client;
    GetClientRect(mainWindow, &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    ClientToScreen(mainWindow, &centre);
    int x = centre.x - width / 2;
    int y = centre.y - height / 2 + offset;
    MoveWindow(window, x, y, width, height, FALSE);
}

BOOL ProgressDialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        ShowProductName(dialog);
        CenterOverMainWindow(dialog, 0);
        PostMessage(dialog, kMsgRunFilePasses, 0, 0);
        return TRUE;
    case kMsgRunFilePasses:
        EndDialog(dialog, RunFilePasses(dialog));
        return TRUE;
    default:
        return FALSE;
    }
}

}
