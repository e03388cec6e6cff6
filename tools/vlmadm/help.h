// The help texts: the overview, each group's list of commands, each command's own text.
#pragma once

#include <string>
#include <vector>

#include "tools/vlmadm/command.h"

namespace vlmadm {

// Prints the help that `words` ask for on stdout: the overview for no words, a group's list
// for its name, a command's text for its words. False when the words name nothing.
bool PrintHelp(const std::vector<Command>& commands, const std::vector<std::string>& words);

// Why the words given with --help name no help: an unknown group or command, or words
// beyond the command's own.
std::string HelpProblem(const std::vector<Command>& commands, const std::vector<std::string>& words);

// For words that name a group but not one of its commands: the group's list on stderr and
// the usage status; for words that name nothing, a usage error.
int PrintGroupOrUnknown(const std::vector<Command>& commands, const std::vector<std::string>& words);

}
