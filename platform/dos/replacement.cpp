// The new content of a file, made whole beside it and renamed into its place.
#include "platform/dos/replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/dosfile.h"
#include "platform/dos/internal.h"
#include "platform/dos/name_index.h"

namespace plat {

namespace {

constexpr mode_t kExecuteBits = S_IXUSR | S_IXGRP | S_IXOTH;
constexpr int kNameAttempts = 16;

// Gives the open nameless file `fd` the name `name` in the directory `directoryFd`: by
// the descriptor itself where the kernel lets the file's opener do that (Linux 6.10 and
// later; before, only with CAP_DAC_READ_SEARCH), else by the file's entry in /proc,
// whose walk through /proc costs more than the rest of the link. False with errno set
// when neither way gave the name.
bool LinkNameless(int fd, int directoryFd, const char* name)
{
    static std::atomic<bool> byDescriptor{true};   // until the kernel refused it once
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", directoryFd, name, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT)
            return false;   // the name is taken, the disk is full ...: the other way fails as well
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, directoryFd, name, AT_SYMLINK_FOLLOW) != 0)
        return false;
    byDescriptor.store(false, std::memory_order_relaxed);
    return true;
}

unsigned CreateError(int error)
{
    return error == ENOENT ? DOSERR_PATH_NOT_FOUND : detail::DosErrorFromErrno(error, DOSERR_PATH_NOT_FOUND);
}

// The user extended attributes of the old file (hidden and system live there), given to
// the new one. The old file is opened beside the directory and must be the one Begin
// found, so that nothing swapped under its name lends its attributes. A file system
// without them, or an old file that cannot be read, has nothing to carry.
void CarryAttributes(int directory, const std::string& name, const struct stat& old, int to)
{
    const int from = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0)
        return;
    struct stat status {};
    const ssize_t length = fstat(from, &status) == 0 && status.st_dev == old.st_dev && status.st_ino == old.st_ino
                               ? flistxattr(from, nullptr, 0)
                               : -1;
    std::vector<char> names(length > 0 ? static_cast<size_t>(length) : 0);
    const ssize_t got = length > 0 ? flistxattr(from, names.data(), names.size()) : -1;
    for (ssize_t at = 0; at < got;) {
        const char* attribute = &names[static_cast<size_t>(at)];
        at += static_cast<ssize_t>(std::strlen(attribute)) + 1;
        if (std::strncmp(attribute, "user.", 5) != 0)
            continue;
        char value[4096];
        const ssize_t size = fgetxattr(from, attribute, value, sizeof value);
        if (size >= 0)
            fsetxattr(to, attribute, value, static_cast<size_t>(size), 0);
    }
    close(from);
}

}

Replacement::~Replacement()
{
    Abandon();
}

unsigned Replacement::Begin(LPCSTR destinationDos)
{
    Abandon();
    // Everything after the walk works beside the destination through the directory's
    // handle, which the walk opened: the path to it is walked once.
    detail::DosPath dos;
    int error = detail::ResolveDosPathBeside(destinationDos, dos, directoryFd_);
    if (error != 0)
        return static_cast<unsigned>(error);
    if (dos.components.empty()) {
        Abandon();
        return DOSERR_ACCESS_DENIED;   // a drive's root
    }
    directory_ = dos.parentHost;
    parent_ = dos.parent;
    if (detail::RemoveAbandonedReplacements(directoryFd_, parent_)) {
        detail::ForgetDirectory(parent_);
        fstat(directoryFd_, &parent_);
    }
    FindDestination(dos.name);
    if (existed_ && (!S_ISREG(old_.st_mode) || detail::IsReadOnlyMode(old_.st_mode))) {
        Abandon();
        return DOSERR_ACCESS_DENIED;   // a directory, a link, a device; or read-only, as DOS refuses it
    }
    return Create();
}

