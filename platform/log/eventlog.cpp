// RegisterEventSource, ReportEvent and DeregisterEventSource on the host's system log: the
// sources, the message made of the strings, the setting that turns reporting off. The
// line goes to the event log's writer (log_writer.h), which sends it as syslog(3) would:
// "<PRI>Mmm dd hh:mm:ss TAG[PID]: MESSAGE", the BSD form of RFC 3164 that journald,
// rsyslog and syslog-ng take on the local socket.
#include "platform/log/eventlog.h"

#include <syslog.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/log/event_text.h"
#include "platform/log/log_writer.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_host.h"

namespace {

constexpr int kMaxSources = 8;
constexpr size_t kMaxSourceName = 32;
constexpr size_t kMessageRoom = plat::log::kQueuedMessageRoom;   // the message, terminator included
static_assert(plat::EventText::kRoom <= kMessageRoom, "an event's text fits a line");
static_assert(kMaxSourceName < plat::log::kQueuedTagRoom, "a source's name fits a line");
constexpr char kCutMark[] = "...";

// A slot's name is written once, before the slot is first registered, and never changed:
// a report reads it without a lock. A name deregistered keeps its slot for when it comes
// again, so a process has at most kMaxSources names in its life.
struct Source {
    std::atomic<bool> registered;
    bool named;   // guarded by gSourcesMutex
    char name[kMaxSourceName + 1];
};

std::mutex gSourcesMutex;   // guards the registering and naming of gSources
Source gSources[kMaxSources];

bool IsTagCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool IsTag(LPCSTR name)
{
    const size_t length = strnlen(name, kMaxSourceName + 1);
    if (length == 0 || length > kMaxSourceName)
        return false;
    for (size_t index = 0; index < length; ++index) {
        if (!IsTagCharacter(name[index]))
            return false;
    }
    return true;
}

// The tag of a registered source, copied out; false when the handle names none.
bool SourceName(HANDLE eventLog, char (&name)[plat::log::kQueuedTagRoom])
{
    if (eventLog == 0 || eventLog > kMaxSources)
        return false;
    if (!gSources[eventLog - 1].registered.load(std::memory_order_acquire))
        return false;
    std::memcpy(name, gSources[eventLog - 1].name, sizeof name);
    return true;
}

int Severity(WORD type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE:
        return LOG_ERR;
    case EVENTLOG_WARNING_TYPE:
    case EVENTLOG_AUDIT_FAILURE:
        return LOG_WARNING;
    case EVENTLOG_AUDIT_SUCCESS:
        return LOG_NOTICE;
    default:
        return LOG_INFO;
    }
}

// The strings joined by blanks, every byte outside printable ASCII as \xHH, cut to the
// room with "..." at the end.
size_t BuildMessage(WORD stringCount, LPCSTR* strings, char (&message)[kMessageRoom])
{
    const size_t usable = kMessageRoom - sizeof kCutMark;
    size_t length = 0;
    bool cut = false;
    // Appends what fits of plain bytes, an escape only whole; marks the message cut when
    // not all fitted.
    auto append = [&](const char* bytes, size_t count, bool whole) {
        size_t fits = count > usable - length ? usable - length : count;
        if (whole && fits < count)
            fits = 0;
        std::memcpy(message + length, bytes, fits);
        length += fits;
        cut = fits < count;
    };
    for (WORD index = 0; index < stringCount && strings != nullptr && !cut; ++index) {
        const char* text = strings[index] == nullptr ? "" : strings[index];
        if (index > 0)
            append(" ", 1, false);
        const char* plain = text;   // bytes not yet appended, all written as they are
        const char* at = text;
        for (; *at != '\0' && !cut; ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            if (plat::IsPrintableLogByte(byte))
                continue;
            append(plain, static_cast<size_t>(at - plain), false);
            if (cut)
                break;
            char escaped[4];
            plat::FormatEscapedByte(byte, escaped);
            append(escaped, sizeof escaped, true);
            plain = at + 1;
        }
        if (!cut)
            append(plain, static_cast<size_t>(at - plain), false);
    }
    if (cut) {
        std::memcpy(message + length, kCutMark, sizeof kCutMark - 1);
        length += sizeof kCutMark - 1;
    }
    message[length] = '\0';
    return length;
}

