// Message boxes and the dialog hosts: nobody there, and a script read from a file.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/window/hosts.h"
#include "platform/window/tty_screen.h"
#include "test_dialogs.h"
#include "window_fixture.h"

namespace {

using wintest::LastSignIn;
using wintest::RunSignIn;
using wintest::WindowTest;

// A plain TEST, since the answer comes from the type bits alone and no window is needed. The
// MB_DEFBUTTON bits pick a position among the buttons the box has: MB_YESNO offers Yes and No, so
// MB_DEFBUTTON2 gives IDNO, while MB_RETRYCANCEL has no third button and falls back to IDRETRY.
// Icon bits must not change the result.
TEST(DefaultMessageBoxButton, FollowsTheTypeAndDefaultButton)
{
    static const struct {
        UINT type;
        int button;
    } kCases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},   // beyond the buttons: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},   // beyond the buttons: the first
        {MB_OK | MB_ICONEXCLAMATION, IDOK},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(plat::DefaultMessageBoxButton(row.type), row.button) << "type 0x" << std::hex << row.type;
}

// Texts that come from outside (a name filled into a field, a file name in a message)
// reach the terminal without their control characters: an escape sequence among them
// would retitle, clear or reprogram the person's terminal. Line breaks of a static text
// stay line breaks.
TEST(TtyScreenTest, ControlCharactersNeverReachTheTerminal)
{
    using plat::win::ControlView;
    // The literal is split after \x07 because a hex escape takes in every hex digit that follows:
    // written as one piece, \x07B would be the single character 0x7B.
    const std::string hostile = "A\x1b]0;owned\x07"
                                "B\x1b[2J\b\x7f\tC";
    plat::win::DialogView view;
    view.caption = hostile;
    view.focus = 0;
    ControlView label = {};
    label.kind = ControlView::Kind::Static;
    label.text = hostile + "\nnext line";
    label.rect = RECT{0, 0, 50, 10};
    ControlView field = {};
    field.kind = ControlView::Kind::Edit;
    field.id = 10;
    field.text = hostile;
    field.rect = RECT{60, 0, 100, 10};
    ControlView button = {};
    button.kind = ControlView::Kind::Button;
    button.id = IDOK;
    button.text = hostile;
    button.rect = RECT{0, 20, 40, 30};
    // The label stands directly before the field so that Label() returns the hostile text. With
    // nothing before it the field would be called "Field 10:", and the search for "owned" below
    // would fail.
    view.controls = {label, field, button};
    // One row for each function that prepares text for the terminal, because a caller may use any
    // of them without going through Render.
    const struct {
        const char* what;
        std::string drawn;
    } rows[] = {
        {"the dialog", plat::win::Render(view)},
        {"a message text", plat::win::TerminalLines(hostile)},
        {"a caption", plat::win::Printable(hostile)},
        {"a field", plat::win::Shown(field, hostile)},
        {"a field's label", plat::win::Label(view, view.controls[1])},
        {"a button's label", plat::win::ButtonLabel(view, IDOK)},
    };
    for (const auto& row : rows) {
        for (char c : row.drawn) {
            unsigned char byte = static_cast<unsigned char>(c);
            // The test is made on the unsigned byte, as a plain char may be signed and bytes from
            // 0x80 up would then count as below 0x20. Carriage return and line feed are let
            // through because Render ends its lines with them; escape (0x1B), bell (0x07),
            // backspace (0x08) and tab (0x09) fall under the first half, 0x7F under the second.
            bool control = (byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F;
            EXPECT_FALSE(control) << row.what << ": expected no control characters, got byte 0x" << std::hex
                                  << static_cast<int>(byte) << " in \"" << row.drawn << "\"";
        }
        // Guards against passing for the wrong reason: a function that returned an empty string
        // would satisfy the loop above.
        EXPECT_NE(row.drawn.find("owned"), std::string::npos) << row.what << ": the visible text went: " << row.drawn;
    }
    // The label's bare "\n" is expected as "\r\n", with the next line indented by two blanks like
    // the rest of the text.
    EXPECT_NE(plat::win::Render(view).find("\r\n  next line"), std::string::npos) << "a line break was lost";
}

// A field's prompt is what a person reads as its label: the nearest static text before it
// in the template, whatever its place on the screen, unless another field or a button
// comes between them (that text then labels the other control).
TEST(TtyScreenTest, PromptIsTheTextThatLabelsTheField)
{
    using plat::win::ControlView;
    // Leaves the rectangle at its initial value, the same for every control, so that only the
    // order in the list can decide which text is the prompt.
    auto control = [](ControlView::Kind kind, int id, const char* text) {
        ControlView view = {};
        view.kind = kind;
        view.id = id;
        view.text = text;
        return view;
    };
    const ControlView::Kind kStatic = ControlView::Kind::Static;
    const ControlView::Kind kEdit = ControlView::Kind::Edit;
    const ControlView::Kind kButton = ControlView::Kind::Button;
    const struct {
        const char* what;
        std::vector<ControlView> controls;
        size_t field;   // index of the field asked about
        const char* prompt;
    } rows[] = {
        {"a label on the field's left", {control(kStatic, 102, "&Username:"), control(kEdit, 101, "")}, 1, "Username:"},
        {"a sentence above the field",
         {control(kStatic, 100, "Please enter the directory."), control(kEdit, 101, "")},
         1,
         "Please enter the directory."},
        {"of two texts, the nearer",
         {control(kStatic, 100, "Type it twice."), control(kStatic, 103, "&Again:"), control(kEdit, 101, "")},
         2,
         "Again:"},
        {"the second of two fields after one text",
         {control(kStatic, 100, "&Name:"), control(kEdit, 101, ""), control(kEdit, 102, "")},
         2,
         "Field 102:"},
        {"a button between", {control(kStatic, 100, "&Name:"), control(kButton, 1, "OK"), control(kEdit, 101, "")}, 2, "Field 101:"},
        {"no text at all", {control(kEdit, 101, "")}, 0, "Field 101:"},
        {"an empty text", {control(kStatic, 100, ""), control(kEdit, 101, "")}, 1, "Field 101:"},
        {"a doubled ampersand", {control(kStatic, 100, "Q&&A:"), control(kEdit, 101, "")}, 1, "Q&A:"},
    };
    // The expected prompt is the text without its mnemonic mark, so "&Username:" becomes
    // "Username:" and "&&" becomes one "&". Where no text labels the field, the prompt is made
    // from its identifier: control 102 gives "Field 102:".
    for (const auto& row : rows) {
        plat::win::DialogView view;
        view.focus = 0;
        view.controls = row.controls;
        EXPECT_EQ(plat::win::Label(view, view.controls[row.field]), row.prompt) << row.what;
    }
}

// Window texts are in code page 1252; the terminal (UTF-8 here) gets them in its own set.
// Its bytes 0x80 to 0x9F are letters and signs there, never the 8-bit control characters
// that a Latin-1 reading would send the terminal, except the five undefined ones.
TEST(TtyScreenTest, WindowTextsReachTheTerminalInItsCharacterSet)
{
    // LC_ALL outranks LC_CTYPE and LANG, so the expected UTF-8 bytes don't depend on those
    // settings of whoever runs the test.
    setenv("LC_ALL", "C.UTF-8", 1);   // read once, at the first text shown
    // Each row goes from code page 1252 through Unicode to UTF-8: byte 0xFC is U+00FC and becomes
    // C3 BC, byte 0x80 is U+20AC and becomes E2 82 AC. Bytes 0x81 and 0x9D have no character and
    // become "?". That literal is in two pieces because the "b" would otherwise be read as part of
    // the hex escape.
    const struct {
        const char* what;
        std::string ansi;
        std::string shown;
    } rows[] = {
        {"letters of Latin-1", "Gr\xFC\xDF", "Gr\xC3\xBC\xC3\x9F"},
        {"the euro sign and a quotation mark", "\x80 \x9B", "\xE2\x82\xAC \xE2\x80\xBA"},
        {"an undefined byte", "a\x81"
                              "b\x9D",
         "a?b?"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(plat::win::Printable(row.ansi), row.shown) << row.what;
}

TEST_F(WindowTest, MessageBoxesAndBeepsGoToTheHost)
{
    // The type is compared whole, so the second box, MB_OKCANCEL with MB_DEFBUTTON2, gets 99. No
    // button has that number, and the caller must see IDCANCEL, the box's second button, instead.
    host_.onMessageBox = [](const plat::ScriptedDialogHost::Box& box) { return box.type == MB_YESNO ? IDNO : 99; };
    EXPECT_EQ(MessageBox(0, "Proceed?", "Notice", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(0, "Done", nullptr, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL)
        << "an answer that is no button of the box should become its default";
    MessageBeep(0x30);
    // An ASSERT, as the next check indexes boxes[1] and must not run on a shorter list.
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[1].caption, "Error") << "a box without a caption is titled Error";
    EXPECT_EQ(host_.beeps, std::vector<UINT>{0x30});
}

// Runs the window tests with a host that has nobody behind it, in place of the recording host of
// the fixture.
class NoneHostTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that the host set below is the one in force when the test
        // starts. SetDialogHost gets a bare pointer; none_ keeps the ownership and has to live as
        // long as dialogs or boxes may ask the host.
        WindowTest::SetUp();
        none_ = plat::win::MakeNoneHost();
        plat::SetDialogHost(none_.get());
    }
    std::unique_ptr<plat::DialogHost> none_;
};

TEST_F(NoneHostTest, WaitingDialogGetsCancel)
{
    EXPECT_EQ(RunSignIn(), IDCANCEL);
}

// Claims WM_COMMAND as handled without ending the dialog, so Cancel has no effect. The result 77
// is set on WM_DESTROY alone and thus proves which way the dialog ended.
BOOL StubbornDlgProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_DESTROY)
        EndDialog(dialog, 77);
    return message == WM_COMMAND;   // ignores Cancel
}

