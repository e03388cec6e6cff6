// An application of the desktop for the multi-process tests: it links libvlmdef.so and the
// platform as a program of the suite does, and obeys one command a line on its standard
// input, answering one line on its standard output:
//
//   window                         -> "window <hwnd>"      a top-level window of its own
//   login <kind> <hwnd> <name|-> <password|->  -> "login <result> <handle> <name>"
//   fill <count> <kind> <name>     -> "fill <succeeded> <last result>"
//   logout <handle>                -> "logout <result>"
//   enum                           -> "enum <count> <handle>:<name>:<kind>:<window> ..."
//   checkid <uid> <gid> <rights> <path> -> "checkid <result>"
//   get                            -> "message <hwnd> <message>"   waits in GetMessage
//   peek                           -> "messages <count> <hwnd>:<message> ..."
//   hold                           -> "holding", then waits inside EnumSessions for ever
//   root <root|->                  -> "root <result> <root now|->"   sets the mailbox root
//                                     without a session (- asks only), then reads it
//   mailbox <name>                 -> "mailbox <result> <directory|->"
//   forkwait <path>                -> "forked <pid>"; the child made by fork waits until the
//                                     file exists, then ends with exit
//   stress <ms> <variant>             -> "stress <errors> <handle> ..."
//   quit                           -> "bye", then exits normally
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "include/vlmdef.h"
#include "platform/win16.h"

namespace {

LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

const char* Dash(const std::string& word)
{
    return word == "-" ? nullptr : word.c_str();
}

void Reply(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string MakeWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASS windowClass = {};
        windowClass.lpfnWndProc = AppWindowProc;
        windowClass.lpszClassName = "DesktopApp";
        registered = RegisterClass(&windowClass) != FALSE;
    }
    HWND window = CreateWindow("DesktopApp", "app", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 0, nullptr);
    return "window " + std::to_string(window.Value());
}

std::string DoLogin(std::istringstream& words)
{
    unsigned kind = 0, window = 0;
    std::string name, password;
    words >> kind >> window >> name >> password;
    char nameOut[34] = {};
    VLM_SESSION handle = 0;
    uint16_t result = VLMDEF_2(static_cast<uint16_t>(window), static_cast<uint16_t>(kind),
                               Dash(name), Dash(password), nameOut, sizeof nameOut, &handle);
    return "login " + std::to_string(result) + " " + std::to_string(handle) + " " +
           (nameOut[0] != '\0' ? nameOut : "-");
}

std::string Fill(std::istringstream& words)
{
    int count = 0;
    unsigned kind = 0;
    std::string name;
    words >> count >> kind >> name;
    int succeeded = 0;
    uint16_t result = 0;
    for (int i = 0; i < count; ++i) {
        VLM_SESSION handle = 0;
        result = VLMDEF_2(0, static_cast<uint16_t>(kind), name.c_str(), nullptr, nullptr, 0, &handle);
        if (result == VLM_OK)
            ++succeeded;
    }
    return "fill " + std::to_string(succeeded) + " " + std::to_string(result);
}

// What the latest EnumSessions listed.
std::vector<std::string> gListed;

uint16_t ListSession(const char* userName, uint16_t appKind, uint16_t window, uint32_t handle,
                     uint32_t, uint32_t)
{
    gListed.push_back(std::to_string(handle) + ":" + userName + ":" + std::to_string(appKind) +
                      ":" + std::to_string(window));
    return 1;
}

std::string Enumerate()
{
    gListed.clear();
    VLMDEF_6(ListSession, 0);
    std::string line = "enum " + std::to_string(gListed.size());
    for (const std::string& item : gListed)
        line += " " + item;
    return line;
}

uint16_t HoldForever(const char*, uint16_t, uint16_t, uint32_t, uint32_t, uint32_t)
{
    Reply("holding");
    for (;;)
        pause();
}

std::string Peek()
{
    MSG message;
    std::string items;
    int count = 0;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        ++count;
        items += " " + std::to_string(message.hwnd.Value()) + ":" + std::to_string(message.message);
    }
    return "messages " + std::to_string(count) + items;
}

std::string Get()
{
    MSG message;
    GetMessage(&message, 0, 0, 0);
    return "message " + std::to_string(message.hwnd.Value()) + " " + std::to_string(message.message);
}

