// Deleting a user's entry (RemoveUserEntry) and the checks that keep the deletion from
// reaching beyond the user's own mailbox.
//
// A "MailBox" value may name any directory: the mailbox root itself, the drive's root,
// the directory of the store, or another user's mailbox. Paths are compared as the host
// sees them, with every link resolved, so that two DOS spellings of one directory (C:\MAIL
// and Z:\...\drive_c\MAIL, or a link into another tree) cannot slip past the checks.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/tree_removal.h"
#include "security/admin/mailbox_directory.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

typedef std::vector<std::string> Components;

// The components of the host path that a DOS path resolves to, ASCII letters folded.
// False when the DOS path names no mapped drive.
bool ResolvedComponents(LPCSTR dosPath, Components& components)
{
    std::string host;
    if (plat::DosToHost(dosPath, host) != 0)
        return false;
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(host, error);
    if (error)
        return false;
    components.clear();
    for (const std::filesystem::path& part : resolved.relative_path()) {
        std::string name = part.string();
        if (name.empty())
            continue;   // what a trailing separator leaves
        components.push_back(plat::AsciiUpper(name));
    }
    return true;
}

// True when `outer` is `inner` or one of the directories above it.
bool Holds(const Components& outer, const Components& inner)
{
    if (outer.size() > inner.size())
        return false;
    for (size_t i = 0; i < outer.size(); ++i) {
        if (outer[i] != inner[i])
            return false;
    }
    return true;
}

// True when no section of the store other than the user's own names a mailbox that is,
// holds or lies inside `mine`. A store that cannot be read proves nothing: false.
bool SharesNoMailbox(LPCSTR name, const Components& mine)
{
    const StoreIndex* index = CurrentStoreIndex();
    if (index == nullptr)
        return false;
    std::vector<std::string> sections;   // the index may be gathered anew by the reads below
    for (const StoreHeader& header : index->Headers()) {
        if (!SameUser(header.name.c_str(), name))
            sections.push_back(header.name);
    }
    char mailbox[kMaxDosPath + 2];
    Components theirs;
    for (const std::string& section : sections) {
        ReadStoreKey(section.c_str(), kMailBoxKey, "", mailbox, sizeof mailbox);
        if (mailbox[0] == '\0' || !ResolvedComponents(mailbox, theirs))
            continue;
        if (Holds(mine, theirs) || Holds(theirs, mine))
            return false;
    }
    return true;
}

// The user's own "MailBox" value into mailbox; false when the section has none (a
// POSTMASTER that borrows SYSADMIN's mailbox has no directory of its own).
bool OwnMailbox(LPCSTR name, LPSTR mailbox, int size)
{
    if (!IsValidUserName(name) || LookUpMailbox(name, MailboxProposal::Skip).outcome != MailboxOutcome::Explicit)
        return false;
    ReadStoreKey(name, kMailBoxKey, "", mailbox, size);
    return IsFullMailboxPath(mailbox);
}

}

bool IsDriveRoot(LPCSTR dosPath)
{
    Components path;
    if (!ResolvedComponents(dosPath, path))
        return false;
    if (path.empty())
        return true;   // the host's own root
    Components root;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char drive[] = {letter, ':', '\\', '\0'};
        if (ResolvedComponents(drive, root) && root == path)
            return true;
    }
    return false;
}

bool MailboxMayBeRemoved(LPCSTR name, LPCSTR mailbox)
{
    Components root;
    Components mine;
    if (MailboxRoot()[0] == '\0' || !ResolvedComponents(MailboxRoot(), root))
        return false;
    if (!ResolvedComponents(mailbox, mine) || mine.size() <= root.size() || !Holds(root, mine))
        return false;
    // The store lies in the root, so a mailbox strictly below the root can hold the
    // store's directory only through a link; resolved paths show that too.
    Components store;
    if (ResolvedComponents(StorePath(), store) && !store.empty()) {
        store.pop_back();
        if (Holds(mine, store))
            return false;
    }
    return SharesNoMailbox(name, mine);
}

// Removes the user's section of the store and then, when it is the user's own and safe
// to remove, the user's mailbox directory tree. The section goes first, in one write, so
// that a deletion cut short leaves at most a directory that no user names, never a user
// whose mailbox is gone; a section that could not be removed keeps its directory. A
// directory that stays is not reported. False when the section could not be removed (a
// store without that section is written without error).
//
// The mailbox root is written by every user whose mailbox lies in it, so what was judged
// may be swapped before it is removed: the directory is found by descriptors from the root
// (no link followed below it) when it is judged, and removed only while it is still that
// directory, by its device and inode, with a walk that no link leads out of.
bool RemoveUserEntry(LPCSTR name)
{
    char mailbox[kMaxDosPath + 2];
    plat::DirectoryId judged;
    const bool removable = OwnMailbox(name, mailbox, sizeof mailbox) && MailboxMayBeRemoved(name, mailbox) && plat::FindDirectoryBelow(MailboxRoot(), mailbox, &judged) == 0;
    if (!WriteStoreKey(name, nullptr, nullptr))
        return false;
    if (removable)
        plat::RemoveDirectoryBelow(MailboxRoot(), mailbox, judged);
    return true;
}

}
