#include "tools/vlmadm/command.h"

#include <cstdio>

#include "tools/vlmadm/output.h"

namespace vlmadm {

namespace {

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

}

int Fail(const Context& context, Operation operation, uint32_t code, const std::string& subject)
{
    char number[16];
    std::snprintf(number, sizeof number, code == 0xFFFF ? "0x%X" : "%u", static_cast<unsigned>(code));
    ReportError(context, code, subject + ": " + MeaningOf(operation, code) + " (code " + number + ")");
    return ExitStatusOf(code);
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

}
