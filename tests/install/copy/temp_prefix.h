// A prefix of its own for each test, in a temporary directory, with helpers to lay files
// into its drive C: and to read them back.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/win16.h"

namespace testing_support {

class TempPrefix {
public:
    TempPrefix()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/vlm-install-test-XXXXXX";
        char* made = mkdtemp(pattern.data());
        if (made == nullptr)
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
        root_ = pattern;
        plat::SetPrefixDirectory(root_);
        GetWindowsDirectory(windows_, sizeof windows_);   // lays the prefix out
    }
    ~TempPrefix()
    {
        std::error_code ignored;
        // Read-only files and directories would stop the removal of what they hold.
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            if (!entry.is_symlink())
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    // Host path of a path below drive C: given with forward slashes ("SRC/A.TXT").
    std::string Host(const std::string& belowC) const { return root_ + "/drive_c/" + belowC; }

    void MakeDir(const std::string& belowC) const
    {
        std::filesystem::create_directories(Host(belowC));
    }
    void Write(const std::string& belowC, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Host(belowC)).parent_path());
        std::ofstream out(Host(belowC), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    bool Exists(const std::string& belowC) const
    {
        struct stat info;
        return lstat(Host(belowC).c_str(), &info) == 0;
    }
    std::string Read(const std::string& belowC) const
    {
        std::ifstream in(Host(belowC), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Sets a file's modification time to a DOS date and time.
    void SetDosTime(const std::string& belowC, unsigned date, unsigned time) const
    {
        struct timeval times[2];
        times[0].tv_sec = times[1].tv_sec = plat::FromDosDateTime(date, time);
        times[0].tv_usec = times[1].tv_usec = 0;
        if (utimes(Host(belowC).c_str(), times) != 0)
            ADD_FAILURE() << "utimes failed for " << belowC;
    }
    // The DOS date and time of a file, as the layer reads it.
    void GetDosTime(const std::string& belowC, unsigned* date, unsigned* time) const
    {
        struct stat info;
        if (stat(Host(belowC).c_str(), &info) != 0) {
            ADD_FAILURE() << "stat failed for " << belowC;
            return;
        }
        plat::ToDosDateTime(info.st_mtime, date, time);
    }
    void SetMode(const std::string& belowC, mode_t mode) const { chmod(Host(belowC).c_str(), mode); }
    mode_t Mode(const std::string& belowC) const
    {
        struct stat info;
        return stat(Host(belowC).c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    char windows_[262] = {};
};

// DOS packed date and time.
constexpr unsigned DosDate(unsigned year, unsigned month, unsigned day)
{
    return (year - 1980) * 512 + month * 32 + day;
}
constexpr unsigned DosTime(unsigned hour, unsigned minute, unsigned second)
{
    return hour * 2048 + minute * 32 + second / 2;
}

// Number of open descriptors of the process: a copy must leave it as it found it.
inline int OpenDescriptorCount()
{
    int count = 0;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
         it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

}
