// An ordinary installation from a distribution directory, and its failures.
#include "tests/install/program/program_fixture.h"

namespace {

using testing_support::InstallRun;

// Runs install on ordinary distributions and checks the copied files, the log, the message boxes
// and the second stage. LayOutDistribution builds one distribution whose entries exercise
// different script keys, and two tests run it under different Windows versions; the other tests
// write small scripts of their own. Entries are taken in number order: a gap ends the list
// successfully, while a failed entry stops the run before the second stage. A failed copy still
// exits with 0, a second stage that cannot start gives 4 and a second instance 100. Fixture reads
// sample data from the source tree.
std::string Fixture(const std::string& name)
{
    return InstallRun::ReadFile(std::string(VLM_SOURCE_DIR) + "/tests/data/dcl/" + name);
}

class OrdinaryInstall : public InstallRun {
protected:
    // A distribution with a plain file, a compressed one, files for the Windows and the
    // system directory, one only for Windows 3.0, one kept when present, one without CRC check.
    void LayOutDistribution()
    {
        // Loaded before the script is built, because CRC1 is computed from these expanded bytes
        // and not from the compressed file.
        raw_ = Fixture("mixed_4096_b6_storm.raw");
        WriteFile(C("DIST/README.TXT"), "read me\r\n");
        WriteFile(C("DIST/DATA.IM_"), Fixture("mixed_4096_b6_storm.imp"));
        WriteFile(C("DIST/SUITE.INI"), "[Suite]\r\n");
        WriteFile(C("DIST/SUITE.DLL"), "dll");
        WriteFile(C("DIST/OLD.DRV"), "driver for 3.0");
        WriteFile(C("DIST/KEEP.CFG"), "new settings");
        WriteFile(C("DIST/NOCHECK.TXT"), "unchecked");
        // Differs from the distribution's KEEP.CFG, so the content afterwards tells which of the
        // two survived.
        WriteFile(C("APP/KEEP.CFG"), "the user's settings");
        // The entries also vary in spelling: DestPath with and without a closing backslash,
        // [system] and [System], Method in hexadecimal. Entries 2 to 5 carry no CRC key and are
        // copied without one. Method6=0x100 turns the check off, so CRC6=1 does not stop entry 6.
        Script("[Release]\nName=Velmora Test Suite\n"
               "[Files]\n"
               "SourceFile0=README.TXT\nDestFile0=README.TXT\nDestPath0=C:\\APP\nCRC0=" +
               CrcText("read me\r\n") + "\n"
                                        "SourceFile1=DATA.IM_\nDestFile1=DATA.BIN\nDestPath1=C:\\APP\\\nMethod1=0x01\nCRC1=" +
               CrcText(raw_) + "\n"
                               "SourceFile2=SUITE.INI\nDestFile2=SUITE.INI\nDestPath2=[Windows]\n"
                               "SourceFile3=SUITE.DLL\nDestFile3=SUITE.DLL\nDestPath3=[system]\n"
                               "SourceFile4=OLD.DRV\nDestFile4=OLD.DRV\nDestPath4=[System]\nCheckWin4=1\n"
                               "SourceFile5=KEEP.CFG\nDestFile5=KEEP.CFG\nDestPath5=C:\\APP\nMethod5=0x10\n"
                               "SourceFile6=NOCHECK.TXT\nDestFile6=NOCHECK.TXT\nDestPath6=C:\\APP\nMethod6=0x100\nCRC6=1\n");
    }

