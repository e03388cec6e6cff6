#include "tools/vlmadm/results.h"

#include <iterator>

namespace vlmadm {

namespace {

struct Meaning {
    Operation operation;
    uint32_t code;
    const char* text;
    int status;   // the exit status: the number of the general meaning it stands for
};

// Meanings particular to one operation; they are tried before the general ones.
const Meaning kParticular[] = {
    {Operation::GetMailboxDir, 1, "no such user, or the user name is invalid", kExitNoSuchUser},
    {Operation::GetUserInfo, 1, "no such user, or the user name is invalid", kExitNoSuchUser},
    {Operation::EnumUsers, 12, "the security store cannot be opened", kExitStore},
    {Operation::SetUserInfo, 1,
     "no mailbox directory could be named or made (does the directory above it exist?)", kExitNoSuchUser},
    {Operation::SetUserInfo, 2, "the stored form of the password is neither empty nor 64 letters", kExitInvalid},
    {Operation::SetUserInfo, 3,
     "permission refused: only SYSADMIN, or the user himself, may change this entry", kExitPermission},
    {Operation::SetUserInfo, 11,
     "invalid argument: a field is too long (mailbox 260, comment 128 characters) or a flag is "
     "not allowed",
     kExitInvalid},
    {Operation::SetUserInfo, 12, "the security store cannot be written", kExitStore},
    {Operation::GetMailboxRoot, 1, "permission refused: only SYSADMIN may read the mailbox root", kExitPermission},
    {Operation::GetMailboxRoot, 12, "no mailbox root is configured (set one with 'vlmadm root set')", kExitNoRoot},
    {Operation::SetMailboxRoot, 1, "permission refused: only SYSADMIN may change the mailbox root", kExitPermission},
    {Operation::SetMailboxRoot, 12,
     "the root's directory or its security store cannot be made or read (does the directory above "
     "it exist?), or WIN.INI cannot be written; nothing was changed",
     kExitStore},
    {Operation::Login, 1, "no such user", kExitNoSuchUser},
    {Operation::Login, 5, "a password must be asked, but no dialog may be shown", 5},
    {Operation::Login, 10, "login cancelled, or another login is in progress", 10},
    {Operation::Login, 0xFFFF, "the login dialog cannot be shown", kExitUnavailable},
    {Operation::ChangePassword, 1, "no such session", kExitNoSuchUser},
    {Operation::ChangePassword, 2,
     "the password was not changed (wrong old password, the new passwords differ, or the store "
     "cannot be written)",
     2},
    {Operation::ChangePassword, 10, "change of password cancelled, or another is in progress", 10},
    {Operation::ChangePassword, 0xFFFF, "the change-password dialog cannot be shown", kExitUnavailable},
    {Operation::VerifyPassword, 1, "no such user", kExitNoSuchUser},
    {Operation::ScramblePassword, 4, "the password is longer than 32 characters", kExitData},
    {Operation::CheckAccess, 1, "no such session", kExitNoSuchUser},
    {Operation::CheckAccess, 6, "access denied", 6},
    {Operation::CheckAccess, 7, "the path is longer than 260 characters", 7},
    {Operation::CheckAccessById, 1, "no user has these identifiers", kExitNoSuchUser},
    {Operation::CheckAccessById, 6, "access denied", 6},
    {Operation::CheckAccessById, 7, "the path is longer than 260 characters", 7},
    {Operation::EnumAccessRights, 1,
     "permission refused: only SYSADMIN, or the user himself, may list these rights", kExitPermission},
    {Operation::EnumAccessRights, 6, "the security store cannot be opened", kExitStore},
    {Operation::SetAccessRights, 1,
     "permission refused: only SYSADMIN, or the user himself, may set these rights", kExitPermission},
    {Operation::SetAccessRights, 11,
     "invalid argument: a rights path is a drive (C:) or a drive and directory (C:\\MAIL), "
     "without a trailing backslash and without '/'",
     kExitInvalid},
    {Operation::SetAccessRights, 12, "the security store cannot be written", kExitStore},
    {Operation::SetProfileRecord, 1,
     "permission refused: only SYSADMIN, or the user himself, may change this record", kExitPermission},
};

// The profile family gives several codes meanings of its own.
const Meaning kProfileFamily[] = {
    {Operation::ProfileKey, 2, "no such user, or the user name is invalid", kExitNoSuchUser},
    {Operation::ProfileKey, 3, "the profile file or the security store could not be written", kExitStore},
    {Operation::ProfileKey, 4, "the key has no value", 4},
    {Operation::ProfileKey, 5, "size too large", 5},
    {Operation::ProfileKey, 6, "the user's profile file cannot be found or made", 6},
    {Operation::ProfileKey, 7, "the data do not fit", 7},
};

struct StoreCode {
    Operation operation;
    uint32_t code;
};

// The codes with which an operation says that the store could not be reached. Without a
// mailbox root SetUserInfo answers a new user with 1 before it comes to the store: the
// mailbox it would propose lies in no root, and a mailbox that is no full path is none.
const StoreCode kStoreUnreachable[] = {
    {Operation::EnumUsers, 12},
    {Operation::SetUserInfo, 12},
    {Operation::GetMailboxRoot, 12},
    {Operation::GetMailboxDir, 8},
    {Operation::EnumAccessRights, 6},
    {Operation::SetAccessRights, 12},
    {Operation::SetUserInfo, 1},
};

// The codes with which an operation may answer for a store that cannot be read (a link or no
// plain file, or one that holds NUL or control bytes): the library then finds nobody in it, opens and
// writes nothing, and lets nobody administer it without a session. A store that could not be
// opened or read at all (no permission, a server out of reach) gives 12 where the others say
// that nobody is in it.
const StoreCode kStoreUnreadable[] = {
    {Operation::GetMailboxDir, 8},
    {Operation::GetUserInfo, 1},
    {Operation::EnumUsers, 12},
    {Operation::SetUserInfo, 12},
    {Operation::SetMailboxRoot, 1},
    {Operation::Login, 1},
    {Operation::VerifyPassword, 1},
    {Operation::CheckAccess, 6},
    {Operation::CheckAccessById, 1},
    {Operation::EnumAccessRights, 6},
    {Operation::SetAccessRights, 12},
    {Operation::ProfileKey, 2},
    {Operation::ProfileKey, 3},
    {Operation::ProfileKey, 4},
    {Operation::ProfileKey, 6},
    {Operation::GetProfileRecord, 2},
    {Operation::SetProfileRecord, 1},
    {Operation::SetProfileRecord, 3},
    {Operation::GetMailboxDir, 12},
    {Operation::GetUserInfo, 12},
    {Operation::Login, 12},
    {Operation::VerifyPassword, 12},
    {Operation::CheckAccess, 12},
    {Operation::CheckAccessById, 12},
};

// The codes with which an operation says that a write failed: of the store, of a mailbox
// directory (SetUserInfo 1, for a valid name), of a profile file.
const StoreCode kWriteFailed[] = {
    {Operation::SetUserInfo, 1},
    {Operation::SetUserInfo, 12},
    {Operation::SetMailboxRoot, 12},
    {Operation::SetAccessRights, 12},
    {Operation::ProfileKey, 3},
    {Operation::ProfileKey, 6},
    {Operation::SetProfileRecord, 3},
};

bool Listed(const StoreCode* begin, const StoreCode* end, Operation operation, uint32_t code)
{
    for (const StoreCode* entry = begin; entry != end; ++entry) {
        if (entry->operation == operation && entry->code == code)
            return true;
    }
    return false;
}

// The general meaning of every code.
const char* GeneralMeaning(uint32_t code)
{
    switch (code) {
    case 1:
        return "no such user or session, the user name is invalid, or not allowed";
    case 2:
        return "wrong password";
    case 3:
        return "permission refused";
    case 4:
        return "a buffer is too small";
    case 5:
        return "cannot be done as asked";
    case 6:
        return "access denied, or a file needed cannot be opened";
    case 7:
        return "too long";
    case 8:
        return "no mailbox root is configured";
    case 9:
        return "another user holds the primary session";
    case 10:
        return "busy or cancelled";
    case 11:
        return "invalid argument";
    case 12:
        return "the security store or WIN.INI cannot be opened or written";
    case 13:
        return "the session table is full";
    case 0xFFFF:
        return "not available in this library";
    default:
        return "unknown result";
    }
}

bool IsProfileFamily(Operation operation)
{
    return operation == Operation::ProfileKey || operation == Operation::GetProfileRecord ||
           operation == Operation::SetProfileRecord;
}

// The meaning particular to the operation, or null for the general one.
const Meaning* ParticularMeaning(Operation operation, uint32_t code)
{
    for (const Meaning& meaning : kParticular) {
        if (meaning.operation == operation && meaning.code == code)
            return &meaning;
    }
    if (IsProfileFamily(operation)) {
        for (const Meaning& meaning : kProfileFamily) {
            if (meaning.code == code)
                return &meaning;
        }
    }
    return nullptr;
}

}

std::string MeaningOf(Operation operation, uint32_t code)
{
    const Meaning* meaning = ParticularMeaning(operation, code);
    return meaning != nullptr ? meaning->text : GeneralMeaning(code);
}

int ExitStatusOf(Operation operation, uint32_t code)
{
    if (code == 0)
        return kExitOk;
    if (const Meaning* meaning = ParticularMeaning(operation, code))
        return meaning->status;
    if (code >= 1 && code <= 13)
        return static_cast<int>(code);
    return kExitUnavailable;
}

bool MeansStoreUnreachable(Operation operation, uint32_t code)
{
    return Listed(std::begin(kStoreUnreachable), std::end(kStoreUnreachable), operation, code);
}

bool MeansWriteFailed(Operation operation, uint32_t code)
{
    return Listed(std::begin(kWriteFailed), std::end(kWriteFailed), operation, code);
}

bool MayMeanStoreUnreadable(Operation operation, uint32_t code)
{
    return Listed(std::begin(kStoreUnreadable), std::end(kStoreUnreadable), operation, code);
}

}
