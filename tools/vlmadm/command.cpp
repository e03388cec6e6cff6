#include "tools/vlmadm/command.h"

#include <cstdio>

#include "tools/vlmadm/output.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

constexpr const char* kNoRoot = "no mailbox root is configured (set one with 'vlmadm root set')";

// Options whose values are host paths: they go to the host, not to the library.
const char* const kHostPathOptions[] = {"prefix", "password-file", "new-password-file"};

void ReportError(const Context& context, uint64_t code, const std::string& message)
{
    std::fprintf(stderr, "vlmadm: %s\n", message.c_str());
    if (context.json) {
        JsonWriter writer;
        writer.BeginObject().Field("ok", false).Key("error").BeginObject();
        writer.Field("code", code).Field("message", message).EndObject().EndObject();
        PrintJson(writer);
    }
}

int Report(const Context& context, uint32_t code, int status, const std::string& subject, const std::string& meaning)
{
    char number[16];
    std::snprintf(number, sizeof number, code == 0xFFFF ? "0x%X" : "%u", static_cast<unsigned>(code));
    ReportError(context, code, subject + ": " + meaning + " (code " + number + ")");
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

int Fail(const Context& context, Operation operation, uint32_t code, const std::string& subject)
{
    if (MeansStoreUnreachable(operation, code) && !RootConfigured(context.api))
        return Report(context, code, kExitNoRoot, subject, kNoRoot);
    return Report(context, code, ExitStatusOf(operation, code), subject, MeaningOf(operation, code));
}

int FailBecause(const Context& context, Operation operation, uint32_t code, const std::string& subject,
                const std::string& meaning)
{
    if (MeansStoreUnreachable(operation, code) && !RootConfigured(context.api))
        return Report(context, code, kExitNoRoot, subject, kNoRoot);
    return Report(context, code, ExitStatusOf(operation, code), subject, meaning);
}

int Refuse(const Context& context, int status, const std::string& message)
{
    ReportError(context, 0, context.command.empty() ? message : context.command + ": " + message);
    return status;
}

int Done(const Context& context, const std::string& message)
{
    if (context.json) {
        JsonWriter writer;
        writer.BeginObject().Field("ok", true).EndObject();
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
