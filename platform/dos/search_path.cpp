// Where Windows looks for a program or a library given without a path, and the match of
// a DOS name among a host directory's entries.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/internal.h"
#include "platform/dos/name_index.h"
#include "platform/dos/prefix.h"

namespace {

// Counts the terminating null: a reported length of 262 or more means that the path did not fit,
// and the directory is then left out.
constexpr size_t kDosPathCapacity = 262;

std::string HostDirectoryOf(UINT (*getDirectory)(LPSTR, UINT))
{
    char dosPath[kDosPathCapacity];
    UINT length = getDirectory(dosPath, sizeof dosPath);
    std::string hostPath;
    if (length == 0 || length >= sizeof dosPath || plat::DosToHost(dosPath, hostPath) != 0)
        return "";
    return hostPath;
}

std::string RunningProgramDirectory()
{
    char path[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the length it returns.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    // The root keeps its slash: "/setup" gives "/", while "/opt/app/setup" gives "/opt/app".
    return slash == std::string::npos ? "" : program.substr(0, slash == 0 ? 1 : slash);
}

}

bool plat::MatchHostEntry(const std::string& directory, const std::string& name, std::string& found)
{
    if (directory.empty() || name.empty())
        return false;
    struct stat status;
    std::string exact = directory + (directory.back() == '/' ? "" : "/") + name;
    // An exact spelling wins over a folded one, and lstat lets a dangling link count as an entry.
    if (lstat(exact.c_str(), &status) == 0) {
        found = name;
        return true;
    }
    // Only ENOENT leads on to the folded lookup. errno is tested before stat can overwrite it, and
    // stat refills status with the directory's own, which FindFoldedEntry takes.
    return errno == ENOENT && stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           detail::FindFoldedEntry(directory, status, name, found);
}

std::vector<std::string> plat::WindowsSearchPath()
{
    std::vector<std::string> directories;
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) != nullptr)
        directories.emplace_back(current);
    for (const std::string& directory :
         {HostDirectoryOf(GetWindowsDirectory), HostDirectoryOf(GetSystemDirectory), RunningProgramDirectory()}) {
        if (!directory.empty())
            directories.push_back(directory);
    }
    const char* path = std::getenv("PATH");
    std::string entries = path == nullptr ? "" : path;
    // The <= lets a trailing colon yield a last, empty entry: "/bin:" gives "/bin", then start is
    // 5, equal to the size, and "." is added.
    for (size_t start = 0; path != nullptr && start <= entries.size();) {
        size_t colon = entries.find(':', start);
        if (colon == std::string::npos)
            colon = entries.size();
        directories.push_back(colon > start ? entries.substr(start, colon - start) : ".");
        start = colon + 1;
    }
    return directories;
}
