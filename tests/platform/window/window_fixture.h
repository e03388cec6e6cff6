// A prefix of its own in a temporary directory for every test of the windowing layer,
// a scripted dialog host, and a window class that records the messages it receives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/prefix.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "support/temp_prefix.h"

namespace wintest {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages that reached RecordingWindowProc, oldest first (tests run on one thread).
inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

inline LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().push_back({window, message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

inline std::vector<UINT> MessagesOf(HWND window)
{
    std::vector<UINT> messages;
    for (const Received& received : Log())
        if (received.window == window)
            messages.push_back(received.message);
    return messages;
}

class WindowTest : public ::testing::Test {
protected:
    static constexpr LPCSTR kClass = "WINTESTCLASS";

    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-window", .prefixBelow = true});
        root_ = temp_->Root();
        WNDCLASS windowClass = {};
        windowClass.lpfnWndProc = RecordingWindowProc;
        windowClass.lpszClassName = kClass;
        ASSERT_TRUE(RegisterClass(&windowClass));
        Log().clear();
        plat::SetDialogHost(&host_);
        Drain();
    }

    void TearDown() override
    {
        plat::SetDialogHost(nullptr);
        for (HWND window : windows_)
            if (IsWindow(window))
                DestroyWindow(window);
        Drain();
        UnregisterClass(kClass, 0);
        temp_.reset();
    }

    // Empties the thread's queue, the quit flag included, so tests do not see each other's messages.
    static void Drain()
    {
        MSG message;
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        }
    }

    HWND Make(DWORD style = WS_OVERLAPPED, HWND parent = 0, int x = 10, int y = 20, int width = 200,
              int height = 100, HMENU id = 0)
    {
        HWND window = CreateWindow(kClass, "title", style, x, y, width, height, parent, id, 0, nullptr);
        windows_.push_back(window);
        return window;
    }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;
    plat::ScriptedDialogHost host_;
    std::vector<HWND> windows_;
};

}