// The destination's entry beside the directory: the name as given, else its case-folded
// match; a destination that is not there keeps the name as given.
void Replacement::FindDestination(const std::string& given)
{
    name_ = given;
    existed_ = fstatat(directoryFd_, given.c_str(), &old_, AT_SYMLINK_NOFOLLOW) == 0;
    std::string folded;
    if (!existed_ && errno == ENOENT && detail::FindFoldedEntryAt(directoryFd_, parent_, given, folded)) {
        name_ = folded;
        existed_ = fstatat(directoryFd_, folded.c_str(), &old_, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (!existed_)
        old_ = {};
}

// The new file: nameless where the file system can make one, else under a hidden name.
// Its lock tells a later run that a writer still holds it.
unsigned Replacement::Create()
{
    int fd = openat(directoryFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    nameless_ = fd >= 0;
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return CreateError(errno);
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        temporary_ = detail::NewEntryName(name_);
        fd = openat(directoryFd_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int why = errno;
            temporary_.clear();
            return CreateError(why);
        }
    }
    if (fd < 0) {
        temporary_.clear();
        return DOSERR_ACCESS_DENIED;
    }
    if (!nameless_)
        flock(fd, LOCK_EX | LOCK_NB);   // a nameless file takes its lock when it is named
    file_ = detail::RaiseDescriptor(fd);
    if (file_ < 0) {
        const int why = errno;
        file_ = HFILE_ERROR;
        Abandon();
        return detail::DosErrorFromErrno(why, DOSERR_TOO_MANY_FILES);
    }
    return 0;
}

bool Replacement::Replaces(HFILE file) const
{
    struct stat status {};
    return existed_ && file_ != HFILE_ERROR && fstat(file, &status) == 0 && status.st_dev == old_.st_dev &&
           status.st_ino == old_.st_ino;
}

// The old file's owner, permissions and attributes, with the execute bits of the source.
// A new file that takes the place of none was made without execute bits (0666 under the
// umask); unless the source has some, it has nothing to take and is not looked at.
void Replacement::CarryOver(HFILE executeFrom)
{
    struct stat source {};
    const bool executeGiven = executeFrom != HFILE_ERROR && fstat(executeFrom, &source) == 0;
    if (!existed_ && (!executeGiven || (source.st_mode & kExecuteBits) == 0))
        return;
    struct stat mine {};
    if (fstat(file_, &mine) != 0)
        return;
    mode_t mode = existed_ ? (old_.st_mode & 07777) : (mine.st_mode & 07777);
    if (executeGiven)
        mode = (mode & ~kExecuteBits) | (source.st_mode & kExecuteBits);
    if (existed_) {
        // Only a privileged writer can give the file back to its owner; for others the
        // file passes to the writer, as with any replacement by rename.
        if (mine.st_uid != old_.st_uid || mine.st_gid != old_.st_gid)
            (void)!fchown(file_, old_.st_uid, old_.st_gid);
        CarryAttributes(directoryFd_, name_, old_, file_);
    }
    if ((mine.st_mode & 07777) != mode)
        fchmod(file_, mode);
}

// A nameless new file gets its hidden name now that it is whole.
unsigned Replacement::GiveName()
{
    if (!nameless_)
        return 0;
    // The lock first: from the moment it has a name, a sweep must see it held.
    flock(file_, LOCK_EX | LOCK_NB);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary_ = detail::NewEntryName(name_);
        if (LinkNameless(file_, directoryFd_, temporary_.c_str())) {
            nameless_ = false;
            return 0;
        }
        if (errno != EEXIST)
            break;
    }
    temporary_.clear();
    return DOSERR_ACCESS_DENIED;
}

// A nameless new file for a destination that is not there takes the destination's name
// at once: a single link, nothing to rename. False when it cannot (the name was taken
// meanwhile, say), and the new file goes the usual way.
bool Replacement::LinkAsDestination()
{
    if (!nameless_ || existed_)
        return false;
    if (!LinkNameless(file_, directoryFd_, name_.c_str()))
        return false;
    nameless_ = false;
    close(file_);
    file_ = HFILE_ERROR;
    NoteChange(name_);
    return true;
}

unsigned Replacement::Commit(HFILE executeFrom)
{
    if (file_ == HFILE_ERROR)
        return DOSERR_INVALID_HANDLE;
    CarryOver(executeFrom);
    if (LinkAsDestination()) {
        Abandon();   // nothing is left to drop: this closes the directory's handle
        return 0;
    }
    unsigned error = GiveName();
    if (error != 0) {
        Abandon();
        return error;
    }
    // The close reports the last bytes that a network file system could not write; only
    // a complete file takes the destination's place.
    const int fd = file_;
    file_ = HFILE_ERROR;
    if (close(fd) != 0) {
        Abandon();
        return DOSERR_DISK_FULL;
    }
    if (renameat(directoryFd_, temporary_.c_str(), directoryFd_, name_.c_str()) != 0) {
        const int why = errno;
        Abandon();
        return detail::DosErrorFromErrno(why, DOSERR_ACCESS_DENIED);
    }
    temporary_.clear();
    NoteChange(existed_ ? "" : name_);
    Abandon();   // nothing is left to drop: this closes the directory's handle
    return 0;
}

// The directory as this replacement changed it, for its name index.
void Replacement::NoteChange(const std::string& added)
{
    struct stat after {};
    if (fstat(directoryFd_, &after) == 0)
        detail::NoteDirectoryChange(parent_, after, added, "");
    else
        detail::ForgetDirectory(parent_);
}

void Replacement::Abandon()
{
    if (file_ != HFILE_ERROR)
        close(file_);
    file_ = HFILE_ERROR;
    if (!temporary_.empty() && directoryFd_ >= 0)
        unlinkat(directoryFd_, temporary_.c_str(), 0);
    temporary_.clear();
    nameless_ = false;
    if (directoryFd_ >= 0)
        close(directoryFd_);
    directoryFd_ = -1;
}

}
