// The line of an installation in the system log, written when the program ends, under the
// suite's source "vlmdef", so that an administrator finds it among the library's lines:
//
//   installation finished: mode=ordinary distribution="Z:\SRV\DIST\" result=installed exit=0
//   installation finished: mode=shared distribution="Z:\SRV\DIST\" shared="S:\VLM\" result=not-installed exit=0
//
// "installed" means that the files were in place and the second stage was started;
// "not-installed" that the run ended before (a refused mode, a cancelled dialog, a failed
// copy, an unusable script, a second stage that could not be started). Why is in
// VLMINST.LOG, the installer's own log.
#include "install/main/install_main.h"
#include "install/script/install_state.h"
#include "platform/log/event_text.h"

namespace inst {

namespace {

constexpr size_t kPathLimit = 260;

LPCSTR ModeWord(WORD mode)
{
    if (mode == kModeShared)
        return "shared";
    if (mode == kModeWorkstation)
        return "workstation";
    return "ordinary";
}

}

void ReportInstallation(int exitCode)
{
    const InstallState& state = TheInstallState();
    const bool installed = state.secondStage[0] != '\0' && exitCode == kExitDone;
    plat::EventText text("installation finished");
    text.Word("mode", ModeWord(state.mode));
    text.Text("distribution", state.sourceDirectory[0] != '\0' ? state.sourceDirectory : nullptr, kPathLimit);
    if (state.mode == kModeShared)
        text.Text("shared", state.sharedDirectory, kPathLimit);
    text.Word("result", installed ? "installed" : "not-installed");
    text.Number("exit", static_cast<unsigned long>(static_cast<unsigned>(exitCode)));
    const HANDLE source = RegisterEventSource(nullptr, "vlmdef");
    LPCSTR strings[] = {text.Line()};
    ReportEvent(source, installed ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0,
                strings, nullptr);
    DeregisterEventSource(source);
}

}
