// Xvfb, the tools that stand in for the person, and child programs.
#include "x_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace guitest {

namespace {

using Clock = std::chrono::steady_clock;
// The pause between two looks in the window and focus waits. Each look also starts a tool and
// waits for it, so the real interval is longer.
constexpr auto kPollStep = std::chrono::milliseconds(50);

// The result points into the strings of `texts`, so that vector must outlive it and stay unchanged
// while it is in use. The parameter is not const because the spawn call takes writable `char*`
// entries.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    // argv and envp have no length of their own: the null entry marks the end.
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for a child until the deadline, then kills it; its exit status or -1.
int Reap(pid_t child, Clock::time_point deadline)
{
    int status = 0;
    // With a deadline already past there is no look at all: the child is killed and the answer is
    // -1. A child ended by a signal answers as a shell would report it, so SIGTERM (15) gives 143.
    while (Clock::now() < deadline) {
        // WNOHANG makes waitpid return 0 at once while the child still runs, which keeps the
        // deadline in force.
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL cannot be caught or ignored, so the blocking waitpid after it comes back, and it
    // collects the child so that no zombie stays.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Spawns with standard input from /dev/null, standard output to `output` (or /dev/null)
// and standard error to errorFile (or /dev/null); -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment, int output,
            const std::string& errorFile, int extraFd = -1, int extraTarget = -1)
{
    // The file actions run in the child in the order they are added. The callers' pipes are
    // O_CLOEXEC; dup2 clears that flag on the copy, so the child keeps a pipe end only under the
    // number given to it here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // O_APPEND lets programs that are given the same error file add to it rather than write over
    // each other.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.empty() ? "/dev/null" : errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, extraTarget);
    // Copies, since Pointers needs writable strings. They must live until posix_spawnp has
    // returned. `command` must hold at least the program's name, as argv[0] is read below.
    std::vector<std::string> argv = command;
    std::vector<std::string> envp = environment;
    auto argPointers = Pointers(argv);
    auto envPointers = Pointers(envp);
    pid_t child = -1;
    // The program is looked up in this process's PATH, not in the one inside `environment`. That
    // is why a tool can be started by its bare name with an environment that has no PATH.
    int error = posix_spawnp(&child, argv[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly and does not report through errno.
    return error == 0 ? child : -1;
}

// Reads what a pipe gives until its end or the deadline.
std::string Drain(int fd, Clock::time_point deadline)
{
    std::string text;
    char buffer[4096];
    // The end of the pipe comes only when every copy of its write end is closed, so callers close
    // their own copy before they call this. At the deadline, what was read so far is returned.
    while (Clock::now() < deadline) {
        // The time left is taken anew in each round, and held at 0 or above: poll takes a negative
        // timeout as "wait without end".
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        struct pollfd waiting = {fd, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left > 0 ? left : 0)) <= 0)
            break;
        // A closed pipe also wakes poll, and read then gives 0, which ends the loop.
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

std::string ReadWhole(const std::string& path)
{
    // Read up to the end of the stream rather than by file size, because files under /proc report
    // a size of 0. A file that cannot be opened, such as that of a process that has just ended,
    // gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text)
{
    // Empty lines are dropped, so "12\n\n34\n" gives "12" and "34", and output of nothing but line
    // ends gives an empty vector.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// This process's children whose command names are among `names` (as /proc/PID/stat has
// them, cut to 15 characters).
std::vector<pid_t> ChildrenNamed(const std::vector<std::string>& names)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        // Only the directories of processes have names that begin with a digit.
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        std::string stat = ReadWhole(std::string("/proc/") + entry->d_name + "/stat");
        // The name stands in parentheses and may itself hold spaces or parentheses, hence the
        // first '(' and the last ')'. In "812 (dbus-daemon) S 790 ..." the scan starts after the
        // ')' and reads state S and parent 790.
        size_t open = stat.find('('), close = stat.rfind(')');
        int parent = 0;
        char state = 0;
        if (open == std::string::npos || close == std::string::npos ||
            std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != getpid())
            continue;
        std::string name = stat.substr(open + 1, close - open - 1);
        if (std::find(names.begin(), names.end(), name) != names.end())
            children.push_back(std::atoi(entry->d_name));
    }
    if (proc != nullptr)
        closedir(proc);
    return children;
}

}

ToolRun RunTool(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                std::chrono::milliseconds limit)
{
    ToolRun run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    // One deadline covers both the reading and the wait for the exit, so the two together keep to
    // `limit`.
    auto deadline = Clock::now() + limit;
    pid_t child = Spawn(command, environment, pipeFds[1], "");
    // While this process held the write end, Drain would never see the end of the output.
    close(pipeFds[1]);
    if (child < 0) {
        close(pipeFds[0]);
        return run;
    }
    // Read first, then wait: a tool that writes more than the pipe holds would block on it and
    // never exit.
    run.output = Drain(pipeFds[0], deadline);
    close(pipeFds[0]);
    run.status = Reap(child, deadline);
    return run;
}

bool HaveProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    // Empty entries of PATH, as in "/bin::/usr/bin", are passed over.
    for (std::string directory; std::getline(directories, directory, ':');)
        if (!directory.empty() && access((directory + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

XServer::~XServer()
{
    Stop();
}

void XServer::Stop()
{
    // The window manager goes first, since it is a client of the server. Each pid is set to -1
    // afterwards, so a second Stop, such as the destructor's after an explicit one, signals
    // nothing.
    for (pid_t* process : {&windowManager_, &server_}) {
        if (*process > 0) {
            kill(*process, SIGTERM);
            Reap(*process, Clock::now() + std::chrono::seconds(5));
        }
        *process = -1;
    }
    // Only after both processes have ended, as their logs lie in this directory. The overload with
    // an error code does not throw, which matters because the destructor comes through here.
    if (!scratch_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }
    scratch_.clear();
    display_.clear();
}

bool XServer::StartWindowManager(std::string* problem)
{
    if (!HaveProgram("openbox")) {
        *problem = "openbox is not installed";
        return false;
    }
    // Needs a successful Start before it: the display name and the scratch directory come from
    // there.
    windowManager_ = Spawn({"openbox", "--sm-disable"}, ClientEnvironment(), -1, scratch_ + "/openbox.log");
    auto deadline = Clock::now() + std::chrono::seconds(15);
    // A failed spawn skips the loop and goes straight to the error. After a timeout the pid stays
    // in `windowManager_`, and Stop ends the process.
    while (windowManager_ > 0 && Clock::now() < deadline) {
        // A window manager sets this property on the root window once it has taken charge. Until
        // then xprop's answer holds no "window id".
        if (Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") != std::string::npos)
            return true;
        std::this_thread::sleep_for(kPollStep);
    }
    *problem = "openbox did not come up (see its log)";
    return false;
}

bool XServer::Start(std::string* problem, const std::string& screen)
{
    // mkdtemp replaces the X's in place, so afterwards the string is the name of the new
    // directory.
    std::string pattern = (std::filesystem::temp_directory_path() / "vlm-xserver-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        *problem = "no scratch directory";
        return false;
    }
    // Kept at once, so that Stop removes the directory also when a later step here fails.
    scratch_ = pattern;
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) {
        *problem = "no pipe";
        return false;
    }
    const char* path = std::getenv("PATH");
    std::vector<std::string> environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    // With -displayfd the server picks a free display number itself and writes it to descriptor 3,
    // the pipe's write end, so servers running side by side do not clash. -noreset keeps it from
    // starting afresh when its last client leaves, as happens between two short-lived tools. A
    // screen "1024x768" becomes "1024x768x24", the last number being the colour depth.
    server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen + "x24", "-nolisten", "tcp", "-noreset"},
                    environment, -1, scratch_ + "/xvfb.log", numberPipe[1], 3);
    // Without this, Drain would wait out its 15 seconds even if the server died at once.
    close(numberPipe[1]);
    std::string number = server_ > 0 ? Drain(numberPipe[0], Clock::now() + std::chrono::seconds(15)) : "";
    close(numberPipe[0]);
    // "99\n" becomes "99", and the display ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        *problem = "Xvfb did not start (see its log)";
        return false;
    }
    display_ = ":" + number;
    return true;
}

std::vector<std::string> XServer::ClientEnvironment() const
{
    // This is the clients' whole environment; apart from PATH nothing is inherited. The person's
    // own home, settings and session therefore have no influence, and what a client writes to its
    // home goes away with the scratch directory.
    const char* path = std::getenv("PATH");
    return {"DISPLAY=" + display_, std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
            "GDK_BACKEND=x11", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "HOME=" + scratch_,
            "XDG_RUNTIME_DIR=" + scratch_, "LANG=C.UTF-8"};
}

ToolRun XServer::Tool(const std::vector<std::string>& command)
{
    return RunTool(command, ClientEnvironment());
}

std::string XServer::WaitForWindow(const std::string& title, std::chrono::milliseconds limit)
{
    // `title` is a regular expression for xdotool, so callers anchor it: "^jsmith$" matches no
    // longer title. At least one search is made, even with a limit of 0, and of several matches
    // the first is returned.
    auto deadline = Clock::now() + limit;
    do {
        ToolRun run = Tool({"xdotool", "search", "--onlyvisible", "--name", title});
        std::vector<std::string> found = Lines(run.output);
        if (run.status == 0 && !found.empty())
            return found.front();
        std::this_thread::sleep_for(kPollStep);
    } while (Clock::now() < deadline);
    return "";
}

bool XServer::WaitForNoWindow(const std::string& title, std::chrono::milliseconds limit)
{
    auto deadline = Clock::now() + limit;
    do {
        // The exit status is not asked for here, because xdotool also fails when nothing matches,
        // which is the very answer awaited.
        ToolRun run = Tool({"xdotool", "search", "--onlyvisible", "--name", title});
        if (Lines(run.output).empty())
            return true;
        std::this_thread::sleep_for(kPollStep);
    } while (Clock::now() < deadline);
    return false;
}

bool XServer::Type(const std::string& window, const std::string& text)
{
    // The keys go to whatever has the focus, so nothing is typed unless the focus was moved first;
    // --sync waits for that move. The "--" lets a text that begins with a dash be typed rather
    // than read as an option.
    return Tool({"xdotool", "windowfocus", "--sync", window}).status == 0 &&
           Tool({"xdotool", "type", "--delay", "20", "--", text}).status == 0;
}

bool XServer::Keys(const std::string& window, const std::vector<std::string>& keys)
{
    std::vector<std::string> command = {"xdotool", "key", "--delay", "40", "--"};
    command.insert(command.end(), keys.begin(), keys.end());
    return Tool({"xdotool", "windowfocus", "--sync", window}).status == 0 && Tool(command).status == 0;
}

bool XServer::TypeHere(const std::string& text)
{
    // Unlike Type, this leaves the focus where it is, so a test can see where the program itself
    // put it.
    return Tool({"xdotool", "type", "--delay", "20", "--", text}).status == 0;
}

bool XServer::KeysHere(const std::vector<std::string>& keys)
{
    std::vector<std::string> command = {"xdotool", "key", "--delay", "40", "--"};
    command.insert(command.end(), keys.begin(), keys.end());
    return Tool(command).status == 0;
}

bool XServer::Focus(const std::string& window)
{
    return Tool({"xdotool", "windowfocus", "--sync", window}).status == 0;
}

std::string XServer::FocusedWindow(const std::string& expected, std::chrono::milliseconds limit)
{
    // With an empty `expected` the first answer is returned as it comes. Otherwise the last window
    // seen is returned at the deadline, so a caller can report where the focus was instead.
    auto deadline = Clock::now() + limit;
    std::string focused;
    do {
        std::vector<std::string> lines = Lines(Tool({"xdotool", "getwindowfocus"}).output);
        focused = lines.empty() ? "" : lines.front();
        if (expected.empty() || focused == expected)
            return focused;
        std::this_thread::sleep_for(kPollStep);
    } while (Clock::now() < deadline);
    return focused;
}

std::string XServer::AllWindowProperties()
{
    std::string all;
    // Ids are picked out of the tree's text, so one that is printed twice is also read twice; for
    // a search through the properties that makes no difference.
    std::regex id("(0x[0-9a-f]+)");
    std::string tree = Tool({"xwininfo", "-root", "-tree"}).output;
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), id); it != std::sregex_iterator(); ++it)
        all += Tool({"xprop", "-id", (*it)[1].str()}).output;
    return all;
}

