// ICHECKMSGPROC: the "Please Wait..." dialog, which runs the file passes on 2034.
#include "install/main/install_main.h"

#include "install/network/network.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"
#include "install/script/script.h"

namespace inst {

namespace {

void ShowProductName(HWND dialog)
{
    char name[kProductNameChars + 1];
    GetPrivateProfileString(kReleaseSection, kProductNameKey, "", name, sizeof name,
                            TheInstallState().scriptPath);
    if (name[0] != '\0')
        SetDlgItemText(dialog, kProgressProductId, name);
}

// "Files"; in shared mode then "NetFiles", and the mark whatever that second pass gave.
WORD RunFilePasses()
{
    WORD result = CopyFileList();
    if (result == 0 || TheInstallState().mode != kModeShared)
        return result;
    SetFileSection(kNetFilesSection);
    result = CopyFileList();
    MarkSharedCopy();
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

BOOL ICHECKMSGPROC(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        ShowProductName(dialog);
        CenterOverMainWindow(dialog, 0);
        PostMessage(dialog, kMsgRunFilePasses, 0, 0);
        return TRUE;
    case kMsgRunFilePasses:
        EndDialog(dialog, RunFilePasses());
        return TRUE;
    default:
        return FALSE;
    }
}

}
