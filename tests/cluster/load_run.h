// One load process of a workstation: for a bounded time it adds, changes and deletes the
// users it owns, sets their rights entries, profile values and passwords, logs them in and
// checks their access, and journals every call with the library's answer.
//
// A change the library refused is tried again (the same change, as an application that
// got an error would) until it is acknowledged or the grace time after the load is over,
// so that after a fault has healed every change either landed or is known not to have.
#pragma once

#include <cstdint>
#include <string>

#include "cluster/load_api.h"

namespace office {

struct RunOptions {
    std::string phase = "A";    // one letter that makes this load's user names its own
    unsigned phaseNumber = 0;   // the same as a number, for unique identifiers
    unsigned workstation = 1;
    unsigned process = 1;
    unsigned users = 4;              // users owned by the process
    double seconds = 5;              // the load
    double grace = 60;               // retries of refused changes after it
    std::string drive = "F:";        // where the rights entries' paths lie
    std::string journal;             // file of the journal
    std::string adminPasswordFile;   // SYSADMIN's password, first line
};

// The user names a process owns: phase, workstation, process, number ("B03P2U1").
std::string UserName(const RunOptions& options, unsigned number);

// Exit status: 0 when the load ran (whatever the library answered), 1 when it could not
// start (no library, no SYSADMIN login).
int RunLoad(const Api& api, const RunOptions& options);

}
