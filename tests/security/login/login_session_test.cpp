// What a successful Login leaves behind: the session, the caller's name and handle, and
// for a primary kind the requests to close other users' windows; and how a call that
// cannot take its results, or finds the table full, is refused.
#include <algorithm>

#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

class LoginSessionTest : public LoginFixture {};

bool Contains(const std::vector<HWND>& windows, HWND window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// With ordinary sessions of Bob open and no primary session, a primary login of Guest
// closes exactly the windows of Bob's ordinary sessions.
TEST_F(LoginSessionTest, PrimaryLoginClosesOtherUsersWindows)
{
    struct Opened {
        const char* comment;
        const char* user;
        WORD kind;
        bool hasWindow;
        bool closed;
        HWND window = 0;
    };
    Opened sessions[] = {
        {"other user, ordinary", "Bob", kOrdinaryKind, true, true},
        {"other user, ordinary, other case", "BOB", 4, true, true},
        {"other user, kept kind", "Bob", kKeptKind, true, false},
        {"other user, kind 13", "Bob", 13, true, false},
        {"other user without a window", "Bob", kOrdinaryKind, false, false},
        {"own user, ordinary", "guest", kOrdinaryKind, true, false},
    };
    for (Opened& opened : sessions) {
        opened.window = opened.hasWindow ? MakeWindow() : 0;
        ASSERT_NE(AddSession(opened.user, opened.kind, opened.window), 0u);
    }
    const HWND own = MakeWindow();

    DWORD handle = 0;
    ASSERT_EQ(CallLogin(own, kPrimaryKind, "Guest", nullptr, &handle), VLM_OK);

    const std::vector<HWND> closed = TakeClosedWindows();
    for (const Opened& opened : sessions) {
        if (!opened.hasWindow)
            continue;
        EXPECT_EQ(Contains(closed, opened.window), opened.closed) << opened.comment;
    }
    EXPECT_FALSE(Contains(closed, own)) << "the new session's own window must stay";
    EXPECT_EQ(closed.size(), 2u);
    EXPECT_EQ(SessionCount(), 7) << "Login only asks windows to close; the table keeps them";

    // While Guest's primary session is open, a primary login naming Bob is refused.
    EXPECT_EQ(CallLogin(MakeWindow(), kPrimaryKind, "bob", "abc"), VLM_ERR_PRIMARY);
    EXPECT_TRUE(TakeClosedWindows().empty());
}

TEST_F(LoginSessionTest, OrdinaryAndKeptLoginsCloseNothing)
{
    const HWND bobs = MakeWindow();
    ASSERT_NE(AddSession("Bob", kOrdinaryKind, bobs), 0u);
    for (WORD kind : {kOrdinaryKind, kKeptKind, WORD{8}}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(CallLogin(MakeWindow(), kind, "guest", nullptr), VLM_OK);
        EXPECT_TRUE(TakeClosedWindows().empty()) << "only a primary kind closes windows";
    }
}

TEST_F(LoginSessionTest, SessionRecordsKindAndWindow)
{
    const HWND window = MakeWindow();
    DWORD handle = 0;
    ASSERT_EQ(CallLogin(window, 6, "bob", "abc", &handle), VLM_OK);
    vlm::LibraryLock lock;
    const vlm::SessionEntry* entry = vlm::FindSession(handle);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->userName, "Bob");
    EXPECT_EQ(entry->appKind, 6);
    EXPECT_EQ(entry->window, window);
}

TEST_F(LoginSessionTest, FullTableIsRefusedAndClosesNothing)
{
    const HWND bobs = MakeWindow();
    ASSERT_NE(AddSession("Bob", kOrdinaryKind, bobs), 0u);
    for (int slot = 1; slot < vlm::kSessionSlots; ++slot)
        ASSERT_NE(AddSession("Guest", kKeptKind, 0), 0u);

    DWORD handle = 0xDEADBEEF;
    const WORD result = CallLogin(MakeWindow(), kPrimaryKind, "guest", nullptr, &handle);

    EXPECT_EQ(result, VLM_ERR_TABLE_FULL) << "expected 13, got " << result;
    EXPECT_EQ(handle, 0u) << "handleOut receives 0 when the table is full";
    EXPECT_TRUE(TakeClosedWindows().empty());
    EXPECT_EQ(SessionCount(), vlm::kSessionSlots);
}

struct NameOutRow {
    const char* comment;
    WORD size;
    const char* expected;   // what the first `size` bytes hold, terminator included
};

// The caller's name buffer gets at most size - 1 characters, and the rest of its size is
// filled with zero bytes; nothing beyond size is touched.
TEST_F(LoginSessionTest, NameOutIsCutAndZeroFilled)
{
    const NameOutRow rows[] = {
        {"one byte: only the terminator", 1, ""},
        {"cut to three characters", 4, "JSm"},
        {"exactly the name", 7, "JSmith"},
        {"room to spare is zeroed", 12, "JSmith"},
    };
    for (const NameOutRow& row : rows) {
        SCOPED_TRACE(row.comment);
        char buffer[16];
        std::memset(buffer, 'X', sizeof buffer);
        DWORD handle = 0;
        ASSERT_EQ(CallLogin(0, kKeptKind, "jsmith", "abc", buffer, row.size, &handle), VLM_OK);
        EXPECT_STREQ(buffer, row.expected);
        for (int i = static_cast<int>(std::strlen(row.expected)); i < row.size; ++i)
            EXPECT_EQ(buffer[i], '\0') << "byte " << i << " of the buffer is not zero";
        for (size_t i = row.size; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 'X') << "byte " << i << " beyond the size was written";
    }
}

TEST_F(LoginSessionTest, NullNameOutIsAllowed)
{
    DWORD handle = 0;
    EXPECT_EQ(CallLogin(0, kOrdinaryKind, "guest", nullptr, nullptr, 0, &handle), VLM_OK);
    EXPECT_EQ(SessionOf(handle).first, "Guest");
}

// A call that would succeed but cannot take its results is refused with 5, before a
// session is registered or a person is asked; one that fails anyway keeps its own code.
TEST_F(LoginSessionTest, CallThatCannotTakeItsResultsIsRefused)
{
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    DWORD handle = 0xDEADBEEF;
    const HWND owner = MakeWindow();
    Script({Press(IDOK, {{vlm::kLoginFieldId, "abc"}})});

    EXPECT_EQ(CallLogin(0, kOrdinaryKind, "guest", nullptr, buffer, sizeof buffer, nullptr), VLM_ERR_CANNOT);
    EXPECT_EQ(CallLogin(0, kOrdinaryKind, "guest", nullptr, buffer, 0, &handle), VLM_ERR_CANNOT);
    EXPECT_EQ(CallLogin(owner, kOrdinaryKind, "jsmith", nullptr, buffer, sizeof buffer, nullptr), VLM_ERR_CANNOT);
    EXPECT_EQ(waits_, 0u) << "no dialog for a call that could not take its results";
    EXPECT_EQ(CallLogin(0, kOrdinaryKind, "nobody", nullptr, buffer, sizeof buffer, nullptr), VLM_ERR_USER);
    EXPECT_EQ(CallLogin(0, kOrdinaryKind, "jsmith", "bad", buffer, 0, &handle), VLM_ERR_PASSWORD);

    EXPECT_EQ(SessionCount(), 0);
    EXPECT_EQ(handle, 0xDEADBEEFu);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'X'));
}

}
}
