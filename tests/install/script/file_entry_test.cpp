// ReadFileEntry: the number rules of Method and CRC, CheckWin, the paths and their limits.
#include <cstdlib>
#include <string>

#include "tests/install/script/script_fixture.h"

namespace {

using testing_support::ScriptFixture;

class FileEntryTest : public ScriptFixture {
protected:
    // Reads entry 0 afresh.
    WORD ReadFirst(inst::InstallFileEntry* entry)
    {
        inst::SetEntryNumber(0);
        *entry = inst::InstallFileEntry{};
        return inst::ReadFileEntry(entry);
    }
};

struct NumberCase {
    const char* text;   // the value written, nullptr for no key at all
    DWORD expected;
};

// Method: a signed 32-bit number, limited to that range, of which the low 16 bits count.
const NumberCase kMethodCases[] = {
    {"0x121", 0x121},   // hexadecimal
    {"289", 0x121},     // the same in decimal
    {"0441", 0x121},    // and in octal
    {"0X1f", 0x1F},     // upper-case X
    {"+17", 17},        // a sign is accepted
    {"-1", 0xFFFF},     // low 16 bits of -1
    {"65537", 1},       // only the low 16 bits count
    {"0x10021", 0x21},
    {"0x7FFFFFFF", 0xFFFF},   // the largest signed value
    {"0x80000000", 0xFFFF},   // beyond it: limited to 0x7FFFFFFF
    {"99999999999999999999", 0xFFFF},
    {"-2147483649", 0x0000},   // below the range: limited to -2^31, low word 0
    {"-65536", 0x0000},
    {"12abc", 12},   // digits up to the first that is not one
    {"09", 0},       // octal: 9 ends the number after the 0
    {"0x", 0},       // no hexadecimal digit: the number 0
    {"abc", 0},      // not a number
    {"", 0},         // an empty value
    {nullptr, 0},    // no key: the default "0"
};

TEST_F(FileEntryTest, MethodFollowsTheSignedNumberRules)
{
    Entry(0, "A.TXT");
    for (const NumberCase& row : kMethodCases) {
        if (row.text != nullptr)
            FileKey("Method", 0, row.text);
        else
            WritePrivateProfileString(inst::kFilesSection, "Method0", nullptr, inst::TheInstallState().scriptPath);
        inst::InstallFileEntry entry;
        ASSERT_EQ(inst::kEntryRead, ReadFirst(&entry));
        EXPECT_EQ(row.expected, entry.method)
            << "Method0=" << (row.text ? row.text : "(none)") << ": expected 0x" << std::hex << row.expected
            << ", got 0x" << entry.method;
    }
}

// CRC: an unsigned 32-bit number, limited to 0xFFFFFFFF; a minus sign negates modulo 2^32.
const NumberCase kCrcCases[] = {
    {"0xDEADBEEF", 0xDEADBEEF},
    {"3735928559", 0xDEADBEEF},
    {"033653337357", 0xDEADBEEF},
    {"4294967295", 0xFFFFFFFF},   // the largest value
    {"4294967296", 0xFFFFFFFF},   // beyond it: limited
    {"0x123456789", 0xFFFFFFFF},
    {"-1", 0xFFFFFFFF},   // negated modulo 2^32
    {"-2", 0xFFFFFFFE},
    {"junk", 0},   // not a number: no check
    {nullptr, 0},
};

TEST_F(FileEntryTest, CrcFollowsTheUnsignedNumberRules)
{
    Entry(0, "A.TXT");
    for (const NumberCase& row : kCrcCases) {
        WritePrivateProfileString(inst::kFilesSection, "CRC0", row.text, inst::TheInstallState().scriptPath);
        inst::InstallFileEntry entry;
        ASSERT_EQ(inst::kEntryRead, ReadFirst(&entry));
        EXPECT_EQ(row.expected, entry.crc) << "CRC0=" << (row.text ? row.text : "(none)") << ": expected 0x"
                                           << std::hex << row.expected << ", got 0x" << entry.crc;
    }
}

TEST(ScriptNumbers, LeadingWhiteSpaceIsSkipped)
{
    // The profile functions trim blanks already; tabs and the other C white space are
    // skipped by the number rules themselves.
    EXPECT_EQ(16, inst::ParseScriptSigned("\t\v\f 0x10"));
    EXPECT_EQ(16u, inst::ParseScriptUnsigned("\r\n 020"));
    EXPECT_EQ(0, inst::ParseScriptSigned("- 5")) << "a sign must touch its digits";
}

struct CheckWinCase {
    int16_t checkWin;
    DWORD version;
    bool applies;
};

const CheckWinCase kCheckWinCases[] = {
    {0, 0x0A03, true},   // every version
    {0, 0x0003, true},
    {1, 0x0003, true},    // Windows 3.0 only
    {1, 0x0903, true},    // 3.9 is still below 3.10
    {1, 0x0A03, false},   // 3.10
    {1, 0x0004, false},   // major version 4
    {2, 0x0003, false},   // any other value skips the entry
    {-1, 0x0003, false},
};

TEST(ScriptCheckWin, AppliesOnlyWhereTheValueSays)
{
    for (const CheckWinCase& row : kCheckWinCases)
        EXPECT_EQ(row.applies, inst::EntryApplies(row.checkWin, row.version))
            << "CheckWin " << row.checkWin << " on version 0x" << std::hex << row.version << ": expected "
            << row.applies;
}

TEST_F(FileEntryTest, CheckWinIsReadAsAnInteger)
{
    Entry(0, "A.TXT");
    FileKey("CheckWin", 0, "2");
    inst::InstallFileEntry entry;
    ASSERT_EQ(inst::kEntryRead, ReadFirst(&entry));
    EXPECT_EQ(2, entry.checkWin);
}

struct DestinationCase {
    const char* destPath;   // nullptr: no key
    const char* destFile;
    const char* expected;
};

const DestinationCase kDestinationCases[] = {
    {"C:\\APP", "A.TXT", "C:\\APP\\A.TXT"},
    {"C:\\APP\\", "A.TXT", "C:\\APP\\A.TXT"},   // the same directory
    {"[Windows]", "A.INI", "C:\\WINDOWS\\A.INI"},
    {"[windows]", "A.INI", "C:\\WINDOWS\\A.INI"},   // any case
    {"[SYSTEM]", "A.DLL", "C:\\WINDOWS\\SYSTEM\\A.DLL"},
    {"[Windows]\\SUB", "A.INI", "[Windows]\\SUB\\A.INI"},   // only the whole value stands for it
    {"", "A.TXT", "\\A.TXT"},                               // root of the current drive
    {nullptr, "A.TXT", "\\A.TXT"},
    {"C:\\APP", "ABCDEFGHIJKLMNOPQRST", "C:\\APP\\ABCDEFGHIJKLMNO"},   // DestFile cut to 15
};

TEST_F(FileEntryTest, DestinationPathsAreBuiltFromDestPathAndDestFile)
{
    for (const DestinationCase& row : kDestinationCases) {
        Entry(0, "A.TXT");
        WritePrivateProfileString(inst::kFilesSection, "DestPath0", row.destPath, inst::TheInstallState().scriptPath);
        FileKey("DestFile", 0, row.destFile);
        inst::InstallFileEntry entry;
        ASSERT_EQ(inst::kEntryRead, ReadFirst(&entry));
        EXPECT_STREQ(row.expected, entry.destPath) << "DestPath0=" << (row.destPath ? row.destPath : "(none)");
        EXPECT_STREQ("C:\\DIST\\A.TXT", entry.sourcePath);
    }
}

TEST_F(FileEntryTest, SharedModeSendsEveryFileToTheSharedDirectory)
{
    inst::InstallState& state = inst::TheInstallState();
    state.mode = inst::kModeShared;
    lstrcpy(state.sharedDirectory, "F:\\APPS\\");
    Entry(0, "A.TXT");
    FileKey("DestPath", 0, "[Windows]");
    inst::InstallFileEntry entry;
    ASSERT_EQ(inst::kEntryRead, ReadFirst(&entry));
    EXPECT_STREQ("F:\\APPS\\A.TXT", entry.destPath);
}

TEST_F(FileEntryTest, SourceDirectoryGetsItsBackslash)
{
    lstrcpy(inst::TheInstallState().sourceDirectory, "C:\\DIST");
    Entry(0, "SUB\\A.TXT");
    inst::InstallFileEntry entry;
    ASSERT_EQ(inst::kEntryRead, ReadFirst(&entry));
    EXPECT_STREQ("C:\\DIST\\SUB\\A.TXT", entry.sourcePath);
}

TEST_F(FileEntryTest, EntriesAreReadInNumberOrderUpToTheFirstGap)
{
    Entry(0, "A.TXT");
    Entry(1, "B.TXT");
    Entry(3, "D.TXT");
    inst::InstallFileEntry entry;
    ASSERT_EQ(inst::kEntryRead, ReadFirst(&entry));
    EXPECT_STREQ("C:\\DIST\\A.TXT", entry.sourcePath);
    ASSERT_EQ(inst::kEntryRead, inst::ReadFileEntry(&entry));
    EXPECT_STREQ("C:\\DIST\\B.TXT", entry.sourcePath);
    EXPECT_EQ(inst::kListEnded, inst::ReadFileEntry(&entry)) << "entry 2 is missing: the list ends";
}

TEST_F(FileEntryTest, TheListEndsAfterTheLastNumber)
{
    Entry(0, "A.TXT");
    Entry(65535, "Z.TXT");
    inst::SetEntryNumber(65535);
    inst::InstallFileEntry entry{};
    ASSERT_EQ(inst::kEntryRead, inst::ReadFileEntry(&entry));
    EXPECT_STREQ("C:\\DIST\\Z.TXT", entry.sourcePath);
    EXPECT_EQ(inst::kListEnded, inst::ReadFileEntry(&entry))
        << "the 16-bit entry number wrapped to entry 0";
}

TEST_F(FileEntryTest, AListWithoutEntryZeroIsEmpty)
{
    Entry(1, "B.TXT");
    inst::InstallFileEntry entry;
    EXPECT_EQ(inst::kListEnded, ReadFirst(&entry));
}

struct LengthCase {
    const char* what;
    size_t sourceDirectory;   // characters of the source directory, backslash included
    size_t sourceFile;        // characters of SourceFile
    size_t destPath;          // characters of DestPath (no trailing backslash)
    size_t destFile;
    WORD expected;
};

// The source directory is "C:\" followed by X's and a backslash; DestPath is "C:\" and Y's.
const LengthCase kLengthCases[] = {
    {"both paths of exactly 255 characters", 100, 155, 239, 15, inst::kEntryRead},
    {"a source path of 256", 100, 156, 20, 5, inst::kSourceTooLong},
    {"a SourceFile value of 256 alone", 8, 256, 20, 5, inst::kSourceTooLong},
    {"a SourceFile value of 300", 8, 300, 20, 5, inst::kSourceTooLong},
    {"a destination path of 256", 8, 5, 240, 15, inst::kDestTooLong},
    {"a DestPath value of 256", 8, 5, 256, 1, inst::kDestTooLong},
};

std::string Filled(size_t length, char c)
{
    return std::string(length, c);
}

TEST_F(FileEntryTest, PathsThatWouldNotFitAreRefusedNotCut)
{
    for (const LengthCase& row : kLengthCases) {
        std::string sourceDirectory = "C:\\" + Filled(row.sourceDirectory - 4, 'X') + "\\";
        std::string sourceFile = Filled(row.sourceFile, 'S');
        std::string destPath = "C:\\" + Filled(row.destPath - 3, 'Y');
        std::string destFile = Filled(row.destFile, 'D');
        lstrcpy(inst::TheInstallState().sourceDirectory, sourceDirectory.c_str());
        FileKey("SourceFile", 0, sourceFile);
        FileKey("DestPath", 0, destPath);
        FileKey("DestFile", 0, destFile);
        inst::InstallFileEntry entry;
        WORD read = ReadFirst(&entry);
        EXPECT_EQ(row.expected, read) << row.what << ": expected " << row.expected << ", got " << read;
        if (read == inst::kEntryRead) {
            EXPECT_EQ(255u, std::string(entry.sourcePath).size()) << row.what;
            EXPECT_EQ(255u, std::string(entry.destPath).size()) << row.what;
            continue;
        }
        EXPECT_STREQ("", entry.sourcePath) << row.what << ": a refused entry leaves no path to copy";
        EXPECT_STREQ("", entry.destPath) << row.what;
        EXPECT_EQ(sourceDirectory + sourceFile, inst::RefusedSourcePath()) << row.what << ": the whole text";
        EXPECT_EQ(destPath + "\\" + destFile, inst::RefusedDestPath()) << row.what;
    }
}

}
