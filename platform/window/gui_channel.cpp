// Starting vlm-dialog-host and talking to it.
//
// The program gets one end of a Unix socket pair as file descriptor 3, /dev/null as its
// standard input and output, and the process's environment (its DISPLAY or
// WAYLAND_DISPLAY among it); no argument. Everything is written with MSG_NOSIGNAL: a
// program that died gives an error, never a SIGPIPE that would end the application.
#include "platform/window/gui_channel.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/window/desktop.h"
#include "platform/window/dialog_view.h"
#include "platform/window/host_protocol.h"

extern char** environ;

namespace plat::win {

namespace {

namespace proto = plat::hostproto;

constexpr int kGreetingWaitMs = 10000;   // a first start of the toolkit on a loaded machine

// Reads one line (without its line feed) within the time; false on end, error or time-out.
bool ReadGreeting(int socket, std::string* line)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGreetingWaitMs);
    while (line->size() < proto::kMaxLine) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        struct pollfd waiting = {socket, POLLIN, 0};
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char byte = 0;
        ssize_t got = read(socket, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (byte == '\n')
            return true;
        *line += byte;
    }
    return false;
}

// The program's end of the pair must not already be 3, where dup2 would keep its
// close-on-exec flag.
int AwayFromChannelFd(int fd)
{
    if (fd != proto::kChannelFd)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, proto::kChannelFd + 1);
    close(fd);
    return moved;
}

pid_t SpawnProgram(const std::string& program, int channel)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, channel, proto::kChannelFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    int error = posix_spawn(&child, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? child : -1;
}

void StopProgram(pid_t program)
{
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
}

bool ParseEvent(const std::vector<std::string_view>& words, HostEvent* event)
{
    long target = 0, value = 0;
    if (words.size() < 2 || !proto::ParseNumber(words[1], 0, 0xFFFFFFL, &target))
        return false;
    event->target = static_cast<int>(target);
    event->value = 0;
    if (words[0] == "close" && words.size() == 2)
        event->kind = HostEvent::Kind::Close;
    else if (words[0] == "mapped" && words.size() == 2)
        event->kind = HostEvent::Kind::Mapped;
    else if (words.size() < 3 || !proto::ParseNumber(words[2], -32768, 65535, &value))
        return false;
    else if (words[0] == "press" && words.size() == 3)
        event->kind = HostEvent::Kind::Press;
    else if (words[0] == "answer" && words.size() == 3)
        event->kind = HostEvent::Kind::Answer;
    else if (words[0] == "field" && words.size() == 4 && proto::Decode(words[3], &event->text))
        event->kind = HostEvent::Kind::Field;
    else
        return false;
    event->value = static_cast<int>(value);
    return true;
}

}

namespace {

constexpr const char* kProgramName = "vlm-dialog-host";
constexpr const char* kNamedByEnvironment = "VLM_DIALOG_HOST";

bool IsRunnable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/"
                                                         : path.substr(0, slash);
}

std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    std::string resolved = real != nullptr ? real : "";
    std::free(real);
    return resolved;
}

// Whether the platform lies in the running program itself (install, which carries it
// inside): the program's entry point and this function lie in one object.
bool PlatformInProgram()
{
    Dl_info platform = {}, program = {};
    auto entry = reinterpret_cast<void*>(getauxval(AT_ENTRY));
    return dladdr(reinterpret_cast<void*>(&DialogHostPlaces), &platform) != 0 && entry != nullptr &&
           dladdr(entry, &program) != 0 && platform.dli_fbase == program.dli_fbase;
}

// The file that holds the platform: libvlmplat.so, or the program itself; empty when it
// cannot be told.
std::string PlatformFile()
{
    if (PlatformInProgram())
        return RealPath("/proc/self/exe");
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(&DialogHostPlaces), &info) == 0 || info.dli_fname == nullptr)
        return "";
    return RealPath(info.dli_fname);
}

}

std::vector<std::string> DialogHostPlaces()
{
    std::vector<std::string> places;
    std::string platform = PlatformFile();
    if (PlatformInProgram())
        places.push_back(DirectoryOf(platform) + "/" + kProgramName);
    std::string relative = VLM_DIALOG_HOST_FROM_LIBDIR;
    if (!platform.empty() && !relative.empty())
        places.push_back(std::filesystem::path(DirectoryOf(platform) + "/" + relative).lexically_normal().string());
    places.push_back(VLM_DIALOG_HOST_INSTALLED);
    return places;
}

