// Names that a program may not look for, as a second Unix user finds them: only a
// directory that was looked in and holds no such name says "file not found" (2), and only
// a directory that is not there "path not found" (3). A directory that may not be searched,
// or listed where the name's letter case would have to be found, says nothing of what it
// holds: access denied (5), as DOS answers. The library takes 2 and 3 for a file that has
// vanished, and forgets it.
//
// The second user is made with useradd for each run under a name of its own and removed
// afterwards; without root (or without useradd) the test is skipped.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "dos_fixture.h"
#include "support/second_user.h"
#include "platform/dos/plain_file.h"

namespace {

class OutOfReach : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        if (const std::string why = testing_support::SecondUnixUser::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(second_.Add("vlmdos")) << "useradd " << second_.Name();
        uid_ = second_.Uid();
        gid_ = second_.Gid();
        // The way to drive C: is open to everyone; what lies on it is the test's.
        for (const std::string& path : {root_, prefix_, prefix_ + "/dosdevices", DriveC()})
            chmod(path.c_str(), 0755);
    }

    void TearDown() override
    {
        second_.Remove();
        DosFixture::TearDown();
    }

    // A directory below drive C: with the mode given and a file F.TXT in it.
    void MakeDirectory(const std::string& below, mode_t mode)
    {
        const std::string path = DriveC() + "/" + below;
        std::filesystem::create_directories(path);
        WriteHostFile(path + "/F.TXT", "text");
        chmod(path.c_str(), mode);
    }

    // What the call gives as the second user, in a process of its own: 0 when it found the
    // file, else the DOS error (255 when the process could not become that user).
    int AsSecondUser(unsigned (*call)(LPCSTR), LPCSTR path) const
    {
        const pid_t child = fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)
                _exit(255);
            _exit(static_cast<int>(call(path) & 0xFF));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testing_support::SecondUnixUser second_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

unsigned PlainFileExists(LPCSTR path)
{
    OFSTRUCT info{};
    return plat::OpenPlainFile(path, &info, OF_EXIST) != HFILE_ERROR ? 0u : info.nErrCode;
}

unsigned FileExists(LPCSTR path)
{
    OFSTRUCT info{};
    return OpenFile(path, &info, OF_EXIST) != HFILE_ERROR ? 0u : info.nErrCode;
}

unsigned Attributes(LPCSTR path)
{
    unsigned attributes = 0;
    return _dos_getfileattr(path, &attributes);
}

TEST_F(OutOfReach, OnlyADirectoryLookedInSaysThatAFileIsNotThere)
{
    MakeDirectory("OPEN", 0755);
    MakeDirectory("SHUT/SUB", 0755);
    chmod((DriveC() + "/SHUT").c_str(), 0700);   // the second user may not search it
    MakeDirectory("BLIND", 0711);                // searched by exact name, never listed
    struct Case {
        const char* path;
        unsigned error;
        const char* why;
    } const cases[] = {
        {"C:\\OPEN\\F.TXT", 0, "a file in a directory open to all"},
        {"C:\\OPEN\\f.txt", 0, "found in another letter case: the directory may be listed"},
        {"C:\\OPEN\\NONE.TXT", DOSERR_FILE_NOT_FOUND, "a directory looked in holds no such name"},
        {"C:\\NODIR\\F.TXT", DOSERR_PATH_NOT_FOUND, "the directory is not there"},
        {"C:\\OPEN\\NODIR\\F.TXT", DOSERR_PATH_NOT_FOUND, "a directory below is not there"},
        {"C:\\SHUT\\F.TXT", DOSERR_ACCESS_DENIED, "the directory may not be searched"},
        {"C:\\SHUT\\SUB\\F.TXT", DOSERR_ACCESS_DENIED, "a directory on the way may not be searched"},
        {"C:\\SHUT\\NONE\\F.TXT", DOSERR_ACCESS_DENIED, "not there, but nobody could tell"},
        {"C:\\BLIND\\F.TXT", 0, "a directory searched for the exact name"},
        {"C:\\BLIND\\f.txt", DOSERR_ACCESS_DENIED, "another letter case, in a directory that may not be listed"},
        {"C:\\BLIND\\NONE.TXT", DOSERR_ACCESS_DENIED, "missing as given, in a directory that may not be listed"},
    };
    const struct {
        unsigned (*call)(LPCSTR);
        const char* name;
    } calls[] = {
        {PlainFileExists, "OpenPlainFile OF_EXIST"},
        {FileExists, "OpenFile OF_EXIST"},
        {Attributes, "_dos_getfileattr"},
    };
    for (const auto& call : calls) {
        for (const Case& c : cases) {
            EXPECT_EQ(AsSecondUser(call.call, c.path), static_cast<int>(c.error))
                << call.name << " " << c.path << ": " << c.why;
        }
    }
}

}