// The host first sends Cancel and, when the dialog is still waiting, destroys it. That step must
// not carry over to the next dialog: a sign-in destroyed from outside returns 0, not IDCANCEL.
TEST_F(NoneHostTest, DialogThatIgnoresCancelIsDestroyed)
{
    EXPECT_EQ(DialogBoxParam(wintest::SignInModule(), "SIGNIN_DLG", 0, StubbornDlgProc, 0), 77);
    EXPECT_EQ(RunSignIn(), IDCANCEL) << "the next dialog should get Cancel again first";
}

TEST_F(NoneHostTest, MessageBoxAnswersItsDefaultButton)
{
    EXPECT_EQ(MessageBox(0, "Create it?", "Notice", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(0, "Create it?", "Notice", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(0, "Failed", "Error", MB_OK | MB_ICONEXCLAMATION), IDOK);
    // Nothing to compare here: the call only has to return with nobody there to hear it.
    MessageBeep(0);
}

class ScriptHostTest : public WindowTest {
protected:
    // Can be called several times in one test: each call overwrites the script file and starts a
    // new host at its first line.
    void UseScript(const std::string& text)
    {
        std::string path = root_ + "/dialogs.script";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // MakeScriptHost opens the file.
        std::ofstream(path) << text;
        script_ = plat::win::MakeScriptHost(path);
        // The assignment above has destroyed any earlier script host, so the platform is given the
        // new one before anything else can ask for a host.
        plat::SetDialogHost(script_.get());
    }
    std::unique_ptr<plat::DialogHost> script_;
};

TEST_F(ScriptHostTest, TypesPressesAndAnswersInOrder)
{
    // The first OK brings up the box, and No returns to the same dialog, where the second "type
    // 103" replaces the earlier password instead of adding to it. The script also mixes line
    // endings, has a comment and an empty line, names the button once by label and once by number
    // (1 is IDOK), and writes "yes" in lower case.
    UseScript("# sign in, think again, then go on\r\n"
              "expect-dialog Sign In\r\n"
              "type 101 jsmith\n"
              "type 103 correct horse battery\n"
              "press OK\n"
              "answer No\n"
              "\n"
              "type 103 abc\n"
              "press 1\n"
              "answer yes\n");
    EXPECT_EQ(RunSignIn(1), IDOK);
    EXPECT_EQ(LastSignIn().name, "jsmith");
    EXPECT_EQ(LastSignIn().password, "abc");
    EXPECT_EQ(LastSignIn().boxAnswer, IDYES);
    EXPECT_EQ(RunSignIn(1), IDCANCEL) << "after the script's end a dialog gets Cancel";
    EXPECT_EQ(MessageBox(0, "More?", "Notice", MB_YESNO | MB_DEFBUTTON2), IDNO)
        << "after the script's end a box gets its default button";
}

TEST_F(ScriptHostTest, TypedTextKeepsBlanksAndIsCutToTheLimit)
{
    // One blank separates the identifier from the text and the rest belongs to the text: of the
    // two blanks after 101, the second is typed, and so is the one at the line's end.
    UseScript("type 101  two  blanks \ntype 103 0123456789\npress OK\n");
    EXPECT_EQ(RunSignIn(), IDOK);
    EXPECT_EQ(LastSignIn().name, " two  blanks ");
    EXPECT_EQ(LastSignIn().password, "01234567") << "typed text should stop at the limit of 8";
}

TEST_F(ScriptHostTest, DestroyAndUnknownDialogs)
{
    // A step that can't be carried out gives up on the dialog: after "jump 101" the "press OK" is
    // not played, or the result would be IDOK. An empty script ends in the same Cancel but without
    // a complaint, since running out of lines is no error.
    static const struct {
        const char* script;
        int result;
        bool complains;
        const char* what;
    } kCases[] = {
        {"destroy\n", 0, false, "destroyed from outside"},
        {"expect-dialog Log In\ntype 101 x\npress OK\n", IDCANCEL, true, "another dialog waits"},
        {"jump 101\npress OK\n", IDCANCEL, true, "unknown action"},
        {"press Maybe\n", IDCANCEL, true, "unknown button"},
        {"answer OK\npress OK\n", IDCANCEL, true, "an answer without a box"},
        {"", IDCANCEL, false, "empty script"},
    };
    for (const auto& row : kCases) {
        UseScript(row.script);
        testing::internal::CaptureStderr();
        int result = RunSignIn();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, row.result) << row.what;
        EXPECT_EQ(!errors.empty(), row.complains) << row.what << ": " << errors;
        EXPECT_EQ(LastSignIn().name, "") << row.what << ": something was typed";
    }
}

// type-file takes a secret from a file of its own beside the script (or named in full),
// only from a plain file that nobody but its owner may read or write.
TEST_F(ScriptHostTest, TypeFileTakesTheFirstLineOfAPrivateFile)
{
    // Each refused file breaks one rule: 0640 lets the group read, 0602 lets others write, and the
    // link is refused although its target is a private 0600 file. An empty file is accepted and
    // types an empty password. Of "abc\r\n" the carriage return is dropped too.
    static const struct {
        const char* name;
        mode_t mode;
        const char* content;
        bool link;
        const char* typed;   // nullptr: refused, with a complaint, and nothing typed
    } kCases[] = {
        {"secret.pw", 0600, "abc\r\nsecond line\n", false, "abc"},
        {"bare.pw", 0400, "abc", false, "abc"},
        {"empty.pw", 0600, "", false, ""},
        {"group.pw", 0640, "abc\n", false, nullptr},
        {"others.pw", 0602, "abc\n", false, nullptr},
        {"link.pw", 0600, "abc\n", true, nullptr},
        {"missing.pw", 0, nullptr, false, nullptr},
    };
    for (const auto& row : kCases) {
        const std::string file = root_ + "/" + row.name;
        if (row.content != nullptr) {
            const std::string target = row.link ? file + ".target" : file;
            std::ofstream(target) << row.content;
            // The mode is set after writing, because a 0400 file could not be opened for writing
            // by an ordinary user; chmod also gives the exact bits whatever the umask is.
            ASSERT_EQ(0, chmod(target.c_str(), row.mode));
            if (row.link) {
                ASSERT_EQ(0, symlink(target.c_str(), file.c_str()));
            }
        }
        // The bare name must be found beside the script, which UseScript puts in root_, so both
        // spellings lead to the same file.
        for (const std::string& named : {std::string(row.name), file}) {
            UseScript("type 101 jsmith\ntype-file 103 " + named + "\npress OK\n");
            testing::internal::CaptureStderr();
            int result = RunSignIn();
            std::string errors = testing::internal::GetCapturedStderr();
            if (row.typed != nullptr) {
                EXPECT_EQ(result, IDOK) << named << ": " << errors;
                EXPECT_EQ(LastSignIn().password, row.typed) << named;
                EXPECT_EQ(errors, "") << named;
            } else {
                EXPECT_EQ(result, IDCANCEL) << named;
                // The complaint gives the full path even when the script used the bare name.
                EXPECT_NE(errors.find(file), std::string::npos) << named << ": " << errors;
                EXPECT_EQ(LastSignIn().name, "") << named << ": nothing is typed after a refusal";
            }
        }
    }
}

TEST_F(ScriptHostTest, AnswerThatIsNoButtonGivesTheDefault)
{
    // Two results are checked apart: the box returns its default, IDNO, and the dialog, left open
    // by that No, gets Cancel because no script line remains.
    UseScript("press OK\nanswer Retry\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSignIn(1), IDCANCEL) << "No (the default) keeps the dialog open, then the script is over";
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LastSignIn().boxAnswer, IDNO);
    EXPECT_NE(errors.find("Retry"), std::string::npos) << errors;
}

TEST_F(ScriptHostTest, MissingScriptCancels)
{
    // Capturing starts before the host is made, since the complaint comes when the script is
    // opened and not at the first dialog. A host is returned all the same and acts like one whose
    // script is over.
    testing::internal::CaptureStderr();
    script_ = plat::win::MakeScriptHost(root_ + "/no-such-file");
    std::string errors = testing::internal::GetCapturedStderr();
    plat::SetDialogHost(script_.get());
    EXPECT_NE(errors.find("no-such-file"), std::string::npos);
    EXPECT_EQ(RunSignIn(), IDCANCEL);
}

}
