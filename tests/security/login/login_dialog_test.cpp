// The login dialog as a person meets it: its two stages, the retries, its place on the
// screen, and another thread calling the library while it waits. What it shares with the
// change-password dialog (cancelling and destroying it, a dialog nobody started, a second
// call while it waits, what it leaves behind) is in dialogs_test.cpp.
#include <thread>

#include "security/login/login.h"
#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

// Each test sets the answers to the dialog's waits, runs one login through LoginWithDialog, then
// checks the result, the sessions and what the person saw. host_.onWait is called whenever the
// dialog waits for input, so the tests read the live dialog there; once Login has returned, only
// the copies they took remain.
class LoginDialogTest : public LoginFixture {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        owner_ = MakeWindow();
    }

    // What the dialog shows in one wait.
    struct Stage {
        std::string caption;
        std::string prompt;
        std::string field;
        char mask;
        int limit;
    };

    // Both stages use the same field, kLoginFieldId, so caption, prompt and mask are what tells a
    // name stage from a password stage.
    static Stage Look(HWND dialog)
    {
        const plat::EditState edit = FieldState(dialog, vlm::kLoginFieldId);
        return {WindowText(dialog), ItemText(dialog, vlm::kLoginPromptId),
                ItemText(dialog, vlm::kLoginFieldId), edit.passwordChar, edit.limit};
    }

    // Records every wait's look, then answers from the script.
    void RecordStages()
    {
        // The handler in place is copied before it is replaced, and the lambda holds that copy by
        // value, since host_.onWait is overwritten and this local ends here. So Script has to come
        // first; a Script call afterwards would drop the recording.
        auto answer = host_.onWait;
        host_.onWait = [this, answer](HWND dialog) {
            // The look is taken before the answer is handed back, so the field shows what the
            // library left in it and not what the script is about to type.
            stages_.push_back(Look(dialog));
            return answer(dialog);
        };
    }

    // The password is passed as null, which makes a user with a password go through the dialog.
    // Without nameOut the name goes to a scratch buffer and size is ignored; a caller that passes
    // nameOut must pass its size too, because the default is 0.
    WORD LoginWithDialog(WORD kind, const char* name, char* nameOut = nullptr, WORD size = 0)
    {
        char ignored[40];
        // Cleared so that a failed login cannot leave the handle of an earlier one for the test to
        // find.
        handle_ = 0;
        return CallLogin(owner_, kind, name, nullptr, nameOut != nullptr ? nameOut : ignored,
                         nameOut != nullptr ? size : sizeof ignored, &handle_);
    }

    static void ExpectNameStage(const Stage& stage)
    {
        EXPECT_EQ(stage.caption, "User Login");
        EXPECT_EQ(stage.prompt, "&Username:");
        EXPECT_EQ(stage.field, "") << "the name stage starts with an empty field";
        EXPECT_EQ(stage.mask, 0) << "typed characters show in the name stage";
        EXPECT_EQ(stage.limit, 32);
    }

    // The caption is compared with the name as typed or passed, not with the spelling in the
    // store: "jsmith" stays "jsmith" here although the session is opened for "JSmith".
    static void ExpectPasswordStage(const Stage& stage, const std::string& name)
    {
        EXPECT_EQ(stage.caption, name) << "the password stage shows the login name as caption";
        EXPECT_EQ(stage.prompt, "&Password:");
        EXPECT_EQ(stage.field, "");
        EXPECT_EQ(stage.mask, '*') << "typed characters show as asterisks";
        EXPECT_EQ(stage.limit, 32);
    }

    HWND owner_ = 0;
    DWORD handle_ = 0;
    std::vector<Stage> stages_;
};

