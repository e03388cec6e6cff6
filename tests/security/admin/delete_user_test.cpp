// Deleting users: the windows of their sessions closed by the kind rule, the mailbox
// tree removed, and the checks that keep a deletion inside the user's own mailbox.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "security/admin/admin.h"
#include "security/admin/mailbox_directory.h"
#include "security/store/store_fixture.h"
#include "security/store/store_index.h"

namespace {

using vlmtest::StoreFixture;

// The tests take WM_CLOSE out of the queue with PeekMessage and do not dispatch it, so this
// procedure does not get to act on a posted close and the window is still there to be checked.
LRESULT QuietWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// Keeps every window made through MakeWindow in windows_, so that TearDown can drain and destroy
// them however the test ended.
class DeleteUser : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // SetUp runs once per test but a window class stays registered for the whole process, and
        // registering the same name twice fails. The flag is set from the result, so after a
        // failure the next test tries again.
        static bool registered = false;
        if (!registered) {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = QuietWindowProc;
            windowClass.lpszClassName = "VlmAdminTestWindow";
            registered = RegisterClass(&windowClass) != FALSE;
        }
        ASSERT_TRUE(registered);
    }

    HWND MakeWindow()
    {
        HWND window = CreateWindow("VlmAdminTestWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
        // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_NE(window, 0);
        windows_.push_back(window);
        return window;
    }

    void TearDown() override
    {
        // The queue is emptied before the window is destroyed, while its handle can still serve as
        // a filter. A close that a test did not collect therefore does not reach the next test.
        for (HWND window : windows_) {
            MSG message;
            while (PeekMessage(&message, window, 0, 0xFFFF, PM_REMOVE)) {
            }
            DestroyWindow(window);
        }
        StoreFixture::TearDown();
    }

    // Takes at most one WM_CLOSE for this window out of the queue and leaves other messages alone.
    // The message is consumed, so a second call would answer for a second close. A close with a
    // nonzero parameter counts as none.
    static bool GotClose(HWND window)
    {
        MSG message{};
        bool got = PeekMessage(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
        return got && message.wParam == 0 && message.lParam == 0;
    }

    // A mailbox with files of every kind below it.
    void FillMailbox(const std::string& below)
    {
        WriteHostFile(below + "/MSG.TXT", "mail");
        WriteHostFile(below + "/INBOX/OLD.TXT", "old mail");
        WriteHostFile(below + "/INBOX/DEEP/X.DAT", "x");
        WriteHostFile(below + "/RO.TXT", "read-only");
        std::string dos = "C:\\" + below + "\\RO.TXT";
        // The host path comes with forward slashes: "MAIL/BOB" first gives "C:\MAIL/BOB\RO.TXT",
        // and the loop turns it into "C:\MAIL\BOB\RO.TXT".
        for (char& c : dos)
            if (c == '/')
                c = '\\';
        _dos_setfileattr(dos.c_str(), _A_RDONLY | _A_HIDDEN);
    }

    // In order of creation; ClosesWindowsByKind relies on back() being the window made last.
    std::vector<HWND> windows_;
};

// Opens one session with its own window per row, deletes Bob once, then looks at which windows
// were told to close. Kinds 1, 3 and 4 are closed, the six kept kinds are not.
TEST_F(DeleteUser, ClosesWindowsByKind)
{
    MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
    MakeUser("Bob", "C:\\MAIL\\BOB\\");
    struct Case {
        const char* user;
        WORD kind;
        bool closed;
        const char* why;
    } const cases[] = {
        {"Bob", 1, true, "ordinary kind"},
        {"BOB", 3, true, "primary kind, name in other case"},
        {"Bob", 4, true, "ordinary kind"},
        {"Bob", 2, false, "kept kind 2"},
        {"Bob", 7, false, "kept kind 7"},
        {"Bob", 8, false, "kept kind 8"},
        {"Bob", 13, false, "kept kind 13"},
        {"Bob", 14, false, "kept kind 14"},
        {"Bob", 15, false, "kept kind 15"},
        {"Alice", 1, false, "another user"},
    };
    // Parallel to cases: windows[i] belongs to the session of cases[i]. windows_ would not do for
    // this, as it also gets the caller's window.
    std::vector<HWND> windows;
    for (const Case& c : cases) {
        HWND window = MakeWindow();
        windows.push_back(window);
        Session(c.user, c.kind, window);
    }
    Session("Bob", 1, 0);   // a session without a window gets nothing
    // SYSADMIN exists in this test, so the deletion needs a session that may manage users; session
    // 0 would be refused.
    DWORD caller = Session("SYSADMIN", 3, MakeWindow());
    ASSERT_EQ(vlm::SetUserInfo(caller, "Bob", nullptr, 0), VLM_OK);
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(GotClose(windows[i]), cases[i].closed) << cases[i].why;
    EXPECT_FALSE(GotClose(windows_.back())) << "the caller's own window";
    int left = 0;
    // Starts at nullptr and goes on from the entry last returned. Nine rows name Bob, one of them
    // as "BOB", and the session without a window makes ten.
    for (vlm::SessionEntry* e = vlm::NextSessionOfUser("Bob", nullptr); e != nullptr;
         e = vlm::NextSessionOfUser("Bob", e))
        ++left;
    EXPECT_EQ(left, 10) << "the sessions themselves stay in the table";
}

// Both sessions are Bob's and of kind 1, so the one thing that can spare the first window is that
// its session made the call.
TEST_F(DeleteUser, OwnSessionIsSkipped)
{
    MakeUser("Bob", "C:\\MAIL\\BOB\\");
    HWND own = MakeWindow();
    HWND other = MakeWindow();
    DWORD caller = Session("Bob", 1, own);
    Session("Bob", 1, other);
    ASSERT_EQ(vlm::SetUserInfo(caller, "Bob", nullptr, 0), VLM_OK);
    EXPECT_FALSE(GotClose(own));
    EXPECT_TRUE(GotClose(other));
}

// There is no SYSADMIN here, so session 0 may delete. Bob's tree holds plain, nested, read-only,
// hidden and system files, and Alice's mailbox next to it shows that the removal stays within
// Bob's.
TEST_F(DeleteUser, RemovesTreeButSystemFiles)
{
    MakeUser("Bob", "C:\\MAIL\\BOB\\");
    MakeUser("Alice", "C:\\MAIL\\ALICE\\");
    FillMailbox("MAIL/BOB");
    WriteHostFile("MAIL/BOB/KEEP/SYS.BIN", "system");
    ASSERT_EQ(_dos_setfileattr("C:\\MAIL\\BOB\\KEEP\\SYS.BIN", _A_SYSTEM), 0u);
    WriteHostFile("MAIL/ALICE/MSG.TXT", "alice's");
    ASSERT_EQ(vlm::SetUserInfo(0, "Bob", nullptr, 0), VLM_OK);
    EXPECT_FALSE(HostExists("MAIL/BOB/MSG.TXT"));
    EXPECT_FALSE(HostExists("MAIL/BOB/RO.TXT")) << "read-only and hidden files go too";
    EXPECT_FALSE(HostExists("MAIL/BOB/INBOX"));
    EXPECT_TRUE(HostExists("MAIL/BOB/KEEP/SYS.BIN")) << "a system file stays";
    EXPECT_TRUE(HostExists("MAIL/ALICE/MSG.TXT"));
    EXPECT_EQ(StoreKey("Bob", "MailBox"), "<none>") << "the section goes";
    EXPECT_EQ(vlm::SetUserInfo(0, "Nobody", nullptr, 0), VLM_OK) << "no such user: still 0";
}

// A store that can be neither read nor written (a file server out of reach looks so to
// a workstation): the deletion did not happen and must not be reported as done.
TEST_F(DeleteUser, ADeletionTheStoreDidNotTakeIsRefused)
{
    MakeUser("Bob", "C:\\MAIL\\BOB\\");
    const std::string store = Host("MAIL/VLMSECUR.INI");
    const std::string aside = Host("MAIL/STORE.OUT");
    ASSERT_EQ(rename(store.c_str(), aside.c_str()), 0);
    // A directory under the store's name can neither be opened as a file for writing nor be
    // replaced by renaming a file over it.
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);   // in its place, something no write can replace
    vlm::ForgetStoreLook();                     // as the next call of the library would
    EXPECT_EQ(vlm::SetUserInfo(0, "Bob", nullptr, 0), VLM_ERR_WRITE);
    // rmdir takes only an empty directory, so its success also shows that the refused deletion
    // left nothing inside.
    ASSERT_EQ(rmdir(store.c_str()), 0);
    ASSERT_EQ(rename(aside.c_str(), store.c_str()), 0);
    // Needed again because the store has changed back behind the library; otherwise the check
    // below could rest on what was seen while the directory stood there.
    vlm::ForgetStoreLook();
    EXPECT_EQ(StoreKey("Bob", "MailBox"), "C:\\MAIL\\BOB\\") << "Bob is still there";
    EXPECT_EQ(vlm::SetUserInfo(0, "Bob", nullptr, 0), VLM_OK);
    EXPECT_EQ(StoreKey("Bob", "MailBox"), "<none>");
}

