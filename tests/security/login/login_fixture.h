// A prefix and a security store of their own for every login and change-of-password test:
// WIN.INI names C:\MAIL\ as the mailbox root, the store holds a few users written through
// the profile functions, the library is freshly started, and dialogs go to a scripted host.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/win16.h"
#include "security/login/login.h"
#include "security/resources/resources.h"
#include "security/session/session.h"
#include "security/state/state.h"
#include "security/store/store.h"
#include "support/temp_prefix.h"

namespace vlmtest {

inline constexpr const char* kStore = "C:\\MAIL\\VLMSECUR.INI";
// The stored form of "abc", worked out by hand from the scrambler's steps.
inline constexpr const char* kAbcStored =
    "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB";
inline constexpr WORD kOrdinaryKind = 1;
inline constexpr WORD kKeptKind = 2;
inline constexpr WORD kPrimaryKind = 3;

// The library's module, registered once per process as the shared object's start does.
inline HINSTANCE LibraryInstance()
{
    static const HINSTANCE instance = plat::RegisterModule("VLMDEF", &vlm::LibraryResources(), nullptr);
    return instance;
}

// A module without templates or strings, for dialogs that cannot be created.
inline HINSTANCE EmptyInstance()
{
    static const plat::ModuleResources none = {nullptr, 0, nullptr, 0};
    static const HINSTANCE instance = plat::RegisterModule("EMPTYMOD", &none, nullptr);
    return instance;
}

inline LRESULT PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-login", .prefixBelow = true});
        root_ = temp_->Root();
        ASSERT_TRUE(WriteProfileString(vlm::kWinIniSection, "MailBox", "C:\\MAIL\\"));
        ASSERT_EQ(_mkdir("C:\\MAIL"), 0);
        AddUser("JSmith", kAbcStored, "0x1F4", "0x64");
        AddUser("Guest", nullptr);
        AddUser("ANONYMOUS", kAbcStored);
        AddUser("Bob", kAbcStored);
        vlm::ResetState();
        vlm::LibraryStart(LibraryInstance());
        plat::SetDialogHost(&host_);
        RegisterWindowClass();
        DrainMessages();
    }

    void TearDown() override
    {
        plat::SetDialogHost(nullptr);
        DrainMessages();
        for (HWND window : windows_)
            DestroyWindow(window);
        temp_.reset();
    }

    // Writes a key of the store as a person with an editor would. The library leaves the
    // store read-only and hidden after each access, so those attributes go first.
    static void WriteStore(const char* section, const char* key, const char* value)
    {
        _dos_setfileattr(kStore, _A_NORMAL);
        ASSERT_TRUE(WritePrivateProfileString(section, key, value, kStore))
            << "cannot write [" << section << "] " << (key != nullptr ? key : "");
    }

    // A user section with a mailbox, and a password's stored form unless null.
    static void AddUser(const char* name, const char* stored, const char* uid = nullptr,
                        const char* gid = nullptr)
    {
        std::string mailbox = std::string("C:\\MAIL\\") + name + "\\";
        WriteStore(name, "MailBox", mailbox.c_str());
        if (stored != nullptr)
            WriteStore(name, "Password", stored);
        if (uid != nullptr)
            WriteStore(name, "Uid", uid);
        if (gid != nullptr)
            WriteStore(name, "Gid", gid);
    }

    static void SetSingleUser(const char* name)
    {
        WriteStore("SYSADMIN", "SingleUserName", name);
    }

    // The "Password" value of a user as the store holds it now.
    static std::string StoredPassword(const char* name)
    {
        char value[128] = {};
        vlm::LibraryLock lock;
        vlm::ReadStoreKey(name, "Password", "", value, sizeof value);
        return value;
    }

    static std::string StoredFormOf(const char* password)
    {
        char out[65] = {};
        vlm::LibraryLock lock;
        EXPECT_EQ(vlm::ScramblePassword(password, out, sizeof out), VLM_OK);
        return out;
    }

    // Calls made as an application would: through the lock that every export takes.
    static WORD CallLogin(HWND window, WORD kind, const char* name, const char* password,
                          char* nameOut, WORD nameOutSize, DWORD* handleOut)
    {
        vlm::LibraryLock lock;
        return vlm::Login(window, kind, name, password, nameOut, nameOutSize, handleOut);
    }

    static WORD CallLogin(HWND window, WORD kind, const char* name, const char* password,
                          DWORD* handleOut = nullptr)
    {
        static DWORD ignored;
        char nameOut[40];
        return CallLogin(window, kind, name, password, nameOut, sizeof nameOut,
                         handleOut != nullptr ? handleOut : &ignored);
    }

    static DWORD AddSession(const char* name, WORD kind, HWND window)
    {
        vlm::LibraryLock lock;
        return vlm::AddSession(name, kind, window);
    }

    static int SessionCount()
    {
        vlm::LibraryLock lock;
        int count = 0;
        for (vlm::SessionEntry* entry = vlm::NextSession(nullptr); entry != nullptr;
             entry = vlm::NextSession(entry))
            ++count;
        return count;
    }

    // The user name and kind of a session, or an empty name when there is none.
    static std::pair<std::string, WORD> SessionOf(DWORD handle)
    {
        vlm::LibraryLock lock;
        const vlm::SessionEntry* entry = vlm::FindSession(handle);
        if (entry == nullptr)
            return {"", 0};
        return {entry->userName, entry->appKind};
    }

    // A top-level window of the test's own, destroyed at the end.
    HWND MakeWindow(int x = 100, int y = 50, int width = 400, int height = 300)
    {
        HWND window = CreateWindow("VlmLoginTest", "owner", WS_OVERLAPPED | WS_CAPTION, x, y,
                                   width, height, 0, 0, LibraryInstance(), nullptr);
        EXPECT_NE(window, 0);
        windows_.push_back(window);
        return window;
    }

    // The windows to which WM_CLOSE was posted since the last call, taken off the queue.
    static std::vector<HWND> TakeClosedWindows()
    {
        std::vector<HWND> closed;
        MSG message{};
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            if (message.message == WM_CLOSE)
                closed.push_back(message.hwnd);
        }
        return closed;
    }

    static std::string WindowText(HWND window)
    {
        char text[128] = {};
        GetWindowText(window, text, sizeof text);
        return text;
    }

    static std::string ItemText(HWND dialog, int id)
    {
        char text[128] = {};
        GetDlgItemText(dialog, id, text, sizeof text);
        return text;
    }

    static plat::EditState FieldState(HWND dialog, int id)
    {
        plat::EditState state{-1, -1};
        EXPECT_TRUE(plat::GetEditState(GetDlgItem(dialog, id), &state));
        return state;
    }

    static plat::DialogAction Press(int command, std::vector<std::pair<int, std::string>> fields = {})
    {
        plat::DialogAction action;
        action.kind = plat::DialogAction::Kind::Command;
        action.fields = std::move(fields);
        action.command = command;
        return action;
    }

    static plat::DialogAction DestroyFromOutside()
    {
        plat::DialogAction action;
        action.kind = plat::DialogAction::Kind::Destroy;
        return action;
    }

    // Answers the waits of a dialog one by one from a list; Cancel once the list runs out.
    void Script(std::vector<plat::DialogAction> actions)
    {
        script_ = std::move(actions);
        waits_ = 0;
        host_.onWait = [this](HWND) {
            const size_t index = waits_++;
            return index < script_.size() ? script_[index] : Press(IDCANCEL);
        };
    }

    plat::ScriptedDialogHost host_;
    std::vector<plat::DialogAction> script_;
    size_t waits_ = 0;
    std::vector<HWND> windows_;
    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;

private:
    static void RegisterWindowClass()
    {
        static const bool registered = [] {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = PlainWindowProc;
            windowClass.hInstance = LibraryInstance();
            windowClass.lpszClassName = "VlmLoginTest";
            return RegisterClass(&windowClass) != FALSE;
        }();
        ASSERT_TRUE(registered);
    }

    static void DrainMessages() { TakeClosedWindows(); }
};

}
