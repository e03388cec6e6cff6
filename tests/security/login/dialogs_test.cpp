// What the library's two dialogs, the login dialog and the change-password dialog, have in
// common, as one table over both: a dialog that ends without an answer, one that cannot be
// made, one that no call of the library started, a second call while one waits, the
// in-progress flag, and what they leave in the shared record and in /dev/shm.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/shared/shared.h"
#include "security/desktop/desktop.h"
#include "security/login/login.h"
#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

constexpr const char* kCarolsPassword = "hunter22";
constexpr const char* kNewPassword = "brandnew9";

class DialogsTest;

// One of the two dialogs, and how a caller meets it.
struct DialogCase {
    const char* name;
    LPCSTR templateName;
    DLGPROC procedure;
    vlm::InProgressFlag vlm::LibraryState::*flag;
    // Runs the operation whose dialog it is, owned by the window: for Carol, whose password
    // is kCarolsPassword.
    std::function<WORD(DialogsTest& test, HWND owner)> run;
    // The person's answer that the operation succeeds with.
    plat::DialogAction (*rightAnswer)();
    // The person types the right answer into the dialog's fields, without pressing a button.
    void (*type)(HWND dialog);
    // Calls of the library, other than a second one of this operation, that must work while
    // the dialog waits.
    bool (*othersWork)(DialogsTest& test);
};

// How a failing case names its dialog.
void PrintTo(const DialogCase& dialog, std::ostream* out)
{
    *out << dialog.name << " dialog";
}

class DialogsTest : public LoginFixture, public ::testing::WithParamInterface<DialogCase> {
public:
    void SetUp() override
    {
        LoginFixture::SetUp();
        owner_ = MakeWindow();
        AddUser("Carol", StoredFormOf(kCarolsPassword).c_str());
        ASSERT_EQ(CallLogin(0, kKeptKind, "carol", kCarolsPassword, &session_), VLM_OK);
    }

    WORD Run(HWND owner) { return GetParam().run(*this, owner); }

    static WORD CallChange(HWND owner, DWORD handle)
    {
        vlm::LibraryLock lock;
        return vlm::ChangePassword(owner, handle);
    }

    // The other operation's way to the library, and the session table, while a dialog waits.
    static bool LoginWorks() { return CallLogin(0, kKeptKind, "guest", nullptr) == VLM_OK; }
    static bool VerifyWorks()
    {
        vlm::LibraryLock lock;
        return vlm::VerifyPassword("carol", kCarolsPassword, nullptr, nullptr) == VLM_OK;
    }

    // What the operation left that shows it succeeded: Carol's second session, or her new
    // password.
    bool Succeeded() const
    {
        if (std::string(GetParam().name) == "login")
            return SessionCount() == 2;
        return StoredPassword("Carol") == StoredFormOf(kNewPassword);
    }

    // Nothing of the operation was done: no session more, Carol's password unchanged.
    void ExpectNothingDone() const
    {
        EXPECT_EQ(SessionCount(), 1) << "a session was added";
        EXPECT_EQ(StoredPassword("Carol"), StoredFormOf(kCarolsPassword)) << "the password changed";
    }

    // The two dialogs' ways, for the table.
    static WORD RunLogin(DialogsTest&, HWND owner)
    {
        return CallLogin(owner, kOrdinaryKind, "carol", nullptr);
    }

    static WORD RunChange(DialogsTest& test, HWND owner)
    {
        return CallChange(owner, test.session_);
    }

    static plat::DialogAction LoginAnswer()
    {
        return Press(IDOK, {{vlm::kLoginFieldId, kCarolsPassword}});
    }

    static plat::DialogAction ChangeAnswer()
    {
        return Press(IDOK, {{vlm::kOldPasswordId, kCarolsPassword},
                            {vlm::kNewPasswordId, kNewPassword},
                            {vlm::kNewPasswordAgainId, kNewPassword}});
    }

    static void TypeLogin(HWND dialog)
    {
        SetDlgItemText(dialog, vlm::kLoginFieldId, kCarolsPassword);
    }

    static void TypeChange(HWND dialog)
    {
        SetDlgItemText(dialog, vlm::kOldPasswordId, kCarolsPassword);
        SetDlgItemText(dialog, vlm::kNewPasswordId, kNewPassword);
        SetDlgItemText(dialog, vlm::kNewPasswordAgainId, kNewPassword);
    }

    static bool OthersWorkDuringLogin(DialogsTest&)
    {
        return VerifyWorks() && AddSession("Bob", kKeptKind, 0) != 0;
    }

    static bool OthersWorkDuringChange(DialogsTest&)
    {
        return LoginWorks() && VerifyWorks();
    }

    HWND owner_ = 0;
    DWORD session_ = 0;
};

