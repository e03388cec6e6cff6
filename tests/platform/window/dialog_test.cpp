// Dialogs from templates: the messages their procedures see, the modal loop, edit
// controls, the dialog item calls, geometry, and string resources.
#include <cstring>
#include <functional>

#include "window_fixture.h"

namespace {

// The geometry test rests on this style: it expects a frame of 4 pixels and a caption of 18 around
// the client area, so another style here means other numbers there.
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
// A number above WM_USER (1024), so it cannot be mistaken for a system message such as WM_COMMAND.
constexpr UINT kSelfPosted = 2034;

// The order and styles matter. The edit is the first item with WS_TABSTOP, so it is where the
// focus test expects to land when WM_INITDIALOG returns TRUE. Identifiers 1 and 2 are IDOK and
// IDCANCEL, which lets tests press the buttons by those names.
const plat::DialogItemTemplate kLoginItems[] = {
    {102, "STATIC", "&Username:", kControl | SS_LEFT, 5, 12, 53, 8},
    {101, "EDIT", "", kControl | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 65, 10, 90, 12},
    {1, "BUTTON", "OK", kControl | WS_TABSTOP | BS_DEFPUSHBUTTON, 38, 32, 35, 15},
    {2, "BUTTON", "Cancel", kControl | WS_TABSTOP, 89, 32, 35, 15},
};
// The identifier -1 checks that a negative number survives the way from the template to GetDlgItem
// and back. The first control is a static with the same identifier, 101, as the edit in the login
// dialog.
const plat::DialogItemTemplate kProgressItems[] = {
    {101, "STATIC", "Please Wait...", kControl | SS_CENTER, 7, 11, 131, 8},
    {-1, "STATIC", "unnumbered", kControl | SS_CENTER, 7, 56, 131, 8},
};
// A window class that does not exist, so that creating the control fails and the whole dialog with
// it.
const plat::DialogItemTemplate kBrokenItems[] = {
    {1, "NOSUCHCONTROL", "", kControl, 0, 0, 10, 10},
};
// The last number of a row is the length of its item array and is kept by hand: add an item above
// and it must change too. The second dialog has no name and is reached by its number, 107.
const plat::DialogTemplate kDialogs[] = {
    {"TEST_DLG", 0, kDialogStyle, 0, 0, 162, 53, "User Login", 8, "MS Sans Serif", kLoginItems, 4},
    {nullptr, 107, kDialogStyle, 10, 20, 146, 72, "Install Program", 8, "Helv", kProgressItems, 2},
    {"BROKEN_DLG", 0, kDialogStyle, 0, 0, 10, 10, "Broken", 8, "Helv", kBrokenItems, 1},
};
// The size cases of the LoadString test are worked out from these texts: "Invalid Login" has 13
// characters, so 14 bytes hold it exactly. Entry 20 is present but empty, which must look the same
// to a caller as a missing one.
const plat::StringResource kStrings[] = {
    {12, "Invalid Password"},
    {18, "Invalid Login"},
    {20, ""},
};
// Both counts are written by hand and must follow the arrays above.
const plat::ModuleResources kResources = {kDialogs, 3, kStrings, 3};

HINSTANCE TestModule()
{
    // Registered on the first call and then kept for the whole process, so tests in any order
    // share one handle. The resources are passed by address, and kResources has static storage, so
    // it lasts as long.
    static const HINSTANCE instance = plat::RegisterModule("WINTEST", &kResources, nullptr);
    return instance;
}

// What the dialog procedures saw, and what the current test wants them to do.
struct Procedure {
    // Unfiltered and in order of arrival, for all dialogs of a test together, including a nested
    // one.
    std::vector<wintest::Received> seen;
    // Left empty, it makes the procedure answer FALSE to everything.
    std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> behave;
};
// Global because a dialog procedure is a plain function and cannot carry captures. The behaviours
// set by tests mostly refer to locals of the test, so they must not run after it ends; SetUp
// replaces the whole object before the next test.
Procedure gProcedure;

BOOL TestDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the behaviour runs, so a message that ends the dialog or opens another one
    // still stands ahead of whatever it causes.
    gProcedure.seen.push_back({dialog, message, wParam, lParam});
    return gProcedure.behave ? gProcedure.behave(dialog, message, wParam, lParam) : FALSE;
}

