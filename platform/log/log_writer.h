// The event log's writer: a thread of the process that hands lines to the system log when
// they come faster than one at a time, so that the thread that reports an event seldom
// waits for the log.
//
// - A line reported while the log is idle (nothing queued, the writer asleep) is sent at
//   once by its reporter, without waiting: it is in the log's socket, in the kernel, before
//   the report returns, whatever becomes of the process then. This costs one datagram and
//   the daemon's wake-up, as much as waking the writer would.
// - A line reported while others are being delivered, or within a millisecond of them,
//   joins a queue of 128 lines, and the writer delivers it: a burst of lines (a flood of
//   failed logins, a batch of new users) costs each reporter a copy, not a send and a
//   wake-up. The writer looks at the queue every millisecond by itself while lines keep
//   coming, and is woken when three quarters of it have filled meanwhile. A line that
//   finds the queue full is lost and counted.
// - A daemon that takes nothing is waited for by the writer alone, up to a second a line;
//   a line that the daemon did not take at once from its reporter is left to the writer.
//   Every line lost is counted, and the next line that reaches the log is preceded by one
//   that says how many were lost.
// - When the process ends normally (exit, or the return from main) the writer delivers what
//   is queued, waiting for the daemon a second at most in all. A process that is killed,
//   execs or ends with _exit in the middle of a burst loses the lines still queued: those
//   of its last millisecond.
// - The child of a fork starts with an empty queue (its parent delivers the parent's lines)
//   and a writer of its own once it reports.
// - Where no thread can be started, each line is sent at once by its reporter.
#pragma once

#include <cstddef>
#include <ctime>

#include "platform/types.h"

namespace plat::log {

// Room of one line's message, terminator included.
inline constexpr size_t kQueuedMessageRoom = 960;
inline constexpr size_t kQueuedTagRoom = 33;

struct QueuedLine {
    time_t time;                        // when the event was reported
    int severity;                       // of syslog.h
    char tag[kQueuedTagRoom];           // the source's name
    unsigned short length;              // of the message
    char message[kQueuedMessageRoom];   // printable ASCII, not terminated
};

// Queues the line for the writer; false when it was lost (the queue full, or no writer
// and the log did not take it at once).
bool QueueLine(const QueuedLine& line);

// Waits until every line queued so far has been handed to the log or lost, for at most
// timeoutMs; false when time ran out.
bool FlushQueue(int timeoutMs);

// Lines lost since the process began.
DWORD LostLines();

}
