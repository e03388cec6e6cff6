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
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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

bool NoXattrSupport(int error) { return error == ENOTSUP || error == EPERM || error == ENOSYS; }

unsigned ReadStoredBits(int fd)
{
    unsigned char value[256];
    ssize_t size = fd < 0 ? -1 : fgetxattr(fd, kXattrName, value, sizeof value);
    if (size <= 0)
        return 0;   // none, or no extended attributes here: hidden and system read clear
    return plat::detail::ParseDosAttrib(value, static_cast<size_t>(size)) & kStoredBits;
}

unsigned WriteStoredBits(int fd, unsigned bits)
{
    bits &= kStoredBits;
    if (fd < 0)
        return DOSERR_ACCESS_DENIED;
    if (bits == 0) {
        if (fremovexattr(fd, kXattrName) != 0 && errno != ENODATA && !NoXattrSupport(errno))
            return plat::detail::DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
        return 0;
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "0x%x", bits);
    if (fsetxattr(fd, kXattrName, text, static_cast<size_t>(length), 0) != 0 && !NoXattrSupport(errno))
        return plat::detail::DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
    return 0;
}

// The mode that read-only asks for: no write bit at all, or the owner's write bit back.
mode_t ModeFor(mode_t mode, bool readOnly)
{
    mode &= 07777;
    if (readOnly)
        return mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    return plat::detail::IsReadOnlyMode(mode) ? mode | S_IWUSR : mode;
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

plat::detail::EntryHandle::~EntryHandle()
{
    if (data_ >= 0 && ownsData_)
        close(data_);
    if (handle_ >= 0)
        close(handle_);
}

unsigned plat::detail::EntryHandle::Open(int directory, const char* name, FinalLink link)
{
    handle_ = openat(directory, name, O_PATH | O_CLOEXEC | (link == FinalLink::Followed ? 0 : O_NOFOLLOW));
    if (handle_ < 0 || fstat(handle_, &status_) != 0)
        return DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
    return 0;
}

void plat::detail::EntryHandle::Borrow(int fd, const struct stat& status)
{
    data_ = fd;
    ownsData_ = false;
    status_ = status;
}

bool plat::detail::EntryHandle::HoldsAttributes() const
{
    return S_ISREG(status_.st_mode) || S_ISDIR(status_.st_mode);
}

// The entry opened again through its own handle (the magic link of /proc names the very
// file the handle holds, whatever its name names by now): for reading, else, for a file
// its owner may not read, for writing. -1 when neither may be had.
int plat::detail::EntryHandle::Data()
{
    if (data_ >= 0 || handle_ < 0 || !HoldsAttributes())
        return data_;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", handle_);
    data_ = open(self, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (data_ < 0 && errno == EACCES && S_ISREG(status_.st_mode))
        data_ = open(self, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return data_;
}

unsigned plat::detail::EntryHandle::SetMode(mode_t mode)
{
    if ((status_.st_mode & 07777) == mode)
        return 0;
    int changed = -1;
    if (Data() >= 0) {
        changed = fchmod(data_, mode);
    } else if (handle_ >= 0) {
        // A file that its owner may neither read nor write: its mode through the handle.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", handle_);
        changed = fchmodat(AT_FDCWD, self, mode, 0);
    }
    if (changed != 0)
        return DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
    status_.st_mode = (status_.st_mode & ~mode_t(07777)) | mode;
    return 0;
}

unsigned plat::detail::EntryHandle::Read()
{
    if (S_ISLNK(status_.st_mode) || !HoldsAttributes())
        return _A_ARCH;   // a link found by a search is a file of its own; so is a FIFO
    unsigned value = ReadStoredBits(Data());
    value |= S_ISDIR(status_.st_mode) ? _A_SUBDIR : _A_ARCH;
    if (IsReadOnlyMode(status_.st_mode))
        value |= _A_RDONLY;
    return value;
}

// The extended attribute of a file without write bits can be changed by its owner only
// after giving the write bit back for the moment, so the order is: write bit, stored
// bits, then the mode that read-only asks for.
unsigned plat::detail::EntryHandle::Write(unsigned attributes)
{
    if (!HoldsAttributes())
        return (attributes & (_A_RDONLY | kStoredBits)) != 0 ? DOSERR_ACCESS_DENIED : 0;
    const bool directory = S_ISDIR(status_.st_mode);
    const bool storedChange = ReadStoredBits(Data()) != (attributes & kStoredBits);
    if (storedChange && !directory && IsReadOnlyMode(status_.st_mode)) {
        unsigned error = SetMode((status_.st_mode & 07777) | S_IWUSR);
        if (error != 0)
            return error;
    }
    if (storedChange) {
        // Opened again once the write bit is back: a file only its owner may write.
        if (data_ < 0 && Data() < 0)
            return DOSERR_ACCESS_DENIED;
        unsigned error = WriteStoredBits(data_, attributes);
        if (error != 0) {
            if (!directory)
                SetMode(ModeFor(status_.st_mode, (attributes & _A_RDONLY) != 0));
            return error;
        }
    }
    return directory ? 0 : SetMode(ModeFor(status_.st_mode, (attributes & _A_RDONLY) != 0));
}

void plat::detail::SetLastDosError(unsigned error) { lastDosError = error; }

unsigned _doserrno_last() { return lastDosError; }

// Through a final link outside a guarded tree, as DOS calls open files; below one, the
// link is an entry of its own, as a search lists it.
unsigned _dos_getfileattr(LPCSTR path, unsigned* attributes)
{
    plat::detail::WalkedPath walked;
    int error = walked.Walk(path);
    if (error != 0)
        return static_cast<unsigned>(error);
    if (!walked.dos.exists)
        return plat::detail::DosErrorFromErrno(walked.dos.missing, DOSERR_FILE_NOT_FOUND);
    plat::detail::EntryHandle entry;
    unsigned result = entry.Open(walked.directory, walked.Name(), walked.LastLink());
    if (result == 0 && attributes != nullptr)
        *attributes = entry.Read();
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
// hidden or system bit, so asking for one fails with error 5. What is set is set on the
// entry opened, through its descriptors: a name swapped for a link after it was looked
// at leads nowhere else.
unsigned _dos_setfileattr(LPCSTR path, unsigned attributes)
{
    plat::detail::WalkedPath walked;
    int error = walked.Walk(path);
    if (error != 0)
        return static_cast<unsigned>(error);
    if (!walked.dos.exists)
        return plat::detail::DosErrorFromErrno(walked.dos.missing, DOSERR_FILE_NOT_FOUND);
    plat::detail::EntryHandle entry;
    unsigned result = entry.Open(walked.directory, walked.Name(), plat::detail::FinalLink::Itself);
    return result != 0 ? result : entry.Write(attributes);
}
