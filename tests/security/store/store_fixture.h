// The one fixture of the library's in-process tests of the store and the rooms above it: a
// prefix of its own for every test, WIN.INI naming C:\MAIL\ as the mailbox root, the
// directory there, the library freshly started, and the library lock held for the whole
// test, as the exports hold it. Drive Z: points into the test's directory rather than at
// the host's /, so that nothing a test removes can reach beyond it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/win16.h"
#include "security/session/session.h"
#include "security/state/state.h"
#include "security/store/store.h"
#include "security/store/store_index.h"
#include "support/temp_prefix.h"

namespace vlmtest {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-store", .prefixBelow = true, .use = false});
        root_ = temp_->Root();
        prefix_ = temp_->Prefix();
        unsetenv("VLM_FAKE_TIME");
        plat::SetPrefixDirectory(prefix_);
        plat::PrefixDirectory();
        std::filesystem::create_directories(root_ + "/z");
        ASSERT_TRUE(plat::MapDrive('Z', root_ + "/z"));
        plat::FlushProfileCache();
        lock_ = std::make_unique<vlm::LibraryLock>();
        ASSERT_EQ(_mkdir("C:\\MAIL"), 0);
        StartWithRoot("C:\\MAIL\\");
    }

    void TearDown() override
    {
        plat::FlushProfileCache();
        lock_.reset();
        unsetenv("VLM_FAKE_TIME");
        temp_.reset();
    }

    // Writes WIN.INI's mailbox root (none for nullptr) and starts the library afresh.
    void StartWithRoot(const char* root)
    {
        WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, root);
        vlm::ResetState();
        vlm::LibraryStart(0);
    }

    // Host path of a path below drive C:, given with forward slashes ("MAIL/BOB").
    std::string Host(const std::string& belowC) const { return temp_->Host(belowC); }
    std::string StoreHost() const { return Host("MAIL/VLMSECUR.INI"); }

    bool HostExists(const std::string& belowC) const
    {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(Host(belowC), ignored));
    }

    void WriteHostFile(const std::string& belowC, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Host(belowC)).parent_path());
        std::ofstream out(Host(belowC), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::string ReadHost(const std::string& hostPath)
    {
        std::ifstream in(hostPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The store file's bytes, to show that a refused call wrote nothing.
    std::string StoreBytes() const { return ReadHost(StoreHost()); }

    // Replaces the store by the given text, as a person with an editor would, and leaves it
    // read-only and hidden as the library keeps it. Two edits may fall within one tick of
    // the file system's clock, so the caches are told.
    void WriteStore(const std::string& text) const
    {
        _dos_setfileattr("C:\\MAIL\\VLMSECUR.INI", _A_NORMAL);
        WriteHostFile("MAIL/VLMSECUR.INI", text);
        _dos_setfileattr("C:\\MAIL\\VLMSECUR.INI", _A_RDONLY | _A_HIDDEN);
        plat::FlushProfileCache();
        vlm::ForgetStoreIndex();
    }

    // One user's section, as text.
    static std::string User(const std::string& name, const std::string& keys) { return "[" + name + "]\r\n" + keys; }

    static std::string StoreKey(const char* section, const char* key)
    {
        char value[1024];
        vlm::ReadStoreKey(section, key, "<none>", value, sizeof value);
        return value;
    }

    static void SetStoreKey(const char* section, const char* key, const char* value)
    {
        ASSERT_TRUE(vlm::WriteStoreKey(section, key, value)) << section << "/" << key;
    }

    // A user as the store holds one: a section with a "MailBox" value, and the directory.
    void MakeUser(const char* name, const char* mailbox, const char* uid = nullptr, const char* gid = nullptr) const
    {
        SetStoreKey(name, vlm::kMailBoxKey, mailbox);
        std::string dir = mailbox;
        if (!dir.empty() && dir.back() == '\\')
            dir.pop_back();
        _mkdir(dir.c_str());
        if (uid != nullptr)
            SetStoreKey(name, "Uid", uid);
        if (gid != nullptr)
            SetStoreKey(name, "Gid", gid);
    }

    static DWORD Session(const char* name, WORD kind = 1, HWND window = 0)
    {
        DWORD handle = vlm::AddSession(name, kind, window);
        EXPECT_NE(handle, 0u) << "session for " << name;
        return handle;
    }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;     // the test's temporary directory, real form
    std::string prefix_;   // the prefix inside it
    std::unique_ptr<vlm::LibraryLock> lock_;
};

}
