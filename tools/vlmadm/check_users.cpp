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

// The entries of the mailbox root, looked at without following links: the directories by
// their identity, and the links by their DOS path.
struct RootEntries {
    std::vector<std::pair<std::string, std::string>> directories;   // DOS path, identity key
    std::vector<std::pair<std::string, std::string>> links;         // DOS path, host path
};

RootEntries ListRoot(const std::string& root, const std::string& rootHost)
{
    RootEntries entries;
    DIR* directory = opendir(rootHost.c_str());
    if (directory == nullptr)
        return entries;
    while (const struct dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(status.st_mode)) {
            entries.links.emplace_back(root + name, rootHost + "/" + name);
        } else if (S_ISDIR(status.st_mode) && name[0] != '.') {
            HostIdentity identity;
            identity.exists = true;
            identity.device = status.st_dev;
            identity.inode = status.st_ino;
            entries.directories.emplace_back(root + name + "\\", IdentityKey(identity));
        }
    }
    closedir(directory);
    std::sort(entries.directories.begin(), entries.directories.end());
    std::sort(entries.links.begin(), entries.links.end());
    return entries;
}

}

void CollectUsers(CheckedStore& store, Findings& findings)
{
    // The canonical name: the spelling of the first header of the name.
    std::unordered_map<std::string, std::string> canonical;
    for (const StoreSection& section : store.sections)
        canonical.emplace(plat::AsciiUpper(section.name), section.name);
    const std::string adminMailbox = StoreValue(store, kSysAdmin, kMailBoxKey);
    std::unordered_set<std::string> collected;
    for (const StoreSection& section : store.sections) {
        const std::string& name = section.name;
        std::string mailbox = StoreValue(store, name, kMailBoxKey);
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
        CheckedUser user;
        user.section = name;
        user.name = canonical[plat::AsciiUpper(name)];
        user.mailbox = mailbox;
        user.borrowed = borrowed;
        user.line = section.line;
        if (collected.insert(plat::AsciiUpper(user.name)).second)
            store.users.push_back(std::move(user));
    }
}

void CheckMailboxes(const CheckedStore& store, Findings& findings)
{
    std::string rootHost;
    if (plat::DosToHost(store.root.c_str(), rootHost) != 0)
        rootHost.clear();
    rootHost = Bare(rootHost);
    std::unordered_map<std::string, size_t> firstUser;   // identity key: the first user with it
    std::unordered_set<std::string> linksTold;           // host paths of the links told of
    Findings shared;
    Findings links;
    for (size_t index = 0; index < store.users.size(); ++index) {
        const CheckedUser& user = store.users[index];
        const HostIdentity identity = IdentityOf(user.mailbox);
        if (!user.borrowed) {
            CheckMailboxThere(user, identity, findings);
            std::string linkHost;
            std::string linkDos;
            if (LinkOnTheWay(store.root, rootHost, user.mailbox, linkHost, linkDos) && linksTold.insert(linkHost).second)
                links.push_back({FindingCode::MailboxLink, user.line, user.section, linkDos, "user " + user.name + ": the mailbox " + user.mailbox + " is reached through the symbolic link " + linkDos + " (to " + LinkTarget(linkHost) + "); a link can lead whoever follows it out of the mailbox root"});
        }
        const auto [first, added] = firstUser.emplace(IdentityKey(identity), index);
        if (!added && !BorrowedPair(store.users[first->second], user)) {
            shared.push_back({FindingCode::MailboxShared, user.line, user.section, user.mailbox,
                              "users " + store.users[first->second].name + " and " + user.name +
                                  " share the mailbox directory " + user.mailbox +
                                  "; deleting either removes the other's mail"});
        }
    }
    findings.insert(findings.end(), shared.begin(), shared.end());
    const RootEntries entries = ListRoot(store.root, rootHost);
    for (const auto& [dos, host] : entries.links) {
        if (linksTold.insert(host).second)
            links.push_back({FindingCode::MailboxLink, 0, {}, dos, dos + " in the mailbox root is a symbolic link (to " + LinkTarget(host) + "); a link can lead whoever follows it out of the mailbox root"});
    }
    findings.insert(findings.end(), links.begin(), links.end());
    for (const auto& [dos, key] : entries.directories) {
        if (firstUser.count(key) == 0)
            findings.push_back({FindingCode::MailboxOrphan, 0, {}, dos, dos + " lies in the mailbox root, but no user has it as mailbox"});
    }
}

}
