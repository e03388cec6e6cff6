// Logout, EnumSessions and the closing of sessions' windows.
#include <functional>
#include <string>
#include <vector>

#include "security/session/session.h"
#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;

// DefWindowProc would destroy a window on WM_CLOSE, but Closed removes that message without
// dispatching it, so the windows live until TearDown.
LRESULT QuietWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class SessionWalkTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = QuietWindow;
        windowClass.lpszClassName = "SessionTestWindow";
        RegisterClass(&windowClass);
    }

    void TearDown() override
    {
        // The windows have to go first, because a window class cannot be unregistered while a
        // window of it still exists.
        for (HWND window : windows_)
            DestroyWindow(window);
        UnregisterClass("SessionTestWindow", 0);
        StoreFixture::TearDown();
    }

    HWND Window()
    {
        HWND window = CreateWindow("SessionTestWindow", "app", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
        EXPECT_NE(window, 0);
        windows_.push_back(window);
        return window;
    }

    // Whether a WM_CLOSE waits in the queue for the window (taken out).
    static bool Closed(HWND window)
    {
        // This drains every waiting message of the window, so a second call for the same close
        // request returns false. Only posted messages are found this way, and a WM_CLOSE counts
        // only with both parameters zero.
        MSG message;
        bool found = false;
        while (PeekMessage(&message, window, 0, 0, PM_REMOVE)) {
            if (message.message == WM_CLOSE && message.wParam == 0 && message.lParam == 0)
                found = true;
        }
        return found;
    }

    std::vector<HWND> windows_;
};

// The first row is the primary session that logs out. The others differ from it in name, kind or
// window, so each shows one condition of the closing rule.
TEST_F(SessionWalkTest, LogoutOfAPrimarySessionClosesTheSameUsersOtherWindows)
{
    struct Row {
        const char* user;
        WORD kind;
        bool withWindow;
        bool closed;
        const char* why;
    };
    const Row rows[] = {
        {"JSmith", 3, true, false, "the session logged out"},
        {"jsmith", 1, true, true, "same user, ordinary kind"},
        {"JSMITH", 6, true, true, "same user, primary kind"},
        {"JSmith", 15, true, false, "kept kind"},
        {"JSmith", 2, true, false, "kept kind"},
        {"JSmith", 1, false, false, "no window"},
        {"Guest", 1, true, false, "another user"},
    };
    std::vector<HWND> windows;
    std::vector<DWORD> handles;
    for (const Row& row : rows) {
        // A row without a window still stores 0, which keeps windows, handles and rows on the same
        // index.
        windows.push_back(row.withWindow ? Window() : 0);
        handles.push_back(vlm::AddSession(row.user, row.kind, windows.back()));
    }
    EXPECT_EQ(vlm::Logout(handles[0]), VLM_OK);
    EXPECT_EQ(vlm::FindSession(handles[0]), nullptr);
    for (size_t index = 0; index < std::size(rows); ++index) {
        if (windows[index] != 0) {
            EXPECT_EQ(Closed(windows[index]), rows[index].closed) << rows[index].why;
        }
    }
}

// Each round opens a second session of kind 1 with a window, which a primary session's logout
// would have closed. Kinds 1, 2 and 15 must leave it alone.
TEST_F(SessionWalkTest, LogoutOfOtherKindsClosesNothing)
{
    for (WORD kind : {WORD(1), WORD(2), WORD(15)}) {
        HWND mine = Window();
        HWND other = Window();
        DWORD handle = vlm::AddSession("JSmith", kind, mine);
        vlm::AddSession("JSmith", 1, other);
        EXPECT_EQ(vlm::Logout(handle), VLM_OK) << "kind " << kind;
        EXPECT_FALSE(Closed(other)) << "kind " << kind;
        EXPECT_FALSE(Closed(mine)) << "kind " << kind;
    }
}

// One session exists, so neither 99 nor 0 is a handle in use. The open window shows that a failed
// Logout has no side effect.
TEST_F(SessionWalkTest, LogoutOfAnUnknownHandleFindsNoSessionAndClosesNothing)
{
    HWND window = Window();
    vlm::AddSession("JSmith", 1, window);
    EXPECT_EQ(vlm::Logout(99), VLM_ERR_USER);
    EXPECT_EQ(vlm::Logout(0), VLM_ERR_USER);
    EXPECT_FALSE(Closed(window));
}

