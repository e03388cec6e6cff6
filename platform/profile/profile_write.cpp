// The writing function on a host path: refuse names that would inject lines, lock the
// file, change the lines the write must change, and replace the file atomically.
//
// The lock is an open-file-description record lock (F_OFD_SETLKW) on the target file
// itself. Unlike a classic POSIX lock it also excludes other threads of the same
// process, and like one it reaches NFS and SMB servers, so workstations that share a
// mailbox root on a file server exclude each other too. Because the file is replaced
// by rename, the inode a writer locked may no longer be the file once it holds the
// lock; the writer then checks that the path still names the inode it locked, and
// starts again on the new file when it does not. Locking the target itself, rather
// than a sibling lock file, leaves nothing behind in directories that others list.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/profile/ini_edit.h"
#include "platform/profile/profile_host.h"
#include "platform/profile/profile_io.h"

namespace plat::profile {

namespace {

// A waiting writer may find the file replaced under it; it starts again at most this
// many times before it gives up.
constexpr int kLockAttempts = 1000;

// Read-only as DOS and Samba keep it: no write bit at all.
bool IsReadOnly(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool HasLineBreak(LPCSTR text)
{
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

ProfileWriteError OpenError(int error, const std::string& target)
{
    struct stat status {};
    if (stat(target.c_str(), &status) == 0 && IsReadOnly(status))
        return ProfileWriteError::ReadOnly;
    if (error == ENOENT || error == ENOTDIR)
        return ProfileWriteError::NoFile;
    return ProfileWriteError::IoError;
}

// Opens and write-locks the file that `target` names now, creating it when missing.
ProfileWriteError LockTarget(const std::string& target, int& lockedFd, struct stat& locked)
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = open(target.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return OpenError(errno, target);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        int result;
        while ((result = fcntl(fd, F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
        }
        struct stat now {};
        if (result != 0 || fstat(fd, &locked) != 0) {
            close(fd);
            return ProfileWriteError::IoError;
        }
        if (stat(target.c_str(), &now) == 0 && now.st_dev == locked.st_dev
            && now.st_ino == locked.st_ino) {
            lockedFd = fd;
            return ProfileWriteError::None;
        }
        close(fd);   // replaced or removed while we waited: lock the new file
    }
    return ProfileWriteError::IoError;
}

// Gives the new file the old one's user extended attributes (user.DOSATTRIB holds
// hidden and system). A file system without them has nothing to carry.
void CarryAttributes(int from, int to)
{
    const ssize_t length = flistxattr(from, nullptr, 0);
    if (length <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(length));
    const ssize_t got = flistxattr(from, names.data(), names.size());
    for (ssize_t at = 0; at < got;) {
        const char* name = &names[static_cast<size_t>(at)];
        at += static_cast<ssize_t>(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        char value[4096];
        const ssize_t size = fgetxattr(from, name, value, sizeof value);
        if (size >= 0)
            fsetxattr(to, name, value, static_cast<size_t>(size), 0);
    }
}

// Owner (where we may set it), permissions and extended attributes of the old file.
bool CarryOver(int from, const struct stat& old, int to)
{
    struct stat mine {};
    if (fstat(to, &mine) != 0)
        return false;
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        // Only a privileged writer can give the file back to its owner; for others the
        // file passes to the writer, as with any replacement by rename.
        (void)!fchown(to, old.st_uid, old.st_gid);
    }
    if (fchmod(to, old.st_mode & 07777) != 0)
        return false;
    CarryAttributes(from, to);
    return true;
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside `target` that no one else will pick: hidden, and made of the file's
// name, the process and a counter.
std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".~%ld.%u", static_cast<long>(getpid()),
                  counter.fetch_add(1));
    return directory + "." + base + suffix;
}

// Writes the new content into a file that is flushed and complete before it gets a
// name. Where the file system allows, the file is made nameless (O_TMPFILE) and only
// linked once whole, so that a writer killed while writing leaves nothing behind;
// elsewhere (network file systems) it is written under its temporary name.
bool WriteTemporary(const std::string& target, int lockedFd, const struct stat& old,
                    const std::string& text, std::string& temporary)
{
    FileCloser file(open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const bool nameless = file.Get() >= 0;
    if (!nameless) {
        for (int attempt = 0; attempt < 16 && file.Get() < 0; ++attempt) {
            temporary = TemporaryName(target);
            file.Reset(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (file.Get() < 0 && errno != EEXIST)
                return false;
        }
        if (file.Get() < 0)
            return false;
    }
    bool written = WriteWholeFile(file.Get(), text) && CarryOver(lockedFd, old, file.Get())
                   && fsync(file.Get()) == 0;
    if (written && nameless) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.Get());
        written = false;
        for (int attempt = 0; attempt < 16 && !written; ++attempt) {
            temporary = TemporaryName(target);
            written = linkat(AT_FDCWD, self, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!written && errno != EEXIST)
                break;
        }
        if (!written)
            temporary.clear();
    }
    written = file.Close() && written;
    if (!written && !temporary.empty())
        unlink(temporary.c_str());
    return written;
}

void SyncDirectory(const std::string& path)
{
    FileCloser directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        fsync(directory.Get());
}

// Writes `text` beside `target`, flushes it and renames it over the target: a crash
// leaves the old file or the new one, never a mixture.
ProfileWriteError ReplaceFile(const std::string& target, int lockedFd, const struct stat& old,
                              const std::string& text)
{
    std::string temporary;
    if (!WriteTemporary(target, lockedFd, old, text, temporary))
        return ProfileWriteError::IoError;
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return ProfileWriteError::IoError;
    }
    SyncDirectory(target);
    return ProfileWriteError::None;
}

// The file to replace: a final symbolic link is followed, so that the link stays and
// the file it names is the one replaced.
bool RealTarget(const std::string& hostPath, std::string& target)
{
    struct stat status {};
    target = hostPath;
    if (lstat(hostPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return true;
    char* real = realpath(hostPath.c_str(), nullptr);
    if (real == nullptr)
        return false;
    target = real;
    std::free(real);
    return true;
}

ini::ProfileEdit EditOf(LPCSTR section, LPCSTR key, LPCSTR value)
{
    ini::ProfileEdit edit;
    edit.section = ini::Trim(section);
    if (key != nullptr)
        edit.key = ini::Trim(key);
    if (value != nullptr)
        edit.value = std::string_view(value);
    return edit;
}

// The locked read-modify-write of an existing or new file. A file that this write
// made (`creating`) and could not fill is removed again, under the lock, so that a
// failed write leaves things as they were; a writer waiting for the lock finds the
// name gone and starts again.
ProfileWriteError EditFile(const std::string& target, const ini::ProfileEdit& edit, bool creating)
{
    int fd = -1;
    struct stat locked {};
    const ProfileWriteError lockError = LockTarget(target, fd, locked);
    if (lockError != ProfileWriteError::None)
        return lockError;
    FileCloser hold(fd);   // closing it releases the lock
    if (IsReadOnly(locked))
        return ProfileWriteError::ReadOnly;
    std::string text;
    if (!ReadWholeFile(fd, locked, text))
        return ProfileWriteError::IoError;
    std::string changed;
    if (!ini::ApplyProfileEdit(text, edit, changed))
        return ProfileWriteError::None;
    const ProfileWriteError result = ReplaceFile(target, fd, locked, changed);
    if (result != ProfileWriteError::None && creating && locked.st_size == 0)
        unlink(target.c_str());
    return result;
}

}

ProfileWriteError CheckProfileWrite(LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (section == nullptr)
        return ProfileWriteError::BadSection;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return ProfileWriteError::InjectedLine;
    if (std::strchr(section, ']') != nullptr)
        return ProfileWriteError::BadSection;
    if (key != nullptr) {
        const std::string_view trimmed = ini::Trim(key);
        if (trimmed.find('=') != std::string_view::npos
            || (!trimmed.empty() && (trimmed.front() == '[' || trimmed.front() == ';')))
            return ProfileWriteError::BadKey;
    }
    return ProfileWriteError::None;
}

ProfileWriteError WriteProfileEntry(const std::string& hostPath, LPCSTR section, LPCSTR key,
                                    LPCSTR value)
{
    const ProfileWriteError refused = CheckProfileWrite(section, key, value);
    if (refused != ProfileWriteError::None)
        return refused;
    std::string target;
    if (!RealTarget(hostPath, target))
        return ProfileWriteError::NoFile;
    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
        return ProfileWriteError::IoError;
    if (exists && IsReadOnly(status))
        return ProfileWriteError::ReadOnly;
    if (!exists && (key == nullptr || value == nullptr))
        return ProfileWriteError::None;   // nothing to delete, and no file to make
    const ProfileWriteError result = EditFile(target, EditOf(section, key, value), !exists);
    ForgetProfile(hostPath);
    ForgetProfile(target);
    return result;
}

}
