// The DOS services of the run-time: creating files with attributes, a file's date and
// time, and making, removing, deleting and probing paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/dosfile.h"
#include "platform/dos/internal.h"
#include "platform/dos/name_index.h"

namespace {

using plat::detail::DosErrorFromErrno;
using plat::detail::DosPath;
using plat::detail::WalkedPath;

// Creates the file (O_EXCL when `fresh`), then gives it the attributes; the handle is
// open for reading and writing whatever they are, as on DOS. A symbolic link under the
// name is an entry of its own, never followed: the file is made in a directory that
// others may write (the new-mail marker in a user's mailbox), where a planted link would
// otherwise have the caller truncate and protect a file anywhere on the host. What was
// opened is looked at before anything is done to it: only a regular file that may be
// written is cut and takes the attributes, through its descriptor, so that nothing swapped
// under the name after the walk's look (a link, a FIFO, another user's file) is touched.
unsigned CreateWithAttributes(LPCSTR path, unsigned attributes, HFILE* file, bool fresh)
{
    if (file != nullptr)
        *file = HFILE_ERROR;
    WalkedPath walked;
    int error = walked.Walk(path);
    if (error != 0)
        return static_cast<unsigned>(error);
    const DosPath& dos = walked.dos;
    if (dos.components.empty())
        return DOSERR_ACCESS_DENIED;   // a drive's root
    if (dos.exists) {
        const struct stat& info = dos.entry;
        if (fresh)
            return DOSERR_FILE_EXISTS;
        if (!S_ISREG(info.st_mode) || plat::detail::IsReadOnlyMode(info.st_mode))
            return DOSERR_ACCESS_DENIED;
    }
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (fresh ? O_EXCL : 0);
    const int opened = openat(walked.directory, walked.Name(), flags, 0666);
    if (opened < 0)
        return errno == ELOOP ? DOSERR_ACCESS_DENIED : DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND);
    int fd = plat::detail::RaiseDescriptor(opened);
    if (fd < 0)
        return DosErrorFromErrno(errno, DOSERR_TOO_MANY_FILES);
    struct stat status {};
    unsigned result = 0;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || plat::detail::IsReadOnlyMode(status.st_mode))
        result = DOSERR_ACCESS_DENIED;
    else if (status.st_size > 0 && ftruncate(fd, 0) != 0)
        result = DosErrorFromErrno(errno, DOSERR_ACCESS_DENIED);
    if (result == 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!dos.exists)
            plat::detail::NoteDirectoryChange(dos.parentHost, dos.parent, dos.name, "");
        plat::detail::EntryHandle entry;
        entry.Borrow(fd, status);
        result = entry.Write(attributes & ~unsigned(_A_SUBDIR));
    }
    if (result != 0) {
        close(fd);
        return result;
    }
    if (file != nullptr)
        *file = fd;
    else
        close(fd);
    return 0;
}

// Walks a path for the calls that report through _doserrno_last; -1 on failure.
int WalkOrFail(LPCSTR path, WalkedPath& walked)
{
    int error = walked.Walk(path);
    if (error != 0) {
        plat::detail::SetLastDosError(static_cast<unsigned>(error));
        return -1;
    }
    return 0;
}

int Fail(unsigned error)
{
    plat::detail::SetLastDosError(error);
    return -1;
}

}

unsigned _dos_creat(LPCSTR path, unsigned attributes, HFILE* file)
{
    return CreateWithAttributes(path, attributes, file, false);
}

unsigned _dos_creatnew(LPCSTR path, unsigned attributes, HFILE* file)
{
    return CreateWithAttributes(path, attributes, file, true);
}

unsigned _dos_getftime(HFILE file, unsigned* date, unsigned* time)
{
    struct stat info;
    if (fstat(file, &info) != 0)
        return DOSERR_INVALID_HANDLE;
    unsigned packedDate = 0;
    unsigned packedTime = 0;
    plat::ToDosDateTime(info.st_mtime, &packedDate, &packedTime);
    if (date != nullptr)
        *date = packedDate;
    if (time != nullptr)
        *time = packedTime;
    return 0;
}

