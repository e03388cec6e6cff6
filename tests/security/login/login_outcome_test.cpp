// Login's decision rules, row by row, without a person: calls that settle the user at once,
// and calls that must ask, which without a window end at once and with one open the dialog.
#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

// One call to Login together with the state it meets. Both table tests read these rows: the first
// runs every row without a window, the second reruns the rows that ask with one.
struct OutcomeRow {
    const char* comment;
    WORD kind;
    const char* primaryUser;   // user of a primary session opened first, or nullptr
    const char* singleUser;    // SingleUserName of the store, or nullptr
    const char* userName;
    // Null means that no password was passed, while "" counts as a given one. For jsmith without a
    // primary session, null has to ask and ends in 5, but "" is compared and gives
    // VLM_ERR_PASSWORD.
    const char* password;
    WORD expected;
    // A row that expects VLM_OK must set this, because it is compared with a std::string, where a
    // null pointer is undefined behaviour. Failing rows leave it null and it is not read.
    const char* expectedName;   // canonical name given back on 0
    // The result code cannot stand in for this flag: VLM_ERR_USER comes both from an unknown name,
    // which never asks, and from a call without a name, which does. Rows that leave it out get
    // false.
    bool asks = false;          // the person must be asked: 1 or 5 without a window
};

// Rows rely on the users written by SetUp: JSmith, Bob and ANONYMOUS have the password "abc",
// Guest has none. Names given in another case must come back in the spelling of the store.
const OutcomeRow kOutcomes[] = {
    // A name that is not a user fails first, whatever else holds.
    {"unknown user", kOrdinaryKind, nullptr, nullptr, "nobody", "abc", VLM_ERR_USER, nullptr},
    {"unknown user under a primary", kOrdinaryKind, "JSmith", nullptr, "nobody", nullptr, VLM_ERR_USER, nullptr},
    {"unknown single user", kOrdinaryKind, nullptr, "Ghost", nullptr, nullptr, VLM_ERR_USER, nullptr},
    {"unknown user, kept kind", kKeptKind, nullptr, nullptr, "nobody", nullptr, VLM_ERR_USER, nullptr},
    // An ordinary kind follows the primary session.
    {"primary's user without password, none given", kOrdinaryKind, "Guest", nullptr, "guest", nullptr, VLM_OK, "Guest"},
    {"primary's user without password, empty given", kOrdinaryKind, "Guest", nullptr, "GUEST", "", VLM_OK, "Guest"},
    {"primary's user without password, one given", kOrdinaryKind, "Guest", nullptr, "guest", "x", VLM_ERR_PASSWORD, nullptr},
    {"primary's user, no password passed", kOrdinaryKind, "JSmith", nullptr, "jsmith", nullptr, VLM_OK, "JSmith"},
    {"primary's user, right password", kOrdinaryKind, "JSmith", nullptr, "jsmith", "abc", VLM_OK, "JSmith"},
    {"primary's user, wrong password", kOrdinaryKind, "JSmith", nullptr, "jsmith", "abd", VLM_ERR_PASSWORD, nullptr},
    {"primary's user, empty password", kOrdinaryKind, "JSmith", nullptr, "jsmith", "", VLM_ERR_PASSWORD, nullptr},
    {"another user than the primary's", kOrdinaryKind, "JSmith", nullptr, "Guest", nullptr, VLM_ERR_PRIMARY, nullptr},
    {"primary kind naming another user", kPrimaryKind, "JSmith", nullptr, "Bob", "abc", VLM_ERR_PRIMARY, nullptr},
    {"no name follows the primary", kOrdinaryKind, "JSmith", nullptr, nullptr, nullptr, VLM_OK, "JSmith"},
    {"empty name follows the primary", kOrdinaryKind, "JSmith", nullptr, "", "wrong", VLM_OK, "JSmith"},
    {"single user gives way to the primary", kOrdinaryKind, "JSmith", "Guest", nullptr, nullptr, VLM_OK, "JSmith"},
    // A kept kind, or no primary session: the login stands on its own.
    {"kept kind ignores the primary", kKeptKind, "JSmith", nullptr, "Guest", nullptr, VLM_OK, "Guest"},
    {"kept kind, other user's password", kKeptKind, "JSmith", nullptr, "bob", "abc", VLM_OK, "Bob"},
    {"no password stored, none given", kOrdinaryKind, nullptr, nullptr, "guest", nullptr, VLM_OK, "Guest"},
    {"no password stored, empty given", kOrdinaryKind, nullptr, nullptr, "guest", "", VLM_OK, "Guest"},
    {"no password stored, one given", kOrdinaryKind, nullptr, nullptr, "guest", "x", VLM_ERR_PASSWORD, nullptr},
    {"right password", kOrdinaryKind, nullptr, nullptr, "JSMITH", "abc", VLM_OK, "JSmith"},
    {"wrong password", kOrdinaryKind, nullptr, nullptr, "jsmith", "abcd", VLM_ERR_PASSWORD, nullptr},
    {"empty password for a user with one", kOrdinaryKind, nullptr, nullptr, "jsmith", "", VLM_ERR_PASSWORD, nullptr},
    {"single user without password", kOrdinaryKind, nullptr, "guest", nullptr, nullptr, VLM_OK, "Guest"},
    {"single user, right password", kOrdinaryKind, nullptr, "jsmith", nullptr, "abc", VLM_OK, "JSmith"},
    {"kind 8 needs no password", 8, nullptr, nullptr, "jsmith", nullptr, VLM_OK, "JSmith"},
    {"kind 8 with a wrong one still fails", 8, nullptr, nullptr, "jsmith", "x", VLM_ERR_PASSWORD, nullptr},
    {"kind 7 as anonymous", 7, nullptr, nullptr, "anonymous", nullptr, VLM_OK, "ANONYMOUS"},
    {"kind 7 as anonymous, mixed case", 7, nullptr, nullptr, "AnOnYmOuS", nullptr, VLM_OK, "ANONYMOUS"},
    // Asking without a window: 5 for a named call, 1 otherwise.
    {"kind 7 as another user must ask", 7, nullptr, nullptr, "jsmith", nullptr, VLM_ERR_CANNOT, nullptr, true},
    {"anonymous for kind 1 must ask", kOrdinaryKind, nullptr, nullptr, "anonymous", nullptr, VLM_ERR_CANNOT, nullptr, true},
    {"named, password stored, none given", kOrdinaryKind, nullptr, nullptr, "jsmith", nullptr, VLM_ERR_CANNOT, nullptr, true},
    {"primary kind, no primary yet", kPrimaryKind, nullptr, nullptr, "jsmith", nullptr, VLM_ERR_CANNOT, nullptr, true},
    {"single user with a password", kOrdinaryKind, nullptr, "JSmith", nullptr, nullptr, VLM_ERR_USER, nullptr, true},
    {"no name at all", kOrdinaryKind, nullptr, nullptr, nullptr, nullptr, VLM_ERR_USER, nullptr, true},
    {"empty name is not a named call", kOrdinaryKind, nullptr, nullptr, "", nullptr, VLM_ERR_USER, nullptr, true},
    {"kept kind without a name", kKeptKind, "JSmith", nullptr, nullptr, nullptr, VLM_ERR_USER, nullptr, true},
};

