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
#include "platform/dos/beside.h"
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

constexpr int kEntryHandleFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int kDirectoryHandleFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Where a walk stands: a directory, and its handle while the walk goes by descriptors
// (from a guarded tree's directory on, and for the directory that a caller asks for).
struct Position {
    Position() = default;
    ~Position() { Reset(-1); }
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;
    void Reset(int fd)
    {
        if (handle >= 0)
            close(handle);
        handle = fd;
    }

    std::string host;        // the directory's host path
    struct stat status {};   // its status, links followed
    int handle = -1;         // O_PATH, or -1 while the walk goes by path
    bool guarded = false;    // at or below the guarded tree's directory: no link is followed
};

// One step of the walk: the entry of the directory at `at` that `name` stands for, which
// is the entry of exactly that name if there is one, else the first in byte order equal
// with ASCII letters folded. Fills `found` with its name and `entry` with its status (a
// link not followed), and with `handle` given opens it there (O_PATH, a link not
// followed). False when there is none, with errno ENOENT only when the directory was
// listed and holds no such name. A directory that cannot be listed, or searched, or
// reached (EACCES, EIO, ENOTCONN) says nothing of what it holds.
//
// From a directory held by its handle the step goes relative to it, and the names are
// listed from it, so that nothing put in the directory's place on the host meanwhile is
// looked into.
bool LookAt(const Position& at, const std::string& name, std::string& found, struct stat& entry, int* handle)
{
    auto look = [&](const std::string& spelling) {
        if (at.handle < 0 && handle == nullptr)
            return lstat(Beneath(at.host, spelling).c_str(), &entry) == 0;
        if (handle == nullptr)
            return fstatat(at.handle, spelling.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        *handle = at.handle >= 0 ? openat(at.handle, spelling.c_str(), kEntryHandleFlags)
                                 : open(Beneath(at.host, spelling).c_str(), kEntryHandleFlags);
        if (*handle < 0)
            return false;
        if (fstat(*handle, &entry) == 0)
            return true;
        const int why = errno;
        close(*handle);
        *handle = -1;
        errno = why;
        return false;
    };
    found = name;
    if (look(name))
        return true;
    if (errno != ENOENT)
        return false;
    const bool folded = at.handle >= 0 ? plat::detail::FindFoldedEntryAt(at.handle, at.status, name, found)
                                       : plat::detail::FindFoldedEntry(at.host, at.status, name, found);
    if (!folded)
        return false;
    return look(found);
}

// Whether `status` is the guarded tree's directory.
bool IsGuardedDirectory(const struct stat& status, bool guarding, dev_t device, ino_t inode)
{
    return guarding && status.st_dev == device && status.st_ino == inode;
}

// Goes on by descriptors from the guarded tree's directory, once the walk stands in it:
// the directory is opened (its own link followed, as the administrator laid it) and must
// be the one the tree guards. 0, or the DOS error.
int EnterGuardedTree(Position& at)
{
    const int fd = open(at.host.c_str(), kDirectoryHandleFlags);
    struct stat opened {};
    if (fd < 0 || fstat(fd, &opened) != 0) {
        const int why = errno;
        if (fd >= 0)
            close(fd);
        return static_cast<int>(plat::detail::DosErrorFromErrno(why, DOSERR_PATH_NOT_FOUND));
    }
    at.Reset(fd);
    if (opened.st_dev != at.status.st_dev || opened.st_ino != at.status.st_ino)
        return DOSERR_ACCESS_DENIED;   // swapped between the look and the open
    at.guarded = true;
    return 0;
}

// The directory reached through a link outside a guarded tree: the link's target, and
// with a handle wanted, the target opened. 0, or the DOS error.
int FollowDirectoryLink(const std::string& host, struct stat& entry, int& handle)
{
    if (handle < 0)
        return stat(host.c_str(), &entry) == 0
                   ? 0
                   : static_cast<int>(plat::detail::DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND));
    close(handle);
    handle = open(host.c_str(), kDirectoryHandleFlags);
    if (handle < 0 || fstat(handle, &entry) != 0)
        return static_cast<int>(plat::detail::DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND));
    return 0;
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
// ResolveDosPathBeside). From a guarded tree's directory on (guarded_tree.h) every step
// goes by descriptors and no link is followed. 0, or the DOS error.
int Walk(DosPath& out, plat::detail::LastComponent lastComponent, int* directory)
{
    using plat::detail::LastComponent;
    Position at;
    if (!plat::detail::DriveRoot(out.drive, at.host, &at.status))
        return static_cast<int>(plat::detail::DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND));
    out.host = at.host;
    out.parentHost = at.host;
    out.parent = at.status;
    out.name.clear();
    out.exists = true;
    out.missing = 0;
    out.entry = at.status;
    dev_t guardedDevice = 0;
    ino_t guardedInode = 0;
    const bool guarding = plat::detail::GuardedDirectory(guardedDevice, guardedInode);
    if (IsGuardedDirectory(at.status, guarding, guardedDevice, guardedInode)) {
        if (int error = EnterGuardedTree(at); error != 0)
            return error;
    }
    const size_t count = out.components.size();
    if (directory != nullptr && count <= 1 && at.handle < 0) {
        // The last component lies in the root, which the drive's link led to.
        at.Reset(open(at.host.c_str(), kDirectoryHandleFlags));
        if (at.handle < 0)
            return DOSERR_PATH_NOT_FOUND;
    }
    for (size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        if (last && lastComponent == LastComponent::Leave) {
            out.parentHost = at.host;
            out.parent = at.status;
            out.name = out.components[i];
            out.exists = false;
            out.missing = 0;
            out.entry = {};
            out.host = Beneath(at.host, out.name);
            break;
        }
        const bool opens = !last && (at.guarded || (directory != nullptr && i + 2 == count));
        std::string name;
        struct stat entry {};
        int handle = -1;
        const bool found = LookAt(at, out.components[i], name, entry, opens ? &handle : nullptr);
        out.missing = found ? 0 : errno;
        // Only a directory that is not there is a path not found; one that could not be
        // looked for is access denied, as DOS answers for a directory it may not search.
        if (!found && !last)
            return static_cast<int>(plat::detail::DosErrorFromErrno(out.missing, DOSERR_PATH_NOT_FOUND));
        out.parentHost = at.host;
        out.parent = at.status;
        out.name = found ? name : out.components[i];
        out.exists = found;
        out.entry = entry;
        out.host = Beneath(at.host, out.name);
        if (last)
            break;
        Position next;
        next.handle = handle;
        next.host = out.host;
        next.guarded = at.guarded;
        if (S_ISLNK(entry.st_mode)) {
            // Below a guarded tree a link leads nowhere; elsewhere a directory reached
            // through a link is the link's target.
            if (at.guarded)
                return DOSERR_ACCESS_DENIED;
            if (int error = FollowDirectoryLink(next.host, entry, next.handle); error != 0)
                return error;
        }
        if (!S_ISDIR(entry.st_mode))
            return DOSERR_PATH_NOT_FOUND;
        at.Reset(next.handle);
        next.handle = -1;
        at.host = next.host;
        at.status = entry;
        if (!at.guarded && IsGuardedDirectory(entry, guarding, guardedDevice, guardedInode)) {
            if (int error = EnterGuardedTree(at); error != 0)
                return error;
        }
    }
    out.guarded = at.guarded && count > 0;
    if (directory != nullptr) {
        *directory = at.handle;
        at.handle = -1;
    }
    return 0;
}

}

