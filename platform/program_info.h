// What every program of the system answers alike: its version, for --version, and the exit
// status of a usage error (sysexits' EX_USAGE), so that a script reads one status for a
// wrong command line whichever tool it ran.
#pragma once

#include <cstdio>

namespace plat {

inline constexpr int kExitUsage = 64;

// The system's version, the project's (CMakeLists.txt), which the build hands every source.
inline constexpr const char* kSystemVersion = VLM_VERSION;

// "PROGRAM (VLMDEF) VERSION" on stdout, as --version prints it.
inline int PrintVersion(const char* program)
{
    std::printf("%s (VLMDEF) %s\n", program, kSystemVersion);
    return 0;
}

}
