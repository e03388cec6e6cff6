// Which host a process takes when VLM_UI leaves it open or asks for windows, and the one
// line it says when windows cannot be had; and that neither libvlmdef.so nor
// libvlmplat.so depends on a toolkit (readelf reads what the dynamic linker loads).
#include <unistd.h>

#include <regex>

#include "gui_fixture.h"

namespace {

using guitest::Child;
using guitest::GuiTest;

int CountLines(const std::string& text, const std::string& containing)
{
    int count = 0;
    size_t at = 0;
    while ((at = text.find(containing, at)) != std::string::npos) {
        ++count;
        at += containing.size();
    }
    return count;
}

TEST_F(GuiTest, HostIsChosenAsAPersonExpects)
{
    std::string nowhere = ":" + std::to_string(60000 + getpid() % 5000);
    const struct {
        const char* what;
        std::vector<std::string> environment;
        bool window;             // the login dialog appears as a window
        const char* complaint;   // the one line on stderr, or nullptr for none
    } kCases[] = {
        {"unset, at a display: windows", {"VLM_UI="}, true, nullptr},
        {"gui: windows", {"VLM_UI=gui"}, true, nullptr},
        {"gui, the program missing: nobody, and one line", {"VLM_UI=gui", "VLM_DIALOG_HOST=/nonexistent/vlm-dialog-host"}, false, "cannot be run"},
        {"unset, the display gone: nobody, and one line", {"VLM_UI=", "DISPLAY=" + nowhere}, false, "no display"},
        {"tty at a display without a terminal: no window", {"VLM_UI=tty"}, false, nullptr},
    };
    size_t started = 0;
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        Child& app = StartApp({"login", "1"}, row.environment);
        ++started;
        ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
        if (row.window) {
            std::string window = server_.WaitForWindow("^User Login$");
            ASSERT_FALSE(window.empty()) << Errors(started);
            ASSERT_TRUE(server_.Keys(window, {"Escape"}));
        }
        EXPECT_EQ(app.ReadLine(), "login 10 ") << "Cancel, by the person or for want of one";
        EXPECT_EQ(app.Wait(), 0);
        std::string errors = Errors(started);
        int lines = CountLines(errors, "\n");
        if (row.complaint == nullptr) {
            EXPECT_EQ(CountLines(errors, "dialogs cannot be shown as windows"), 0) << errors;
        } else {
            EXPECT_EQ(lines, 1) << errors;
            EXPECT_NE(errors.find("dialogs cannot be shown as windows"), std::string::npos) << errors;
            EXPECT_NE(errors.find(row.complaint), std::string::npos) << errors;
        }
    }
}

// The installed tree (cmake --install into a directory of the test's own) finds its own
// host program beside the installed platform library, not the build tree's: vlmadm, run
// from there, asks for JSmith's password in a window drawn by the installed program.
TEST_F(GuiTest, InstalledTreeFindsItsOwnHostProgram)
{
    std::string root = Path("installed");
    guitest::ToolRun install =
        guitest::RunTool({CMAKE_COMMAND, "--install", VLM_BINARY_DIR, "--prefix", root}, Environment(),
                         std::chrono::seconds(120));
    ASSERT_EQ(install.status, 0) << install.output;
    Child& vlmadm = Start({root + "/bin/vlmadm", "--prefix", Prefix(), "login", "--user", "JSmith"}, {"VLM_UI=gui"});
    std::string window = server_.WaitForWindow("^JSmith$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    char program[4096] = "";
    std::string link = "/proc/" + std::to_string(guitest::HostProgramOf(vlmadm.pid())) + "/exe";
    ssize_t length = readlink(link.c_str(), program, sizeof program - 1);
    ASSERT_GT(length, 0) << "no host program under vlmadm";
    EXPECT_EQ(std::string(program, static_cast<size_t>(length)), root + "/libexec/vlmdef/vlm-dialog-host");
    ASSERT_TRUE(server_.Type(window, "abc"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    EXPECT_EQ(vlmadm.Wait(), 0) << Errors(1);
}

std::string Needed(const std::string& file)
{
    guitest::ToolRun run = guitest::RunTool({"readelf", "-d", file}, {"PATH=/usr/bin:/bin"});
    std::string needed;
    std::regex entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), entry); it != std::sregex_iterator(); ++it)
        needed += (*it)[1].str() + " ";
    return needed;
}

TEST(DialogHostLinkage, NoToolkitInTheLibraries)
{
    if (!guitest::HaveProgram("readelf"))
        GTEST_SKIP() << "readelf is not installed";
    std::regex toolkit("gtk|gdk|glib|gobject|gio-|pango|cairo|atk|X11|xcb|wayland|Qt");
    std::string host = Needed(DIALOG_HOST_PROGRAM);
    ASSERT_TRUE(std::regex_search(host, std::regex("libgtk-3"))) << "readelf should see GTK in the host program: "
                                                                 << host;
    for (const char* library : {VLMDEF_LIBRARY, PLATFORM_LIBRARY}) {
        std::string needed = Needed(library);
        EXPECT_FALSE(needed.empty()) << library;
        EXPECT_FALSE(std::regex_search(needed, toolkit)) << library << " needs " << needed;
    }
}

}
