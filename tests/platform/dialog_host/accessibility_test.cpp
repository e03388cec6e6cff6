// What a screen reader finds, read through the accessibility bridge (at-spi) on a session
// bus of the test's own: dialogs with the dialog role and boxes with the alert role, each
// field labelled by its prompt (never by an explanation above it), the default button
// marked as such, and the application named after the program that asked. Where the
// bridge cannot be started the test skips with one line.
#include "gui_fixture.h"

namespace {

using guitest::Child;
using guitest::GuiTest;

class AccessibleWindows : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
#ifndef A11Y_TREE
        GTEST_SKIP() << "the at-spi development files are missing: the accessibility tree is not read here";
#else
        std::string problem;
        if (!bus_.Start(&problem, server_.ClientEnvironment()))
            GTEST_SKIP() << "the accessibility bridge cannot be started here: " << problem;
#endif
    }

    std::vector<std::string> Bridge() const { return bus_.Environment(); }

    // The tree of the application's window, as a11y_tree prints it.
    std::string Tree(const std::string& application, const std::string& window)
    {
#ifdef A11Y_TREE
        std::vector<std::string> environment = server_.ClientEnvironment();
        for (const std::string& entry : bus_.Environment())
            environment.push_back(entry);
        return guitest::RunTool({A11Y_TREE, application, window, "20"}, environment, std::chrono::seconds(30)).output;
#else
        return "";
#endif
    }

    guitest::AccessibilityBus bus_;
};

TEST_F(AccessibleWindows, DialogsBoxesAndFieldsAreWhatTheyShow)
{
    static const struct {
        const char* what;
        bool setup;                         // VLMINST rather than the test application
        std::vector<std::string> command;   // the test application's arguments
        const char* title;                  // the window, on the screen and in the tree
        const char* application;
        std::vector<std::string> lines;   // each one in the tree
    } kCases[] = {
        {"Change Password", false, {"chpass", "JSmith", "abc", "abc"}, "Change Password", "gui_app", {"application gui_app", "dialog \"Change Password\" showing", "labelled-by=\"Old Password:\"", "labelled-by=\"New Password:\"", "push button \"OK\" showing default", "push button \"Cancel\" showing\n"}},
        {"SYSADMIN Password", true, {}, "SYSADMIN Password", "VLMINST", {"application VLMINST", "dialog \"SYSADMIN Password\" showing", "showing labelled-by=\"Password:\"", "showing labelled-by=\"Again:\""}},
    };
    size_t started = 0;
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        Child& program = row.setup ? StartSetup(Bridge()) : StartApp(row.command, Bridge());
        ++started;
        std::string window;
        if (row.setup) {
            std::string root = server_.WaitForWindow("^Mailbox Root$");
            ASSERT_FALSE(root.empty()) << Errors(started);
            ASSERT_TRUE(server_.Keys(root, {"Return"}));
        }
        window = server_.WaitForWindow(std::string("^") + row.title + "$");
        ASSERT_FALSE(window.empty()) << Errors(started);
        std::string tree = Tree(row.application, row.title);
        for (const std::string& line : row.lines)
            EXPECT_NE(tree.find(line), std::string::npos) << "expected \"" << line << "\" in:\n"
                                                          << tree;
        EXPECT_EQ(tree.find("labelled-by=\"Please"), std::string::npos) << "an explanation labels no field:\n"
                                                                        << tree;
        EXPECT_EQ(tree.find("frame "), std::string::npos) << tree;
        ASSERT_TRUE(server_.Keys(window, {"Escape"}));
        program.Wait();
    }
}

TEST_F(AccessibleWindows, MessageBoxIsAnAlert)
{
    Child& app = StartApp({"login", "1", "JSmith"}, Bridge());
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^JSmith$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    ASSERT_TRUE(server_.Type(window, "wrong"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    EXPECT_EQ(app.ReadLine(), "login 2 ") << "a named login forgives no wrong password";
    app.Wait();
    // With retries the box comes: the name is typed in the dialog this time.
    Child& again = StartApp({"login", "1"}, Bridge());
    ASSERT_EQ(again.ReadLine().rfind("window ", 0), 0u);
    window = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(window.empty()) << Errors(2);
    ASSERT_TRUE(server_.Type(window, "jsmith"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^jsmith$").empty());
    ASSERT_TRUE(server_.Type(window, "wrong"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    std::string box = server_.WaitForWindow("^VLM Security$");
    ASSERT_FALSE(box.empty());
    std::string tree = Tree("gui_app", "VLM Security");
    EXPECT_NE(tree.find("alert \"VLM Security\" showing"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Invalid Login\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("push button \"OK\" showing default"), std::string::npos) << "the box's default: " << tree;
    ASSERT_TRUE(server_.Keys(box, {"Return"}));
    ASSERT_TRUE(server_.Keys(window, {"Escape"}));
    EXPECT_EQ(again.ReadLine(), "login 10 ");
}

}