TEST_F(DeleteUser, LinksAreRemovedNotFollowed)
{
    MakeUser("Bob", "C:\\MAIL\\BOB\\");
    WriteHostFile("OUTSIDE/PRECIOUS.TXT", "keep");
    ASSERT_EQ(symlink(Host("OUTSIDE").c_str(), Host("MAIL/BOB/LINK").c_str()), 0);
    // A link to a protected file: removing the link must not unprotect its target.
    WriteHostFile("OUTSIDE/LOCKED.TXT", "locked");
    ASSERT_EQ(_dos_setfileattr("C:\\OUTSIDE\\LOCKED.TXT", _A_RDONLY | _A_HIDDEN), 0u);
    unsigned protectedAttributes = 0;
    // Reads the attributes back instead of comparing with the two bits set above, so that any
    // further bits the call reports do not upset the comparison.
    ASSERT_EQ(_dos_getfileattr("C:\\OUTSIDE\\LOCKED.TXT", &protectedAttributes), 0u);
    ASSERT_EQ(symlink(Host("OUTSIDE/LOCKED.TXT").c_str(), Host("MAIL/BOB/FILELINK").c_str()), 0);
    ASSERT_EQ(vlm::SetUserInfo(0, "Bob", nullptr, 0), VLM_OK);
    EXPECT_FALSE(HostExists("MAIL/BOB/LINK"));
    EXPECT_FALSE(HostExists("MAIL/BOB/FILELINK"));
    EXPECT_TRUE(HostExists("OUTSIDE/PRECIOUS.TXT"));
    unsigned attributes = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\OUTSIDE\\LOCKED.TXT", &attributes), 0u);
    EXPECT_EQ(attributes, protectedAttributes)
        << "expected the link's target to keep attributes 0x" << std::hex << protectedAttributes
        << ", got 0x" << attributes;
}

