// Reads by DOS name, which keep the name's host path and last parse between calls: every
// change to the file must still show at the next call, and the table of section names
// must find every section, the first of equal names, without regard to case.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "profile_fixture.h"

namespace {

class ProfileNamesTest : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        path_ = Host("n.ini");
        dos_ = Dos(path_);
    }
    std::string Read(const char* section, const char* key)
    {
        char buffer[64];
        GetPrivateProfileString(section, key, "missing", buffer, sizeof buffer, dos_.c_str());
        return buffer;
    }
    void SetTimes(const std::string& path, long nanoseconds)
    {
        struct timespec times[2] = {{1000, nanoseconds}, {1000, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::string path_;   // host path of the file read
    std::string dos_;    // its DOS name
};

TEST_F(ProfileNamesTest, EditInPlaceOfTheSameSizeIsSeenByItsNanoseconds)
{
    Put(path_, "[A]\r\nk=1\r\n");
    SetTimes(path_, 1);
    EXPECT_EQ(Read("A", "k"), "1");
    Put(path_, "[A]\r\nk=2\r\n");
    SetTimes(path_, 2);
    EXPECT_EQ(Read("A", "k"), "2") << "expected the edit one nanosecond later to be seen";
}

TEST_F(ProfileNamesTest, ReplacementWithTheSameSizeAndTimesIsSeen)
{
    const std::string other = Host("other.ini");
    Put(path_, "[A]\r\nk=1\r\n");
    SetTimes(path_, 5);
    EXPECT_EQ(Read("A", "k"), "1");
    Put(other, "[A]\r\nk=2\r\n");
    SetTimes(other, 5);
    ASSERT_EQ(rename(other.c_str(), path_.c_str()), 0);
    EXPECT_EQ(Read("A", "k"), "2");
}

TEST_F(ProfileNamesTest, DeletedFileReadsAsMissingAndItsReturnIsSeen)
{
    Put(path_, "[A]\r\nk=1\r\n");
    EXPECT_EQ(Read("A", "k"), "1");
    ASSERT_EQ(unlink(path_.c_str()), 0);
    EXPECT_EQ(Read("A", "k"), "missing");
    Put(path_, "[A]\r\nk=3\r\n");
    EXPECT_EQ(Read("A", "k"), "3");
}

TEST_F(ProfileNamesTest, WritesThroughTheLayerAreReadBack)
{
    Put(path_, "[A]\r\nk=1\r\n");
    EXPECT_EQ(Read("A", "k"), "1");
    for (const char* value : {"2", "3", "4"}) {
        ASSERT_TRUE(WritePrivateProfileString("A", "k", value, dos_.c_str()));
        EXPECT_EQ(Read("A", "k"), value) << "expected the value just written";
    }
    ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, dos_.c_str()));
    EXPECT_EQ(Read("A", "k"), "missing") << "expected the deleted section gone";
}

// The reads of one batch come from the version of the file that its first read found: a
// replacement by hand in the middle of the batch shows at the first read after it, while
// a write through the layer shows within the batch, as at any read.
TEST_F(ProfileNamesTest, ABatchReadsOneVersionAndTheNextSeesAChangeByHand)
{
    const std::string other = Host("other.ini");
    Put(path_, "[A]\r\nk=1\r\nj=1\r\n");
    {
        const plat::ProfileReadBatch batch;
        EXPECT_EQ(Read("A", "k"), "1");
        Put(other, "[A]\r\nk=2\r\nj=2\r\n");
        ASSERT_EQ(rename(other.c_str(), path_.c_str()), 0);
        EXPECT_EQ(Read("A", "j"), "1") << "expected the batch's version of the file";
        {
            const plat::ProfileReadBatch inner;
            EXPECT_EQ(Read("A", "j"), "1") << "expected a nested batch to read the outer one's version";
        }
        EXPECT_EQ(Read("A", "k"), "1") << "expected the end of a nested batch to end nothing";
    }
    EXPECT_EQ(Read("A", "j"), "2") << "expected the change by hand seen after the batch";
    {
        const plat::ProfileReadBatch batch;
        EXPECT_EQ(Read("A", "k"), "2");
        ASSERT_TRUE(WritePrivateProfileString("A", "k", "3", dos_.c_str()));
        EXPECT_EQ(Read("A", "k"), "3") << "expected a write through the layer seen within the batch";
        Put(other, "[A]\r\nk=4\r\n");
        ASSERT_EQ(rename(other.c_str(), path_.c_str()), 0);
        EXPECT_EQ(Read("A", "k"), "3");
    }
    EXPECT_EQ(Read("A", "k"), "4");
}