// Sets the modification time only; DOS keeps no access time.
unsigned _dos_setftime(HFILE file, unsigned date, unsigned time)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = plat::FromDosDateTime(date, time);
    times[1].tv_nsec = 0;
    if (times[1].tv_sec == static_cast<time_t>(-1))
        return DOSERR_ACCESS_DENIED;
    if (futimens(file, times) != 0)
        return errno == EBADF ? DOSERR_INVALID_HANDLE : DOSERR_ACCESS_DENIED;
    return 0;
}

int _mkdir(LPCSTR path)
{
    WalkedPath walked;
    if (WalkOrFail(path, walked) != 0)
        return -1;
    const DosPath& dos = walked.dos;
    if (dos.components.empty())
        return Fail(DOSERR_ACCESS_DENIED);   // a drive's root is always there
    if (mkdirat(walked.directory, walked.Name(), 0777) != 0)
        return Fail(errno == EEXIST ? DOSERR_ACCESS_DENIED
                                    : DosErrorFromErrno(errno, DOSERR_PATH_NOT_FOUND));
    plat::detail::NoteDirectoryChange(dos.parentHost, dos.parent, dos.name, "");
    return 0;
}

// A directory that is not empty, is read-only or is a drive's root stays (error 5).
int _rmdir(LPCSTR path)
{
    WalkedPath walked;
    if (WalkOrFail(path, walked) != 0)
        return -1;
    const DosPath& dos = walked.dos;
    if (dos.components.empty())
        return Fail(DOSERR_ACCESS_DENIED);
    if (!dos.exists)
        return Fail(DosErrorFromErrno(dos.missing, DOSERR_PATH_NOT_FOUND));
    if (!S_ISDIR(dos.entry.st_mode))
        return Fail(DOSERR_PATH_NOT_FOUND);
    if (plat::detail::IsReadOnlyMode(dos.entry.st_mode))
        return Fail(DOSERR_ACCESS_DENIED);
    if (unlinkat(walked.directory, walked.Name(), AT_REMOVEDIR) != 0)
        return Fail(errno == ENOENT ? DOSERR_PATH_NOT_FOUND : DOSERR_ACCESS_DENIED);
    plat::detail::ForgetDirectory(dos.entry);
    plat::detail::NoteDirectoryChange(dos.parentHost, dos.parent, "", dos.name);
    return 0;
}

// A read-only file or a directory is not deleted (error 5), whoever asks. A symbolic
// link is deleted itself, never what it points to.
int _unlink(LPCSTR path)
{
    WalkedPath walked;
    if (WalkOrFail(path, walked) != 0)
        return -1;
    const DosPath& dos = walked.dos;
    if (!dos.exists)
        return Fail(DosErrorFromErrno(dos.missing, DOSERR_FILE_NOT_FOUND));
    const struct stat& info = dos.entry;
    if (dos.components.empty() || S_ISDIR(info.st_mode) ||
        (!S_ISLNK(info.st_mode) && plat::detail::IsReadOnlyMode(info.st_mode)))
        return Fail(DOSERR_ACCESS_DENIED);
    if (unlinkat(walked.directory, walked.Name(), 0) != 0)
        return Fail(DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND));
    plat::detail::NoteDirectoryChange(dos.parentHost, dos.parent, "", dos.name);
    return 0;
}

// Mode 0 asks whether the path exists, 2 for writing, 4 for reading, 6 for both. Write
// permission follows the read-only attribute, as on DOS, not the process's privileges.
int _access(LPCSTR path, int mode)
{
    WalkedPath walked;
    if (WalkOrFail(path, walked) != 0)
        return -1;
    plat::detail::EntryHandle entry;
    unsigned error = entry.Open(walked.directory, walked.Name(), walked.LastLink());
    if (error != 0)
        return Fail(error);
    if ((mode & 2) != 0 && (entry.Read() & _A_RDONLY) != 0)
        return Fail(DOSERR_ACCESS_DENIED);
    return 0;
}
