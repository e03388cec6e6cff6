// The store checker behind "vlmadm check": what it looks at, and what it can find.
//
// It reads the store as the library and the platform read it, never by a parser of its
// own: the lines and sections as the platform's INI reader classifies them, the users
// as the library's exports report them (EnumUsers, GetUserInfo, GetMailboxDir), and
// the files and directories through the platform's DOS file layer. Each kind of finding
// has a stable code, which scripts may rely on; the messages are for people.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile/ini_index.h"
#include "tools/vlmadm/api.h"

namespace vlmadm {

enum class FindingCode {
    NotASetting,          // a line that is no section, key, comment or blank line
    DuplicateSection,     // a section whose name an earlier one has
    InvalidUserName,      // a section with a mailbox whose name is no user name
    MailboxMissing,       // a user's mailbox directory is not there
    MailboxOrphan,        // a directory of the mailbox root that no user names
    MailboxShared,        // two users with one mailbox directory
    ProfileMissing,       // "Profile" names a file that is not there
    DataFileMissing,      // a profile key names a data file that is not there
    RightsPathNotPlain,   // a rights entry whose path is not in plain form
    StoreAttributes,      // the store is not read-only and hidden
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

// A section header as the platform's reader finds it.
struct StoreSection {
    std::string name;   // trimmed, as the header spells it
    unsigned line;      // its line
};

// A user as the library reports it.
struct CheckedUser {
    std::string section;     // the section name EnumUsers gave
    std::string name;        // the canonical name
    std::string mailbox;     // the mailbox directory, DOS path
    bool borrowed = false;   // POSTMASTER without a mailbox of its own, using SYSADMIN's
    unsigned line = 0;       // line of its section header
};

// What the checker looks at, gathered once.
struct CheckedStore {
    std::string root;                                       // mailbox root, DOS path
    std::string storePath;                                  // the store, DOS path
    std::string text;                                       // the store's bytes
    std::shared_ptr<const plat::ini::ProfileIndex> index;   // their parse
    std::vector<StoreSection> sections;                     // every header, in file order
    std::vector<uint32_t> lineStarts;                       // where each line begins
    std::vector<CheckedUser> users;                         // each user once
};

// The value of `key` in the first section called `section` (as the library reads it),
// or empty.
std::string StoreValue(const CheckedStore& store, const std::string& section, const char* key);

// The line of the first header of `section`, or 0.
unsigned SectionLine(const CheckedStore& store, const std::string& section);

// The line that holds byte `offset` of the store (1 = first).
unsigned LineAt(const CheckedStore& store, uint32_t offset);

// Finds the mailbox root and reads the store. False, with `problem` saying why, when
// there is nothing to look at.
bool ReadStore(const Api& api, CheckedStore& store, std::string& problem);

// Lines that are no settings, and sections that repeat an earlier one.
void CheckLines(CheckedStore& store, Findings& findings);

// Collects the users through the library; sections with a mailbox but an invalid name.
// False when the library cannot enumerate the store.
bool CollectUsers(const Api& api, CheckedStore& store, Findings& findings, std::string& problem);

// Missing, shared and orphaned mailbox directories.
void CheckMailboxes(const CheckedStore& store, Findings& findings);

// "Profile" values and the data files that profile keys name.
void CheckProfiles(const CheckedStore& store, Findings& findings);

// Rights entries whose path is not in the plain form that the library looks up.
void CheckRights(const CheckedStore& store, Findings& findings);

// The store's attributes as they were found, before anything read the store through the
// library (whose reads put read-only and hidden back whenever they are missing).
struct FoundAttributes {
    bool known = false;        // the attributes could be read
    unsigned attributes = 0;   // DOS attributes
};
FoundAttributes LookAtAttributes(const CheckedStore& store);

// Reports attributes other than read-only and hidden. With `repair` they are set; without
// it the store is left with the attributes it was found with, so that a check changes
// nothing.
void CheckAttributes(const CheckedStore& store, const FoundAttributes& found, bool repair,
                     Findings& findings);

// A file's identity on the host, for telling whether two DOS paths name one directory.
struct HostIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string hostPath;   // the host path, also when nothing is there
    bool operator==(const HostIdentity& other) const;
};
HostIdentity IdentityOf(const std::string& dosPath);

}
