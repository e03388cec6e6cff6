// The rules of Login, as a function of what is known when a call comes: who is named,
// whether that user exists and has a password, what password was given, which kind of
// application asks, and whether a primary session is open. Nothing here reads the store,
// the session table or the state.
#pragma once

#include <optional>

#include "platform/win16.h"

namespace vlm {

struct LoginFacts {
    WORD appKind;
    bool named;               // the call named a user (else the single-user name, if any, stands)
    bool nameKnown;           // a name is known: the call's, or the single user's
    bool userExists;          // the name known is a user
    bool storeOutOfReach;     // the store could not be read at all: nothing is known of users
    bool hasPassword;         // that user has a stored form
    bool passwordGiven;       // the call passed a password, possibly empty
    bool passwordRight;       // the password given (or none) is the user's (PasswordMatches)
    bool primaryOpen;         // a primary session is open
    bool primaryIsThisUser;   // the name known is the primary session's user
    bool anonymous;           // the name known is ANONYMOUS
};

enum class LoginWay { Refused,          // the result says why
                      Accepted,         // the user named, or the single user, is in
                      FollowsPrimary,   // the primary session's user is in
                      AskThePerson };   // the login dialog decides
struct LoginVerdict {
    LoginWay way;
    WORD result;   // VLM_OK, or why the login was refused
};

// The first rule that applies decides: a name that is no user fails at once (VLM_ERR_WRITE
// when the store is out of reach, since then nothing says whether the user exists); an
// application kind that is not kept follows an open primary session (a call that names
// nobody gets its user; one that names another user is refused with VLM_ERR_PRIMARY; one
// that names its user needs no password while he has one and none is given); any other
// login stands on its own: a password given, or a user without one, is checked; kind 8
// needs no password, nor does kind 7 for ANONYMOUS; otherwise the person is asked.
LoginVerdict DecideLogin(const LoginFacts& facts);

}
