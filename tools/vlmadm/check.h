// The store checker behind "vlmadm check": what it looks at, and what it can find.
//
// It reads the store once, as one version of the file (a snapshot): opened without
// following a link and without waiting (O_NONBLOCK), refused unless it is a regular file,
// and parsed by the platform's INI reader, whose lines the library's scans and keyed reads
// take too. Who the users are it decides from that parse by the library's rules
// (store_rules.h), not by asking the library, which would read whatever the store has
// become by then: a check while others add and delete users would mix versions. The
// files and directories are looked at through the host and the platform's DOS file layer,
// never opened in a way that waits. The check is linear in the users. Each kind of finding
// has a stable code, which scripts may rely on; the messages are for people.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/profile/ini_index.h"
#include "platform/profile/profile_io.h"
#include "tools/vlmadm/api.h"

namespace vlmadm {

enum class FindingCode {
    NulBytes,               // NUL bytes in the store: it cannot serve
    ControlBytes,           // other bytes that no settings file holds: it cannot serve
    AdminPasswordMissing,   // SYSADMIN's section cut short before its Password
    BadStoredPassword,      // a Password value that is no stored form
    NotASetting,            // a line that is no section, key, comment or blank line
    DuplicateSection,       // a section whose name an earlier one has
    InvalidUserName,        // a section with a mailbox whose name is no user name
    MailboxUnusable,        // a user's MailBox that is no full path, or too long
    MailboxMissing,         // a user's mailbox directory is not there
    MailboxLink,            // a mailbox, or an entry of the root, that is a symbolic link
    MailboxOrphan,          // a directory of the mailbox root that no user names
    MailboxShared,          // two users with one mailbox directory
    ProfileMissing,         // "Profile" names a file that is not there, or no regular file
    DataFileMissing,        // a profile key names a data file that is not there
    RightsPathNotPlain,     // a rights entry whose path is not in plain form
    StoreAttributes,        // the store is not read-only and hidden
};

// The stable code of a finding, as printed: "duplicate-section".
const char* CodeName(FindingCode code);

// Its texts are in the store's code page, since they quote the store.
struct Finding {
    FindingCode code;
    unsigned line = 0;       // line of the store it concerns (1 = first), 0 for none
    std::string section;     // the section concerned, or empty
    std::string path;        // the DOS path concerned, or empty
    std::string message;     // what is wrong and what it means, for a person
    bool repaired = false;   // set right by --repair-attributes
};

using Findings = std::vector<Finding>;

// A section header as the library's scans take it.
struct StoreSection {
    std::string name;   // as the header spells it, untrimmed (plat::ini::HeaderText)
    unsigned line;      // its line
};

// A user as the library finds him in the store.
struct CheckedUser {
    std::string section;                                // the section's name as its header spells it
    std::string name;                                   // the canonical name
    std::string mailbox;                                // the mailbox directory, DOS path
    bool borrowed = false;                              // POSTMASTER without a mailbox of its own, using SYSADMIN's
    unsigned line = 0;                                  // line of its section header
    const plat::ini::IndexedSection* keyed = nullptr;   // the section the keyed reads find
};

// What the checker looks at, gathered once.
struct CheckedStore {
    std::string root;                                       // mailbox root, DOS path
    std::string storePath;                                  // the store, DOS path
    std::string hostPath;                                   // the store on the host
    plat::profile::FileIdentity version;                    // of the bytes read: while the file
                                                            // is still this one, nobody changed it
    std::shared_ptr<const plat::ini::ProfileIndex> index;   // their parse
    std::vector<StoreSection> sections;                     // every header, in file order
    std::vector<uint32_t> firstOfName;                      // for each, the first section of its
                                                            // name, which the keyed reads take
    std::vector<uint32_t> lineStarts;                       // where each line begins
    std::vector<CheckedUser> users;                         // each user once
    bool damagedBytes = false;                              // NUL or control bytes: the library reads nobody
};

// The text of the store as read.
inline std::string_view TextOf(const CheckedStore& store)
{
    return store.index->WholeText();
}

// The value of `key` in the first section called `section` (as the library reads it),
// or empty; the same in a section found so.
std::string StoreValue(const CheckedStore& store, const std::string& section, const char* key);
std::string StoreValue(const CheckedStore& store, const plat::ini::IndexedSection* section, const char* key);

// The line that holds byte `offset` of the store (1 = first).
unsigned LineAt(const CheckedStore& store, uint32_t offset);

// Finds the mailbox root and reads the store. False, with `problem` saying why, when
// there is nothing to look at.
bool ReadStore(const Api& api, CheckedStore& store, std::string& problem);

// What vlmadm finds at the store's name when the library says that it cannot read it: a
// link, no regular file, a file that cannot be opened (and why), bytes that no settings
// file holds; empty when it finds a store that can be read.
std::string WhyStoreCannotBeRead(const Api& api);

// Whether the store on the host is still the version that was read.
bool StoreUnchanged(const CheckedStore& store);

// What makes the store damaged (NUL and control bytes, SYSADMIN cut short, a bad stored
// form), lines that are no settings, and sections that repeat an earlier one.
void CheckLines(CheckedStore& store, Findings& findings);

// Collects the users by the library's rules; sections with a mailbox but an invalid name,
// and users whose mailbox the library cannot take.
void CollectUsers(CheckedStore& store, Findings& findings);

// Missing, shared and orphaned mailbox directories, and links among them.
void CheckMailboxes(const CheckedStore& store, Findings& findings);

// "Profile" values and the data files that profile keys name.
void CheckProfiles(const CheckedStore& store, Findings& findings);

// Rights entries whose path is not in the plain form that the library looks up.
void CheckRights(const CheckedStore& store, Findings& findings);

// The store's attributes as they were found.
struct FoundAttributes {
    bool known = false;        // the attributes could be read
    unsigned attributes = 0;   // DOS attributes
};
FoundAttributes LookAtAttributes(const CheckedStore& store);

// Reports attributes other than read-only and hidden. With `repair` they are set; without
// it nothing is changed.
void CheckAttributes(const CheckedStore& store, const FoundAttributes& found, bool repair,
                     Findings& findings);

// A file's identity on the host, for telling whether two DOS paths name one directory.
struct HostIdentity {
    bool exists = false;
    bool directory = false;   // what is there is a directory (reached through links)
    dev_t device = 0;
    ino_t inode = 0;
    std::string hostPath;   // the host path, also when nothing is there
    bool operator==(const HostIdentity& other) const;
};
HostIdentity IdentityOf(const std::string& dosPath);

// The identities of files, each with the first value given for it.
class IdentityMap {
public:
    // For about `expected` identities.
    explicit IdentityMap(size_t expected) { files_.reserve(expected); }
    // Adds the identity with `value` unless it is there; the value it has.
    size_t Emplace(const HostIdentity& identity, size_t value, bool& added);
    // The value of the identity; false when it is not there.
    bool Find(const HostIdentity& identity, size_t& value) const;
    bool Empty() const { return files_.empty() && missing_.empty(); }

private:
    struct FileKey {
        dev_t device;
        ino_t inode;
        bool operator==(const FileKey&) const = default;
    };
    struct FileKeyHash {
        size_t operator()(const FileKey& key) const { return std::hash<uint64_t>()(static_cast<uint64_t>(key.inode) * 31u + static_cast<uint64_t>(key.device)); }
    };
    std::unordered_map<FileKey, size_t, FileKeyHash> files_;   // what is there, by device and inode
    std::unordered_map<std::string, size_t> missing_;          // what is not, by its host path
};

}
