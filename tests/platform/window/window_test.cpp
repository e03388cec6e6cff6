// Windows, classes, the message queue, window text and geometry.
#include <cstring>
#include <set>
#include <thread>

#include "window_fixture.h"

namespace {

using wintest::Log;
using wintest::MessagesOf;
using wintest::WindowTest;

// Drives the windowing layer through its own calls and compares the results with fixed
// expectations. Windows mostly come from the fixture's Make, which notes them for TearDown to
// destroy. Their procedure, RecordingWindowProc, appends what it receives to the shared Log() and
// passes it on to DefWindowProc. Sent messages show up there at once, posted ones only after a
// test fetches and dispatches them. Entries are kept by handle value, so a window's messages can
// still be read after it is gone.
TEST_F(WindowTest, HandlesAreNonzeroDistinctAndDieWithTheirWindow)
{
    std::set<HWND> seen;
    for (int i = 0; i < 20; ++i) {
        HWND window = Make();
        ASSERT_NE(window, 0) << "window " << i;
        EXPECT_TRUE(seen.insert(window).second) << "handle " << window << " given twice";
    }
    // The set is ordered, so this is the lowest handle rather than the one created first; which of
    // the twenty is destroyed does not matter.
    HWND first = *seen.begin();
    ASSERT_TRUE(DestroyWindow(first));
    EXPECT_FALSE(IsWindow(first));
    // Created straight after the destruction, when a freed handle would be the easiest to hand out
    // again. If it were reused, the stale handle below would name, and destroy, the new window.
    HWND next = Make();
    EXPECT_NE(next, first) << "a new window took the handle of a destroyed one at once";
    EXPECT_FALSE(DestroyWindow(first)) << "destroying a stale handle succeeded";
    EXPECT_FALSE(IsWindow(0));
}

TEST_F(WindowTest, CreateSendsWmCreateAndRefusesUnknownClassOrParent)
{
    HWND window = Make();
    ASSERT_NE(window, 0);
    // No message loop has run, so WM_CREATE must have been sent from within CreateWindow itself.
    // Comparing the whole list also shows that nothing else reached the procedure.
    EXPECT_EQ(MessagesOf(window), std::vector<UINT>{WM_CREATE});
    EXPECT_EQ(CreateWindow("NOSUCHCLASS", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow(kClass, "", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0)
        << "a child window without a parent was created";
    HWND folded = CreateWindow("wintestclass", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    // This window bypassed Make, so it is listed by hand. Left alive, it would keep the fixture's
    // class from being unregistered in TearDown, which skips a 0 here because it asks IsWindow
    // first.
    windows_.push_back(folded);
    EXPECT_NE(folded, 0) << "class names should match without regard to case";
}

TEST_F(WindowTest, DestroyReachesOwnedPopupsTheWindowThenItsChildren)
{
    HWND parent = Make();
    HWND child = Make(WS_CHILD, parent);
    HWND grandchild = Make(WS_CHILD, child);
    // The parent argument means something else here: with WS_POPUP the window is owned by the
    // parent instead of being its child, which is why it has its own place in the order.
    HWND popup = Make(WS_POPUP, parent);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<HWND> order;
    for (const wintest::Received& received : Log())
        if (received.message == WM_DESTROY)
            order.push_back(received.window);
    // The popup was created last yet goes first. After it the tree is walked from the top down, so
    // a parent still has its children when it receives WM_DESTROY.
    EXPECT_EQ(order, (std::vector<HWND>{popup, parent, child, grandchild}));
    for (HWND window : {parent, child, grandchild, popup})
        EXPECT_FALSE(IsWindow(window)) << "window " << window << " outlived its parent";
}

TEST_F(WindowTest, WmCloseThroughDefWindowProcDestroysTheWindow)
{
    HWND window = Make();
    EXPECT_EQ(SendMessage(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    // WM_DESTROY is sent while DefWindowProc is still handling WM_CLOSE. The order holds because
    // the recording procedure logs a message before passing it on.
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
}

TEST_F(WindowTest, ClassesRegisterOnceAndStayWhileTheyHaveWindows)
{
    WNDCLASS windowClass = {};
    windowClass.lpfnWndProc = wintest::RecordingWindowProc;
    // Differs from the fixture's class name only in case, so it counts as the same class.
    windowClass.lpszClassName = "WinTestClass";
    EXPECT_FALSE(RegisterClass(&windowClass)) << "a class name was registered twice";
    windowClass.lpszClassName = "SECONDCLASS";
    ASSERT_TRUE(RegisterClass(&windowClass));
    HWND window = CreateWindow("SECONDCLASS", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0);
    EXPECT_FALSE(UnregisterClass("SECONDCLASS", 0)) << "a class with a window was unregistered";
    // The window was not made by Make, so the test destroys it itself; only then can the class be
    // unregistered.
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClass("SECONDCLASS", 0));
    EXPECT_FALSE(UnregisterClass("SECONDCLASS", 0));
    EXPECT_FALSE(UnregisterClass("EDIT", 0)) << "a built-in class was unregistered";
}

TEST_F(WindowTest, PostedMessagesArriveInOrderAndQuitComesLast)
{
    HWND window = Make();
    ASSERT_TRUE(PostMessage(window, WM_USER + 1, 1, 10));
    ASSERT_TRUE(PostMessage(window, WM_USER + 2, 2, 20));
    // The quit is asked for before the third post but is held back until no posted message is
    // left, so the loop below sees all three numbers first.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessage(window, WM_USER + 3, 3, 30));
    MSG message;
    for (UINT expected : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) {
        ASSERT_TRUE(GetMessage(&message, 0, 0, 0));
        EXPECT_EQ(message.message, expected) << "expected message " << expected << ", got " << message.message;
        EXPECT_EQ(message.hwnd, window);
        // Dispatching is what calls the window procedure; without it the log checked below would
        // hold WM_CREATE alone.
        DispatchMessage(&message);
    }
    EXPECT_FALSE(GetMessage(&message, 0, 0, 0)) << "GetMessage should return 0 for WM_QUIT";
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7);
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_CREATE, WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE)) << "the quit was delivered twice";
}

TEST_F(WindowTest, PeekMessageFiltersAndLeavesWhatItDoesNotRemove)
{
    HWND first = Make();
    HWND second = Make();
    PostMessage(first, WM_USER + 1, 0, 0);
    PostMessage(second, WM_USER + 2, 0, 0);
    PostMessage(first, WM_USER + 9, 0, 0);
    MSG message;
    // PM_NOREMOVE leaves WM_USER + 1 at the head of the queue. Both filtered calls that follow
    // must step over it, and the unfiltered one after them finds it again.
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&message, second, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 2) << "window filter";
    // WM_USER + 9 lies within 5 to 10 while the older WM_USER + 1 does not, so the range decides
    // here and not the age.
    ASSERT_TRUE(PeekMessage(&message, 0, WM_USER + 5, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 9) << "range filter";
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, MessagesToADestroyedWindowAreDropped)
{
    HWND window = Make();
    PostMessage(window, WM_USER, 0, 0);
    // Destroying the window must also take its waiting message out of the queue, since the post
    // was accepted while the window lived.
    DestroyWindow(window);
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE)) << "a message for a destroyed window was kept";
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, AnotherThreadsPostWakesAWaitingGetMessage)
{
    HWND window = Make();
    // The message goes to the queue of the thread that created the window, not to the poster's. It
    // may be posted before or after GetMessage starts to wait; either way the call must return it.
    std::thread poster([window] { PostMessage(window, WM_USER + 4, 0, 0); });
    MSG message;
    ASSERT_TRUE(GetMessage(&message, 0, 0, 0));
    EXPECT_EQ(message.message, WM_USER + 4);
    poster.join();
}

