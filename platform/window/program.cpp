// Starting programs, the module file name, and a program's start with its previous instance.
#include "platform/window/program.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/ascii.h"
#include "platform/bounded_copy.h"
#include "platform/dos/prefix.h"
#include "platform/module/module.h"
#include "platform/window/dialog.h"
#include "platform/window/program_search.h"
#include "platform/window/resources.h"

extern char** environ;

namespace {

constexpr UINT kFileNotFound = 2;
constexpr UINT kNotAProgram = 11;
constexpr UINT kFirstSuccess = 32;
constexpr size_t kDosPathCapacity = 4096;
constexpr size_t kInstanceNameCapacity = 64;
// The previous-instance handle: nonzero, but it names no module of this process.
constexpr HINSTANCE kPreviousInstance = 0x0FF0;

bool IsExecutableFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0 &&
           access(path.c_str(), X_OK) == 0;
}

// The programs that WinExec started and that still run.
struct StartedPrograms {
    std::mutex lock;                 // guards running
    std::condition_variable ended;   // signalled when one ends
    int running = 0;
};

StartedPrograms& Started()
{
    static StartedPrograms started;
    return started;
}

// Waits for the child in the background, so that no zombie is left behind; the caller
// does not wait for the program, as on Windows.
void ReapLater(pid_t child)
{
    StartedPrograms& started = Started();
    {
        std::lock_guard<std::mutex> guard(started.lock);
        ++started.running;
    }
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        StartedPrograms& programs = Started();
        std::lock_guard<std::mutex> guard(programs.lock);
        --programs.running;
        programs.ended.notify_all();
    }).detach();
}

// A program that shows its dialogs at the terminal and starts another that shows its own
// there stays until that one has ended. The starter is the shell's foreground job: once
// it ends, the shell takes the terminal back, and a program still asking there would
// read the shell's input (or be stopped for reading from the background). Handing the
// terminal's foreground to the started program does not help, since the shell takes it
// back from whatever holds it when its job ends; so the starter waits, as a person at
// the terminal expects of a setup that was started there.
void WaitForProgramsAtTheTerminal()
{
    StartedPrograms& started = Started();
    std::unique_lock<std::mutex> guard(started.lock);
    if (started.running == 0)
        return;
    guard.unlock();
    if (!plat::CurrentDialogHost().UsesTerminal())
        return;
    guard.lock();
    started.ended.wait(guard, [&started] { return started.running == 0; });
}

UINT Spawn(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int error = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return error == ENOENT ? kFileNotFound : kNotAProgram;
    ReapLater(child);
    return static_cast<UINT>(kFirstSuccess + static_cast<unsigned>(child) % (0xFFFFu - kFirstSuccess));
}

std::string ProgramHostFile()
{
    char path[kDosPathCapacity];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length <= 0 ? "" : std::string(path, static_cast<size_t>(length));
}

// Upper case, and only letters, digits, '_' and '-': the name cannot reach outside the
// directory of instance locks.
std::string InstanceLockName(LPCSTR programName)
{
    std::string name;
    for (const char* c = programName; c != nullptr && *c != '\0' && name.size() < kInstanceNameCapacity; ++c) {
        char upper = plat::AsciiUpper(*c);
        bool safe = (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9') || upper == '-';
        name += safe ? upper : '_';
    }
    return (name.empty() ? std::string("PROGRAM") : name) + ".lock";
}

// Every instance holds a shared lock on <prefix>/.instances/<NAME>.lock for its whole
// life. A new instance that can take the lock exclusively is the only one; the check
// is made under a lock on the directory, so two instances starting together cannot both
// find themselves first.
bool AnotherInstanceRuns(LPCSTR programName)
{
    std::string directory = plat::PrefixDirectory() + "/.instances";
    mkdir(directory.c_str(), 0755);
    int guard = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (guard < 0)
        return false;
    std::string lockPath = directory + "/" + InstanceLockName(programName);
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    bool another = false;
    if (lock >= 0 && flock(guard, LOCK_EX) == 0) {
        another = flock(lock, LOCK_EX | LOCK_NB) != 0;
        flock(lock, LOCK_SH);
        flock(guard, LOCK_UN);
    }
    close(guard);
    // The lock descriptor stays open, and so the lock held, until the process ends.
    return another;
}

}

UINT WinExec(LPCSTR commandLine, UINT)
{
    plat::win::ProgramCommand command = plat::win::SplitCommandLine(commandLine);
    std::string path;
    int found = plat::win::FindProgram(command.program, path);
    if (found != 0)
        return static_cast<UINT>(found);
    if (!IsExecutableFile(path))
        return kNotAProgram;
    return Spawn(path, command.arguments);
}

int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    std::string hostFile;
    if (!plat::win::ModuleHostFile(instance, hostFile) && !plat::LoadedModuleFile(instance, hostFile))
        return 0;
    if (hostFile.empty())
        hostFile = ProgramHostFile();
    char dosPath[kDosPathCapacity];
    if (hostFile.empty() || !plat::HostToDos(hostFile, dosPath, sizeof dosPath))
        return 0;
    return static_cast<int>(plat::CopyTruncated(buffer, static_cast<size_t>(size), dosPath));
}

namespace plat {

int RunWinMain(LPCSTR programName, int argc, char** argv, WinMainProc winMain)
{
    // DOS knows no limit on the size of files but a full disk: past one (ulimit -f) a
    // write fails and the program cleans up and reports it, instead of being ended
    // half-way by SIGXFSZ with part of a file written.
    std::signal(SIGXFSZ, SIG_IGN);
    HINSTANCE instance = RegisterModule(programName, nullptr, nullptr);
    HINSTANCE previous = AnotherInstanceRuns(programName) ? kPreviousInstance : 0;
    std::string tail;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] == nullptr)
            continue;
        if (!tail.empty())
            tail += ' ';
        tail += argv[i];
    }
    std::vector<char> commandLine(tail.begin(), tail.end());
    commandLine.push_back('\0');
    int exitCode = winMain == nullptr ? -1 : winMain(instance, previous, commandLine.data(), SW_SHOWNORMAL);
    WaitForProgramsAtTheTerminal();
    return exitCode;
}

}
