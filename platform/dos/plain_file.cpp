// OpenFile without a final symbolic link (see plain_file.h).
#include "platform/dos/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/internal.h"
#include "platform/dos/stale.h"

namespace plat {

namespace {

constexpr UINT kAccessMask = 0x0003;
constexpr UINT kOwnStyles = OF_CREATE | OF_DELETE | OF_PARSE;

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

// Opens the entry and looks at what was opened; -1 with errno set when either fails.
int OpenAndLook(int directory, const char* name, int access, struct stat& status)
{
    const int fd = openat(directory, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &status) == 0)
        return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// Opens the entry beside the directory the walk opened, without following a final link
// and without blocking on a FIFO; the descriptor, or -1 with the DOS error in `error`. A
// name that the walk found there (`found`) and that another client is replacing meanwhile
// (stale.h) is opened again.
int OpenRegular(const detail::WalkedPath& walked, int access, unsigned& error)
{
    struct stat status {};
    int fd = -1;
    for (int attempt = 0; attempt < kStaleAttempts; ++attempt) {
        PauseBeforeAttempt(attempt);
        fd = OpenAndLook(walked.directory, walked.Name(), access, status);
        if (fd >= 0 || !(errno == ESTALE || (walked.dos.exists && errno == ENOENT)))
            break;
    }
    if (fd < 0) {
        error = errno == ELOOP ? DOSERR_ACCESS_DENIED
                               : detail::DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
        return -1;
    }
    if (!S_ISREG(status.st_mode) || (access != O_RDONLY && detail::IsReadOnlyMode(status.st_mode))) {
        close(fd);
        error = DOSERR_ACCESS_DENIED;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return detail::RaiseDescriptor(fd);
}

}

// One walk for the record and the open: the record gets the full path as OpenFile fills
// it, and the file is opened beside the directory the walk opened.
HFILE OpenPlainFile(LPCSTR path, OFSTRUCT* info, UINT style)
{
    if ((style & kOwnStyles) != 0)
        return OpenFile(path, info, style);
    OFSTRUCT scratch{};
    if (info == nullptr)
        info = &scratch;
    char saved[detail::kRecordPathSize];
    path = detail::ReopenedPath(info, style, path, saved);
    detail::WalkedPath walked;
    unsigned error = detail::WalkIntoRecord(path, info, walked, detail::LastComponent::Look);
    int fd = -1;
    if (error == 0 && walked.dos.components.empty())
        error = DOSERR_ACCESS_DENIED;   // a drive's root is no file
    else if (error == 0)
        fd = OpenRegular(walked, HostAccess(style), error);
    const detail::DosPath& dos = walked.dos;
    // A name that is not there as given, in a directory that could not be listed, may be
    // there in another letter case: nothing says that the file is not found.
    if (fd < 0 && error == DOSERR_FILE_NOT_FOUND && !dos.exists && dos.missing != 0 && dos.missing != ENOENT)
        error = detail::DosErrorFromErrno(dos.missing, DOSERR_FILE_NOT_FOUND);
    if (fd < 0) {
        info->nErrCode = static_cast<WORD>(error);
        return HFILE_ERROR;
    }
    unsigned date = 0;
    unsigned time = 0;
    _dos_getftime(fd, &date, &time);
    info->reserved[0] = static_cast<BYTE>(date & 0xFF);
    info->reserved[1] = static_cast<BYTE>(date >> 8);
    info->reserved[2] = static_cast<BYTE>(time & 0xFF);
    info->reserved[3] = static_cast<BYTE>(time >> 8);
    if ((style & OF_EXIST) != 0) {
        close(fd);
        return 1;
    }
    return fd;
}

}