TEST_F(WindowTest, WindowTextFollowsTheSizeRules)
{
    HWND window = Make();
    SetWindowText(window, "Install");
    EXPECT_EQ(SendMessage(window, WM_GETTEXTLENGTH, 0, 0), 7);
    static const struct {
        int size;
        int count;
        const char* text;
    } kCases[] = {
        {0, 0, ""},          // no room at all: the buffer is not touched
        {1, 0, ""},          // room for the terminator only
        {4, 3, "Ins"},       // cut to size - 1
        {7, 6, "Instal"},    // one short of the whole text
        {8, 7, "Install"},   // exactly enough
        {64, 7, "Install"},
    };
    for (const auto& row : kCases) {
        char buffer[80];
        // The filler shows which bytes were written. The last byte is made a terminator so that a
        // text left unterminated still ends inside the buffer when compared.
        std::memset(buffer, '#', sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        int count = GetWindowText(window, buffer, row.size);
        EXPECT_EQ(count, row.count) << "size " << row.size;
        if (row.size == 0) {
            EXPECT_EQ(buffer[0], '#') << "a buffer of size 0 was written";
            continue;
        }
        EXPECT_STREQ(buffer, row.text) << "size " << row.size;
        // The first byte past the allowed size. The largest size is 64, so the index stays clear
        // of the terminator placed at 79.
        EXPECT_EQ(buffer[row.size], '#') << "written beyond size " << row.size;
    }
}

TEST_F(WindowTest, PointerParamsAreValidOnlyWhileTheyLive)
{
    char text[] = "abc";
    // Declared outside the block so that the number outlives the PointerParam that gave it its
    // meaning.
    LPARAM token;
    {
        plat::PointerParam param(text);
        token = param.value();
        EXPECT_EQ(plat::PointerFromParam(token), text);
    }
    EXPECT_EQ(plat::PointerFromParam(token), nullptr);
    EXPECT_EQ(plat::PointerFromParam(12345), nullptr);
    HWND window = Make();
    // WM_SETTEXT expects a text pointer in lParam; a number no PointerParam handed out must be
    // refused, not read as an address.
    EXPECT_FALSE(SendMessage(window, WM_SETTEXT, 0, 12345)) << "a number was taken as a text";
}

TEST_F(WindowTest, DialogBaseUnitsAreThoseOfVga)
{
    // The low word is the horizontal unit, 8, and the high word the vertical one, 16.
    EXPECT_EQ(static_cast<DWORD>(GetDialogBaseUnits()), 0x00100008u);
}

TEST_F(WindowTest, ClientAreaIsTheWindowLessFrameAndCaption)
{
    // The frame counts on both sides, the caption once at the top. For WS_CAPTION the client area
    // is 200 - 2 = 198 by 100 - 2 - 18 = 80, and client point (5, 6) lands on screen at (36, 65).
    // WS_CAPTION contains the bits of WS_BORDER and WS_DLGFRAME, so it must not be taken for a
    // dialog frame.
    static const struct {
        DWORD style;
        int frame;
        int caption;
        const char* what;
    } kCases[] = {
        {WS_OVERLAPPED, 0, 0, "no frame"},
        {WS_BORDER | WS_CLIPCHILDREN | WS_MAXIMIZE, 1, 0, "border (the installer's hidden window)"},
        {WS_CAPTION, 1, 18, "caption with its border"},
        {WS_DLGFRAME, 4, 0, "dialog frame alone"},
        {WS_CAPTION | WS_THICKFRAME, 4, 18, "caption and thick frame"},
    };
    for (const auto& row : kCases) {
        HWND window = Make(row.style, 0, 30, 40, 200, 100);
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, 30) << row.what;
        EXPECT_EQ(rect.top, 40) << row.what;
        EXPECT_EQ(rect.right, 230) << row.what;
        EXPECT_EQ(rect.bottom, 140) << row.what;
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 200 - 2 * row.frame) << row.what;
        EXPECT_EQ(client.bottom, 100 - 2 * row.frame - row.caption) << row.what;
        POINT point = {5, 6};
        ClientToScreen(window, &point);
        EXPECT_EQ(point.x, 30 + row.frame + 5) << row.what;
        EXPECT_EQ(point.y, 40 + row.frame + row.caption + 6) << row.what;
    }
}

