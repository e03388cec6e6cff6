// The dialog hosts that VLM_UI chooses between.
#pragma once

#include <memory>
#include <string>

#include "platform/window/dialog.h"

namespace plat::win {

// Nobody there: a waiting dialog gets Cancel (and is destroyed if it waits again after
// that), a message box its default button, a beep nothing.
std::unique_ptr<DialogHost> MakeNoneHost();

// Actions read from a file (format in docs/dialog-hosts.md).
std::unique_ptr<DialogHost> MakeScriptHost(const std::string& path);

// The controlling terminal, /dev/tty.
std::unique_ptr<DialogHost> MakeTtyHost();

// Windows on the person's desktop, drawn by the program vlm-dialog-host; nullptr, with
// *problem saying why, when the program cannot be found or started or has no display.
std::unique_ptr<DialogHost> MakeGuiHost(std::string* problem);

// Whether /dev/tty opens and is a terminal.
bool TerminalAvailable();

// Whether WAYLAND_DISPLAY or DISPLAY names a display.
bool DisplayAvailable();

// The button a name stands for (OK, Cancel, Yes, No, Abort, Retry, Ignore, any case),
// or a number; -1 when it is neither. Shared by the script host and its checks.
int ParseButtonName(const std::string& name);
std::string ButtonName(int button);

}
