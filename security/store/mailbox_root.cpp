// The mailbox root: reading it (GetMailboxRoot) and pointing the system at another one,
// or forgetting it (SetMailboxRoot). The reserved arguments carry no data here.
#include <cstdio>
#include <cstring>

#include "security/audit/audit.h"
#include "security/session/session.h"
#include "security/store/mailbox_directory.h"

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
        return LookUpMailbox(kSysAdmin) != MailboxOutcome::Explicit;
    return IsSysAdminSession(session);
}

// Removes the WIN.INI key and forgets the root. The old root's tree goes with it, but
// never a drive's root: RemoveDirectoryTree refuses that and leaves the drive as it is.
WORD ForgetRoot()
{
    if (!WriteProfileString(kWinIniSection, kMailBoxKey, nullptr))
        return VLM_ERR_WRITE;
    char oldRoot[sizeof State().mailboxRoot];
    std::memcpy(oldRoot, State().mailboxRoot, sizeof oldRoot);
    oldRoot[sizeof oldRoot - 1] = '\0';
    if (oldRoot[0] != '\0')
        RemoveDirectoryTree(oldRoot);
    SetRootAndStorePath("");
    return VLM_OK;
}

// Makes the root's directory (one level) and an empty store in it when there is none;
// failures here are not reported, the root stands.
void PrepareRootDirectory(LPSTR root)
{
    size_t length = std::strlen(root);
    root[length - 1] = '\0';
    _mkdir(root);
    root[length - 1] = '\\';
    LPCSTR store = State().storePath;
    unsigned attributes = 0;
    if (_dos_getfileattr(store, &attributes) != 0) {
        HFILE file = HFILE_ERROR;
        if (_dos_creatnew(store, _A_NORMAL, &file) == 0)
            _lclose(file);
    }
    _dos_setfileattr(store, _A_RDONLY | _A_HIDDEN);
}

WORD MoveRoot(LPSTR root)
{
    if (SameUser(root, State().mailboxRoot))
        return VLM_OK;
    if (!WriteProfileString(kWinIniSection, kMailBoxKey, root))
        return VLM_ERR_WRITE;
    if (!SetRootAndStorePath(root))
        return VLM_ERR_ARGUMENT;
    PrepareRootDirectory(root);
    return VLM_OK;
}

}

WORD GetMailboxRoot(DWORD session, LPSTR buffer, WORD size, LPSTR reservedText,
                    WORD reservedTextSize, WORD* reservedNumber)
{
    const LibraryState& state = State();
    if (state.storePath[0] == '\0')
        return VLM_ERR_WRITE;
    if (session != 0 && !IsSysAdminSession(session))
        return VLM_ERR_USER;
    if (buffer != nullptr) {
        size_t length = std::strlen(state.mailboxRoot);
        if (length >= size)
            return VLM_ERR_BUFFER;
        std::memcpy(buffer, state.mailboxRoot, length + 1);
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
        AuditChangeRefused(AuditedChange::SetMailboxRoot, session, root, VLM_ERR_USER);
        return VLM_ERR_USER;
    }
    if ((reservedText != nullptr && reservedText[0] != '\0') || reservedNumber > kReservedNumber)
        return VLM_ERR_ARGUMENT;
    if (root == nullptr)
        return VLM_OK;
    UpperCaseAscii(root);
    size_t length = std::strlen(root);
    char oldRoot[sizeof State().mailboxRoot];
    std::snprintf(oldRoot, sizeof oldRoot, "%s", State().mailboxRoot);
    if (length == 0) {
        const WORD forgotten = ForgetRoot();
        if (forgotten == VLM_OK && oldRoot[0] != '\0')
            AuditRootRemoved(session, oldRoot);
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
        AuditRootSet(session, newRoot, oldRoot);
    return moved;
}

}