// Gives at most 255 characters, and an empty string when the dialog has no such control.
std::string FieldText(HWND dialog, int id)
{
    char buffer[256];
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Builds what the host returns from a wait: the texts to type, by control identifier, and the
// command to send. The kind of action stays at its default; a test that wants the dialog destroyed
// sets the kind itself.
plat::DialogAction Press(int command, std::vector<std::pair<int, std::string>> fields = {})
{
    plat::DialogAction action;
    action.command = command;
    action.fields = std::move(fields);
    return action;
}

class DialogTest : public wintest::WindowTest {
protected:
    // The base class goes first. The reset drops messages and captured references from the
    // previous test, and a failed ASSERT here keeps the test body from running without a module.
    void SetUp() override
    {
        WindowTest::SetUp();
        gProcedure = Procedure{};
        ASSERT_NE(TestModule(), 0);
    }

    // Blocks until the dialog has ended and returns the value given to EndDialog, or -1 when the
    // dialog could not be created. It may be called from inside a procedure, with that dialog as
    // owner, to nest a second modal loop.
    int Run(LPCSTR name, LPARAM param = 0, HWND owner = 0)
    {
        return DialogBoxParam(TestModule(), name, owner, TestDlgProc, param);
    }

    // Keeps the four messages whose order the tests compare, so that other traffic to the
    // procedure does not upset the comparison. A test that cares about anything else must look at
    // gProcedure.seen itself.
    std::vector<UINT> SeenMessages() const
    {
        std::vector<UINT> messages;
        for (const wintest::Received& received : gProcedure.seen)
            if (received.message == WM_INITDIALOG || received.message == WM_COMMAND ||
                received.message == WM_DESTROY || received.message == kSelfPosted)
                messages.push_back(received.message);
        return messages;
    }
};

TEST_F(DialogTest, ProcedureSeesInitCommandDestroyInOrder)
{
    std::string typed;
    HWND okButton = 0;
    gProcedure.behave = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_COMMAND && wParam == IDOK) {
            typed = FieldText(dialog, 101);
            // The low word of lParam carries the handle of the button, as in the 16-bit form of
            // WM_COMMAND. It is kept so that the end of the test can ask whether the control is
            // gone.
            okButton = static_cast<HWND>(LOWORD(static_cast<DWORD>(lParam)));
            EXPECT_EQ(okButton, GetDlgItem(dialog, IDOK));
            EndDialog(dialog, 5);
            return TRUE;
        }
        return FALSE;
    };
    // The text is put in the field before the command is sent, which is why the procedure can
    // already read "jsmith" while it handles IDOK.
    host_.onWait = [](HWND) { return Press(IDOK, {{101, "jsmith"}}); };
    EXPECT_EQ(Run("TEST_DLG", 42), 5);
    EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_DESTROY}));
    ASSERT_FALSE(gProcedure.seen.empty());
    // Checked on the raw list, because SeenMessages would hide a stray message that came before
    // WM_INITDIALOG.
    EXPECT_EQ(gProcedure.seen.front().message, WM_INITDIALOG) << "the procedure saw something before WM_INITDIALOG";
    EXPECT_EQ(gProcedure.seen.front().lParam, 42) << "WM_INITDIALOG should carry the parameter";
    EXPECT_EQ(typed, "jsmith");
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_FALSE(IsWindow(host_.shown[0])) << "the dialog outlived DialogBoxParam";
    EXPECT_FALSE(IsWindow(okButton)) << "a control outlived its dialog";
}

TEST_F(DialogTest, SelfPostedMessageIsHandledBeforeAnyWait)
{
    int waits = 0;
    // The message is posted while the dialog is still being set up, so it is in the queue before
    // the modal loop first looks. The loop must empty the queue before it asks the host; otherwise
    // a program that does its work in such messages would stall on a person's input.
    gProcedure.behave = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            PostMessage(dialog, kSelfPosted, 0, 0);
        if (message == kSelfPosted)
            EndDialog(dialog, 1);
        return message == WM_INITDIALOG;
    };
    // Not expected to run. It counts calls, so a loop that asks too early is caught by the count
    // as well as by the result.
    host_.onWait = [&](HWND) {
        ++waits;
        return Press(IDCANCEL);
    };
    EXPECT_EQ(Run(MAKEINTRESOURCE(107)), 1);
    EXPECT_EQ(waits, 0) << "the host was asked before the dialog's own message was handled";
    EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_INITDIALOG, kSelfPosted, WM_DESTROY}));
}

