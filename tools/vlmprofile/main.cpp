// vlmprofile: the platform's profile functions from the shell.
//
// Values are read and written with the same rules, cache and lock as the library and
// the installer use, so a script can change a store while they run.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/prefix.h"
#include "platform/program_info.h"
#include "platform/profile/profile_host.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = plat::kExitUsage;

const char kHelp[] =
    "usage: vlmprofile [--prefix DIR] COMMAND FILE [ARGUMENTS]\n"
    "\n"
    "Reads and writes INI files by the rules of the Windows profile functions.\n"
    "\n"
    "commands:\n"
    "  get FILE SECTION KEY [DEFAULT]  print the key's value (or DEFAULT)\n"
    "  set FILE SECTION KEY VALUE      set the key, making section and file as needed\n"
    "  delete FILE SECTION [KEY]       delete the key, or the whole section\n"
    "  sections FILE                   print the section names, one a line\n"
    "  keys FILE SECTION               print the section's keys, one a line\n"
    "  int FILE SECTION KEY DEFAULT    print the key's value as Windows reads a number\n"
    "\n"
    "FILE is a DOS path (C:\\WINDOWS\\WIN.INI; a bare name lies in the Windows\n"
    "directory), or a host path when it begins with \"/\" or \"./\".\n"
    "--prefix DIR uses DIR as the machine's prefix instead of $VLM_PREFIX.\n"
    "\n"
    "Exit status: 0 on success; 1 when the key, section or file is missing or a write\n"
    "is refused (the message says why); 64 on a usage error. --version prints the\n"
    "version.\n";

// The format must be a literal with at most two %s; when it has just one, printf ignores the extra
// why. Returning kFailed lets a caller report and leave in one statement.
int Fail(const char* format, const char* what, const char* why = "")
{
    std::fprintf(stderr, "vlmprofile: ");
    std::fprintf(stderr, format, what, why);
    std::fputc('\n', stderr);
    return kFailed;
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "vlmprofile: %s (try --help)\n", problem);
    return kUsage;
}

// The host path of FILE: a host path as given, a DOS path through the prefix.
bool HostPathOf(const char* file, std::string& hostPath)
{
    // Only these two beginnings mark a host path: "../x.ini" or "dir/x.ini" goes through the DOS
    // rules instead.
    if (file[0] == '/' || std::strncmp(file, "./", 2) == 0) {
        hostPath = file;
        return true;
    }
    return plat::profile::ResolveProfilePath(file, hostPath);
}

int Get(const std::string& path, const std::vector<const char*>& args)
{
    std::string value;
    if (plat::profile::FindProfileValue(path, args[2], args[3], value)) {
        std::printf("%s\n", value.c_str());
        return 0;
    }
    // Five words mean that DEFAULT was given. It is printed with status 0, so a script cannot tell
    // it from a stored value.
    if (args.size() == 5) {
        std::printf("%s\n", args[4]);
        return 0;
    }
    return Fail("[%s] %s: no such key", args[2], args[3]);
}

// A null value deletes the key, and a null key deletes the whole section; the delete command
// relies on both.
int Write(const std::string& path, const char* file, const char* section, const char* key,
          const char* value)
{
    const plat::ProfileWriteError error = plat::profile::WriteProfileEntry(path, section, key, value);
    if (error == plat::ProfileWriteError::None)
        return 0;
    // The message names the file as the user typed it, not the host path it was resolved to.
    return Fail("cannot write %s: %s", file, plat::DescribeProfileWriteError(error));
}

int Sections(const std::string& path, const char* file)
{
    const auto index = plat::profile::LoadProfile(path);
    if (!index)
        return Fail("%s: no such file or unreadable", file);
    for (const plat::ini::IndexedSection& section : index->Sections()) {
        // Copying into a string gives printf a terminated name. A name that is empty once cut at
        // its first NUL is skipped, so no blank line is printed.
        const std::string name(plat::ini::UpToNul(index->Text(section.name)));
        if (!name.empty())
            std::printf("%s\n", name.c_str());
    }
    return 0;
}

