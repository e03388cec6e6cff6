// The platform's end of the gui host, line by line, against a stand-in program that
// speaks the protocol without a display (fake_dialog_host.cpp): what the platform tells
// the program, what it makes of the program's answers, and what it does when the
// program is not the right one or goes away.
#include <fstream>
#include <sstream>

#include "platform/window/hosts.h"
#include "platform/window/host_protocol.h"
#include "test_dialogs.h"
#include "window_fixture.h"

namespace {

using wintest::LastSignIn;
using wintest::RunSignIn;
using wintest::WindowTest;

class GuiHostTest : public WindowTest {
protected:
    void TearDown() override
    {
        plat::SetDialogHost(nullptr);
        unsetenv("VLM_DIALOG_HOST");
        unsetenv("FAKE_HOST_MODE");
        unsetenv("FAKE_HOST_LOG");
        WindowTest::TearDown();
    }

    // The gui host with the stand-in playing `mode`; nullptr (and the reason) when refused.
    plat::DialogHost* UseFakeHost(const char* mode, std::string* problem = nullptr)
    {
        setenv("VLM_DIALOG_HOST", FAKE_DIALOG_HOST, 1);
        setenv("FAKE_HOST_MODE", mode, 1);
        setenv("FAKE_HOST_LOG", (root_ + "/received").c_str(), 1);
        std::string why;
        host_ = plat::win::MakeGuiHost(&why);
        if (problem != nullptr)
            *problem = why;
        if (host_)
            plat::SetDialogHost(host_.get());
        return host_.get();
    }

    // What the stand-in received, once the line `last` has come (the program writes as
    // it reads, so a moment may pass).
    std::string Received(const std::string& last)
    {
        std::string text;
        for (int attempt = 0; attempt < 200; ++attempt) {
            std::ifstream in(root_ + "/received");
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (text.find(last) != std::string::npos)
                break;
            usleep(10000);
        }
        return text;
    }

