// VLMINST's lines in the system log, under the suite's source "vlmdef": the two steps that
// decide who may do what on the machine from then on.
//
//   setup mailbox root set: root="C:\MAIL\"
//   setup administrator created: user="SYSADMIN" mailbox="C:\MAIL\SYSADMIN\"
//
// The library writes its own lines for the same changes ("mailbox root set", "user added"),
// made without a session; these tell that the setup made them.
#include "platform/log/event_text.h"
#include "tools/vlminst/vlminst.h"

namespace vlminst {

namespace {

constexpr size_t kPathLimit = 260;

void Report(const plat::EventText& text)
{
    const HANDLE source = RegisterEventSource(nullptr, "vlmdef");
    LPCSTR strings[] = {text.Line()};
    ReportEvent(source, EVENTLOG_AUDIT_SUCCESS, 0, 0, nullptr, 1, 0, strings, nullptr);
}

}

void ReportRootSet(LPCSTR root)
{
    plat::EventText text("setup mailbox root set");
    text.Text("root", root, kPathLimit);
    Report(text);
}

void ReportAdministratorCreated(LPCSTR mailbox)
{
    plat::EventText text("setup administrator created");
    text.Text("user", kAdministrator, kPathLimit)
        .Text("mailbox", mailbox, kPathLimit);
    Report(text);
}

}
