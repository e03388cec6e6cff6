// Mailbox directories: naming and making one for a user (PrepareMailboxDirectory), and
// removing a directory with everything below it (RemoveDirectoryTree).
#include "security/store/mailbox_directory.h"

#include <cstring>

namespace vlm {

namespace {

constexpr unsigned kTreeSearchMask = _A_RDONLY | _A_HIDDEN | _A_SUBDIR;   // 0x13: no system files

// A name the walk may put behind the directory's path: one that the DOS path rules read
// as exactly this entry. A host name holding a separator or a colon could otherwise
// name a path outside the tree ("a\..\..\OTHER").
bool IsPlainEntryName(LPCSTR name)
{
    return name[0] != '\0' && name[0] != '.' && std::strpbrk(name, "\\/:") == nullptr;
}

// Removes what lies below the directory whose path, ending with a backslash, fills the
// first `length` characters of the 261-byte buffer, then the directory itself.
int RemoveTreeAt(char* path, size_t length)
{
    if (length + 3 > static_cast<size_t>(kMaxDosPath))
        return -1;
    std::strcpy(path + length, "*.*");
    find_t entry{};
    unsigned status = _dos_findfirst(path, kTreeSearchMask, &entry);
    while (status == 0) {
        size_t nameLength = std::strlen(entry.name);
        if (IsPlainEntryName(entry.name) && length + nameLength + 1 <= static_cast<size_t>(kMaxDosPath)) {
            std::memcpy(path + length, entry.name, nameLength + 1);
            if ((static_cast<unsigned char>(entry.attrib) & _A_SUBDIR) != 0) {
                path[length + nameLength] = '\\';
                path[length + nameLength + 1] = '\0';
                RemoveTreeAt(path, length + nameLength + 1);
            } else {
                _dos_setfileattr(path, _A_NORMAL);
                _unlink(path);
            }
        }
        status = _dos_findnext(&entry);
    }
    _dos_findclose(&entry);
    path[length - 1] = '\0';
    _dos_setfileattr(path, _A_SUBDIR);
    return _rmdir(path);
}

}

void UpperCaseAscii(LPSTR text)
{
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
    }
}

// Returns 0, or 1 when no directory could be named or made. An existing path is taken
// as it is, without asking whether it is a directory. A path that is not a full DOS path
// names no mailbox: relative, it would name a directory below whatever directory the
// calling program stands in.
WORD PrepareMailboxDirectory(VLM_USERINFO* record)
{
    char path[kMaxDosPath + 2];
    if (record->MailBox[0] != '\0') {
        std::memcpy(path, record->MailBox, sizeof record->MailBox - 1);
        path[sizeof record->MailBox - 1] = '\0';
    } else {
        if (!MakeDefaultMailbox(record->Name) || State().mailboxLookup[0] == '\0')
            return VLM_ERR_USER;
        std::memcpy(path, State().mailboxLookup, sizeof State().mailboxLookup - 1);
        path[sizeof State().mailboxLookup - 1] = '\0';
    }
    if (std::strlen(path) > static_cast<size_t>(kMaxDosPath))
        return VLM_ERR_USER;
    UpperCaseAscii(path);
    // Every trailing backslash goes, so that the stored path ends with exactly one.
    size_t length = std::strlen(path);
    while (length > 0 && path[length - 1] == '\\')
        path[--length] = '\0';
    if (length == 0 || !IsFullMailboxPath(path))
        return VLM_ERR_USER;
    // Made first and looked for only when that fails: a name that is not there yet is then
    // looked up on the disk once, not twice.
    unsigned attributes = 0;
    if (_mkdir(path) != 0 && _dos_getfileattr(path, &attributes) != 0)
        return VLM_ERR_USER;
    path[length] = '\\';
    path[length + 1] = '\0';
    std::memcpy(record->MailBox, path, length + 2);
    return VLM_OK;
}

// Removes the directory that the path (ending with a backslash) names, with every file
// and directory below it except files with the system attribute and the directories
// that hold them. Symbolic links are entries of their own: removed, never followed. A
// drive's root is never removed: with Z: mapped to the host's /, that would remove the
// whole host file system. Returns the result of the directory's own removal.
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
    return RemoveTreeAt(work, length);
}

}
