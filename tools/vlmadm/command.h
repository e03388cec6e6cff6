// A vlmadm command: its words, its help, its options and the function that runs it, and the
// context every command runs in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vlmadm/api.h"
#include "tools/vlmadm/args.h"
#include "tools/vlmadm/results.h"

namespace vlmadm {

struct Context {
    const Api& api;
    const Arguments& arguments;
    std::vector<std::string> operands;  // the words after the command's own
    std::string command;                // "user add", for messages
    bool json;                          // --json: machine-readable output on stdout
};

struct Command {
    const char* group;                  // first word: "user"
    const char* name;                   // second word: "add"; "" for a one-word command
    const char* summary;                // one line for the lists
    const char* help;                   // the whole help text
    std::vector<OptionRule> options;    // the command's own options
    size_t minOperands;
    size_t maxOperands;
    int (*run)(Context& context);
};

// The commands of each group, in the order the help lists them.
std::vector<Command> RootCommands();
std::vector<Command> UserCommands();
std::vector<Command> AuthCommands();      // login, verify, sessions
std::vector<Command> RightsCommands();
std::vector<Command> ProfileCommands();   // profile, record

// Reports a result code of the library: one line on stderr (and, with --json, an error
// object on stdout); returns the exit status.
int Fail(const Context& context, Operation operation, uint32_t code, const std::string& subject);

// Reports a failure that vlmadm itself found, with the given exit status.
int Refuse(const Context& context, int status, const std::string& message);

// Prints {"ok":true} for --json; nothing otherwise. For commands that only change things.
int Done(const Context& context, const std::string& message);

}