    std::unique_ptr<plat::DialogHost> host_;
};

TEST_F(GuiHostTest, DialogIsDescribedAndTheTypedFieldsComeBack)
{
    ASSERT_NE(UseFakeHost("answer"), nullptr);
    EXPECT_EQ(RunSignIn(), IDOK);
    EXPECT_EQ(LastSignIn().name, "alice");
    EXPECT_EQ(LastSignIn().password, "s3cret");
    std::string received = Received("end ");
    std::istringstream lines(received);
    std::vector<std::string> verbs;
    for (std::string line; std::getline(lines, line);)
        verbs.push_back(line.substr(0, line.find(' ')));
    std::vector<std::string> expected = {"program", "dialog", "control", "control", "control", "control",
                                         "control", "control", "show", "end"};
    EXPECT_EQ(verbs, expected) << received;
    EXPECT_NE(received.find(" Sign%20In"), std::string::npos) << "the caption, encoded: " << received;
    // The password field: ES_PASSWORD in its style, its limit of 8 and no password char yet.
    EXPECT_NE(received.find(" 103 edit "), std::string::npos) << received;
    EXPECT_EQ(received.find("s3cret"), std::string::npos) << "what the program typed went back to it";
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The line of the control with this identifier (the fourth word), split into words.
std::vector<std::string> ControlWords(const std::string& received, int id)
{
    std::istringstream lines(received);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> words = Words(line);
        if (words.size() > 3 && words[0] == "control" && words[3] == std::to_string(id))
            return words;
    }
    return {};
}

// The program that asks is named first; each field names its prompt (the static text a
// person reads it by), and a field without one names 0.
TEST_F(GuiHostTest, FieldsNameTheirPromptsAndTheProgramIsNamed)
{
    ASSERT_NE(UseFakeHost("answer"), nullptr);
    EXPECT_EQ(wintest::RunAccount(), IDOK);
    std::string received = Received("end ");
    EXPECT_EQ(received.rfind("program " + std::string(program_invocation_short_name) + "\n", 0), 0u) << received;
    std::vector<std::string> statics;
    std::istringstream lines(received);
    for (std::string line; std::getline(lines, line);)
        if (std::vector<std::string> words = Words(line); words.size() > 4 && words[4] == "static")
            statics.push_back(words[2]);
    ASSERT_EQ(statics.size(), 2u) << received;
    static const struct {
        int field;
        size_t prompt;   // index into statics, or npos for none
    } kCases[] = {
        {wintest::kDirectoryField, 0},   // the sentence above it
        {wintest::kCommentField, 1},     // "&Comment:" on its left
        {wintest::kExtraField, std::string::npos},
    };
    for (const auto& row : kCases) {
        std::vector<std::string> words = ControlWords(received, row.field);
        ASSERT_EQ(words.size(), 14u) << received;
        EXPECT_EQ(words[12], row.prompt == std::string::npos ? "0" : statics[row.prompt]) << "field " << row.field;
    }
    EXPECT_EQ(ControlWords(received, IDOK).at(12), "0") << "a button has no prompt";
}

// A procedure that centres its dialog, over the screen or over its owner, as CenterDialog
// does; the line that describes the dialog (and a later move) says so.
int gCentreOver = 0;   // 0: leave the template's place; 1: centre over the parent or screen

BOOL PlacedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG && gCentreOver != 0) {
        RECT frame;
        GetWindowRect(dialog, &frame);
        int width = frame.right - frame.left, height = frame.bottom - frame.top;
        POINT centre = {320, 240};
        if (HWND parent = GetParent(dialog); parent != 0) {
            RECT client;
            GetClientRect(parent, &client);
            centre = POINT{client.right / 2, client.bottom / 2};
            ClientToScreen(parent, &centre);
        }
        MoveWindow(dialog, centre.x - width / 2, centre.y - height / 2, width, height, FALSE);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        EndDialog(dialog, static_cast<int>(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(GuiHostTest, DialogLineSaysWhetherTheDialogIsCentred)
{
    ASSERT_NE(UseFakeHost("answer"), nullptr);
    HWND owner = CreateWindow(kClass, "owner", WS_OVERLAPPED | WS_CAPTION, 100, 50, 300, 200, 0, 0, 0, nullptr);
    windows_.push_back(owner);
    static const struct {
        const char* what;
        int centre;
        bool owned;
        const char* place;
    } kCases[] = {
        {"the template's place, no owner", 0, false, "placed"},
        {"centred on the screen", 1, false, "centred"},
        {"the template's place over an owner", 0, true, "placed"},
        {"centred over the owner", 1, true, "centred"},
    };
    for (const auto& row : kCases) {
        gCentreOver = row.centre;
        EXPECT_EQ(DialogBoxParam(wintest::SignInModule(), "SIGNIN_DLG", row.owned ? owner : HWND(0), PlacedDlgProc, 0),
                  IDOK)
            << row.what;
        // The dialog is described before it is shown, and so logged before DialogBox returns.
        std::string received = Received("end "), dialogLine;
        std::istringstream lines(received);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("dialog ", 0) == 0)
                dialogLine = line;
        std::vector<std::string> words = Words(dialogLine);
        ASSERT_EQ(words.size(), 9u) << received;
        EXPECT_EQ(words[7], row.place) << row.what << ": " << dialogLine;
    }
}

// A procedure that is busy: the text it sets while it works goes out at once, before it
// waits for anything, and a message box asks the program and takes its answer.
BOOL BusyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    constexpr UINT kWork = WM_USER + 7;
    switch (message) {
    case WM_INITDIALOG:
        PostMessage(dialog, kWork, 0, 0);
        return TRUE;
    case kWork:
        SetDlgItemText(dialog, 102, "Copying A.TXT");
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        SendDlgItemMessage(dialog, wintest::kNameField, EM_SETPASSWORDCHAR, '#', 0);
        MessageBeep(0x30);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK)
            EndDialog(dialog, MessageBox(dialog, "Done?", "Busy", MB_YESNO));
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(GuiHostTest, ChangesGoOutAsTheyAreMade)
{
    ASSERT_NE(UseFakeHost("busy"), nullptr);
    EXPECT_EQ(DialogBoxParam(wintest::SignInModule(), "SIGNIN_DLG", 0, BusyDlgProc, 0), IDYES)
        << "the box's answer, Yes, should end the dialog";
    std::string received = Received("end ");
    for (const char* expected : {"text ", " Copying%20A.TXT", "style ", "edit ", " 35\n", "beep 48",
                                 "box 1 ", " Done?"}) {
        EXPECT_NE(received.find(expected), std::string::npos) << "expected \"" << expected << "\" in:\n"
                                                              << received;
    }
    EXPECT_LT(received.find("text "), received.find("box ")) << "the change should go out while the procedure works";
}

TEST_F(GuiHostTest, ClosedWindowIsCancel)
{
    ASSERT_NE(UseFakeHost("close"), nullptr);
    EXPECT_EQ(RunSignIn(), IDCANCEL) << "WM_CLOSE becomes Cancel in the dialog manager";
}

// The program goes away: the dialog gets Cancel, later ones too, boxes their default.
TEST_F(GuiHostTest, ProgramThatDiesLeavesNobodyThere)
{
    ASSERT_NE(UseFakeHost("die"), nullptr);
    EXPECT_EQ(RunSignIn(), IDCANCEL);
    EXPECT_EQ(RunSignIn(), IDCANCEL);
    EXPECT_EQ(MessageBox(0, "Create it?", "Notice", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(GuiHostTest, OnlyTheRightProgramIsTaken)
{
    static const struct {
        const char* mode;
        const char* reason;   // part of the problem the host reports
    } kCases[] = {
        {"other", "another protocol"},
        {"nodisplay", "no display"},
    };
    for (const auto& row : kCases) {
        std::string problem;
        EXPECT_EQ(UseFakeHost(row.mode, &problem), nullptr) << row.mode;
        EXPECT_NE(problem.find(row.reason), std::string::npos) << row.mode << ": " << problem;
    }
    setenv("VLM_DIALOG_HOST", "/nonexistent/vlm-dialog-host", 1);
    std::string problem;
    EXPECT_EQ(plat::win::MakeGuiHost(&problem), nullptr);
    EXPECT_NE(problem.find("cannot be run"), std::string::npos) << problem;
}

}