struct Visit {
    std::string user;
    WORD kind;
    WORD window;
    DWORD handle;
    DWORD userData;
};

struct Walk {
    std::vector<Visit> visits;
    std::function<WORD(const Visit&)> onVisit;
};
// The visitor is a plain function and its data is only a DWORD, so the current walk is reached
// through this pointer. It is set only while Walked runs.
Walk* gWalk = nullptr;

WORD Visitor(const char* userName, WORD appKind, WORD window, DWORD handle, DWORD, DWORD userData)
{
    gWalk->visits.push_back(Visit{userName, appKind, window, handle, userData});
    // The visit is recorded before onVisit runs, so it is listed even when the answer ends the
    // walk. Without an onVisit the walk goes on.
    return gWalk->onVisit ? gWalk->onVisit(gWalk->visits.back()) : 1;
}

// Returns the handles in the order visited. Calls must not be nested: an inner call would leave
// gWalk null for the rest of the outer walk.
std::vector<DWORD> Walked(std::function<WORD(const Visit&)> onVisit = {})
{
    Walk walk{{}, std::move(onVisit)};
    gWalk = &walk;
    EXPECT_EQ(vlm::EnumSessions(Visitor, 0xC0FFEE), VLM_OK);
    gWalk = nullptr;
    std::vector<DWORD> handles;
    for (const Visit& visit : walk.visits) {
        EXPECT_EQ(visit.userData, 0xC0FFEEu);
        handles.push_back(visit.handle);
    }
    return handles;
}

// The sessions a, b and c get handles 1 to 3. After 1 is removed, d gets handle 4, so the order
// follows age and not the place in the table. Returning 0 on the first visit leaves only handle 2.
TEST_F(SessionWalkTest, EnumerationGoesOldestFirstAndStopsOnZero)
{
    EXPECT_TRUE(Walked().empty());
    for (const char* user : {"a", "b", "c"})
        vlm::AddSession(user, 1, 0);
    vlm::RemoveSession(1);
    vlm::AddSession("d", 1, 0);   // takes slot 0, but comes last
    EXPECT_EQ(Walked(), (std::vector<DWORD>{2, 3, 4}));
    EXPECT_EQ(Walked([](const Visit&) { return WORD(0); }), (std::vector<DWORD>{2}));
}

// The callback is the application's code: what it or another program does to the store
// meanwhile is seen by the library's next call, as between any two calls.
TEST_F(SessionWalkTest, CallbackSeesTheStoreAsItIsNow)
{
    WriteStore("[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\n");
    for (const char* user : {"a", "b"})
        vlm::AddSession(user, 1, 0);
    std::vector<std::string> canonical;
    // Each visit looks up jsmith before the edit is made, so the first records the old spelling
    // and the second shows whether the library read the file again.
    Walked([&](const Visit& visit) {
        char out[34];
        vlm::FindCanonicalName("jsmith", out, sizeof out);
        canonical.emplace_back(out);
        if (visit.handle == 1) {   // edited by hand, as a person or another program would
            // Gives the owner write permission, so that opening the store for truncation does not
            // depend on the mode it had.
            chmod(StoreHost().c_str(), 0644);
            // The file is rewritten in place, not replaced by a rename, and the added Comment line
            // changes its length. The stream closes at the end of the statement, before the next
            // visit.
            std::ofstream(StoreHost(), std::ios::binary | std::ios::trunc)
                << "[JSMITH]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nComment=renamed\r\n";
        }
        return WORD(1);
    });
    EXPECT_EQ(canonical, (std::vector<std::string>{"JSmith", "JSMITH"}))
        << "expected the second callback to see the store as edited";
}

// The first visit ends the session being visited and the one due next, so the walk has to go on
// from 1 to 3 without relying on either entry. The session e, started during the walk, is not
// visited.
TEST_F(SessionWalkTest, CallbackMayEndAndStartSessions)
{
    for (const char* user : {"a", "b", "c", "d"})
        vlm::AddSession(user, 1, 0);
    std::vector<DWORD> walked = Walked([](const Visit& visit) {
        if (visit.handle == 1) {
            vlm::Logout(1);   // itself
            vlm::Logout(2);   // the next one
            vlm::AddSession("e", 1, 0);
        }
        return WORD(1);
    });
    EXPECT_EQ(walked, (std::vector<DWORD>{1, 3, 4})) << "expected no ended session visited";
}

}
