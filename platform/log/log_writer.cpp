// The event log's writer (see log_writer.h).
#include "platform/log/log_writer.h"

#include <pthread.h>
#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/log/log_socket.h"

namespace plat::log {

namespace {

constexpr int kSlots = 128;
constexpr int kBatch = 16;                // lines the writer takes from the queue at a time
constexpr int kWakeAt = kSlots * 3 / 4;   // lines queued at which a lingering writer is woken
constexpr int kLingerMs = 1;              // how long the writer looks for more before it sleeps
constexpr int kWaitForDaemonMs = 1000;    // for room in the daemon's queue, a line
constexpr int kExitWaitMs = 100;          // the same while the process ends
constexpr int kExitBudgetMs = 1000;       // and in all
constexpr size_t kHeaderRoom = 80;        // "<PRI>Mmm dd hh:mm:ss TAG[PID]: "

struct Queue {
    pthread_mutex_t mutex;    // guards everything below
    pthread_cond_t wake;      // the writer waits on it
    pthread_cond_t drained;   // FlushQueue waits on it
    QueuedLine slots[kSlots];
    int head;             // oldest line
    int count;            // lines queued
    bool delivering;      // the writer holds lines taken from the queue
    bool started;         // the writer runs
    bool sleeping;        // the writer waits for a wake, not just lingers
    bool stopping;        // the process ends: deliver what is left, then stop
    int64_t lastReport;   // monotonic microseconds of the latest line queued or sent
    pthread_t writer;
};

// The lock is held only to copy a line in or out: a reporter that finds it held spins a
// moment rather than sleeping at once.
Queue gQueue = {PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP, PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER, {}, 0, 0, false, false, false, false, 0, {}};
pthread_once_t gForkHandlers = PTHREAD_ONCE_INIT;

std::atomic<DWORD> gLost{0};         // lines lost since the process began
std::atomic<DWORD> gUnreported{0};   // of those, the ones no line has told of yet

class QueueLock {
public:
    QueueLock() { pthread_mutex_lock(&gQueue.mutex); }
    ~QueueLock() { pthread_mutex_unlock(&gQueue.mutex); }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;
};

void CountLost()
{
    ++gLost;
    ++gUnreported;
}

// Copies what a line holds, its message only as far as it goes: most lines are short.
void CopyLine(QueuedLine& to, const QueuedLine& from)
{
    to.time = from.time;
    to.severity = from.severity;
    std::memcpy(to.tag, from.tag, sizeof to.tag);
    to.length = from.length;
    std::memcpy(to.message, from.message, from.length);
}

// "<PRI>Mmm dd hh:mm:ss TAG[PID]: " as syslog(3) begins a line, in local time.
size_t FormatHeader(const QueuedLine& line, char (&header)[kHeaderRoom])
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm local {};
    localtime_r(&line.time, &local);
    const int count = std::snprintf(header, sizeof header, "<%d>%s %2d %02d:%02d:%02d %s[%ld]: ",
                                    LOG_AUTHPRIV | line.severity, kMonths[local.tm_mon % 12], local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec, line.tag,
                                    static_cast<long>(getpid()));
    if (count < 0)
        return 0;
    return std::min(static_cast<size_t>(count), sizeof header - 1);
}

bool Send(const QueuedLine& line, int waitMs)
{
    char header[kHeaderRoom];
    const size_t headerLength = FormatHeader(line, header);
    char datagram[kHeaderRoom + kQueuedMessageRoom];
    std::memcpy(datagram, header, headerLength);
    std::memcpy(datagram + headerLength, line.message, line.length);
    return SendToLog(datagram, headerLength + line.length, waitMs);
}

// The line that tells of lines lost, sent before the next line; false when it too was not
// taken (the count stands for the next try).
bool TellOfLostLines(const QueuedLine& next, int waitMs)
{
    const DWORD unreported = gUnreported.load();
    if (unreported == 0)
        return true;
    QueuedLine notice{};
    notice.time = next.time;
    notice.severity = LOG_WARNING;
    std::memcpy(notice.tag, next.tag, sizeof notice.tag);
    const bool one = unreported == 1;
    const int count = std::snprintf(notice.message, sizeof notice.message,
                                    "event log: %lu earlier line%s lost: the system log did not take %s",
                                    static_cast<unsigned long>(unreported), one ? " was" : "s were",
                                    one ? "it" : "them");
    notice.length = static_cast<unsigned short>(std::min<int>(count, sizeof notice.message - 1));
    if (!Send(notice, waitMs))
        return false;
    gUnreported.fetch_sub(unreported);
    return true;
}

// True when the line (and the one about lines lost, if any) reached the log.
bool TryDeliver(const QueuedLine& line, int waitMs)
{
    return TellOfLostLines(line, waitMs) && Send(line, waitMs);
}

void Deliver(const QueuedLine& line, int waitMs)
{
    if (!TryDeliver(line, waitMs))
        CountLost();
}

using Clock = std::chrono::steady_clock;

int64_t MonotonicMicroseconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct timespec Deadline(int milliseconds)
{
    struct timespec when {};
    clock_gettime(CLOCK_REALTIME, &when);   // the clock of the conditions' waits
    when.tv_sec += milliseconds / 1000;
    when.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (when.tv_nsec >= 1000000000L) {
        when.tv_sec += 1;
        when.tv_nsec -= 1000000000L;
    }
    return when;
}

// Waits, with the queue's lock held, until a line is queued or the process ends; first a
// moment without needing a wake, then for good.
void AwaitLines()
{
    const struct timespec lingerEnd = Deadline(kLingerMs);
    while (gQueue.count == 0 && !gQueue.stopping) {
        if (pthread_cond_timedwait(&gQueue.wake, &gQueue.mutex, &lingerEnd) == ETIMEDOUT)
            break;
    }
    gQueue.sleeping = true;
    while (gQueue.count == 0 && !gQueue.stopping)
        pthread_cond_wait(&gQueue.wake, &gQueue.mutex);
    gQueue.sleeping = false;
}

// Takes up to kBatch lines at a time, so that a writer busy with a burst takes the lock
// once for many lines rather than once for each, and the reporters seldom find it held.
void* WriterMain(void*)
{
    static QueuedLine batch[kBatch];   // only the writer uses it
    const Clock::time_point none{};
    Clock::time_point exitDeadline = none;
    pthread_mutex_lock(&gQueue.mutex);
    for (;;) {
        if (gQueue.count == 0) {
            pthread_cond_broadcast(&gQueue.drained);
            if (gQueue.stopping)
                break;
            AwaitLines();
            continue;
        }
        const int taken = std::min(gQueue.count, kBatch);
        for (int index = 0; index < taken; ++index)
            CopyLine(batch[index], gQueue.slots[(gQueue.head + index) % kSlots]);
        gQueue.head = (gQueue.head + taken) % kSlots;
        gQueue.count -= taken;
        gQueue.delivering = true;
        const bool stopping = gQueue.stopping;
        pthread_mutex_unlock(&gQueue.mutex);
        if (stopping && exitDeadline == none)
            exitDeadline = Clock::now() + std::chrono::milliseconds(kExitBudgetMs);
        for (int index = 0; index < taken; ++index) {
            if (stopping && Clock::now() > exitDeadline)
                CountLost();
            else
                Deliver(batch[index], stopping ? kExitWaitMs : kWaitForDaemonMs);
        }
        pthread_mutex_lock(&gQueue.mutex);
        gQueue.delivering = false;
    }
    pthread_mutex_unlock(&gQueue.mutex);
    return nullptr;
}

// The child of a fork has only the thread that forked: no writer, and the lines queued are
// its parent's to deliver.
void PrepareFork()
{
    pthread_mutex_lock(&gQueue.mutex);
}

void AfterForkInParent()
{
    pthread_mutex_unlock(&gQueue.mutex);
}

void AfterForkInChild()
{
    pthread_mutexattr_t adaptive;
    pthread_mutexattr_init(&adaptive);
    pthread_mutexattr_settype(&adaptive, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&gQueue.mutex, &adaptive);
    pthread_mutexattr_destroy(&adaptive);
    pthread_cond_init(&gQueue.wake, nullptr);
    pthread_cond_init(&gQueue.drained, nullptr);
    gQueue.head = 0;
    gQueue.count = 0;
    gQueue.delivering = false;
    gQueue.started = false;
    gQueue.sleeping = false;
    gQueue.stopping = false;
    ResetLogSocketInChild();
}

void RegisterForkHandlers()
{
    pthread_atfork(PrepareFork, AfterForkInParent, AfterForkInChild);
}

// With the lock held: the writer running, started now if need be; false when no thread
// can be had.
bool WriterRunning()
{
    if (gQueue.started)
        return true;
    if (gQueue.stopping)
        return false;
    pthread_once(&gForkHandlers, RegisterForkHandlers);
    // The writer takes no signal meant for the application's threads.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    gQueue.started = pthread_create(&gQueue.writer, nullptr, WriterMain, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return gQueue.started;
}

// At the end of the process: the writer delivers what is queued, then stops.
struct WriterStop {
    ~WriterStop()
    {
        pthread_mutex_lock(&gQueue.mutex);
        const bool started = gQueue.started;
        gQueue.stopping = true;
        pthread_cond_signal(&gQueue.wake);
        pthread_mutex_unlock(&gQueue.mutex);
        if (started)
            pthread_join(gQueue.writer, nullptr);
    }
};
WriterStop gWriterStop;

}

