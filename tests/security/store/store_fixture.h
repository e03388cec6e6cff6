// A fresh prefix and a freshly started library for each test of the library's core: WIN.INI
// names C:\MAIL\ as the mailbox root, and the store is written by hand as text.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win16.h"
#include "security/state/state.h"
#include "security/store/store.h"
#include "security/store/store_index.h"
#include "support/temp_prefix.h"

namespace vlmtest {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix_.emplace(testing_support::TempPrefix::Options{.name = "vlm-core"});
        std::filesystem::create_directories(Host("MAIL"));
        StartWithRoot("C:\\MAIL\\");
    }

    void TearDown() override
    {
        plat::FlushProfileCache();
        prefix_.reset();
    }

    // Writes WIN.INI's mailbox root (none for nullptr) and starts the library afresh.
    void StartWithRoot(const char* root)
    {
        WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, root);
        vlm::LibraryLock lock;
        vlm::ResetState();
        vlm::LibraryStart(0);
    }

    // A host path below drive C:.
    std::string Host(const std::string& below) const { return prefix_->Host(below); }
    std::string StoreHost() const { return Host("MAIL/VLMSECUR.INI"); }

    // Replaces the store's text, as a person with an editor would.
    void WriteStore(const std::string& text)
    {
        chmod(StoreHost().c_str(), 0644);
        std::ofstream out(StoreHost(), std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        // Two edits may fall within one tick of the file system's clock.
        plat::FlushProfileCache();
        vlm::ForgetStoreIndex();
    }

    // One user's section.
    static std::string User(const std::string& name, const std::string& keys)
    {
        return "[" + name + "]\r\n" + keys;
    }

    std::optional<testing_support::TempPrefix> prefix_;
    vlm::LibraryLock lock_;   // the tests call the operations as the exports do
};

}