TEST_F(DialogTest, TemplatesAreFoundByNameOrNumber)
{
    static const struct {
        LPCSTR name;
        int result;
        const char* what;
    } kCases[] = {
        {"TEST_DLG", IDCANCEL, "name"},
        {"test_dlg", IDCANCEL, "name in another case"},
        {MAKEINTRESOURCE(107), IDCANCEL, "number"},
        {"#107", IDCANCEL, "number written as #107"},
        {"NO_SUCH_DLG", -1, "missing name"},
        {MAKEINTRESOURCE(999), -1, "missing number"},
        {"BROKEN_DLG", -1, "a control of an unknown class"},
    };
    // The command becomes the result, and no onWait is set, so a dialog that opens gets the
    // fixture host's own answer, Cancel. IDCANCEL therefore means "found and run", and -1 means
    // "never created".
    gProcedure.behave = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_COMMAND)
            EndDialog(dialog, wParam);
        return message == WM_COMMAND;
    };
    for (const auto& row : kCases)
        EXPECT_EQ(Run(row.name), row.result) << row.what;
    EXPECT_EQ(DialogBoxParam(0, "TEST_DLG", 0, TestDlgProc, 0), -1) << "no module";
    // The same -1 cut to 16 bits, for callers that store the result in a WORD.
    EXPECT_EQ(static_cast<WORD>(Run("NO_SUCH_DLG")), 0xFFFF) << "callers keeping 16 bits see 0xFFFF";
}

TEST_F(DialogTest, TypedTextIsCutToTheEditLimit)
{
    // Limit 0 stands for a run in which EM_LIMITTEXT is not sent at all. The typed text has 8
    // characters, so limit 5 cuts it, 8 just fits it and 32 leaves room.
    static const struct {
        WPARAM limit;
        const char* expected;
    } kCases[] = {
        {0, "abcdefgh"},   // no limit
        {5, "abcde"},
        {8, "abcdefgh"},   // exactly the limit
        {32, "abcdefgh"},
    };
    for (const auto& row : kCases) {
        std::string typed;
        // The limit is set during WM_INITDIALOG, before the host types, since it is the typing
        // that it has to cut.
        gProcedure.behave = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG && row.limit != 0)
                SendDlgItemMessage(dialog, 101, EM_LIMITTEXT, row.limit, 0);
            if (message == WM_COMMAND && wParam == IDOK) {
                typed = FieldText(dialog, 101);
                EndDialog(dialog, IDOK);
            }
            return FALSE;
        };
        host_.onWait = [](HWND) { return Press(IDOK, {{101, "abcdefgh"}}); };
        EXPECT_EQ(Run("TEST_DLG"), IDOK);
        EXPECT_EQ(typed, row.expected) << "limit " << row.limit;
    }
}

TEST_F(DialogTest, GetDlgItemTextFollowsTheSizeRules)
{
    // The count leaves out the terminator. With "abcdef", size 4 gives 3 characters and a
    // terminator, and size 7 holds the whole text.
    static const struct {
        int id;
        int size;
        int count;
        const char* text;
    } kCases[] = {
        {101, 1, 0, ""},         // room for the terminator only
        {101, 4, 3, "abc"},      // cut to size - 1
        {101, 7, 6, "abcdef"},   // exactly the text
        {101, 64, 6, "abcdef"},
        {555, 64, 0, ""},   // no such control: empty
    };
    for (const auto& row : kCases) {
        char buffer[80];
        // The filler makes a write past the end visible: buffer[size] must still be '#'. The
        // buffer has 80 bytes so that this index stays inside it for the largest size, 64.
        std::memset(buffer, '#', sizeof buffer);
        // No call returns this for a valid case, so a procedure that never ran fails the
        // comparison.
        int count = -1;
        gProcedure.behave = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG) {
                SetDlgItemText(dialog, 101, "abcdef");
                count = GetDlgItemText(dialog, row.id, buffer, row.size);
                EndDialog(dialog, 0);
            }
            return FALSE;
        };
        Run("TEST_DLG");
        EXPECT_EQ(count, row.count) << "id " << row.id << ", size " << row.size;
        EXPECT_STREQ(buffer, row.text) << "id " << row.id << ", size " << row.size;
        EXPECT_EQ(buffer[row.size], '#') << "written beyond size " << row.size;
    }
}

