// What the window manager's parts share among themselves and with the dialog manager.
#pragma once

#include <string>

#include "platform/window/desktop.h"

namespace plat::win {

inline constexpr LPCSTR kDialogClassName = "#32770";
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Registers BUTTON, EDIT, STATIC and the dialog class (lock held).
void RegisterBuiltInClasses(Desktop& desktop);

// Frame on each side and caption bar on top of a window of this style and kind.
struct FrameMetrics {
    int frame;
    int caption;
};
FrameMetrics FrameOf(DWORD style, WindowKind kind);

// Screen position of a window's client area's top left corner (lock held).
POINT ClientOrigin(Desktop& desktop, const WindowRecord& record);

// Sets and reads the application's procedure of a dialog window.
void SetDialogProcedure(HWND dialog, DialogProcedure procedure);
DialogProcedure GetDialogProcedure(HWND dialog);
WindowKind KindOf(HWND window);

// A window's text read from its record, without asking its window procedure: the hosts
// use it so that no application code runs while they draw.
std::string TextOf(HWND window);

// The built-in window procedures.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}
