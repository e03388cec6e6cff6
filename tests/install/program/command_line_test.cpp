// The command line's switches, read by the program itself.
#include "install/main/install_main.h"
#include "tests/install/program/program_fixture.h"

namespace {

using testing_support::InstallRun;

struct SwitchCase {
    const char* line;
    WORD letter;
    const char* rest;   // the text after the letter, for a or n
};

const SwitchCase kSwitches[] = {
    {"", 0, ""},
    {"/a", 'a', ""},
    {"-a", 'a', ""},
    {"/A", 'a', ""},   // either case
    {"/a F:\\APPS", 'a', "F:\\APPS"},
    {"/aF:\\APPS", 'a', "F:\\APPS"},                 // no blank needed
    {"/a \t F:\\MY APPS x", 'a', "F:\\MY APPS x"},   // the rest is taken whole
    {"/all", 'a', "ll"},                             // only one letter decides
    {" \t\r\n/n", 'n', ""},                          // white space before the switch
    {"-N whatever", 'n', "whatever"},
    {"/x", 0, "/x"},   // unknown letter: ordinary
    {"/", 0, "/"},
    {"C:\\A /a", 0, "C:\\A /a"},   // only the first non-blank character counts
    {"a", 0, "a"},
};

TEST(InstallSwitches, OnlyTheFirstCharacterAndOneLetterDecide)
{
    for (const SwitchCase& row : kSwitches) {
        LPCSTR rest = nullptr;
        WORD letter = inst::ReadSwitch(row.line, &rest);
        EXPECT_EQ(row.letter, letter) << "\"" << row.line << "\": expected '" << char(row.letter ? row.letter : '0')
                                      << "', got '" << char(letter ? letter : '0') << "'";
        if (row.letter != 0) {
            EXPECT_STREQ(row.rest, rest) << "\"" << row.line << "\"";
        }
    }
}

class CommandLine : public InstallRun {
protected:
    void SetUp() override
    {
        InstallRun::SetUp();
        WriteStub(C("DIST/VLMINST"));
        WriteFile(C("DIST/A.TXT"), "a");
        Script("[Files]\n"
               "SourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n"
               "SourceFile1=VLMINST\nDestFile1=VLMINST\nDestPath1=C:\\APP\n");
    }
};

struct RunCase {
    std::vector<std::string> arguments;
    const char* sharedBelowC;   // the shared directory below C:, or "" for ordinary, nullptr for no start
};

TEST_F(CommandLine, TheProgramReadsItsSwitchesAsItsGrammarSays)
{
    const RunCase cases[] = {
        {{"/A", "C:\\APPS"}, "APPS"},
        {{"-a", "C:\\APPS\\"}, "APPS"},
        {{"/aC:\\APPS"}, "APPS"},
        {{"  /a", "C:\\MY", "APPS"}, "MY APPS"},   // blanks before, and inside the directory
        {{"C:\\APPS", "/a"}, ""},                  // not the first word: ordinary
        {{"/x", "C:\\APPS"}, ""},
        {{"-n"}, nullptr},   // ordinary distribution: refused
    };
    DialogScript("press OK\nanswer Yes\n");
    for (const RunCase& row : cases) {
        std::string line;
        for (const std::string& argument : row.arguments)
            line += "[" + argument + "]";
        SCOPED_TRACE(line);
        std::filesystem::remove(root_ + "/record.txt");
        std::filesystem::remove_all(C("APPS"));
        std::filesystem::remove_all(C("MY APPS"));
        std::filesystem::remove_all(C("APP"));
        std::filesystem::create_directories(C("APP"));
        ASSERT_EQ(0, Run(row.arguments)) << uiLog_;
        if (row.sharedBelowC == nullptr) {
            EXPECT_TRUE(SecondStage(false).empty());
            continue;
        }
        std::vector<std::string> expected = {C("DIST/VLMINST"), "C:\\DIST\\"};
        if (row.sharedBelowC[0] != '\0')
            expected = {C(std::string(row.sharedBelowC) + "/VLMINST"), "C:\\DIST\\", "/a"};
        EXPECT_EQ(expected, SecondStage()) << uiLog_;
    }
}

TEST_F(CommandLine, SlashAllProposesTheDirectoryLl)
{
    DialogScript("press OK\nanswer Yes\n");
    ASSERT_EQ(0, Run({"/all"})) << uiLog_;
    // A relative name: made in the working directory, and the second stage started from it.
    EXPECT_EQ("a", ReadFile(root_ + "/work/ll/A.TXT"));
    std::vector<std::string> expected = {root_ + "/work/ll/VLMINST", "C:\\DIST\\", "/a"};
    EXPECT_EQ(expected, SecondStage()) << uiLog_;
    EXPECT_NE(std::string::npos, WinIni().find("NetworkDir=ll\\\r\n"));
}

TEST_F(CommandLine, NobodyThereCancelsTheSharedDirectoryDialog)
{
    ASSERT_EQ(0, Run({"/a", "C:\\APPS"})) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("dialog \"Network Shared Directory\": Cancel")) << uiLog_;
    EXPECT_FALSE(Exists(C("APPS")));
    EXPECT_FALSE(Exists(C("APP/A.TXT")));
    EXPECT_TRUE(SecondStage(false).empty());
}

}
