/*
 * Starts the desktop application as a child process and speaks with it over two pipes, a line out
 * and a line back. Start sets up the pipes, and the pseudo-terminal if asked for, before the fork,
 * and succeeds only when the child says "ready". Ask takes the next line of output as its answer,
 * so a reply left unread after Send would be taken for that of a later command. Kill and Quit both
 * finish in Reap, which collects the child and closes the descriptors.
 */
#include "app_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace vlmtest {

namespace {

// The environment of the child: ours with the given variables replaced.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        bool replaced = false;
        // The = keeps a setting such as TERM from also dropping a longer name that begins with it.
        for (const auto& setting : settings)
            replaced = replaced || text.rfind(setting.first + "=", 0) == 0;
        if (!replaced)
            result.push_back(text);
    }
    for (const auto& setting : settings)
        result.push_back(setting.first + "=" + setting.second);
    return result;
}

// Never negative, as poll takes a negative timeout to mean waiting without end.
int RemainingMs(std::chrono::steady_clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}

AppProcess::~AppProcess()
{
    Quit();
}

bool AppProcess::Start(const std::string& prefix,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       bool withTerminal)
{
    std::vector<std::pair<std::string, std::string>> settings = {
        {"VLM_PREFIX", prefix}, {"VLM_UI", withTerminal ? "tty" : "none"}, {"TERM", "vt100"}};
    settings.insert(settings.end(), environment.begin(), environment.end());
    std::vector<std::string> texts = ChildEnvironment(settings);
    // Holds pointers into texts, which must not change or go away before execve.
    std::vector<char*> envp;
    for (std::string& text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    int toChild[2], fromChild[2];
    // Close-on-exec leaves the new program only the copies that dup2 makes on its standard
    // descriptors.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        return false;
    int master = -1, slave = -1;
    if (withTerminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    char program[] = VLM_DESKTOP_APP;
    char* argv[] = {program, nullptr};
    pid_ = fork();
    if (pid_ == 0) {
        if (withTerminal) {
            // Only a session leader can take a controlling terminal, so setsid comes before
            // TIOCSCTTY.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDERR_FILENO);
        }
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execve(program, argv, envp.data());
        _exit(127);
    }
    close(toChild[0]);
    // While this copy stayed open, read would not report the end of output after the child died.
    close(fromChild[1]);
    if (slave >= 0)
        close(slave);
    input_ = toChild[1];
    output_ = fromChild[0];
    terminal_ = master;
    return pid_ > 0 && ReadLine(10000) == "ready";
}

void AppProcess::Send(const std::string& command)
{
    std::string line = command + "\n";
    if (input_ >= 0 && write(input_, line.data(), line.size()) < 0)
        close(input_);
}

std::string AppProcess::ReadLine(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered text comes first: if one read brings "a\nb\n", the next call returns b without
        // polling.
        size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        pollfd ready = {output_, POLLIN, 0};
        if (output_ < 0 || poll(&ready, 1, RemainingMs(end)) <= 0)
            return "";
        char buffer[4096];
        ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return "";
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

std::string AppProcess::Ask(const std::string& command, int timeoutMs)
{
    Send(command);
    return ReadLine(timeoutMs);
}

bool AppProcess::WaitForScreen(const std::string& text, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Earlier output is kept and searched again, so text split between two reads is found.
    while (screen_.find(text) == std::string::npos) {
        pollfd ready = {terminal_, POLLIN, 0};
        if (terminal_ < 0 || poll(&ready, 1, RemainingMs(end)) <= 0)
            return false;
        char buffer[4096];
        ssize_t got = read(terminal_, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        screen_.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

void AppProcess::Kill()
{
    if (pid_ > 0)
        kill(pid_, SIGKILL);
    Reap();
}

// Does nothing once the child is reaped, so the destructor may follow an explicit Quit or Kill.
void AppProcess::Quit()
{
    if (pid_ <= 0)
        return;
    if (Ask("quit", 5000) != "bye")
        kill(pid_, SIGKILL);
    Reap();
}

void AppProcess::Reap()
{
    // Waits without a limit, so callers first kill the child or have its "bye".
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
    pid_ = -1;
    for (int* fd : {&input_, &output_, &terminal_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

}
