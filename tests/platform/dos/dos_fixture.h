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
#include <optional>
#include <string>

#include "platform/dos/dosfile.h"
#include "platform/dos/prefix.h"
#include "support/temp_prefix.h"

class DosFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-dos", .prefixBelow = true});
        root_ = temp_->Root();
        prefix_ = temp_->Prefix();
        unsetenv("VLM_WINVER");
        unsetenv("VLM_FAKE_TIME");
    }

    void TearDown() override
    {
        if (!savedCwd_.empty()) {
            EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
        }
        temp_.reset();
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

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;       // the test's temporary directory, real form
    std::string prefix_;     // the prefix inside it
    std::string savedCwd_;   // working directory to go back to
};
