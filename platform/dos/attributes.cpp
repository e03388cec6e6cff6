// DOS file attributes on a POSIX file system.
//
// Read-only is the absence of every write bit, as Wine, ntfs-3g and the kernel's ntfs3
// driver keep it; on a directory it is neither set nor cleared (Wine ignores it there
// too), since a directory without write bits could no longer take or lose entries.
// Hidden and system live in the extended attribute user.DOSATTRIB, in the text form
// that Samba 3 and Wine write ("0x2"). Samba 4 writes a binary form there instead, which
// is read as well:
//
//   a NUL-terminated ASCII text, "0x%x" of the attributes or empty
//   16-bit little-endian version, then a 32-bit copy of it (the union's switch value)
//   version 1:       32-bit attributes
//   versions 3 to 5: 32-bit valid flags (bit 0: the attributes are valid), 32-bit
//                    attributes, then times this layer has no use for
//
// The fields follow each other without padding. A version this layer does not know
// falls back on the text.
//
// Directory (0x10) comes from the file type. Archive (0x20) is reported for every
// file that is not a directory, as on a DOS disk whose files were written since the
// last backup, and is never stored: the directory search lets archive through any mask,
// so reporting it changes no search.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/internal.h"

namespace {

constexpr const char* kXattrName = "user.DOSATTRIB";
constexpr unsigned kStoredBits = _A_HIDDEN | _A_SYSTEM;   // what the xattr carries for us

thread_local unsigned lastDosError = 0;   // DOS error of this thread's latest failure

DWORD LittleEndian32(const unsigned char* bytes)
{
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
           static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// The attributes of the text form, "0x" and hexadecimal digits; false when it is not.
bool ParseHexText(const unsigned char* data, size_t size, unsigned& attributes)
{
    if (size < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X') || size > 10)
        return false;
    unsigned value = 0;
    for (size_t i = 2; i < size; ++i) {
        int digit = plat::AsciiDigitValue(static_cast<char>(data[i]), 16);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    attributes = value;
    return true;
}

// The attributes of the binary part that follows the text; false when it holds none.
bool ParseBinary(const unsigned char* data, size_t size, unsigned& attributes)
{
    if (size < 6)
        return false;
    unsigned version = static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8;
    if (LittleEndian32(data + 2) != version)
        return false;
    data += 6;
    size -= 6;
    if (version == 1 && size >= 4) {
        attributes = LittleEndian32(data);
        return true;
    }
    if (version >= 3 && version <= 5 && size >= 8 && (LittleEndian32(data) & 1) != 0) {
        attributes = LittleEndian32(data + 4);
        return true;
    }
    return false;
}

unsigned ReadStoredBits(const std::string& host)
{
    unsigned char value[256];
    ssize_t size = getxattr(host.c_str(), kXattrName, value, sizeof value);
    if (size <= 0)
        return 0;   // none, or no extended attributes here: hidden and system read clear
    return plat::detail::ParseDosAttrib(value, static_cast<size_t>(size)) & kStoredBits;
}

bool NoXattrSupport(int error) { return error == ENOTSUP || error == EPERM || error == ENOSYS; }

unsigned WriteStoredBits(const std::string& host, unsigned bits)
{
    bits &= kStoredBits;
    if (bits == 0) {
        if (removexattr(host.c_str(), kXattrName) != 0 && errno != ENODATA &&
            !NoXattrSupport(errno))
            return plat::detail::DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
        return 0;
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "0x%x", bits);
    if (setxattr(host.c_str(), kXattrName, text, static_cast<size_t>(length), 0) != 0 &&
        !NoXattrSupport(errno))
        return plat::detail::DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
    return 0;
}

unsigned WriteReadOnly(const std::string& host, const struct stat& info, bool readOnly)
{
    if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))
        return 0;
    mode_t mode = info.st_mode & 07777;
    mode_t wanted = readOnly ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)
                             : (plat::detail::IsReadOnlyMode(mode) ? mode | S_IWUSR : mode);
    if (wanted != mode && chmod(host.c_str(), wanted) != 0)
        return plat::detail::DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
    return 0;
}

}

