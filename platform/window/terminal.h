// The controlling terminal for the tty host: raw input without echo, restored on every
// way out, including SIGINT, SIGTERM, SIGHUP and SIGQUIT.
#pragma once

#include <string>

namespace plat::win {

class Terminal {
public:
    // Opens /dev/tty; IsOpen() tells whether that worked.
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Write(const std::string& text);

    // One byte typed; -1 at the end of input (or on an error). In raw mode only.
    int ReadByte();
    // Whether another byte arrives within a few milliseconds (the rest of an escape sequence).
    bool MoreWithin(int milliseconds);

    // Characters arrive one by one and are not echoed while a RawMode lives.
    class RawMode {
    public:
        explicit RawMode(Terminal& terminal);
        ~RawMode();
        RawMode(const RawMode&) = delete;
        RawMode& operator=(const RawMode&) = delete;

    private:
        bool active_;
    };

private:
    int fd_;
};

}