    // The expanded content of DATA.IM_, empty until LayOutDistribution has run.
    std::string raw_;
};

TEST_F(OrdinaryInstall, CopiesAndExpandsEveryEntryThenStartsTheSecondStage)
{
    LayOutDistribution();
    ASSERT_EQ(0, Run({})) << uiLog_;
    EXPECT_EQ("read me\r\n", ReadFile(C("APP/README.TXT")));
    EXPECT_EQ(raw_, ReadFile(C("APP/DATA.BIN"))) << "the compressed file is expanded";
    EXPECT_EQ("[Suite]\r\n", ReadFile(C("WINDOWS/SUITE.INI")));
    EXPECT_EQ("dll", ReadFile(C("WINDOWS/SYSTEM/SUITE.DLL")));
    EXPECT_FALSE(Exists(C("WINDOWS/SYSTEM/OLD.DRV"))) << "CheckWin 1 is for Windows 3.0 only";
    EXPECT_EQ("the user's settings", ReadFile(C("APP/KEEP.CFG"))) << "condition 1 keeps an existing file";
    EXPECT_EQ("unchecked", ReadFile(C("APP/NOCHECK.TXT"))) << "the CRC switch turns the check off";

    // This distribution carries no VLMINST, so the second stage is the stub on the search path. It
    // gets the source directory and no switch.
    std::vector<std::string> expected = {Stub(), "C:\\DIST\\"};
    EXPECT_EQ(expected, SecondStage());
    EXPECT_EQ("", Log()) << "nothing went wrong";
    EXPECT_EQ(std::string::npos, WinIni().find("NetworkDir")) << "no WIN.INI record outside shared mode";
    EXPECT_EQ(std::string::npos, uiLog_.find("message box")) << uiLog_;
}

TEST_F(OrdinaryInstall, OnWindowsThreeZeroTheEntryForItIsCopied)
{
    LayOutDistribution();
    // Must be set before Run. The distribution is the same as in the previous test, so the version
    // alone decides that entry 4 is copied.
    extraEnvironment_.push_back("VLM_WINVER=3.0");
    ASSERT_EQ(0, Run({})) << uiLog_;
    EXPECT_EQ("driver for 3.0", ReadFile(C("WINDOWS/SYSTEM/OLD.DRV")));
    // Two items are the program's path and the source directory.
    EXPECT_EQ(2u, SecondStage().size());
}

TEST_F(OrdinaryInstall, AGapInTheNumberingEndsTheList)
{
    // D.TXT does exist in the source, so only the numbering can keep it from being copied.
    for (const char* name : {"A.TXT", "B.TXT", "D.TXT"})
        WriteFile(C(std::string("DIST/") + name), name);
    Script("[Files]\n"
           "SourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n"
           "SourceFile1=B.TXT\nDestFile1=B.TXT\nDestPath1=C:\\APP\n"
           "SourceFile3=D.TXT\nDestFile3=D.TXT\nDestPath3=C:\\APP\n");
    ASSERT_EQ(0, Run({})) << uiLog_;
    EXPECT_TRUE(Exists(C("APP/A.TXT")));
    EXPECT_TRUE(Exists(C("APP/B.TXT")));
    EXPECT_FALSE(Exists(C("APP/D.TXT"))) << "entry 3 lies beyond the missing entry 2";
    EXPECT_EQ(2u, SecondStage().size()) << "the pass succeeded";
}

// A way for entry 1 to fail between two good entries, with the InstallCopy error number and
// destination that the message must show.
struct FailureCase {
    const char* what;
    const char* entry1;   // keys of the failing entry 1
    bool sourceThere;
    int result;
    const char* destination;   // as the message shows it
};

// Entry 1's source, when there, is the single byte "b": it does not match CRC 12345, and under
// Method1=1 it is no valid compressed stream. A missing destination directory is reported, not
// created. That row must give "Couldn't Copy C:\DIST\B.TXT to C:\NOWHERE\B.TXT; InstallCopy error
// 2."
const FailureCase kFailures[] = {
    {"CRC mismatch", "CRC1=12345\n", true, 9, "C:\\APP\\B.TXT"},
    {"missing source", "", false, 1, "C:\\APP\\B.TXT"},
    {"missing destination directory", "DestPath1=C:\\NOWHERE\n", true, 2, "C:\\NOWHERE\\B.TXT"},
    {"corrupt compressed file", "Method1=1\n", true, 3, "C:\\APP\\B.TXT"},
};

TEST_F(OrdinaryInstall, AFailingEntryIsLoggedShownAndStopsEverything)
{
    for (const FailureCase& row : kFailures) {
        SCOPED_TRACE(row.what);
        // The rows share one prefix. The log is compared as a whole, so it must start out absent;
        // B.TXT must not remain for the row without a source; and A.TXT must be gone for its
        // presence to prove this row's copy.
        std::filesystem::remove(C("WINDOWS/VLMINST.LOG"));
        std::filesystem::remove(C("DIST/B.TXT"));
        std::filesystem::remove(C("APP/A.TXT"));
        WriteFile(C("DIST/A.TXT"), "a");
        WriteFile(C("DIST/C.TXT"), "c");
        if (row.sourceThere)
            WriteFile(C("DIST/B.TXT"), "b");
        std::string entry1 = std::string("SourceFile1=B.TXT\nDestFile1=B.TXT\n") + row.entry1;
        // The usual destination is added only when the row brings none, which keeps DestPath1 from
        // appearing twice in the section.
        if (std::string(row.entry1).find("DestPath1") == std::string::npos)
            entry1 += "DestPath1=C:\\APP\n";
        Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n" + entry1 +
               "SourceFile2=C.TXT\nDestFile2=C.TXT\nDestPath2=C:\\APP\n");

        ASSERT_EQ(0, Run({})) << uiLog_;
        std::string line = std::string("Couldn't Copy C:\\DIST\\B.TXT to ") + row.destination +
                           "; InstallCopy error " + std::to_string(row.result) + ".\r\n";
        EXPECT_EQ(line, Log());
        // The box must show the same text as the log line, so the wording is built once for both
        // checks.
        EXPECT_NE(std::string::npos, uiLog_.find("message box \"Error\": " + line)) << uiLog_;
        EXPECT_TRUE(Exists(C("APP/A.TXT"))) << "earlier copies stay";
        EXPECT_FALSE(Exists(C("APP/C.TXT"))) << "later entries are not copied";
        EXPECT_TRUE(SecondStage(false).empty()) << "no second stage after a failed pass";
        EXPECT_EQ(std::string::npos, WinIni().find("NetworkDir"));
    }
}