bool XServer::Screenshot(const std::string& path, const std::string& window)
{
    return Tool({"import", "-display", display_, "-window", window.empty() ? "root" : window, path}).status == 0;
}

// Coloured pixels go white first: the theme's accent colour frames a focused field and
// the default button, and would box their texts in and hide them from OCR. Then read
// twice: black at 70% brightness keeps light grey text, at 40% keeps only dark text.
std::string XServer::ReadText(const std::string& png)
{
    std::string text;
    for (const char* threshold : {"70%", "40%"}) {
        // Enlarged four times, as dialog text is small for OCR. The G channel in HSL is the
        // saturation: above 35% it gives a white mask, and Screen turns white what lies under it
        // and leaves the rest as it was.
        std::string large = png + ".large.png";
        if (RunTool({"convert", png, "(", "+clone", "-colorspace", "HSL", "-channel", "G", "-separate", "+channel",
                     "-threshold", "35%", ")", "-compose", "Screen", "-composite", "-resize", "400%", "-colorspace",
                     "Gray", "-threshold", threshold, large},
                    {})
                .status != 0)
            return "";
        // One thread: tesseract's own threads only slow it down when tests run side by side.
        text += RunTool({"tesseract", large, "stdout", "--psm", "11"}, {"PATH=/usr/bin:/bin", "OMP_THREAD_LIMIT=1"})
                    .output +
                "\n";
    }
    // A phrase that OCR broke over two lines, "Invalid\nLogin", can then be found as "Invalid
    // Login". The result holds both readings one after the other, so a text may occur twice.
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// xwininfo gives the window's place on the screen whether or not a window manager has
// put a frame around it (xdotool counts the frame in twice then).
bool XServer::Geometry(const std::string& window, int* x, int* y, int* width, int* height)
{
    std::string info = Tool({"xwininfo", "-id", window}).output;
    std::map<std::string, int> values;
    for (const std::string& line : Lines(info)) {
        // "  Width: 324" gives the name "Width" and the value 324. Values that are not numbers
        // become 0 and are not used.
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        values[name] = std::atoi(line.c_str() + colon + 1);
    }
    // Checked before anything is written, so the caller's variables stay untouched when the window
    // could not be read.
    if (values.count("Width") == 0 || values.count("Absolute upper-left X") == 0)
        return false;
    *x = values["Absolute upper-left X"], *y = values["Absolute upper-left Y"];
    *width = values["Width"], *height = values["Height"];
    return true;
}

bool XServer::FrameGeometry(const std::string& window, int* x, int* y, int* width, int* height)
{
    if (!Geometry(window, x, y, width, height))
        return false;
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1": left, right, top, bottom.
    std::string extents = Tool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}).output;
    // Without a window manager the property is absent and the answer has no '='. The extents then
    // stay 0 and the frame is the window itself. With "1, 1, 20, 1", a window of 300 x 100 at
    // 100,120 has a frame of 302 x 121 at 99,100.
    int left = 0, right = 0, top = 0, bottom = 0;
    size_t equals = extents.find('=');
    if (equals != std::string::npos)
        std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    *x -= left, *y -= top, *width += left + right, *height += top + bottom;
    return true;
}

