// One line of the library's trail (see audit_line.h).
#include "security/audit/audit_line.h"

namespace vlm {

namespace {

constexpr const char* kSourceName = "vlmdef";

// The library's source, registered with the platform on the first line of the process.
HANDLE Source()
{
    // Initialised once, on the first call; since Send returns early for a disabled line, a process
    // whose lines are all disabled never registers the source.
    static const HANDLE source = RegisterEventSource(nullptr, kSourceName);
    return source;
}

}

// The initialiser of text_ reads enabled_, so enabled_ must stay declared before text_ in the
// class.
AuditLine::AuditLine(LPCSTR what) : enabled_(plat::EventLogEnabled()), text_(enabled_ ? what : "")
{
}

AuditLine& AuditLine::Name(LPCSTR key, LPCSTR name)
{
    if (enabled_)
        text_.Text(key, name, kNameLimit);
    return *this;
}

AuditLine& AuditLine::Path(LPCSTR key, LPCSTR path)
{
    if (enabled_)
        text_.Text(key, path, kPathLimit);
    return *this;
}

AuditLine& AuditLine::Word(LPCSTR key, LPCSTR word)
{
    if (enabled_)
        text_.Word(key, word);
    return *this;
}

AuditLine& AuditLine::Number(LPCSTR key, unsigned long value)
{
    if (enabled_)
        text_.Number(key, value);
    return *this;
}

AuditLine& AuditLine::Actor(DWORD session, LPCSTR user)
{
    if (!enabled_)
        return *this;
    // A null user gives the bare word form, by=-, which a user really named "-" cannot imitate
    // because names go through Text and are quoted.
    if (user != nullptr)
        text_.Text("by", user, kNameLimit);
    else
        text_.Word("by", nullptr);
    text_.Number("session", session);
    return *this;
}

void AuditLine::Send(WORD type)
{
    // Tests the flag fixed at construction, so a line begun while disabled is never sent half
    // built.
    if (!enabled_)
        return;
    plat::ReportEventText(Source(), type, text_);
}

}
