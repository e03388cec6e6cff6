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
#include "platform/profile/ini_index.h"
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
    // The relation has a direction, and either user may come first in the list, so it is tried
    // both ways. A third user in the same directory is no such pair and is still reported.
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

// The entries of the mailbox root, as its directory lists them (a link not followed): each
// by what the directory tells of it (its type and inode), looked at only where the file
// system tells nothing. A root holds a directory for every user, so they are kept in one
// array, found by name through a table of their places: one or two reads of memory a look.
class RootTable {
public:
    struct Entry {
        std::string name;   // as the host spells it
        mode_t type;        // S_IFDIR, S_IFLNK, ...
        dev_t device;
        ino_t inode;
        long user = -1;   // the first user whose mailbox it is, or -1
    };

    // Lists the root; `expected` is about how many entries it holds (one a user).
    void List(const std::string& rootHost, size_t expected);
    Entry* Find(std::string_view name);
    std::vector<Entry>& Entries() { return entries_; }

private:
    size_t Slot(std::string_view name) const { return std::hash<std::string_view>()(name) & (slots_.size() - 1); }

    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;   // a power of two, at least twice the entries: a place plus 1, or 0
};

mode_t TypeOf(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return S_IFDIR;
    case DT_LNK:
        return S_IFLNK;
    case DT_REG:
        return S_IFREG;
    default:
        return 0;   // to be looked at
    }
}

void RootTable::List(const std::string& rootHost, size_t expected)
{
    DIR* directory = opendir(rootHost.c_str());
    struct stat root {};
    if (directory == nullptr)
        return;
    if (fstat(dirfd(directory), &root) != 0) {
        closedir(directory);
        return;
    }
    entries_.reserve(expected + 64);
    while (const struct dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        Entry found{std::string(name), TypeOf(entry->d_type), root.st_dev, entry->d_ino};
        if (found.type == 0 || found.inode == 0) {
            struct stat status {};
            if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            found.type = status.st_mode & S_IFMT;
            found.device = status.st_dev;
            found.inode = status.st_ino;
        }
        entries_.push_back(std::move(found));
    }
    closedir(directory);
    size_t size = 16;
    while (size < entries_.size() * 2)
        size *= 2;
    slots_.assign(size, 0);
    for (size_t place = 0; place < entries_.size(); ++place) {
        size_t slot = Slot(entries_[place].name);
        while (slots_[slot] != 0)
            slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = static_cast<uint32_t>(place + 1);
    }
}

RootTable::Entry* RootTable::Find(std::string_view name)
{
    if (slots_.empty())
        return nullptr;
    for (size_t slot = Slot(name); slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
        Entry& entry = entries_[slots_[slot] - 1];
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

HostIdentity IdentityOfStatus(const std::string& hostPath, mode_t mode, dev_t device, ino_t inode)
{
    HostIdentity identity;
    identity.hostPath = hostPath;
    identity.exists = true;
    identity.directory = S_ISDIR(mode);
    identity.device = device;
    identity.inode = inode;
    return identity;
}

// Where a user's mailbox lies, and the first link on the way to it (empty for none). A
// mailbox directly in the root (the usual one) is found among the root's entries, as the
// DOS layer finds a name, and costs no look of its own (`entry`); any other, and one
// reached through a link, takes the DOS path walk (`identity`).
struct MailboxPlace {
    RootTable::Entry* entry = nullptr;
    HostIdentity identity;
    std::string linkHost;
    std::string linkDos;
};

MailboxPlace PlaceOf(const CheckedStore& store, const std::string& rootHost, RootTable& root,
                     const std::string& mailbox)
{
    MailboxPlace place;
    std::string_view bare = mailbox;
    if (!bare.empty() && bare.back() == '\\')
        bare.remove_suffix(1);
    const bool inRoot = bare.size() > store.root.size() && plat::ini::EqualFolded(bare.substr(0, store.root.size()), store.root);
    const std::string_view component = inRoot ? bare.substr(store.root.size()) : std::string_view();
    // The entry of exactly that name, which the library makes; else the one the DOS layer
    // finds for it in another letter case.
    const bool plain = !rootHost.empty() && !component.empty() && component.find_first_of("\\/") == std::string_view::npos && component != "." && component != "..";
    RootTable::Entry* entry = plain ? root.Find(component) : nullptr;
    if (plain && entry == nullptr) {
        std::string found(component);
        if (plat::MatchHostEntry(rootHost, found, found))
            entry = root.Find(found);
    }
    if (entry != nullptr && entry->type != S_IFLNK) {
        place.entry = entry;
        place.identity = IdentityOfStatus({}, entry->type, entry->device, entry->inode);
        return place;
    }
    if (entry != nullptr) {
        const std::string host = rootHost + "/" + entry->name;
        place.linkHost = host;
        place.linkDos = store.root + entry->name;
        struct stat status {};
        if (stat(host.c_str(), &status) != 0) {
            place.identity.hostPath = host;   // a link that leads nowhere
            return place;
        }
        place.identity = IdentityOfStatus(host, status.st_mode, status.st_dev, status.st_ino);
        return place;
    }
    place.identity = IdentityOf(mailbox);
    if (!LinkOnTheWay(store.root, rootHost, mailbox, place.linkHost, place.linkDos))
        place.linkHost.clear();
    return place;
}

// Two users with one mailbox, unless POSTMASTER borrows SYSADMIN's.
void TellShared(const CheckedStore& store, size_t first, size_t later, Findings& shared)
{
    const CheckedUser& a = store.users[first < later ? first : later];
    const CheckedUser& b = store.users[first < later ? later : first];
    if (BorrowedPair(a, b))
        return;
    shared.push_back({FindingCode::MailboxShared, b.line, b.section, b.mailbox,
                      "users " + a.name + " and " + b.name + " share the mailbox directory " + b.mailbox +
                          "; deleting either removes the other's mail"});
}

// Names that are equal with ASCII letters folded hash and compare alike.
struct FoldedNameHash {
    size_t operator()(std::string_view name) const { return plat::ini::FoldedHash(name); }
};
struct FoldedNameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return plat::ini::EqualFolded(a, b); }
};