Child::~Child()
{
    // A child that nobody waited for is killed and collected here, so a test that stops early
    // leaves no process behind.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        close(output_);
}

bool Child::Start(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                  const std::string& errorFile)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    // Start is for one use of an object: a second call would overwrite the pid and the descriptor
    // of the first child.
    pid_ = Spawn(command, environment, pipeFds[1], errorFile);
    close(pipeFds[1]);
    // Kept even when the spawn failed; the destructor closes it either way.
    output_ = pipeFds[0];
    return pid_ > 0;
}

std::string Child::ReadLine(std::chrono::milliseconds limit)
{
    auto deadline = Clock::now() + limit;
    for (;;) {
        // One read may bring several lines. If "chpass 0\nverify 0\n" arrives at once, the first
        // call returns "chpass 0" and the next takes "verify 0" from `pending_` without reading.
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        struct pollfd waiting = {output_, POLLIN, 0};
        // An empty string stands for a timeout, the end of the output and an empty line alike. An
        // unfinished line stays in `pending_` for a later call.
        if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) <= 0)
            return "";
        char buffer[512];
        ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return "";
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

int Child::Wait(std::chrono::milliseconds limit)
{
    if (pid_ <= 0)
        return -1;
    int status = Reap(pid_, Clock::now() + limit);
    // The child is collected by now and its number may be given to another process, so the
    // destructor must not signal it. A second Wait answers -1.
    pid_ = -1;
    return status;
}

