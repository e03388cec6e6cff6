// The security store file: keyed reads and writes through the profile functions, and the
// attributes the file carries between the library's accesses.
//
// Every write of the store is one locked read-modify-write and one atomic replacement of
// the file (WriteStoreKeys): all the keys that one change of a user's section writes go in
// together, so that a program killed at any moment leaves the section wholly old or wholly
// new, never a user with a mailbox and without the password written for it. The file keeps
// its read-only and hidden attributes throughout: the write goes through them, and the
// copy that takes the file's place has them before it holds a byte.
#include <sys/stat.h>

#include "platform/bounded_copy.h"
#include "platform/profile/ini_text.h"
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

// Whether none of the texts of a batch holds a byte that no settings file holds.
bool KeepsSettings(LPCSTR section, const plat::ProfileKeyChange* changes, int count)
{
    auto settles = [](LPCSTR text) { return text == nullptr || plat::ini::HoldsSettings(text); };
    if (!settles(section))
        return false;
    for (int index = 0; index < count; ++index) {
        if (!settles(changes[index].key) || !settles(changes[index].value))
            return false;
    }
    return true;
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
// that the write locks. A change that would bring a byte that no settings file holds is
// refused too: one such byte makes the whole store one that cannot serve, and a user's own
// "RealName" must not do that to everyone's store.
BOOL WriteStoreKeys(LPCSTR section, const plat::ProfileKeyChange* changes, int count)
{
    if (!HaveStore() || StoreUnreadable() || !KeepsSettings(section, changes, count))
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

}
