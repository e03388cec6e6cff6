// MainWindowProc: the hidden main window, and the installation sequence it runs on 2024.
#include "install/main/install_main.h"

#include "install/log/log.h"
#include "install/network/network.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"
#include "platform/ascii.h"

namespace inst {

namespace {

constexpr UINT kFirstStarted = 32;   // WinExec results below this are errors

static_assert(kSharedDirChars + 1 + 8 + kDirectoryChars + 3 < WSPRINTF_LIMIT,
              "the longest second-stage command line fits the formatter");

// The progress dialog runs the file passes: nonzero when every pass succeeded. A dialog
// that could not be made (-1) is no success.
bool RunProgressDialog(const InstallState& state)
{
    FARPROC procedure = MakeProcInstance(ProgressDialogProc, state.instance);
    int result = DialogBox(state.instance, MAKEINTRESOURCE(kProgressDialog), state.mainWindow, procedure);
    FreeProcInstance(procedure);
    return result > 0;
}

// Whether a shared directory needs quotes to be taken whole as the program's directory.
bool HoldsBlank(LPCSTR text)
{
    for (LPCSTR c = text; *c != '\0'; ++c)
        if (plat::IsSpaceOrTab(*c))
            return true;
    return false;
}

void BuildSecondStage(InstallState& state)
{
    if (state.mode == kModeShared) {
        // WinExec takes the program up to the first blank: a shared directory with blanks
        // is quoted, so that no part of it can name another program.
        LPCSTR format = HoldsBlank(state.sharedDirectory) ? "\"%s%s\" %s /%c" : "%s%s %s /%c";
        wsprintf(state.secondStage, format, state.sharedDirectory, kSecondStageName,
                 state.sourceDirectory, static_cast<int>(state.mode));
    } else if (state.mode == kModeWorkstation) {
        wsprintf(state.secondStage, "%s %s /%c", kSecondStageName, state.sourceDirectory,
                 static_cast<int>(state.mode));
    } else {
        wsprintf(state.secondStage, "%s %s", kSecondStageName, state.sourceDirectory);
    }
}

void RunInstallation(HWND window)
{
    InstallState& state = TheInstallState();
    bool success = state.mode == kModeWorkstation || RunProgressDialog(state);
    if (success && state.mode == kModeShared)
        RecordSharedDirectory();
    if (success)
        StartSecondStage();
    PostMessage(window, WM_CLOSE, 0, 0);
}

}

UINT StartSecondStage()
{
    InstallState& state = TheInstallState();
    BuildSecondStage(state);
    UINT started = WinExec(state.secondStage, SW_SHOWNORMAL);
    if (started < kFirstStarted) {
        LogprintfShown(state.instance, kStrCouldntStart, state.secondStage);
        state.exitCode = kExitSecondStageFailed;
    }
    return started;
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
    case WM_MOVE:
    case WM_SIZE:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(TheInstallState().exitCode);
        return 0;
    case kMsgRunInstallation:
        RunInstallation(window);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

}
