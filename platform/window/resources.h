// The modules that registered resources, and the look-up of their templates.
#pragma once

#include <string>

#include "platform/window/dialog.h"

namespace plat::win {

// The dialog template that a name (or MAKEINTRESOURCE number, or "#number") names in a
// module's resources; nullptr when there is none.
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name);

// The host file a module was registered with; empty for the running program. False when
// the instance names no module (0 stands for the running program).
bool ModuleHostFile(HINSTANCE instance, std::string& hostFile);

}
