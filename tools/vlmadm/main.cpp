// vlmadm: the administrator's tool of the VLMDEF security library.
//
// Every task goes through the library's exports, bound by name from libvlmdef.so, so that
// vlmadm obeys the same rules as every application of the suite: who may change which
// entry, how a password is stored, what the store may hold.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/prefix.h"
#include "tools/vlmadm/api.h"
#include "tools/vlmadm/args.h"
#include "tools/vlmadm/command.h"
#include "tools/vlmadm/help.h"
#include "tools/vlmadm/output.h"
#include "tools/vlmadm/streams.h"
#include "platform/window/dialog.h"

namespace vlmadm {

namespace {

const std::vector<OptionRule> kGlobalOptions = {
    {"prefix", true},
    {"user", true},
    {"password-file", true},
    {"kind", true},
    {"json", false},
    {"help", false},
    {"version", false},
};

std::vector<Command> AllCommands()
{
    std::vector<Command> all;
    for (auto part : {RootCommands, UserCommands, AuthCommands, RightsCommands, ProfileCommands,
                      CheckCommands}) {
        std::vector<Command> commands = part();
        all.insert(all.end(), commands.begin(), commands.end());
    }
    return all;
}

// The command that `words` name, or null; `used` is how many words its name takes.
const Command* FindCommand(const std::vector<Command>& commands,
                           const std::vector<std::string>& words, size_t& used)
{
    if (words.empty())
        return nullptr;
    for (const Command& command : commands) {
        if (words[0] != command.group)
            continue;
        if (command.name[0] == '\0') {
            used = 1;
            return &command;
        }
        if (words.size() >= 2 && words[1] == command.name) {
            used = 2;
            return &command;
        }
    }
    return nullptr;
}

// The options that apply: the global ones, and those of the command the words name so far.
class Lookup : public OptionLookup {
public:
    explicit Lookup(const std::vector<Command>& commands) : commands_(commands) {}

