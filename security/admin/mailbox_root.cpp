// The mailbox root: reading it (GetMailboxRoot) and pointing the system at another one,
// or forgetting it (SetMailboxRoot). The reserved arguments carry no data here.
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/bounded_copy.h"
#include "security/admin/mailbox_directory.h"
#include "security/audit/audit.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

constexpr WORD kReservedNumber = 1;

bool IsSysAdminSession(DWORD session)
{
    const SessionEntry* entry = FindSession(session);
    return entry != nullptr && SameUser(entry->userName, kSysAdmin);
}

// Without a session only while SYSADMIN does not exist, as in the administrator rule;
// with one, only SYSADMIN's.
bool MayMoveRoot(DWORD session)
{
    if (session == 0)
        return NoAdministratorYet();
    return IsSysAdminSession(session);
}

// Removes the WIN.INI key and forgets the root. The old root's tree goes with it, but
// never a drive's root: RemoveDirectoryTree refuses that and leaves the drive as it is.
WORD ForgetRoot()
{
    if (!WriteProfileString(kWinIniSection, kMailBoxKey, nullptr))
        return VLM_ERR_WRITE;
    char oldRoot[sizeof ProcessContext::mailboxRoot];
    std::memcpy(oldRoot, MailboxRoot(), sizeof oldRoot);
    oldRoot[sizeof oldRoot - 1] = '\0';
    if (oldRoot[0] != '\0')
        RemoveDirectoryTree(oldRoot);
    SetRootAndStorePath("");
    return VLM_OK;
}

// What a move of the root made on the disk, so that a move that fails takes it away again.
struct MadeForRoot {
    bool directory = false;   // the root's directory
    bool store = false;       // the empty store in it
};

// The root's directory and its store, made when they are missing: the directory one level
// below an existing one, the store empty. True when both are there and the store can serve;
// `made` says what this call made. Nothing is changed in what was there before.
bool PrepareRootDirectory(LPSTR directory, LPCSTR store, MadeForRoot& made)
{
    made.directory = _mkdir(directory) == 0;
    unsigned attributes = 0;
    if (_dos_getfileattr(directory, &attributes) != 0 || (attributes & _A_SUBDIR) == 0)
        return false;
    StoreFound found = LookAtStoreFile(store);
    if (found == StoreFound::Missing) {
        HFILE file = HFILE_ERROR;
        if (_dos_creatnew(store, _A_NORMAL, &file) != 0)
            return false;
        _lclose(file);
        made.store = true;
        found = LookAtStoreFile(store);
    }
    return found == StoreFound::Readable;
}

void TakeAway(LPCSTR directory, LPCSTR store, const MadeForRoot& made)
{
    if (made.store)
        _unlink(store);
    if (made.directory)
        _rmdir(directory);
}

// The directory and the store come first, WIN.INI last: a root that WIN.INI names always
// has both, and a move that fails leaves WIN.INI, the library and the disk as they were. A
// root whose store cannot serve (a link, a file of NUL or control bytes) is refused like one that cannot
// be made: every call would fail on it, and nobody could log in to move the root back.
WORD MoveRoot(LPSTR root)
{
    if (SameUser(root, MailboxRoot()))
        return VLM_OK;
    char directory[kMaxRoot + 1];
    char store[sizeof ProcessContext::storePath];
    // The directory is the root without its trailing backslash, but a drive's root keeps it:
    // "C:" alone names the current directory of drive C.
    size_t length = std::strlen(root) - 1;
    if (length == 2 && root[1] == ':')
        ++length;
    std::memcpy(directory, root, length);
    directory[length] = '\0';
    std::snprintf(store, sizeof store, "%s%s", root, kStoreFileName);
    MadeForRoot made;
    if (!PrepareRootDirectory(directory, store, made) || !WriteProfileString(kWinIniSection, kMailBoxKey, root)) {
        TakeAway(directory, store, made);
        return VLM_ERR_WRITE;
    }
    SetRootAndStorePath(root);
    _dos_setfileattr(store, _A_RDONLY | _A_HIDDEN);
    return VLM_OK;
}

}

WORD GetMailboxRoot(DWORD session, LPSTR buffer, WORD size, LPSTR reservedText,
                    WORD reservedTextSize, WORD* reservedNumber)
{
    if (StorePath()[0] == '\0')
        return VLM_ERR_WRITE;
    if (session != 0 && !IsSysAdminSession(session))
        return VLM_ERR_USER;
    if (buffer != nullptr) {
        if (!plat::CopyWhole(buffer, size, MailboxRoot()))
            return VLM_ERR_BUFFER;
    }
    if (reservedText != nullptr && reservedTextSize > 0)
        reservedText[0] = '\0';
    if (reservedNumber != nullptr)
        *reservedNumber = kReservedNumber;
    return VLM_OK;
}

// The caller's root is converted to upper case in place. A root without a trailing
// backslash gets one, since the store's name is appended to it directly.
WORD SetMailboxRoot(DWORD session, LPSTR root, LPCSTR reservedText, WORD reservedNumber)
{
    FlushAccessCache();
    if (!MayMoveRoot(session)) {
        AuditChangeRefused(AuditedChange::SetMailboxRoot, ActorOf(session), root, VLM_ERR_USER);
        return VLM_ERR_USER;
    }
    if ((reservedText != nullptr && reservedText[0] != '\0') || reservedNumber > kReservedNumber)
        return VLM_ERR_ARGUMENT;
    if (root == nullptr)
        return VLM_OK;
    plat::AsciiUpperInPlace(root);
    size_t length = std::strlen(root);
    char oldRoot[sizeof ProcessContext::mailboxRoot];
    std::snprintf(oldRoot, sizeof oldRoot, "%s", MailboxRoot());
    if (length == 0) {
        const WORD forgotten = ForgetRoot();
        if (forgotten == VLM_OK && oldRoot[0] != '\0')
            AuditRootRemoved(ActorOf(session), oldRoot);
        return forgotten;
    }
    bool addSeparator = root[length - 1] != '\\';
    if (length + (addSeparator ? 1 : 0) > static_cast<size_t>(kMaxRoot))
        return VLM_ERR_ARGUMENT;
    char newRoot[kMaxRoot + 1];
    std::memcpy(newRoot, root, length + 1);
    if (addSeparator) {
        newRoot[length] = '\\';
        newRoot[length + 1] = '\0';
    }
    const WORD moved = MoveRoot(newRoot);
    if (moved == VLM_OK && !SameUser(newRoot, oldRoot))
        AuditRootSet(ActorOf(session), newRoot, oldRoot);
    return moved;
}

}
