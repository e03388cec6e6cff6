// DOS paths and host paths, both ways, and the DOS current directory.
//
// A DOS path is taken apart into its drive and components first, with "." and ".."
// resolved by name (so no path climbs above its drive's root, whatever the host's links
// say); only then are the components looked up on the host, case-insensitively as DOS
// and Wine find names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/internal.h"
#include "platform/dos/name_index.h"
#include "platform/dos/prefix.h"

namespace {

using plat::detail::DosPath;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Appends the components of `text` to `components`, resolving "." and ".." by name.
void AddComponents(const char* text, std::vector<std::string>& components)
{
    while (*text != '\0') {
        while (IsSeparator(*text))
            ++text;
        const char* start = text;
        while (*text != '\0' && !IsSeparator(*text))
            ++text;
        std::string name(start, text);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            if (!components.empty())
                components.pop_back();   // at the root ".." stays at the root, as on DOS
            continue;
        }
        components.push_back(name);
    }
}

// The DOS current directory taken apart: its drive and components.
bool CurrentDirectory(char& drive, std::vector<std::string>& components)
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return false;
    char dos[PATH_MAX];
    if (!plat::HostToDos(buffer, dos, sizeof dos))
        return false;
    drive = dos[0];
    components.clear();
    AddComponents(dos + 2, components);
    return true;
}

// Splits a DOS path into drive and components: 0, or the DOS error.
int ParseDosPath(LPCSTR dosPath, DosPath& out)
{
    if (dosPath == nullptr || *dosPath == '\0')
        return DOSERR_PATH_NOT_FOUND;
    const char* rest = dosPath;
    bool driveGiven = dosPath[1] == ':';
    if (driveGiven) {
        out.drive = plat::AsciiUpper(dosPath[0]);
        if (out.drive < 'A' || out.drive > 'Z')
            return DOSERR_INVALID_DRIVE;
        rest = dosPath + 2;
    }
    out.components.clear();
    if (!driveGiven || !IsSeparator(*rest)) {
        char currentDrive = 0;
        std::vector<std::string> current;
        if (!CurrentDirectory(currentDrive, current))
            return DOSERR_PATH_NOT_FOUND;
        if (!driveGiven)
            out.drive = currentDrive;
        // A relative path is relative to the current directory on the current drive.
        // DOS keeps one current directory a drive; this layer has only the process's,
        // so on another drive a relative path starts at that drive's root.
        if (!IsSeparator(*rest) && out.drive == currentDrive)
            out.components = current;
    }
    AddComponents(rest, out.components);
    out.full = std::string(1, out.drive) + ":\\";
    for (size_t i = 0; i < out.components.size(); ++i) {
        if (i > 0)
            out.full += '\\';
        out.full += out.components[i];
    }
    return 0;
}

std::string Beneath(const std::string& directory, const std::string& name)
{
    return directory + (directory.back() == '/' ? "" : "/") + name;
}

// One step of the walk: the entry of `directory` (whose status is `status`) that `name`
// stands for, which is the entry of exactly that name if there is one, else the first in
// byte order equal with ASCII letters folded. Fills `found` with its name and `entry`
// with its status (a link not followed); false when there is none, with errno ENOENT only
// when the directory was listed and holds no such name. A directory that cannot be listed,
// or searched, or reached (EACCES, EIO, ENOTCONN) says nothing of what it holds.
bool Step(const std::string& directory, const struct stat& status, const std::string& name, std::string& found,
          struct stat& entry)
{
    if (lstat(Beneath(directory, name).c_str(), &entry) == 0) {
        found = name;
        return true;
    }
    if (errno != ENOENT)
        return false;
    if (!plat::detail::FindFoldedEntry(directory, status, name, found))
        return false;
    return lstat(Beneath(directory, found).c_str(), &entry) == 0;
}

// The same step taken by opening the entry (O_PATH, a link not followed) into `handle`,
// for a walk whose caller wants a handle of the directory: the open and a look at the
// handle stand in for the lstat. False, with `handle` -1, when there is no such entry.
bool OpenStep(const std::string& directory, const struct stat& status, const std::string& name,
              std::string& found, struct stat& entry, int& handle)
{
    constexpr int kFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    found = name;
    handle = open(Beneath(directory, name).c_str(), kFlags);
    if (handle < 0 && errno == ENOENT) {
        if (!plat::detail::FindFoldedEntry(directory, status, name, found)) {
            errno = ENOENT;
            return false;
        }
        handle = open(Beneath(directory, found).c_str(), kFlags);
    }
    if (handle < 0)
        return false;
    if (fstat(handle, &entry) != 0) {
        const int why = errno;
        close(handle);
        handle = -1;
        errno = why;
        return false;
    }
    return true;
}

// The real form of a host path whose last components may not exist yet.
std::string RealHostPath(const std::string& path)
{
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) != nullptr)
        return real;
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || errno != ENOENT)
        return path;
    std::string parent = RealHostPath(path.substr(0, slash));
    return parent + (parent.back() == '/' ? "" : "/") + path.substr(slash + 1);
}

// True when `root` is `path` or one of its ancestor directories.
bool IsUnder(const std::string& path, const std::string& root)
{
    if (root == "/")
        return true;
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

}

