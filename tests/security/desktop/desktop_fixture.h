// A prefix of its own for every desktop test, with a mailbox root and a store of a few
// users, on which the test starts applications as separate processes. The segments of the
// prefix are removed at the end, whatever the applications left.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_process.h"
#include "platform/shared/shared.h"
#include "platform/win16.h"
#include "security/store/store.h"
#include "support/temp_prefix.h"

namespace vlmtest {

inline constexpr const char* kStore = "C:\\MAIL\\VLMSECUR.INI";
// The stored form of "abc".
inline constexpr const char* kAbcStored =
    "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB";
inline constexpr unsigned kWmClose = 0x0010;

// The words of an application's answer.
inline std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = MakePrefix();
        ASSERT_FALSE(root_.empty());
        prefix_ = root_ + "/prefix";
    }

    void TearDown() override
    {
        apps_.clear();
        RemovePrefix(root_);
        for (const std::string& other : otherRoots_)
            RemovePrefix(other);
        temps_.clear();
    }

    // A new prefix with C:\MAIL\ as mailbox root and the users; returns its temporary root.
    std::string MakePrefix()
    {
        temps_.push_back(std::make_unique<testing_support::TempPrefix>(
            testing_support::TempPrefix::Options{.name = "vlm-desktop", .prefixBelow = true, .use = false}));
        const std::string pattern = temps_.back()->Root();
        if (pattern.empty())
            return std::string();
        temps_.back()->Use();
        WriteProfileString(vlm::kWinIniSection, "MailBox", "C:\\MAIL\\");
        _mkdir("C:\\MAIL");
        for (const char* name : {"U1", "U2", "U3", "U4", "Guest"})
            AddUser(name, nullptr);
        AddUser("Bob", kAbcStored);
        AddUser("JSmith", kAbcStored, "0x1F4", "0x64");
        return pattern;
    }

    static void AddUser(const char* name, const char* stored, const char* uid = nullptr,
                        const char* gid = nullptr)
    {
        std::string mailbox = std::string("C:\\MAIL\\") + name + "\\";
        _dos_setfileattr(kStore, _A_NORMAL);
        WritePrivateProfileString(name, "MailBox", mailbox.c_str(), kStore);
        if (stored != nullptr)
            WritePrivateProfileString(name, "Password", stored, kStore);
        if (uid != nullptr)
            WritePrivateProfileString(name, "Uid", uid, kStore);
        if (gid != nullptr)
            WritePrivateProfileString(name, "Gid", gid, kStore);
    }

    static void RemovePrefix(const std::string& root)
    {
        if (root.empty())
            return;
        plat::SetPrefixDirectory(root + "/prefix");
        for (const char* purpose : {"library", "desktop"}) {
            std::string name = plat::shared::SegmentName(purpose);
            if (!name.empty())
                shm_unlink(name.c_str());
        }
        testing_support::RemoveTree(root);
    }

    // Starts an application on this test's prefix (or another); fails the test when it
    // does not come up.
    AppProcess& Start(const std::vector<std::pair<std::string, std::string>>& environment = {},
                      bool withTerminal = false, const std::string& prefix = std::string())
    {
        apps_.push_back(std::make_unique<AppProcess>());
        AppProcess& app = *apps_.back();
        EXPECT_TRUE(app.Start(prefix.empty() ? prefix_ : prefix, environment, withTerminal))
            << "the application did not start";
        return app;
    }

    // Logs in by name without a password; returns the words "login result handle name".
    static std::vector<std::string> Login(AppProcess& app, unsigned kind, const std::string& name,
                                          unsigned window = 0, const std::string& password = "-")
    {
        return Words(app.Ask("login " + std::to_string(kind) + " " + std::to_string(window) +
                             " " + name + " " + password));
    }

    static unsigned long Number(const std::vector<std::string>& words, size_t index)
    {
        return index < words.size() ? std::stoul(words[index]) : 0xFFFFFFFFul;
    }

    std::vector<std::unique_ptr<testing_support::TempPrefix>> temps_;
    std::string root_;
    std::string prefix_;
    std::vector<std::string> otherRoots_;
    std::vector<std::unique_ptr<AppProcess>> apps_;
};

}
