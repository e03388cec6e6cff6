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
    const Arguments& arguments;              // as typed
    std::vector<std::string> operands;       // the words after the command's own, as typed
    std::string command;                     // "user add", for messages
    bool json;                               // --json: machine-readable output on stdout
    std::vector<std::string> ansiOperands;   // the operands in the store's code page
    Arguments ansi;                          // the options so, but host paths (--prefix, files) as given

    // What the library is handed: operand `index`, or the value of option `name`.
    const std::string& AnsiOperand(size_t index) const { return ansiOperands[index]; }
    std::string AnsiValue(const std::string& name, const std::string& fallback = "") const
    {
        return ansi.Value(name, fallback);
    }
};

// Whether a command may lay out a new prefix, or needs one that is there: only a command that
// sets up a machine makes one; every other, and every command that only reads, makes nothing.
enum class PrefixUse { Existing,
                       Make };

struct Command {
    const char* group;                 // first word: "user"
    const char* name;                  // second word: "add"; "" for a one-word command
    const char* summary;               // one line for the lists
    const char* help;                  // the whole help text
    std::vector<OptionRule> options;   // the command's own options
    size_t minOperands;
    size_t maxOperands;
    int (*run)(Context& context);
    int noLibraryStatus = kExitNoLibrary;   // the exit status when the library or the prefix
                                            // cannot be used
    PrefixUse prefix = PrefixUse::Existing;
};

// The commands of each group, in the order the help lists them.
std::vector<Command> RootCommands();
std::vector<Command> UserCommands();
std::vector<Command> AuthCommands();   // login, verify, sessions
std::vector<Command> RightsCommands();
std::vector<Command> ProfileCommands();   // profile, record
std::vector<Command> CheckCommands();     // check

// Reports a result code of the library: one line on stderr (and, with --json, an error
// object on stdout); returns the exit status. A code that stands for a store that cannot
// be opened or written is told as "no mailbox root is configured" when there is none.
int Fail(const Context& context, Operation operation, uint32_t code, const std::string& subject);

// The same with the meaning that vlmadm knows better than the code alone can tell; the
// exit status stays the code's.
int FailBecause(const Context& context, Operation operation, uint32_t code, const std::string& subject,
                const std::string& meaning);

// Converts the operands and the option values to the store's code page; returns 0, or
// the exit status after the refusal was reported.
int ConvertArguments(Context& context);

// True when a mailbox root is configured (and so a store path known).
bool RootConfigured(const Api& api);

// Reports a failure that vlmadm itself found, with the given exit status.
int Refuse(const Context& context, int status, const std::string& message);

// Prints {"ok":true} for --json; nothing otherwise. For commands that only change things.
int Done(const Context& context, const std::string& message);

}
