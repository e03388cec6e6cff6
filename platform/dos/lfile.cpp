// KERNEL's file functions: OpenFile and the _l family.
//
// A file handle is the host descriptor, moved above the standard ones. The share modes of OpenFile are accepted
// and not enforced: the store and the profile files are guarded by locks of their own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstring>
#include <string>

#include "platform/dos/dosfile.h"
#include "platform/dos/internal.h"
#include "platform/dos/name_index.h"

namespace {

using plat::detail::DosErrorFromErrno;
using plat::detail::DosPath;
using plat::detail::WalkedPath;

constexpr UINT kAccessMask = 0x0003;

static_assert(offsetof(OFSTRUCT, nErrCode) == 2 && offsetof(OFSTRUCT, reserved) == 4 &&
              offsetof(OFSTRUCT, szPathName) == 8 && sizeof(OFSTRUCT) == 270);

int HostAccess(UINT style)
{
    switch (style & kAccessMask) {
    case OF_WRITE:
        return O_WRONLY;
    case OF_READWRITE:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

// Closes the descriptor, keeping errno; -1.
int CloseKeepingErrno(int fd)
{
    const int why = errno;
    close(fd);
    errno = why;
    return -1;
}

// Opens an existing file or creates one, with DOS's rules for read-only files and
// directories, beside the directory the walk opened. The descriptor, or -1 with the DOS
// error in `error`. The path's walk has already looked at the entry (`exists`, `entry`);
// what is opened is looked at once more where it matters, since the name may hold
// something else by now.
int OpenHost(const WalkedPath& walked, int access, bool create, unsigned& error)
{
    const DosPath& dos = walked.dos;
    // A created file is made where the name says, never through a link planted under that
    // name (a user's own mailbox is writable by that user; DOS has no links to follow).
    // Below a guarded tree no link is opened at all.
    const bool link = dos.exists && S_ISLNK(dos.entry.st_mode);
    if (link && (create || walked.LastLink() == plat::detail::FinalLink::Itself)) {
        error = DOSERR_ACCESS_DENIED;
        return -1;
    }
    struct stat info = dos.entry;
    bool exists = dos.exists;
    if (link)
        exists = fstatat(walked.directory, walked.Name(), &info, 0) == 0;
    if (!exists && !create) {
        error = DosErrorFromErrno(dos.exists ? errno : dos.missing, DOSERR_FILE_NOT_FOUND);
        return -1;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        error = DOSERR_ACCESS_DENIED;
        return -1;
    }
    bool writes = create || access != O_RDONLY;
    if (exists && writes && plat::detail::IsReadOnlyMode(info.st_mode)) {
        error = DOSERR_ACCESS_DENIED;   // also for root, whom the mode bits do not stop
        return -1;
    }
    // A file to create, or to open below a guarded tree, must be a regular file, and a
    // FIFO planted there must not hold the open up: it is opened without blocking and
    // refused.
    const bool plainOnly = create || dos.guarded;
    int flags = access | O_CLOEXEC | O_NOCTTY;
    if (plainOnly)
        flags |= O_NOFOLLOW | O_NONBLOCK;   // a link swapped in after the check too
    if (create)
        flags |= O_CREAT;
    if (create && access == O_RDONLY)
        flags = (flags & ~O_ACCMODE) | O_RDWR;   // a created file is always writable
    int fd = openat(walked.directory, walked.Name(), flags, 0666);
    if (fd < 0) {
        error = errno == ELOOP && plainOnly ? DOSERR_ACCESS_DENIED : DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
        return -1;
    }
    struct stat opened {};
    if (plainOnly && (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
                      (writes && plat::detail::IsReadOnlyMode(opened.st_mode)))) {
        close(fd);
        error = DOSERR_ACCESS_DENIED;
        return -1;
    }
    // The file is cut only once it is known to be the regular file it may be.
    if (create && opened.st_size > 0 && ftruncate(fd, 0) != 0) {
        error = DosErrorFromErrno(errno, DOSERR_ACCESS_DENIED);
        return CloseKeepingErrno(fd);
    }
    if (plainOnly)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd = plat::detail::RaiseDescriptor(fd);
    if (fd < 0)
        error = DosErrorFromErrno(errno, DOSERR_TOO_MANY_FILES);
    else if (create && !dos.exists)
        plat::detail::NoteDirectoryChange(dos.parentHost, dos.parent, dos.name, "");
    return fd;
}

// Opens an existing file for reading by the name it has beside its directory: the name as
// given when there is one, else its case-folded match. A look at the name first would only
// tell what the open tells. Below a guarded tree only a regular file is opened, and a link
// never. The descriptor, or -1 with the DOS error in `error`.
int OpenForReading(const WalkedPath& walked, unsigned& error, struct stat& status)
{
    const DosPath& dos = walked.dos;
    const bool plainOnly = dos.guarded;
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (plainOnly ? O_NOFOLLOW | O_NONBLOCK : 0);
    int fd = openat(walked.directory, walked.Name(), flags);
    std::string folded;
    if (fd < 0 && errno == ENOENT && !dos.name.empty() &&
        plat::detail::FindFoldedEntryAt(walked.directory, dos.parent, dos.name, folded))
        fd = openat(walked.directory, folded.c_str(), flags);
    if (fd < 0) {
        error = errno == ELOOP && plainOnly ? DOSERR_ACCESS_DENIED : DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
        return -1;
    }
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || (plainOnly && !S_ISREG(status.st_mode))) {
        close(fd);
        error = DOSERR_ACCESS_DENIED;   // a directory is no file to open
        return -1;
    }
    if (plainOnly)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd = plat::detail::RaiseDescriptor(fd);
    if (fd < 0)
        error = DosErrorFromErrno(errno, DOSERR_TOO_MANY_FILES);
    return fd;
}

// Fills the OFSTRUCT's record of the file: the DOS date and time, as Windows keeps them.
void RecordFileTime(const struct stat& status, OFSTRUCT* info)
{
    unsigned date = 0;
    unsigned time = 0;
    plat::ToDosDateTime(status.st_mtime, &date, &time);
    info->reserved[0] = static_cast<BYTE>(date & 0xFF);
    info->reserved[1] = static_cast<BYTE>(date >> 8);
    info->reserved[2] = static_cast<BYTE>(time & 0xFF);
    info->reserved[3] = static_cast<BYTE>(time >> 8);
}

// OF_DELETE: a read-only file or a directory is not deleted (error 5).
HFILE DeleteFile(const WalkedPath& walked, OFSTRUCT* info)
{
    const DosPath& dos = walked.dos;
    if (!dos.exists) {
        info->nErrCode = static_cast<WORD>(DosErrorFromErrno(dos.missing, DOSERR_FILE_NOT_FOUND));
        return HFILE_ERROR;
    }
    if (dos.components.empty() || S_ISDIR(dos.entry.st_mode) ||
        (!S_ISLNK(dos.entry.st_mode) && plat::detail::IsReadOnlyMode(dos.entry.st_mode))) {
        info->nErrCode = DOSERR_ACCESS_DENIED;
        return HFILE_ERROR;
    }
    if (unlinkat(walked.directory, walked.Name(), 0) != 0) {
        info->nErrCode = static_cast<WORD>(DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND));
        return HFILE_ERROR;
    }
    plat::detail::NoteDirectoryChange(dos.parentHost, dos.parent, "", dos.name);
    return 1;
}

}

