// Reports the display's bell, as the X server's keyboard extension announces it: prints
// "ready" once it listens, then "bell" at the first bell, and ends (status 1 when none
// rang within the seconds given as its argument).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    Display* display = XkbOpenDisplay(nullptr, &event, &error, &major, &minor, nullptr);
    if (display == nullptr)
        return 2;
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent next;
            XNextEvent(display, &next);
            if (next.type == event && reinterpret_cast<XkbEvent*>(&next)->any.xkb_type == XkbBellNotify) {
                std::printf("bell\n");
                std::fflush(stdout);
                XCloseDisplay(display);
                return 0;
            }
        }
        struct pollfd waiting = {ConnectionNumber(display), POLLIN, 0};
        poll(&waiting, 1, 100);
    }
    XCloseDisplay(display);
    return 1;
}
