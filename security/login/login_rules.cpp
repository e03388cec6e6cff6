// The rules of Login (login_rules.h).
#include "security/login/login_rules.h"

#include "security/session/session.h"

namespace vlm {

namespace {

LoginVerdict Checked(const LoginFacts& facts)
{
    if (facts.passwordRight)
        return {LoginWay::Accepted, VLM_OK};
    return {LoginWay::Refused, VLM_ERR_PASSWORD};
}

LoginVerdict WithPrimary(const LoginFacts& facts)
{
    if (!facts.named)
        return {LoginWay::FollowsPrimary, VLM_OK};
    if (!facts.primaryIsThisUser)
        return {LoginWay::Refused, VLM_ERR_PRIMARY};
    // A password that was given, even an empty one, is still checked, so a wrong one is refused
    // although the primary session is this user's.
    if (facts.hasPassword && !facts.passwordGiven)
        return {LoginWay::Accepted, VLM_OK};   // already logged in through the primary session
    return Checked(facts);
}

LoginVerdict Alone(const LoginFacts& facts)
{
    if (!facts.nameKnown)
        return {LoginWay::AskThePerson, VLM_OK};
    // A user without a stored form never reaches the dialog from here: with no password given the
    // check passes, with "x" given it ends in VLM_ERR_PASSWORD.
    if (!facts.hasPassword || facts.passwordGiven)
        return Checked(facts);
    if (facts.appKind == VLM_KIND_NO_PASSWORD)
        return {LoginWay::Accepted, VLM_OK};
    if (facts.appKind == VLM_KIND_ANONYMOUS && facts.anonymous)
        return {LoginWay::Accepted, VLM_OK};
    return {LoginWay::AskThePerson, VLM_OK};
}

}

LoginVerdict DecideLogin(const LoginFacts& facts)
{
    // Comes first because neither branch below looks at userExists; a call with no known name
    // passes on to them.
    if (facts.nameKnown && !facts.userExists)
        return {LoginWay::Refused, static_cast<WORD>(facts.storeOutOfReach ? VLM_ERR_WRITE : VLM_ERR_USER)};
    if (!IsKeptKind(facts.appKind) && facts.primaryOpen)
        return WithPrimary(facts);
    return Alone(facts);
}

}
