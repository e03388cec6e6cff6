// Execute bits and identity of host files named by DOS paths.
#include "platform/memory/hostfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/dos/dosfile.h"
#include "platform/dos/prefix.h"

namespace {

// Both public calls turn DOS paths into host paths with DosToHost and question the host with stat,
// which follows symbolic links. CopyExecuteBits learns both modes through RegularFileMode before
// it changes anything. SameHostFile skips that helper, so it accepts directories too.
constexpr mode_t kExecuteBits = S_IXUSR | S_IXGRP | S_IXOTH;

// The mode of the regular file that a DOS path names: 0, or the DOS error.
unsigned RegularFileMode(LPCSTR dosPath, std::string& host, mode_t& mode)
{
    int error = plat::DosToHost(dosPath, host);
    if (error != 0)
        return static_cast<unsigned>(error);
    struct stat info;
    // Only ENOENT means not found; other stat failures, such as ENOTDIR, become access denied.
    if (stat(host.c_str(), &info) != 0)
        return errno == ENOENT ? DOSERR_FILE_NOT_FOUND : DOSERR_ACCESS_DENIED;
    if (!S_ISREG(info.st_mode))
        return DOSERR_ACCESS_DENIED;
    // Keeps the set-id and sticky bits, so the later chmod asks for them again.
    mode = info.st_mode & 07777;
    return 0;
}

}

namespace plat {

unsigned CopyExecuteBits(LPCSTR fromDos, LPCSTR toDos)
{
    if (fromDos == nullptr || toDos == nullptr)
        return DOSERR_FILE_NOT_FOUND;
    std::string fromHost;
    std::string toHost;
    mode_t fromMode = 0;
    mode_t toMode = 0;
    unsigned error = RegularFileMode(fromDos, fromHost, fromMode);
    if (error == 0)
        error = RegularFileMode(toDos, toHost, toMode);
    if (error != 0)
        return error;
    // Source 0755 and target 0640 give 0640 | 0111 = 0751.
    mode_t wanted = (toMode & ~kExecuteBits) | (fromMode & kExecuteBits);
    if (wanted == toMode)
        return 0;
    return chmod(toHost.c_str(), wanted) == 0 ? 0 : DOSERR_ACCESS_DENIED;
}

bool SameHostFile(LPCSTR firstDos, LPCSTR secondDos)
{
    if (firstDos == nullptr || secondDos == nullptr)
        return false;
    std::string first;
    std::string second;
    struct stat a;
    struct stat b;
    // The && order fills both stat records before they are compared; a failed step gives false.
    return DosToHost(firstDos, first) == 0 && DosToHost(secondDos, second) == 0 &&
           stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}
