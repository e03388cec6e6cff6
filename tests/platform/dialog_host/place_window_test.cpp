// Where the windows appear and how the default button looks. A dialog whose owner has no
// window on the screen lies where its place on the platform's screen puts it, with the
// monitor taken as that screen: centred dialogs in the monitor's centre, the others at
// their units from its top left corner; every one wholly on the screen, also with large
// fonts and with a window manager's frame around it. The default button wears the
// theme's selection colour, and hands it to a button that has the focus.
#include <array>
#include <cstdlib>
#include <thread>

#include "gui_fixture.h"

namespace {

using guitest::Child;
using guitest::GuiTest;

struct Screen {
    int width, height;
};

Screen SizeOf(const std::string& size)
{
    return Screen{std::atoi(size.c_str()), std::atoi(size.c_str() + size.find('x') + 1)};
}

// One dialog of the suite and where it belongs: centred, or at units x,y of a template
// that is cx x cy units large (the window's size gives the pixels per unit).
struct Placement {
    const char* what;
    bool setup;                         // VLMINST rather than the test application
    std::vector<std::string> command;   // the test application's arguments
    const char* title;
    bool centred;
    int x, y, cx, cy;
};

const Placement kPlacements[] = {
    {"a login of kind 6, which the library centres", false, {"login", "6"}, "^User Login$", true, 0, 0, 0, 0},
    {"a login of kind 1, where its template puts it", false, {"login", "1"}, "^User Login$", false, 0, 0, 162, 53},
    {"Change Password, at 10,30 of its owner", false, {"chpass", "JSmith", "abc", "abc"}, "^Change Password$", false, 10, 30, 198, 98},
    {"VLMINST's Mailbox Root, at 40,40 without an owner", true, {}, "^Mailbox Root$", false, 40, 40, 184, 82},
};

class PlaceWindows : public GuiTest {
protected:
    // Opens the dialog, checks its place (its frame's, with a window manager) with
    // `check`, and cancels it.
    template <typename Check>
    void Each(const std::vector<std::string>& extra, Check check)
    {
        for (const Placement& row : kPlacements) {
            SCOPED_TRACE(row.what);
            Child& program = row.setup ? StartSetup(extra) : StartApp(row.command, extra);
            std::string window = server_.WaitForWindow(row.title);
            ASSERT_FALSE(window.empty()) << row.what;
            int x = 0, y = 0, width = 0, height = 0;
            ASSERT_TRUE(server_.FrameGeometry(window, &x, &y, &width, &height));
            check(row, x, y, width, height);
            ASSERT_TRUE(server_.Keys(window, {"Escape"}));
            program.Wait();
            ASSERT_TRUE(server_.WaitForNoWindow(row.title));
        }
    }
};

TEST_F(PlaceWindows, DialogsLieOnTheMonitorAsOnThePlatformsScreen)
{
    for (const char* size : {"1024x768", "1920x1080"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(UseScreen(size));
        Screen screen = SizeOf(size);
        Each({}, [&](const Placement& row, int x, int y, int width, int height) {
            if (row.centred) {
                EXPECT_NEAR(x + width / 2, screen.width / 2, 2) << "centred across";
                EXPECT_NEAR(y + height / 2, screen.height / 2, 2) << "centred down";
                return;
            }
            EXPECT_NEAR(x, row.x * width / row.cx, 2) << "units from the left edge";
            EXPECT_NEAR(y, row.y * height / row.cy, 2) << "units from the top";
        });
    }
}

// A 16 point font (the desktop's 10 points scaled by 1.6) on 1024 x 768: the dialogs
// grow, centred ones stay centred, and none reaches off the screen.
TEST_F(PlaceWindows, LargeFontsKeepTheDialogsOnTheScreen)
{
    Screen screen = SizeOf("1024x768");
    Each({"GDK_DPI_SCALE=1.6"}, [&](const Placement& row, int x, int y, int width, int height) {
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + width, screen.width);
        EXPECT_LE(y + height, screen.height);
        if (row.centred) {
            EXPECT_NEAR(x + width / 2, screen.width / 2, 2);
            EXPECT_NEAR(y + height / 2, screen.height / 2, 2);
        }
    });
}

// With a window manager (openbox) the frame is centred, title bar and all, and kept on
// the screen, at the desktop's usual font and at 16 points.
TEST_F(PlaceWindows, WindowManagersFrameIsCentredAndOnTheScreen)
{
    if (!guitest::HaveProgram("openbox"))
        GTEST_SKIP() << "openbox is not installed: the dialogs are not tried with a window manager";
    ASSERT_TRUE(UseScreen("1024x768", true));
    Screen screen = SizeOf("1024x768");
    for (const char* scale : {"1.0", "1.6"}) {
        SCOPED_TRACE(std::string("font scale ") + scale);
        Each({std::string("GDK_DPI_SCALE=") + scale}, [&](const Placement& row, int x, int y, int width, int height) {
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_LE(x + width, screen.width);
            EXPECT_LE(y + height, screen.height);
            if (row.centred) {
                EXPECT_NEAR(x + width / 2, screen.width / 2, 2);
                EXPECT_NEAR(y + height / 2, screen.height / 2, 2);
            }
        });
    }
}

// How many pixels of a region of a screenshot are strongly coloured: the theme's
// selection colour, among the greys of a dialog.
int ColouredPixels(const std::string& png, int x, int y, int width, int height)
{
    std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                       std::to_string(y);
    guitest::ToolRun run = guitest::RunTool({"convert", png, "-crop", crop, "+repage", "-colorspace", "HSL",
                                             "-channel", "G", "-separate", "+channel", "-threshold", "35%",
                                             "-format", "%[fx:round(mean*w*h)]", "info:"},
                                            {"PATH=/usr/bin:/bin"});
    return run.status == 0 ? std::atoi(run.output.c_str()) : -1;
}

// OK (BS_DEFPUSHBUTTON) is drawn as the default; with the focus on Cancel, Cancel is, as
// the button that Enter presses then. Only the row of buttons is looked at: the focused
// field above it is framed in the same colour.
TEST_F(GuiTest, DefaultButtonIsDrawnAsTheDefault)
{
    Child& app = StartApp({"login", "1"});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(server_.Geometry(window, &x, &y, &width, &height));
    // LOGIN_DLG: OK at 38,32 and Cancel at 89,32, each 35 x 15, of 162 x 53 units.
    auto button = [&](int left) {
        return std::array<int, 4>{width * (left - 2) / 162, height * 30 / 53, width * 39 / 162, height * 19 / 53};
    };
    auto colouredIn = [&](const std::string& name, int left) {
        std::string png = Path(name + ".png");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // drawn after the change
        if (!server_.Screenshot(png, window))
            return -1;
        auto cell = button(left);
        return ColouredPixels(png, cell[0], cell[1], cell[2], cell[3]);
    };
    int ok = colouredIn("default-ok", 38), cancel = colouredIn("default-ok-2", 89);
    EXPECT_GT(ok, 20) << "OK should wear the default's frame";
    EXPECT_EQ(cancel, 0) << "Cancel should be drawn plain";
    ASSERT_TRUE(server_.Keys(window, {"Tab", "Tab"}));   // the field, OK, then Cancel
    ok = colouredIn("default-cancel", 38), cancel = colouredIn("default-cancel-2", 89);
    EXPECT_GT(cancel, 20) << "Cancel, focused, should be drawn as the default";
    EXPECT_EQ(ok, 0) << "OK should give the frame up meanwhile";
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    EXPECT_EQ(app.ReadLine(), "login 10 ") << "Enter on the focused Cancel presses Cancel";
}

}
