// The command line: global options anywhere, then the command's words, its options and
// its arguments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vlmadm {

struct OptionRule {
    const char* name;   // without the leading "--"
    bool takesValue;    // --name VALUE or --name=VALUE
};

struct Arguments {
    std::vector<std::string> words;               // command words and arguments, in order
    std::map<std::string, std::string> options;   // option name to value ("" for a flag)

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    // The option's value, or `fallback` when it is not given.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
};

// Looks up the options that apply once `words` are known (the command's own options join the
// global ones when the command is named). Null when an option is unknown.
class OptionLookup {
public:
    virtual ~OptionLookup() = default;
    virtual const OptionRule* Find(const std::string& name,
                                   const std::vector<std::string>& words) const = 0;
};

// Parses argv[1..]; false with `problem` set on an unknown option or a missing value. "--"
// ends the options: everything after it is an argument, so a value may begin with "-".
bool ParseArguments(int argc, char** argv, const OptionLookup& lookup, Arguments& arguments,
                    std::string& problem);

// Reads a 32-bit unsigned number in decimal or, with 0x, hexadecimal; false when `text` is not
// one.
bool ParseNumber(const std::string& text, uint32_t& value);

}