TEST_F(DialogTest, DestroyedFromOutsideTheProcedureSeesWmDestroy)
{
    // A dialog destroyed without EndDialog returns 0; one that calls EndDialog while handling
    // WM_DESTROY can still set the result.
    static const struct {
        bool endsOnDestroy;
        int result;
    } kCases[] = {{true, 10}, {false, 0}};
    for (const auto& row : kCases) {
        // The list of messages would otherwise grow from row to row and the exact comparison below
        // would fail on the second.
        gProcedure = Procedure{};
        gProcedure.behave = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
            if (message == WM_DESTROY && row.endsOnDestroy)
                EndDialog(dialog, 10);
            return FALSE;
        };
        host_.onWait = [](HWND) {
            plat::DialogAction action;
            action.kind = plat::DialogAction::Kind::Destroy;
            return action;
        };
        EXPECT_EQ(Run("TEST_DLG"), row.result) << (row.endsOnDestroy ? "EndDialog on WM_DESTROY" : "no EndDialog");
        EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_INITDIALOG, WM_DESTROY}))
            << "WM_DESTROY should reach the procedure once";
    }
}

TEST_F(DialogTest, MessageBoxAndNestedDialogInsideADialog)
{
    std::vector<HWND> waited;
    HWND outer = 0;
    gProcedure.behave = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        // The creation parameter tells the two dialogs apart, because both run through this same
        // behaviour: the outer is started with 1, the inner with 2.
        if (message == WM_INITDIALOG && lParam == 1)
            outer = dialog;
        if (message != WM_COMMAND)
            return FALSE;
        if (dialog != outer) {
            EndDialog(dialog, 3);
            return TRUE;
        }
        int answer = MessageBox(dialog, "Sure?", "Notice", MB_YESNO);
        // This enters the behaviour again while the outer call is still on the stack, so nothing
        // in here may replace gProcedure.behave.
        int inner = Run(MAKEINTRESOURCE(107), 2, dialog);
        // Each part gets its own decimal place, so a wrong total shows which one failed: the
        // command IDOK gives 1 * 100, the inner result 3 * 10 and the answer No adds 1, together
        // 131.
        EndDialog(dialog, inner * 10 + (answer == IDNO ? 1 : 0) + static_cast<int>(wParam) * 100);
        return TRUE;
    };
    host_.onWait = [&](HWND dialog) {
        waited.push_back(dialog);
        return Press(IDOK);
    };
    host_.onMessageBox = [](const plat::ScriptedDialogHost::Box&) { return IDNO; };
    EXPECT_EQ(Run("TEST_DLG", 1), 100 + 30 + 1);
    ASSERT_EQ(waited.size(), 2u);
    EXPECT_EQ(waited[0], outer);
    EXPECT_NE(waited[1], outer) << "the inner dialog's wait went to the outer one";
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].owner, outer);
    EXPECT_EQ(host_.boxes[0].text, "Sure?");
    EXPECT_EQ(host_.boxes[0].caption, "Notice");
}

TEST_F(DialogTest, WmCloseToADialogBecomesCancel)
{
    gProcedure.behave = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            PostMessage(dialog, WM_CLOSE, 0, 0);
        if (message == WM_COMMAND)
            EndDialog(dialog, wParam);
        return message == WM_COMMAND;
    };
    // If the posted WM_CLOSE were lost, this would press OK and the result would be IDOK, so
    // IDCANCEL can be put down to the close message.
    host_.onWait = [](HWND) { return Press(IDOK); };
    EXPECT_EQ(Run("TEST_DLG"), IDCANCEL);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(DialogTest, EditControlsKeepPasswordCharacterAndLimit)
{
    gProcedure.behave = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message != WM_INITDIALOG)
            return FALSE;
        HWND edit = GetDlgItem(dialog, 101);
        // Starts with values that no fresh edit has, so a call that reports success without
        // filling the state is noticed.
        plat::EditState state = {-1, 'x'};
        EXPECT_TRUE(plat::GetEditState(edit, &state));
        EXPECT_EQ(state.limit, 0);
        EXPECT_EQ(state.passwordChar, 0);
        SendMessage(edit, EM_LIMITTEXT, 32, 0);
        SendMessage(edit, EM_SETPASSWORDCHAR, '*', 0);
        // Selecting text must leave the limit and the password character as they are; the checks
        // that follow come after it for that reason.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 32767));
        EXPECT_TRUE(plat::GetEditState(edit, &state));
        EXPECT_EQ(state.limit, 32);
        EXPECT_EQ(state.passwordChar, '*');
        SendMessage(edit, EM_SETPASSWORDCHAR, 0, 0);
        plat::GetEditState(edit, &state);
        EXPECT_EQ(state.passwordChar, 0) << "the characters should show again";
        EXPECT_FALSE(plat::GetEditState(GetDlgItem(dialog, 102), &state)) << "a static is no edit field";
        EndDialog(dialog, 0);
        return FALSE;
    };
    Run("TEST_DLG");
    // Here the character comes from the style at creation, with no message sent and no dialog
    // around the edit.
    HWND lonely = CreateWindow("EDIT", "", ES_PASSWORD, 0, 0, 10, 10, 0, 0, 0, nullptr);
    windows_.push_back(lonely);
    plat::EditState state = {};
    ASSERT_TRUE(plat::GetEditState(lonely, &state));
    EXPECT_EQ(state.passwordChar, '*') << "ES_PASSWORD should show asterisks";
}

