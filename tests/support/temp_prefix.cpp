/*
 * Makes a temporary directory, offers file operations on the drive C inside it, and deletes the
 * tree at the end. The constructor settles root_ and then prefix_, from which the file helpers
 * build their host paths. When the directory cannot be made, root_ stays empty and the destructor
 * removes nothing.
 */
#include "support/temp_prefix.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/dos/dosfile.h"
#include "platform/dos/prefix.h"

namespace testing_support {

TempPrefix::TempPrefix(const Options& options)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                          options.name + "-XXXXXX";
    // mkdtemp writes the chosen letters over the six X in place, so pattern holds the real name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return;
    }
    std::error_code ignored;
    // On an error canonical returns an empty path, and the name as made is used instead.
    const std::filesystem::path real = std::filesystem::canonical(pattern, ignored);
    root_ = real.empty() ? pattern : real.string();
    prefix_ = options.prefixBelow ? root_ + "/prefix" : root_;
    if (options.use)
        Use();
}

TempPrefix::~TempPrefix()
{
    if (!root_.empty())
        RemoveTree(root_);
}

void TempPrefix::Use() const
{
    plat::SetPrefixDirectory(prefix_);
    plat::PrefixDirectory();
}

void TempPrefix::MakeDir(const std::string& belowC) const
{
    std::filesystem::create_directories(Host(belowC));
}

void TempPrefix::Write(const std::string& belowC, const std::string& bytes) const
{
    std::filesystem::create_directories(std::filesystem::path(Host(belowC)).parent_path());
    std::ofstream out(Host(belowC), std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool TempPrefix::Exists(const std::string& belowC) const
{
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(Host(belowC).c_str(), &info) == 0;
}

std::string TempPrefix::Read(const std::string& belowC) const
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(Host(belowC), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempPrefix::SetDosTime(const std::string& belowC, unsigned date, unsigned time) const
{
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = plat::FromDosDateTime(date, time);
    // A DOS time has no fraction of a second.
    times[0].tv_usec = times[1].tv_usec = 0;
    if (utimes(Host(belowC).c_str(), times) != 0)
        ADD_FAILURE() << "utimes failed for " << belowC;
}

void TempPrefix::GetDosTime(const std::string& belowC, unsigned* date, unsigned* time) const
{
    struct stat info;
    if (stat(Host(belowC).c_str(), &info) != 0) {
        ADD_FAILURE() << "stat failed for " << belowC;
        return;
    }
    plat::ToDosDateTime(info.st_mtime, date, time);
}

void TempPrefix::SetMode(const std::string& belowC, mode_t mode) const
{
    chmod(Host(belowC).c_str(), mode);
}

mode_t TempPrefix::Mode(const std::string& belowC) const
{
    struct stat info;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A
    // failed stat gives 0, the same as a file with no bits set.
    return stat(Host(belowC).c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

void RemoveTree(const std::string& root)
{
    std::error_code ignored;
    // A directory gets its bits back before the iterator steps into it, which needs them. Links
    // are skipped because permissions would follow them and change the target, perhaps outside the
    // tree.
    for (auto& entry : std::filesystem::recursive_directory_iterator(root, ignored))
        if (!entry.is_symlink())
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root, ignored);
}

}
