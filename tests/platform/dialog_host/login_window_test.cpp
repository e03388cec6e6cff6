// The library's dialogs as real windows: an application calls Login and ChangePassword,
// and the test, as the person, types into the windows that appear on the X server.
#include <sys/stat.h>

#include "gui_fixture.h"

namespace {

using guitest::Child;
using guitest::GuiTest;

// The name stage, the password stage (the same window, now titled with the name), and
// the session: the default host choice takes the display, since VLM_UI is unset.
TEST_F(GuiTest, LoginIsTypedIntoItsWindow)
{
    Child& app = StartApp({"login", "1"}, {"VLM_UI="});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(window.empty()) << "no login window appeared; the application said: " << Errors(1);
    ASSERT_TRUE(server_.Type(window, "jsmith"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^jsmith$").empty()) << "the password stage should be titled with the name";
    ASSERT_TRUE(server_.Type(window, "abc"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    EXPECT_EQ(app.ReadLine(), "login 0 JSmith");
    EXPECT_TRUE(server_.WaitForNoWindow("^(User Login|jsmith)$")) << "the window stayed after the login";
    EXPECT_EQ(app.Wait(), 0);
}

// A wrong password: the bell rings, "Invalid Login" comes as a box over the dialog, a key
// answers it, and the dialog starts again at the name.
TEST_F(GuiTest, WrongPasswordIsAnsweredInABox)
{
    Child& bell = Start({BELL_WATCH, "60"});
    ASSERT_EQ(bell.ReadLine(), "ready");
    Child& app = StartApp({"login", "1"});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(window.empty()) << Errors(2);
    ASSERT_TRUE(server_.Type(window, "jsmith"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^jsmith$").empty());
    ASSERT_TRUE(server_.Type(window, "wrong"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    std::string box = server_.WaitForWindow("^VLM Security$");
    ASSERT_FALSE(box.empty()) << "no message box appeared";
    std::string seen = WaitForText(box, "Invalid Login");
    EXPECT_NE(seen.find("Invalid Login"), std::string::npos) << "the box read: " << seen;
    EXPECT_EQ(bell.ReadLine(), "bell") << "MessageBeep should ring the display's bell";
    ASSERT_TRUE(server_.Keys(box, {"Return"}));
    ASSERT_TRUE(server_.WaitForNoWindow("^VLM Security$")) << "the box stayed after its key";
    ASSERT_FALSE(server_.WaitForWindow("^User Login$").empty()) << "the dialog should be back at the name stage";
    ASSERT_TRUE(server_.Type(window, "bob"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^bob$").empty());
    ASSERT_TRUE(server_.Type(window, "abc"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    EXPECT_EQ(app.ReadLine(), "login 0 Bob");
}

// The old password once, the new one twice, Tab between the fields in the template's order.
TEST_F(GuiTest, ChangePasswordIsTypedIntoItsWindow)
{
    Child& app = StartApp({"chpass", "JSmith", "abc", "n3w-Secret"});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^Change Password$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    ASSERT_TRUE(server_.Type(window, "abc"));
    ASSERT_TRUE(server_.Keys(window, {"Tab"}));
    ASSERT_TRUE(server_.Type(window, "n3w-Secret"));
    ASSERT_TRUE(server_.Keys(window, {"Tab"}));
    ASSERT_TRUE(server_.Type(window, "n3w-Secret"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    EXPECT_EQ(app.ReadLine(), "chpass 0");
    EXPECT_EQ(app.ReadLine(), "verify 0") << "the new password should be the user's now";
    EXPECT_TRUE(server_.WaitForNoWindow("^Change Password$"));
}

// Another application closes the window that owns the login dialog: the platform
// destroys the dialog with its owner, Login answers 10, and the real window goes.
TEST_F(GuiTest, DialogDestroyedFromOutsideClosesItsWindow)
{
    Child& app = StartApp({"login", "1"});
    std::string announced = app.ReadLine();
    ASSERT_EQ(announced.rfind("window ", 0), 0u) << announced;
    ASSERT_FALSE(server_.WaitForWindow("^User Login$").empty()) << Errors(1);
    Child& other = StartApp({"post", announced.substr(7), std::to_string(guitest::kWmClose)});
    EXPECT_EQ(other.ReadLine(), "posted 1");
    EXPECT_EQ(app.ReadLine(), "login 10 ");
    EXPECT_TRUE(server_.WaitForNoWindow("^User Login$")) << "the dialog's window stayed on the screen";
}

// The person's font size and scale carry over: the dialog grows with the font, and every
// text of the template is read whole at each size.
TEST_F(GuiTest, TextsFitAtLargerFonts)
{
    static const struct {
        const char* scale;   // GDK_DPI_SCALE: the desktop's text scaling
    } kCases[] = {{"1.0"}, {"1.5"}, {"2.0"}};
    int lastWidth = 0;
    size_t started = 0;
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string("text scale ") + row.scale);
        Child& app = StartApp({"login", "1"}, {std::string("GDK_DPI_SCALE=") + row.scale});
        ++started;
        ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
        std::string window = server_.WaitForWindow("^User Login$");
        ASSERT_FALSE(window.empty()) << Errors(started);
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(server_.Geometry(window, &x, &y, &width, &height));
        EXPECT_GT(width, lastWidth) << "the dialog should grow with its font";
        lastWidth = width;
        std::string shown = WaitForText(window, "Cancel");
        for (const char* text : {"Username:", "OK", "Cancel"})
            EXPECT_NE(shown.find(text), std::string::npos) << "expected \"" << text << "\" whole, read: " << shown;
        ASSERT_TRUE(server_.Keys(window, {"Escape"}));
        EXPECT_EQ(app.ReadLine(), "login 10 ");
        EXPECT_TRUE(server_.WaitForNoWindow("^User Login$"));
    }
}

// vlmadm says what became of its login: another application's login dialog is open on
// the desktop (so the library takes no second login), the person cancelled its own
// dialog, or a wrong password was typed for the name typed in the dialog (--user "").
TEST_F(GuiTest, VlmadmSaysWhatBecameOfItsLogin)
{
#ifndef VLMADM_PROGRAM
    GTEST_SKIP() << "vlmadm is not built here";
#else
    std::string passwordFile = Path("jsmith.pw");
    std::ofstream(passwordFile) << "abc\n";
    chmod(passwordFile.c_str(), 0600);
    auto vlmadm = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {VLMADM_PROGRAM, "--prefix", Prefix()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return &Start(command, {"VLM_UI=gui"});
    };
    Child& app = StartApp({"login", "1"});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    Child* busy = vlmadm({"--user", "JSmith", "--password-file", passwordFile, "login"});
    EXPECT_EQ(busy->Wait(), 10);
    EXPECT_NE(Errors(2).find("login as JSmith: another login is in progress on this desktop"), std::string::npos)
        << Errors(2);
    EXPECT_EQ(Errors(2).find("--password-file"), std::string::npos) << "no hint that does not help: " << Errors(2);
    ASSERT_TRUE(server_.Keys(window, {"Escape"}));
    EXPECT_EQ(app.ReadLine(), "login 10 ");

    Child* cancelled = vlmadm({"--user", "JSmith", "login"});
    std::string asked = server_.WaitForWindow("^JSmith$");
    ASSERT_FALSE(asked.empty()) << Errors(3);
    ASSERT_TRUE(server_.Keys(asked, {"Escape"}));
    EXPECT_EQ(cancelled->Wait(), 10);
    EXPECT_NE(Errors(3).find("login as JSmith: the login dialog was cancelled"), std::string::npos) << Errors(3);

    Child* typed = vlmadm({"--user", "", "login"});
    asked = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(asked.empty()) << Errors(4);
    ASSERT_TRUE(server_.Type(asked, "jsmith"));
    ASSERT_TRUE(server_.Keys(asked, {"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^jsmith$").empty());
    ASSERT_TRUE(server_.Type(asked, "wrong"));
    ASSERT_TRUE(server_.Keys(asked, {"Return"}));
    EXPECT_EQ(typed->Wait(), 2);
    EXPECT_NE(Errors(4).find("login with the name typed in the dialog: wrong password"), std::string::npos)
        << Errors(4);
#endif
}

}
