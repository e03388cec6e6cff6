// A Unix datagram socket bound at a path of the test's, standing in for the system log's
// /dev/log, and the lines it receives taken apart.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlmtest {

// One line as the log received it.
struct LogLine {
    int priority = -1;   // facility * 8 + severity
    std::string tag;     // the identity before [pid]
    long pid = -1;
    std::string message;   // after "tag[pid]: "
    std::string raw;       // the datagram as it came
};

// Splits a datagram of the BSD syslog form "<PRI>Mmm dd hh:mm:ss TAG[PID]: MESSAGE";
// priority -1 when it has another form.
inline LogLine ParseLogLine(const std::string& datagram)
{
    static const std::regex form(R"(^<(\d{1,3})>[A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d ([^ \[]+)\[(\d+)\]: (.*)$)");
    LogLine line;
    line.raw = datagram;
    std::smatch parts;
    if (!std::regex_match(datagram, parts, form))
        return line;
    line.priority = std::stoi(parts[1]);
    line.tag = parts[2];
    line.pid = std::stol(parts[3]);
    line.message = parts[4];
    return line;
}

// A Unix datagram socket bound at a path, as a log daemon binds /dev/log.
class LogSocket {
public:
    explicit LogSocket(const std::string& path) : path_(path)
    {
        socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot bind the test log socket " << path;
    }
    ~LogSocket()
    {
        if (socket_ >= 0)
            close(socket_);
        unlink(path_.c_str());
    }
    LogSocket(const LogSocket&) = delete;
    LogSocket& operator=(const LogSocket&) = delete;

    // Every datagram waiting now. The library sends before its call returns, so once an
    // application has answered, the lines of its call are all here.
    std::vector<std::string> TakeDatagrams()
    {
        std::vector<std::string> taken;
        char buffer[4096];
        for (;;) {
            const ssize_t got = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got < 0)
                return taken;
            taken.emplace_back(buffer, static_cast<size_t>(got));
        }
    }
    std::vector<LogLine> Take()
    {
        std::vector<LogLine> lines;
        for (const std::string& datagram : TakeDatagrams())
            lines.push_back(ParseLogLine(datagram));
        return lines;
    }
    // The messages alone, each line's form checked on the way.
    std::vector<std::string> TakeMessages(long pid)
    {
        std::vector<std::string> messages;
        for (const LogLine& line : Take()) {
            EXPECT_EQ(LOG_AUTHPRIV_FACILITY, line.priority >> 3) << "not authpriv: " << line.raw;
            EXPECT_EQ("vlmdef", line.tag) << line.raw;
            EXPECT_EQ(pid, line.pid) << line.raw;
            messages.push_back(line.message);
        }
        return messages;
    }
    int Descriptor() const { return socket_; }
    const std::string& Path() const { return path_; }

    static constexpr int LOG_AUTHPRIV_FACILITY = 10;

private:
    std::string path_;
    int socket_ = -1;
};

}