namespace {

// Where the program is, or why it cannot be had: every place looked at, named.
bool FindProgram(std::string* program, std::string* problem)
{
    const char* named = std::getenv(kNamedByEnvironment);
    if (named != nullptr && named[0] != '\0') {
        *program = named;
        if (IsRunnable(*program))
            return true;
        *problem = *program + " (" + kNamedByEnvironment + ") cannot be run";
        return false;
    }
    std::vector<std::string> places = DialogHostPlaces();
    for (const std::string& place : places) {
        if (!IsRunnable(place))
            continue;
        *program = place;
        // The one a distribution carries beside install: the programs that install starts
        // on the machine it sets up (VLMINST) are told of it, having none of their own yet.
        if (PlatformInProgram() && place == places.front())
            setenv(kNamedByEnvironment, place.c_str(), 0);
        return true;
    }
    std::string looked;
    for (const std::string& place : places)
        looked += (looked.empty() ? "" : ", ") + place;
    *problem = std::string(kProgramName) + " cannot be run from any place it is looked for (" + looked + ")";
    return false;
}

}

HostChannel::~HostChannel()
{
    close(socket_);
}

std::shared_ptr<HostChannel> HostChannel::Start(std::string* problem)
{
    std::string program;
    if (!FindProgram(&program, problem))
        return nullptr;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *problem = std::string("no socket pair: ") + std::strerror(errno);
        return nullptr;
    }
    pair[1] = AwayFromChannelFd(pair[1]);
    pid_t child = pair[1] < 0 ? -1 : SpawnProgram(program, pair[1]);
    if (pair[1] >= 0)
        close(pair[1]);
    if (child < 0) {
        close(pair[0]);
        *problem = program + " could not be started";
        return nullptr;
    }
    std::string greeting;
    std::string expected = std::string(proto::kGreeting) + " " + std::to_string(proto::kVersion);
    if (!ReadGreeting(pair[0], &greeting) || greeting != expected) {
        close(pair[0]);
        StopProgram(child);
        *problem = greeting.rfind("error ", 0) == 0 ? program + ": " + greeting.substr(6)
                   : greeting.empty()               ? program + " did not start"
                                                    : program + " speaks another protocol (" + greeting + ")";
        return nullptr;
    }
    std::shared_ptr<HostChannel> channel(new HostChannel(pair[0], child));
    std::thread([channel] { channel->ReadEvents(); }).detach();
    return channel;
}

bool HostChannel::Send(const std::string& line)
{
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (Gone())
        return false;
    std::string whole = line + "\n";
    const char* bytes = whole.data();
    size_t left = whole.size();
    bool sent = true;
    while (left > 0) {
        ssize_t wrote = send(socket_, bytes, left, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            sent = false;
            break;
        }
        bytes += wrote;
        left -= static_cast<size_t>(wrote);
    }
    WipeText(whole);
    return sent;
}

bool HostChannel::Gone()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gone_;
}

bool HostChannel::Take(const std::function<bool(const HostEvent&)>& match, HostEvent* event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (!match(*it))
            continue;
        *event = std::move(*it);
        events_.erase(it);
        return true;
    }
    return false;
}

bool HostChannel::Has(const std::function<bool(const HostEvent&)>& match)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const HostEvent& event : events_)
        if (match(event))
            return true;
    return false;
}

void HostChannel::Drop(int target)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->target != target || it->kind == HostEvent::Kind::Answer) {
            ++it;
            continue;
        }
        WipeText(it->text);
        it = events_.erase(it);
    }
}

bool HostChannel::WaitFor(const std::function<bool(const HostEvent&)>& match, int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto found = [&] {
        for (const HostEvent& event : events_)
            if (match(event))
                return true;
        return false;
    };
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return gone_ || found(); });
    return found();
}

// The reading thread: one line at a time into a fixed buffer, which is wiped after each
// line, since a field's line carries what was typed.
void HostChannel::ReadEvents()
{
    char buffer[proto::kMaxLine];
    size_t used = 0;
    for (;;) {
        ssize_t got = read(socket_, buffer + used, sizeof buffer - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += static_cast<size_t>(got);
        size_t start = 0;
        while (void* end = std::memchr(buffer + start, '\n', used - start)) {
            size_t length = static_cast<size_t>(static_cast<char*>(end) - (buffer + start));
            HostEvent event = {};
            if (ParseEvent(proto::Split(std::string_view(buffer + start, length)), &event))
                Add(std::move(event));
            start += length + 1;
        }
        std::memmove(buffer, buffer + start, used - start);
        used -= start;
        explicit_bzero(buffer + used, sizeof buffer - used);
        if (used == sizeof buffer)
            break;   // no line is this long: the program is not one of ours
    }
    explicit_bzero(buffer, sizeof buffer);
    Finish();
}

// Wakes whoever waits: for a box's answer here, for a dialog's action on the desktop's
// queue (a modal loop waits there for posted messages and the person alike).
void HostChannel::Add(HostEvent event)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
    }
    changed_.notify_all();
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    desktop.Notify();
}

void HostChannel::Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gone_ = true;
        for (HostEvent& event : events_)
            WipeText(event.text);
        events_.clear();
    }
    changed_.notify_all();
    shutdown(socket_, SHUT_RDWR);
    waitpid(program_, nullptr, 0);
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    desktop.Notify();
}

}