// A mailbox that is not the user's own alone: the section goes, the directory stays.
TEST_F(DeleteUser, MailboxBeyondOwnStays)
{
    std::string viaZ = "Z:\\LINKEDC\\MAIL\\ZBOB\\";
    ASSERT_EQ(symlink((prefix_ + "/drive_c").c_str(), (root_ + "/z/LINKEDC").c_str()), 0);
    ASSERT_EQ(symlink(Host("OUTSIDE").c_str(), Host("MAIL/LINKED").c_str()), 0);
    struct Case {
        const char* why;
        const char* mailbox;   // Bob's "MailBox"
        const char* other;     // Alice's, or nullptr
        const char* keep;      // a file below C: that must survive
    } const cases[] = {
        {"outside the root", "C:\\OUTSIDE\\BOB\\", nullptr, "OUTSIDE/BOB/MSG.TXT"},
        {"the root itself", "C:\\MAIL\\", nullptr, "MAIL/TEAM/MSG.TXT"},
        {"the drive root", "C:\\", nullptr, "MAIL/TEAM/MSG.TXT"},
        {"holds another's mailbox", "C:\\MAIL\\TEAM\\", "C:\\MAIL\\TEAM\\ALICE\\", "MAIL/TEAM/ALICE/MSG.TXT"},
        {"inside another's mailbox", "C:\\MAIL\\TEAM\\BOB\\", "C:\\MAIL\\TEAM\\", "MAIL/TEAM/BOB/MSG.TXT"},
        {"the same as another's", "C:\\MAIL\\TEAM\\", "c:\\mail\\team\\", "MAIL/TEAM/MSG.TXT"},
        {"a link out of the root", "C:\\MAIL\\LINKED\\", nullptr, "OUTSIDE/MSG.TXT"},
        {"another spelling of another's", viaZ.c_str(), "C:\\MAIL\\ZBOB\\", "MAIL/ZBOB/MSG.TXT"},
    };
    // Each row first puts back what the row before removed: the file that must survive and Bob's
    // section with its mailbox.
    for (const Case& c : cases) {
        WriteHostFile(c.keep, "keep");
        SetStoreKey("Bob", vlm::kMailBoxKey, c.mailbox);
        if (c.other != nullptr)
            SetStoreKey("Alice", vlm::kMailBoxKey, c.other);
        // Asks the rule directly before the deletion goes through it, so a failure shows whether
        // the rule or its use is wrong.
        EXPECT_FALSE(vlm::MailboxMayBeRemoved("Bob", c.mailbox)) << c.why;
        ASSERT_EQ(vlm::SetUserInfo(0, "Bob", nullptr, 0), VLM_OK) << c.why;
        EXPECT_TRUE(HostExists(c.keep)) << c.why << ": " << c.keep << " was removed";
        // The store lies in C:\MAIL itself, so removing the root or the whole drive would take it
        // along.
        EXPECT_TRUE(HostExists("MAIL/VLMSECUR.INI")) << c.why << ": the store was removed";
        EXPECT_EQ(StoreKey("Bob", "MailBox"), "<none>") << c.why << ": the section stays";
        // Clears Alice's entry, so that a row without another user is decided by its own path and
        // not by a mailbox left from an earlier row.
        vlm::WriteStoreKey("Alice", nullptr, nullptr);
    }
}

