// A temporary root for one test, and the running of the built programs in it.
//
//   root/prefix/             the prefix (VLM_PREFIX); drive C: is prefix/drive_c
//   root/prefix/dosdevices/a:  -> root/dist, the distribution, as a floppy
//   root/src/                sources of a manifest
//   root/dist/               made by mkdist
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_prefix.h"

namespace dist_test {

inline const std::string kBinary = VLM_BINARY_DIR;
inline const std::string kSource = VLM_SOURCE_DIR;
inline const std::string kMkdist = kBinary + "/tools/mkdist/mkdist";
inline const std::string kInstall = kBinary + "/bin/install";
inline const std::string kVlminst = kBinary + "/tools/vlminst/VLMINST";

struct ProgramRun {
    int status = -1;      // exit status, or -1 when the program did not end normally
    std::string output;   // standard output
    std::string errors;   // standard error
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

class DistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-dist", .prefixBelow = true, .use = false});
        root_ = temp_->Root();
        for (const char* directory : {"prefix/dosdevices", "prefix/drive_c/WINDOWS/SYSTEM", "src", "work"})
            std::filesystem::create_directories(root_ + "/" + directory);
        std::filesystem::create_directory_symlink(root_ + "/dist", root_ + "/prefix/dosdevices/a:");
        environment_["VLM_PREFIX"] = root_ + "/prefix";
        environment_["VLM_UI"] = "none";
    }

    void TearDown() override { temp_.reset(); }

    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    std::string Windows(const std::string& name) const { return Path("prefix/drive_c/WINDOWS/" + name); }

    // Runs a program with the test's environment, in root/work, stdin from /dev/null.
    ProgramRun RunProgram(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> changes;
        for (const auto& [name, value] : environment_)
            changes.push_back(name + "=" + value);
        // The demo builds and runs the whole suite: it is given as long as a test may take.
        const testing_support::ChildResult child = testing_support::RunChild(
            {.argv = arguments, .environment = testing_support::EnvironmentWith(changes), .directory = Path("work"), .timeout = std::chrono::minutes(10)});
        ProgramRun run;
        run.status = child.ExitCode();
        run.output = child.out;
        run.errors = child.err;
        return run;
    }

    // The log's text once it holds `line`, waiting for a program started by another one.
    std::string WaitForLog(const std::string& line, int seconds = 60) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::string text;
        while (std::chrono::steady_clock::now() < until) {
            text = ReadFile(Windows("VLMINST.LOG"));
            if (text.find(line) != std::string::npos)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return text;
    }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;
    std::map<std::string, std::string> environment_;
};

}