TEST_F(OrdinaryInstall, ASecondStageThatCannotStartIsLoggedShownAndEndsTheRunWithAnError)
{
    path_ = root_ + "/work";   // no VLMINST anywhere on the search path
    DialogScript("");          // the script host records beeps
    WriteFile(C("DIST/A.TXT"), "a");
    Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n");
    // The copying itself succeeds here; the exit status of 4 sets this failure apart from a failed
    // entry, which ends with 0.
    ASSERT_EQ(4, Run({})) << uiLog_;
    // The brackets hold the whole command line that was tried, argument included.
    EXPECT_EQ("Couldn't start [VLMINST C:\\DIST\\]\r\n", Log());
    EXPECT_NE(std::string::npos, uiLog_.find("message box \"Error\": Couldn't start [VLMINST C:\\DIST\\]")) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("beep")) << uiLog_;
}

TEST_F(OrdinaryInstall, ASecondInstanceEndsAtOnceAndSaysWhy)
{
    // This test process plays the running installer on the same prefix.
    plat::SetPrefixDirectory(root_ + "/prefix");
    static char name[] = "install";
    char* argv[] = {name, nullptr};
    // The callback returns 0 only when no previous instance is reported, which the assertion
    // requires. It returns at once, yet this process still counts as the running instance when Run
    // starts the installer.
    ASSERT_EQ(0, plat::RunWinMain("INSTALL", 1, argv, [](HINSTANCE, HINSTANCE previous, LPSTR, int) {
                  return previous == 0 ? 0 : 1;
              }))
        << "the test process is the first instance";
    WriteFile(C("DIST/A.TXT"), "a");
    Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n");
    // The script and its source are valid, so it is the other instance that keeps A.TXT from being
    // copied.
    EXPECT_EQ(100, Run({}));
    EXPECT_FALSE(Exists(C("APP/A.TXT")));
    EXPECT_TRUE(SecondStage(false).empty());
    const std::string line =
        "Another copy of the installer is running on this machine; this one ends without doing anything.\r\n";
    // The refused instance still writes to the log, although it copies nothing and starts no
    // second stage.
    EXPECT_EQ(line, Log());
    EXPECT_NE(std::string::npos, uiLog_.find("message box \"Error\": " + line)) << uiLog_;
}

}
