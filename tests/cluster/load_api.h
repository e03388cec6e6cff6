// The exports of libvlmdef.so, bound by name as every application of the suite binds
// them; the office load uses a few of them.
#pragma once

#include <string>

#include "vlmdef_bind.h"

namespace office {

using Api = vlmdef::Exports;

// Loads the library named by VLMDEF_LIBRARY (else libvlmdef.so.1 on the linker's path)
// and binds the exports; false with `problem` set when that fails.
bool LoadApi(Api& api, std::string& problem);

}
