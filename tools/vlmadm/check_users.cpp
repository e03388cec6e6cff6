// The store checker: the users as the library reports them, and their mailbox directories.
#include <cstring>

#include "platform/dos/dosfile.h"
#include "platform/profile/ini_text.h"
#include "tools/vlmadm/check.h"
#include "tools/vlmadm/record_text.h"

namespace vlmadm {

namespace {

// Asks the library which users the store holds and compares their mailboxes with the directories
// on disk. CollectUsers gathers the section names first, then asks for each one's user record and
// fills store.users, which CheckMailboxes goes through. The store must have been read and its
// lines checked before, since section values and line numbers come from there.
constexpr const char* kPostmaster = "POSTMASTER";
constexpr const char* kSysAdmin = "SYSADMIN";

// Points at a local vector of CollectUsers and is set only while EnumUsers runs, so one collection
// can be under way at a time.
std::vector<std::string>* gSectionNames = nullptr;   // where CollectSection collects

// A callback of the library: no exception may leave it, so a failed allocation stops the walk.
uint16_t CollectSection(const char* sectionName, uint32_t)
{
    try {
        gSectionNames->push_back(sectionName);
        return 1;
    } catch (...) {
        return 0;
    }
}

bool Same(const std::string& a, const char* b)
{
    return plat::ini::EqualFolded(a, b);
}

// Keeps the first entry for a name, compared without regard to case. A user listed twice would
// otherwise be reported as sharing a mailbox with himself.
bool AlreadyCollected(const CheckedStore& store, const std::string& name)
{
    for (const CheckedUser& user : store.users) {
        if (plat::ini::EqualFolded(user.name, name))
            return true;
    }
    return false;
}

// POSTMASTER without a mailbox of its own has SYSADMIN's, as the library documents.
bool BorrowedPair(const CheckedUser& a, const CheckedUser& b)
{
    // The relation has a direction, and either user may come first in the list, so it is tried
    // both ways. A third user in the same directory is no such pair and is still reported.
    auto borrows = [](const CheckedUser& postmaster, const CheckedUser& admin) {
        return postmaster.borrowed && Same(admin.name, kSysAdmin);
    };
    return borrows(a, b) || borrows(b, a);
}

void CheckMailboxThere(const CheckedUser& user, Findings& findings)
{
    unsigned attributes = 0;
    // A missing path and a path that is a plain file get the same code; only the message tells
    // them apart.
    if (_dos_getfileattr(user.mailbox.c_str(), &attributes) != 0) {
        findings.push_back({FindingCode::MailboxMissing, user.line, user.section, user.mailbox,
                            "user " + user.name + ": the mailbox directory " + user.mailbox +
                                " does not exist"});
    } else if ((attributes & _A_SUBDIR) == 0) {
        findings.push_back({FindingCode::MailboxMissing, user.line, user.section, user.mailbox,
                            "user " + user.name + ": the mailbox " + user.mailbox +
                                " is a file, not a directory"});
    }
}

// Every directory directly below the mailbox root, as DOS paths with a backslash.
std::vector<std::string> RootDirectories(const std::string& root)
{
    std::vector<std::string> directories;
    find_t entry{};
    const std::string pattern = root + "*.*";
    // The attribute mask adds directories, hidden and system entries to the ordinary files instead
    // of selecting directories, so the loop has to filter. The test for a leading dot drops "."
    // and "..", and other names that begin with a dot.
    for (unsigned result = _dos_findfirst(pattern.c_str(), _A_SUBDIR | _A_HIDDEN | _A_SYSTEM, &entry);
         result == 0; result = _dos_findnext(&entry)) {
        if ((entry.attrib & _A_SUBDIR) == 0 || entry.name[0] == '.')
            continue;
        directories.push_back(root + entry.name + "\\");
    }
    _dos_findclose(&entry);
    return directories;
}

}

bool CollectUsers(const Api& api, CheckedStore& store, Findings& findings, std::string& problem)
{
    std::vector<std::string> names;
    gSectionNames = &names;
    const uint16_t code = api.EnumUsers(CollectSection, 0);
    // Cleared at once, on failure too, so that no pointer to the local vector outlives this call.
    gSectionNames = nullptr;
    if (code != VLM_OK) {
        problem = "the library cannot enumerate the store " + store.storePath;
        return false;
    }
    for (const std::string& section : names) {
        VLM_USERINFO info{};
        const uint16_t found = api.GetUserInfo(section.c_str(), &info, sizeof info);
        // This code means the store itself could not be read and ends the whole collection. Other
        // failures concern one section and are judged by its MailBox value.
        if (found == VLM_ERR_WRITE) {
            problem = "the library cannot read the store " + store.storePath;
            return false;
        }
        if (found != VLM_OK) {
            if (StoreValue(store, section, "MailBox").empty())
                continue;   // a section of settings, not a user
            findings.push_back({FindingCode::InvalidUserName, SectionLine(store, section), section, {}, "section [" + section + "] has a mailbox, but \"" + section + "\" is no user name (1 to 32 letters or digits): the "
                                                                                                                                                                      "library never takes it for a user"});
            continue;
        }
        CheckedUser user;
        user.section = section;
        user.name = FieldText(info.Name, sizeof info.Name);
        user.mailbox = FieldText(info.MailBox, sizeof info.MailBox);
        // The record may already hold the mailbox of SYSADMIN, so only the store's own value shows
        // whether POSTMASTER has one.
        user.borrowed = Same(user.name, kPostmaster) && StoreValue(store, section, "MailBox").empty();
        user.line = SectionLine(store, section);
        if (!AlreadyCollected(store, user.name))
            store.users.push_back(std::move(user));
    }
    return true;
}

void CheckMailboxes(const CheckedStore& store, Findings& findings)
{
    std::vector<HostIdentity> identities;
    for (const CheckedUser& user : store.users) {
        // A borrowed mailbox is judged under its owner, which avoids a second finding for the same
        // directory.
        if (!user.borrowed)
            CheckMailboxThere(user, findings);
        // Pushed for borrowed mailboxes too: the loops below use one index for both identities and
        // store.users.
        identities.push_back(IdentityOf(user.mailbox));
    }
    for (size_t later = 0; later < store.users.size(); ++later) {
        for (size_t earlier = 0; earlier < later; ++earlier) {
            const CheckedUser& a = store.users[earlier];
            const CheckedUser& b = store.users[later];
            if (!(identities[earlier] == identities[later]) || BorrowedPair(a, b))
                continue;
            findings.push_back({FindingCode::MailboxShared, b.line, b.section, b.mailbox,
                                "users " + a.name + " and " + b.name +
                                    " share the mailbox directory " + b.mailbox +
                                    "; deleting either removes the other's mail"});
            // One finding for each later user is enough. If users 0, 1 and 2 share a directory, 1
            // and 2 are each reported against 0, and 2 is not reported against 1.
            break;
        }
    }
    for (const std::string& directory : RootDirectories(store.root)) {
        // Compared by identity and not by name, so a mailbox written in another spelling still
        // claims its directory.
        const HostIdentity identity = IdentityOf(directory);
        bool named = false;
        for (const HostIdentity& mailbox : identities)
            named = named || mailbox == identity;
        if (!named) {
            findings.push_back({FindingCode::MailboxOrphan, 0, {}, directory, directory + " lies in the mailbox root, but no user has it as "
                                                                                          "mailbox"});
        }
    }
}

}
