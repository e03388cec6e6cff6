// The event log: where a program reports what happened, for the machine's administrator
// to read. Windows NT keeps it behind RegisterEventSource and ReportEvent; here the events
// go to the host's system log, as every security program of Linux writes its trail
// (login, sshd, sudo, PAM): one line an event, in the syslog protocol on the local log
// socket (/dev/log, which journald, rsyslog and syslog-ng all serve), facility authpriv,
// tagged with the source's name and the process id.
//
// Reporting never waits: the line is queued for a writer thread of the process, which
// hands it to the log (platform/log/log_writer.h). A log daemon that is absent or too busy
// to take a line loses it, and the next line that gets through is preceded by one that
// says how many were lost.
//
// Settings:
//   VLM_AUDIT            set and not empty: 0 turns reporting off, anything else on;
//                        looked at for every event;
//   [Platform] AuditLog  in WIN.INI, when VLM_AUDIT is not set: 0 off; on by default;
//                        read again once a second;
//   VLM_AUDIT_SOCKET     set and not empty: the socket to send to instead of /dev/log
//                        (tests stand a socket of their own in for the system log).
#pragma once

#include "platform/types.h"

// Event types, as Windows has them. Each becomes a syslog severity: errors err, warnings
// and failure audits warning, success audits notice, information info.
inline constexpr WORD EVENTLOG_SUCCESS = 0x0000;
inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;
inline constexpr WORD EVENTLOG_AUDIT_SUCCESS = 0x0008;
inline constexpr WORD EVENTLOG_AUDIT_FAILURE = 0x0010;

// A handle for reporting under the name `source` (1 to 32 letters, digits, '.', '_' or
// '-': the tag of every line); 0 for another server than this machine (null), a name that
// cannot be a tag, or a ninth name in the life of the process. Registering the same name
// again gives the same handle.
HANDLE RegisterEventSource(LPCSTR server, LPCSTR source);

// Forgets a source; nonzero when the handle named one.
BOOL DeregisterEventSource(HANDLE eventLog);

// Reports one event: the strings, joined by single blanks, are the line's message. The
// category, the event identifier, the user's security identifier and the raw data have
// no place in a line of the system log and are not written. Every byte of a string
// outside printable ASCII (a control character, a line break, a byte above 126) is
// written as \xHH, so that no string can end the line or begin another. A message longer
// than the log takes (960 bytes) is cut and ends in "...".
// Nonzero when the line was queued for the log, or reporting is turned off; 0 when the
// handle names no source, or the line was lost at once (the writer's queue full).
BOOL ReportEvent(HANDLE eventLog, WORD type, WORD category, DWORD eventId, LPVOID userSid,
                 WORD stringCount, DWORD dataSize, LPCSTR* strings, LPVOID rawData);

namespace plat {

// Whether reporting is on now, by the settings above: callers that build a costly
// message skip the work when it is off.
bool EventLogEnabled();

class EventText;

// ReportEvent for one event's text (platform/log/event_text.h), which is printable and
// fits a line already, from a caller that has asked EventLogEnabled itself: the text
// goes to the log as it is, without being looked at again.
BOOL ReportEventText(HANDLE eventLog, WORD type, const EventText& text);

// How many lines this process could not hand to the log since it began.
DWORD LostEventCount();

// Waits until every line reported so far has been handed to the log (or lost), for at most
// timeoutMs; false when time ran out. Tests look at the log once it returns.
bool FlushEventLog(int timeoutMs);

}
