// Runs vlmadm as a separate program in a prefix of the test's own, with no controlling
// terminal (so nothing can wait for a person), and collects its exit status and output;
// or at a pseudo-terminal with a UTF-8 locale, where a test reads the screen and types as
// a person does.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_prefix.h"

namespace vlmadm::test {

struct Outcome {
    int status = -1;   // exit status, -1 when it did not exit normally
    std::string out;   // what it wrote to stdout
    std::string err;   // what it wrote to stderr
};

class VlmadmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs vlmadm with `arguments` (after --prefix DIR), VLM_UI=`ui`, and `input` on stdin;
    // `environment_` ("NAME=VALUE") is added to its environment. With a limit, as a shell's
    // `ulimit -f` leaves it: no file may grow past that many blocks of 512 bytes.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& ui = "none",
                const std::string& input = "", int fileSizeBlocks = 0);

    // Runs `script` with /bin/sh in vlmadm's environment, "$1" vlmadm's path, "$2" the
    // prefix, the arguments after them: for what only a shell sets up (a closed or full
    // standard output, a limit).
    Outcome RunScript(const std::string& script, const std::vector<std::string>& arguments = {});

    // Runs vlmadm as Run does, with `prepare` run in the child before vlmadm starts (a
    // mount namespace of its own, a limit); a nonzero result ends the child with it.
    Outcome RunPrepared(const std::vector<std::string>& arguments, const std::function<int()>& prepare);

    // Starts vlmadm as Run does, with no input, without waiting for it; -1 when it cannot
    // be started. Collect it with Finish.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& ui = "none");
    // Starts another program in vlmadm's environment (one that runs vlmadm, say), with
    // `arguments` after its name.
    pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments);
    // Waits for a vlmadm started by Start and collects its outcome.
    Outcome Finish(pid_t child);

    // Writes a file in the test directory with the given mode; returns its path.
    std::string WriteFile(const std::string& name, const std::string& text, unsigned mode = 0600);

    // A mailbox root, SYSADMIN with the password in sysadmin.pw, and the users given (no
    // password each). Fails the test when a step fails.
    void MakeStore(const std::vector<std::string>& users = {});

    // The host path of a DOS path on drive C: of the prefix (C:\MAIL\BOB -> .../drive_c/MAIL/BOB).
    std::string HostPathOnC(const std::string& dosPath) const;

    // The bytes of a file of the prefix's drive C: ("" when it cannot be read).
    std::string ReadOnC(const std::string& dosPath) const;

    // vlmadm's own argv: the program, --prefix and `arguments`; under a file-size limit
    // (blocks of 512 bytes) when one is given, through a shell's ulimit.
    std::vector<std::string> VlmadmArgv(const std::vector<std::string>& arguments, int fileSizeBlocks = 0) const;

    std::optional<testing_support::TempPrefix> temp_;
    std::vector<std::string> environment_;   // added to vlmadm's environment by Run and Start
    std::string directory_;                  // the test's temporary directory
    std::string prefix_;                     // the prefix inside it
    std::string adminPassword_;              // path of sysadmin.pw after MakeStore
};

// Lays a prefix out as a new one is: drive C: with the Windows and system directories, and
// the drives C: and Z:. Every test's prefix_ starts so.
void LayOutPrefix(const std::string& prefix);

// "expected ..., got ..." for an outcome, with everything it printed.
std::string Describe(const Outcome& outcome);

// vlmadm at a pseudo-terminal of its own, which is its controlling terminal, its stdin,
// stdout and stderr, in the locale C.UTF-8 and with VLM_UI=tty. Everything it writes is
// kept as the screen; the process is killed if it is still there at the end.
class TerminalRun {
public:
    TerminalRun(const std::string& prefix, const std::vector<std::string>& arguments);
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads until `text` appears after the last text waited for; false after 20 seconds or
    // when vlmadm has gone.
    bool WaitFor(const std::string& text);
    void Type(const std::string& keys);
    // Reads to the end and returns the exit status (-1 when it did not exit normally).
    int Finish();
    const std::string& screen() const { return screen_; }

private:
    bool ReadSome(int milliseconds);

    pid_t pid_ = -1;
    int master_ = -1;
    std::string screen_;
    size_t cursor_ = 0;
};

}
