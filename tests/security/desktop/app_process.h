// A desktop application (desktop_app) run as a process of its own, spoken to a line at a
// time through pipes; optionally with a pseudo-terminal as its controlling terminal, for
// the login dialog's terminal host.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vlmtest {

class AppProcess {
public:
    AppProcess() = default;
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Starts the application on a prefix with these extra environment variables; true once
    // it has loaded the library and said "ready".
    bool Start(const std::string& prefix,
               const std::vector<std::pair<std::string, std::string>>& environment = {},
               bool withTerminal = false);

    // Sends a command and waits for its one-line answer; "" when none came in time.
    std::string Ask(const std::string& command, int timeoutMs = 10000);
    void Send(const std::string& command);
    std::string ReadLine(int timeoutMs);

    // Reads what the application has written to its terminal until `text` has appeared.
    bool WaitForScreen(const std::string& text, int timeoutMs);

    // Ends the process at once (SIGKILL), as a crash would, and reaps it.
    void Kill();
    // Asks it to quit and reaps it; kills it when it does not.
    void Quit();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;        // its standard input
    int output_ = -1;       // its standard output
    int terminal_ = -1;     // master side of its terminal, or -1
    std::string pending_;   // read from output_, not yet a whole line
    std::string screen_;    // read from terminal_
    void Reap();
};

}