TEST_F(DialogTest, InitDialogResultDecidesTheFocus)
{
    // TRUE lets the dialog manager pick the first tab stop, the edit 101, over the focus the
    // procedure set; FALSE leaves the focus on Cancel, number 2.
    static const struct {
        bool returnTrue;
        int focusId;
    } kCases[] = {{true, 101}, {false, 2}};
    for (const auto& row : kCases) {
        int focused = 0;
        gProcedure.behave = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG) {
                SetFocus(GetDlgItem(dialog, 2));
                return row.returnTrue ? TRUE : FALSE;
            }
            return FALSE;
        };
        // The focus is read here because the dialog manager settles it after WM_INITDIALOG has
        // returned, which is too late for the procedure to see. EndDialog sets the end of the
        // dialog, but the callback must still return an action.
        host_.onWait = [&](HWND dialog) {
            focused = plat::GetDlgCtrlID(GetFocus());
            EndDialog(dialog, 0);
            return Press(0);
        };
        Run("TEST_DLG");
        EXPECT_EQ(focused, row.focusId) << "WM_INITDIALOG returned " << row.returnTrue;
    }
}

TEST_F(DialogTest, TemplateUnitsBecomePixelsAroundTheClientArea)
{
    RECT window = {}, client = {}, edit = {};
    POINT origin = {0, 0};
    gProcedure.behave = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            GetWindowRect(dialog, &window);
            GetClientRect(dialog, &client);
            ClientToScreen(dialog, &origin);
            EndDialog(dialog, 0);
        }
        return FALSE;
    };
    Run(MAKEINTRESOURCE(107));
    // 10,20 units is 20,40 pixels; 146 x 72 units is 292 x 144; frame 4, caption 18.
    EXPECT_EQ(origin.x, 20);
    EXPECT_EQ(origin.y, 40);
    EXPECT_EQ(client.right, 292);
    EXPECT_EQ(client.bottom, 144);
    // The template position is that of the client area, so the window begins further out: 20 - 4
    // across and 40 - 4 - 18 down. The frame counts on both sides, the caption once, giving 300 x
    // 170 in all.
    EXPECT_EQ(window.left, 16);
    EXPECT_EQ(window.top, 40 - 4 - 18);
    EXPECT_EQ(window.right - window.left, 292 + 8);
    EXPECT_EQ(window.bottom - window.top, 144 + 8 + 18);

    // The border is 1 pixel wide, so the client area of this owner starts at 101,201, and the
    // dialog's at 121,241.
    HWND owner = Make(WS_BORDER, 0, 100, 200, 300, 300);
    POINT inOwner = {0, 0};
    gProcedure.behave = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            ClientToScreen(dialog, &inOwner);
            GetWindowRect(GetDlgItem(dialog, 101), &edit);
            EndDialog(dialog, 0);
        }
        return FALSE;
    };
    Run(MAKEINTRESOURCE(107), 0, owner);
    EXPECT_EQ(inOwner.x, 101 + 20) << "the template places the dialog in the owner's client area";
    EXPECT_EQ(inOwner.y, 201 + 40);
    // Horizontal units are multiplied by 8/4 and vertical ones by 16/8. The control is the static
    // text 101 of this template, at 7,11 with size 131 x 8, so it is 14,22 pixels into the client
    // area and 262 x 16 large.
    EXPECT_EQ(edit.left, inOwner.x + 7 * 8 / 4);
    EXPECT_EQ(edit.top, inOwner.y + 11 * 16 / 8);
    EXPECT_EQ(edit.right - edit.left, 131 * 8 / 4);
    EXPECT_EQ(edit.bottom - edit.top, 8 * 16 / 8);
}

