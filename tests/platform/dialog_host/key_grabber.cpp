// Holds the keyboard of the display, as another program that grabs it would: prints
// "grabbed" once the grab is had (or "refused" and ends with 1), then keeps it until it is
// ended, or for the seconds given as its argument at most.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 2;
    int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(display, False);
    std::printf(status == GrabSuccess ? "grabbed\n" : "refused\n");
    std::fflush(stdout);
    if (status != GrabSuccess)
        return 1;
    sleep(static_cast<unsigned>(seconds));
    XCloseDisplay(display);
    return 0;
}