// The setting of WIN.INI, read again once a second, or at once after the profile
// functions dropped a parse: reading it costs a look at WIN.INI, more than a line.
// Two threads that read it at once both read it: no harm, and no lock for every event.
bool WinIniAllowsReporting()
{
    static std::atomic<bool> allowed{true};
    static std::atomic<time_t> readAt{0};   // the second it was read in, plus one: 0 is never
    static std::atomic<uint64_t> generation{0};
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const uint64_t current = plat::profile::ProfileCacheGeneration();
    const bool stale = readAt.load(std::memory_order_relaxed) != now.tv_sec + 1 || generation.load(std::memory_order_relaxed) != current;
    if (stale) {
        allowed.store(GetProfileInt("Platform", "AuditLog", 1) != 0, std::memory_order_relaxed);
        generation.store(plat::profile::ProfileCacheGeneration(), std::memory_order_relaxed);
        readAt.store(now.tv_sec + 1, std::memory_order_relaxed);
    }
    return allowed.load(std::memory_order_relaxed);
}

}

HANDLE RegisterEventSource(LPCSTR server, LPCSTR source)
{
    if ((server != nullptr && server[0] != '\0') || source == nullptr || !IsTag(source))
        return 0;
    std::lock_guard<std::mutex> hold(gSourcesMutex);
    int unnamed = -1;
    for (int index = 0; index < kMaxSources; ++index) {
        Source& slot = gSources[index];
        if (slot.named && std::strcmp(slot.name, source) == 0) {
            slot.registered.store(true, std::memory_order_release);
            return static_cast<HANDLE>(index + 1);
        }
        if (!slot.named && unnamed < 0)
            unnamed = index;
    }
    if (unnamed < 0)
        return 0;
    Source& slot = gSources[unnamed];
    std::strcpy(slot.name, source);
    slot.named = true;
    slot.registered.store(true, std::memory_order_release);
    return static_cast<HANDLE>(unnamed + 1);
}

BOOL DeregisterEventSource(HANDLE eventLog)
{
    std::lock_guard<std::mutex> hold(gSourcesMutex);
    if (eventLog == 0 || eventLog > kMaxSources)
        return FALSE;
    return gSources[eventLog - 1].registered.exchange(false) ? TRUE : FALSE;
}

BOOL ReportEvent(HANDLE eventLog, WORD type, WORD, DWORD, LPVOID, WORD stringCount, DWORD,
                 LPCSTR* strings, LPVOID)
{
    plat::log::QueuedLine line;
    if (!SourceName(eventLog, line.tag))
        return FALSE;
    if (!plat::EventLogEnabled())
        return TRUE;
    line.time = time(nullptr);
    line.severity = Severity(type);
    line.length = static_cast<unsigned short>(BuildMessage(stringCount, strings, line.message));
    return plat::log::QueueLine(line) ? TRUE : FALSE;
}

namespace plat {

// The text is printable and fits a line already: it is queued as it is.
BOOL ReportEventText(HANDLE eventLog, WORD type, const EventText& text)
{
    log::QueuedLine line;
    if (!SourceName(eventLog, line.tag))
        return FALSE;
    line.time = time(nullptr);
    line.severity = Severity(type);
    line.length = static_cast<unsigned short>(text.Length());
    std::memcpy(line.message, text.Line(), text.Length());
    return log::QueueLine(line) ? TRUE : FALSE;
}

}

namespace plat {

// The environment decides over WIN.INI, as for the platform's other settings.
bool EventLogEnabled()
{
    const char* setting = std::getenv("VLM_AUDIT");
    if (setting != nullptr && setting[0] != '\0')
        return std::strcmp(setting, "0") != 0;
    return WinIniAllowsReporting();
}

DWORD LostEventCount()
{
    return plat::log::LostLines();
}

bool FlushEventLog(int timeoutMs)
{
    return plat::log::FlushQueue(timeoutMs);
}

}
