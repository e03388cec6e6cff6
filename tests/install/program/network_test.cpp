// The network modes: a central shared copy (/a), and a workstation set up from one.
#include "tests/install/program/program_fixture.h"

namespace {

using testing_support::InstallRun;

// Runs the install program in its network modes against a small distribution in C:\DIST and checks
// what it leaves behind: copied files, the log, WIN.INI, the dialog transcript and the command
// line of the second stage. SetUp lays out an unmarked distribution; a test then changes files or
// the script and queues its dialog input before Run, and reads the results after it. The [Network
// Installation] mark in a script separates a shared copy from an ordinary distribution. Refused,
// cancelled and failed runs here exit with 0 too, so the tests tell them apart by a missing second
// stage.
class NetworkInstall : public InstallRun {
protected:
    void SetUp() override
    {
        InstallRun::SetUp();
        // VLMINST is both a file that the script copies and the program started as the second
        // stage. The copied stub therefore records the place it was started from, such as
        // C:\SHARED.
        WriteStub(C("DIST/VLMINST"));
        WriteFile(C("DIST/A.TXT"), "a");
        // Listed in [NetFiles] alone, so its arrival shows that the second section was processed
        // as well.
        WriteFile(C("DIST/SHARED.DAT"), "only in a shared copy");
        // A test that needs another script calls Script again before Run.
        Script(kDistribution);
    }

    // A shared copy in C:\SHARED with its mark, as a shared-mode run leaves it.
    void MakeSharedSource()
    {
        // The mark goes into the script in C:\DIST, from which install runs, so the source itself
        // counts as a shared copy. No C:\SHARED directory is made here.
        Script(std::string(kDistribution) + "[Network Installation]\nNetworkDir=C:\\SHARED\\\n");
    }

    // The record expected after a successful /a run: the program's path on the host, then its
    // arguments, of which the source directory keeps its DOS form.
    std::vector<std::string> SharedStage(const std::string& sharedBelowC) const
    {
        return {C(sharedBelowC + "/VLMINST"), "C:\\DIST\\", "/a"};
    }

    // The order of entries matters to the failure tests: INSTALL.INF comes last in [NetFiles], so
    // a failure at SHARED.DAT leaves the script uncopied. The [NetFiles] INSTALL.INF entry needs
    // no DestPath because shared mode does not read that key.
    static constexpr const char* kDistribution =
        "[Files]\n"
        "SourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n"
        "SourceFile1=VLMINST\nDestFile1=VLMINST\nDestPath1=[Windows]\n"
        "[NetFiles]\n"
        "SourceFile0=SHARED.DAT\nDestFile0=SHARED.DAT\nDestPath0=C:\\APP\n"
        "SourceFile1=INSTALL.INF\nDestFile1=INSTALL.INF\n";
    // The distribution's script has no such section, so finding this text in the shared copy shows
    // that install added it.
    static constexpr const char* kMarkKey = "[Network Installation]\r\nNetworkDir=";
};

TEST_F(NetworkInstall, SharedModeCreatesTheDirectoryCopiesBothSectionsAndMarksIt)
{
    // Nothing is typed: the directory comes from the argument after /a, and OK accepts it. The Yes
    // then answers the question about creating it.
    DialogScript("expect-dialog Network Shared Directory\npress OK\nanswer Yes\n");
    ASSERT_EQ(0, Run({"/a", "C:\\SHARED\\"})) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("message box \"Notice\": The path doesn't exist, should I create it? -> Yes"))
        << uiLog_;
    EXPECT_EQ("a", ReadFile(C("SHARED/A.TXT"))) << "DestPath is not read in shared mode";
    EXPECT_EQ("only in a shared copy", ReadFile(C("SHARED/SHARED.DAT")));
    // Neither place named by a DestPath receives anything, [Windows] included.
    EXPECT_FALSE(Exists(C("APP/A.TXT")));
    EXPECT_FALSE(Exists(C("WINDOWS/VLMINST")));
    std::string script = ReadFile(C("SHARED/INSTALL.INF"));
    EXPECT_NE(std::string::npos, script.find("[Files]")) << "the copied script gains the mark";
    EXPECT_NE(std::string::npos, script.find(std::string(kMarkKey) + "C:\\SHARED\\\r\n")) << script;
    EXPECT_NE(std::string::npos,
              WinIni().find("[Velmora Systems Corporation Installation]\r\nNetworkDir=C:\\SHARED\\\r\n"))
        << WinIni();
    EXPECT_EQ(SharedStage("SHARED"), SecondStage()) << "started from the shared directory";
    EXPECT_EQ(std::string::npos, ReadFile(C("DIST/INSTALL.INF")).find("Network Installation"))
        << "the source script is never marked";
}

