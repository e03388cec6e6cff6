#include "tools/vlmadm/results.h"

namespace vlmadm {

namespace {

struct Meaning {
    Operation operation;
    uint32_t code;
    const char* text;
};

// Meanings particular to one operation; they are tried before the general ones.
const Meaning kParticular[] = {
    {Operation::GetMailboxDir, 1, "no such user, or the user name is invalid"},
    {Operation::GetUserInfo, 1, "no such user, or the user name is invalid"},
    {Operation::EnumUsers, 12, "the security store cannot be opened (is a mailbox root set?)"},
    {Operation::SetUserInfo, 1,
     "the user name is invalid (1 to 32 letters or digits), or no mailbox directory could be "
     "named or made (is a mailbox root set? does the parent directory exist?)"},
    {Operation::SetUserInfo, 2, "the stored form of the password is neither empty nor 64 letters"},
    {Operation::SetUserInfo, 3,
     "permission refused: only SYSADMIN, or the user himself, may change this entry"},
    {Operation::SetUserInfo, 11,
     "invalid argument: a field is too long (mailbox 260, comment 128 characters) or a flag is "
     "not allowed"},
    {Operation::SetUserInfo, 12,
     "the security store or the new-mail marker cannot be written (is a mailbox root set? is "
     "MAIL.NEW there already?)"},
    {Operation::GetMailboxRoot, 1, "permission refused: only SYSADMIN may read the mailbox root"},
    {Operation::GetMailboxRoot, 12, "no mailbox root is configured (set one with 'vlmadm root set')"},
    {Operation::SetMailboxRoot, 1, "permission refused: only SYSADMIN may change the mailbox root"},
    {Operation::SetMailboxRoot, 12, "WIN.INI cannot be written"},
    {Operation::Login, 1, "no such user"},
    {Operation::Login, 5, "a password must be asked, but no dialog may be shown"},
    {Operation::Login, 10,
     "login cancelled, or another login is in progress (without a terminal, give "
     "--password-file)"},
    {Operation::Login, 0xFFFF, "the login dialog cannot be shown"},
    {Operation::ChangePassword, 1, "no such session"},
    {Operation::ChangePassword, 2,
     "the password was not changed (wrong old password, the new passwords differ, or the store "
     "cannot be written)"},
    {Operation::ChangePassword, 10,
     "change of password cancelled, or another is in progress (without a terminal, give "
     "--new-password-file)"},
    {Operation::ChangePassword, 0xFFFF, "the change-password dialog cannot be shown"},
    {Operation::VerifyPassword, 1, "no such user"},
    {Operation::ScramblePassword, 4, "the password is longer than 32 characters"},
    {Operation::CheckAccess, 1, "no such session"},
    {Operation::CheckAccess, 6, "access denied"},
    {Operation::CheckAccess, 7, "the path is longer than 260 characters"},
    {Operation::CheckAccessById, 1, "no user has these identifiers"},
    {Operation::CheckAccessById, 6, "access denied"},
    {Operation::CheckAccessById, 7, "the path is longer than 260 characters"},
    {Operation::EnumAccessRights, 1,
     "permission refused: only SYSADMIN, or the user himself, may list these rights"},
    {Operation::EnumAccessRights, 6, "the security store cannot be opened (is a mailbox root set?)"},
    {Operation::SetAccessRights, 1,
     "permission refused: only SYSADMIN, or the user himself, may set these rights"},
    {Operation::SetAccessRights, 11,
     "invalid argument: a rights path is a drive (C:) or a drive and directory (C:\\MAIL), "
     "without a trailing backslash and without '/'"},
    {Operation::SetAccessRights, 12, "the security store cannot be written (is a mailbox root set?)"},
    {Operation::SetProfileRecord, 1,
     "permission refused: only SYSADMIN, or the user himself, may change this record"},
};

// The profile family gives several codes meanings of its own.
const Meaning kProfileFamily[] = {
    {Operation::ProfileKey, 2, "no such user, or the user name is invalid"},
    {Operation::ProfileKey, 3, "the profile file or the security store could not be written"},
    {Operation::ProfileKey, 4, "the key has no value"},
    {Operation::ProfileKey, 5, "size too large"},
    {Operation::ProfileKey, 6, "the user's profile file cannot be found or made"},
    {Operation::ProfileKey, 7, "the data do not fit"},
};

// The general meaning of every code.
const char* GeneralMeaning(uint32_t code)
{
    switch (code) {
    case 1: return "no such user or session, the user name is invalid, or not allowed";
    case 2: return "wrong password";
    case 3: return "permission refused";
    case 4: return "a buffer is too small";
    case 5: return "cannot be done as asked";
    case 6: return "access denied, or a file needed cannot be opened";
    case 7: return "too long";
    case 8: return "no mailbox root is configured";
    case 9: return "another user holds the primary session";
    case 10: return "busy or cancelled";
    case 11: return "invalid argument";
    case 12: return "the security store or WIN.INI cannot be opened or written";
    case 13: return "the session table is full";
    case 0xFFFF: return "not available in this library";
    default: return "unknown result";
    }
}

bool IsProfileFamily(Operation operation)
{
    return operation == Operation::ProfileKey || operation == Operation::GetProfileRecord ||
           operation == Operation::SetProfileRecord;
}

}

std::string MeaningOf(Operation operation, uint32_t code)
{
    for (const Meaning& meaning : kParticular) {
        if (meaning.operation == operation && meaning.code == code)
            return meaning.text;
    }
    if (IsProfileFamily(operation)) {
        for (const Meaning& meaning : kProfileFamily) {
            if (meaning.code == code)
                return meaning.text;
        }
    }
    return GeneralMeaning(code);
}

int ExitStatusOf(uint32_t code)
{
    if (code == 0)
        return kExitOk;
    if (code >= 1 && code <= 13)
        return static_cast<int>(code);
    return kExitUnavailable;
}

}