bool QueueLine(const QueuedLine& line)
{
    {
        QueueLock hold;
        if (WriterRunning()) {
            // Nothing queued, the writer asleep and no line for a while: the log is idle. The
            // line goes now, from this thread, so that it is in the log before the call
            // returns (a wake of the writer would cost as much as the send); only a daemon
            // that cannot take it at once leaves it to the writer. A line that follows soon
            // after another begins a burst, which the writer takes.
            const int64_t now = MonotonicMicroseconds();
            const bool idle = now - gQueue.lastReport > kLingerMs * 1000;
            gQueue.lastReport = now;
            if (idle && gQueue.count == 0 && !gQueue.delivering && gQueue.sleeping && TryDeliver(line, 0))
                return true;
            if (gQueue.count == kSlots) {
                CountLost();
                return false;
            }
            CopyLine(gQueue.slots[(gQueue.head + gQueue.count) % kSlots], line);
            ++gQueue.count;
            // A lingering writer looks again by itself, unless the queue fills meanwhile.
            if (gQueue.sleeping || gQueue.count >= kWakeAt)
                pthread_cond_signal(&gQueue.wake);
            return true;
        }
    }
    const DWORD lostBefore = gLost.load();
    Deliver(line, 0);
    return gLost.load() == lostBefore;
}

bool FlushQueue(int timeoutMs)
{
    const struct timespec end = Deadline(timeoutMs);
    QueueLock hold;
    while (gQueue.count > 0 || gQueue.delivering) {
        if (pthread_cond_timedwait(&gQueue.drained, &gQueue.mutex, &end) == ETIMEDOUT)
            return false;
    }
    return true;
}

DWORD LostLines()
{
    return gLost.load();
}

}
