// A fixture for the profile tests: a temporary directory holding its own prefix, and
// helpers to lay down and read back files byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/dos/prefix.h"
#include "platform/profile/profile.h"
#include "support/temp_prefix.h"

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-profile", .prefixBelow = true, .use = false});
        root_ = temp_->Root();
        plat::SetPrefixDirectory(temp_->Prefix());
        plat::FlushProfileCache();
    }

    void TearDown() override
    {
        plat::FlushProfileCache();
        temp_.reset();
    }

    // A host path inside the test's directory.
    std::string Host(const std::string& name) const { return root_ + "/" + name; }

    // The DOS path of a host path, through drive Z: (the whole host).
    static std::string Dos(const std::string& hostPath)
    {
        std::string dos = "Z:" + hostPath;
        for (char& c : dos) {
            if (c == '/')
                c = '\\';
        }
        return dos;
    }

    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << "could not write " << path;
    }

    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;   // the test's temporary directory
};

// Text with CR and LF shown, for failure messages.
inline std::string Shown(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}
