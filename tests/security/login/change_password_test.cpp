// ChangePassword and its dialog: every result a caller can get, what the person is told,
// and what the store holds afterwards.
#include <fstream>
#include <functional>
#include <iterator>

#include "security/login/login.h"
#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

class ChangePasswordTest : public LoginFixture {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        owner_ = MakeWindow();
        ASSERT_EQ(CallLogin(0, kOrdinaryKind, "jsmith", "abc", &session_), VLM_OK);
    }

    static WORD CallChange(HWND owner, DWORD handle)
    {
        vlm::LibraryLock lock;
        return vlm::ChangePassword(owner, handle);
    }

    static plat::DialogAction Fill(const char* old, const char* first, const char* again)
    {
        return Press(IDOK, {{vlm::kOldPasswordId, old},
                            {vlm::kNewPasswordId, first},
                            {vlm::kNewPasswordAgainId, again}});
    }

    // The person does nothing (yet); what was posted meanwhile is handled first.
    static plat::DialogAction NothingMore()
    {
        plat::DialogAction action;
        action.kind = plat::DialogAction::Kind::Nothing;
        return action;
    }

    HWND owner_ = 0;
    DWORD session_ = 0;
};

struct ChangeRow {
    const char* comment;
    const char* user;   // whose session changes the password
    const char* old;
    const char* first;
    const char* again;
    WORD expected;
    const char* message;       // text of the one message box, or nullptr for none
    const char* newPassword;   // clear text of the password stored afterwards, on 0
};

const ChangeRow kChangeRows[] = {
    {"accepted", "jsmith", "abc", "newpass", "newpass", VLM_OK, nullptr, "newpass"},
    {"old password wrong", "jsmith", "abd", "newpass", "newpass", VLM_ERR_PASSWORD, "Invalid Password", nullptr},
    {"old password empty for a user with one", "jsmith", "", "x", "x", VLM_ERR_PASSWORD, "Invalid Password", nullptr},
    {"new ones differ in one character", "jsmith", "abc", "newpass", "newpasS", VLM_ERR_PASSWORD,
     "New Passwords do not match.", nullptr},
    {"both new ones empty remove the password", "jsmith", "abc", "", "", VLM_OK, nullptr, ""},
    {"no password yet: empty old is right", "guest", "", "first1", "first1", VLM_OK, nullptr, "first1"},
    {"no password yet: a typed old is wrong", "guest", "x", "first1", "first1", VLM_ERR_PASSWORD,
     "Invalid Password", nullptr},
    {"32 characters", "jsmith", "abc", "0123456789abcdef0123456789abcdef",
     "0123456789abcdef0123456789abcdef", VLM_OK, nullptr, "0123456789abcdef0123456789abcdef"},
};