class LoginOutcomeTest : public LoginFixture {};

// Runs each row on a restarted library and checks both the result code and the side effects: a
// success adds one session and fills the outputs, a failure leaves the table and the outputs as
// they were.
TEST_F(LoginOutcomeTest, EveryRowOfTheDecisionWithoutAWindow)
{
    for (const OutcomeRow& row : kOutcomes) {
        SCOPED_TRACE(row.comment);
        // Sessions of the row before must go first. A primary session left open by one row would
        // decide the ordinary logins of the next.
        vlm::ResetState();
        vlm::LibraryStart(LibraryInstance());
        // Written for every row, since the store file outlives ResetState. After the "Ghost" row,
        // a later row without a name would otherwise still find that single user.
        SetSingleUser(row.singleUser != nullptr ? row.singleUser : "");
        if (row.primaryUser != nullptr) {
            // The session is put straight into the table, not through Login, so the row does not
            // depend on the primary login rules it is there to test.
            ASSERT_NE(AddSession(row.primaryUser, kPrimaryKind, 0), 0u);
        }
        // Counted after the primary session is added, so it is 1 in rows that name a primary user
        // and 0 in the others.
        const int before = SessionCount();

        char nameOut[40];
        // Filler that no login result would leave in place, so the checks for a failed row can
        // tell an untouched buffer or handle from one that was cleared.
        std::memset(nameOut, 'X', sizeof nameOut);
        DWORD handle = 0xDEADBEEF;
        const WORD result = CallLogin(0, row.kind, row.userName, row.password, nameOut,
                                      sizeof nameOut, &handle);

        EXPECT_EQ(result, row.expected) << "expected " << row.expected << ", got " << result;
        if (row.expected == 0) {
            EXPECT_STREQ(nameOut, row.expectedName);
            EXPECT_EQ(SessionCount(), before + 1);
            // Looks the session up by the returned handle, which also shows that the handle leads
            // to the new entry and not to the primary session added above.
            const auto [user, kind] = SessionOf(handle);
            EXPECT_EQ(user, row.expectedName) << "session registered under another name";
            EXPECT_EQ(kind, row.kind);
        } else {
            EXPECT_EQ(SessionCount(), before) << "a failed login registered a session";
            EXPECT_EQ(handle, 0xDEADBEEFu) << "a failed login wrote the handle";
            EXPECT_EQ(nameOut[0], 'X') << "a failed login wrote the name";
        }
        // The list is not emptied between rows, so one dialog shown by mistake fails its own row
        // and all that follow; the first failing trace is the one to look at.
        EXPECT_TRUE(host_.shown.empty()) << "no dialog may be shown without a window";
    }
}

