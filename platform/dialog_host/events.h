// What the person did, told to the platform.
#pragma once

#include "platform/dialog_host/dialog_window.h"

namespace dlghost {

// A button pressed (also Enter for the default button, Escape for Cancel): the text of
// every edit field of the dialog as "field" lines, then the "press" line. Each field's
// text is converted and encoded in locked memory, sent, and wiped.
void SendPress(const Dialog& dialog, int buttonId);
// The person closed the window (the window manager's close button, Alt+F4).
void SendClose(const Dialog& dialog);
void SendMapped(const Dialog& dialog);
void SendAnswer(int box, int button);

}
