/*
 * Sorts a command line into plain words and a map of options, and reads 32-bit numbers from text.
 * ParseArguments goes through argv once from left to right and hands each "--" option to
 * TakeOption, which moves the shared index past a value it has used. Every such option is looked
 * up with the words gathered so far, so their order matters. After a failure the result may be
 * partly filled.
 */
#include "tools/vlmadm/args.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace vlmadm {

// An option given as a flag yields its empty value, not the fallback.
std::string Arguments::Value(const std::string& name, const std::string& fallback) const
{
    auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

namespace {

// Takes one option at argv[index] (which begins with "--"); moves index past its value.
bool TakeOption(int argc, char** argv, int& index, const OptionLookup& lookup,
                Arguments& arguments, std::string& problem)
{
    std::string text = argv[index] + 2;
    std::string value;
    const size_t equals = text.find('=');
    const bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
        value = text.substr(equals + 1);
        text.resize(equals);
    }
    const OptionRule* rule = lookup.Find(text, arguments.words);
    if (rule == nullptr) {
        problem = "unknown option --" + text;
        return false;
    }
    if (!rule->takesValue && inlineValue) {
        problem = "option --" + text + " takes no value";
        return false;
    }
    // The next argument is taken whatever it looks like, even when it begins with a dash.
    if (rule->takesValue && !inlineValue) {
        if (index + 1 >= argc) {
            problem = "option --" + text + " needs a value";
            return false;
        }
        value = argv[++index];
    }
    arguments.options[text] = value;
    return true;
}

}

bool ParseArguments(int argc, char** argv, const OptionLookup& lookup, Arguments& arguments,
                    std::string& problem)
{
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const std::string word = argv[index];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word == "-h") {
            arguments.options["help"] = "";
        } else if (!optionsEnded && word.size() > 2 && word.compare(0, 2, "--") == 0) {
            if (!TakeOption(argc, argv, index, lookup, arguments, problem))
                return false;
        } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            problem = "unknown option " + word;
            return false;
        } else {
            arguments.words.push_back(word);
        }
    }
    return true;
}

bool ParseNumber(const std::string& text, uint32_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    // The base is chosen here so that a leading zero stays decimal: "010" is 10, not 8.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // errno catches numbers beyond 64 bits, *end trailing characters as in "12k", and the last
    // test values such as 4294967296.
    if (errno != 0 || end == nullptr || *end != '\0' || number > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

}
