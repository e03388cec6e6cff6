// Mailbox directories: naming and making one for a user (PrepareMailboxDirectory), and
// removing a directory with everything below it (RemoveDirectoryTree).
#include "security/admin/mailbox_directory.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/dos/directory_hold.h"
#include "platform/dos/tree_removal.h"

namespace vlm {

namespace {

inline constexpr int kClaimAttempts = 8;   // proposals made before an add gives up
inline constexpr WORD kProposeAgain = 0xFFFF;

// The path the record asks for, else the proposal, in upper case and without trailing
// backslashes, into `path`; false when there is none, or it is no full DOS path.
bool NameMailbox(const VLM_USERINFO* record, char (&path)[kMaxDosPath + 2])
{
    if (record->MailBox[0] != '\0') {
        std::memcpy(path, record->MailBox, sizeof record->MailBox - 1);
        path[sizeof record->MailBox - 1] = '\0';
    } else {
        char proposal[VLM_USERINFO_MAILBOX_SIZE];
        if (!MakeDefaultMailbox(record->Name, proposal) || proposal[0] == '\0')
            return false;
        std::memcpy(path, proposal, sizeof proposal - 1);
        path[sizeof proposal - 1] = '\0';
    }
    if (std::strlen(path) > static_cast<size_t>(kMaxDosPath))
        return false;
    plat::AsciiUpperInPlace(path);
    // Every trailing backslash goes, so that the stored path ends with exactly one.
    size_t length = std::strlen(path);
    while (length > 0 && path[length - 1] == '\\')
        path[--length] = '\0';
    return length > 0 && IsFullMailboxPath(path);
}

// Makes the directory, or finds it there. A proposed directory is held and marked (`hold`)
// from the moment it is made until the user's section names it, so that an add cut short
// (VLMINST killed while it adds SYSADMIN) leaves one that the next add takes over, rather
// than a directory that no user names beside the user's at the next free name. A proposal
// that is there already is such a leftover, taken over only once held, and only while no
// section names it. 0, 1, or kProposeAgain when another add has the proposal by now.
WORD MakeOrFind(LPCSTR path, bool proposed, MailboxMade* made, plat::DirectoryHold* hold)
{
    // Made first and looked for only when that fails: a name that is not there yet is then
    // looked up on the disk once, not twice.
    const bool holds = proposed && hold != nullptr;
    if (holds ? hold->Make(path) == 0 : _mkdir(path) == 0) {
        if (made != nullptr)
            *made = MailboxMade::Made;
        return VLM_OK;
    }
    unsigned attributes = 0;
    if (_dos_getfileattr(path, &attributes) != 0 || (attributes & _A_SUBDIR) == 0)
        return VLM_ERR_USER;
    if (!holds)
        return VLM_OK;
    if (hold->TakeOver(path) != plat::HoldOutcome::Held)
        return kProposeAgain;
    if (MailboxNamedInStore(path)) {
        hold->Recorded();   // its maker was stopped after writing the section
        hold->Release();
        return kProposeAgain;
    }
    return VLM_OK;
}

}

// Returns 0, or 1 when no directory could be named or made. An existing path is taken
// when it is a directory: a file there can hold no mail, and a symbolic link below the
// mailbox root, which the DOS layer does not follow there (platform/dos/guarded_tree.h)
// and reports as a file of its own, would lead the user's mail, and an administrator's
// writes, wherever it points. A path that is not a full DOS path names no mailbox:
// relative, it would name a directory below whatever directory the calling program stands
// in. `made`, when given, says whether this call made it.
WORD PrepareMailboxDirectory(VLM_USERINFO* record, MailboxMade* made, plat::DirectoryHold* hold)
{
    if (made != nullptr)
        *made = MailboxMade::Found;
    const bool proposed = record->MailBox[0] == '\0';
    char path[kMaxDosPath + 2];
    WORD result = kProposeAgain;
    for (int attempt = 0; result == kProposeAgain && attempt < kClaimAttempts; ++attempt) {
        if (!NameMailbox(record, path))
            return VLM_ERR_USER;
        result = MakeOrFind(path, proposed, made, hold);
    }
    if (result != VLM_OK)
        return VLM_ERR_USER;
    const size_t length = std::strlen(path);
    path[length] = '\\';
    path[length + 1] = '\0';
    std::memcpy(record->MailBox, path, length + 2);
    return VLM_OK;
}

// Removes the directory that the path (ending with a backslash) names, with every file
// and directory below it except files with the system attribute and the directories
// that hold them. The walk goes by descriptors (platform/dos/tree_removal.h): symbolic
// links are entries of their own, removed, never followed, and nothing swapped into the
// tree meanwhile leads out of it. A drive's root is never removed: with Z: mapped to the
// host's /, that would remove the whole host file system. Returns the result of the
// directory's own removal.
int RemoveDirectoryTree(LPSTR path)
{
    if (path == nullptr)
        return -1;
    char work[kMaxDosPath + 1];
    size_t length = std::strlen(path);
    if (length == 0 || length > static_cast<size_t>(kMaxDosPath))
        return -1;
    std::memcpy(work, path, length + 1);
    if (work[length - 1] != '\\') {
        if (length + 1 > static_cast<size_t>(kMaxDosPath))
            return -1;
        work[length++] = '\\';
        work[length] = '\0';
    }
    if (IsDriveRoot(work))
        return -1;
    return plat::RemoveDirectoryTreeAt(work) == 0 ? 0 : -1;
}

}
