// A DOS path's last component and the directory that holds it, open: for the rooms of the
// platform above the DOS layer that act on a file beside its directory by descriptor (the
// profile functions lock, read and replace their files there), so that the path is
// walked once and nothing put in a directory's place after the walk is reached.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/types.h"

namespace plat {

struct PathBeside {
    PathBeside() = default;
    ~PathBeside();
    PathBeside(const PathBeside&) = delete;
    PathBeside& operator=(const PathBeside&) = delete;

    int directory = -1;               // the directory, open (O_PATH), or -1
    std::string directoryHost;        // its host path
    struct stat directoryStatus {};   // its status when the walk found it
    std::string name;                 // the last component's host name: the entry's own spelling, else as given
    bool guarded = false;             // below a guarded tree (guarded_tree.h): no final link is followed either
};

// Walks `dosPath` and opens the directory of its last component into `out`. 0, or the DOS
// error: 3 path not found (also for a drive's root, which names no file beside a
// directory), 5 a link on the way below a guarded tree, 15 invalid drive.
int WalkToDirectory(LPCSTR dosPath, PathBeside& out);

}
