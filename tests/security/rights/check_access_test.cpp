// CheckAccess: the nearest entry up the tree decides, the L rule for files and
// directories, and the limits.
#include <cstdio>
#include <fstream>
#include <vector>
#include <string>

#include "security/store/store_fixture.h"
#include "security/rights/rights.h"

namespace {

using vlmtest::StoreFixture;

// One row is one CheckAccess call for the JSmith session. The text in why is printed when the row
// fails, so it has to tell that row from its neighbours.
struct AccessCase {
    WORD rights;
    const char* path;
    WORD expected;
    const char* why;
};

class CheckAccessTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        MakeUser("JSmith", "C:\\MAIL\\JSMITH\\");
        session_ = Session("JSmith");
    }

    // A mismatch is recorded without ending the test, so the remaining rows still run. std::hex
    // stays in force on the stream, so the two result codes after it are printed in hexadecimal as
    // well.
    void Expect(const AccessCase& c)
    {
        WORD got = vlm::CheckAccess(session_, c.rights, c.path);
        EXPECT_EQ(got, c.expected) << c.why << ": rights 0x" << std::hex << c.rights << " on "
                                   << c.path << ": expected " << c.expected << ", got " << got;
    }

    DWORD session_ = 0;
};

// The walk starts at the path itself and drops one component at a time until it meets an entry.
// For C:\MAIL\JSMITH\INBOX\MSG.TXT it passes MSG.TXT and INBOX and ends at JSMITH with CM, so the
// R on C:\MAIL is not reached.
TEST_F(CheckAccessTest, NearestEntryDecides)
{
    SetStoreKey("JSmith", "C:\\MAIL", "R");
    SetStoreKey("JSmith", "C:\\MAIL\\JSMITH", "CM");
    SetStoreKey("JSmith", "C:\\MAIL\\ASKED", "?");   // "?" counts as no entry
    // Access needs one bit in common between the rights asked and the entry. R and C together are
    // 0x03 and CM is 0x22, which share 0x02. Rights of 0 share no bit with an entry, so that row
    // is denied even where R is granted.
    const AccessCase cases[] = {
        {VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\INBOX\\MSG.TXT", VLM_ERR_DENIED, "nearer entry lacks R"},
        {VLM_RIGHT_C, "C:\\MAIL\\JSMITH\\INBOX\\MSG.TXT", VLM_OK, "nearer entry has C"},
        {VLM_RIGHT_R | VLM_RIGHT_C, "C:\\MAIL\\JSMITH", VLM_OK, "one shared bit is enough"},
        {VLM_RIGHT_R, "C:\\MAIL\\OTHER", VLM_OK, "granted from C:\\MAIL"},
        {VLM_RIGHT_R, "c:\\mail\\other", VLM_OK, "keys match without regard to case"},
        {VLM_RIGHT_R, "C:\\MAIL\\ASKED\\X", VLM_OK, "? passes the search on"},
        {VLM_RIGHT_R, "C:\\WINDOWS", VLM_ERR_DENIED, "no entry anywhere"},
        {0, "C:\\MAIL", VLM_ERR_DENIED, "no right asked"},
    };
    for (const AccessCase& c : cases)
        Expect(c);
}

// The drive root's entry has the key C: without a backslash, and it is the last place the walk
// looks. It grants every letter here, so a denial on drive C shows that a nearer entry ended the
// walk before the root.
TEST_F(CheckAccessTest, DriveRootAndEmptyEntries)
{
    SetStoreKey("JSmith", "C:", "RCOADML");
    SetStoreKey("JSmith", "C:\\PRIVATE", "");
    // The letter D stands for 0x50, so a request for 0x10 or for 0x40 alone meets it.
    SetStoreKey("JSmith", "C:\\DEL", "D");
    const AccessCase cases[] = {
        {VLM_RIGHT_R, "C:\\ANY\\WHERE\\AT\\ALL", VLM_OK, "the drive root grants"},
        {VLM_RIGHT_R, "C:\\PRIVATE", VLM_ERR_DENIED, "an empty entry grants nothing"},
        {VLM_RIGHT_A, "C:\\PRIVATE\\DEEP\\FILE", VLM_ERR_DENIED, "and stops the walk"},
        {0x10, "C:\\DEL\\X", VLM_OK, "D meets 0x10"},
        {0x40, "C:\\DEL\\X", VLM_OK, "D meets 0x40"},
        {VLM_RIGHT_R, "D:\\ELSEWHERE", VLM_ERR_DENIED, "no entry on drive D"},
    };
    for (const AccessCase& c : cases)
        Expect(c);
}

// The outcome for L depends on what is on the disk as well as on the entries: F.TXT exists as a
// file, SUB as a directory, and GONE.TXT is never created.
TEST_F(CheckAccessTest, LSetsAsideAFilesOwnEntry)
{
    WriteHostFile("MAIL/JSMITH/F.TXT", "x");
    SetStoreKey("JSmith", "C:\\MAIL\\JSMITH", "R");
    SetStoreKey("JSmith", "C:\\MAIL\\JSMITH\\F.TXT", "L");
    SetStoreKey("JSmith", "C:\\MAIL\\JSMITH\\SUB", "L");
    SetStoreKey("JSmith", "C:\\MAIL\\JSMITH\\GONE.TXT", "L");
    // This has to succeed. A missing path is also decided by its own entry, so without the
    // directory the SUB row would still pass and prove nothing about directories.
    ASSERT_EQ(_mkdir("C:\\MAIL\\JSMITH\\SUB"), 0);
    // With L and R asked on F.TXT, the file's own L is set aside and the directory's R matches.
    // With R alone the file's own L is used, which shares no bit with R, so the directory's grant
    // does not help.
    const AccessCase cases[] = {
        {VLM_RIGHT_L, "C:\\MAIL\\JSMITH\\F.TXT", VLM_ERR_DENIED, "file: its directory decides, which lacks L"},
        {VLM_RIGHT_L | VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\F.TXT", VLM_OK, "file: its directory grants R"},
        {VLM_RIGHT_R, "C:\\MAIL\\JSMITH\\F.TXT", VLM_ERR_DENIED, "without L the file's own entry decides"},
        {VLM_RIGHT_L, "C:\\MAIL\\JSMITH\\SUB", VLM_OK, "directory: its own entry decides"},
        {VLM_RIGHT_L, "C:\\MAIL\\JSMITH\\GONE.TXT", VLM_OK, "missing path: its own entry decides"},
        {VLM_RIGHT_L, "C:\\MAIL\\JSMITH\\NONE.TXT", VLM_ERR_DENIED, "no own entry: walk up as usual"},
    };
    for (const AccessCase& c : cases)
        Expect(c);
}

// R on the drive root covers each path used here, so a result other than VLM_OK comes from the
// length or the session and not from a lack of rights.
TEST_F(CheckAccessTest, SessionAndLengthLimits)
{
    SetStoreKey("JSmith", "C:", "R");
    std::string longest = "C:\\" + std::string(257, 'A');   // 260 characters
    std::string tooLong = longest + "B";                    // 261
    EXPECT_EQ(vlm::CheckAccess(session_, VLM_RIGHT_R, longest.c_str()), VLM_OK);
    EXPECT_EQ(vlm::CheckAccess(session_, VLM_RIGHT_R, tooLong.c_str()), VLM_ERR_TOO_LONG);
    EXPECT_EQ(vlm::CheckAccess(0, VLM_RIGHT_R, "C:\\X"), VLM_ERR_USER);
    EXPECT_EQ(vlm::CheckAccess(session_ + 100, VLM_RIGHT_R, "C:\\X"), VLM_ERR_USER);
}

TEST_F(CheckAccessTest, NoStoreDeniesEverything)
{
    // The grant is written before the store path is replaced, so the denial comes from the store
    // being gone and not from a missing entry.
    SetStoreKey("JSmith", "C:", "R");
    vlm::SetRootAndStorePath("");
    EXPECT_EQ(vlm::CheckAccess(session_, VLM_RIGHT_R, "C:\\X"), VLM_ERR_DENIED);
}

// What EnumAccessRights reported. The callback's data is only 32 bits wide, so the
// collector is a global and the data a token that must come back unchanged.
struct Reported {
    std::string lines;
    int calls = 0;
    // Far above the number of entries in these tests, so the callback stops early only where a
    // test lowers it.
    int stopAfter = 1000;
    // Starts true and can only turn false, so it also stays true when the callback is not called;
    // the lines have to be checked beside it.
    bool tokenKept = true;
};
Reported g_reported;
// Both 16-bit halves are non-zero, so losing either one on the way to the callback would show.
constexpr uint32_t kToken = 0xC0FFEE01;

// The deny mask arrives first but is written second: grant 0x0021 and deny 0xFFDE on C:\MAIL give
// "C:\MAIL=0021/FFDE;".
uint16_t Collect(uint16_t deny, uint16_t grant, const char* path, uint32_t data)
{
    // A path of 260 characters, the 11 characters around the masks and the terminator need 272
    // bytes.
    char line[300];
    std::snprintf(line, sizeof line, "%s=%04X/%04X;", path, grant, deny);
    g_reported.lines += line;
    g_reported.tokenKept = g_reported.tokenKept && data == kToken;
    // The current call is counted before the comparison. With stopAfter 1 the first call gives 1 <
    // 1, so it returns 0 and ends the listing.
    return ++g_reported.calls < g_reported.stopAfter ? 1 : 0;
}

class EnumRights : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The collector outlives each test, so it has to be reset here or lines and counts would
        // carry over.
        g_reported = Reported{};
        MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
        admin_ = Session("SYSADMIN");
    }
    DWORD admin_ = 0;
};

