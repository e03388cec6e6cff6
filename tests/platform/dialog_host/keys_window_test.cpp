// The keyboard in the dialogs' windows as a person uses it: Enter that moves from field
// to field and presses OK only in the last, letters that the Windows code page lacks
// refused as they are typed, the focus where the next key is meant to go (with no window
// manager to put it there), and the keyboard held while a password is typed, so that a
// window another program opens meanwhile gets none of it.
#include <fstream>
#include <thread>

#include "gui_fixture.h"

namespace {

using guitest::Child;
using guitest::GuiTest;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Change Password answered with Enter alone: old, Enter, new, Enter, again, Enter changes
// the password; Enter after the old one only moves on, so the dialog is still open with
// the two new fields empty, and Escape leaves the password as it was.
TEST_F(GuiTest, EnterMovesThroughChangePasswordAndPressesOkInTheLast)
{
    static const struct {
        const char* what;
        std::vector<std::string> typed;   // each followed by Enter
        const char* result;               // what ChangePassword gives
        const char* holds;                // the password that holds afterwards
    } kCases[] = {
        {"old and Enter, then Escape", {"abc"}, "chpass 10", "abc"},
        {"old, new and again, each with Enter", {"abc", "n3w-Secret", "n3w-Secret"}, "chpass 0", "n3w-Secret"},
    };
    size_t started = 0;
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        Child& app = StartApp({"chpass", "JSmith", row.typed.front(), row.holds});
        ++started;
        ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
        std::string window = server_.WaitForWindow("^Change Password$");
        ASSERT_FALSE(window.empty()) << Errors(started);
        for (const std::string& text : row.typed) {
            ASSERT_TRUE(server_.Type(window, text));
            ASSERT_TRUE(server_.Keys(window, {"Return"}));
        }
        if (row.typed.size() < 3) {
            // Enter in a field with another after it presses nothing: the dialog waits.
            EXPECT_FALSE(server_.WaitForNoWindow("^Change Password$", std::chrono::milliseconds(800)))
                << "Enter in the first field ended the dialog";
            ASSERT_TRUE(server_.Keys(window, {"Escape"}));
        }
        EXPECT_EQ(app.ReadLine(), row.result);
        EXPECT_EQ(app.ReadLine(), "verify 0") << "the password that should hold: " << row.holds;
        EXPECT_EQ(app.Wait(), 0);
        EXPECT_TRUE(server_.WaitForNoWindow("^Change Password$"));
        if (std::string(row.holds) != "abc") {
            EXPECT_EQ(Verify("JSmith", "abc"), "verify 2") << "the old password should be gone";
        }
    }
}

// "pałsś": the field takes p, a, s and rings the bell at ł and ś, so nothing stands in
// for them. Typed again as "pa?s?" (what a '?' in their place would have made of them)
// the two new passwords differ and the old password holds; typed again as "pas" they
// agree on what the fields really hold.
TEST_F(GuiTest, LetterThatTheCodePageLacksIsRefused)
{
    static const struct {
        const char* what;
        const char* again;    // typed into the third field
        const char* result;   // ChangePassword's result
        const char* holds;    // the password that holds afterwards
    } kCases[] = {
        {"again as the letters with '?' for the refused ones", "pa?s?", "chpass 2", "abc"},
        {"again as the letters the field took", "pas", "chpass 0", "pas"},
    };
    size_t started = 0;
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        Child& app = StartApp({"chpass", "JSmith", "abc", row.holds});
        ++started;
        ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
        std::string window = server_.WaitForWindow("^Change Password$");
        ASSERT_FALSE(window.empty()) << Errors(started);
        ASSERT_TRUE(server_.Type(window, "abc"));
        ASSERT_TRUE(server_.Keys(window, {"Return"}));
        Child& bell = Start({BELL_WATCH, "30"});
        ++started;
        ASSERT_EQ(bell.ReadLine(), "ready");
        ASSERT_TRUE(server_.Type(window, "pa\u0142s\u015B"));
        EXPECT_EQ(bell.ReadLine(), "bell") << "a refused letter should ring the bell";
        ASSERT_TRUE(server_.Keys(window, {"Return"}));
        ASSERT_TRUE(server_.Type(window, row.again));
        ASSERT_TRUE(server_.Keys(window, {"Return"}));
        if (std::string(row.result) == "chpass 2") {
            std::string box = server_.WaitForWindow("^VLM Security$");
            ASSERT_FALSE(box.empty()) << "no \"New Passwords do not match.\" box";
            ASSERT_TRUE(server_.Keys(box, {"Return"}));
        }
        EXPECT_EQ(app.ReadLine(), row.result);
        EXPECT_EQ(app.ReadLine(), "verify 0") << "the password that should hold: " << row.holds;
        EXPECT_EQ(app.Wait(), 0);
    }
}