// Null is WIN.INI; an empty name is no file at all, whatever was read before it.
TEST_F(ProfileNamesTest, EmptyNameIsNoFileEvenAfterWinIniWasRead)
{
    ASSERT_TRUE(WriteProfileString("S", "k", "win"));
    char buffer[16];
    GetPrivateProfileString("S", "k", "missing", buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "win");
    GetPrivateProfileString("S", "k", "missing", buffer, sizeof buffer, "");
    EXPECT_STREQ(buffer, "missing");
    GetPrivateProfileString("S", "k", "missing", buffer, sizeof buffer, "WIN.INI");
    EXPECT_STREQ(buffer, "win");
}

// A name relative to the current directory names another file once the directory
// changes, though the file it named before is still there.
TEST_F(ProfileNamesTest, RelativeNameFollowsTheCurrentDirectory)
{
    for (const char* directory : {"one", "two"}) {
        ASSERT_EQ(mkdir(Host(directory).c_str(), 0755), 0);
        ASSERT_EQ(mkdir(Host(std::string(directory) + "/D").c_str(), 0755), 0);
        Put(Host(std::string(directory) + "/D/R.INI"), std::string("[A]\r\nk=") + directory + "\r\n");
    }
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const char* relative = "D\\R.INI";
    std::string seen[2];
    const char* directories[2] = {"one", "two"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(chdir(Host(directories[i]).c_str()), 0);
        char buffer[16];
        GetPrivateProfileString("A", "k", "missing", buffer, sizeof buffer, relative);
        seen[i] = buffer;
    }
    ASSERT_EQ(chdir(before), 0);
    EXPECT_EQ(seen[0], "one");
    EXPECT_EQ(seen[1], "two") << "expected the file of the new current directory, got " << seen[1];
}

// Enough sections for the name table to grow several times and its probes to wrap.
TEST_F(ProfileNamesTest, EverySectionOfALargeFileIsFoundWithoutRegardToCase)
{
    constexpr int kSections = 3000;
    std::string text;
    for (int s = 0; s < kSections; ++s)
        text += "[Section" + std::to_string(s) + "]\r\nk=" + std::to_string(s) + "\r\n";
    Put(path_, text);
    for (int s = 0; s < kSections; ++s) {
        const std::string name = "SECTION" + std::to_string(s);
        const std::string value = Read(name.c_str(), "K");
        ASSERT_EQ(value, std::to_string(s)) << "section " << s << ": expected its value, got " << value;
    }
    EXPECT_EQ(Read("Section3000", "k"), "missing");
    EXPECT_EQ(Read("Section", "k"), "missing");
}

TEST_F(ProfileNamesTest, FirstOfSectionsEqualButForCaseWins)
{
    Put(path_, "[b]\r\nk=0\r\n[Dup]\r\nk=1\r\n[x]\r\nk=2\r\n[DUP]\r\nk=3\r\nj=4\r\n[dup]\r\nk=5\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"dup", "k", "1"},
        {"DuP", "k", "1"},
        {"dup", "j", "missing"},   // only the first section of the name is read
        {"B", "k", "0"},
        {"X", "k", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.expected) << "[" << c.section << "] " << c.key;
}

}
