#include "tools/vlmadm/secret.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "tools/vlmadm/streams.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

constexpr size_t kReadLimit = 256;   // more than any password line needs

// Restores the terminal when a signal arrives while echo is off, then lets the signal do
// what it did before (Ctrl-C keeps ending the program, with the terminal as it was).
int gTerminal = -1;              // descriptor whose mode is changed, or -1
struct termios gSavedMode;       // its mode before the change
struct sigaction gPrevious[4];   // handlers of kSignals before ours
const int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreOnSignal(int signalNumber)
{
    if (gTerminal >= 0)
        tcsetattr(gTerminal, TCSAFLUSH, &gSavedMode);
    for (int index = 0; index < 4; ++index) {
        if (kSignals[index] == signalNumber)
            sigaction(signalNumber, &gPrevious[index], nullptr);
    }
    raise(signalNumber);
}

void CatchSignals()
{
    struct sigaction action {};
    action.sa_handler = RestoreOnSignal;
    sigemptyset(&action.sa_mask);
    for (int index = 0; index < 4; ++index)
        sigaction(kSignals[index], &action, &gPrevious[index]);
}

void ReleaseSignals()
{
    for (int index = 0; index < 4; ++index)
        sigaction(kSignals[index], &gPrevious[index], nullptr);
}

// Reads one line from `descriptor` into `line` (without its line end); false at end of input
// before any character.
bool ReadLine(int descriptor, std::string& line)
{
    // Room for the whole line at once: a string that grew would leave copies of the
    // password's first characters behind in memory it gave back.
    line.clear();
    line.reserve(kReadLimit);
    char byte = 0;
    bool any = false;
    while (line.size() < kReadLimit) {
        const ssize_t count = read(descriptor, &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return any;
        any = true;
        if (byte == '\n')
            break;
        line += byte;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Checks that only the owner may reach the file behind `descriptor`, as ssh asks of keys.
bool CheckPrivate(int descriptor, const std::string& path, std::string& problem)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        problem = "cannot examine password file " + path + ": " + strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "password file " + path + " is not a regular file";
        return false;
    }
    if ((status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        problem = "password file " + path + " may be read or changed by others (mode " + mode +
                  "); make it private with: chmod 600 " + path;
        return false;
    }
    if (status.st_uid != geteuid() && status.st_uid != 0) {
        problem = "password file " + path + " belongs to another user";
        return false;
    }
    return true;
}

}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& problem)
{
    const bool standardInput = path == "-";
    if (standardInput && StreamWasClosed(STDIN_FILENO)) {
        problem = "the password file - is standard input, which is closed: no password can be read from it";
        return false;
    }
    const int descriptor = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        problem = "cannot open password file " + path + ": " + strerror(errno);
        return false;
    }
    bool accepted = standardInput || CheckPrivate(descriptor, path, problem);
    if (accepted && !ReadLine(descriptor, password))
        password.clear();   // an empty file gives the empty password
    if (!standardInput)
        close(descriptor);
    if (accepted && !ToCodePage(password, problem)) {
        problem = "password file " + path + ": " + problem;
        accepted = false;
    }
    if (accepted && password.size() > kMaxPassword) {
        problem = "the password in " + path + " is longer than 32 characters";
        accepted = false;
    }
    if (accepted && password.find('\0') != std::string::npos) {
        problem = "the password in " + path + " holds a NUL character";
        accepted = false;
    }
    if (!accepted)
        Wipe(password);
    return accepted;
}

bool HaveTerminal()
{
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0)
        return false;
    const bool isTerminal = isatty(terminal) != 0;
    close(terminal);
    return isTerminal;
}

bool AskPassword(const char* prompt, std::string& password)
{
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0)
        return false;
    struct termios mode {};
    if (tcgetattr(terminal, &mode) != 0) {
        close(terminal);
        return false;
    }
    gSavedMode = mode;
    gTerminal = terminal;
    CatchSignals();
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    mode.c_lflag |= ECHONL;
    tcsetattr(terminal, TCSAFLUSH, &mode);
    if (write(terminal, prompt, strlen(prompt)) < 0) {
        // Nothing to do: the person sees no prompt but may still type.
    }
    const bool read = ReadLine(terminal, password);
    tcsetattr(terminal, TCSAFLUSH, &gSavedMode);
    gTerminal = -1;
    ReleaseSignals();
    close(terminal);
    return read;
}

bool AskYes(const std::string& question)
{
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0)
        return false;
    const std::string prompt = question + " [y/N] ";
    bool yes = false;
    std::string answer;
    if (write(terminal, prompt.data(), prompt.size()) >= 0 && ReadLine(terminal, answer))
        yes = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    close(terminal);
    return yes;
}

bool ToCodePage(std::string& password, std::string& problem)
{
    std::string ansi;
    const bool converted = SecretToAnsi(password, ansi, problem);
    Wipe(password);
    password = std::move(ansi);
    return converted;
}

void Wipe(std::string& secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

}