BOOL LockedLoginProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    vlm::LibraryLock lock;
    return vlm::LoginDlgProc(dialog, message, wParam, lParam);
}

BOOL LockedChangeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    vlm::LibraryLock lock;
    return vlm::ChangePasswordDlgProc(dialog, message, wParam, lParam);
}

const DialogCase kDialogs[] = {
    {"login", vlm::kLoginDialogName, LockedLoginProc, &vlm::LibraryState::login, DialogsTest::RunLogin,
     DialogsTest::LoginAnswer, DialogsTest::TypeLogin, DialogsTest::OthersWorkDuringLogin},
    {"change", vlm::kChangeDialogName, LockedChangeProc, &vlm::LibraryState::change, DialogsTest::RunChange,
     DialogsTest::ChangeAnswer, DialogsTest::TypeChange, DialogsTest::OthersWorkDuringChange},
};

plat::DialogAction Nothing()
{
    plat::DialogAction action;
    action.kind = plat::DialogAction::Kind::Nothing;
    return action;
}

// Whether any of the texts lies in the bytes.
std::string FoundIn(const std::string& bytes, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets)
        if (bytes.find(secret) != std::string::npos)
            return secret;
    return std::string();
}

std::string SharedRecordBytes()
{
    vlm::LibraryLock lock;
    return std::string(reinterpret_cast<const char*>(&vlm::State()), sizeof(vlm::LibraryState));
}

// Every file under /dev/shm that this process can read, with the secret found in it.
std::vector<std::string> ShmFilesHolding(const std::vector<std::string>& secrets)
{
    std::vector<std::string> holding;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        if (!entry.is_regular_file(ignored))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string found = FoundIn(bytes, secrets);
        if (!found.empty())
            holding.push_back(entry.path().string() + " holds \"" + found + "\"");
    }
    return holding;
}