TEST_F(WindowTest, ChildrenArePlacedInTheirParentsClientArea)
{
    HWND parent = Make(WS_CAPTION, 0, 100, 50, 300, 200);
    // The parent's client area starts at (101, 69), one pixel of border and 18 of caption in, so
    // the child's window starts at (111, 89). Its own border lies inside its rectangle and shifts
    // nothing.
    HWND child = Make(WS_CHILD | WS_BORDER, parent, 10, 20, 50, 30, 7);
    RECT rect;
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 100 + 1 + 10);
    EXPECT_EQ(rect.top, 50 + 1 + 18 + 20);
    EXPECT_EQ(rect.right - rect.left, 50);
    ASSERT_TRUE(MoveWindow(parent, 0, 0, 300, 200, FALSE));
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 11) << "a child did not move with its parent";
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(plat::GetDlgCtrlID(child), 7);
    // A child is moved in its parent's client coordinates: with the parent now at (0, 0), (2, 3)
    // becomes (3, 22) on screen.
    ASSERT_TRUE(MoveWindow(child, 2, 3, 40, 10, FALSE));
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 1 + 2);
    EXPECT_EQ(rect.top, 1 + 18 + 3);
    EXPECT_EQ(rect.bottom - rect.top, 10);
}

TEST_F(WindowTest, FocusMovesAndLeavesWithADestroyedWindow)
{
    HWND first = Make();
    HWND second = Make();
    SetFocus(first);
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(GetFocus(), second);
    DestroyWindow(second);
    // Focus falls to no window at all; it does not return to the one that held it before.
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(SetFocus(second), 0) << "focus given to a destroyed window";
    // SetFocus also returns 0 when no window had the focus, so the refusal is confirmed by asking
    // again.
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(WindowTest, ShowAndPaintDrawNothingButAnswer)
{
    HWND window = Make(WS_OVERLAPPED);
    // The result tells whether the window was visible before the call, not whether the call
    // worked: hidden at first, then shown.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    PAINTSTRUCT paint;
    EXPECT_NE(BeginPaint(window, &paint), 0);
    EndPaint(window, &paint);
    EXPECT_NE(LoadIcon(0, MAKEINTRESOURCE(IDI_APPLICATION)), 0);
    EXPECT_NE(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)), 0);
}

}
