// The rules of Login and the one password check, as functions of what they are given: no
// store, no session table, no state.
#include <gtest/gtest.h>

#include <string>

#include "security/login/login_fixture.h"
#include "security/login/login_rules.h"
#include "security/login/password_check.h"

namespace vlmtest {
namespace {

using vlm::LoginFacts;
using vlm::LoginWay;

// A named user who exists and has a password, asked for by an ordinary application, with
// no primary session open: the facts each row changes.
LoginFacts Named()
{
    LoginFacts facts{};
    facts.appKind = kOrdinaryKind;
    facts.named = true;
    facts.nameKnown = true;
    facts.userExists = true;
    facts.hasPassword = true;
    return facts;
}

struct RuleRow {
    const char* comment;
    LoginFacts facts;
    LoginWay way;
    WORD result;
};

LoginFacts With(LoginFacts facts, void (*change)(LoginFacts&))
{
    change(facts);
    return facts;
}

const RuleRow kRuleRows[] = {
    // --- a name that is no user ---
    {"no such user", With(Named(), [](LoginFacts& f) { f.userExists = false; }), LoginWay::Refused, VLM_ERR_USER},
    {"no such user, store out of reach",
     With(Named(), [](LoginFacts& f) { f.userExists = false; f.storeOutOfReach = true; }), LoginWay::Refused, VLM_ERR_WRITE},
    {"no such user, even with a primary session open",
     With(Named(), [](LoginFacts& f) { f.userExists = false; f.primaryOpen = true; }), LoginWay::Refused, VLM_ERR_USER},
    // --- standing alone ---
    {"the right password", With(Named(), [](LoginFacts& f) { f.passwordGiven = true; f.passwordRight = true; }),
     LoginWay::Accepted, VLM_OK},
    {"a wrong password", With(Named(), [](LoginFacts& f) { f.passwordGiven = true; }), LoginWay::Refused, VLM_ERR_PASSWORD},
    {"no password given: ask", Named(), LoginWay::AskThePerson, VLM_OK},
    {"a user without a password, none given",
     With(Named(), [](LoginFacts& f) { f.hasPassword = false; f.passwordRight = true; }), LoginWay::Accepted, VLM_OK},
    {"a user without a password, one given",
     With(Named(), [](LoginFacts& f) { f.hasPassword = false; f.passwordGiven = true; }), LoginWay::Refused, VLM_ERR_PASSWORD},
    {"kind 8 needs no password", With(Named(), [](LoginFacts& f) { f.appKind = VLM_KIND_NO_PASSWORD; }), LoginWay::Accepted, VLM_OK},
    {"kind 8 with a wrong one given",
     With(Named(), [](LoginFacts& f) { f.appKind = VLM_KIND_NO_PASSWORD; f.passwordGiven = true; }), LoginWay::Refused, VLM_ERR_PASSWORD},
    {"kind 7 for ANONYMOUS", With(Named(), [](LoginFacts& f) { f.appKind = VLM_KIND_ANONYMOUS; f.anonymous = true; }),
     LoginWay::Accepted, VLM_OK},
    {"kind 7 for another user: ask", With(Named(), [](LoginFacts& f) { f.appKind = VLM_KIND_ANONYMOUS; }),
     LoginWay::AskThePerson, VLM_OK},
    {"no name known: ask", With(Named(), [](LoginFacts& f) { f.named = false; f.nameKnown = false; f.userExists = false; }),
     LoginWay::AskThePerson, VLM_OK},
    // --- a primary session open ---
    {"no name: follows the primary session",
     With(Named(), [](LoginFacts& f) { f.named = false; f.nameKnown = false; f.userExists = false; f.primaryOpen = true; }),
     LoginWay::FollowsPrimary, VLM_OK},
    {"the single user's name: follows the primary session all the same",
     With(Named(), [](LoginFacts& f) { f.named = false; f.primaryOpen = true; }), LoginWay::FollowsPrimary, VLM_OK},
    {"another user named", With(Named(), [](LoginFacts& f) { f.primaryOpen = true; }), LoginWay::Refused, VLM_ERR_PRIMARY},
    {"its user named, no password given",
     With(Named(), [](LoginFacts& f) { f.primaryOpen = true; f.primaryIsThisUser = true; }), LoginWay::Accepted, VLM_OK},
    {"its user named, a wrong password given",
     With(Named(), [](LoginFacts& f) { f.primaryOpen = true; f.primaryIsThisUser = true; f.passwordGiven = true; }),
     LoginWay::Refused, VLM_ERR_PASSWORD},
    {"a kept kind stands alone beside it", With(Named(), [](LoginFacts& f) { f.appKind = kKeptKind; f.primaryOpen = true; }),
     LoginWay::AskThePerson, VLM_OK},
};

TEST(LoginRules, TheFirstRuleThatAppliesDecides)
{
    for (const RuleRow& row : kRuleRows) {
        const vlm::LoginVerdict verdict = vlm::DecideLogin(row.facts);
        EXPECT_EQ(verdict.way, row.way) << row.comment;
        if (row.way == LoginWay::Refused) {
            EXPECT_EQ(verdict.result, row.result) << row.comment;
        }
    }
}

struct MatchRow {
    const char* comment;
    const char* typed;
    const char* stored;
    bool matches;
};

// The stored form of "abc" was worked out by hand from the scrambler's steps.
const std::string kThirtyTwo = "0123456789abcdef0123456789ABCDEF";

TEST(PasswordCheck, OneRuleForAnEmptyPassword)
{
    char thirtyTwoStored[65] = {};
    ASSERT_EQ(vlm::ScramblePassword(kThirtyTwo.c_str(), thirtyTwoStored, sizeof thirtyTwoStored), VLM_OK);
    const std::string longer = kThirtyTwo + "and more";
    const std::string shorter = kThirtyTwo.substr(0, 31);
    const MatchRow rows[] = {
        {"no password stored, none typed", nullptr, "", true},
        {"no password stored, an empty one typed", "", "", true},
        {"no password stored, one typed", "x", "", false},
        {"a password stored, none typed", nullptr, kAbcStored, false},
        {"a password stored, an empty one typed", "", kAbcStored, false},
        {"the right password", "abc", kAbcStored, true},
        {"a wrong one", "abd", kAbcStored, false},
        {"case counts", "ABC", kAbcStored, false},
        {"only the first 32 characters count", longer.c_str(), thirtyTwoStored, true},
        {"31 of them are not enough", shorter.c_str(), thirtyTwoStored, false},
    };
    for (const MatchRow& row : rows)
        EXPECT_EQ(vlm::PasswordMatches(row.typed, row.stored), row.matches) << row.comment;
}

}
}
