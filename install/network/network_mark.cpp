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

// A refused mode: its line in the log (with the source directory), then its message.
void RefuseMode(UINT logNumber, UINT textNumber)
{
    const InstallState& state = TheInstallState();
    Logprintf(kLogWarning, state.instance, logNumber, state.sourceDirectory);
    StringMessageBox(0, state.instance, textNumber, kStrNetworkError, MB_ICONEXCLAMATION);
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
        RefuseMode(kStrRefusedShared, kStrSharedFromShared);
        return -1;
    }
    if (marked) {
        state.mode = kModeWorkstation;
        return 0;
    }
    if (state.mode == kModeWorkstation) {
        RefuseMode(kStrRefusedWorkstation, kStrNotSharedSource);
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
