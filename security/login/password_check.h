// The one check of a password, and the two checks that the login dialog asks of the store.
#pragma once

#include "platform/win16.h"

namespace vlm {

// Whether the typed password (clear text, at most its first 32 characters count; null: none
// was given) is that of a user whose stored form this is. The rule for an empty password:
// a user without a stored form (empty) is matched only by an empty or absent password; a
// user with one only by the password whose stored form it is, never by an empty one.
// Nothing of the typed password outlives the call.
bool PasswordMatches(LPCSTR typed, LPCSTR storedForm);

// Whether the typed password matches the stored form that the store holds for the name now
// (none: as for a user without a password), read for this check and wiped at its end.
bool MatchesStoredPassword(LPCSTR userName, LPCSTR typed);

// What a check of a typed password against the store found.
enum class PasswordVerdict { Right,
                             Wrong,
                             NoSuchUser };
// The typed password checked against the stored form of the user named, when he exists.
PasswordVerdict CheckUserPassword(LPCSTR userName, LPCSTR typed);

// What the name stage of the login dialog learns of a name.
enum class NameFound { NoSuchUser,
                       WithoutPassword,
                       WithPassword };

// The two questions the login dialog asks, and all that it learns of the store: whether a
// name is a user (and has a password), and whether a typed password is that user's. The
// dialog keeps no stored form of its own; where the store is checked is the checks' affair.
struct LoginChecks {
    NameFound (*checkName)(LPCSTR name);
    PasswordVerdict (*checkPassword)(LPCSTR name, LPCSTR typed);
};
// The checks on this process's store.
const LoginChecks& LocalLoginChecks();

}