TEST_F(DialogTest, ControlsKeepTheirIdentifiersAndTexts)
{
    gProcedure.behave = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message != WM_INITDIALOG)
            return FALSE;
        EXPECT_EQ(FieldText(dialog, 101), "Please Wait...");
        EXPECT_EQ(FieldText(dialog, -1), "unnumbered");
        EXPECT_EQ(plat::GetDlgCtrlID(GetDlgItem(dialog, -1)), -1);
        EXPECT_EQ(GetParent(GetDlgItem(dialog, 101)), dialog);
        char caption[64];
        GetWindowText(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Install Program");
        EXPECT_EQ(GetDlgItem(dialog, 4242), 0);
        // A message to a control that does not exist has nobody to answer it and gives 0, like the
        // missing handle above.
        EXPECT_EQ(SendDlgItemMessage(dialog, 4242, WM_GETTEXTLENGTH, 0, 0), 0);
        EndDialog(dialog, 0);
        return FALSE;
    };
    Run(MAKEINTRESOURCE(107));
}

TEST_F(DialogTest, ProcInstancesAreTheProceduresThemselves)
{
    // The instance is the very pointer passed in, so code that compares it with the procedure, or
    // uses either one, works alike.
    FARPROC instance = MakeProcInstance(TestDlgProc, TestModule());
    EXPECT_EQ(instance, TestDlgProc);
    FreeProcInstance(instance);
}

TEST_F(DialogTest, LoadStringFollowsWindowsRules)
{
    // The same cutting rule as for GetDlgItemText: at most size - 1 characters, then the
    // terminator. A missing identifier returns 0 and still leaves an empty string in the buffer.
    static const struct {
        UINT id;
        int size;
        int count;
        const char* text;
    } kCases[] = {
        {18, 64, 13, "Invalid Login"},
        {18, 14, 13, "Invalid Login"},   // exactly enough
        {18, 13, 12, "Invalid Logi"},    // one short: cut to size - 1
        {18, 1, 0, ""},                  // room for the terminator only
        {12, 8, 7, "Invalid"},
        {20, 64, 0, ""},   // an empty entry
        {99, 64, 0, ""},   // missing
    };
    for (const auto& row : kCases) {
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(LoadString(TestModule(), row.id, buffer, row.size), row.count) << "id " << row.id << ", size " << row.size;
        EXPECT_STREQ(buffer, row.text) << "id " << row.id << ", size " << row.size;
        EXPECT_EQ(buffer[row.size], '#') << "written beyond size " << row.size;
    }
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
    char buffer[8] = "#######";
    EXPECT_EQ(LoadString(TestModule(), 18, buffer, 0), 0);
    EXPECT_EQ(buffer[0], '#') << "size 0 wrote into the buffer";
    EXPECT_EQ(LoadString(TestModule(), 18, nullptr, 10), 0);
    EXPECT_EQ(LoadString(0, 18, buffer, sizeof buffer), 0) << "no module";
}

TEST_F(DialogTest, ModulesRegisterOnceUnderTheirName)
{
    // SetUp has already registered "WINTEST" with its resources, so this is the second
    // registration, in another case and without resources. It must find the same module and keep
    // what that module had.
    HINSTANCE again = plat::RegisterModule("wintest", nullptr, nullptr);
    EXPECT_EQ(again, TestModule()) << "a module registered again should keep its handle";
    char buffer[32];
    EXPECT_EQ(LoadString(again, 18, buffer, sizeof buffer), 13) << "registering without resources dropped them";
    // A module needs a name: null and empty ones are refused with a zero handle, even with
    // resources at hand.
    EXPECT_EQ(plat::RegisterModule(nullptr, &kResources, nullptr), 0);
    EXPECT_EQ(plat::RegisterModule("", &kResources, nullptr), 0);
}

}