    const OptionRule* Find(const std::string& name,
                           const std::vector<std::string>& words) const override
    {
        for (const OptionRule& rule : kGlobalOptions) {
            if (name == rule.name)
                return &rule;
        }
        size_t used = 0;
        const Command* command = FindCommand(commands_, words, used);
        if (command == nullptr)
            return nullptr;
        for (const OptionRule& rule : command->options) {
            if (name == rule.name)
                return &rule;
        }
        return nullptr;
    }

private:
    const std::vector<Command>& commands_;
};

// Whether the line asks for --json; looked at as typed, so that a line that cannot be read
// still gets its answer in the envelope it asked for.
bool AsksForJson(int argc, char** argv)
{
    for (int index = 1; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        if (std::strcmp(argv[index], "--json") == 0)
            return true;
    }
    return false;
}

int UsageError(bool json, const std::string& problem, const std::string& hint = "vlmadm --help")
{
    const std::string message = problem + " (try '" + hint + "')";
    PrintProblem(message);
    if (json)
        PrintJsonError(kExitUsage, 0, message);
    return kExitUsage;
}

// Whether the command is given as many operands as it takes; says so when not.
bool OperandsFit(bool json, const Command& command, const Arguments& arguments, size_t used)
{
    const size_t count = arguments.words.size() - used;
    if (count >= command.minOperands && count <= command.maxOperands)
        return true;
    const std::string words = command.name[0] == '\0' ? std::string(command.group) : std::string(command.group) + " " + command.name;
    UsageError(json, words + ": wrong number of arguments", "vlmadm " + words + " --help");
    return false;
}

// Runs the command that the arguments name, once its operands have been counted.
int RunCommand(const Api& api, const Command& command, const Arguments& arguments, size_t used)
{
    Context context{api, arguments, {}, command.group, arguments.Has("json")};
    if (command.name[0] != '\0')
        context.command += std::string(" ") + command.name;
    context.operands.assign(arguments.words.begin() + static_cast<long>(used), arguments.words.end());
    if (int status = ConvertArguments(context); status != kExitOk)
        return status;
    return command.run(context);
}

int Main(int argc, char** argv)
{
    const std::vector<Command> commands = AllCommands();
    Lookup lookup(commands);
    Arguments arguments;
    std::string problem;
    const bool json = AsksForJson(argc, argv);
    if (!ParseArguments(argc, argv, lookup, arguments, problem))
        return UsageError(json, problem);
    if (arguments.Has("version")) {
        if (!json)
            return plat::PrintVersion("vlmadm");
        JsonWriter writer;
        PrintJson(writer.BeginResult().Field("version", plat::kSystemVersion).EndObject());
        return kExitOk;
    }
    // "vlmadm help [WORDS]" is "vlmadm [WORDS] --help".
    if (!arguments.words.empty() && arguments.words[0] == "help") {
        arguments.words.erase(arguments.words.begin());
        arguments.options["help"] = "";
    }
    size_t used = 0;
    const Command* command = FindCommand(commands, arguments.words, used);
    if (arguments.Has("help")) {
        if (PrintHelp(commands, arguments.words))
            return kExitOk;
        const std::string wrong = HelpProblem(commands, arguments.words);
        PrintProblem(wrong);
        if (json)
            PrintJsonError(kExitUsage, 0, wrong);
        return kExitUsage;
    }
    if (arguments.words.empty())
        return UsageError(json, "no command given");
    if (command == nullptr) {
        const int status = PrintGroupOrUnknown(commands, arguments.words);
        if (json && status != kExitOk)
            PrintJsonError(status, 0,
                           arguments.words.size() >= 2
                               ? "unknown command '" + arguments.words[0] + " " + arguments.words[1] + "'"
                               : "'" + arguments.words[0] + "' is no command, or needs one after it");
        return status;
    }
    if (!OperandsFit(json, *command, arguments, used))
        return kExitUsage;
    if (arguments.Has("prefix")) {
        // The library takes its prefix from the environment when it starts, that is when it
        // is loaded below.
        setenv("VLM_PREFIX", arguments.Value("prefix").c_str(), 1);
    }
    // The platform would end the program in the middle of loading the library over a
    // prefix it cannot use; asked first, it says why and vlmadm stops in good order. Only a
    // command that sets a machine up lays a prefix out: any other takes one that is there,
    // and makes nothing in a directory that is none (a read of "vlmadm --prefix /tmp user
    // list", or of the shell's completion, must not leave a prefix behind).
    const bool found = command->prefix == PrefixUse::Make ? plat::PreparePrefix(problem) : plat::FindPrefix(problem);
    if (!found) {
        PrintProblem(problem);
        if (json)
            PrintJsonError(command->noLibraryStatus, 0, problem);
        return command->noLibraryStatus;
    }
    Api api{};
    if (!LoadApi(api, problem)) {
        PrintProblem(problem);
        if (json)
            PrintJsonError(command->noLibraryStatus, 0, problem);
        return command->noLibraryStatus;
    }
    return RunCommand(api, *command, arguments, used);
}

// Runs the command line; what was printed must have reached standard output, or the run
// failed, whatever the command did.
int MainWithOutput(int argc, char** argv)
{
    SettleStandardStreams();
    if (StreamWasClosed(STDOUT_FILENO)) {
        PrintProblem("standard output is closed: what vlmadm would print would be lost; nothing was done");
        return kExitOutput;
    }
    const int status = Main(argc, argv);
    std::string problem;
    if (!FlushOutput(problem)) {
        PrintProblem(problem);
        return status == kExitOk ? kExitOutput : status;
    }
    return status;
}

}

}

// A tool run at a terminal asks there, as sudo and ssh do, even on a desktop.
int main(int argc, char** argv)
{
    plat::PreferTerminalForDialogs();
    // Past a limit on the size of files (ulimit -f) a write fails, as on a full disk, and
    // the store's write is undone with its attributes, instead of the kernel ending the
    // program half-way with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    return vlmadm::MainWithOutput(argc, argv);
}
