// The check after a load: every field of every user in the journals is read back through
// the library, on a workstation of its own choosing, and must hold one of the values the
// journals allow (model.h).
#pragma once

#include <string>
#include <vector>

#include "cluster/load_api.h"

namespace office {

// Exit status: 0 when every field holds an allowed value, 1 when one does not, 2 when the
// journals cannot be read or SYSADMIN cannot log in.
int VerifyJournals(const Api& api, const std::vector<std::string>& journals,
                   const std::string& adminPasswordFile);

}