unsigned plat::detail::ParseDosAttrib(const unsigned char* data, size_t size)
{
    if (data == nullptr)
        return 0;
    const void* nul = std::memchr(data, '\0', size);
    size_t textSize = nul == nullptr ? size : static_cast<size_t>(static_cast<const unsigned char*>(nul) - data);
    unsigned attributes = 0;
    if (nul != nullptr && ParseBinary(data + textSize + 1, size - textSize - 1, attributes))
        return attributes;
    if (ParseHexText(data, textSize, attributes))
        return attributes;
    return 0;
}

unsigned plat::detail::ReadHostAttributes(const std::string& host, bool followLinks,
                                          unsigned* attributes, struct stat* info)
{
    struct stat status;
    int result = followLinks ? stat(host.c_str(), &status) : lstat(host.c_str(), &status);
    if (result != 0)
        return DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
    unsigned value = 0;
    if (S_ISLNK(status.st_mode)) {
        value = _A_ARCH;   // a link found by a search is a file of its own
    } else {
        value = ReadStoredBits(host);
        value |= S_ISDIR(status.st_mode) ? _A_SUBDIR : _A_ARCH;
        if (IsReadOnlyMode(status.st_mode))
            value |= _A_RDONLY;
    }
    if (attributes != nullptr)
        *attributes = value;
    if (info != nullptr)
        *info = status;
    return 0;
}

// The extended attribute of a file without write bits can be changed by its owner only
// after giving the write bit back for the moment, so the order is: write bit, stored
// bits, then the mode that read-only asks for.
unsigned plat::detail::WriteHostAttributes(const std::string& host, unsigned attributes)
{
    struct stat info;
    if (stat(host.c_str(), &info) != 0)
        return DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
    bool storedChange = ReadStoredBits(host) != (attributes & kStoredBits);
    bool lockedFile = !S_ISDIR(info.st_mode) && IsReadOnlyMode(info.st_mode);
    if (storedChange && lockedFile) {
        if (chmod(host.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0)
            return DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
        struct stat opened = info;
        opened.st_mode |= S_IWUSR;
        unsigned error = WriteStoredBits(host, attributes);
        unsigned modeError = WriteReadOnly(host, opened, (attributes & _A_RDONLY) != 0);
        return error != 0 ? error : modeError;
    }
    if (storedChange) {
        unsigned error = WriteStoredBits(host, attributes);
        if (error != 0)
            return error;
    }
    return WriteReadOnly(host, info, (attributes & _A_RDONLY) != 0);
}

void plat::detail::SetLastDosError(unsigned error) { lastDosError = error; }

unsigned _doserrno_last() { return lastDosError; }

unsigned _dos_getfileattr(LPCSTR path, unsigned* attributes)
{
    plat::detail::DosPath dos;
    int error = plat::detail::ResolveDosPath(path, dos);
    if (error != 0)
        return static_cast<unsigned>(error);
    if (!dos.exists)
        return plat::detail::DosErrorFromErrno(dos.missing, DOSERR_FILE_NOT_FOUND);
    unsigned value = 0;
    unsigned result = plat::detail::ReadHostAttributes(dos.host, true, &value, nullptr);
    if (result == 0 && attributes != nullptr)
        *attributes = value;
    return result;
}

bool plat::PathExists(LPCSTR dosPath)
{
    unsigned attributes = 0;
    return _dos_getfileattr(dosPath, &attributes) == 0;
}

// A symbolic link is an entry of its own, as a search lists it (archive and nothing
// else), and is never followed here: otherwise a tree removal, which clears the
// attributes of every entry it deletes, would give a write bit to a read-only file that
// a link in the tree points to, anywhere on the host. The link holds no read-only,
// hidden or system bit, so asking for one fails with error 5.
unsigned _dos_setfileattr(LPCSTR path, unsigned attributes)
{
    plat::detail::DosPath dos;
    int error = plat::detail::ResolveDosPath(path, dos);
    if (error != 0)
        return static_cast<unsigned>(error);
    if (dos.exists && S_ISLNK(dos.entry.st_mode))
        return (attributes & (_A_RDONLY | kStoredBits)) != 0 ? DOSERR_ACCESS_DENIED : 0;
    return plat::detail::WriteHostAttributes(dos.host, attributes);
}
