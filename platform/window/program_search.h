// How WinExec reads its command line and finds the program.
#pragma once

#include <string>
#include <vector>

namespace plat::win {

struct ProgramCommand {
    std::string program;                  // up to the first blank, or the quoted name
    std::vector<std::string> arguments;   // the tail, split at blanks
};

ProgramCommand SplitCommandLine(const char* commandLine);

// The host file of a program name: 0 with hostPath set, else 2 (file not found) or
// 3 (path not found). A name with a drive or directory is taken as given; a bare name
// is looked for in the current directory, the Windows directory, the system directory,
// the running program's directory and PATH. NAME without an extension also matches
// NAME.EXE; names match without regard to case.
int FindProgram(const std::string& name, std::string& hostPath);

// The entry of a host directory that a name matches: the exact name, else the first
// entry in byte order equal to it with ASCII letters folded; empty when none is.
std::string MatchEntry(const std::string& directory, const std::string& name);

}