TEST_F(LoginDialogTest, NameStageThenPasswordStageLogsIn)
{
    // Both answers fill the same field: the first wait takes it as the name, the second as the
    // password.
    Script({Press(IDOK, {{vlm::kLoginFieldId, "jsmith"}}), Press(IDOK, {{vlm::kLoginFieldId, "abc"}})});
    RecordStages();
    char nameOut[40] = {};

    const WORD result = LoginWithDialog(kOrdinaryKind, nullptr, nameOut, sizeof nameOut);

    EXPECT_EQ(result, VLM_OK) << "expected 0, got " << result;
    EXPECT_STREQ(nameOut, "JSmith");
    EXPECT_EQ(SessionOf(handle_).first, "JSmith");
    ASSERT_EQ(stages_.size(), 2u);
    ExpectNameStage(stages_[0]);
    ExpectPasswordStage(stages_[1], "jsmith");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(LoginDialogTest, NamedCallStartsInThePasswordStage)
{
    Script({Press(IDOK, {{vlm::kLoginFieldId, "abc"}})});
    RecordStages();
    EXPECT_EQ(LoginWithDialog(kOrdinaryKind, "JSMITH"), VLM_OK);
    ASSERT_EQ(stages_.size(), 1u);
    ExpectPasswordStage(stages_[0], "JSMITH");
    EXPECT_EQ(SessionOf(handle_).first, "JSmith");
}

TEST_F(LoginDialogTest, EmptyNameBeepsAndChangesNothing)
{
    Script({Press(IDOK, {{vlm::kLoginFieldId, ""}}), Press(IDCANCEL)});
    RecordStages();
    EXPECT_EQ(LoginWithDialog(kOrdinaryKind, nullptr), VLM_ERR_BUSY);
    ASSERT_EQ(stages_.size(), 2u);
    // The second wait must again be an untouched name stage, which shows that the empty name
    // neither ended the dialog nor moved it on to the password.
    ExpectNameStage(stages_[1]);
    EXPECT_EQ(host_.beeps, std::vector<UINT>{0}) << "expected one beep of type 0";
    EXPECT_EQ(SessionCount(), 0);
}

TEST_F(LoginDialogTest, UserWithoutPasswordIsInAtTheName)
{
    Script({Press(IDOK, {{vlm::kLoginFieldId, "guest"}})});
    EXPECT_EQ(LoginWithDialog(kOrdinaryKind, nullptr), VLM_OK);
    EXPECT_EQ(waits_, 1u) << "no password stage for a user without a password";
    EXPECT_EQ(SessionOf(handle_).first, "Guest");
}

TEST_F(LoginDialogTest, UnknownNameStillAsksForAPassword)
{
    Script({Press(IDOK, {{vlm::kLoginFieldId, "ghost"}}), Press(IDCANCEL)});
    RecordStages();
    // The 10 comes from the cancel in the password stage. An unknown name is not refused when it
    // is entered, so the result for an unknown user does not appear here.
    EXPECT_EQ(LoginWithDialog(kOrdinaryKind, nullptr), VLM_ERR_BUSY);
    ASSERT_EQ(stages_.size(), 2u);
    ExpectPasswordStage(stages_[1], "ghost");
}

struct RetryRow {
    const char* comment;
    const char* lastName;   // the name typed at the fourth attempt
    WORD expected;
};

// Three failed attempts are forgiven, each with "Invalid Login" and a fresh name stage;
// the fourth ends the dialog with 2 for a user who exists and 1 for a name that does not.
TEST_F(LoginDialogTest, ThreeRetriesThenTheFourthFailureEnds)
{
    const RetryRow rows[] = {
        {"the last name exists", "jsmith", VLM_ERR_PASSWORD},
        {"the last name does not exist", "ghost", VLM_ERR_USER},
    };
    for (const RetryRow& row : rows) {
        SCOPED_TRACE(row.comment);
        // Boxes and stages add up over the rows, so both are emptied before each row; otherwise
        // the second row would count 6 boxes and 16 stages.
        host_.boxes.clear();
        stages_.clear();
        std::vector<plat::DialogAction> actions;
        // Four attempts of two waits each give the 8 waits expected below. Attempts 0 to 2 fail as
        // "bob", attempt 3 as the row's last name, so the result depends on the last name alone
        // and not on the earlier ones.
        for (int attempt = 0; attempt < 4; ++attempt) {
            actions.push_back(Press(IDOK, {{vlm::kLoginFieldId, attempt < 3 ? "bob" : row.lastName}}));
            actions.push_back(Press(IDOK, {{vlm::kLoginFieldId, "wrong"}}));
        }
        actions.push_back(Press(IDOK, {{vlm::kLoginFieldId, "abc"}}));   // never reached
        Script(actions);
        RecordStages();

        const WORD result = LoginWithDialog(kOrdinaryKind, nullptr);

        EXPECT_EQ(result, row.expected) << "expected " << row.expected << ", got " << result;
        EXPECT_EQ(waits_, 8u) << "expected four name and four password stages";
        // Four failures but three boxes: the fourth is reported only through the result.
        ASSERT_EQ(host_.boxes.size(), 3u) << "expected \"Invalid Login\" three times";
        for (const auto& box : host_.boxes) {
            EXPECT_EQ(box.text, "Invalid Login");
            EXPECT_EQ(box.caption, "VLM Security");
            EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
        }
        ASSERT_EQ(stages_.size(), 8u);
        // Even indexes are the name stages. Those at 2, 4 and 6 follow a failed password, so they
        // also show that the mask, caption and field were set back.
        for (size_t i = 0; i < stages_.size(); i += 2)
            ExpectNameStage(stages_[i]);
        EXPECT_EQ(SessionCount(), 0);
    }
}

// A named call forgives nothing: the first wrong password ends the dialog.
TEST_F(LoginDialogTest, NamedCallEndsAtTheFirstWrongPassword)
{
    Script({Press(IDOK, {{vlm::kLoginFieldId, "wrong"}})});
    EXPECT_EQ(LoginWithDialog(kOrdinaryKind, "jsmith"), VLM_ERR_PASSWORD);
    EXPECT_EQ(waits_, 1u);
    EXPECT_TRUE(host_.boxes.empty());
}

// So does a single user's login.
TEST_F(LoginDialogTest, SingleUserEndsAtTheFirstWrongPassword)
{
    SetSingleUser("JSmith");
    // No name is passed, yet the single answer is already taken as the password: the name comes
    // from the single-user setting, and one wait is all there is.
    Script({Press(IDOK, {{vlm::kLoginFieldId, "wrong"}})});
    EXPECT_EQ(LoginWithDialog(kOrdinaryKind, nullptr), VLM_ERR_PASSWORD);
    EXPECT_EQ(waits_, 1u);
}

TEST_F(LoginDialogTest, OtherThreadGetsBusyWhileTheDialogWaits)
{
    WORD during = 0;
    host_.onWait = [&](HWND) {
        // The join also makes it certain that the result is written before the test reads it.
        std::thread other([&] { during = CallLogin(0, kOrdinaryKind, "guest", nullptr); });
        other.join();   // would hang if the dialog held the library lock
        return Press(IDOK, {{vlm::kLoginFieldId, "abc"}});
    };
    EXPECT_EQ(LoginWithDialog(kOrdinaryKind, "jsmith"), VLM_OK);
    EXPECT_EQ(during, VLM_ERR_BUSY);
}

struct CentreRow {
    const char* comment;
    WORD kind;
    bool centred;
};

// The kinds that VLM_KIND_IS_CENTRED names (the primary kinds 6 and 11) get the dialog
// centred over the owner's client area; others leave it where the template puts it.
TEST_F(LoginDialogTest, CentredKindsGetTheDialogOverTheOwnersMiddle)
{
    const CentreRow rows[] = {
        {"primary kind 6, centred", 6, true},
        {"primary kind 11, centred", 11, true},
        {"ordinary kind", kOrdinaryKind, false},
        {"primary kind 3", kPrimaryKind, false},
    };
    RECT client{};
    GetClientRect(owner_, &client);
    POINT centre{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    ClientToScreen(owner_, &centre);

    for (const CentreRow& row : rows) {
        SCOPED_TRACE(row.comment);
        vlm::ResetState();
        vlm::LibraryStart(LibraryInstance());
        RECT frame{};
        host_.onWait = [&](HWND dialog) {
            GetWindowRect(dialog, &frame);
            return Press(IDCANCEL);
        };
        LoginWithDialog(row.kind, nullptr);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        ASSERT_GT(width, 0);
        const bool atCentre = frame.left == centre.x - width / 2 && frame.top == centre.y - height / 2;
        EXPECT_EQ(atCentre, row.centred) << "dialog at " << frame.left << "," << frame.top
                                         << ", centre of the owner " << centre.x << "," << centre.y;
    }
}

}
}
