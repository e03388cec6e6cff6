// ProcessCommandLine: where the program lies, and what its command line asks for.
#include "install/main/install_main.h"

#include "install/log/log.h"
#include "install/network/network.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"
#include "install/script/script.h"
#include "platform/ascii.h"

namespace inst {

namespace {

LPCSTR SkipWhiteSpace(LPCSTR text)
{
    while (plat::IsAsciiSpace(*text))
        ++text;
    return text;
}

// The source directory is the drive and directory of the program file, ending in a
// backslash; the script lies in it. False when the program's path does not fit.
bool LocateScript(InstallState& state)
{
    char program[kDirectoryChars + 2];
    int length = GetModuleFileName(state.instance, program, sizeof program);
    if (length <= 0 || length > kDirectoryChars)
        return false;
    int cut = length;
    while (cut > 0 && program[cut - 1] != '\\' && program[cut - 1] != '/' && program[cut - 1] != ':')
        --cut;
    program[cut] = '\0';
    lstrcpy(state.sourceDirectory, program);
    if (!EndsInBackslash(state.sourceDirectory)) {
        if (cut >= kDirectoryChars)
            return false;
        lstrcat(state.sourceDirectory, "\\");
    }
    if (lstrlen(state.sourceDirectory) + lstrlen(kScriptName) > kDirectoryChars)
        return false;
    wsprintf(state.scriptPath, "%s%s", state.sourceDirectory, kScriptName);
    return true;
}

// The source script must be usable before anything is asked or copied; its problem is
// logged and shown otherwise, and the program ends saying so.
bool ScriptUsable(InstallState& state)
{
    UINT problem = ScriptProblem(state.scriptPath);
    if (problem == 0)
        return true;
    LogprintfShown(state.instance, problem, state.scriptPath);
    state.exitCode = kExitScriptUnusable;
    return false;
}

// Shared mode asks for the directory; 0 when the dialog was cancelled.
int AskSharedDirectory(InstallState& state)
{
    FARPROC procedure = MakeProcInstance(SharedDirectoryDialogProc, state.instance);
    int result = DialogBox(state.instance, MAKEINTRESOURCE(kSharedDirDialog), state.mainWindow, procedure);
    FreeProcInstance(procedure);
    return result == 1 ? 1 : 0;
}

}

WORD ReadSwitch(LPCSTR commandLine, LPCSTR* rest)
{
    LPCSTR at = SkipWhiteSpace(commandLine == nullptr ? "" : commandLine);
    *rest = at;
    if (*at != '-' && *at != '/')
        return 0;
    char letter = at[1];
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    if (letter != kModeShared && letter != kModeWorkstation)
        return 0;
    *rest = SkipWhiteSpace(at + 2);
    return static_cast<WORD>(letter);
}

int ProcessCommandLine(LPCSTR commandLine)
{
    InstallState& state = TheInstallState();
    if (!LocateScript(state))
        return -1;
    LPCSTR rest = nullptr;
    WORD letter = ReadSwitch(commandLine, &rest);
    if (letter == kModeShared || letter == kModeWorkstation)
        state.mode = letter;
    // The mode is checked against the source's mark first: a shared copy that is refused
    // must not have had its directory made by the dialog.
    if (CheckNetworkMode() != 0)
        return -1;
    if (state.mode == kModeWorkstation)
        return 0;   // nothing is copied: the script is the shared copy's business
    if (!ScriptUsable(state))
        return -1;
    if (state.mode == kModeShared) {
        lstrcpyn(state.sharedDirectory, rest, kDirectoryChars + 1);
        if (AskSharedDirectory(state) == 0)
            return -1;
    }
    return 0;
}

}