int plat::detail::RaiseDescriptor(int fd)
{
    constexpr int kLowestHandle = 5;   // below this are the standard devices of DOS
    if (fd < 0 || fd >= kLowestHandle)
        return fd;
    int raised = fcntl(fd, F_DUPFD_CLOEXEC, kLowestHandle);
    int saved = errno;
    close(fd);
    errno = saved;
    return raised;
}

unsigned plat::detail::WalkIntoRecord(LPCSTR path, OFSTRUCT* info, WalkedPath& walked, LastComponent last)
{
    // The record is longer than its length byte can count; it says as much as it can.
    info->cBytes = static_cast<BYTE>(std::min<size_t>(sizeof(OFSTRUCT), 0xFF));
    info->fFixedDisk = 1;
    info->nErrCode = 0;
    int error = walked.Walk(path, last);
    if (error != 0)
        return static_cast<unsigned>(error);
    if (walked.dos.full.size() >= sizeof info->szPathName)
        return DOSERR_PATH_NOT_FOUND;
    std::memcpy(info->szPathName, walked.dos.full.c_str(), walked.dos.full.size() + 1);
    return 0;
}

LPCSTR plat::detail::ReopenedPath(const OFSTRUCT* info, UINT style, LPCSTR path, char (&saved)[kRecordPathSize])
{
    if ((style & OF_REOPEN) == 0)
        return path;
    std::memcpy(saved, info->szPathName, sizeof saved);
    saved[sizeof saved - 1] = '\0';
    return saved;
}

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style)
{
    OFSTRUCT scratch{};
    if (info == nullptr)
        info = &scratch;
    // OF_REOPEN names the file by the path that an earlier call left in the record.
    char saved[plat::detail::kRecordPathSize];
    path = plat::detail::ReopenedPath(info, style, path, saved);
    // A plain open for reading opens the last component itself.
    const bool reading = (style & (OF_PARSE | OF_DELETE | OF_CREATE)) == 0 && HostAccess(style) == O_RDONLY;
    WalkedPath walked;
    unsigned error = plat::detail::WalkIntoRecord(path, info, walked,
                                                  reading ? plat::detail::LastComponent::Leave : plat::detail::LastComponent::Look);
    if (error != 0) {
        info->nErrCode = static_cast<WORD>(error);
        return HFILE_ERROR;
    }
    if ((style & OF_PARSE) != 0)
        return 0;
    if ((style & OF_DELETE) != 0)
        return DeleteFile(walked, info);
    if (walked.dos.components.empty()) {
        info->nErrCode = DOSERR_ACCESS_DENIED;   // a drive's root is no file
        return HFILE_ERROR;
    }
    struct stat status {};
    int fd = reading ? OpenForReading(walked, error, status)
                     : OpenHost(walked, HostAccess(style), (style & OF_CREATE) != 0, error);
    if (fd < 0) {
        info->nErrCode = static_cast<WORD>(error);
        return HFILE_ERROR;
    }
    if (reading || fstat(fd, &status) == 0)
        RecordFileTime(status, info);
    if ((style & OF_EXIST) != 0) {
        close(fd);
        return 1;
    }
    return fd;
}

