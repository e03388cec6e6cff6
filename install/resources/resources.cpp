// The installer's resources gathered for the platform.
#include "install/resources/resources.h"

#include "install/resources/tables.h"

namespace inst {

// Built on the first call and shared afterwards; it refers to the tables, so they must outlive
// every use.
const plat::ModuleResources& InstallResources()
{
    static const plat::ModuleResources resources = {
        detail::kInstallDialogs,
        detail::kInstallDialogCount,
        detail::kInstallStrings,
        detail::kInstallStringCount,
    };
    return resources;
}

}