TEST_F(DeleteUser, PostmasterBorrowingKeepsSysAdminsMailbox)
{
    MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
    WriteHostFile("MAIL/SYSADMIN/MSG.TXT", "admin's");
    SetStoreKey("POSTMASTER", "Comment", "no mailbox of its own");
    ASSERT_EQ(vlm::SetUserInfo(Session("SYSADMIN"), "postmaster", nullptr, 0), VLM_OK);
    EXPECT_TRUE(HostExists("MAIL/SYSADMIN/MSG.TXT"));
    EXPECT_EQ(StoreKey("POSTMASTER", "Comment"), "<none>");
}

TEST_F(DeleteUser, DriveRootsAreRecognised)
{
    ASSERT_TRUE(plat::MapDrive('Y', "/"));   // only looked at, never removed
    std::string zToC = "Z:\\LINKEDC\\";
    ASSERT_EQ(symlink((prefix_ + "/drive_c").c_str(), (root_ + "/z/LINKEDC").c_str()), 0);
    struct Case {
        const char* path;
        bool root;
    } const cases[] = {
        {"C:\\", true},
        {"C:", true},
        {"c:\\.\\", true},
        {"C:\\MAIL\\..\\", true},
        {"Z:\\", true},
        {"Y:\\", true},
        {zToC.c_str(), true},
        {"C:\\MAIL\\", false},
        {"Z:\\LINKEDC\\MAIL\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlm::IsDriveRoot(c.path), c.root) << c.path;
}

TEST_F(DeleteUser, TreeRemovalRefusesDriveRoots)
{
    WriteHostFile("KEEP.TXT", "on the drive's root");
    // Host paths start at the C: directory, prefix_/drive_c; two levels up is root_, where the
    // directory of Z: lies. The last check looks for the same file through root_.
    WriteHostFile("../../z/ZKEEP.TXT", "on Z:");
    for (const char* root : {"C:\\", "Z:\\", "C:\\MAIL\\..\\"}) {
        char path[261];
        std::snprintf(path, sizeof path, "%s", root);
        EXPECT_EQ(vlm::RemoveDirectoryTree(path), -1) << root;
    }
    // The result -1 alone could also come from a removal that stopped halfway; the surviving files
    // show that the refusal came before they were touched.
    EXPECT_TRUE(HostExists("KEEP.TXT"));
    EXPECT_TRUE(std::filesystem::exists(root_ + "/z/ZKEEP.TXT"));
}

}
