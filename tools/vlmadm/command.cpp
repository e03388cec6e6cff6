#include "tools/vlmadm/command.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos/prefix.h"
#include "tools/vlmadm/check.h"

#include "tools/vlmadm/output.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

constexpr const char* kNoRoot = "no mailbox root is configured (set one with 'vlmadm root set')";

// Options whose values are host paths: they go to the host, not to the library.
const char* const kHostPathOptions[] = {"prefix", "password-file", "new-password-file"};

void ReportError(const Context& context, int status, uint32_t result, const std::string& message)
{
    PrintProblem(message);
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

// The mailbox root when one is configured.
bool ConfiguredRoot(const Api& api, std::string& root)
{
    char text[262] = {};
    if (api.GetMailboxRoot(0, text, sizeof text, nullptr, 0, nullptr) != VLM_OK)
        return false;
    root = text;
    return true;
}

// Whether a root is configured and the store cannot be read: the library then has no store
// to look a user up in (GetMailboxDir 8, or 12 for one that could not be opened at all),
// where a store that is missing or can be read answers 0 or 1.
bool UnreadableStore(const Api& api)
{
    std::string root;
    if (!ConfiguredRoot(api, root))
        return false;
    const uint16_t lookup = api.GetMailboxDir("SYSADMIN", nullptr, 0);
    return lookup == VLM_ERR_NO_STORE || lookup == VLM_ERR_WRITE;
}

// Whether the process has no file descriptor left: then nothing could be opened, whatever
// the files are.
bool OutOfDescriptors()
{
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

// The mailbox root when it lies on a file system mounted read-only.
bool RootOnReadOnlyMount(const Api& api, std::string& root)
{
    std::string host;
    struct statvfs status {};
    return ConfiguredRoot(api, root) && plat::DosToHost(root.c_str(), host) == 0 &&
           statvfs(host.c_str(), &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

// The cause that vlmadm can tell better than the code, with its status: no descriptors
// left, no root, a root on a read-only file system, or a store that cannot be read.
// Otherwise the code's own meaning and status stand.
void TellStoreCause(const Context& context, Operation operation, uint32_t code, int& status, std::string& meaning)
{
    std::string root;
    const bool aboutTheStore = MeansStoreUnreachable(operation, code) || MayMeanStoreUnreadable(operation, code) || MeansWriteFailed(operation, code);
    if (aboutTheStore && OutOfDescriptors()) {
        meaning = "too many files are open: the limit of open files (ulimit -n) is reached, and nothing more can be opened";
    } else if (MeansStoreUnreachable(operation, code) && !RootConfigured(context.api)) {
        status = kExitNoRoot;
        meaning = kNoRoot;
    } else if (MeansWriteFailed(operation, code) && RootOnReadOnlyMount(context.api, root)) {
        meaning = "the mailbox root " + Shown(AnsiText{root}) + " lies on a file system mounted read-only: nothing can be written there";
    } else if (MayMeanStoreUnreadable(operation, code) && UnreadableStore(context.api)) {
        status = kExitStore;
        const std::string why = WhyStoreCannotBeRead(context.api);
        meaning = "the security store cannot be read: " + (why.empty() ? std::string("it could not be read a moment ago") : Shown(AnsiText{why}));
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
        std::printf("%s\n", Printable(message).c_str());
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
