#include "tools/vlmadm/command.h"

#include <cstdio>
#include <string>

#include "tools/vlmadm/output.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

constexpr const char* kNoRoot = "no mailbox root is configured (set one with 'vlmadm root set')";

// Options whose values are host paths: they go to the host, not to the library.
const char* const kHostPathOptions[] = {"prefix", "password-file", "new-password-file"};

void ReportError(const Context& context, int status, uint32_t result, const std::string& message)
{
    std::fprintf(stderr, "vlmadm: %s\n", message.c_str());
    if (context.json)
        PrintJsonError(status, result, message);
}

// The message names the exit status as its code: one number for what went wrong, whatever
// the export's own code for it (GetMailboxRoot answers 12 for no root, which is status 8).
int Report(const Context& context, uint32_t code, int status, const std::string& subject, const std::string& meaning)
{
    ReportError(context, status, code, subject + ": " + meaning + " (code " + std::to_string(status) + ")");
    return status;
}

bool IsHostPath(const std::string& option)
{
    for (const char* name : kHostPathOptions) {
        if (option == name)
            return true;
    }
    return false;
}

}

bool RootConfigured(const Api& api)
{
    return api.GetMailboxRoot(0, nullptr, 0, nullptr, 0, nullptr) != VLM_ERR_WRITE;
}

namespace {

// The store's path when a root is configured and the store cannot be read: the library then
// has no store to look a user up in (GetMailboxDir 8, or 12 for one that could not be opened
// at all), where a store that is missing or can be read answers 0 or 1.
bool UnreadableStore(const Api& api, std::string& store)
{
    char root[262] = {};
    if (api.GetMailboxRoot(0, root, sizeof root, nullptr, 0, nullptr) != VLM_OK)
        return false;
    const uint16_t lookup = api.GetMailboxDir("SYSADMIN", nullptr, 0);
    if (lookup != VLM_ERR_NO_STORE && lookup != VLM_ERR_WRITE)
        return false;
    store = Shown(AnsiText{std::string(root) + VLM_STORE_FILE_NAME});
    return true;
}

// The cause that vlmadm can tell better than the code, with its status: no root, or a store
// that cannot be read. Otherwise the code's own meaning and status stand.
void TellStoreCause(const Context& context, Operation operation, uint32_t code, int& status, std::string& meaning)
{
    std::string store;
    if (MeansStoreUnreachable(operation, code) && !RootConfigured(context.api)) {
        status = kExitNoRoot;
        meaning = kNoRoot;
    } else if (MayMeanStoreUnreadable(operation, code) && UnreadableStore(context.api, store)) {
        status = kExitStore;
        meaning = "the security store " + store + " cannot be read: it is no settings file (no line "
                                                  "is a section header), a link or no plain file, or cannot be opened";
    }
}

}

int Fail(const Context& context, Operation operation, uint32_t code, const std::string& subject)
{
    return FailBecause(context, operation, code, subject, MeaningOf(operation, code));
}

int FailBecause(const Context& context, Operation operation, uint32_t code, const std::string& subject,
                const std::string& meaning)
{
    int status = ExitStatusOf(operation, code);
    std::string cause = meaning;
    TellStoreCause(context, operation, code, status, cause);
    return Report(context, code, status, subject, cause);
}

int Refuse(const Context& context, int status, const std::string& message)
{
    ReportError(context, status, 0, context.command.empty() ? message : context.command + ": " + message);
    return status;
}

int Done(const Context& context, const std::string& message)
{
    if (context.json) {
        JsonWriter writer;
        writer.BeginResult().EndObject();
        PrintJson(writer);
    } else {
        std::printf("%s\n", message.c_str());
    }
    return kExitOk;
}

int ConvertArguments(Context& context)
{
    std::string problem;
    context.ansiOperands.clear();
    for (const std::string& operand : context.operands) {
        std::string ansi;
        if (!ToAnsi(operand, ansi, problem))
            return Refuse(context, kExitData, "\"" + operand + "\": " + problem);
        context.ansiOperands.push_back(ansi);
    }
    context.ansi = context.arguments;
    for (auto& [name, value] : context.ansi.options) {
        if (IsHostPath(name))
            continue;
        std::string ansi;
        if (!ToAnsi(value, ansi, problem))
            return Refuse(context, kExitData, "--" + name + " \"" + value + "\": " + problem);
        value = ansi;
    }
    return kExitOk;
}

}
