// An application of the suite for the tests of the gui dialog host: it loads
// libvlmdef.so by name and calls its exports, owning a window of the platform as an
// application does. Each run does one thing and reports on its standard output:
//
//   gui_app LIBRARY login KIND [NAME]     -> "window <hwnd>", then "login <result> <name>"
//   gui_app LIBRARY chpass NAME PASSWORD NEW
//                                         -> "window <hwnd>", "chpass <result>", "verify <result>"
//   gui_app LIBRARY post HWND MESSAGE     -> "posted <result>"  (to another process's window)
//   gui_app LIBRARY verify NAME PASSWORD  -> "verify <result>"
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "include/vlmdef.h"
#include "platform/win16.h"

namespace {

struct Exports {
    decltype(&VLMDEF_2) login;
    decltype(&VLMDEF_4) changePassword;
    decltype(&VLMDEF_27) verifyPassword;
};

bool Bind(const char* library, Exports* exports)
{
    void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", library, dlerror());
        return false;
    }
    exports->login = reinterpret_cast<decltype(&VLMDEF_2)>(dlsym(module, "VLMDEF_2"));
    exports->changePassword = reinterpret_cast<decltype(&VLMDEF_4)>(dlsym(module, "VLMDEF_4"));
    exports->verifyPassword = reinterpret_cast<decltype(&VLMDEF_27)>(dlsym(module, "VLMDEF_27"));
    return exports->login != nullptr && exports->changePassword != nullptr && exports->verifyPassword != nullptr;
}

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

HWND MakeWindow()
{
    WNDCLASS windowClass = {};
    windowClass.lpfnWndProc = AppWindowProc;
    windowClass.lpszClassName = "GuiApp";
    RegisterClass(&windowClass);
    HWND window = CreateWindow("GuiApp", "app", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, 0, 0, 0, nullptr);
    Say("window " + std::to_string(window.Value()));
    return window;
}

int Login(const Exports& exports, int kind, const char* user)
{
    HWND window = MakeWindow();
    char name[33] = "";
    VLM_SESSION handle = 0;
    uint16_t result = exports.login(window.Value(), static_cast<uint16_t>(kind), user, nullptr, name, sizeof name, &handle);
    Say("login " + std::to_string(result) + " " + name);
    return 0;
}

int ChangePassword(const Exports& exports, const char* user, const char* password, const char* newPassword)
{
    HWND window = MakeWindow();
    char name[33] = "";
    VLM_SESSION handle = 0;
    uint16_t result = exports.login(window.Value(), 1, user, password, name, sizeof name, &handle);
    if (result != 0) {
        Say("login " + std::to_string(result));
        return 1;
    }
    Say("chpass " + std::to_string(exports.changePassword(window.Value(), handle)));
    Say("verify " + std::to_string(exports.verifyPassword(user, newPassword, nullptr, nullptr)));
    return 0;
}

}

int main(int argc, char** argv)
{
    Exports exports = {};
    if (argc < 3 || !Bind(argv[1], &exports))
        return 2;
    std::string what = argv[2];
    if (what == "login" && (argc == 4 || argc == 5))
        return Login(exports, std::atoi(argv[3]), argc == 5 ? argv[4] : nullptr);
    if (what == "chpass" && argc == 6)
        return ChangePassword(exports, argv[3], argv[4], argv[5]);
    if (what == "post" && argc == 5) {
        BOOL posted = PostMessage(static_cast<HWND>(std::atoi(argv[3])), static_cast<UINT>(std::atoi(argv[4])), 0, 0);
        Say("posted " + std::to_string(posted));
        return 0;
    }
    if (what == "verify" && argc == 5) {
        Say("verify " + std::to_string(exports.verifyPassword(argv[3], argv[4], nullptr, nullptr)));
        return 0;
    }
    std::fprintf(stderr, "usage: gui_app LIBRARY login KIND [NAME] | chpass NAME PASSWORD NEW | post HWND MESSAGE | "
                         "verify NAME PASSWORD\n");
    return 2;
}
