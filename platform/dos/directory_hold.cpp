// Holds on directories not yet recorded (see directory_hold.h).
#include "platform/dos/directory_hold.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/internal.h"
#include "platform/dos/name_index.h"

namespace plat {

namespace {

constexpr const char* kMark = "user.vlm.unrecorded";

bool Marked(int fd)
{
    return fgetxattr(fd, kMark, nullptr, 0) >= 0;
}

// The directory that a DOS path names, open for reading and not through a final link; -1.
int OpenDirectory(LPCSTR dosPath)
{
    detail::WalkedPath walked;
    if (dosPath == nullptr || walked.Walk(dosPath) != 0 || !walked.dos.exists || walked.dos.components.empty())
        return -1;
    return openat(walked.directory, walked.Name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether the directory open as `fd` holds nothing but "." and "..".
bool IsEmpty(int fd)
{
    const int listed = dup(fd);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (listing == nullptr) {
        if (listed >= 0)
            close(listed);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(listing);
    return empty;
}

bool OwnedBySelf(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 && status.st_uid == geteuid();
}

// The outcome of an flock that did not succeed.
HoldOutcome LockFailure(int error)
{
    return error == EWOULDBLOCK ? HoldOutcome::HeldElsewhere : HoldOutcome::Unlocked;
}

}

DirectoryHold::~DirectoryHold()
{
    Release();
}

void DirectoryHold::Release()
{
    if (fd_ >= 0)
        close(fd_);   // the lock goes with the descriptor
    fd_ = -1;
}

HoldOutcome DirectoryHold::Lock(LPCSTR dosPath)
{
    Release();
    const int fd = OpenDirectory(dosPath);
    if (fd < 0)
        return HoldOutcome::HeldElsewhere;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const HoldOutcome outcome = LockFailure(errno);
        close(fd);
        return outcome;
    }
    fd_ = fd;
    return HoldOutcome::Held;
}

// The directory made under its own name, held and marked, then given its name by a rename
// that replaces nothing. A file system without marks, locks or such renames gets the
// directory made under its name at once, held if it can be; one without marks leaves a
// directory that no later add takes over, as every directory was before holds.
unsigned DirectoryHold::Make(LPCSTR dosPath)
{
    Release();
    detail::WalkedPath walked;
    if (int error = walked.Walk(dosPath); error != 0)
        return static_cast<unsigned>(error);
    const detail::DosPath& dos = walked.dos;
    if (dos.components.empty() || dos.exists)
        return DOSERR_ACCESS_DENIED;   // a drive's root, or something there already
    if (detail::RemoveAbandonedReplacements(walked.directory, dos.parent))
        detail::ForgetDirectory(dos.parent);
    const std::string temporary = detail::NewEntryName(dos.name);
    if (mkdirat(walked.directory, temporary.c_str(), 0777) != 0)
        return detail::DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND);
    fd_ = openat(walked.directory, temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool held = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    const bool marked = held && fsetxattr(fd_, kMark, "1", 1, 0) == 0;
    int renamed = -1;
    if (marked)
        renamed = renameat2(walked.directory, temporary.c_str(), walked.directory, dos.name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        const int why = errno;
        unlinkat(walked.directory, temporary.c_str(), AT_REMOVEDIR);
        if (marked && why == EEXIST) {
            Release();
            return DOSERR_ACCESS_DENIED;
        }
        // No mark or no such rename here: made as _mkdir makes it.
        if (mkdirat(walked.directory, dos.name.c_str(), 0777) != 0) {
            const int error = errno;
            Release();
            return error == EEXIST ? DOSERR_ACCESS_DENIED : detail::DosErrorFromErrno(error, DOSERR_PATH_NOT_FOUND);
        }
        if (Lock(dosPath) == HoldOutcome::Held)
            fsetxattr(fd_, kMark, "1", 1, 0);
    }
    detail::NoteDirectoryChange(dos.parentHost, dos.parent, dos.name, "");
    return 0;
}

void DirectoryHold::Recorded()
{
    if (fd_ >= 0)
        fremovexattr(fd_, kMark);
}

HoldOutcome DirectoryHold::TakeOver(LPCSTR dosPath)
{
    if (Lock(dosPath) != HoldOutcome::Held)
        return HoldOutcome::HeldElsewhere;
    if (!Marked(fd_) || !IsEmpty(fd_) || !OwnedBySelf(fd_)) {
        Release();
        return HoldOutcome::HeldElsewhere;
    }
    return HoldOutcome::Held;
}

bool IsLeftOverDirectory(LPCSTR dosPath)
{
    const int fd = OpenDirectory(dosPath);
    if (fd < 0)
        return false;
    const bool free = OwnedBySelf(fd) && Marked(fd) && IsEmpty(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

}