TEST_F(ChangePasswordTest, ResultsOfTheDialog)
{
    for (const ChangeRow& row : kChangeRows) {
        SCOPED_TRACE(row.comment);
        AddUser("JSmith", kAbcStored);
        WriteStore("Guest", "Password", "");
        const DWORD handle = AddSession(row.user, kKeptKind, 0);
        const std::string before = StoredPassword(row.user);
        host_.boxes.clear();
        Script({Fill(row.old, row.first, row.again)});

        const WORD result = CallChange(owner_, handle);

        EXPECT_EQ(result, row.expected) << "expected " << row.expected << ", got " << result;
        if (row.message == nullptr) {
            EXPECT_TRUE(host_.boxes.empty());
        } else {
            ASSERT_EQ(host_.boxes.size(), 1u);
            EXPECT_EQ(host_.boxes[0].text, row.message);
            EXPECT_EQ(host_.boxes[0].caption, "VLM Security");
            EXPECT_EQ(host_.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
            EXPECT_NE(host_.boxes[0].owner, owner_) << "the dialog owns its own messages";
        }
        if (row.newPassword != nullptr)
            EXPECT_EQ(StoredPassword(row.user), StoredFormOf(row.newPassword));
        else
            EXPECT_EQ(StoredPassword(row.user), before) << "the store changed after a failure";
        EXPECT_NE(SessionOf(handle).first, "") << "the session stays open";
    }
}

// The password changed is always that of the session's own user, whichever window owns
// the dialog; the session stays open.
TEST_F(ChangePasswordTest, AnyOwnerChangesTheSessionsOwnUser)
{
    const HWND other = MakeWindow();
    const std::pair<const char*, HWND> owners[] = {{"no owner", 0}, {"another window", other}};
    const char* passwords[] = {"first22", "second33"};
    for (size_t i = 0; i < std::size(owners); ++i) {
        SCOPED_TRACE(owners[i].first);
        const char* old = i == 0 ? "abc" : passwords[0];
        Script({Fill(old, passwords[i], passwords[i])});
        EXPECT_EQ(CallChange(owners[i].second, session_), VLM_OK);
        EXPECT_EQ(StoredPassword("JSmith"), StoredFormOf(passwords[i]));
        EXPECT_EQ(StoredPassword("Bob"), kAbcStored) << "another user's password changed";
        EXPECT_EQ(SessionOf(session_).first, "JSmith");
    }
}

TEST_F(ChangePasswordTest, UnknownHandleFindsNoUserAndShowsNoDialog)
{
    Script({});
    for (DWORD handle : {DWORD{0}, session_ + 100}) {
        EXPECT_EQ(CallChange(owner_, handle), VLM_ERR_USER);
    }
    EXPECT_TRUE(host_.shown.empty());
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(ChangePasswordTest, CancelIsBusyAndStoresNothing)
{
    Script({Press(IDCANCEL, {{vlm::kOldPasswordId, "abc"}, {vlm::kNewPasswordId, "n"}, {vlm::kNewPasswordAgainId, "n"}})});
    EXPECT_EQ(CallChange(owner_, session_), VLM_ERR_BUSY);
    EXPECT_EQ(StoredPassword("JSmith"), kAbcStored);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(ChangePasswordTest, FieldsTakeAtMost32Characters)
{
    std::vector<int> limits;
    host_.onWait = [&](HWND dialog) {
        for (int id : {vlm::kOldPasswordId, vlm::kNewPasswordId, vlm::kNewPasswordAgainId})
            limits.push_back(FieldState(dialog, id).limit);
        return Press(IDCANCEL);
    };
    CallChange(owner_, session_);
    EXPECT_EQ(limits, (std::vector<int>{32, 32, 32}));
}

// While the dialog is open, a second ChangePassword gets 10 and Login keeps working.
TEST_F(ChangePasswordTest, SecondChangeDuringTheDialogIsBusy)
{
    WORD second = 0;
    WORD login = 0xFF;
    host_.onWait = [&](HWND) {
        second = CallChange(owner_, session_);
        login = CallLogin(0, kKeptKind, "guest", nullptr);
        return Fill("abc", "changed", "changed");
    };
    EXPECT_EQ(CallChange(owner_, session_), VLM_OK);
    EXPECT_EQ(second, VLM_ERR_BUSY) << "expected 10 for a second ChangePassword, got " << second;
    EXPECT_EQ(login, VLM_OK) << "Login must keep working during the dialog";
    EXPECT_EQ(StoredPassword("JSmith"), StoredFormOf("changed"));
}

// The session ends while the dialog is open: the store refuses the change, and the owner
// window gets "Change of Password failed.".
TEST_F(ChangePasswordTest, SessionEndedDuringTheDialogFails)
{
    host_.onWait = [&](HWND) {
        vlm::LibraryLock lock;
        EXPECT_EQ(vlm::Logout(session_), VLM_OK);
        return Fill("abc", "changed", "changed");
    };
    const WORD result = CallChange(owner_, session_);
    EXPECT_EQ(result, VLM_ERR_PASSWORD) << "expected 2, got " << result;
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "Change of Password failed.");
    EXPECT_EQ(host_.boxes[0].owner, owner_);
    EXPECT_EQ(host_.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(host_.beeps.empty());
    EXPECT_EQ(StoredPassword("JSmith"), kAbcStored);
}

// The user removed from the store while the dialog is open: GetUserInfo fails.
TEST_F(ChangePasswordTest, UserRemovedDuringTheDialogFails)
{
    host_.onWait = [&](HWND) {
        WriteStore("JSmith", "MailBox", nullptr);
        return Fill("abc", "changed", "changed");
    };
    EXPECT_EQ(CallChange(owner_, session_), VLM_ERR_PASSWORD);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "Change of Password failed.");
}

// The dialog goes without an answer while it is open: destroyed by itself, with its owner, or
// with the owner that another user's primary login closes (WM_CLOSE to the windows of other
// users' sessions). The change counts as cancelled; the password typed so far, or none,
// never reaches the store.
TEST_F(ChangePasswordTest, DialogGoneWithoutAnAnswerIsCancelled)
{
    struct Row {
        const char* comment;
        std::function<plat::DialogAction(HWND dialog, HWND owner)> whileOpen;
    };
    const Row rows[] = {
        {"the dialog destroyed from outside", [](HWND, HWND) { return DestroyFromOutside(); }},
        {"the owner destroyed",
         [](HWND, HWND owner) {
             DestroyWindow(owner);
             return NothingMore();
         }},
        {"the owner closed by another user's primary login",
         [](HWND dialog, HWND) {
             SetDlgItemText(dialog, vlm::kOldPasswordId, "abc");
             EXPECT_EQ(CallLogin(0, kPrimaryKind, "bob", "abc"), VLM_OK);
             return NothingMore();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        AddUser("JSmith", kAbcStored);
        const HWND owner = MakeWindow();
        const DWORD handle = AddSession("JSmith", kOrdinaryKind, owner);
        int waits = 0;
        host_.onWait = [&](HWND dialog) {
            // Once the dialog is gone nothing may wait for it; a second wait would be a loop
            // that goes on without it.
            return ++waits == 1 ? row.whileOpen(dialog, owner) : Press(IDCANCEL);
        };
        host_.boxes.clear();

        const WORD result = CallChange(owner, handle);

        EXPECT_EQ(result, VLM_ERR_BUSY) << "expected 10 for a dialog that ended without an answer, got " << result;
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(StoredPassword("JSmith"), kAbcStored) << "the password changed";
        EXPECT_TRUE(host_.boxes.empty());
        vlm::LibraryLock lock;
        EXPECT_EQ(vlm::State().change.changeInProgress, 0);
        std::vector<DWORD> others;   // Bob's primary session, which would refuse the next login
        for (vlm::SessionEntry* entry = vlm::NextSession(nullptr); entry != nullptr; entry = vlm::NextSession(entry))
            if (!vlm::SameUser(entry->userName, "JSmith"))
                others.push_back(entry->handle);
        for (DWORD other : others)
            vlm::Logout(other);
    }
}

// The store turns into bytes that are no settings file while the dialog is open: it names
// no password now, but that is no password to replace; nothing is written to it.
TEST_F(ChangePasswordTest, StoreThatCannotBeReadDuringTheDialogFails)
{
    const std::string store = root_ + "/prefix/drive_c/MAIL/VLMSECUR.INI";
    const std::string garbage(256, '\0');
    host_.onWait = [&](HWND) {
        chmod(store.c_str(), 0644);
        std::ofstream(store, std::ios::binary | std::ios::trunc) << garbage;
        return Fill("", "changed", "changed");
    };
    const WORD result = CallChange(owner_, session_);
    EXPECT_EQ(result, VLM_ERR_PASSWORD) << "expected 2, got " << result;
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "Change of Password failed.");
    std::ifstream in(store, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), garbage)
        << "the store was written";
}

TEST_F(ChangePasswordTest, DialogThatCannotBeCreatedGivesFFFF)
{
    {
        vlm::LibraryLock lock;
        vlm::State().instance = EmptyInstance();
    }
    EXPECT_EQ(CallChange(owner_, session_), VLM_ERR_UNAVAILABLE);
    EXPECT_EQ(StoredPassword("JSmith"), kAbcStored);
}

TEST_F(ChangePasswordTest, DialogNotStartedByChangePasswordEndsWithTen)
{
    const int result = DialogBox(LibraryInstance(), vlm::kChangeDialogName, owner_,
                                 [](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
                                     vlm::LibraryLock lock;
                                     return vlm::ChangePasswordDlgProc(d, m, w, l);
                                 });
    EXPECT_EQ(result, VLM_ERR_BUSY);
}

// The flag of the change is not the flag of Login: each guards only its own operation.
TEST_F(ChangePasswordTest, LoginInProgressDoesNotBlockAChange)
{
    {
        vlm::LibraryLock lock;
        vlm::State().login.loginInProgress = 1;
    }
    Script({Fill("abc", "other", "other")});
    EXPECT_EQ(CallChange(owner_, session_), VLM_OK);
    vlm::LibraryLock lock;
    vlm::State().login.loginInProgress = 0;
}

TEST_F(ChangePasswordTest, NoTraceOfThePasswordsIsLeft)
{
    Script({Fill("abc", "brandnew9", "brandnew9")});
    ASSERT_EQ(CallChange(owner_, session_), VLM_OK);
    const std::string stored = StoredFormOf("brandnew9");
    vlm::LibraryLock lock;
    const auto* bytes = reinterpret_cast<const char*>(&vlm::State());
    const std::string state(bytes, sizeof(vlm::LibraryState));
    EXPECT_EQ(state.find("brandnew9"), std::string::npos);
    EXPECT_EQ(state.find(stored.substr(0, 16)), std::string::npos);
    EXPECT_EQ(vlm::State().change.changeInProgress, 0);
}

}
}