// Logs users in and out, lists the sessions and checks access, as fast as it can, for a
// bounded time; reports the handles it was given and the calls that answered wrongly.
std::string Stress(std::istringstream& words)
{
    int milliseconds = 0;
    unsigned variant = 0;
    words >> milliseconds >> variant;
    static const char* const kUsers[] = {"U1", "U2", "U3", "U4"};
    static const uint16_t kKinds[] = {8, 2, 13};
    std::srand(variant);
    std::string handles;
    int errors = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<VLM_SESSION> open;
    while (std::chrono::steady_clock::now() < end) {
        VLM_SESSION handle = 0;
        const char* user = kUsers[std::rand() % 4];
        uint16_t result = VLMDEF_2(0, kKinds[std::rand() % 3], user, nullptr, nullptr, 0, &handle);
        if (result == 0) {
            open.push_back(handle);
            handles += " " + std::to_string(handle);
        } else if (result != VLM_ERR_TABLE_FULL) {
            ++errors;
        }
        gListed.clear();
        VLMDEF_6(ListSession, 0);
        VLMDEF_28(0x1F4, 0x64, VLM_RIGHT_R, "C:\\MAIL\\JSMITH");
        if (open.size() > 3 || (!open.empty() && std::rand() % 2 == 0)) {
            if (VLMDEF_3(open.front()) != VLM_OK)
                ++errors;
            open.erase(open.begin());
        }
    }
    for (VLM_SESSION handle : open)
        if (VLMDEF_3(handle) != VLM_OK)
            ++errors;
    return "stress " + std::to_string(errors) + handles;
}

// A child made by fork without exec that outlives its parent and then ends normally, as a
// helper of an application may: its unloading of the library must leave the desktop as it is.
std::string ForkAndWait(std::istringstream& words)
{
    std::string path;
    words >> path;
    pid_t child = fork();
    if (child == 0) {
        struct stat info;
        for (int wait = 0; wait < 1000 && stat(path.c_str(), &info) != 0; ++wait)
            usleep(10000);
        std::exit(0);
    }
    return "forked " + std::to_string(child);
}

std::string Root(std::istringstream& words)
{
    std::string wanted;
    words >> wanted;
    uint16_t result = VLM_OK;
    char root[262] = {};
    if (wanted != "-") {
        std::snprintf(root, sizeof root, "%s", wanted.c_str());
        result = VLMDEF_16(0, root, nullptr, 0);
    }
    char now[262] = {};
    uint16_t reserved = 0;
    VLMDEF_15(0, now, sizeof now, nullptr, 0, &reserved);
    return "root " + std::to_string(result) + " " + (now[0] == '\0' ? std::string("-") : std::string(now));
}

std::string Mailbox(std::istringstream& words)
{
    std::string name;
    words >> name;
    char directory[262] = {};
    const uint16_t result = VLMDEF_5(name.c_str(), directory, sizeof directory);
    return "mailbox " + std::to_string(result) + " " + (directory[0] == '\0' ? std::string("-") : std::string(directory));
}

std::string Obey(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "window")
        return MakeWindow();
    if (verb == "login")
        return DoLogin(words);
    if (verb == "fill")
        return Fill(words);
    if (verb == "logout") {
        unsigned long handle = 0;
        words >> handle;
        return "logout " + std::to_string(VLMDEF_3(static_cast<VLM_SESSION>(handle)));
    }
    if (verb == "enum")
        return Enumerate();
    if (verb == "checkid") {
        unsigned long uid = 0, gid = 0;
        unsigned rights = 0;
        std::string path;
        words >> uid >> gid >> rights >> path;
        return "checkid " + std::to_string(VLMDEF_28(static_cast<uint32_t>(uid),
                                                     static_cast<uint32_t>(gid),
                                                     static_cast<uint16_t>(rights), path.c_str()));
    }
    if (verb == "get")
        return Get();
    if (verb == "peek")
        return Peek();
    if (verb == "hold") {
        VLMDEF_6(HoldForever, 0);
        return "not held: no session to enumerate";
    }
    if (verb == "stress")
        return Stress(words);
    if (verb == "root")
        return Root(words);
    if (verb == "mailbox")
        return Mailbox(words);
    if (verb == "forkwait")
        return ForkAndWait(words);
    return "unknown " + verb;
}

}

int main()
{
    Reply("ready");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line == "quit") {
            Reply("bye");
            return 0;
        }
        Reply(Obey(line));
    }
    return 0;
}
