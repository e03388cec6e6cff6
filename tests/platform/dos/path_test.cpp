// DOS paths to host paths and back: case folding, "." and "..", drives, relative paths.
#include <climits>
#include <cstring>

#include "dos_fixture.h"

namespace {

class PathTest : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        // Two entries that differ only in case, and a third spelling for the lookup.
        std::filesystem::create_directories(DriveC() + "/Foo");
        std::filesystem::create_directories(DriveC() + "/FOO");
        std::filesystem::create_directories(DriveC() + "/Mixed/Inner");
        WriteHostFile(DriveC() + "/WINDOWS/WIN.INI", "");
    }

    std::string Dos(const std::string& host)
    {
        char buffer[PATH_MAX];
        if (!plat::HostToDos(host, buffer, sizeof buffer))
            return "<failed>";
        return buffer;
    }
};

struct ToHostCase {
    const char* dos;
    int error;              // expected DOS error
    const char* hostTail;   // expected host path below drive_c, when error is 0
};

TEST_F(PathTest, FullPathsMapToHostPaths)
{
    const ToHostCase cases[] = {
        {"C:\\WINDOWS", 0, "/WINDOWS"},
        {"c:/windows/system", 0, "/WINDOWS/SYSTEM"},   // either separator, any case
        {"C:\\WINDOWS\\win.ini", 0, "/WINDOWS/WIN.INI"},
        {"C:\\", 0, ""},
        {"C:\\..\\..\\WINDOWS", 0, "/WINDOWS"},   // ".." stops at the root
        {"C:\\WINDOWS\\.\\SYSTEM\\..\\", 0, "/WINDOWS"},
        {"C:\\WINDOWS\\NewFile.Txt", 0, "/WINDOWS/NewFile.Txt"},   // missing last: spelling kept
        {"C:\\mixed\\INNER", 0, "/Mixed/Inner"},
        {"C:\\Foo", 0, "/Foo"},   // exact match wins
        {"C:\\FOO", 0, "/FOO"},
        {"C:\\foo", 0, "/FOO"},   // else first in byte order
        {"C:\\fOo\\x", 0, "/FOO/x"},
        {"C:\\NOWHERE\\FILE", 3, nullptr},         // missing directory in the middle
        {"C:\\WINDOWS\\WIN.INI\\X", 3, nullptr},   // a file used as a directory
        {"Q:\\FILE", 3, nullptr},                  // no such drive
        {"1:\\FILE", 15, nullptr},
        {"", 3, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ToHostCase& c = cases[i];
        std::string host = "<untouched>";
        int error = plat::DosToHost(c.dos, host);
        EXPECT_EQ(error, c.error) << "case " << i << " (" << c.dos << "): expected error " << c.error
                                  << ", got " << error;
        if (c.error == 0 && error == 0) {
            EXPECT_EQ(host, DriveC() + c.hostTail) << "case " << i << " (" << c.dos << ")";
        }
    }
}

TEST_F(PathTest, RelativePathsStartAtTheCurrentDirectory)
{
    ASSERT_EQ(chdir((DriveC() + "/WINDOWS").c_str()), 0);
    char current[64];
    ASSERT_EQ(GetCurrentDirectoryDos(current, sizeof current), 10u);
    EXPECT_STREQ(current, "C:\\WINDOWS");
    const ToHostCase cases[] = {
        {"SYSTEM", 0, "/WINDOWS/SYSTEM"},
        {".\\system\\", 0, "/WINDOWS/SYSTEM"},
        {"..\\Foo", 0, "/Foo"},
        {"..\\..\\..\\WINDOWS", 0, "/WINDOWS"},
        {"\\Mixed", 0, "/Mixed"},               // the root of the current drive
        {"C:win.ini", 0, "/WINDOWS/WIN.INI"},   // the current drive's current directory
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string host;
        int error = plat::DosToHost(cases[i].dos, host);
        EXPECT_EQ(error, 0) << "case " << i << " (" << cases[i].dos << "): expected 0, got " << error;
        EXPECT_EQ(host, DriveC() + cases[i].hostTail) << "case " << i << " (" << cases[i].dos << ")";
    }
}

TEST_F(PathTest, HostPathsMapToTheLongestDrive)
{
    std::string data = root_ + "/data";
    std::filesystem::create_directories(data + "/sub");
    ASSERT_TRUE(plat::MapDrive('D', data));
    ASSERT_TRUE(plat::MapDrive('E', DriveC() + "/WINDOWS"));   // a drive inside drive C
    ASSERT_EQ(symlink((DriveC() + "/Mixed").c_str(), (root_ + "/link").c_str()), 0);
    const struct {
        std::string host;
        std::string dos;
    } cases[] = {
        {DriveC(), "C:\\"},
        {DriveC() + "/Mixed/Inner", "C:\\Mixed\\Inner"},
        {DriveC() + "/Mixed/not/yet", "C:\\Mixed\\not\\yet"},   // missing components too
        {DriveC() + "/WINDOWS/SYSTEM", "E:\\SYSTEM"},           // the longer link target wins
        {data + "/sub/", "D:\\sub"},
        {root_ + "/link/Inner", "C:\\Mixed\\Inner"},   // through a host link
        {"/", "Z:\\"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Dos(cases[i].host), cases[i].dos) << "case " << i << " (" << cases[i].host << ")";
    EXPECT_EQ(Dos("/proc").substr(0, 3), "Z:\\") << "a path outside every other drive is on Z:";
}

TEST_F(PathTest, HostToDosAndBackGivesTheSamePlace)
{
    for (const std::string& host : {DriveC() + "/Mixed/Inner", DriveC() + "/FOO", std::string("/usr"),
                                    prefix_ + "/dosdevices"}) {
        std::string dos = Dos(host);
        std::string back;
        ASSERT_EQ(plat::DosToHost(dos.c_str(), back), 0) << dos;
        EXPECT_EQ(std::filesystem::canonical(back), std::filesystem::canonical(host))
            << "expected " << host << " back from " << dos << ", got " << back;
    }
}

TEST_F(PathTest, HostToDosRefusesATooSmallBuffer)
{
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(plat::HostToDos(DriveC() + "/WINDOWS", buffer, sizeof buffer));
    EXPECT_TRUE(plat::HostToDos(DriveC() + "/WINDOWS", buffer, 0) == false);
    char exact[11];
    EXPECT_TRUE(plat::HostToDos(DriveC() + "/WINDOWS", exact, sizeof exact));
    EXPECT_STREQ(exact, "C:\\WINDOWS");
}

}