// The listing must stay inside the JSmith section, skip comments and keys that are not paths, and
// trim blanks around key and value.
TEST_F(EnumRights, ReportsEntriesOnly)
{
    WriteStore("[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\n"
               "[Other]\r\nC:\\OTHER=R\r\n"
               "[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nPassword=\r\n"
               "; C:\\COMMENT=R\r\n"
               "  C:\\MAIL   =  rm  \r\n"
               "C:=\r\n"
               "C:\\NOEQUALS\r\n"
               "C:\\ASKED=?\r\n"
               "[Next]\r\nC:\\NEXT=R\r\n");
    ASSERT_EQ(vlm::EnumAccessRights(admin_, "jsmith", Collect, kToken), VLM_OK);
    // The letters rm give 0x01 + 0x20 = 0x21, and the deny mask is its 16-bit complement, 0xFFDE.
    // The "?" entry is listed with no grant, although CheckAccess passes over it.
    EXPECT_EQ(g_reported.lines,
              "C:\\MAIL=0021/FFDE;C:=0000/FFFF;C:\\NOEQUALS=0000/FFFF;C:\\ASKED=0000/FFFF;");
    EXPECT_TRUE(g_reported.tokenKept) << "the data value did not reach the callback unchanged";
}

// Two entries exist, so a count of one proves the stop. Ending the listing from the callback still
// returns VLM_OK.
TEST_F(EnumRights, CallbackStops)
{
    SetStoreKey("JSmith", "C:\\A", "R");
    SetStoreKey("JSmith", "C:\\B", "C");
    g_reported.stopAfter = 1;
    EXPECT_EQ(vlm::EnumAccessRights(admin_, "JSmith", Collect, kToken), VLM_OK);
    EXPECT_EQ(g_reported.calls, 1);
}