AccessibilityBus::~AccessibilityBus()
{
    if (bus_ <= 0)
        return;
    // The bus goes first, since its services end when it does.
    kill(bus_, SIGTERM);
    Reap(bus_, Clock::now() + std::chrono::seconds(5));
    // The accessibility bus and its registry end with the session bus; they were left to
    // this process (a subreaper), which waits for them here, and ends any that stays.
    for (pid_t service : ChildrenNamed({"at-spi-bus-laun", "at-spi2-registr", "dbus-daemon"}))
        Reap(service, Clock::now() + std::chrono::seconds(5));
}

bool AccessibilityBus::Start(std::string* problem, const std::vector<std::string>& environment)
{
    for (const char* program : {"dbus-daemon", "/usr/libexec/at-spi-bus-launcher", "/usr/libexec/at-spi2-registryd"})
        if (program[0] == '/' ? access(program, X_OK) != 0 : !HaveProgram(program)) {
            *problem = std::string(program) + " is not installed";
            return false;
        }
    // What the bus starts and leaves behind comes back to this process to be reaped.
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    int addressPipe[2];
    if (pipe2(addressPipe, O_CLOEXEC) != 0) {
        *problem = "no pipe";
        return false;
    }
    // --nofork keeps the daemon under the pid returned here, the one that the destructor signals.
    bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, environment, addressPipe[1], "");
    close(addressPipe[1]);
    std::string address;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    // The daemon may keep its standard output open as long as it runs, so waiting for the pipe's
    // end could take the full 15 seconds. Slices of at most 200 ms let the loop stop soon after
    // the address line is complete.
    while (bus_ > 0 && address.find('\n') == std::string::npos && Clock::now() < deadline)
        address += Drain(addressPipe[0], std::min(deadline, Clock::now() + std::chrono::milliseconds(200)));
    close(addressPipe[0]);
    if (address.find('\n') == std::string::npos) {
        *problem = "dbus-daemon did not start";
        return false;
    }
    address_ = address.substr(0, address.find('\n'));
    return true;
}