// The rows that ask open the dialog when there is a window; cancelling it gives 10.
TEST_F(LoginOutcomeTest, RowsThatAskOpenTheDialogWithAWindow)
{
    const HWND owner = MakeWindow();
    for (const OutcomeRow& row : kOutcomes) {
        // Eight rows pass this filter. The others settle the user without asking, so a window
        // would make no dialog appear.
        if (!row.asks)
            continue;
        SCOPED_TRACE(row.comment);
        vlm::ResetState();
        vlm::LibraryStart(LibraryInstance());
        SetSingleUser(row.singleUser != nullptr ? row.singleUser : "");
        if (row.primaryUser != nullptr) {
            ASSERT_NE(AddSession(row.primaryUser, kPrimaryKind, 0), 0u);
        }
        // The host lives as long as the test, so its list is emptied here to make the count below
        // belong to this row alone. Script does the same for waits_.
        host_.shown.clear();
        Script({Press(IDCANCEL)});

        DWORD handle = 0;
        const WORD result = CallLogin(owner, row.kind, row.userName, row.password, &handle);

        // The row's own expected code is not used here, as it holds the result without a window, 1
        // or 5. With a window, every asking row ends in the same cancel.
        EXPECT_EQ(result, VLM_ERR_BUSY) << "expected the cancelled dialog's 10, got " << result;
        EXPECT_EQ(host_.shown.size(), 1u) << "expected the login dialog to be shown once";
        // Script goes on answering Cancel once its list runs out, so a dialog that waited again
        // would not hang the test; only this count would show it.
        EXPECT_EQ(waits_, 1u);
    }
}

// Names and passwords are cut to 32 characters before anything else.
TEST_F(LoginOutcomeTest, LongNamesAndPasswordsAreCutTo32)
{
    const std::string name32 = "U1234567890123456789012345678901";
    const std::string password32 = "p1234567890123456789012345678901";
    ASSERT_EQ(name32.size(), 32u);
    ASSERT_EQ(password32.size(), 32u);
    // The user is stored under exactly 32 characters, with the stored form of exactly 32, so the
    // longer input below can match only if both are cut at that length.
    AddUser(name32.c_str(), StoredFormOf(password32.c_str()).c_str());

    char nameOut[64] = {};
    DWORD handle = 0;
    // The name is 36 characters long here and the password 39. Only the first 32 of each may
    // count, and the name given back is the cut one.
    WORD result = CallLogin(0, kOrdinaryKind, (name32 + "TAIL").c_str(),
                            (password32 + "ignored").c_str(), nameOut, sizeof nameOut, &handle);
    EXPECT_EQ(result, VLM_OK) << "expected 0 for a cut name and password, got " << result;
    EXPECT_EQ(std::string(nameOut), name32);

    // Guards the other side of the limit: with 31 characters the last one is missing, so a cut
    // made too early would wrongly accept this password.
    result = CallLogin(0, kOrdinaryKind, name32.c_str(), password32.substr(0, 31).c_str());
    EXPECT_EQ(result, VLM_ERR_PASSWORD) << "a password one character short must not match, got " << result;
}

// Relies on SetUp having just restarted the library and on no session being added before the first
// login.
TEST_F(LoginOutcomeTest, HandlesCountFromOneOnAFreshLibrary)
{
    DWORD first = 0;
    DWORD second = 0;
    ASSERT_EQ(CallLogin(0, kOrdinaryKind, "guest", nullptr, &first), VLM_OK);
    ASSERT_EQ(CallLogin(0, kKeptKind, "bob", "abc", &second), VLM_OK);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
}

TEST_F(LoginOutcomeTest, WithoutAStoreNoUserIsSettled)
{
    // A null value deletes the key from WIN.INI. The store file itself stays on disk with its
    // users, but nothing names the mailbox root any more.
    ASSERT_TRUE(WriteProfileString(vlm::kWinIniSection, "MailBox", nullptr));
    // The restart must follow the deletion, so that nothing kept from the start in SetUp can still
    // lead to the store.
    vlm::ResetState();
    vlm::LibraryStart(LibraryInstance());
    // The same name and password succeed in the table above, so the refusal comes from the missing
    // mailbox root and not from the credentials.
    EXPECT_EQ(CallLogin(0, kOrdinaryKind, "jsmith", "abc"), VLM_ERR_USER);
    EXPECT_EQ(CallLogin(0, kOrdinaryKind, nullptr, nullptr), VLM_ERR_USER);
    EXPECT_EQ(SessionCount(), 0);
}

}
}
