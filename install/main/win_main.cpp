// WinMain and the window class of the hidden main window.
#include "install/main/install_main.h"

#include "install/log/log.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"

namespace inst {

namespace {

// Ample for the two start-up messages, of 30 and 23 characters; LoadString cuts a longer text to
// fit.
constexpr int kBoxTextSize = 128;

// The main window's place and size, in dialog units.
constexpr int kLeftUnits = 14;
constexpr int kTopUnits = 113;
constexpr int kWidthUnits = 370;
constexpr int kHeightUnits = 60;

// The box has no owner, because both callers fail before a main window exists.
void ShowStartupError(HINSTANCE instance, UINT number)
{
    char text[kBoxTextSize];
    LoadString(instance, number, text, sizeof text);
    MessageBox(0, text, nullptr, MB_ICONEXCLAMATION);
}

// Scales dialog units to pixels, 4 to the base width and 8 to the base height: with a base of 8 by
// 16 the left edge is 8 * 14 / 4 = 28 and the top 16 * 113 / 8 = 226. Multiplying first keeps the
// fraction until the end. Without WS_VISIBLE the window stays hidden.
HWND CreateMainWindow(HINSTANCE instance)
{
    LONG units = GetDialogBaseUnits();
    int bx = LOWORD(static_cast<DWORD>(units));
    int by = HIWORD(static_cast<DWORD>(units));
    return CreateWindow(kClassName, "", WS_BORDER | WS_CLIPCHILDREN | WS_MAXIMIZE, bx * kLeftUnits / 4,
                        by * kTopUnits / 8, bx * kWidthUnits / 4, by * kHeightUnits / 8, 0, 0, instance,
                        nullptr);
}

// Ends on WM_QUIT, whose wParam is the exit code that WNDPROC posted on WM_DESTROY.
int RunMessageLoop()
{
    MSG message;
    while (GetMessage(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    return static_cast<int>(message.wParam);
}

}

int RegisterInstallClass()
{
    WNDCLASS windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = TheInstallState().instance;
    windowClass.hIcon = LoadIcon(0, MAKEINTRESOURCE(IDI_APPLICATION));
    windowClass.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = kClassName;
    windowClass.lpszClassName = kClassName;
    return RegisterClass(&windowClass) ? 0 : -1;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int)
{
    InstallState& state = TheInstallState();
    // The program's module was registered by its start; its resources are added here.
    state.instance = plat::RegisterModule(kClassName, &InstallResources(), nullptr);
    if (state.instance == 0)
        state.instance = instance;
    // Must precede the first logged message, which the second-instance check below may already
    // need.
    LogSetInstance(state.instance);
    // Two installers on one machine would copy over each other's files: the second one
    // ends at once, and says why.
    if (previous != 0) {
        LogprintfShown(state.instance, kStrAnotherInstance);
        return kExitSecondInstance;
    }
    if (RegisterInstallClass() != 0) {
        ShowStartupError(state.instance, kStrRegisterClassFailed);
        return kExitClassFailed;
    }
    state.mainWindow = CreateMainWindow(state.instance);
    if (state.mainWindow == 0) {
        ShowStartupError(state.instance, kStrCreateWindowFailed);
        return kExitWindowFailed;
    }
    // A run that ends here never enters the loop, so it reports itself; the exits above leave no
    // report.
    if (ProcessCommandLine(commandLine) != 0) {
        ReportInstallation(state.exitCode);
        return state.exitCode;
    }
    PostMessage(state.mainWindow, kMsgRunInstallation, 0, 0);
    int exitCode = RunMessageLoop();
    // The class can go only now: the loop has ended because WNDPROC saw its window destroyed.
    UnregisterClass(kClassName, state.instance);
    ReportInstallation(exitCode);
    return exitCode;
}

}
