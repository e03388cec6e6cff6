// The security store as one call of the library sees it: the file looked at once, its
// parse, and its section headers as a line scan finds them.
//
// Within one call of the library the store is looked at once: as on the system's
// original platform, nothing else runs while an export does its work, except inside a
// callback into the application or while a dialog waits (which begins a new epoch of the
// lock). So the look (where the file is on the host and its device, inode, size and
// modification time) is kept for the lock's epoch, and dropped by every write of the
// library's own, by every write or flush of the profile functions, and after every
// callback that may have changed the store. Every keyed read of the call is answered
// from the parse of the version looked at, so that a search through 10,000 users costs
// one look at the file, not one a section.
//
// The store is a regular file reached without a symbolic link: a name that is a link, or
// names anything else, is not read (and not written, see store_file.cpp). In a mailbox
// root that others may write, a link planted under the store's name would otherwise make
// an administrator's program read, or replace, a file of its own choosing.
//
// The scans that the library's operations are written in read the store from its top
// again and again: after every callback of an enumeration, and once more for every
// canonical name. Kept naively that makes a search through the users grow with the square
// of their number. The headers are therefore gathered once, from the text of the parse and
// by the very lines that the keyed reads take (plat::ini::LineReader: a byte-order mark
// and CR-only line ends read alike for both), and kept while the file's identity stays.
// These are caches of the file, not library state: they may be dropped at any moment, and
// they are used with the lock held.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/profile/ini_index.h"
#include "platform/types.h"

namespace vlm {

// A section name as a scan hands it on: the longest that a name buffer of the scans holds.
inline constexpr int kStoreNameRoom = 256;

struct StoreHeader {
    std::string name;   // section name exactly as the header spells it (plat::ini::HeaderText)
    int occurrence;     // how many earlier headers have exactly this name
};

class StoreIndex {
public:
    // Headers in file order.
    const std::vector<StoreHeader>& Headers() const { return headers_; }
    // Position of the first header whose name equals `name` with ASCII letters folded; -1.
    int FindFolded(const char* name) const;
    // Position of the header with exactly this name and occurrence; -1 when there is none.
    int FindExact(const std::string& name, int occurrence) const;
    // Changes each time the headers are gathered again.
    uint64_t Generation() const { return generation_; }
    // For each header, in the same order, the "Uid" that a keyed read of its section gives,
    // as ParseIdentifier reads it; kNoUserId for a header that names no valid user. Built on
    // first use, for FindUserById, which would otherwise read a key of every section.
    const std::vector<DWORD>& UserIds() const;

    static constexpr DWORD kNoUserId = 0xFFFFFFFF;

private:
    friend class StoreIndexKeeper;
    std::vector<StoreHeader> headers_;
    std::shared_ptr<const plat::ini::ProfileIndex> parse_;   // the parse the headers came from
    mutable std::unordered_map<std::string, int> folded_;    // built on first FindFolded
    mutable bool foldedBuilt_ = false;
    mutable std::vector<DWORD> userIds_;   // built on first UserIds
    mutable bool userIdsBuilt_ = false;
    uint64_t generation_ = 0;
};

// The headers of the store as it is now; nullptr when no store is configured or the file
// cannot be read. The pointer is good until the next call (or a change of the store path).
const StoreIndex* CurrentStoreIndex();

// The parse of the store as looked at in this call; null when no store is configured, the
// file is missing, or it cannot serve (StoreUnreadable). Held, it stays valid (and
// unchanged) whatever happens to the file meanwhile.
std::shared_ptr<const plat::ini::ProfileIndex> CurrentStoreParse();

// Forgets the kept headers and the look (a new store path, or a fresh library state).
void ForgetStoreIndex();

// The status of the store file on the host, its name not followed; false when there is no
// store file, or it cannot serve (StoreUnreadable), which is then left as it is. The host path is found once for each
// store path and found again when it no longer leads to a file.
bool StatStore(struct stat* status);
// Whether a file is there under the store's name that cannot serve as the store: a
// symbolic link or no regular file, a file that cannot be read, or one that holds bytes
// that no settings file holds (StoreDamage::NulBytes, ::ControlBytes). Keyed reads then
// give their defaults and the scans find nothing, as for a missing store; unlike a missing
// store, it is not written, and it tells nobody that there is no SYSADMIN.
bool StoreUnreadable();
// Whether, of those, the store could not be looked at or read in this call at all: the look
// at it, at a directory on the way or the read failed otherwise than with "not there" (a
// server out of reach, no permission, an I/O error), also after the attempts that a file
// being replaced by another workstation gets (platform/dos/stale.h). Unlike a damaged
// store, such a store may hold anyone: the operations that would answer "no such user" for
// it answer that the store cannot be opened (12) instead.
bool StoreOutOfReach();

// What a store that is there holds that the library never writes: the first damage found,
// in this order. The first two make the store one that cannot serve (StoreUnreadable); with
// the others it is read as it is. Whatever the damage, the store is not taken for one
// without an administrator (NoAdministratorYet): what it lost may have been SYSADMIN.
enum class StoreDamage : uint8_t {
    None,
    NulBytes,               // NUL bytes: blocks that a crash left zeroed, or no store at all
    ControlBytes,           // other bytes that no settings file holds (plat::ini::IsForeignByte)
    AdminPasswordMissing,   // SYSADMIN's section cut short: no Password key, and more (or
                            // less) than the store-wide SingleUserName
    BadStoredPassword,      // a Password value that is neither empty nor 64 letters A to P
};
// The damage of the store as looked at in this call; None without a store, or for one
// that is missing or could not be read.
StoreDamage CurrentStoreDamage();
// The damage of a parse of the store, judged by the keyed reads' view of it (the first
// section of a name, its first key of a name, quotes removed).
StoreDamage FindStoreDamage(const plat::ini::ProfileIndex& parse);
void ForgetStoreLook();

// What lies under a store path that is not (yet) the library's own, without looking at the
// library's store: nothing, a store that can be read, or one that cannot serve (as for
// StoreUnreadable; also a path on no mapped drive).
enum class StoreFound { Missing,
                        Readable,
                        Unreadable };
StoreFound LookAtStoreFile(LPCSTR dosPath);

}
