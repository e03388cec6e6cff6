#include "tools/vlmadm/vlmadm_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child_process.h"

extern char** environ;

namespace vlmadm::test {

namespace {

// A file that cannot be opened reads as an empty text, with no test failure.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr int kTerminalTimeoutMs = 20000;
// Past this a run of vlmadm is taken to hang, and is killed.
constexpr std::chrono::minutes kRunTimeout{2};

// The environment of the child: ours, with VLM_PREFIX and VLM_UI replaced and `extra`
// ("NAME=VALUE") added in place of any of the same name.
std::vector<std::string> ChildEnvironment(const std::string& prefix, const std::string& ui,
                                          const std::vector<std::string>& extra = {})
{
    // VLM_UI_LOG is dropped and not set again below, so a value in the tester's own environment
    // does not reach vlmadm unless `extra` gives one.
    std::vector<std::string> replaced = {"VLM_PREFIX=", "VLM_UI=", "VLM_UI_LOG="};
    // The name is kept with its '=', so "TERM=vt100" gives "TERM=" and leaves a variable such as
    // TERMINFO alone. A setting therefore has to contain an '='.
    for (const std::string& setting : extra)
        replaced.push_back(setting.substr(0, setting.find('=') + 1));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool keep = true;
        // rfind from position 0 can match only at the start of the entry, so a name that turns up
        // inside another variable's value does not count.
        for (const std::string& name : replaced)
            keep = keep && text.rfind(name, 0) != 0;
        if (keep)
            environment.push_back(text);
    }
    environment.push_back("VLM_PREFIX=" + prefix);
    environment.push_back("VLM_UI=" + ui);
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// The result points into `texts`, which must outlive it and stay unchanged while it is used. The
// closing null is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}

void VlmadmTest::SetUp()
{
    temp_.emplace(testing_support::TempPrefix::Options{.name = "vlmadm-test", .prefixBelow = true, .use = false});
    directory_ = temp_->Root();
    prefix_ = temp_->Prefix();
    LayOutPrefix(prefix_);
}

void LayOutPrefix(const std::string& prefix)
{
    std::filesystem::create_directories(prefix + "/drive_c/WINDOWS/SYSTEM");
    std::filesystem::create_directories(prefix + "/dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    std::filesystem::create_directory_symlink("/", prefix + "/dosdevices/z:");
}

void VlmadmTest::TearDown()
{
    temp_.reset();
}

namespace {

// Returns the child's pid without waiting, or -1 after recording a test failure. argv[0] must be a
// path, as posix_spawn does not search PATH.
pid_t Spawn(std::vector<std::string> argv, const std::string& prefix, const std::string& ui,
            const std::vector<std::string>& extra, const std::string& inputPath, const std::string& outPath,
            const std::string& errPath)
{
    std::vector<std::string> environment = ChildEnvironment(prefix, ui, extra);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: no controlling terminal, so /dev/tty cannot be opened.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    const int spawned = posix_spawn(&child, argv[0].c_str(), &actions, &attributes, argPointers.data(),
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return -1;
    }
    return child;
}

}

Outcome VlmadmTest::Run(const std::vector<std::string>& arguments, const std::string& ui,
                        const std::string& input, int fileSizeBlocks)
{
    // A session of its own: no controlling terminal, so /dev/tty cannot be opened.
    const testing_support::ChildResult child = testing_support::RunChild(
        {.argv = VlmadmArgv(arguments, fileSizeBlocks), .environment = ChildEnvironment(prefix_, ui, environment_), .input = input, .newSession = true, .timeout = kRunTimeout});
    if (!child.started) {
        ADD_FAILURE() << "cannot start " << VLMADM_PROGRAM;
        return Outcome{};
    }
    return Outcome{child.ExitCode(), child.out, child.err};
}

Outcome VlmadmTest::RunScript(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh", VLMADM_PROGRAM, prefix_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const testing_support::ChildResult child = testing_support::RunChild(
        {.argv = argv, .environment = ChildEnvironment(prefix_, "none", environment_), .newSession = true, .timeout = kRunTimeout});
    if (!child.started)
        ADD_FAILURE() << "cannot start /bin/sh";
    return Outcome{child.ExitCode(), child.out, child.err};
}

Outcome VlmadmTest::RunPrepared(const std::vector<std::string>& arguments, const std::function<int()>& prepare)
{
    const testing_support::ChildResult child = testing_support::RunChild(
        {.argv = VlmadmArgv(arguments), .environment = ChildEnvironment(prefix_, "none", environment_), .newSession = true, .timeout = kRunTimeout, .beforeExec = prepare});
    if (!child.started)
        ADD_FAILURE() << "cannot start " << VLMADM_PROGRAM;
    return Outcome{child.ExitCode(), child.out, child.err};
}

std::vector<std::string> VlmadmTest::VlmadmArgv(const std::vector<std::string>& arguments,
                                                int fileSizeBlocks) const
{
    // Under a limit the shell takes "sh" as $0 and the block count as $1; after the shift, "$@" is
    // vlmadm's own command line. exec puts vlmadm in the shell's place, so the exit status is its
    // own, and the && keeps it from running without the limit.
    std::vector<std::string> argv = {VLMADM_PROGRAM, "--prefix", prefix_};
    if (fileSizeBlocks > 0)
        argv = {"/bin/sh", "-c", "ulimit -f \"$1\" && shift && exec \"$@\"", "sh", std::to_string(fileSizeBlocks),
                VLMADM_PROGRAM, "--prefix", prefix_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

pid_t VlmadmTest::Start(const std::vector<std::string>& arguments, const std::string& ui)
{
    // An empty file as stdin gives end of file at the first read, so a prompt there cannot block.
    const std::string inputPath = WriteFile("stdin.txt", "");
    return Spawn(VlmadmArgv(arguments), prefix_, ui, environment_, inputPath, directory_ + "/stdout.txt",
                 directory_ + "/stderr.txt");
}

pid_t VlmadmTest::StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string inputPath = WriteFile("stdin.txt", "");
    return Spawn(argv, prefix_, "none", environment_, inputPath, directory_ + "/stdout.txt",
                 directory_ + "/stderr.txt");
}

Outcome VlmadmTest::Finish(pid_t child)
{
    Outcome outcome;
    if (child < 0)
        return outcome;
    bool timedOut = false;
    const int status = testing_support::WaitBounded(child, kRunTimeout, &timedOut);
    // A child ended by a signal or by the timeout gives -1; the kill test relies on this to tell a
    // run cut short from one that had finished.
    outcome.status = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadAll(directory_ + "/stdout.txt");
    outcome.err = ReadAll(directory_ + "/stderr.txt");
    return outcome;
}

std::string VlmadmTest::WriteFile(const std::string& name, const std::string& text, unsigned mode)
{
    const std::string path = directory_ + "/" + name;
    // Removing the old file first lets a name be reused even when its earlier mode forbids
    // writing.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << text;
    // Set after the writing, so the mode is exact whatever the umask, and may be a read-only one.
    chmod(path.c_str(), mode);
    return path;
}

// The order matters: the root comes first, then SYSADMIN, whose password the later calls present.
// A failed ASSERT returns from this function only, not from the test that called it.
void VlmadmTest::MakeStore(const std::vector<std::string>& users)
{
    adminPassword_ = WriteFile("sysadmin.pw", "Adm1nSecret\n");
    Outcome root = Run({"root", "set", "C:\\MAIL\\"});
    ASSERT_EQ(root.status, 0) << Describe(root);
    Outcome admin = Run({"user", "add", "SYSADMIN", "--new-password-file", adminPassword_});
    ASSERT_EQ(admin.status, 0) << Describe(admin);
    for (const std::string& user : users) {
        Outcome added = Run({"--password-file", adminPassword_, "user", "add", user, "--no-password"});
        ASSERT_EQ(added.status, 0) << Describe(added);
    }
}

std::string VlmadmTest::HostPathOnC(const std::string& dosPath) const
{
    std::string path = prefix_ + "/drive_c";
    // Starts at 2 to skip "C:", which is not checked. Letter case is kept, so it must match the
    // name on the host.
    for (size_t index = 2; index < dosPath.size(); ++index)
        path += dosPath[index] == '\\' ? '/' : dosPath[index];
    return path;
}

std::string VlmadmTest::ReadOnC(const std::string& dosPath) const
{
    return ReadAll(HostPathOnC(dosPath));
}

std::string Describe(const Outcome& outcome)
{
    return "status " + std::to_string(outcome.status) + "\n--- stdout:\n" + outcome.out +
           "--- stderr:\n" + outcome.err;
}

TerminalRun::TerminalRun(const std::string& prefix, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {VLMADM_PROGRAM, "--prefix", prefix};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = ChildEnvironment(prefix, "tty", {"LC_ALL=C.UTF-8", "TERM=vt100"});
    // The lists are built before the fork, leaving the child nothing to do but exec.
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
        execve(argPointers[0], argPointers.data(), environmentPointers.data());
        // Reached only when execve fails. The parent still sees a started child, and Finish then
        // returns 127.
        _exit(127);
    }
}

TerminalRun::~TerminalRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

// Searches before it reads, so text that has already arrived is found at once. The cursor moves
// past each match: found at 10 with length 4, the next search starts at 14, and the same prompt
// must appear again to match. The screen holds raw bytes, including any terminal control
// sequences.
bool TerminalRun::WaitFor(const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTerminalTimeoutMs);
    for (;;) {
        const size_t found = screen_.find(text, cursor_);
        if (found != std::string::npos) {
            cursor_ = found + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline || !ReadSome(100))
            return false;
    }
}

void TerminalRun::Type(const std::string& keys)
{
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

int TerminalRun::Finish()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTerminalTimeoutMs);
    // Keeps emptying the terminal, since a child that writes to a full one would block and never
    // exit.
    while (std::chrono::steady_clock::now() < deadline && ReadSome(100)) {
    }
    int status = 0;
    const auto exitDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        // Still there after the time allowed: it waits for something the test never types.
        if (std::chrono::steady_clock::now() > exitDeadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10000);
    }
    // Already reaped, so the destructor must not signal this pid, which the system may have given
    // to another process.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// False once the other side has closed (EIO on a pseudo-terminal).
bool TerminalRun::ReadSome(int milliseconds)
{
    struct pollfd waiting = {master_, POLLIN, 0};
    // Silence for the whole wait counts as still open: true does not mean that anything was read,
    // and the callers keep their own deadlines.
    if (poll(&waiting, 1, milliseconds) == 0)
        return true;
    char buffer[512];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
        return true;
    if (got <= 0)
        return false;
    // A read may end in the middle of an awaited text or a UTF-8 character; appending joins the
    // pieces before the next search.
    screen_.append(buffer, static_cast<size_t>(got));
    return true;
}

}