// Without a window manager nobody else gives the focus: the dialog takes it when it
// opens, the box when it comes, and the dialog again when the box goes, so that the
// next keys, pressed wherever the keyboard goes, land where the person looks.
TEST_F(GuiTest, FocusIsTakenWithoutAWindowManager)
{
    Child& app = StartApp({"login", "1"});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    EXPECT_EQ(server_.FocusedWindow(window), window) << "the dialog should have the focus when it opens";
    ASSERT_TRUE(server_.TypeHere("jsmith"));
    ASSERT_TRUE(server_.KeysHere({"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^jsmith$").empty());
    ASSERT_TRUE(server_.TypeHere("wrong"));
    ASSERT_TRUE(server_.KeysHere({"Return"}));
    std::string box = server_.WaitForWindow("^VLM Security$");
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(server_.FocusedWindow(box), box) << "the box should have the focus";
    ASSERT_TRUE(server_.KeysHere({"Return"}));
    ASSERT_TRUE(server_.WaitForNoWindow("^VLM Security$"));
    EXPECT_EQ(server_.FocusedWindow(window), window) << "the dialog should have the focus back";
    ASSERT_FALSE(server_.WaitForWindow("^User Login$").empty());
    ASSERT_TRUE(server_.TypeHere("bob"));
    ASSERT_TRUE(server_.KeysHere({"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^bob$").empty());
    ASSERT_TRUE(server_.TypeHere("abc"));
    ASSERT_TRUE(server_.KeysHere({"Return"}));
    EXPECT_EQ(app.ReadLine(), "login 0 Bob");
}

// VLMINST's SYSADMIN password: two different passwords, each with Enter, bring "The two
// passwords differ"; after its box the focus is in the first field again, so the next
// password, Enter, password, Enter is taken whole.
TEST_F(GuiTest, SysadminPasswordStartsAgainInTheFirstFieldAfterAMismatch)
{
    Child& setup = StartSetup();
    std::string root = server_.WaitForWindow("^Mailbox Root$");
    ASSERT_FALSE(root.empty()) << Errors(1);
    ASSERT_TRUE(server_.Keys(root, {"Return"}));
    std::string window = server_.WaitForWindow("^SYSADMIN Password$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    ASSERT_TRUE(server_.Type(window, "one"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    ASSERT_TRUE(server_.Type(window, "two"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    std::string box = server_.WaitForWindow("^Setup$");
    ASSERT_FALSE(box.empty()) << "no box saying that the passwords differ";
    std::string said = WaitForText(box, "differ");
    EXPECT_NE(said.find("differ"), std::string::npos) << said;
    ASSERT_TRUE(server_.Keys(box, {"Return"}));
    ASSERT_TRUE(server_.WaitForNoWindow("^Setup$"));
    ASSERT_EQ(server_.FocusedWindow(window), window);
    for (int field = 0; field < 2; ++field) {
        ASSERT_TRUE(server_.TypeHere("s3cret"));
        ASSERT_TRUE(server_.KeysHere({"Return"}));
    }
    EXPECT_EQ(setup.Wait(), 0) << Errors(1) << ReadWhole(Prefix() + "/drive_c/WINDOWS/VLMINST.LOG");
    EXPECT_EQ(Verify("SYSADMIN", "s3cret"), "verify 0");
}

// At the password stage of a login a second program opens a window with a visible field
// (VLMINST's "Mailbox Root", on a prefix of its own) and takes the focus: the rest of the
// password still reaches the login dialog, which holds the keyboard, and nothing of it
// lands in the other window's field. Without a window manager and with one.
class HeldKeyboard : public GuiTest {
protected:
    void TypeWhileASecondProgramTakesTheFocus()
    {
        Child& app = StartApp({"login", "1"});
        ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
        std::string window = server_.WaitForWindow("^User Login$");
        ASSERT_FALSE(window.empty()) << Errors(1);
        ASSERT_TRUE(server_.Type(window, "jsmith"));
        ASSERT_TRUE(server_.Keys(window, {"Return"}));
        ASSERT_FALSE(server_.WaitForWindow("^jsmith$").empty());
        ASSERT_TRUE(server_.Type(window, "ab"));
        std::string other = Path("other");
        std::filesystem::create_directories(other + "/drive_c/WINDOWS/SYSTEM");
        Child& setup = StartSetup({"VLM_PREFIX=" + other});
        std::string root = server_.WaitForWindow("^Mailbox Root$");
        ASSERT_FALSE(root.empty()) << Errors(2);
        ASSERT_TRUE(server_.Focus(root)) << "the other program should be able to take the focus";
        EXPECT_EQ(server_.FocusedWindow(root), root);
        ASSERT_TRUE(server_.TypeHere("c"));
        ASSERT_TRUE(server_.KeysHere({"Return"}));
        EXPECT_EQ(app.ReadLine(), "login 0 JSmith") << "the password's last letter and Enter should reach the login";
        ASSERT_TRUE(server_.WaitForNoWindow("^jsmith$"));
        // The other window's field still proposes C:\MAIL\ untouched: that is the root it sets.
        ASSERT_TRUE(server_.Keys(root, {"Return"}));
        std::string sysadmin = server_.WaitForWindow("^SYSADMIN Password$");
        ASSERT_FALSE(sysadmin.empty()) << Errors(2);
        ASSERT_TRUE(server_.Keys(sysadmin, {"Escape"}));
        setup.Wait();
        std::string winIni = ReadWhole(other + "/drive_c/WINDOWS/WIN.INI");
        EXPECT_NE(winIni.find("MailBox=C:\\MAIL\\\r\n"), std::string::npos) << winIni;
    }
};

TEST_F(HeldKeyboard, SecondProgramGetsNoneOfThePassword)
{
    TypeWhileASecondProgramTakesTheFocus();
}

TEST_F(HeldKeyboard, SecondProgramGetsNoneOfThePasswordUnderAWindowManager)
{
    if (!guitest::HaveProgram("openbox"))
        GTEST_SKIP() << "openbox is not installed: the keyboard is not tried with a window manager";
    ASSERT_TRUE(UseScreen("1024x768", true));
    TypeWhileASecondProgramTakesTheFocus();
}

// Another program holds the keyboard already when the login asks JSmith's password: the
// dialog cannot hold it and says so under its field, rather than take the password
// silently; once that program lets go, the dialog takes the keyboard, the line goes, and
// the password is typed as usual.
TEST_F(GuiTest, KeyboardThatCannotBeHeldIsToldInTheDialog)
{
    auto grabber = std::make_unique<Child>();
    ASSERT_TRUE(grabber->Start({KEY_GRABBER, "60"}, server_.ClientEnvironment(), Path("grabber.err")));
    ASSERT_EQ(grabber->ReadLine(), "grabbed");
    Child& app = StartApp({"login", "1", "JSmith"});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^JSmith$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    std::string said = WaitForText(window, "could not be held");
    EXPECT_NE(said.find("could not be held"), std::string::npos) << "the dialog read: " << said;
    int x = 0, y = 0, width = 0, warned = 0, height = 0;
    ASSERT_TRUE(server_.Geometry(window, &x, &y, &width, &warned));
    grabber.reset();   // the other program ends, and its grab with it
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(server_.Geometry(window, &x, &y, &width, &height));
    } while (height == warned && std::chrono::steady_clock::now() < deadline);
    EXPECT_LT(height, warned) << "the line should go once the dialog holds the keyboard";
    ASSERT_TRUE(server_.Type(window, "abc"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    EXPECT_EQ(app.ReadLine(), "login 0 JSmith");
}

}
