// ChangePassword and its dialog: every result a caller can get, what the person is told,
// and what the store holds afterwards. What the dialog shares with the login dialog is in
// dialogs_test.cpp.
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

// Another user's primary login closes the windows of other users' sessions (WM_CLOSE), the
// dialog's owner among them, while the dialog is open: the change counts as cancelled, and
// the password typed so far never reaches the store. (The dialog gone in other ways is in
// dialogs_test.cpp.)
TEST_F(ChangePasswordTest, OwnerClosedByAnotherUsersPrimaryLoginCancels)
{
    const HWND owner = MakeWindow();
    const DWORD handle = AddSession("JSmith", kOrdinaryKind, owner);
    int waits = 0;
    host_.onWait = [&](HWND dialog) {
        // Once the dialog is gone nothing may wait for it; a second wait would be a loop
        // that goes on without it.
        if (++waits != 1)
            return Press(IDCANCEL);
        SetDlgItemText(dialog, vlm::kOldPasswordId, "abc");
        EXPECT_EQ(CallLogin(0, kPrimaryKind, "bob", "abc"), VLM_OK);
        return NothingMore();
    };

    const WORD result = CallChange(owner, handle);

    EXPECT_EQ(result, VLM_ERR_BUSY) << "expected 10 for a dialog that ended without an answer, got " << result;
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(StoredPassword("JSmith"), kAbcStored) << "the password changed";
    EXPECT_TRUE(host_.boxes.empty());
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

// The flag of the change is not the flag of Login: each guards only its own operation. A
// change asked for while a login dialog waits goes through.
TEST_F(ChangePasswordTest, LoginInProgressDoesNotBlockAChange)
{
    WORD change = 0xFF;
    int waits = 0;
    host_.onWait = [&](HWND) {
        switch (++waits) {
        case 1:   // the login dialog
            change = CallChange(owner_, session_);
            return Press(IDCANCEL);
        case 2:   // the change's dialog, within the login dialog's wait
            return Fill("abc", "other", "other");
        default:
            return Press(IDCANCEL);
        }
    };
    EXPECT_EQ(CallLogin(owner_, kOrdinaryKind, nullptr, nullptr), VLM_ERR_BUSY);
    EXPECT_EQ(change, VLM_OK);
    EXPECT_EQ(StoredPassword("JSmith"), StoredFormOf("other"));
}

}
}
