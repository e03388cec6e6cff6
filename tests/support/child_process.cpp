/*
 * Runs a program as a child of the test, hands it a text as input and collects what it prints.
 * RunChild prepares the files and the argument and environment arrays before it forks; the child
 * then goes through StartProgram to exec, while the parent waits in WaitBounded. Output is read
 * only after that wait has ended, so nothing drains it while the child runs. Failures before the
 * fork leave the result's started flag false, and later ones show in the status.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// The pointers lead into the given strings, so the vector must stay alive and unchanged until
// exec. The closing null is what exec needs to find the end.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Output goes to anonymous files, not pipes: a child that leaves a process of its own
// holding them open cannot keep the test waiting, and nothing has to be read while the
// child runs.
int AnonymousFile(const char* name)
{
    return memfd_create(name, MFD_CLOEXEC);
}

std::string ReadAll(int fd)
{
    std::string text;
    // The child wrote through the same file offset, which now stands at the end; without the seek
    // nothing would be read.
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0)
        return text;
    char buffer[8192];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    // Rewound because the child shares this offset and would otherwise start reading at the end.
    return lseek(fd, 0, SEEK_SET) == 0;
}

// Leaves by _exit, so the exit handlers and stdio buffers copied from the test do not run or flush
// a second time. Status 126 means the directory failed, 127 that exec did.
[[noreturn]] void StartProgram(const ChildRun& run, int input, int out, int err,
                               std::vector<char*>& argv, std::vector<char*>* envp)
{
    if (run.newSession)
        setsid();
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0)
        _exit(126);
    // The copies made by dup2 lack the close-on-exec flag, so 0, 1 and 2 survive exec while the
    // originals close.
    dup2(input, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (run.beforeExec) {
        const int status = run.beforeExec();
        if (status != 0)
            _exit(status);
    }
    if (envp != nullptr)
        execve(argv[0], argv.data(), envp->data());
    else
        execv(argv[0], argv.data());
    _exit(127);
}

}

// A child may exit just before the kill reaches it, so timedOut is checked besides the status.
bool ChildResult::Exited() const { return started && !timedOut && WIFEXITED(status); }
int ChildResult::ExitCode() const { return Exited() ? WEXITSTATUS(status) : -1; }
int ChildResult::Signal() const { return started && WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

int WaitBounded(pid_t child, std::chrono::milliseconds timeout, bool* timedOut)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = -1;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        // An interrupted call is tried again; any other error ends the wait, with the status still
        // -1 if nothing was reaped.
        if (done == child || (done < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends, and it leaves no zombie.
            waitpid(child, &status, 0);
            if (timedOut != nullptr)
                *timedOut = true;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (timedOut != nullptr)
        *timedOut = false;
    return status;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool changed = false;
        // Whole names are compared, so a change to PATH=/bin drops the old PATH entry but not
        // PATHEXT.
        for (const std::string& change : changes)
            changed = changed || nameOf(change) == nameOf(text);
        if (!changed)
            environment.push_back(text);
    }
    environment.insert(environment.end(), changes.begin(), changes.end());
    return environment;
}

ChildResult RunChild(const ChildRun& run)
{
    ChildResult result;
    if (run.argv.empty())
        return result;
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int input = run.input ? AnonymousFile("child-input") : nothing;
    const int out = run.discardOutput ? nothing : AnonymousFile("child-out");
    const int err = run.discardOutput ? nothing : AnonymousFile("child-err");
    std::vector<std::string> arguments = run.argv;
    std::vector<char*> argv = Pointers(arguments);
    std::vector<std::string> environment = run.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = Pointers(environment);
    if (nothing >= 0 && input >= 0 && out >= 0 && err >= 0 && (!run.input || WriteAll(input, *run.input))) {
        const pid_t child = fork();
        // Null stands for an unset environment, which the child inherits; a set but empty one
        // gives it no variables.
        if (child == 0)
            StartProgram(run, input, out, err, argv, run.environment ? &envp : nullptr);
        if (child > 0) {
            result.started = true;
            result.status = WaitBounded(child, run.timeout, &result.timedOut);
            if (!run.discardOutput) {
                result.out = ReadAll(out);
                result.err = ReadAll(err);
            }
        }
    }
    // One /dev/null descriptor may serve as input, output and error at once, so it is skipped here
    // and closed once below.
    for (int fd : {input, out, err})
        if (fd >= 0 && fd != nothing)
            close(fd);
    if (nothing >= 0)
        close(nothing);
    return result;
}

}
