// The connection to the system log (see log_socket.h).
#include "platform/log/log_socket.h"

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace plat::log {

namespace {

constexpr const char* kSystemLogSocket = "/dev/log";
constexpr time_t kRetrySeconds = 1;   // how long an absent daemon is left alone

struct Connection {
    int socket = -1;                                 // connected, or -1
    char path[sizeof(sockaddr_un::sun_path)] = {};   // what it is (or was to be) connected to
    time_t retryAfter = 0;                           // monotonic second of the next connect
};

pthread_mutex_t gConnectionMutex = PTHREAD_MUTEX_INITIALIZER;   // guards gConnection
Connection gConnection;

class ConnectionLock {
public:
    ConnectionLock() { pthread_mutex_lock(&gConnectionMutex); }
    ~ConnectionLock() { pthread_mutex_unlock(&gConnectionMutex); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;
};

time_t MonotonicSeconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

int64_t MonotonicMilliseconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Close(Connection& connection)
{
    if (connection.socket >= 0)
        close(connection.socket);
    connection.socket = -1;
}

// A socket of its own that never blocks, connected to the path.
bool Connect(Connection& connection)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, connection.path, sizeof address.sun_path);
    const int opened = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (opened < 0)
        return false;
    if (connect(opened, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(opened);
        return false;
    }
    connection.socket = opened;
    return true;
}

// Points the connection at the path; a new path is connected to at once.
bool Aim(Connection& connection, const char* path)
{
    if (std::strlen(path) >= sizeof connection.path)
        return false;
    if (std::strcmp(connection.path, path) != 0) {
        Close(connection);
        std::strcpy(connection.path, path);
        connection.retryAfter = 0;
    }
    return true;
}

bool Busy(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == EINTR;
}

// Waits until the daemon's queue has room for a datagram; false after waitMs.
bool WaitForRoom(int socket, int waitMs)
{
    if (waitMs <= 0)
        return false;
    pollfd ready = {socket, POLLOUT, 0};
    return poll(&ready, 1, waitMs) > 0 && (ready.revents & POLLOUT) != 0;
}

}

const char* LogSocketPath()
{
    const char* named = std::getenv("VLM_AUDIT_SOCKET");
    return named != nullptr && named[0] != '\0' ? named : kSystemLogSocket;
}

bool SendToLog(const char* datagram, size_t length, int waitMs)
{
    ConnectionLock hold;
    Connection& connection = gConnection;
    if (!Aim(connection, LogSocketPath()))
        return false;
    // A second attempt only after a connection that had gone stale: the daemon restarted.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (connection.socket < 0) {
            if (MonotonicSeconds() < connection.retryAfter)
                return false;
            if (!Connect(connection)) {
                connection.retryAfter = MonotonicSeconds() + kRetrySeconds;
                return false;
            }
        }
        ssize_t sent = send(connection.socket, datagram, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        // Room may be taken again by another sender before this one sends: wait again,
        // within the time given.
        const int64_t waitEnd = MonotonicMilliseconds() + waitMs;
        while (sent < 0 && Busy(errno)) {
            if (!WaitForRoom(connection.socket, static_cast<int>(waitEnd - MonotonicMilliseconds())))
                break;
            sent = send(connection.socket, datagram, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        if (sent == static_cast<ssize_t>(length))
            return true;
        if (sent >= 0 || Busy(errno))
            return false;   // the daemon is there but took nothing in time: the line is lost
        Close(connection);
    }
    return false;
}

void CloseLogSocket()
{
    ConnectionLock hold;
    Close(gConnection);
    gConnection.path[0] = '\0';
    gConnection.retryAfter = 0;
}

void ResetLogSocketInChild()
{
    pthread_mutex_init(&gConnectionMutex, nullptr);
}

}