// A callback runs the application's code, which may change the store; library calls from
// the next callback see the store as it is then.
std::vector<std::string> g_canonical;
std::string g_storeHost;

// The lookup returns the name as the section spells it, so the change from Other to OTHER tells
// which store was read.
uint16_t RenameOtherOnFirstCall(uint16_t, uint16_t, const char*, uint32_t)
{
    char out[34];
    vlm::FindCanonicalName("other", out, sizeof out);
    g_canonical.emplace_back(out);
    // The name is already stored, so a size of 1 means the first call, and the swap happens after
    // its lookup.
    if (g_canonical.size() == 1) {   // replaced by hand, as another program would
        const std::string fresh = g_storeHost + ".new";
        std::ofstream(fresh, std::ios::binary)
            << "[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nC:\\A=R\r\nC:\\B=C\r\n"
               "[OTHER]\r\nMailBox=C:\\MAIL\\OTHER\\\r\n";
        // The temporary stream closed at the end of its statement, so the new file is complete
        // before it takes the store's place.
        std::rename(fresh.c_str(), g_storeHost.c_str());
    }
    return 1;
}

TEST_F(EnumRights, CallbackSeesTheStoreAsItIsNow)
{
    WriteStore("[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nC:\\A=R\r\nC:\\B=C\r\n"
               "[Other]\r\nMailBox=C:\\MAIL\\OTHER\\\r\n");
    g_canonical.clear();
    g_storeHost = Host("MAIL/VLMSECUR.INI");
    ASSERT_EQ(vlm::EnumAccessRights(admin_, "JSmith", RenameOtherOnFirstCall, 0), VLM_OK);
    EXPECT_EQ(g_canonical, (std::vector<std::string>{"Other", "OTHER"}))
        << "expected the second callback to see the store as replaced";
}

// A user without a section is not an error: the result is VLM_OK with no callback.
TEST_F(EnumRights, UserWithoutSectionReportsNothing)
{
    EXPECT_EQ(vlm::EnumAccessRights(admin_, "Nobody", Collect, kToken), VLM_OK);
    EXPECT_EQ(g_reported.calls, 0);
}

TEST_F(EnumRights, MasksWriteTheSameEntryBack)
{
    SetStoreKey("JSmith", "C:\\MAIL", "mr");
    ASSERT_EQ(vlm::EnumAccessRights(admin_, "JSmith", Collect, kToken), VLM_OK);
    ASSERT_EQ(g_reported.lines, "C:\\MAIL=0021/FFDE;");
    // SetAccessRights takes deny before grant, the same order as the callback. The letters come
    // back in the library's own order, so mr is stored as RM.
    EXPECT_EQ(vlm::SetAccessRights(admin_, "JSmith", 0xFFDE, 0x0021, "C:\\MAIL"), VLM_OK);
    EXPECT_EQ(StoreKey("JSmith", "C:\\MAIL"), "RM");
}

}
