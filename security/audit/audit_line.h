// One line of the library's trail: what happened, its particulars and the session that
// acted, sent through the platform's event log under the source "vlmdef". Which process,
// and which Unix user, sent it the log knows itself (journald's _PID and _UID, which the
// sender cannot forge).
#pragma once

#include "platform/log/event_text.h"
#include "platform/win16.h"

namespace vlm {

class AuditLine {
public:
    // A name from outside is shown up to this many bytes: twice the longest user name, so
    // that a name cut by the library shows whole and a longer one shows that it was longer.
    static constexpr size_t kNameLimit = 64;
    static constexpr size_t kPathLimit = 260;

    // With the trail turned off, nothing is built and nothing sent.
    explicit AuditLine(LPCSTR what);

    AuditLine& Name(LPCSTR key, LPCSTR name);
    AuditLine& Path(LPCSTR key, LPCSTR path);
    AuditLine& Word(LPCSTR key, LPCSTR word);
    AuditLine& Number(LPCSTR key, unsigned long value);
    // by="USER" session=N for the user of the session; by=- when no session has the handle
    // (0 among them: the call named none).
    AuditLine& Actor(DWORD session, LPCSTR user);

    // Hands the line to the log as an event of this type.
    void Send(WORD type);

private:
    bool enabled_;
    plat::EventText text_;
};

}
