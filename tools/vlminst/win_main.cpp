// WinMain: one run of the setup, step by step, each step in the log.
#include "tools/vlminst/vlminst.h"

#include <cstdio>
#include <cstring>

namespace vlminst {

namespace {

LPCSTR ModeName(Mode mode)
{
    switch (mode) {
    case Mode::Shared:
        return "shared copy";
    case Mode::Workstation:
        return "workstation";
    default:
        return "ordinary installation";
    }
}

int ExitCodeOf(StepResult result)
{
    // Anything other than Done or Cancelled, including a value added to StepResult later, falls to
    // the default and exits as a failure.
    switch (result) {
    case StepResult::Done:
        return kExitDone;
    case StepResult::Cancelled:
        return kExitCancelled;
    default:
        return kExitFailed;
    }
}

// The mailbox root, then SYSADMIN; a machine that has both is left alone.
StepResult SetUpMachine(SetupState& state, const Exports& exports)
{
    char root[262];
    // The && matters: SYSADMIN is looked up only once the root is known, and root is logged only
    // after the first call has filled it. The user lookup passes a null buffer of size 0, so just
    // its result code counts.
    if (exports.GetMailboxRoot(0, root, sizeof root, nullptr, 0, nullptr) == VLM_OK &&
        exports.GetUserInfo(kAdministrator, nullptr, 0) == VLM_OK) {
        SetupLog("mailbox root %s and SYSADMIN already set up; nothing changed", root);
        return StepResult::Done;
    }
    // Reached when either check fails, so a machine with a root but no SYSADMIN goes through the
    // root step again as well. A Cancelled or Failed root step is returned unchanged and the
    // administrator step is not tried.
    StepResult result = SetUpMailboxRoot(state, exports);
    if (result != StepResult::Done)
        return result;
    return SetUpAdministrator(state, exports);
}

// The library, loaded as an application loads it; where it came from goes to the log.
bool LoadLibraryExports(Exports& exports)
{
    UINT loaded = BindExports(exports);
    // LoadLibrary on 16-bit Windows returns an error code below 32 instead of a module handle; 2,
    // for example, means the file was not found.
    if (loaded < 32) {
        SetupLog("the library %s cannot be loaded (LoadLibrary error %u); install it into the system directory",
                 kLibraryName, loaded);
        MessageBox(0,
                   "The VLMDEF library cannot be loaded, so the setup cannot go on. It is looked for in the "
                   "Windows system directory, where the installation puts it.",
                   kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    char file[262];
    // GetModuleFileName returns 0 on failure and file would then hold nothing usable, so the log
    // line is skipped; the load still counts as successful.
    if (GetModuleFileName(exports.library, file, sizeof file) > 0)
        SetupLog("library %s loaded from %s", kLibraryName, file);
    return true;
}

StepResult RunSetup(SetupState& state)
{
    // This test comes before the library is loaded, so a shared copy can be recorded on a machine
    // where the library cannot be loaded.
    if (state.mode == Mode::Shared)
        return RecordSharedCopy(state);
    Exports exports{};
    if (!LoadLibraryExports(exports))
        return StepResult::Failed;
    return SetUpMachine(state, exports);
}

}

SetupState& TheSetupState()
{
    // Built zeroed on the first call and handed out by reference, so all callers see the same
    // state.
    static SetupState state{};
    return state;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int)
{
    SetupState& state = TheSetupState();
    state.instance = instance;
    if (previous != 0) {
        SetupLog("another VLMINST is running; nothing done");
        return kExitFailed;
    }
    if (!ParseCommandLine(commandLine, state)) {
        std::fwrite(kUsageText, 1, std::strchr(kUsageText, '\n') + 1 - kUsageText, stderr);
        SetupLog("no distribution directory on the command line; nothing done");
        return kExitUsage;
    }
    SetupLog("started for %s (%s)", state.sourceDirectory, ModeName(state.mode));
    StepResult result = RunSetup(state);
    switch (result) {
    case StepResult::Done:
        SetupLog("finished");
        break;
    case StepResult::Cancelled:
        SetupLog("cancelled; the setup is not finished");
        break;
    default:
        SetupLog("ended with errors; the setup is not finished");
        break;
    }
    return ExitCodeOf(result);
}

}
