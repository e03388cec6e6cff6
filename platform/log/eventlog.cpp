// RegisterEventSource, ReportEvent and DeregisterEventSource on the host's system log.
//
// A line is what syslog(3) would send for the source: "<PRI>Mmm dd hh:mm:ss TAG[PID]: MESSAGE"
// (the BSD form of RFC 3164, the one that journald, rsyslog and syslog-ng take on the
// local socket), with PRI the facility authpriv and the event's severity, the time in
// local time as syslog(3) writes it.
#include "platform/log/eventlog.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/log/event_text.h"
#include "platform/log/log_socket.h"
#include "platform/profile/profile.h"

namespace {

constexpr int kMaxSources = 8;
constexpr size_t kMaxSourceName = 32;
constexpr size_t kMessageRoom = plat::EventText::kRoom;   // the message, terminator included
constexpr size_t kHeaderRoom = 80;                          // "<PRI>", the time, tag and pid
constexpr char kCutMark[] = "...";

struct Source {
    bool used;
    char name[kMaxSourceName + 1];
};

std::mutex gSourcesMutex;   // guards gSources
Source gSources[kMaxSources];

std::atomic<DWORD> gLost{0};         // lines not taken, since the process began
std::atomic<DWORD> gUnreported{0};   // of those, the ones no later line has told of yet

bool IsTagCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
        || c == '_' || c == '-';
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
bool SourceName(HANDLE eventLog, char (&name)[kMaxSourceName + 1])
{
    std::lock_guard<std::mutex> hold(gSourcesMutex);
    if (eventLog == 0 || eventLog > kMaxSources || !gSources[eventLog - 1].used)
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
    for (WORD index = 0; index < stringCount && strings != nullptr && !cut; ++index) {
        const char* text = strings[index] == nullptr ? "" : strings[index];
        if (index > 0 && length < usable)
            message[length++] = ' ';
        for (const char* at = text; *at != '\0'; ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            char escaped[4] = {*at};
            size_t count = 1;
            if (!plat::IsPrintableLogByte(byte)) {
                plat::FormatEscapedByte(byte, escaped);
                count = sizeof escaped;
            }
            if (length + count > usable) {
                cut = true;
                break;
            }
            std::memcpy(message + length, escaped, count);
            length += count;
        }
    }
    if (cut) {
        std::memcpy(message + length, kCutMark, sizeof kCutMark - 1);
        length += sizeof kCutMark - 1;
    }
    message[length] = '\0';
    return length;
}

// "<PRI>Mmm dd hh:mm:ss TAG[PID]: " as syslog(3) begins a line.
size_t BuildHeader(int severity, const char* tag, char (&header)[kHeaderRoom])
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const int count = std::snprintf(header, sizeof header, "<%d>%s %2d %02d:%02d:%02d %s[%ld]: ",
                                    LOG_AUTHPRIV | severity, kMonths[local.tm_mon % 12], local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec, tag,
                                    static_cast<long>(getpid()));
    if (count < 0)
        return 0;
    return std::min(static_cast<size_t>(count), sizeof header - 1);
}

bool Send(int severity, const char* tag, const char* message, size_t messageLength)
{
    char header[kHeaderRoom];
    const size_t headerLength = BuildHeader(severity, tag, header);
    char datagram[kHeaderRoom + kMessageRoom];
    std::memcpy(datagram, header, headerLength);
    std::memcpy(datagram + headerLength, message, messageLength);
    return plat::log::SendToLog(datagram, headerLength + messageLength);
}

// Before a line goes out, one that tells of the lines lost since the last that got through.
void TellOfLostLines(const char* tag)
{
    const DWORD unreported = gUnreported.load();
    if (unreported == 0)
        return;
    char message[kMessageRoom];
    const int count = std::snprintf(message, sizeof message,
                                    "event log: %lu earlier line%s lost: the system log did not take %s",
                                    static_cast<unsigned long>(unreported), unreported == 1 ? " was" : "s were",
                                    unreported == 1 ? "it" : "them");
    if (Send(LOG_WARNING, tag, message, static_cast<size_t>(count)))
        gUnreported.fetch_sub(unreported);
}

}

HANDLE RegisterEventSource(LPCSTR server, LPCSTR source)
{
    if ((server != nullptr && server[0] != '\0') || source == nullptr || !IsTag(source))
        return 0;
    std::lock_guard<std::mutex> hold(gSourcesMutex);
    int free = -1;
    for (int index = 0; index < kMaxSources; ++index) {
        if (gSources[index].used && std::strcmp(gSources[index].name, source) == 0)
            return static_cast<HANDLE>(index + 1);
        if (!gSources[index].used && free < 0)
            free = index;
    }
    if (free < 0)
        return 0;
    gSources[free].used = true;
    std::strcpy(gSources[free].name, source);
    return static_cast<HANDLE>(free + 1);
}

BOOL DeregisterEventSource(HANDLE eventLog)
{
    std::lock_guard<std::mutex> hold(gSourcesMutex);
    if (eventLog == 0 || eventLog > kMaxSources || !gSources[eventLog - 1].used)
        return FALSE;
    gSources[eventLog - 1] = Source{};
    return TRUE;
}

BOOL ReportEvent(HANDLE eventLog, WORD type, WORD, DWORD, LPVOID, WORD stringCount, DWORD,
                 LPCSTR* strings, LPVOID)
{
    char tag[kMaxSourceName + 1];
    if (!SourceName(eventLog, tag))
        return FALSE;
    if (!plat::EventLogEnabled())
        return TRUE;
    char message[kMessageRoom];
    const size_t length = BuildMessage(stringCount, strings, message);
    TellOfLostLines(tag);
    if (Send(Severity(type), tag, message, length))
        return TRUE;
    ++gLost;
    ++gUnreported;
    return FALSE;
}

namespace plat {

// The environment decides over WIN.INI, as for the platform's other settings.
bool EventLogEnabled()
{
    const char* setting = std::getenv("VLM_AUDIT");
    if (setting != nullptr && setting[0] != '\0')
        return std::strcmp(setting, "0") != 0;
    return GetProfileInt("Platform", "AuditLog", 1) != 0;
}

DWORD LostEventCount()
{
    return gLost.load();
}

}
