// A module's string table and dialog templates as text, one line for each string, dialog
// and control, for comparison with a golden file checked in under tests/data/resources:
// a change to any text, position, size or style shows as a changed line.
#pragma once

#include <functional>
#include <string>

#include "platform/window/dialog.h"

namespace testing_support {

// The strings come through `load` (the module's own loader: LoadString, or the library's
// LoadText), in order of their numbers; the dialogs in the order of the table.
std::string DumpResources(const plat::ModuleResources& resources, const std::function<std::string(UINT)>& load);

// Compares `dump` with tests/data/resources/NAME. With VLM_UPDATE_GOLDEN=1 in the
// environment it writes the file instead, for a change made on purpose.
void ExpectGolden(const std::string& name, const std::string& dump);

}
