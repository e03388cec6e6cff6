// The store checker: the users as the library finds them in the store, and their mailbox
// directories.
//
// A section is a user when its name, as its header spells it, is a valid user name and the
// "MailBox" of that section is a full DOS path of at most 260 characters (POSTMASTER
// without one of his own has SYSADMIN's); his canonical name is the spelling of the first
// header that names him. That is what EnumUsers and GetUserInfo make of the store.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii.h"
#include "platform/dos/prefix.h"
#include "platform/profile/ini_text.h"
#include "tools/vlmadm/check.h"
#include "tools/vlmadm/store_rules.h"

namespace vlmadm {

namespace {

bool Same(const std::string& a, const char* b)
{
    return plat::ini::EqualFolded(a, b);
}

// POSTMASTER without a mailbox of its own has SYSADMIN's, as the library documents.
bool BorrowedPair(const CheckedUser& a, const CheckedUser& b)
{
    auto borrows = [](const CheckedUser& postmaster, const CheckedUser& admin) {
        return postmaster.borrowed && Same(admin.name, kSysAdmin);
    };
    return borrows(a, b) || borrows(b, a);
}

void CheckMailboxThere(const CheckedUser& user, const HostIdentity& identity, Findings& findings)
{
    if (!identity.exists) {
        findings.push_back({FindingCode::MailboxMissing, user.line, user.section, user.mailbox,
                            "user " + user.name + ": the mailbox directory " + user.mailbox +
                                " does not exist"});
    } else if (!identity.directory) {
        findings.push_back({FindingCode::MailboxMissing, user.line, user.section, user.mailbox,
                            "user " + user.name + ": the mailbox " + user.mailbox +
                                " is a file, not a directory"});
    }
}

// The host path without its trailing slashes.
std::string Bare(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string LinkTarget(const std::string& hostPath)
{
    char target[PATH_MAX];
    const ssize_t length = readlink(hostPath.c_str(), target, sizeof target - 1);
    return length < 0 ? "?" : std::string(target, static_cast<size_t>(length));
}

// The first symbolic link on the way to a mailbox: among the components below the mailbox
// root for a mailbox that lies in it, else the mailbox itself. Its host path and its DOS
// path, or false when there is none.
bool LinkOnTheWay(const std::string& root, const std::string& rootHost, const std::string& mailbox,
                  std::string& linkHost, std::string& linkDos)
{
    std::string host;
    if (plat::DosToHost(mailbox.c_str(), host) != 0)
        return false;
    host = Bare(host);
    struct stat status {};
    if (host.size() <= rootHost.size() + 1 || host.compare(0, rootHost.size() + 1, rootHost + "/") != 0) {
        linkHost = host;
        linkDos = mailbox;
        return lstat(host.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }
    linkDos = root;
    for (size_t slash = rootHost.size() + 1; slash != std::string::npos && slash < host.size();) {
        const size_t next = host.find('/', slash);
        linkHost = host.substr(0, next);
        linkDos += host.substr(slash, next == std::string::npos ? std::string::npos : next - slash);
        if (lstat(linkHost.c_str(), &status) != 0)
            return false;   // what is not there is no link (mailbox-missing tells of it)
        if (S_ISLNK(status.st_mode))
            return true;
        linkDos += '\\';
        slash = next == std::string::npos ? next : next + 1;
    }
    return false;
}

// The entries of the mailbox root, each looked at once without following a link, by its
// host name.
using RootEntries = std::unordered_map<std::string, struct stat>;

RootEntries ListRoot(const std::string& rootHost)
{
    RootEntries entries;
    DIR* directory = opendir(rootHost.c_str());
    if (directory == nullptr)
        return entries;
    entries.reserve(1024);
    while (const struct dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        struct stat status {};
        if (name != "." && name != ".." && fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            entries.emplace(name, status);
    }
    closedir(directory);
    return entries;
}

HostIdentity IdentityOfStatus(const std::string& hostPath, const struct stat& status)
{
    HostIdentity identity;
    identity.hostPath = hostPath;
    identity.exists = true;
    identity.directory = S_ISDIR(status.st_mode);
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    return identity;
}

// Where a user's mailbox lies, and the first link on the way to it (empty for none). A
// mailbox directly in the root (the usual one) is found among the root's entries, as the
// DOS layer finds a name, and costs no look of its own; any other takes the DOS path walk.
struct MailboxPlace {
    HostIdentity identity;
    std::string linkHost;
    std::string linkDos;
};

MailboxPlace PlaceOf(const CheckedStore& store, const std::string& rootHost, const RootEntries& entries,
                     const std::string& mailbox)
{
    MailboxPlace place;
    const std::string bare = mailbox.back() == '\\' ? mailbox.substr(0, mailbox.size() - 1) : mailbox;
    const bool inRoot = bare.size() > store.root.size() && plat::ini::EqualFolded(std::string_view(bare).substr(0, store.root.size()), store.root);
    const std::string component = inRoot ? bare.substr(store.root.size()) : std::string();
    std::string found;
    if (!rootHost.empty() && !component.empty() && component.find_first_of("\\/") == std::string::npos && component != "." && component != ".." &&
        plat::MatchHostEntry(rootHost, component, found)) {
        const auto entry = entries.find(found);
        if (entry != entries.end()) {
            const std::string host = rootHost + "/" + found;
            struct stat status = entry->second;
            if (S_ISLNK(status.st_mode)) {
                place.linkHost = host;
                place.linkDos = store.root + found;
                if (stat(host.c_str(), &status) != 0) {
                    place.identity.hostPath = host;   // a link that leads nowhere
                    return place;
                }
            }
            place.identity = IdentityOfStatus(host, status);
            return place;
        }
    }
    place.identity = IdentityOf(mailbox);
    if (!LinkOnTheWay(store.root, rootHost, mailbox, place.linkHost, place.linkDos))
        place.linkHost.clear();
    return place;
}

}

void CollectUsers(CheckedStore& store, Findings& findings)
{
    // The canonical name: the spelling of the first header of the name.
    std::unordered_map<std::string, size_t> first;
    first.reserve(store.sections.size());
    std::vector<bool> collected(store.sections.size(), false);
    const std::string adminMailbox = StoreValue(store, kSysAdmin, kMailBoxKey);
    for (size_t index = 0; index < store.sections.size(); ++index) {
        const StoreSection& section = store.sections[index];
        const std::string& name = section.name;
        const size_t canonical = first.emplace(plat::AsciiUpper(name), index).first->second;
        const plat::ini::IndexedSection* keyed = store.index->FindSection(plat::ini::Trim(name));
        std::string mailbox = StoreValue(store, keyed, kMailBoxKey);
        if (!IsValidUserName(name)) {
            if (!mailbox.empty())
                findings.push_back({FindingCode::InvalidUserName, section.line, name, {}, "section [" + name + "] has a mailbox, but \"" + name + "\" is no user name (1 to 32 letters or digits): the library never takes it for a user"});
            continue;
        }
        bool borrowed = false;
        if (!IsFullMailboxPath(mailbox)) {
            if (!mailbox.empty())
                findings.push_back({FindingCode::MailboxUnusable, section.line, name, mailbox, "user " + name + ": the MailBox " + mailbox + " is no full DOS path (a drive, a colon and a backslash): the library takes it for none"});
            if (!Same(name, kPostmaster) || !IsFullMailboxPath(adminMailbox))
                continue;
            mailbox = adminMailbox;
            borrowed = true;
        }
        if (mailbox.size() > kMaxMailbox) {
            findings.push_back({FindingCode::MailboxUnusable, section.line, name, {}, "user " + name + ": the MailBox has " + std::to_string(mailbox.size()) + " characters, more than the 260 of a path: the library takes " + name + " for no user"});
            continue;
        }
        if (collected[canonical])
            continue;   // a second section of the user: duplicate-section tells of it
        collected[canonical] = true;
        store.users.push_back(CheckedUser{name, store.sections[canonical].name, std::move(mailbox), borrowed, section.line, keyed});
    }
}

void CheckMailboxes(const CheckedStore& store, Findings& findings)
{
    std::string rootHost;
    if (plat::DosToHost(store.root.c_str(), rootHost) != 0)
        rootHost.clear();
    rootHost = Bare(rootHost);
    const RootEntries entries = ListRoot(rootHost);
    IdentityMap firstUser;                       // each mailbox's first user
    std::unordered_set<std::string> linksTold;   // host paths of the links told of
    Findings shared;
    Findings links;
    for (size_t index = 0; index < store.users.size(); ++index) {
        const CheckedUser& user = store.users[index];
        const MailboxPlace place = PlaceOf(store, rootHost, entries, user.mailbox);
        if (!user.borrowed) {
            CheckMailboxThere(user, place.identity, findings);
            if (!place.linkHost.empty() && linksTold.insert(place.linkHost).second)
                links.push_back({FindingCode::MailboxLink, user.line, user.section, place.linkDos, "user " + user.name + ": the mailbox " + user.mailbox + " is reached through the symbolic link " + place.linkDos + " (to " + LinkTarget(place.linkHost) + "); a link can lead whoever follows it out of the mailbox root"});
        }
        bool added = false;
        const size_t first = firstUser.Emplace(place.identity, index, added);
        if (!added && !BorrowedPair(store.users[first], user)) {
            shared.push_back({FindingCode::MailboxShared, user.line, user.section, user.mailbox,
                              "users " + store.users[first].name + " and " + user.name +
                                  " share the mailbox directory " + user.mailbox +
                                  "; deleting either removes the other's mail"});
        }
    }
    findings.insert(findings.end(), shared.begin(), shared.end());
    // The links and the directories that no user names, in the order of their names.
    std::vector<std::string> rootLinks;
    std::vector<std::string> orphans;
    for (const auto& [name, status] : entries) {
        if (S_ISLNK(status.st_mode) && linksTold.count(rootHost + "/" + name) == 0)
            rootLinks.push_back(name);
        else if (S_ISDIR(status.st_mode) && name[0] != '.' && !firstUser.Has(IdentityOfStatus(rootHost + "/" + name, status)))
            orphans.push_back(name);
    }
    std::sort(rootLinks.begin(), rootLinks.end());
    std::sort(orphans.begin(), orphans.end());
    for (const std::string& name : rootLinks)
        links.push_back({FindingCode::MailboxLink, 0, {}, store.root + name, store.root + name + " in the mailbox root is a symbolic link (to " + LinkTarget(rootHost + "/" + name) + "); a link can lead whoever follows it out of the mailbox root"});
    findings.insert(findings.end(), links.begin(), links.end());
    for (const std::string& name : orphans)
        findings.push_back({FindingCode::MailboxOrphan, 0, {}, store.root + name + "\\", store.root + name + "\\ lies in the mailbox root, but no user has it as mailbox"});
}

}