int plat::detail::ResolveDosPath(LPCSTR dosPath, DosPath& out, LastComponent lastComponent)
{
    int error = ParseDosPath(dosPath, out);
    return error != 0 ? error : Walk(out, lastComponent, nullptr);
}

int plat::detail::ResolveDosPathBeside(LPCSTR dosPath, DosPath& out, int& directory, LastComponent last)
{
    directory = -1;
    int error = ParseDosPath(dosPath, out);
    if (error == 0)
        error = Walk(out, last, &directory);
    if (error != 0 && directory >= 0) {
        close(directory);
        directory = -1;
    }
    return error;
}

plat::detail::WalkedPath::~WalkedPath()
{
    if (directory >= 0)
        close(directory);
}

int plat::detail::WalkedPath::Walk(LPCSTR dosPath, LastComponent last)
{
    if (directory >= 0)
        close(directory);
    return ResolveDosPathBeside(dosPath, dos, directory, last);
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

plat::PathBeside::~PathBeside()
{
    if (directory >= 0)
        close(directory);
}

int plat::WalkToDirectory(LPCSTR dosPath, PathBeside& out)
{
    if (out.directory >= 0)
        close(out.directory);
    out.directory = -1;
    detail::WalkedPath walked;
    const int error = walked.Walk(dosPath);
    if (error != 0)
        return error;
    if (walked.dos.components.empty())
        return DOSERR_PATH_NOT_FOUND;
    out.directory = walked.directory;
    walked.directory = -1;
    out.directoryHost = walked.dos.parentHost;
    out.directoryStatus = walked.dos.parent;
    out.name = walked.dos.name;
    out.guarded = walked.dos.guarded;
    return 0;
}
