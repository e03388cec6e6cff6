// The window manager tells the dialog host what changes in a window, so that a host that
// shows windows of its own (the gui host) shows each change at once, also while the
// dialog procedure is busy and no message loop runs.
#pragma once

#include "platform/window/dialog.h"

namespace plat::win {

// Tells the host in use, if one has been made. Call it without the desktop's lock.
void TellWindowChanged(HWND window, WindowChange change);

// While one lives, the calling thread's changes are not told: a host's own typing,
// put into the fields, is not sent back to the host it came from.
class QuietWindowChanges {
public:
    QuietWindowChanges();
    ~QuietWindowChanges();
    QuietWindowChanges(const QuietWindowChanges&) = delete;
    QuietWindowChanges& operator=(const QuietWindowChanges&) = delete;
};

}
