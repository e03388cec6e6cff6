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
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vlm-dist-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        root_ = pattern;
        for (const char* directory : {"prefix/dosdevices", "prefix/drive_c/WINDOWS/SYSTEM", "src", "work"})
            std::filesystem::create_directories(root_ + "/" + directory);
        std::filesystem::create_directory_symlink(root_ + "/dist", root_ + "/prefix/dosdevices/a:");
        environment_["VLM_PREFIX"] = root_ + "/prefix";
        environment_["VLM_UI"] = "none";
    }

    void TearDown() override
    {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            if (!entry.is_symlink())
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root_, ignored);
    }

    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    std::string Windows(const std::string& name) const { return Path("prefix/drive_c/WINDOWS/" + name); }

    // Runs a program with the test's environment, in root/work, stdin from /dev/null.
    ProgramRun RunProgram(const std::vector<std::string>& arguments) const
    {
        ProgramRun run;
        const std::string out = Path("work/.stdout");
        const std::string err = Path("work/.stderr");
        pid_t child = fork();
        if (child == 0) {
            for (const auto& [name, value] : environment_)
                setenv(name.c_str(), value.c_str(), 1);
            if (chdir(Path("work").c_str()) != 0)
                _exit(126);
            int in = open("/dev/null", O_RDONLY);
            int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || outFile < 0 || errFile < 0)
                _exit(126);
            dup2(in, 0);
            dup2(outFile, 1);
            dup2(errFile, 2);
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.output = ReadFile(out);
        run.errors = ReadFile(err);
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

    std::string root_;
    std::map<std::string, std::string> environment_;
};

}
