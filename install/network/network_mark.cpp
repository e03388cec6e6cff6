// The network mark, the checks of the mode against it, and the WIN.INI record.
#include "install/network/network.h"

#include "install/log/log.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"

namespace inst {

namespace {

// The mark's value is never interpreted; one character is enough to tell it is there.
constexpr int kMarkProbeSize = 2;
constexpr int kMarkedScriptSize = kSharedDirChars + 12;

void ShowNetworkError(UINT textNumber)
{
    StringMessageBox(0, TheInstallState().instance, textNumber, kStrNetworkError, MB_ICONEXCLAMATION);
}

}

bool ScriptHasNetworkMark(LPCSTR scriptPath)
{
    char value[kMarkProbeSize];
    return GetPrivateProfileString(kNetworkSection, kNetworkDirKey, "", value, sizeof value, scriptPath) > 0;
}

int CheckNetworkMode()
{
    InstallState& state = TheInstallState();
    bool marked = ScriptHasNetworkMark(state.scriptPath);
    if (state.mode == kModeShared) {
        if (!marked)
            return 0;
        ShowNetworkError(kStrSharedFromShared);
        return -1;
    }
    if (marked) {
        state.mode = kModeWorkstation;
        return 0;
    }
    if (state.mode == kModeWorkstation) {
        ShowNetworkError(kStrNotSharedSource);
        return -1;
    }
    return 0;
}

BOOL MarkSharedCopy()
{
    const InstallState& state = TheInstallState();
    char script[kMarkedScriptSize];
    wsprintf(script, "%s%s", state.sharedDirectory, kScriptName);
    return WritePrivateProfileString(kNetworkSection, kNetworkDirKey, state.sharedDirectory, script);
}

BOOL RecordSharedDirectory()
{
    return WriteProfileString(kWinIniSection, kNetworkDirKey, TheInstallState().sharedDirectory);
}

}
