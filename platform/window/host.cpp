// The process's dialog host, chosen by VLM_UI, and the scripted host for tests.
//
// Unset, VLM_UI chooses as a person expects: windows when the process has a display and
// the host program starts, else the terminal when there is one, else nobody. A
// command-line tool asks at its terminal first, as sudo and ssh do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include "platform/window/hosts.h"

namespace plat {

namespace {

std::mutex gHostMutex;
DialogHost* gChosenHost = nullptr;              // set by SetDialogHost
std::unique_ptr<DialogHost> gEnvironmentHost;   // made from VLM_UI on first use
bool gTerminalFirst = false;                    // PreferTerminalForDialogs was called

std::unique_ptr<DialogHost> TerminalOrNobody()
{
    return win::TerminalAvailable() ? win::MakeTtyHost() : win::MakeNoneHost();
}

// The windows of the person's desktop; when the program cannot show them, the next
// choice, with one line saying why.
std::unique_ptr<DialogHost> WindowsOrNext()
{
    std::string problem;
    if (std::unique_ptr<DialogHost> gui = win::MakeGuiHost(&problem))
        return gui;
    bool terminal = win::TerminalAvailable();
    std::fprintf(stderr, "dialogs cannot be shown as windows: %s; %s\n", problem.c_str(),
                 terminal ? "the terminal asks instead" : "nobody will be asked");
    return terminal ? win::MakeTtyHost() : win::MakeNoneHost();
}

std::unique_ptr<DialogHost> HostFromEnvironment()
{
    const char* choice = std::getenv("VLM_UI");
    if (choice == nullptr || choice[0] == '\0') {
        if (gTerminalFirst && win::TerminalAvailable())
            return win::MakeTtyHost();
        return win::DisplayAvailable() ? WindowsOrNext() : TerminalOrNobody();
    }
    if (std::strcmp(choice, "gui") == 0)
        return WindowsOrNext();
    if (std::strcmp(choice, "tty") == 0)
        return win::MakeTtyHost();
    if (std::strcmp(choice, "none") == 0)
        return win::MakeNoneHost();
    if (std::strncmp(choice, "script:", 7) == 0)
        return win::MakeScriptHost(choice + 7);
    std::fprintf(stderr, "VLM_UI=%s is not gui, tty, none or script:FILE; no dialog will be shown\n", choice);
    return win::MakeNoneHost();
}

}

DialogHost& CurrentDialogHost()
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    if (gChosenHost != nullptr)
        return *gChosenHost;
    if (!gEnvironmentHost)
        gEnvironmentHost = HostFromEnvironment();
    return *gEnvironmentHost;
}

DialogHost* ExistingDialogHost()
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    return gChosenHost != nullptr ? gChosenHost : gEnvironmentHost.get();
}

void PreferTerminalForDialogs()
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gTerminalFirst = true;
}

void SetDialogHost(DialogHost* host)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gChosenHost = host;
}

DialogAction ScriptedDialogHost::NextAction(HWND dialog)
{
    if (onWait)
        return onWait(dialog);
    return DialogAction{};
}

int ScriptedDialogHost::ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Box box = {owner, text == nullptr ? "" : text, caption == nullptr ? "" : caption, type};
    boxes.push_back(box);
    return onMessageBox ? onMessageBox(box) : DefaultMessageBoxButton(type);
}

void ScriptedDialogHost::Beep(UINT type)
{
    beeps.push_back(type);
}

void ScriptedDialogHost::DialogShown(HWND dialog)
{
    shown.push_back(dialog);
}

}

namespace plat::win {

bool TerminalAvailable()
{
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return false;
    bool available = isatty(terminal) != 0;
    close(terminal);
    return available;
}

int ParseButtonName(const std::string& name)
{
    static const struct {
        const char* name;
        int button;
    } kNames[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES}, {"no", IDNO}};
    for (const auto& entry : kNames)
        if (strcasecmp(entry.name, name.c_str()) == 0)
            return entry.button;
    char* end = nullptr;
    long number = std::strtol(name.c_str(), &end, 10);
    if (name.empty() || *end != '\0' || number < -32768 || number > 65535)
        return -1;
    return static_cast<int>(number);
}

std::string ButtonName(int button)
{
    switch (button) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return std::to_string(button);
    }
}

}