// Whether every header names its section alike for the scans and for the keyed reads (no
// blanks inside the brackets, no second "]"), as in every store the library writes: then the
// first header of a name, which the canonical name is taken from, is the section that the
// keyed reads find, and needs no table of its own.
bool HeadersNameAlike(const CheckedStore& store)
{
    const std::vector<plat::ini::IndexedSection>& parsed = store.index->Sections();
    if (parsed.size() != store.sections.size())
        return false;
    for (size_t index = 0; index < parsed.size(); ++index) {
        if (store.index->Text(parsed[index].name) != store.sections[index].name)
            return false;
    }
    return true;
}

}

void CollectUsers(CheckedStore& store, Findings& findings)
{
    // The canonical name: the spelling of the first header of the name.
    const bool alike = HeadersNameAlike(store);
    const plat::ini::IndexedSection* parsed = store.index->Sections().empty() ? nullptr : &store.index->Sections()[0];
    std::unordered_map<std::string_view, size_t, FoldedNameHash, FoldedNameEqual> first;
    if (!alike) {
        first.reserve(store.sections.size());
        for (size_t index = 0; index < store.sections.size(); ++index)
            first.emplace(store.sections[index].name, index);
    }
    const std::string adminMailbox = StoreValue(store, kSysAdmin, kMailBoxKey);
    for (size_t index = 0; index < store.sections.size(); ++index) {
        const StoreSection& section = store.sections[index];
        const std::string& name = section.name;
        const plat::ini::IndexedSection* keyed = alike ? &parsed[store.firstOfName[index]] : store.index->FindSection(plat::ini::Trim(name));
        const size_t canonical = alike ? store.firstOfName[index] : first.find(name)->second;
        if (canonical != index)
            continue;   // a later header of a user's name: the library reads him as from the first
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
        store.users.push_back(CheckedUser{name, name, std::move(mailbox), borrowed, section.line, keyed});
    }
}

void CheckMailboxes(const CheckedStore& store, Findings& findings)
{
    std::string rootHost;
    if (plat::DosToHost(store.root.c_str(), rootHost) != 0)
        rootHost.clear();
    rootHost = Bare(rootHost);
    RootTable root;
    root.List(rootHost, store.users.size());
    IdentityMap elsewhere(0);                    // the mailboxes not found among the root's entries
    std::unordered_set<std::string> linksTold;   // host paths of the links told of
    Findings shared;
    Findings links;
    for (size_t index = 0; index < store.users.size(); ++index) {
        const CheckedUser& user = store.users[index];
        const MailboxPlace place = PlaceOf(store, rootHost, root, user.mailbox);
        if (!user.borrowed) {
            CheckMailboxThere(user, place.identity, findings);
            if (!place.linkHost.empty() && linksTold.insert(place.linkHost).second)
                links.push_back({FindingCode::MailboxLink, user.line, user.section, place.linkDos, "user " + user.name + ": the mailbox " + user.mailbox + " is reached through the symbolic link " + place.linkDos + " (to " + LinkTarget(place.linkHost) + "); a link can lead whoever follows it out of the mailbox root"});
        }
        if (place.entry != nullptr) {
            if (place.entry->user < 0)
                place.entry->user = static_cast<long>(index);
            else
                TellShared(store, static_cast<size_t>(place.entry->user), index, shared);
            continue;
        }
        bool added = false;
        const size_t first = elsewhere.Emplace(place.identity, index, added);
        if (!added)
            TellShared(store, first, index, shared);
    }
    // A mailbox reached by another path (another drive, a link) may be an entry of the root.
    size_t other = 0;
    for (const RootTable::Entry& entry : root.Entries()) {
        if (entry.user >= 0 && !elsewhere.Empty() && elsewhere.Find(IdentityOfStatus({}, entry.type, entry.device, entry.inode), other))
            TellShared(store, static_cast<size_t>(entry.user), other, shared);
    }
    findings.insert(findings.end(), shared.begin(), shared.end());
    // The links and the directories that no user names, in the order of their names.
    std::vector<std::string> rootLinks;
    std::vector<std::string> orphans;
    for (const RootTable::Entry& entry : root.Entries()) {
        if (entry.type == S_IFLNK && linksTold.count(rootHost + "/" + entry.name) == 0)
            rootLinks.push_back(entry.name);
        else if (entry.type == S_IFDIR && entry.name[0] != '.' && entry.user < 0 && (elsewhere.Empty() || !elsewhere.Find(IdentityOfStatus({}, entry.type, entry.device, entry.inode), other)))
            orphans.push_back(entry.name);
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
