// The security store file: keyed reads and writes through the profile functions, the line
// reader and the section headers of the scans, and the attributes the file carries between
// the library's accesses.
//
// Every write of the store is one locked read-modify-write and one atomic replacement of
// the file (WriteStoreKeys): all the keys that one change of a user's section writes go in
// together, so that a program killed at any moment leaves the section wholly old or wholly
// new, never a user with a mailbox and without the password written for it. The file keeps
// its read-only and hidden attributes throughout: the write goes through them, and the
// copy that takes the file's place has them before it holds a byte.
#include <sys/stat.h>

#include <cstring>

#include "platform/bounded_copy.h"
#include "platform/dos/plain_file.h"
#include "platform/profile/profile_host.h"
#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

inline constexpr unsigned kProtected = _A_RDONLY | _A_HIDDEN;
inline constexpr unsigned kKeptBits = _A_RDONLY | _A_HIDDEN | _A_SYSTEM;

bool HaveStore()
{
    return StorePath()[0] != '\0';
}

// The file as it was when its attributes were last found to be read-only and hidden. Every
// change of attributes touches the change time, so while it stays, so do they.
struct ProtectedFile {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;   // read-only lives in the write bits
    struct timespec changed = {};
    bool known = false;
};

ProtectedFile& LastProtected()
{
    static ProtectedFile file;
    return file;
}

bool SameFile(const ProtectedFile& file, const struct stat& status)
{
    return file.known && file.device == status.st_dev && file.inode == status.st_ino && file.mode == status.st_mode && file.changed.tv_sec == status.st_ctim.tv_sec && file.changed.tv_nsec == status.st_ctim.tv_nsec;
}

void RememberProtected(const struct stat& status)
{
    ProtectedFile& last = LastProtected();
    last.known = true;
    last.device = status.st_dev;
    last.inode = status.st_ino;
    last.mode = status.st_mode;
    last.changed = status.st_ctim;
}

// Whether the store as looked at in this call is the file last found protected.
bool KnownProtected()
{
    struct stat status;
    return StatStore(&status) && SameFile(LastProtected(), status);
}

// After an access the store must carry read-only and hidden again; they are set only when a
// person or another program took them away (or the file is new), since neither a read nor
// a write of the library's own lifts them.
void KeepStoreProtected()
{
    struct stat status;
    if (!StatStore(&status))
        return;   // no file yet
    ProtectedFile& last = LastProtected();
    if (SameFile(last, status))
        return;
    unsigned attributes = 0;
    if (_dos_getfileattr(StorePath(), &attributes) != 0)
        return;
    if ((attributes & kKeptBits) != kProtected) {
        _dos_setfileattr(StorePath(), kProtected);
        ForgetStoreLook();
    }
    if (StatStore(&status))
        RememberProtected(status);
}

}

// Returns the number of characters placed in the buffer; without a store, the default. A
// store that cannot serve (StoreUnreadable) reads as a missing one.
int ReadStoreKey(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    if (defaultValue == nullptr)
        defaultValue = "";
    if (!HaveStore()) {
        return static_cast<int>(plat::CopyTruncated(buffer, static_cast<size_t>(size), defaultValue));
    }
    const std::shared_ptr<const plat::ini::ProfileIndex> parse = CurrentStoreParse();
    int count = plat::profile::ReadIndexString(parse.get(), section, key, defaultValue, buffer, size);
    KeepStoreProtected();
    return count;
}

// Nonzero on success; 0 without a store, or when the store cannot serve (StoreUnreadable):
// a section written behind random bytes would make the file read as a store that holds only
// that section, and so one without a SYSADMIN. The rule is checked once more on the version
// that the write locks.
BOOL WriteStoreKeys(LPCSTR section, const plat::ProfileKeyChange* changes, int count)
{
    if (!HaveStore() || StoreUnreadable())
        return FALSE;
    const plat::ProfileWriteRules rules{plat::ProfileLinks::Refuse, plat::ProfileReadOnly::WriteThrough,
                                        plat::ProfileContent::SettingsOnly};
    // The file that takes the store's place carries its attributes: a store known to be
    // protected before the write is protected after it, and is not looked at again.
    const bool wasProtected = KnownProtected();
    BOOL written = plat::WritePrivateProfileKeys(section, changes, count, StorePath(), rules);
    ForgetStoreLook();   // the file was replaced
    struct stat status;
    if (written && wasProtected && StatStore(&status))
        RememberProtected(status);
    else
        KeepStoreProtected();
    return written;
}

// No value removes the key, no key the section.
BOOL WriteStoreKey(LPCSTR section, LPCSTR key, LPCSTR value)
{
    const plat::ProfileKeyChange change{key, value};
    return WriteStoreKeys(section, &change, 1);
}

// A line is everything up to and including its line feed; a longer one comes in pieces of
// size - 1 bytes, each of which the scans take as a line of its own.
LPSTR ReadStoreLine(HFILE file, LPSTR buffer, int size)
{
    if (buffer == nullptr || size < 2)
        return nullptr;
    LONG start = _llseek(file, 0, 1);
    if (start < 0)
        return nullptr;
    UINT wanted = static_cast<UINT>(size - 1 > 0xFFFE ? 0xFFFE : size - 1);
    UINT count = _lread(file, buffer, wanted);
    if (count == 0 || count == static_cast<UINT>(HFILE_ERROR))
        return nullptr;
    const void* feed = std::memchr(buffer, '\n', count);
    UINT length = feed == nullptr ? count
                                  : static_cast<UINT>(static_cast<const char*>(feed) - buffer + 1);
    buffer[length] = '\0';
    if (length < count)
        _llseek(file, start + static_cast<LONG>(length), 0);
    return buffer;
}

// White space as the scans skip it before a header: space, tab, LF, VT, FF and CR.
bool SectionHeaderName(LPCSTR line, LPSTR name, int size)
{
    if (line == nullptr || name == nullptr || size <= 0)
        return false;
    while (*line != '\0' && std::strchr(" \t\n\v\f\r", *line) != nullptr)
        ++line;
    if (*line != '[')
        return false;
    const char* close = std::strchr(line + 1, ']');
    if (close == nullptr)
        return false;
    size_t length = static_cast<size_t>(close - (line + 1));
    if (length > static_cast<size_t>(size - 1))
        length = static_cast<size_t>(size - 1);
    std::memcpy(name, line + 1, length);
    name[length] = '\0';
    return true;
}

// The scans leave the attributes alone: reading needs no write access. The store is
// opened as a regular file reached without a link, or not at all; a store that cannot
// serve (StoreUnreadable) is not opened, as a missing one cannot be.
HFILE OpenStoreForScan()
{
    if (!HaveStore() || StoreUnreadable())
        return HFILE_ERROR;
    OFSTRUCT info;
    return plat::OpenPlainFile(StorePath(), &info, OF_READ);
}

}
