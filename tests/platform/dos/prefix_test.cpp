// The prefix's layout, its identity, drive links and the Windows directories.
#include <climits>
#include <cstring>

#include "dos_fixture.h"

namespace {

// Checks how a prefix directory is laid out on first use, where its location comes from and how
// DOS drive letters lead to host directories. The prefix is process-wide state: tests point it
// elsewhere with SetPrefixDirectory, then a call such as PrefixDirectory brings the layout about,
// and the links are read back as raw text or through DosToHost. The last test is apart from this
// and checks the length and buffer rules of the two Windows directory calls.
std::string LinkTarget(const std::string& link)
{
    char target[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length; a missing path
    // or one that is no link gives an empty string.
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0)
        return std::string();
    return std::string(target, static_cast<size_t>(length));
}

bool IsHostDirectory(const std::string& path)
{
    struct stat info;
    // stat follows links, and info is read only once the call has succeeded.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class PrefixTest : public DosFixture {};

TEST_F(PrefixTest, FirstUseLaysOutDrivesAndWindowsDirectories)
{
    EXPECT_EQ(plat::PrefixDirectory(), prefix_);
    EXPECT_EQ(LinkTarget(prefix_ + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(LinkTarget(prefix_ + "/dosdevices/z:"), "/");
    EXPECT_TRUE(IsHostDirectory(prefix_ + "/drive_c/WINDOWS"));
    EXPECT_TRUE(IsHostDirectory(prefix_ + "/drive_c/WINDOWS/SYSTEM"));
}

TEST_F(PrefixTest, ExistingDriveLinkIsKept)
{
    std::string other = root_ + "/other";
    std::string devices = other + "/dosdevices";
    std::filesystem::create_directories(devices);
    // Made before this prefix is first used, so the layout step finds c: taken and z: absent.
    ASSERT_EQ(symlink("/tmp", (devices + "/c:").c_str()), 0);
    plat::SetPrefixDirectory(other);
    plat::PrefixDirectory();
    EXPECT_EQ(LinkTarget(devices + "/c:"), "/tmp");
    EXPECT_EQ(LinkTarget(devices + "/z:"), "/");
}

TEST_F(PrefixTest, EnvironmentNamesThePrefixWhenNoneIsSet)
{
    std::string named = root_ + "/from-env";
    const char* saved = std::getenv("VLM_PREFIX");
    // Copied, because setenv may invalidate the text that getenv points to.
    std::string savedValue = saved ? saved : "";
    setenv("VLM_PREFIX", named.c_str(), 1);
    plat::SetPrefixDirectory("");
    EXPECT_EQ(plat::PrefixDirectory(), named);
    EXPECT_TRUE(IsHostDirectory(named + "/drive_c/WINDOWS/SYSTEM"));
    if (saved)
        setenv("VLM_PREFIX", savedValue.c_str(), 1);
    else
        unsetenv("VLM_PREFIX");
    plat::SetPrefixDirectory(prefix_);
}

TEST_F(PrefixTest, IdentityIsDeviceAndInodeOfThePrefix)
{
    struct stat info;
    ASSERT_EQ(stat(prefix_.c_str(), &info), 0);
    std::string expected = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    EXPECT_EQ(plat::PrefixIdentity(), expected);
    // The first prefix still exists, so the file system cannot give its inode number to the
    // second.
    plat::SetPrefixDirectory(root_ + "/second");
    EXPECT_NE(plat::PrefixIdentity(), expected) << "two prefixes share one identity";
}

TEST_F(PrefixTest, MapDriveMakesAndReplacesLinks)
{
    std::string first = root_ + "/first";
    std::string second = root_ + "/second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    ASSERT_TRUE(plat::MapDrive('D', first));
    std::string host;
    ASSERT_EQ(plat::DosToHost("D:\\FILE", host), 0);
    EXPECT_EQ(host, first + "/FILE");
    ASSERT_TRUE(plat::MapDrive('d', second));
    ASSERT_EQ(plat::DosToHost("D:\\FILE", host), 0);
    EXPECT_EQ(host, second + "/FILE");
    EXPECT_FALSE(plat::MapDrive('1', first));
    EXPECT_FALSE(plat::MapDrive('E', ""));
}

struct DirectoryCase {
    decltype(&GetWindowsDirectory) call;   // GetWindowsDirectory or GetSystemDirectory
    const char* expected;
    UINT size;      // buffer size offered
    // On success the length without the terminator, otherwise the size needed with it: for
    // C:\WINDOWS 10 and 11.
    UINT result;    // what the call answers
    bool written;   // whether the buffer holds the text afterwards
};

TEST_F(PrefixTest, WindowsAndSystemDirectoriesFollowTheBufferRules)
{
    const DirectoryCase cases[] = {
        {GetWindowsDirectory, "C:\\WINDOWS", 64, 10, true},
        {GetWindowsDirectory, "C:\\WINDOWS", 11, 10, true},    // just room for the terminator
        {GetWindowsDirectory, "C:\\WINDOWS", 10, 11, false},   // one short: the size needed
        {GetWindowsDirectory, "C:\\WINDOWS", 0, 11, false},
        {GetSystemDirectory, "C:\\WINDOWS\\SYSTEM", 64, 17, true},
        {GetSystemDirectory, "C:\\WINDOWS\\SYSTEM", 17, 18, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const DirectoryCase& c = cases[i];
        char buffer[64];
        // The filler shows whether a refused call touched the buffer; a zeroed one could not tell
        // an untouched buffer from one cut to an empty string.
        std::memset(buffer, '#', sizeof buffer);
        UINT result = c.call(buffer, c.size);
        EXPECT_EQ(result, c.result) << "case " << i << ": expected " << c.result << ", got " << result;
        if (c.written) {
            EXPECT_STREQ(buffer, c.expected) << "case " << i;
        } else {
            EXPECT_EQ(buffer[0], '#') << "case " << i << ": a too small buffer was written";
        }
    }
}

}
