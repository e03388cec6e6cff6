// Raw mode on the controlling terminal, and the signal handlers that undo it.
#include "platform/window/terminal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace plat::win {

namespace {

// gPreviousActions runs parallel to this array: the action saved at index i belongs to the signal
// at index i.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handlers need; written only while no handler is installed.
int gRawFd = -1;
struct termios gSavedMode;
struct sigaction gPreviousActions[kSignalCount];

// Puts the terminal back, then lets the signal do what it did before (async-signal-safe calls only).
void RestoreOnSignal(int signal)
{
    if (gRawFd >= 0)
        tcsetattr(gRawFd, TCSANOW, &gSavedMode);
    // SA_RESETHAND has already put the default action in place on entry, so the saved one must be
    // set again before the raise; otherwise an earlier handler or an ignored signal would be lost.
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            sigaction(signal, &gPreviousActions[i], nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending until the return
    // and then meets the restored action.
    raise(signal);
}

void InstallHandlers()
{
    struct sigaction action = {};
    action.sa_handler = RestoreOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &gPreviousActions[i]);
}

void RemoveHandlers()
{
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &gPreviousActions[i], nullptr);
}

}

Terminal::Terminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (fd_ >= 0 && isatty(fd_) == 0) {
        close(fd_);
        fd_ = -1;
    }
}

Terminal::~Terminal()
{
    if (fd_ >= 0)
        close(fd_);
}

void Terminal::Write(const std::string& text)
{
    size_t done = 0;
    // A write may take only part of the text, so the loop goes on from the first unsent byte; any
    // error but EINTR drops the rest silently.
    while (fd_ >= 0 && done < text.size()) {
        ssize_t written = write(fd_, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<size_t>(written);
    }
}

int Terminal::ReadByte()
{
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = read(fd_, &byte, 1);
        // The byte is unsigned, so 0xFF comes back as 255 and cannot be mistaken for the -1 of a
        // failed read.
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

bool Terminal::MoreWithin(int milliseconds)
{
    // poll skips a negative descriptor, so an unopened terminal just waits out the time and gives
    // false.
    struct pollfd waiting = {fd_, POLLIN, 0};
    return poll(&waiting, 1, milliseconds) == 1 && (waiting.revents & POLLIN) != 0;
}

// Signals stay on (Ctrl-C still interrupts), but every handler restores the mode first.
Terminal::RawMode::RawMode(Terminal& terminal) : active_(false)
{
    struct termios mode;
    // Only one RawMode can be active: a second one stays inactive, and its destructor then leaves
    // the first one's mode alone.
    if (gRawFd >= 0 || terminal.fd_ < 0 || tcgetattr(terminal.fd_, &mode) != 0)
        return;
    // The saved mode and descriptor must be complete before the handlers go in, since a signal may
    // arrive right after that.
    gSavedMode = mode;
    gRawFd = terminal.fd_;
    InstallHandlers();
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    // With ICRNL off, Enter arrives as 13 instead of 10.
    mode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    active_ = tcsetattr(terminal.fd_, TCSANOW, &mode) == 0;
    if (!active_) {
        RemoveHandlers();
        gRawFd = -1;
    }
}

Terminal::RawMode::~RawMode()
{
    if (!active_)
        return;
    // The mode goes back while the handlers are still installed, so a signal before this call
    // takes effect cannot leave the terminal raw.
    tcsetattr(gRawFd, TCSANOW, &gSavedMode);
    RemoveHandlers();
    gRawFd = -1;
}

}
