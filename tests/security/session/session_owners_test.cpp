// Sessions of processes that have ended: removed as their Logout would remove them, before
// they fill the table or decide a login, and no window of an ended process is asked to close.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "security/login/login.h"
#include "security/session/session.h"
#include "security/store/store_fixture.h"
#include "security/userinfo/userinfo.h"

namespace {

using vlmtest::StoreFixture;

LRESULT QuietWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class EndedProcesses : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = QuietWindowProc;
            windowClass.lpszClassName = "VlmOwnersTestWindow";
            registered = RegisterClass(&windowClass) != FALSE;
        }
        ASSERT_TRUE(registered);
        // A process that has ended and been reaped: its id names no process now.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(0);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        ended_ = child;
    }

    void TearDown() override
    {
        for (HWND window : windows_) {
            MSG message;
            while (PeekMessage(&message, window, 0, 0xFFFF, PM_REMOVE)) {
            }
            DestroyWindow(window);
        }
        StoreFixture::TearDown();
    }

    HWND MakeWindow()
    {
        HWND window = CreateWindow("VlmOwnersTestWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
        EXPECT_NE(window, 0);
        windows_.push_back(window);
        return window;
    }

    // A session as the ended process opened it.
    DWORD EndedSession(const char* user, WORD kind, HWND window = 0)
    {
        const DWORD handle = vlm::AddSession(user, kind, window);
        EXPECT_NE(handle, 0u);
        vlm::FindSession(handle)->ownerPid = ended_;
        return handle;
    }

    static bool GotClose(HWND window)
    {
        MSG message{};
        return PeekMessage(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    }

    static int Count()
    {
        int count = 0;
        for (vlm::SessionEntry* e = vlm::NextSession(nullptr); e != nullptr; e = vlm::NextSession(e))
            ++count;
        return count;
    }

    pid_t ended_ = 0;
    std::vector<HWND> windows_;
};

TEST_F(EndedProcesses, AFullTableOfEndedSessionsTakesANewOne)
{
    for (int i = 0; i < vlm::kSessionSlots; ++i)
        EndedSession("U1", 8);
    const DWORD live = vlm::AddSession("U2", 8, 0);
    EXPECT_NE(live, 0u) << "the table was full of sessions no process can end";
    EXPECT_EQ(Count(), 1);
    // Sessions of live processes still fill it.
    for (int i = 1; i < vlm::kSessionSlots; ++i)
        ASSERT_NE(vlm::AddSession("U2", 8, 0), 0u);
    EXPECT_EQ(vlm::AddSession("U2", 8, 0), 0u) << "129 sessions of a live process";
}

// An ended primary session goes as its Logout would: the windows of the same user's other
// sessions are asked to close, by the kind rule, but not those of sessions that ended too.
TEST_F(EndedProcesses, AnEndedPrimarySessionClosesAsLogoutWould)
{
    struct Case {
        const char* user;
        WORD kind;
        bool ended;
        bool closed;
        const char* why;
    } const cases[] = {
        {"Bob", 1, false, true, "the same user's ordinary session"},
        {"BOB", 6, false, true, "the same user's primary session"},
        {"Bob", 2, false, false, "a kept kind"},
        {"Bob", 1, true, false, "a session of an ended process: its window may be another's now"},
        {"Alice", 1, false, false, "another user"},
    };
    std::vector<HWND> windows;
    for (const Case& c : cases) {
        windows.push_back(MakeWindow());
        if (c.ended)
            EndedSession(c.user, c.kind, windows.back());
        else
            vlm::AddSession(c.user, c.kind, windows.back());
    }
    const HWND primaryWindow = MakeWindow();
    EndedSession("Bob", 3, primaryWindow);
    vlm::RemoveSessionsOfEndedProcesses();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GotClose(windows[i]), cases[i].closed) << cases[i].why;
    EXPECT_FALSE(GotClose(primaryWindow)) << "the ended session's own window";
    EXPECT_EQ(Count(), 4) << "the two sessions of the ended process went, the others stayed";
}

// Listing, counting and logging in see only the sessions of live processes.
TEST_F(EndedProcesses, ListedCountedAndLoginSeeLiveSessionsOnly)
{
    WriteStore(User("Bob", "MailBox=C:\\MAIL\\BOB\\\r\nPassword=\r\n") + User("Eve", "MailBox=C:\\MAIL\\EVE\\\r\nPassword=\r\n"));
    EndedSession("Eve", 3);   // a primary session of Eve's, whose process is gone
    vlm::AddSession("Bob", 8, 0);
    VLM_USERINFO record{};
    ASSERT_EQ(vlm::GetUserInfo("Eve", &record, sizeof record), VLM_OK);
    EXPECT_EQ(record.Sessions + record.KeptSessions, 0u);
    EndedSession("Eve", 3);
    // An ordinary login follows the primary session's user: not a dead one's.
    DWORD handle = 0;
    char name[34] = "";
    const WORD result = vlm::Login(0, 1, "Bob", "", name, sizeof name, &handle);
    EXPECT_EQ(result, VLM_OK);
    EXPECT_STREQ(name, "Bob") << "the login followed the primary session of an ended process";
    EndedSession("Eve", 1);
    int listed = 0;
    vlm::EnumSessions([](LPCSTR, WORD, WORD, DWORD, DWORD, DWORD) -> WORD { return 1; }, 0);
    for (vlm::SessionEntry* e = vlm::NextSession(nullptr); e != nullptr; e = vlm::NextSession(e))
        listed += vlm::SameUser(e->userName, "Eve") ? 1 : 0;
    EXPECT_EQ(listed, 0) << "sessions of the ended process were still listed";
}

}
