// A child process run to its end, as a shell would run it: its arguments, environment and
// working directory, a text on its standard input, its standard output and error kept,
// and a time limit past which it is killed, so that no test waits for ever.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildRun {
    std::vector<std::string> argv;                         // argv[0] is the program's path
    std::optional<std::vector<std::string>> environment;   // NAME=VALUE; unset: the test's own
    std::string directory;                                 // working directory; empty: the test's
    std::optional<std::string> input;                      // standard input; unset: /dev/null
    bool discardOutput = false;                            // output and errors go to /dev/null
    bool newSession = false;                               // no controlling terminal
    std::chrono::milliseconds timeout{std::chrono::minutes(2)};
    // Runs in the child just before the program is started (another user, limits); a
    // nonzero result ends the child with that status instead.
    std::function<int()> beforeExec;
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;   // killed at the time limit
    int status = -1;         // as waitpid gives it
    std::string out;
    std::string err;

    bool Exited() const;
    // The exit code; -1 for a child that did not exit by itself.
    int ExitCode() const;
    // The signal that ended the child; 0 when none did.
    int Signal() const;
};

ChildResult RunChild(const ChildRun& run);

// The test's own environment with the entries NAME=VALUE set in it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// Waits for a child up to a time limit, then kills it and reaps it. Returns the status
// as waitpid gives it; *timedOut tells whether the limit ended it.
int WaitBounded(pid_t child, std::chrono::milliseconds timeout, bool* timedOut = nullptr);

}
