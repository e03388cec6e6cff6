// CopyFileList: whole passes over [Files], with the copy engine underneath.
#include <cstdlib>
#include <string>

#include "install/copy/copy.h"
#include "platform/dcl/crc32.h"
#include "tests/install/script/script_fixture.h"

namespace {

using testing_support::ScriptFixture;

// Each test writes a script and source files, runs inst::CopyFileList and checks its result, the
// files under APP, the log and the message boxes. A pass that reaches the end of its list returns
// 1, even if it copied nothing; one stopped by a failing entry returns 0. The helpers work on the
// host side of the prefix, where DIST, APP and WINDOWS stand for C:\DIST, C:\APP and C:\WINDOWS. A
// test that loops over rows keeps one prefix throughout, so it deletes earlier output before the
// next pass.
class FileListTest : public ScriptFixture {
protected:
    // The environment belongs to the whole process: a version left set here would reach later
    // tests that expect 3.10.
    void TearDown() override { unsetenv("VLM_WINVER"); }

    void Source(const std::string& name, const std::string& bytes) { prefix_.Write("DIST/" + name, bytes); }
    bool Installed(const std::string& name) { return prefix_.Exists("APP/" + name); }
    std::string Log() { return prefix_.Read("WINDOWS/VLMINST.LOG"); }
    // Decimal is one of the forms the CRC key accepts, so the script carries the same 32-bit value
    // that Crc32 returned.
    static std::string CrcText(const std::string& bytes)
    {
        return std::to_string(Crc32(bytes.data(), bytes.size()));
    }
};

TEST_F(FileListTest, AScriptWithoutTheSectionIsAnEmptyPass)
{
    // With no entry 0 the list ends at the first read, which counts as success and not as a failed
    // copy.
    EXPECT_EQ(1, inst::CopyFileList());
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_FALSE(prefix_.Exists("WINDOWS/VLMINST.LOG"));
}

TEST_F(FileListTest, EveryEntryUpToTheGapIsCopied)
{
    // D.TXT gets a source too, so its absence from APP can only come from the gap and not from a
    // failed copy.
    for (const char* name : {"A.TXT", "B.TXT", "D.TXT"})
        Source(name, std::string("content of ") + name);
    Entry(0, "A.TXT");
    Entry(1, "B.TXT");
    Entry(3, "D.TXT");
    // The true checksum shows that a matching CRC lets the copy through; kFailureCases holds the
    // mismatch.
    FileKey("CRC", 1, CrcText("content of B.TXT"));
    EXPECT_EQ(1, inst::CopyFileList());
    EXPECT_EQ("content of A.TXT", prefix_.Read("APP/A.TXT"));
    EXPECT_EQ("content of B.TXT", prefix_.Read("APP/B.TXT"));
    EXPECT_FALSE(Installed("D.TXT")) << "entry 3 lies beyond the gap at 2";
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(FileListTest, AnExistingDestinationUnderConditionIfMissingLetsThePassGoOn)
{
    Source("A.TXT", "new");
    Source("B.TXT", "b");
    prefix_.Write("APP/A.TXT", "old");
    // Method 0x10 leaves a destination that exists as it is. That is no failure, so the pass goes
    // on to entry 1 and still returns 1.
    Entry(0, "A.TXT", "0x10");
    Entry(1, "B.TXT");
    EXPECT_EQ(1, inst::CopyFileList());
    EXPECT_EQ("old", prefix_.Read("APP/A.TXT"));
    EXPECT_TRUE(Installed("B.TXT"));
}

struct CheckWinPassCase {
    const char* windowsVersion;   // VLM_WINVER, nullptr for the default 3.10
    const char* checkWin;
    bool copied;
};

// CheckWin 1 applies below 3.10 only: under the default version entry 0 is skipped, under 3.0 it
// is copied.
const CheckWinPassCase kCheckWinPassCases[] = {
    {nullptr, "0", true},
    {nullptr, "1", false},   // 3.0 only, and this is 3.10
    {"3.0", "1", true},
    {"3.0", "2", false},   // never
    {nullptr, "2", false},
};

TEST_F(FileListTest, CheckWinSkipsEntriesSilently)
{
    Source("A.TXT", "a");
    Source("B.TXT", "b");
    for (const CheckWinPassCase& row : kCheckWinPassCases) {
        // Both branches are needed: the last row wants the default again after two rows that set
        // 3.0.
        if (row.windowsVersion != nullptr)
            setenv("VLM_WINVER", row.windowsVersion, 1);
        else
            unsetenv("VLM_WINVER");
        // Without this, the A.TXT copied in the first row would make the second, which expects no
        // copy, fail.
        std::remove(prefix_.Host("APP/A.TXT").c_str());
        std::remove(prefix_.Host("APP/B.TXT").c_str());
        Entry(0, "A.TXT");
        FileKey("CheckWin", 0, row.checkWin);
        Entry(1, "B.TXT");
        EXPECT_EQ(1, inst::CopyFileList());
        EXPECT_EQ(row.copied, Installed("A.TXT"))
            << "CheckWin=" << row.checkWin << " on " << (row.windowsVersion ? row.windowsVersion : "3.10");
        EXPECT_TRUE(Installed("B.TXT")) << "a skipped entry does not end the pass";
    }
    // The boxes are not cleared between rows, so this one check covers every pass of the loop.
    EXPECT_TRUE(host_.boxes.empty());
}

struct FailureCase {
    const char* what;
    const char* destPath;   // of entry 1
    bool sourceThere;       // of entry 1
    const char* crc;        // of entry 1
    const char* method;     // of entry 1
    WORD result;
};

// Each row spoils one thing about entry 1 and keeps the rest harmless; a CRC of 0, for instance,
// asks for no check. The error number can then have one cause only.
const FailureCase kFailureCases[] = {
    {"a CRC mismatch", "C:\\APP", true, "12345", "0", inst::kCopyCrcMismatch},
    {"a missing source", "C:\\APP", false, "0", "0", inst::kCopyCantOpenSource},
    {"a missing destination directory", "C:\\NOWHERE", true, "0", "0", inst::kCopyCantCreateDest},
    {"a bad method", "C:\\APP", true, "0", "7", inst::kCopyBadMethod},
};

TEST_F(FileListTest, TheFirstFailureIsLoggedShownAndEndsThePass)
{
    for (const FailureCase& row : kFailureCases) {
        SCOPED_TRACE(row.what);
        std::remove(prefix_.Host("WINDOWS/VLMINST.LOG").c_str());
        // The first row leaves a B.TXT in DIST, which would hide the missing source of the second.
        std::remove(prefix_.Host("DIST/B.TXT").c_str());
        // Boxes and beeps pile up in the host, and the checks below count them and look at index
        // 0.
        host_.boxes.clear();
        host_.beeps.clear();
        Source("A.TXT", "a");
        Source("C.TXT", "c");
        if (row.sourceThere)
            Source("B.TXT", "b");
        Entry(0, "A.TXT");
        Entry(1, "B.TXT", row.method);
        // Written after Entry, so that the row's directory is the one left in the script.
        FileKey("DestPath", 1, row.destPath);
        FileKey("CRC", 1, row.crc);
        Entry(2, "C.TXT");
        std::remove(prefix_.Host("APP/C.TXT").c_str());

        EXPECT_EQ(0, inst::CopyFileList());
        // The row with C:\NOWHERE, for example, expects "Couldn't Copy C:\DIST\B.TXT to
        // C:\NOWHERE\B.TXT; InstallCopy error 2." and a line end. Log and box must carry the same
        // text.
        std::string line = std::string("Couldn't Copy C:\\DIST\\B.TXT to ") + row.destPath + "\\B.TXT; InstallCopy error " +
                           std::to_string(row.result) + ".\r\n";
        EXPECT_EQ(line, Log());
        ASSERT_EQ(1u, host_.boxes.size()) << "expected one box, got " << host_.boxes.size();
        EXPECT_EQ(line, host_.boxes[0].text);
        EXPECT_EQ("Error", host_.boxes[0].caption) << "the system's default caption";
        EXPECT_EQ(MB_ICONEXCLAMATION, host_.boxes[0].type);
        EXPECT_EQ(0, host_.boxes[0].owner);
        ASSERT_FALSE(host_.beeps.empty());
        EXPECT_EQ(MB_ICONEXCLAMATION, host_.beeps[0]) << "the warning level beeps";
        EXPECT_TRUE(Installed("A.TXT")) << "files copied earlier stay";
        EXPECT_FALSE(Installed("C.TXT")) << "later entries are not copied";
    }
}

TEST_F(FileListTest, AnEntryTooLongForItsRecordIsReportedWhole)
{
    std::string longName = std::string(250, 'N');
    Source("A.TXT", "a");
    FileKey("SourceFile", 0, longName);
    FileKey("DestFile", 0, "A.TXT");
    FileKey("DestPath", 0, "C:\\APP");
    // This entry is good and has the same destination, so a pass that went on past entry 0 would
    // show up as an installed A.TXT.
    Entry(1, "A.TXT");
    EXPECT_EQ(0, inst::CopyFileList());
    std::string line = "Couldn't Copy C:\\DIST\\" + longName + " to C:\\APP\\A.TXT; InstallCopy error 1.\r\n";
    EXPECT_EQ(line, Log());
    ASSERT_EQ(1u, host_.boxes.size());
    EXPECT_EQ(line, host_.boxes[0].text);
    EXPECT_FALSE(Installed("A.TXT")) << "the pass ended at entry 0";

    // A destination that would not fit gives the engine's "cannot be created".
    std::remove(prefix_.Host("WINDOWS/VLMINST.LOG").c_str());
    // The directory has 253 characters; the backslash and A.TXT bring the path to 259, again over
    // 255.
    std::string longPath = "C:\\" + std::string(250, 'P');
    // Puts the short source name back, so that only the destination is too long this time.
    Entry(0, "A.TXT");
    FileKey("DestPath", 0, longPath);
    EXPECT_EQ(0, inst::CopyFileList());
    EXPECT_EQ("Couldn't Copy C:\\DIST\\A.TXT to " + longPath + "\\A.TXT; InstallCopy error 2.\r\n", Log());
}

// An entry that does not apply here is skipped without a trace, however long its paths:
// they would never be used, so they are no reason to end the pass.
TEST_F(FileListTest, AnEntryThatDoesNotApplyIsSkippedEvenWhenTooLong)
{
    struct Case {
        const char* what;
        const char* key;   // the key made too long
        std::string value;
    };
    const Case cases[] = {
        {"a SourceFile of 300 characters", "SourceFile", std::string(300, 'S')},
        {"a DestPath of 300 characters", "DestPath", "C:\\" + std::string(297, 'P')},
    };
    Source("A.TXT", "a");
    Source("B.TXT", "b");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        host_.boxes.clear();
        std::remove(prefix_.Host("APP/B.TXT").c_str());
        // Resets entry 0 before one key is overwritten, so the long SourceFile of the first case
        // does not carry over into the second.
        Entry(0, "A.TXT");
        FileKey(row.key, 0, row.value);
        FileKey("CheckWin", 0, "2");   // never copied
        Entry(1, "B.TXT");
        EXPECT_EQ(1, inst::CopyFileList()) << "expected the pass to succeed";
        EXPECT_TRUE(host_.boxes.empty()) << "expected no box, got " << host_.boxes.size();
        EXPECT_FALSE(prefix_.Exists("WINDOWS/VLMINST.LOG")) << "expected nothing logged";
        EXPECT_TRUE(Installed("B.TXT")) << "expected the next entry copied";
    }
}

TEST_F(FileListTest, TheCurrentSectionIsTheOneWalked)
{
    Source("N.TXT", "n");
    Key(inst::kNetFilesSection, "SourceFile0", "N.TXT");
    Key(inst::kNetFilesSection, "DestFile0", "N.TXT");
    Key(inst::kNetFilesSection, "DestPath0", "C:\\APP");
    // [Files] has no entries, so this pass succeeds without copying; only the missing file tells
    // which section was walked.
    EXPECT_EQ(1, inst::CopyFileList());
    EXPECT_FALSE(Installed("N.TXT")) << "[Files] is walked first";
    // The section is state kept outside CopyFileList, which takes no argument: it must be set
    // before the pass that is to use it.
    inst::SetFileSection(inst::kNetFilesSection);
    EXPECT_STREQ("NetFiles", inst::FileSection());
    EXPECT_EQ(1, inst::CopyFileList());
    EXPECT_TRUE(Installed("N.TXT"));
}

}
