// One process of the dialog-host benchmark: it shows two dialogs one after the other
// through the host that VLM_UI chooses, and measures from the call of DialogBox to the
// moment the X server maps the dialog's window, as an X client of its own sees it
// (MapNotify on the root window); then it answers Cancel. It also measures references in
// the same run: starting a process (/bin/true, to its end), a round trip to the X server,
// and, where PINENTRY names pinentry-gtk-2 (found on PATH), that program's first window, from its start
// to its window mapped once it is asked for a PIN (the credential prompt of the desktop
// that this host is built like). Prints:
// "first US following US spawn US roundtrip US pinentry US" (pinentry -1 without one).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>

#include <string>

#include "platform/win16.h"

// After the platform: Xlib's macros (None, Success ...) would rename its constants.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const plat::DialogItemTemplate kItems[] = {
    {101, "STATIC", "&Name:", WS_CHILD | WS_VISIBLE, 5, 10, 50, 8},
    {102, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 60, 8, 90, 12},
    {IDOK, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 38, 28, 35, 15},
    {IDCANCEL, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 89, 28, 35, 15},
};
const plat::DialogTemplate kDialogs[] = {
    {"PROBE_DLG", 0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 160, 48, "Probe", 8,
     "MS Sans Serif", kItems, 4},
};
const plat::ModuleResources kResources = {kDialogs, 1, nullptr, 0};

std::atomic<HWND> gDialog{0};

BOOL ProbeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        gDialog = dialog;
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Waits for the next top-level window to be mapped, then has the dialog cancelled.
class MapWatch {
public:
    bool Open()
    {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr)
            return false;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
        return true;
    }

    // Microseconds from `start` to the next MapNotify of a window of the root.
    long NextMapOnly(Clock::time_point start)
    {
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify)
                return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        }
    }

    // Microseconds from `start` to the next MapNotify.
    long NextMap(Clock::time_point start)
    {
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != MapNotify)
                continue;
            long elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            while (gDialog.load() == 0)
                std::this_thread::yield();
            PostMessage(gDialog.load(), WM_COMMAND, IDCANCEL, 0);
            return elapsed;
        }
    }

    long RoundTrip()
    {
        constexpr int kTrips = 200;
        auto start = Clock::now();
        for (int i = 0; i < kTrips; ++i)
            XSync(display_, False);
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() / kTrips;
    }

private:
    Display* display_ = nullptr;
};

long ProcessStart()
{
    constexpr int kStarts = 20;
    auto start = Clock::now();
    for (int i = 0; i < kStarts; ++i) {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) == 0)
            waitpid(child, nullptr, 0);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() / kStarts;
}

// pinentry-gtk-2 from its start to its window on the screen, asked for a PIN at once
// (it reads the request from its standard input); -1 without it.
long PinentryFirstWindow(MapWatch& watch)
{
    const char* program = std::getenv("PINENTRY");
    int request[2];
    if (program == nullptr || program[0] == '\0' || pipe(request) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[0], 0);
    posix_spawn_file_actions_addclose(&actions, request[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    auto start = Clock::now();
    int error = posix_spawnp(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(request[0]);
    long mapped = -1;
    if (error == 0 && write(request[1], "GETPIN\n", 7) == 7)
        mapped = watch.NextMapOnly(start);
    close(request[1]);
    if (error == 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    return mapped;
}

// One dialog, timed from DialogBox to its window's map.
long TimeDialog(HINSTANCE module, MapWatch& watch)
{
    gDialog = 0;
    long mapped = -1;
    auto start = Clock::now();
    std::thread waiter([&] { mapped = watch.NextMap(start); });
    DialogBox(module, "PROBE_DLG", 0, ProbeProc);
    waiter.join();
    return mapped;
}

}

int main()
{
    MapWatch watch;
    if (!watch.Open())
        return 2;
    HINSTANCE module = plat::RegisterModule("PROBE", &kResources, nullptr);
    long first = TimeDialog(module, watch);
    long following = TimeDialog(module, watch);
    long pinentry = PinentryFirstWindow(watch);
    std::printf("first %ld following %ld spawn %ld roundtrip %ld pinentry %ld\n", first, following, ProcessStart(),
                watch.RoundTrip(), pinentry);
    return 0;
}
