// Splitting WinExec's command line and finding the program, as Windows does.
#include "platform/window/program_search.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/prefix.h"
#include "platform/window/desktop.h"

namespace plat::win {

namespace {

constexpr size_t kDosPathCapacity = 262;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether the last component has an extension: a dot that does not begin the name.
bool HasExtension(const std::string& name)
{
    size_t slash = name.find_last_of("\\/:");
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.find('.', start);
    return dot != std::string::npos && dot > start;
}

std::string HostDirectoryOf(UINT (*getDirectory)(LPSTR, UINT))
{
    char dosPath[kDosPathCapacity];
    UINT length = getDirectory(dosPath, sizeof dosPath);
    std::string hostPath;
    if (length == 0 || length >= sizeof dosPath || DosToHost(dosPath, hostPath) != 0)
        return "";
    return hostPath;
}

std::string RunningProgramDirectory()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash == 0 ? 1 : slash);
}

// The directories a bare name is looked for in, in Windows' order.
std::vector<std::string> SearchDirectories()
{
    std::vector<std::string> directories;
    char current[4096];
    if (getcwd(current, sizeof current) != nullptr)
        directories.emplace_back(current);
    directories.push_back(HostDirectoryOf(GetWindowsDirectory));
    directories.push_back(HostDirectoryOf(GetSystemDirectory));
    directories.push_back(RunningProgramDirectory());
    const char* path = std::getenv("PATH");
    std::string entries = path == nullptr ? "" : path;
    for (size_t start = 0; start <= entries.size();) {
        size_t colon = entries.find(':', start);
        if (colon == std::string::npos)
            colon = entries.size();
        directories.push_back(colon > start ? entries.substr(start, colon - start) : ".");
        start = colon + 1;
    }
    return directories;
}

// NAME, then NAME.EXE when NAME has no extension.
std::vector<std::string> Spellings(const std::string& name)
{
    std::vector<std::string> spellings = {name};
    if (!HasExtension(name))
        spellings.push_back(name + ".EXE");
    return spellings;
}

int FindWithPath(const std::string& name, std::string& hostPath)
{
    for (const std::string& spelling : Spellings(name)) {
        std::string candidate;
        if (DosToHost(spelling.c_str(), candidate) != 0)
            return 3;
        if (IsRegularFile(candidate)) {
            hostPath = candidate;
            return 0;
        }
    }
    std::string candidate;
    DosToHost(name.c_str(), candidate);
    size_t slash = candidate.rfind('/');
    bool directoryThere = slash == std::string::npos || IsDirectory(slash == 0 ? "/" : candidate.substr(0, slash));
    return directoryThere ? 2 : 3;
}

}

ProgramCommand SplitCommandLine(const char* commandLine)
{
    ProgramCommand command;
    std::string line = commandLine == nullptr ? "" : commandLine;
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at < line.size() && line[at] == '"') {
        size_t close = line.find('"', at + 1);
        size_t end = close == std::string::npos ? line.size() : close;
        command.program = line.substr(at + 1, end - at - 1);
        at = close == std::string::npos ? line.size() : close + 1;
    } else {
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        command.program = line.substr(at, end - at);
        at = end;
    }
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        if (end > at)
            command.arguments.push_back(line.substr(at, end - at));
        at = end;
    }
    return command;
}

std::string MatchEntry(const std::string& directory, const std::string& name)
{
    if (directory.empty() || name.empty())
        return "";
    std::string exact = directory + "/" + name;
    struct stat status;
    if (lstat(exact.c_str(), &status) == 0)
        return name;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return "";
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(listing))
        if (EqualFolded(entry->d_name, name.c_str()))
            matches.emplace_back(entry->d_name);
    closedir(listing);
    if (matches.empty())
        return "";
    return *std::min_element(matches.begin(), matches.end());
}

int FindProgram(const std::string& name, std::string& hostPath)
{
    if (name.empty())
        return 2;
    if (name.find_first_of("\\/:") != std::string::npos)
        return FindWithPath(name, hostPath);
    for (const std::string& directory : SearchDirectories()) {
        for (const std::string& spelling : Spellings(name)) {
            std::string entry = MatchEntry(directory, spelling);
            if (!entry.empty() && IsRegularFile(directory + "/" + entry)) {
                hostPath = directory + "/" + entry;
                return 0;
            }
        }
    }
    return 2;
}

}
