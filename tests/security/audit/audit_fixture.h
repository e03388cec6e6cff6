// The tests of the library's trail: a prefix of their own with a store, a datagram socket
// that stands in for the system log (/dev/log) and that the library is pointed at by
// VLM_AUDIT_SOCKET, and applications (audit_client) run as processes of their own, which
// load the library and call its exports by name.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/test_log_socket.h"
#include "security/desktop/app_process.h"
#include "security/session/session.h"
#include "support/temp_prefix.h"

namespace vlmtest {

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
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-audit", .prefixBelow = true, .use = false});
        root_ = temp_->Root();
        prefix_ = temp_->Prefix();
        std::filesystem::create_directories(prefix_ + "/drive_c/WINDOWS/SYSTEM");
        std::filesystem::create_directories(prefix_ + "/drive_c/MAIL");
        WriteWinIni("");
        log_ = std::make_unique<LogSocket>(root_ + "/log.sock");
    }
    void TearDown() override
    {
        apps_.clear();
        log_.reset();
        temp_.reset();
    }

    // WIN.INI naming C:\MAIL\ as the mailbox root, with more lines after it.
    void WriteWinIni(const std::string& more)
    {
        std::ofstream(prefix_ + "/drive_c/WINDOWS/WIN.INI", std::ios::binary | std::ios::trunc)
            << "[Velmora Systems Corporation]\r\nMailBox=C:\\MAIL\\\r\n"
            << more;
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
        bool audit = false;
        bool socket = false;
        for (const auto& setting : environment) {
            audit = audit || setting.first == "VLM_AUDIT";
            socket = socket || setting.first == "VLM_AUDIT_SOCKET";
        }
        if (!socket)
            environment.emplace_back("VLM_AUDIT_SOCKET", log_->Path());
        if (!audit)
            environment.emplace_back("VLM_AUDIT", "");   // WIN.INI decides, whatever the tests' own
        apps_.push_back(std::make_unique<AppProcess>());
        EXPECT_TRUE(apps_.back()->Start(prefix_, environment)) << "the application did not start";
        return *apps_.back();
    }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;
    std::string prefix_;
    std::unique_ptr<LogSocket> log_;
    std::vector<std::unique_ptr<AppProcess>> apps_;
};

}
