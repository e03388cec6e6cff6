// The process's connection to the system log: a Unix datagram socket connected to the
// log's socket, kept open between lines, as syslog(3) keeps it with LOG_NDELAY.
//
// Why not syslog(3) itself: its identity, facility and socket belong to the whole
// process, so a library that called openlog would retag the lines of the application
// that loaded it (and the application's next openlog would retag ours); and its send
// waits, in the caller's thread, whenever the daemon's queue is full. This socket is
// opened with SOCK_NONBLOCK and every send is MSG_DONTWAIT; only the event log's writer
// thread (log_writer.h) waits, a bounded time, for a daemon that is slow to take a line.
#pragma once

#include <cstddef>

namespace plat::log {

// Where the lines go: VLM_AUDIT_SOCKET when it is set and not empty, else /dev/log.
const char* LogSocketPath();

// Sends one datagram to the log socket; false when it was not taken (no daemon listens,
// the daemon's queue stayed full for waitMs milliseconds, the path is too long for a
// socket address). A daemon that was restarted since the last line is connected to again
// at once; one that is absent is tried again only a second later, so that a machine
// without a log daemon costs one failed connect a second, not one a line.
bool SendToLog(const char* datagram, size_t length, int waitMs);

// Closes the connection (tests; a process that changes where the lines go reconnects by
// itself).
void CloseLogSocket();

// In the child of a fork: the connection's lock as if new (the child has one thread).
void ResetLogSocketInChild();

}