std::vector<std::string> AccessibilityBus::Environment() const
{
    // Useful only after a successful Start, which fills in the address.
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "NO_AT_BRIDGE="};
}

// The host program that the application started: its child named vlm-dialog-host.
pid_t HostProgramOf(pid_t application)
{
    DIR* proc = opendir("/proc");
    pid_t found = -1;
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        // "vlm-dialog-host" has exactly 15 characters, the most that the kernel keeps of a command
        // name, so it appears here uncut; a longer name would not be found.
        std::string stat = ReadWhole(std::string("/proc/") + entry->d_name + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.find("(vlm-dialog-host)") == std::string::npos)
            continue;
        int parent = 0;
        char state = 0;
        // Direct children only. If there are several, the last one listed is returned; if there is
        // none, -1.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == application)
            found = std::atoi(entry->d_name);
    }
    if (proc != nullptr)
        closedir(proc);
    return found;
}

// Inside the field's frame, and dark only where text is drawn: a focused field's frame
// (blue, about half bright) would otherwise count as two marks of one size.
int CountMarks(const std::string& png, int x, int y, int width, int height)
{
    // A field of 180 x 24 at 130,20 is cropped to "174x18+133+23". Both sides must be larger than
    // 6 pixels for anything to remain.
    constexpr int kInset = 3;
    std::string crop = std::to_string(width - 2 * kInset) + "x" + std::to_string(height - 2 * kInset) + "+" +
                       std::to_string(x + kInset) + "+" + std::to_string(y + kInset);
    // The threshold makes dark pixels black and -negate turns them white, which is why the drawing
    // is listed as gray(255) and the background is not. Shapes smaller than 3 pixels are dropped
    // as specks.
    ToolRun run = RunTool({"convert", png, "-crop", crop, "+repage", "-colorspace", "Gray", "-threshold", "35%",
                           "-negate", "-define", "connected-components:verbose=true", "-define",
                           "connected-components:area-threshold=3", "-connected-components", "8", "null:"},
                          {"PATH=/usr/bin:/bin"});
    // "  7: 5x6+32+8 34.0,10.5 14 gray(255)": a shape of the dark drawing, its size and row.
    std::regex shape(R"(\d+: (\d+x\d+)\+\d+\+(\d+) \S+ \d+ gray\(255\))");
    // Shapes are grouped by size and row, without their column. Eleven equal stars of 5x6 in row 8
    // all count under "5x6@8" and give 11, while a text cursor of another size falls into a group
    // of its own.
    std::map<std::string, int> counts;
    int best = 0;
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), shape); it != std::sregex_iterator();
         ++it)
        best = std::max(best, ++counts[(*it)[1].str() + "@" + (*it)[2].str()]);
    // The largest group, or 0 when no shape was listed.
    return best;
}

}
