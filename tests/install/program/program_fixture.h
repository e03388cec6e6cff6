// Runs the program install in a child process on a prefix of its own.
//
// Layout under one temporary root:
//   prefix/           the prefix (VLM_PREFIX); drive C: is prefix/drive_c
//   prefix/drive_c/DIST/   the distribution: a copy of the program as INSTALL, INSTALL.INF
//   stub/VLMINST      the second stage found on PATH; it records its command line
//   work/             the child's working directory
// The stand-in second stage writes its program path and then each argument on a line of
// its own into record.txt, through a temporary file and a rename, so that a record is
// either whole or absent.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dcl/crc32.h"
#include "platform/win16.h"
#include "support/child_process.h"
#include "support/temp_prefix.h"

namespace testing_support {

class InstallRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(TempPrefix::Options{.name = "vlm-install-run", .prefixBelow = true, .use = false});
        root_ = temp_->Root();
        for (const char* directory : {"prefix/drive_c/DIST", "prefix/drive_c/APP", "prefix/drive_c/WINDOWS/SYSTEM",
                                      "stub", "work", "home"})
            std::filesystem::create_directories(root_ + "/" + directory);
        std::filesystem::copy_file(INSTALL_PROGRAM, C("DIST/INSTALL"));
        WriteStub(root_ + "/stub/VLMINST");
        path_ = root_ + "/stub:/usr/bin:/bin";
    }

    void TearDown() override { temp_.reset(); }

    // Host path of a path below drive C:, with forward slashes.
    std::string C(const std::string& belowC) const { return root_ + "/prefix/drive_c/" + belowC; }

public:
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }
    static std::string CrcText(const std::string& bytes) { return std::to_string(Crc32(bytes.data(), bytes.size())); }

protected:
    void WriteStub(const std::string& path) const
    {
        std::string record = root_ + "/record.txt";
        WriteFile(path, "#!/bin/sh\n"
                        "printf '%s\\n' \"$0\" \"$@\" > '" +
                            record + ".tmp' && mv '" + record + ".tmp' '" + record + "'\n");
        chmod(path.c_str(), 0755);
    }

    // The script, written with CR LF line ends as a distribution carries it.
    void Script(const std::string& text, const std::string& belowC = "DIST/INSTALL.INF") const
    {
        std::string crlf;
        for (char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        WriteFile(C(belowC), crlf);
    }
    void DialogScript(const std::string& text)
    {
        WriteFile(root_ + "/ui.txt", text);
        ui_ = "script:" + root_ + "/ui.txt";
    }

    // Starts DIST\INSTALL (or another copy) with the arguments; its process id.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& program = "DIST/INSTALL")
    {
        std::vector<std::string> environment = {
            "VLM_PREFIX=" + root_ + "/prefix", "VLM_UI=" + ui_, "VLM_UI_LOG=1", "HOME=" + root_ + "/home",
            "PATH=" + path_};
        bool audit = false;
        for (const std::string& extra : extraEnvironment_) {
            environment.push_back(extra);
            audit = audit || extra.rfind("VLM_AUDIT=", 0) == 0;
        }
        // No line in the machine's system log, unless the test asks for the trail.
        if (!audit)
            environment.push_back("VLM_AUDIT=0");
        std::string executable = C(program);
        std::vector<char*> argv = {executable.data()};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string stderrPath = root_ + "/stderr.txt";
        std::string workPath = root_ + "/work";
        pid_t child = fork();
        if (child == 0) {
            if (inChild_)
                inChild_();
            int error = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int none = open("/dev/null", O_RDWR);
            if (error < 0 || none < 0 || chdir(workPath.c_str()) != 0)
                _exit(201);
            dup2(none, 0);
            dup2(none, 1);
            dup2(error, 2);
            execve(executable.c_str(), argv.data(), envp.data());
            _exit(202);
        }
        return child;
    }

    // Waits for a program that Start started: its exit status, or -1 when it did not end
    // normally (a signal ended it, or it was killed after two minutes).
    int Wait(pid_t child)
    {
        bool timedOut = false;
        const int status = WaitBounded(child, std::chrono::minutes(2), &timedOut);
        uiLog_ = ReadFile(root_ + "/stderr.txt");
        return !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs DIST\INSTALL (or another copy) with the arguments; the exit status.
    int Run(const std::vector<std::string>& arguments, const std::string& program = "DIST/INSTALL")
    {
        return Wait(Start(arguments, program));
    }

    // The second stage's command line: its program's host path, then its arguments;
    // empty when it was not started (it is given a moment, since install does not wait).
    std::vector<std::string> SecondStage(bool expectStarted = true) const
    {
        std::string record = root_ + "/record.txt";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(expectStarted ? 10 : 0);
        while (!Exists(record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!expectStarted)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string Log() const { return ReadFile(C("WINDOWS/VLMINST.LOG")); }
    std::string WinIni() const { return ReadFile(C("WINDOWS/WIN.INI")); }
    std::string Stub() const { return root_ + "/stub/VLMINST"; }

    std::optional<TempPrefix> temp_;
    std::string root_;
    std::string ui_ = "none";
    std::string path_;   // PATH of the child: the stub's directory first
    std::vector<std::string> extraEnvironment_;
    std::function<void()> inChild_;   // runs in the child just before the program starts
    std::string uiLog_;               // the child's standard error: the dialog host's log
};

}
