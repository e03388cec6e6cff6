// The one check of a password: what Login, the login dialog, VerifyPassword and the
// change-password dialog all ask, with one rule for an empty password.
#include "security/login/password_check.h"

#include <cstring>

#include "platform/bounded_copy.h"
#include "security/login/login_internal.h"

namespace vlm {

namespace {

NameFound CheckName(LPCSTR name)
{
    // Existence is settled first: a name that is no user could otherwise read as WithoutPassword,
    // on which the dialog ends with VLM_OK.
    if (!UserExists(name))
        return NameFound::NoSuchUser;
    SecretBuffer stored;
    ReadStoredPassword(name, stored.text, sizeof stored.text);
    return stored.text[0] == '\0' ? NameFound::WithoutPassword : NameFound::WithPassword;
}

const LoginChecks kLocalChecks = {CheckName, CheckUserPassword};

}

bool PasswordMatches(LPCSTR typed, LPCSTR storedForm)
{
    const bool typedEmpty = typed == nullptr || typed[0] == '\0';
    if (storedForm == nullptr || storedForm[0] == '\0')
        return typedEmpty;
    if (typedEmpty)
        return false;
    SecretBuffer form;
    // Scramble works in place, so the copy is cut to 32 characters first while the buffer keeps
    // room for the stored form; a typed password of 40 characters is compared by its first 32.
    plat::CopyTruncated(form.text, kMaxPassword + 1, typed);
    Scramble(form.text);
    return std::strcmp(form.text, storedForm) == 0;
}

bool MatchesStoredPassword(LPCSTR userName, LPCSTR typed)
{
    SecretBuffer stored;
    ReadStoredPassword(userName, stored.text, sizeof stored.text);
    return PasswordMatches(typed, stored.text);
}

PasswordVerdict CheckUserPassword(LPCSTR userName, LPCSTR typed)
{
    // Without this test an empty password for a name that is no user could match an empty stored
    // form and come out Right.
    if (userName == nullptr || !UserExists(userName))
        return PasswordVerdict::NoSuchUser;
    return MatchesStoredPassword(userName, typed) ? PasswordVerdict::Right : PasswordVerdict::Wrong;
}

const LoginChecks& LocalLoginChecks()
{
    return kLocalChecks;
}

}