// The dialog goes without an answer: cancelled, destroyed from outside, or destroyed with
// its owner. The operation answers VLM_ERR_BUSY, does nothing, and can run again at once.
TEST_P(DialogsTest, EndedWithoutAnAnswerIsBusyAndDoesNothing)
{
    struct Row {
        const char* comment;
        std::function<plat::DialogAction(HWND owner)> whileOpen;
    };
    const Row rows[] = {
        {"cancelled", [](HWND) { return Press(IDCANCEL); }},
        {"destroyed from outside", [](HWND) { return DestroyFromOutside(); }},
        {"destroyed with its owner",
         [](HWND owner) {
             DestroyWindow(owner);
             return Nothing();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        const HWND owner = MakeWindow();
        int waits = 0;
        host_.onWait = [&](HWND) {
            // Once the dialog is gone nothing may wait for it.
            return ++waits == 1 ? row.whileOpen(owner) : Press(IDCANCEL);
        };
        const WORD result = Run(owner);
        EXPECT_EQ(result, VLM_ERR_BUSY) << "expected 10, got " << result;
        EXPECT_EQ(waits, 1);
        ExpectNothingDone();
        EXPECT_TRUE(host_.boxes.empty());
    }
    Script({GetParam().rightAnswer()});
    EXPECT_EQ(Run(owner_), VLM_OK) << "the operation could not run again";
    EXPECT_TRUE(Succeeded());
}

TEST_P(DialogsTest, DialogThatCannotBeMadeIsUnavailable)
{
    {
        vlm::LibraryLock lock;
        vlm::LibraryStart(EmptyInstance());   // a module without the templates
    }
    Script({});
    const WORD result = Run(owner_);
    EXPECT_EQ(result, VLM_ERR_UNAVAILABLE) << "expected 0xFFFF, got " << result;
    EXPECT_EQ(waits_, 0u);
    ExpectNothingDone();
}

// The procedure works only for the call of this process that showed it: a dialog that no
// call started, and a second one beside the call's own, end at once with VLM_ERR_BUSY.
TEST_P(DialogsTest, DialogThatItsCallDidNotShowEndsBusy)
{
    const DialogCase& dialog = GetParam();
    Script({});
    EXPECT_EQ(DialogBoxParam(LibraryInstance(), dialog.templateName, owner_, dialog.procedure, kOrdinaryKind),
              VLM_ERR_BUSY);
    EXPECT_EQ(waits_, 0u);

    int beside = 0;
    int waits = 0;
    host_.onWait = [&](HWND) {
        if (++waits == 1)
            beside = DialogBoxParam(LibraryInstance(), dialog.templateName, owner_, dialog.procedure, kOrdinaryKind);
        return waits == 1 ? dialog.rightAnswer() : Press(IDCANCEL);
    };
    EXPECT_EQ(Run(owner_), VLM_OK);
    EXPECT_EQ(beside, VLM_ERR_BUSY) << "a second dialog beside the call's own took its place";
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(Succeeded());
}

// While the dialog waits, the library is open: a second call of the same operation is
// refused with VLM_ERR_BUSY, everything else works, and the in-progress flag names this
// process. Once the first call has returned, the operation can run again.
TEST_P(DialogsTest, SecondCallWhileTheDialogWaitsIsBusy)
{
    const DialogCase& dialog = GetParam();
    WORD second = 0xFF;
    bool othersWorked = false;
    vlm::InProgressFlag flag{};
    host_.onWait = [&](HWND) {
        second = Run(owner_);
        othersWorked = dialog.othersWork(*this);
        {
            vlm::LibraryLock lock;
            flag = vlm::State().*dialog.flag;
        }
        return dialog.rightAnswer();
    };
    EXPECT_EQ(Run(owner_), VLM_OK);
    EXPECT_EQ(second, VLM_ERR_BUSY) << "expected 10 for a second call during the dialog, got " << second;
    EXPECT_TRUE(othersWorked) << "the library did not keep working during the dialog";
    EXPECT_EQ(flag.set, 1);
    EXPECT_EQ(flag.ownerPid, static_cast<int32_t>(getpid()));
    {
        vlm::LibraryLock lock;
        EXPECT_EQ((vlm::State().*dialog.flag).set, 0) << "the flag outlived the call";
    }
    int waitsLater = 0;
    host_.onWait = [&](HWND) {
        ++waitsLater;
        return Press(IDCANCEL);
    };
    EXPECT_EQ(Run(owner_), VLM_ERR_BUSY);
    EXPECT_EQ(waitsLater, 1) << "the next call was refused instead of showing its dialog";
}

// No clear password and no stored form of one reaches the shared record, while the dialog
// waits or after it.
TEST_P(DialogsTest, NothingOfThePasswordsReachesTheSharedRecord)
{
    const DialogCase& dialog = GetParam();
    const std::vector<std::string> secrets = {kCarolsPassword, kNewPassword, StoredFormOf(kCarolsPassword).substr(0, 16),
                                              StoredFormOf(kNewPassword).substr(0, 16)};
    std::string during;
    int waits = 0;
    host_.onWait = [&](HWND shown) {
        if (++waits == 1) {
            dialog.type(shown);
            return Nothing();
        }
        during = FoundIn(SharedRecordBytes(), secrets);
        return dialog.rightAnswer();
    };
    ASSERT_EQ(Run(owner_), VLM_OK);
    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(during, "") << "the shared record held it while the dialog waited";
    EXPECT_EQ(FoundIn(SharedRecordBytes(), secrets), "") << "the shared record holds it afterwards";
}

// With the desktop's state in shared memory, as applications have it: while the dialog waits
// (at the login dialog's password stage), with the passwords typed and not yet entered, and
// after the call, no file under /dev/shm holds a clear password or a stored form of one.
TEST_P(DialogsTest, NothingOfThePasswordsIsInSharedMemory)
{
    const DialogCase& dialog = GetParam();
    ASSERT_TRUE(vlm::JoinDesktopState(LibraryInstance())) << "the desktop's state could not be had";
    const std::string segment = "/dev/shm" + plat::shared::SegmentName("library");
    ASSERT_EQ(CallLogin(0, kKeptKind, "carol", kCarolsPassword, &session_), VLM_OK);
    const std::vector<std::string> secrets = {kCarolsPassword, kNewPassword, StoredFormOf(kCarolsPassword).substr(0, 16),
                                              StoredFormOf(kNewPassword).substr(0, 16)};
    std::vector<std::string> waiting;
    std::vector<std::string> typed;
    bool segmentThere = false;
    int waits = 0;
    host_.onWait = [&](HWND shown) {
        if (++waits == 1) {
            segmentThere = std::filesystem::exists(segment);
            waiting = ShmFilesHolding(secrets);
            dialog.type(shown);
            return Nothing();
        }
        typed = ShmFilesHolding(secrets);
        return dialog.rightAnswer();
    };
    const WORD result = Run(owner_);
    const std::vector<std::string> after = ShmFilesHolding(secrets);
    vlm::LeaveDesktopState();
    EXPECT_EQ(result, VLM_OK);
    EXPECT_TRUE(segmentThere) << segment << " was not there while the dialog waited";
    EXPECT_EQ(waiting, std::vector<std::string>{}) << "while the dialog waited";
    EXPECT_EQ(typed, std::vector<std::string>{}) << "with the passwords typed";
    EXPECT_EQ(after, std::vector<std::string>{}) << "after the call";
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, DialogsTest, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& param) { return std::string(param.param.name); });

}
}