int Keys(const std::string& path, const char* file, const char* sectionName)
{
    const auto index = plat::profile::LoadProfile(path);
    if (!index)
        return Fail("%s: no such file or unreadable", file);
    // The name is trimmed before the lookup, so " Mail " finds the section Mail, while the error
    // message shows it as typed.
    const plat::ini::IndexedSection* section = index->FindSection(plat::ini::Trim(sectionName));
    if (section == nullptr)
        return Fail("[%s]: no such section", sectionName);
    // A section's keys lie side by side in the index: with firstKey 10 and keyCount 3, keys 10, 11
    // and 12 are read. A section without keys prints nothing and still returns 0.
    for (uint32_t i = 0; i < section->keyCount; ++i) {
        const std::string name(plat::ini::UpToNul(index->Text(index->Key(section->firstKey + i).name)));
        if (!name.empty())
            std::printf("%s\n", name.c_str());
    }
    return 0;
}

int Int(const std::string& path, const std::vector<const char*>& args)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    const long fallback = std::strtol(args[4], &end, 10);
    // An empty DEFAULT needs its own test, because strtol then leaves end on the terminator as if
    // all had been read. "12x" is refused since end stops at the x. The range takes in both signed
    // and unsigned 16-bit numbers.
    if (*args[4] == '\0' || *end != '\0' || errno != 0 || fallback < -32768 || fallback > 65535)
        return Usage("DEFAULT must be a number from -32768 to 65535");
    std::printf("%u\n", static_cast<unsigned>(plat::profile::ReadProfileInt(
                            path, args[2], args[3], static_cast<int>(fallback))));
    return 0;
}

// Runs one command; args[0] is the command, args[1] the file.
int Run(const std::vector<const char*>& args)
{
    // Guards args[0] and args[1], which are read below without another check.
    if (args.size() < 2)
        return Usage("a command and a file are needed");
    const std::string command = args[0];
    const size_t count = args.size();
    std::string path;
    // Fills path and returns 0, or prints the reason and returns non-zero. Each command calls it
    // in the condition of its ?:, so path is set before the command function receives it.
    const auto resolve = [&] {
        return HostPathOf(args[1], path) ? 0 : Fail("%s: names no mapped drive", args[1]);
    };
    // The counts include the command and the file, so 4 is get without DEFAULT and 5 is get with
    // it.
    if (command == "get" && (count == 4 || count == 5))
        return resolve() ? kFailed : Get(path, args);
    if (command == "set" && count == 5)
        return resolve() ? kFailed : Write(path, args[1], args[2], args[3], args[4]);
    // With three words the key is passed as null, which removes the whole section; args[3] is read
    // only when it exists.
    if (command == "delete" && (count == 3 || count == 4))
        return resolve() ? kFailed
                         : Write(path, args[1], args[2], count == 4 ? args[3] : nullptr, nullptr);
    if (command == "sections" && count == 2)
        return resolve() ? kFailed : Sections(path, args[1]);
    if (command == "keys" && count == 3)
        return resolve() ? kFailed : Keys(path, args[1], args[2]);
    if (command == "int" && count == 5)
        return resolve() ? kFailed : Int(path, args);
    // A known command with the wrong number of words also ends here, before its file is resolved
    // or touched.
    return Usage("unknown command or wrong number of arguments");
}

}

// Options come before the command only: after it every word is an argument, so that a
// value or default spelled like an option ("-h") is written or printed, not taken as one.
int main(int argc, char** argv)
{
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (!args.empty()) {
            args.push_back(argv[i]);
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0)
            return plat::PrintVersion("vlmprofile");
        if (std::strcmp(argv[i], "--prefix") == 0) {
            if (i + 1 >= argc)
                return Usage("--prefix needs a directory");
            plat::SetPrefixDirectory(argv[++i]);
            continue;
        }
        args.push_back(argv[i]);
    }
    return Run(args);
}
