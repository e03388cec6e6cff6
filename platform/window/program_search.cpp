// Splitting WinExec's command line and finding the program, as Windows does.
#include "platform/window/program_search.h"

#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/dos/prefix.h"

namespace plat::win {

namespace {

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
    // The colon counts as a separator too, so in C:\APP.DIR\SETUP the search starts at SETUP and
    // the dot in the directory is not taken for an extension.
    size_t slash = name.find_last_of("\\/:");
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.find('.', start);
    // A trailing dot counts as an extension: "SETUP." gets no .EXE spelling, while ".SETUP" does.
    return dot != std::string::npos && dot > start;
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
    // Neither spelling is a file, so the parent directory decides between 2 and 3. The loop has
    // already translated this same name without error, and adding .EXE would not change its
    // directory.
    std::string candidate;
    DosToHost(name.c_str(), candidate);
    size_t slash = candidate.rfind('/');
    // A slash at position 0 means the parent is the root, for which substr would give an empty
    // path.
    bool directoryThere = slash == std::string::npos || IsDirectory(slash == 0 ? "/" : candidate.substr(0, slash));
    return directoryThere ? 2 : 3;
}

}

ProgramCommand SplitCommandLine(const char* commandLine)
{
    ProgramCommand command;
    std::string line = commandLine == nullptr ? "" : commandLine;
    size_t at = 0;
    while (at < line.size() && plat::IsSpaceOrTab(line[at]))
        ++at;
    if (at < line.size() && line[at] == '"') {
        // An unclosed quote takes the rest of the line as the program and leaves no arguments.
        size_t close = line.find('"', at + 1);
        size_t end = close == std::string::npos ? line.size() : close;
        command.program = line.substr(at + 1, end - at - 1);
        at = close == std::string::npos ? line.size() : close + 1;
    } else {
        size_t end = at;
        while (end < line.size() && !plat::IsSpaceOrTab(line[end]))
            ++end;
        command.program = line.substr(at, end - at);
        at = end;
    }
    // Quotes mean nothing in the tail: "a b" there becomes two arguments, each keeping its quote
    // character.
    while (at < line.size()) {
        while (at < line.size() && plat::IsSpaceOrTab(line[at]))
            ++at;
        size_t end = at;
        while (end < line.size() && !plat::IsSpaceOrTab(line[end]))
            ++end;
        // Trailing blanks leave end equal to at, and no empty argument is added.
        if (end > at)
            command.arguments.push_back(line.substr(at, end - at));
        at = end;
    }
    return command;
}

std::string MatchEntry(const std::string& directory, const std::string& name)
{
    std::string found;
    return MatchHostEntry(directory, name, found) ? found : "";
}

int FindProgram(const std::string& name, std::string& hostPath)
{
    if (name.empty())
        return 2;
    if (name.find_first_of("\\/:") != std::string::npos)
        return FindWithPath(name, hostPath);
    // Directory order outweighs spelling: RUN.EXE in an earlier directory wins over RUN in a later
    // one.
    for (const std::string& directory : WindowsSearchPath()) {
        for (const std::string& spelling : Spellings(name)) {
            std::string entry = MatchEntry(directory, spelling);
            // A directory of that name is passed over. Execute permission is not tested here but
            // by WinExec afterwards, so a non-executable match ends the search and gives 11.
            if (!entry.empty() && IsRegularFile(directory + "/" + entry)) {
                hostPath = directory + "/" + entry;
                return 0;
            }
        }
    }
    return 2;
}

}