UINT _lread(HFILE file, void* buffer, UINT count)
{
    if (buffer == nullptr && count > 0)
        return static_cast<UINT>(HFILE_ERROR);
    UINT done = 0;
    while (done < count) {
        ssize_t got = read(file, static_cast<char*>(buffer) + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? done : static_cast<UINT>(HFILE_ERROR);
        if (got == 0)
            break;
        done = static_cast<UINT>(done + got);
    }
    return done;
}

// A count of 0 cuts the file at the current position, as the DOS write call does. On a
// full disk the count written so far comes back, as DOS answers a short write.
UINT _lwrite(HFILE file, const void* buffer, UINT count)
{
    if (count == 0) {
        off_t position = lseek(file, 0, SEEK_CUR);
        if (position < 0 || ftruncate(file, position) != 0)
            return static_cast<UINT>(HFILE_ERROR);
        return 0;
    }
    if (buffer == nullptr)
        return static_cast<UINT>(HFILE_ERROR);
    UINT done = 0;
    while (done < count) {
        ssize_t put = write(file, static_cast<const char*>(buffer) + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == ENOSPC || errno == EDQUOT || done > 0))
            break;
        if (put < 0)
            return static_cast<UINT>(HFILE_ERROR);
        if (put == 0)
            break;
        done = static_cast<UINT>(done + put);
    }
    return done;
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR
                                      : origin == 2   ? SEEK_END
                                                      : -1;
    if (whence < 0)
        return -1;
    off_t position = lseek(file, offset, whence);
    if (position < 0 || position > INT32_MAX)
        return -1;
    return static_cast<LONG>(position);
}

HFILE _lclose(HFILE file)
{
    // The standard descriptors were never handed out by this layer.
    if (file <= STDERR_FILENO)
        return HFILE_ERROR;
    return close(file) == 0 ? 0 : HFILE_ERROR;
}

// The attribute argument is a number, not a mask: 0 normal, 1 read-only, 2 hidden,
// 3 system. The handle is writable even when the file is made read-only.
HFILE _lcreat(LPCSTR path, int attributes)
{
    static const unsigned kByNumber[] = {_A_NORMAL, _A_RDONLY, _A_HIDDEN, _A_SYSTEM};
    if (attributes < 0 || attributes > 3)
        return HFILE_ERROR;
    HFILE file = HFILE_ERROR;
    if (_dos_creat(path, kByNumber[attributes], &file) != 0)
        return HFILE_ERROR;
    return file;
}

HFILE _lopen(LPCSTR path, int mode)
{
    OFSTRUCT info{};
    return OpenFile(path, &info, static_cast<UINT>(mode) & (kAccessMask | 0x0070));
}

LONG _filelength(HFILE file)
{
    struct stat info;
    if (fstat(file, &info) != 0 || info.st_size > INT32_MAX)
        return -1;
    return static_cast<LONG>(info.st_size);
}