namespace {

// Walks the path that `out` holds taken apart, from its drive's root; with `directory`
// given, opens the directory of the last component into it on the way (see
// ResolveDosPathBeside). 0, or the DOS error.
int Walk(DosPath& out, plat::detail::LastComponent lastComponent, int* directory)
{
    using plat::detail::LastComponent;
    struct stat status {};
    if (!plat::detail::DriveRoot(out.drive, out.host, &status))
        return static_cast<int>(plat::detail::DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND));
    out.parentHost = out.host;
    out.parent = status;
    out.name.clear();
    out.exists = true;
    out.missing = 0;
    out.entry = status;
    if (directory != nullptr && out.components.size() <= 1) {
        // The last component lies in the root, which the drive's link led to.
        *directory = open(out.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*directory < 0)
            return DOSERR_PATH_NOT_FOUND;
    }
    for (size_t i = 0; i < out.components.size(); ++i) {
        const bool last = i + 1 == out.components.size();
        if (last && lastComponent == LastComponent::Leave) {
            out.parentHost = out.host;
            out.parent = status;
            out.name = out.components[i];
            out.exists = false;
            out.missing = 0;
            out.entry = {};
            out.host = Beneath(out.host, out.name);
            break;
        }
        const bool opens = directory != nullptr && i + 2 == out.components.size();
        std::string name;
        struct stat entry {};
        const bool found = opens ? OpenStep(out.host, status, out.components[i], name, entry, *directory)
                                 : Step(out.host, status, out.components[i], name, entry);
        out.missing = found ? 0 : errno;
        // Only a directory that is not there is a path not found; one that could not be
        // looked for is access denied, as DOS answers for a directory it may not search.
        if (!found && !last)
            return static_cast<int>(plat::detail::DosErrorFromErrno(out.missing, DOSERR_PATH_NOT_FOUND));
        out.parentHost = out.host;
        out.parent = status;
        out.name = found ? name : out.components[i];
        out.exists = found;
        out.entry = entry;
        out.host = Beneath(out.host, out.name);
        if (last)
            break;
        // A directory reached through a link is the link's target.
        if (S_ISLNK(entry.st_mode) && stat(out.host.c_str(), &entry) != 0)
            return static_cast<int>(plat::detail::DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND));
        if (!S_ISDIR(entry.st_mode))
            return DOSERR_PATH_NOT_FOUND;
        if (opens && S_ISLNK(out.entry.st_mode)) {
            close(*directory);
            *directory = open(out.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (*directory < 0)
                return DOSERR_PATH_NOT_FOUND;
        }
        status = entry;
    }
    return 0;
}

}

int plat::detail::ResolveDosPath(LPCSTR dosPath, DosPath& out, LastComponent lastComponent)
{
    int error = ParseDosPath(dosPath, out);
    return error != 0 ? error : Walk(out, lastComponent, nullptr);
}

int plat::detail::ResolveDosPathBeside(LPCSTR dosPath, DosPath& out, int& directory)
{
    directory = -1;
    int error = ParseDosPath(dosPath, out);
    if (error == 0)
        error = Walk(out, LastComponent::Leave, &directory);
    if (error != 0 && directory >= 0) {
        close(directory);
        directory = -1;
    }
    return error;
}

unsigned plat::detail::DosErrorFromErrno(int error, unsigned missing)
{
    switch (error) {
    case ENOENT:
        return missing;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return DOSERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return DOSERR_TOO_MANY_FILES;
    case EBADF:
        return DOSERR_INVALID_HANDLE;
    case EEXIST:
        return DOSERR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return DOSERR_DISK_FULL;
    default:
        return DOSERR_ACCESS_DENIED;
    }
}

int plat::DosToHost(LPCSTR dosPath, std::string& hostPath)
{
    detail::DosPath path;
    int error = detail::ResolveDosPath(dosPath, path);
    if (error == 0)
        hostPath = path.host;
    return error;
}

bool plat::HostToDos(const std::string& hostPath, LPSTR buffer, size_t size)
{
    if (hostPath.empty() || buffer == nullptr || size == 0)
        return false;
    std::string absolute = hostPath;
    if (absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        absolute = std::string(cwd) + "/" + absolute;
    }
    std::string real = RealHostPath(absolute);
    char drive = 'Z';
    std::string best = "/";
    bool found = false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root;
        if (!detail::DriveRoot(letter, root) || !IsUnder(real, root))
            continue;
        if (!found || root.size() > best.size()) {
            drive = letter;
            best = root;
            found = true;
        }
    }
    std::string rest = best == "/" ? real.substr(1) : real.substr(best.size());
    if (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    std::string dos = std::string(1, drive) + ":\\" + rest;
    for (char& c : dos) {
        if (c == '/')
            c = '\\';
    }
    if (!dos.empty() && dos.size() > 3 && dos.back() == '\\')
        dos.pop_back();
    if (dos.size() + 1 > size)
        return false;
    std::memcpy(buffer, dos.c_str(), dos.size() + 1);
    return true;
}

UINT GetCurrentDirectoryDos(LPSTR buffer, UINT size)
{
    char cwd[PATH_MAX];
    char dos[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr || !plat::HostToDos(cwd, dos, sizeof dos))
        return 0;
    return plat::detail::CopyOut(dos, buffer, size);
}
