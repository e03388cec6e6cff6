// The part of the window manager that the processes of one desktop share: which process
// owns each window handle, so that handles are unique across the desktop, and the mailbox
// through which a message posted to another process's window reaches that process's queue.
//
// A process joins the shared desktop of its prefix and user the first time it creates a
// window or posts to a window it does not own (unless VLM_SHARED_STATE=0). All of these
// are called with the Desktop lock held.
#pragma once

#include <sys/types.h>

#include "platform/window/desktop.h"

namespace plat::win {

inline constexpr int kPrivateDesktop = -2;

// Claims a window slot free both in this process (`windows`, kMaxWindows records) and on
// the desktop, and gives the slot's next generation. -1 when the desktop has no free slot;
// kPrivateDesktop when this process keeps its windows to itself.
int ClaimSharedSlot(const WindowRecord* windows, BYTE* generation);

// Gives a destroyed window's handle back to the desktop.
void DropSharedSlot(HWND handle);

// Sends a message to the process that owns a window of the desktop; false when no other
// live process owns it or its mailbox does not take the message.
bool PostToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The process's mailbox: a datagram socket named for the desktop and the process, and a
// thread that turns what arrives into posted messages of the windows addressed.
bool OpenMailbox(const char* desktopName);
bool SendMail(const char* desktopName, pid_t owner, HWND window, UINT message, WPARAM wParam,
              LPARAM lParam);
// In a child made by fork: the parent's mailbox is not the child's.
void ForgetMailbox();

// The platform library's file name with its version (libvlmplat.so.1).
const char* PlatformLibraryName();

}
