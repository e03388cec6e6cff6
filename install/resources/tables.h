// The tables of the installer's resources, each defined in the file of its kind.
#pragma once

#include "platform/window/dialog.h"

namespace inst::detail {

extern const plat::StringResource kInstallStrings[];
extern const int kInstallStringCount;
extern const plat::DialogTemplate kInstallDialogs[];
extern const int kInstallDialogCount;

}