TEST_F(NetworkInstall, AnExistingEmptyDirectoryIsTakenWithoutAQuestion)
{
    std::filesystem::create_directories(C("SHARED"));
    // Typed without the closing backslash, which the next test includes; both must lead to the
    // same second stage. No answer is queued, since no question is expected.
    DialogScript("type 1000 C:\\SHARED\npress OK\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_EQ(std::string::npos, uiLog_.find("message box")) << uiLog_;
    EXPECT_EQ(SharedStage("SHARED"), SecondStage());
}

TEST_F(NetworkInstall, AnEarlierSharedCopyIsOverwritten)
{
    WriteFile(C("SHARED/A.TXT"), "stale");
    // The marked script lies in the target this time, not in the source. The mark is what lets the
    // directory be taken again.
    Script(std::string(kDistribution) + "[Network Installation]\nNetworkDir=C:\\SHARED\\\n", "SHARED/INSTALL.INF");
    DialogScript("type 1000 C:\\SHARED\\\npress OK\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_EQ("a", ReadFile(C("SHARED/A.TXT")));
    EXPECT_EQ(SharedStage("SHARED"), SecondStage());
}

TEST_F(NetworkInstall, ADirectoryHoldingAnOrdinaryInstallationIsRefused)
{
    // A script without the mark is enough to make the directory an ordinary installation.
    Script("[Files]\n", "ORDINARY/INSTALL.INF");
    // The refusal returns to the dialog, which takes a second name. C:\SHARED does not exist yet,
    // so the one Yes belongs to the question about creating it.
    DialogScript("type 1000 C:\\ORDINARY\npress OK\ntype 1000 C:\\SHARED\npress OK\nanswer Yes\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_NE(std::string::npos,
              uiLog_.find("message box \"Network Installation Error\": The directory you have specified already "
                          "contains a non-network installation of the software."))
        << uiLog_;
    EXPECT_FALSE(Exists(C("ORDINARY/A.TXT")));
    EXPECT_EQ(SharedStage("SHARED"), SecondStage()) << "the second directory typed was taken";
}

TEST_F(NetworkInstall, DecliningToCreateKeepsTheDialogOpenAndCancelEndsTheRun)
{
    // After the No, the Cancel can be pressed only if the dialog is still there.
    DialogScript("type 1000 C:\\SHARED\npress OK\nanswer No\npress Cancel\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("should I create it? -> No")) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("press Cancel")) << "the dialog stayed open: " << uiLog_;
    EXPECT_FALSE(Exists(C("SHARED")));
    EXPECT_FALSE(Exists(C("APP/A.TXT")));
    EXPECT_TRUE(SecondStage(false).empty());
    EXPECT_EQ(std::string::npos, WinIni().find("NetworkDir"));
}

TEST_F(NetworkInstall, ADirectoryThatCannotBeCreatedIsReported)
{
    // An empty field names nothing that could be found or made; nor does a missing parent.
    DialogScript("type 1000 \npress OK\nanswer Yes\ntype 1000 C:\\NO\\SUCH\npress OK\nanswer Yes\npress Cancel\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    size_t first = uiLog_.find("\"Network Installation Error\": Error creating directory");
    ASSERT_NE(std::string::npos, first) << uiLog_;
    // The search resumes one character past the first hit, so a second report is required: one for
    // the empty field and one for C:\NO\SUCH.
    EXPECT_NE(std::string::npos, uiLog_.find("\"Network Installation Error\": Error creating directory", first + 1))
        << uiLog_;
    EXPECT_TRUE(SecondStage(false).empty());
}

TEST_F(NetworkInstall, AFailedFilesPassLeavesNoMarkNoRecordAndNoSecondStage)
{
    // A.TXT is entry 0 of [Files], so the run fails before it reaches [NetFiles].
    std::filesystem::remove(C("DIST/A.TXT"));
    DialogScript("type 1000 C:\\SHARED\npress OK\nanswer Yes\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_EQ("Couldn't Copy C:\\DIST\\A.TXT to C:\\SHARED\\A.TXT; InstallCopy error 1.\r\n", Log());
    // Both the [NetFiles] copy and the mark would create this file, so its absence rules out
    // either step.
    EXPECT_FALSE(Exists(C("SHARED/INSTALL.INF"))) << "no mark after a failed [Files] pass";
    EXPECT_EQ(std::string::npos, WinIni().find("NetworkDir"));
    EXPECT_TRUE(SecondStage(false).empty());
}

TEST_F(NetworkInstall, AFailedNetFilesPassStillMarksTheCopy)
{
    // The [Files] pass succeeds, then entry 0 of [NetFiles] fails and entry 1, the script, is not
    // reached.
    std::filesystem::remove(C("DIST/SHARED.DAT"));
    DialogScript("type 1000 C:\\SHARED\npress OK\nanswer Yes\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_EQ("Couldn't Copy C:\\DIST\\SHARED.DAT to C:\\SHARED\\SHARED.DAT; InstallCopy error 1.\r\n", Log());
    EXPECT_EQ("[Network Installation]\r\nNetworkDir=C:\\SHARED\\\r\n", ReadFile(C("SHARED/INSTALL.INF")))
        << "the script was not copied, so the mark makes a script of its own";
    // The mark needs only the [Files] pass, while the WIN.INI record and the second stage need
    // both passes.
    EXPECT_EQ(std::string::npos, WinIni().find("NetworkDir"));
    EXPECT_TRUE(SecondStage(false).empty());
}

// The refusal comes before the dialog, which would have made the new directory.
TEST_F(NetworkInstall, ASharedCopyIsNotMadeFromAnotherOne)
{
    MakeSharedSource();
    DialogScript("type 1000 C:\\OTHER\npress OK\nanswer Yes\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_NE(std::string::npos,
              uiLog_.find("message box \"Network Installation Error\": The /a parameter has been specified"))
        << uiLog_;
    EXPECT_EQ(std::string::npos, uiLog_.find("Network Shared Directory")) << "expected no dialog:\n"
                                                                          << uiLog_;
    EXPECT_FALSE(Exists(C("OTHER"))) << "expected no directory made for a refused copy";
    EXPECT_TRUE(SecondStage(false).empty());
}

// A command line that must lead to the same workstation start as the others in its table.
struct WorkstationCase {
    const char* what;
    std::vector<std::string> arguments;
};

TEST_F(NetworkInstall, RunningFromASharedCopyInstallsAWorkstation)
{
    MakeSharedSource();
    // The mark in the source decides, not the switch: with none, or with an unknown one, the
    // second stage still gets /n. The extra word after -N is not passed on.
    const WorkstationCase cases[] = {{"no switch", {}}, {"/n", {"/n"}}, {"-N and more", {"-N", "ignored"}}, {"an unknown switch", {"/x"}}};
    for (const WorkstationCase& row : cases) {
        SCOPED_TRACE(row.what);
        // The rows share one prefix, so a record left by the previous row could pass for this
        // row's second stage.
        std::filesystem::remove(root_ + "/record.txt");
        ASSERT_EQ(0, Run(row.arguments)) << uiLog_;
        // Found beside the running program, before PATH.
        std::vector<std::string> expected = {C("DIST/VLMINST"), "C:\\DIST\\", "/n"};
        EXPECT_EQ(expected, SecondStage());
        EXPECT_FALSE(Exists(C("APP/A.TXT"))) << "a workstation run copies nothing itself";
        EXPECT_EQ(std::string::npos, WinIni().find("NetworkDir"));
    }
}

TEST_F(NetworkInstall, SlashNOnAnOrdinaryDistributionIsRefused)
{
    // The script from SetUp has no mark, which contradicts /n.
    ASSERT_EQ(0, Run({"/n"})) << uiLog_;
    EXPECT_NE(std::string::npos,
              uiLog_.find("message box \"Network Installation Error\": The /n command line parameter was specified"))
        << uiLog_;
    EXPECT_FALSE(Exists(C("APP/A.TXT")));
    EXPECT_TRUE(SecondStage(false).empty());
}

TEST_F(NetworkInstall, AMarkWithAnEmptyValueDoesNotCount)
{
    // Section and key are both present and only the value is empty. With a value, the same run
    // without a switch would copy nothing and pass /n on; here it copies the files and passes the
    // directory alone.
    Script(std::string(kDistribution) + "[Network Installation]\nNetworkDir=\n");
    ASSERT_EQ(0, Run({})) << uiLog_;
    // The pass put VLMINST into the Windows directory, which is searched first.
    std::vector<std::string> expected = {C("WINDOWS/VLMINST"), "C:\\DIST\\"};
    EXPECT_EQ(expected, SecondStage()) << "an ordinary installation";
    EXPECT_TRUE(Exists(C("APP/A.TXT")));
}

// A shared directory is typed by a person; whatever it holds, it names a directory and
// never becomes a command of its own.
TEST_F(NetworkInstall, ASharedDirectoryNameNeverBecomesACommand)
{
    // If a shell interpreted one of these names, it would create a file PWNED in its working
    // directory.
    const char* names[] = {"X; touch PWNED", "$(touch PWNED)", "`touch PWNED`", "A && touch PWNED"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::filesystem::remove(root_ + "/record.txt");
        // None of these directories exists beforehand, so each run needs the Yes.
        DialogScript(std::string("type 1000 C:\\") + name + "\npress OK\nanswer Yes\n");
        ASSERT_EQ(0, Run({"/a"})) << uiLog_;
        EXPECT_EQ(SharedStage(name), SecondStage()) << uiLog_;
        EXPECT_EQ("a", ReadFile(C(std::string(name) + "/A.TXT")));
        EXPECT_NE(std::string::npos, WinIni().find(std::string("NetworkDir=C:\\") + name + "\\\r\n"));
    }
    // The name PWNED is relative, so the file would land wherever the command ran; the likely
    // working directories are searched once, after the last name.
    for (const std::string& place : {root_ + "/work", root_, C(""), C("DIST")})
        EXPECT_FALSE(Exists(place + "/PWNED")) << "a command ran in " << place;
}

TEST_F(NetworkInstall, ASharedDirectoryWithSlashesAndBlanksStaysOneProgramPath)
{
    // The directory exists already; its name holds blanks, a semicolon and slashes.
    const bool pwnedBefore = Exists("/tmp/pwned");
    // The slashes make this three nested directories: "X; touch ", "tmp" and "pwned".
    std::filesystem::create_directories(C("X; touch /tmp/pwned"));
    DialogScript("type 1000 C:\\X; touch /tmp/pwned\npress OK\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_EQ(SharedStage("X; touch /tmp/pwned"), SecondStage()) << uiLog_;
    if (!pwnedBefore) {
        EXPECT_FALSE(Exists("/tmp/pwned")) << "the directory's name ran as a command";
    }
}

TEST_F(NetworkInstall, ANameHoldingAQuoteIsRefused)
{
    // The failed creation leaves the dialog open, as with a missing parent, so a Cancel is queued
    // to end the run.
    DialogScript("type 1000 C:\\A\" B\npress OK\nanswer Yes\npress Cancel\n");
    ASSERT_EQ(0, Run({"/a"})) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("Error creating directory")) << uiLog_;
    EXPECT_TRUE(SecondStage(false).empty());
}

}
