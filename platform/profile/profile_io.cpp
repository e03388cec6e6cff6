/*
 * Moves whole profile files through descriptors and tells versions of a file apart. A reader opens
 * the name beside its target's directory, takes the status, passes both to ReadWholeFile, and
 * keeps the parse under the identity made from that status. ReadWholeFile and FindTarget leave the
 * cause of a failure in errno, so callers must look at it before making another call.
 */
#include "platform/profile/profile_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/profile/ini_text.h"

namespace plat::profile {

// A file renamed into place shows by its inode, and a same-size rewrite within one second by the
// nanoseconds.
FileIdentity FileIdentity::Of(const struct stat& status)
{
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.mtimeSeconds = status.st_mtim.tv_sec;
    identity.mtimeNanoseconds = status.st_mtim.tv_nsec;
    return identity;
}

bool ReadWholeFile(int fd, const struct stat& status, std::string& text)
{
    if (!S_ISREG(status.st_mode) || status.st_size < 0) {
        errno = EINVAL;
        return false;
    }
    if (static_cast<unsigned long long>(status.st_size) > ini::kMaxProfileBytes) {
        errno = EFBIG;
        return false;
    }
    text.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < text.size()) {
        // Reading at explicit offsets neither depends on the descriptor's position nor moves it.
        const ssize_t got = pread(fd, &text[done], text.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;   // the file shrank under us: take what is there
        done += static_cast<size_t>(got);
    }
    // If the status said 1000 bytes but only 600 came, this cuts off the 400 NULs that the resize
    // put there.
    text.resize(done);
    // A file that grew since the stat is read to its new end, within the limit.
    char more[4096];
    for (;;) {
        const ssize_t got = pread(fd, more, sizeof more, static_cast<off_t>(text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        // Tested before appending, so the text never exceeds the limit.
        if (text.size() + static_cast<size_t>(got) > ini::kMaxProfileBytes) {
            errno = EFBIG;
            return false;
        }
        text.append(more, static_cast<size_t>(got));
    }
}

bool WriteWholeFile(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure, since retrying it could loop forever. Part of the text may
        // already be written.
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

FileCloser::~FileCloser()
{
    if (fd_ >= 0)
        close(fd_);
}

void FileCloser::Reset(int fd)
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

int FileCloser::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileCloser::Close()
{
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again.
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
}

bool FindTarget(const std::string& hostPath, ProfileTarget& target)
{
    const size_t slash = hostPath.rfind('/');
    // "a.ini" gives ".", "/a.ini" gives "/", and "/x/a.ini" gives "/x".
    target.directoryPath = slash == std::string::npos ? "." : slash == 0 ? "/"
                                                                         : hostPath.substr(0, slash);
    target.name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    target.path = hostPath;
    target.guarded = false;
    if (target.name.empty()) {
        errno = EISDIR;
        return false;
    }
    // O_PATH needs no read permission on the directory, and suffices for openat and fstatat.
    target.directory.Reset(open(target.directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return target.directory.Get() >= 0;
}

}
