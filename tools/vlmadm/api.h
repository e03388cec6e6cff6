// The library's exports as vlmadm uses them: libvlmdef.so is loaded with dlopen after the
// prefix has been chosen (the library reads VLM_PREFIX when it starts), and every export is
// bound by its name, VLMDEF_<ordinal>, as any application of the suite binds it.
#pragma once

#include <string>

#include "vlmdef_bind.h"

namespace vlmadm {

// Every export, one pointer per operation of the library's list.
using Api = vlmdef::Exports;

// Loads the library (VLMDEF_LIBRARY names its file when set; else libvlmdef.so.1 of the
// installation vlmadm belongs to, of the build tree, or wherever the dynamic linker finds
// it) and binds the exports. On failure `problem` says
// what is missing and the result is false.
bool LoadApi(Api& api, std::string& problem);

}
