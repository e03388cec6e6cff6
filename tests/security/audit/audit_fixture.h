// The tests of the library's trail: a prefix of their own with a store, a datagram socket
// that stands in for the system log (/dev/log) and that the library is pointed at by
// VLM_AUDIT_SOCKET, and applications (audit_client) run as processes of their own, which
// load the library and call its exports by name.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "security/desktop/app_process.h"
#include "security/session/session.h"

namespace vlmtest {

// One line as the log received it.
struct LogLine {
    int priority = -1;      // facility * 8 + severity
    std::string tag;        // the identity before [pid]
    long pid = -1;
    std::string message;    // after "tag[pid]: ", the uid= at its end taken off
    long uid = -1;          // what the line's uid= said
    std::string raw;        // the datagram as it came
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
    static const std::regex uid(R"( uid=(\d+)$)");
    std::smatch uidParts;
    if (std::regex_search(line.message, uidParts, uid)) {
        line.uid = std::stol(uidParts[1]);
        line.message.erase(static_cast<size_t>(uidParts.position(0)));
    }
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
            EXPECT_EQ(static_cast<long>(getuid()), line.uid) << line.raw;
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

// Percent-escapes a text into one word of audit_client's commands.
inline std::string Word(const std::string& text)
{
    if (text.empty())
        return "\"\"";
    if (text == "-")
        return "%2D";
    std::string word;
    for (unsigned char c : text) {
        if (c <= ' ' || c >= 0x7F || c == '%' || c == '"') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            word += escaped;
        } else {
            word += static_cast<char>(c);
        }
    }
    return word;
}

inline std::string Scrambled(const std::string& password)
{
    char form[vlm::kStoredFormLength + 1] = {};
    std::snprintf(form, sizeof form, "%s", password.c_str());
    vlm::Scramble(form);
    return form;
}

class TrailFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-audit-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        prefix_ = root_ + "/prefix";
        std::filesystem::create_directories(prefix_ + "/drive_c/WINDOWS/SYSTEM");
        std::filesystem::create_directories(prefix_ + "/drive_c/MAIL");
        WriteWinIni("");
        log_ = std::make_unique<LogSocket>(root_ + "/log.sock");
    }
    void TearDown() override
    {
        apps_.clear();
        log_.reset();
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            if (!entry.is_symlink())
                chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
    }

    // WIN.INI naming C:\MAIL\ as the mailbox root, with more lines after it.
    void WriteWinIni(const std::string& more)
    {
        std::ofstream(prefix_ + "/drive_c/WINDOWS/WIN.INI", std::ios::binary | std::ios::trunc)
            << "[Velmora Systems Corporation]\r\nMailBox=C:\\MAIL\\\r\n" << more;
    }
    std::string StorePath() const { return prefix_ + "/drive_c/MAIL/VLMSECUR.INI"; }
    void WriteStore(const std::string& text)
    {
        std::filesystem::remove(StorePath());
        std::ofstream(StorePath(), std::ios::binary) << text;
    }
    // SYSADMIN and JSmith with passwords, Bob without one, each with a mailbox.
    static std::string StandardStore(const std::string& sysadminPassword = "admin", const std::string& jsmithPassword = "abc")
    {
        return "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=" + Scrambled(sysadminPassword) +
               "\r\n[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nPassword=" + Scrambled(jsmithPassword) +
               "\r\nComment=Mail\r\n[Bob]\r\nMailBox=C:\\MAIL\\BOB\\\r\n";
    }
    void MakeMailboxes()
    {
        for (const char* name : {"SYSADMIN", "JSMITH", "BOB"})
            std::filesystem::create_directories(prefix_ + "/drive_c/MAIL/" + name);
    }
    void WriteScript(const std::string& text)
    {
        std::ofstream(root_ + "/dialogs.script", std::ios::binary | std::ios::trunc) << text;
    }
    std::string ScriptHost() const { return "script:" + root_ + "/dialogs.script"; }

    // A new application on the prefix, its lines going to the test's log socket.
    AppProcess& StartApp(std::vector<std::pair<std::string, std::string>> environment = {})
    {
        environment.insert(environment.begin(), {"VLM_AUDIT_SOCKET", log_->Path()});
        bool audit = false;
        for (const auto& setting : environment)
            audit = audit || setting.first == "VLM_AUDIT";
        if (!audit)
            environment.emplace_back("VLM_AUDIT", "");   // WIN.INI decides, whatever the tests' own
        apps_.push_back(std::make_unique<AppProcess>());
        EXPECT_TRUE(apps_.back()->Start(prefix_, environment)) << "the application did not start";
        return *apps_.back();
    }

    std::string root_;
    std::string prefix_;
    std::unique_ptr<LogSocket> log_;
    std::vector<std::unique_ptr<AppProcess>> apps_;
};

}
