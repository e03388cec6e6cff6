// The Windows entry points: files named by DOS path, bare names in the Windows
// directory, WIN.INI, the error of the last write and the cache flush.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/profile/profile.h"
#include "profile_fixture.h"

namespace {

using plat::ProfileWriteError;

// Calls the Windows profile functions with DOS paths or bare names and checks the outcome in the
// host files byte for byte. ProfileTest points the prefix at a temporary directory and flushes the
// profile cache around each test, so cached parses do not carry over. Put and Get take host paths,
// Dos turns one into its Z: form for the call, and WindowsHost gives the place a bare name should
// reach. The reason for a failed write is fetched by a separate call and must be read before
// another write.
class ProfileApiTest : public ProfileTest {
protected:
    // Built from root_ and not through the path mapping under test, so a wrong mapping shows up as
    // a missing file. root_ is set in SetUp.
    std::string WindowsHost(const std::string& name) const
    {
        return root_ + "/prefix/drive_c/WINDOWS/" + name;
    }
};

TEST_F(ProfileApiTest, WinIniLiesInTheWindowsDirectory)
{
    // The whole file is compared next, so it must hold nothing before this write. The names keep
    // the case given here, yet the lower-case lookup finds them.
    ASSERT_TRUE(WriteProfileString("Velmora Systems Corporation", "MailBox", "C:\\MAIL"));
    EXPECT_EQ(Get(WindowsHost("WIN.INI")), "[Velmora Systems Corporation]\r\nMailBox=C:\\MAIL\r\n");
    char buffer[32];
    // The result counts the characters without the terminator: C:\MAIL has 7.
    EXPECT_EQ(GetProfileString("velmora systems corporation", "mailbox", "", buffer,
                               sizeof buffer),
              7);
    EXPECT_STREQ(buffer, "C:\\MAIL");
    EXPECT_EQ(GetProfileInt("Velmora Systems Corporation", "Missing", 42), 42);
}

TEST_F(ProfileApiTest, BareNameLiesInTheWindowsDirectory)
{
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "12", "VLMTEST.INI"));
    EXPECT_TRUE(std::filesystem::exists(WindowsHost("VLMTEST.INI")));
    // The default 0 differs from the stored 12, so a file not found cannot pass for a hit.
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "C:\\WINDOWS\\vlmtest.ini"), 12)
        << "expected the DOS path to find the same file without regard to case";
}

TEST_F(ProfileApiTest, DosPathReachesAnyHostFile)
{
    const std::string host = Host("store.ini");
    // Reading takes the quotes off, so eight stored characters give 6; the later write of j must
    // leave them in the file.
    Put(host, "[A]\r\nk=\"quoted\"\r\n");
    char buffer[32];
    EXPECT_EQ(GetPrivateProfileString("a", "K", "d", buffer, sizeof buffer, Dos(host).c_str()), 6);
    EXPECT_STREQ(buffer, "quoted");
    ASSERT_TRUE(WritePrivateProfileString("A", "j", "2", Dos(host).c_str()));
    EXPECT_EQ(Get(host), "[A]\r\nk=\"quoted\"\r\nj=2\r\n");
}

TEST_F(ProfileApiTest, LastWriteErrorTellsWhy)
{
    const std::string host = Host("store.ini");
    Put(host, "[A]\r\n");
    const std::string dos = Dos(host);
    struct ErrorCase {
        const char* section;
        const char* key;
        const char* value;
        std::string file;
        ProfileWriteError expected;
    };
    // The first row succeeds and stores k=v; each later row must replace the reason left by the
    // one before.
    const ErrorCase cases[] = {
        {"A", "k", "v", dos, ProfileWriteError::None},
        {"A", "k", "v\n", dos, ProfileWriteError::InjectedLine},
        {"A]", "k", "v", dos, ProfileWriteError::BadSection},
        {"A", "=k", "v", dos, ProfileWriteError::BadKey},
        {"A", "k", "v", "Q:\\NOWHERE\\X.INI", ProfileWriteError::NoFile},    // unmapped drive
        {"A", "k", "v", "C:\\NO\\SUCH\\X.INI", ProfileWriteError::NoFile},   // missing directory
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ErrorCase& c = cases[i];
        const BOOL written = WritePrivateProfileString(c.section, c.key, c.value, c.file.c_str());
        // Fetched straight after the write, since it tells of the last one only.
        const ProfileWriteError got = plat::LastProfileWriteError();
        EXPECT_EQ(written != FALSE, c.expected == ProfileWriteError::None) << "case " << i;
        EXPECT_EQ(got, c.expected) << "case " << i << ": expected "
                                   << plat::DescribeProfileWriteError(c.expected) << ", got "
                                   << plat::DescribeProfileWriteError(got);
    }
    // Three refused rows aim at this same file, so anything they wrote would show here.
    EXPECT_EQ(Get(host), "[A]\r\nk=v\r\n");
}

TEST_F(ProfileApiTest, ReadOnlyFileRefusesTheWrite)
{
    const std::string host = Host("store.ini");
    Put(host, "[A]\r\nk=1\r\n");
    // Root can open a file without write bits for writing, so the refusal cannot be left to the
    // host's permissions.
    ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", Dos(host).c_str()));
    EXPECT_EQ(plat::LastProfileWriteError(), ProfileWriteError::ReadOnly);
    EXPECT_EQ(Get(host), "[A]\r\nk=1\r\n");
}

TEST_F(ProfileApiTest, UnmappedDriveReadsAsMissingFile)
{
    char buffer[16];
    // The fill ensures that the text and its terminator come from the call.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("A", "k", "dflt", buffer, sizeof buffer, "Q:\\X.INI"), 4);
    EXPECT_STREQ(buffer, "dflt");
    // Without a section and key the default is not used: the result is empty, and the "dflt" left
    // in the buffer must be cleared.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "dflt", buffer, sizeof buffer,
                                      "Q:\\X.INI"),
              0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ProfileApiTest, AllNullWriteOnlyFlushes)
{
    // Three nulls name no change, so the call succeeds without creating the file.
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "VLMTEST.INI"));
    EXPECT_FALSE(std::filesystem::exists(WindowsHost("VLMTEST.INI")));
}

}
