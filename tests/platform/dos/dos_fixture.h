// A prefix of its own in a temporary directory for every test, with the working
// directory and the settings of the environment put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dosfile.h"
#include "platform/dos/prefix.h"

class DosFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-dos-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The real form, so that host paths compare equal to what realpath gives.
        root_ = std::filesystem::canonical(pattern).string();
        prefix_ = root_ + "/prefix";
        plat::SetPrefixDirectory(prefix_);
        plat::PrefixDirectory();
        unsetenv("VLM_WINVER");
        unsetenv("VLM_FAKE_TIME");
    }

    void TearDown() override
    {
        if (!savedCwd_.empty()) {
            EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
        }
        std::error_code ignored;
        if (!root_.empty()) {
            // Owner write bits back first, so that a run as another user can clean up too.
            for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
                if (!entry.is_symlink())
                    chmod(entry.path().c_str(), 0755);
            std::filesystem::remove_all(root_, ignored);
        }
        unsetenv("VLM_WINVER");
        unsetenv("VLM_FAKE_TIME");
    }

    std::string DriveC() const { return prefix_ + "/drive_c"; }

    static void WriteHostFile(const std::string& path, const std::string& content)
    {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    static std::string ReadHostFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Whether the file system of the test directory keeps user extended attributes.
    bool HasUserXattrs() const
    {
        std::string probe = root_ + "/xattr-probe";
        WriteHostFile(probe, "");
        bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        unlink(probe.c_str());
        return ok;
    }

    std::string root_;       // the test's temporary directory, real form
    std::string prefix_;     // the prefix inside it
    std::string savedCwd_;   // working directory to go back to
};
