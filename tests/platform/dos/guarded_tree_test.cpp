// The DOS calls below a guarded tree: a link there leads nowhere, as a directory on the
// way or as the last component, whatever the path's spelling, and nothing outside the tree
// is read, made, changed or removed. Outside a guarded tree the same paths follow their
// links as they always did. And what the calls make of a FIFO under a file's name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/dos/guarded_tree.h"
#include "platform/dos/plain_file.h"
#include "platform/dos/replacement.h"
#include "tests/platform/dos/dos_fixture.h"

namespace {

class GuardedTreeTest : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        outside_ = root_ + "/outside";
        std::filesystem::create_directories(outside_ + "/SUB");
        WriteHostFile(outside_ + "/MAIL.NEW", "root's own");
        WriteHostFile(outside_ + "/X.PRF", "[Sec]\r\nKey=TopSecret\r\n");
        std::filesystem::create_directories(DriveC() + "/MAIL/BOB");
        ASSERT_EQ(symlink(outside_.c_str(), (DriveC() + "/MAIL/LINK").c_str()), 0);
        ASSERT_EQ(symlink((outside_ + "/MAIL.NEW").c_str(), (DriveC() + "/MAIL/BOB/FILE.LNK").c_str()), 0);
        before_ = Outside();
    }

    // Every name and byte and mode of the directory outside.
    std::string Outside() const
    {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outside_)) {
            struct stat status {};
            lstat(entry.path().c_str(), &status);
            all += entry.path().string() + " " + std::to_string(status.st_mode) + " " +
                   (entry.is_regular_file() ? ReadHostFile(entry.path().string()) : "") + "\n";
        }
        return all;
    }

    std::string outside_;   // a directory outside the tree, which links in it lead to
    std::string before_;    // what it held before
};

// A call, answering its DOS error (0 for success).
struct Call {
    const char* what;
    std::function<unsigned()> run;
};

unsigned OpenError(LPCSTR path, UINT style)
{
    OFSTRUCT info{};
    const HFILE file = OpenFile(path, &info, style);
    if (file == HFILE_ERROR)
        return info.nErrCode;
    if ((style & OF_EXIST) == 0)
        _lclose(file);
    return 0;
}

unsigned PlainOpenError(LPCSTR path, UINT style)
{
    OFSTRUCT info{};
    const HFILE file = plat::OpenPlainFile(path, &info, style);
    if (file == HFILE_ERROR)
        return info.nErrCode;
    _lclose(file);
    return 0;
}

unsigned RunTimeError(int result)
{
    return result == 0 ? 0 : _doserrno_last();
}

// Every call through a link below the tree; each is refused, and none reaches outside.
const Call kThroughALink[] = {
    {"_dos_getfileattr", [] { unsigned a = 0; return _dos_getfileattr("C:\\MAIL\\LINK\\MAIL.NEW", &a); }},
    {"_dos_setfileattr", [] { return _dos_setfileattr("C:\\MAIL\\LINK\\MAIL.NEW", _A_RDONLY | _A_HIDDEN); }},
    {"OpenFile to read", [] { return OpenError("C:\\MAIL\\LINK\\X.PRF", OF_READ); }},
    {"OpenFile to write", [] { return OpenError("C:\\MAIL\\LINK\\X.PRF", OF_WRITE); }},
    {"OpenFile to create", [] { return OpenError("C:\\MAIL\\LINK\\NEW.TXT", OF_CREATE); }},
    {"OpenFile to delete", [] { return OpenError("C:\\MAIL\\LINK\\X.PRF", OF_DELETE); }},
    {"OpenPlainFile", [] { return PlainOpenError("C:\\MAIL\\LINK\\X.PRF", OF_READ); }},
    {"_dos_creat", [] { HFILE f = HFILE_ERROR; return _dos_creat("C:\\MAIL\\LINK\\MAIL.NEW", _A_RDONLY, &f); }},
    {"_mkdir", [] { return RunTimeError(_mkdir("C:\\MAIL\\LINK\\NEWDIR")); }},
    {"_rmdir", [] { return RunTimeError(_rmdir("C:\\MAIL\\LINK\\SUB")); }},
    {"_unlink", [] { return RunTimeError(_unlink("C:\\MAIL\\LINK\\MAIL.NEW")); }},
    {"_dos_findfirst", [] { find_t found{}; unsigned e = _dos_findfirst("C:\\MAIL\\LINK\\*.*", 0x13, &found); _dos_findclose(&found); return e; }},
    {"a replacement", [] { plat::Replacement r; return r.Begin("C:\\MAIL\\LINK\\X.PRF"); }},
};

TEST_F(GuardedTreeTest, NoCallGoesThroughALinkBelowTheTree)
{
    const plat::GuardedTree tree("C:\\MAIL\\");
    for (const Call& call : kThroughALink) {
        EXPECT_NE(call.run(), 0u) << call.what << " went through the link";
        EXPECT_EQ(Outside(), before_) << call.what << " reached outside the tree";
    }
}

// The tree is known by its directory, not by the spelling of a path: through drive Z:, or
// with the tree's directory in another letter case, the link leads nowhere either.
TEST_F(GuardedTreeTest, EverySpellingOfAPathThroughTheTreeIsGuarded)
{
    const plat::GuardedTree tree("c:\\mail");
    const std::string viaZ = "Z:" + DriveC() + "/MAIL/LINK/MAIL.NEW";
    for (const std::string& path : {std::string("C:\\MAIL\\LINK\\MAIL.NEW"), std::string("c:\\Mail\\link\\mail.new"), viaZ}) {
        unsigned attributes = 0;
        EXPECT_EQ(_dos_getfileattr(path.c_str(), &attributes), DOSERR_ACCESS_DENIED) << path;
        EXPECT_EQ(_dos_setfileattr(path.c_str(), _A_RDONLY), DOSERR_ACCESS_DENIED) << path;
    }
    EXPECT_EQ(Outside(), before_);
}

// A link as the last component below the tree is an entry of its own, as a search lists it:
// a file without attributes, which nothing opens.
TEST_F(GuardedTreeTest, ALinkAsTheLastComponentIsAnEntryOfItsOwn)
{
    const plat::GuardedTree tree("C:\\MAIL\\");
    unsigned attributes = 0;
    EXPECT_EQ(_dos_getfileattr("C:\\MAIL\\BOB\\FILE.LNK", &attributes), 0u);
    EXPECT_EQ(attributes, _A_ARCH) << "expected a file of its own, got " << attributes;
    EXPECT_TRUE(plat::PathExists("C:\\MAIL\\LINK")) << "a link to a directory is a name taken";
    EXPECT_EQ(OpenError("C:\\MAIL\\BOB\\FILE.LNK", OF_READ), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(OpenError("C:\\MAIL\\BOB\\FILE.LNK", OF_WRITE), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(_dos_setfileattr("C:\\MAIL\\BOB\\FILE.LNK", _A_RDONLY), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(_access("C:\\MAIL\\BOB\\FILE.LNK", 2), 0) << "the link itself is no read-only file";
    EXPECT_EQ(Outside(), before_);
}

// Without a tree the links are followed, as a Windows program on Wine finds them.
TEST_F(GuardedTreeTest, OutsideATreeLinksAreFollowed)
{
    unsigned attributes = 0;
    EXPECT_EQ(_dos_getfileattr("C:\\MAIL\\LINK\\MAIL.NEW", &attributes), 0u);
    EXPECT_EQ(_dos_getfileattr("C:\\MAIL\\BOB\\FILE.LNK", &attributes), 0u);
    EXPECT_EQ(attributes & _A_RDONLY, 0u);
    EXPECT_EQ(OpenError("C:\\MAIL\\LINK\\X.PRF", OF_READ), 0u);
    // A tree that ended guards nothing more.
    {
        const plat::GuardedTree tree("C:\\MAIL\\");
    }
    EXPECT_EQ(OpenError("C:\\MAIL\\LINK\\X.PRF", OF_READ), 0u);
}

// A FIFO under a file's name is no file: nothing that makes or protects a file takes it,
// and no call waits for a writer at its other end.
TEST_F(GuardedTreeTest, AFifoIsNoFileToMakeOrProtect)
{
    const std::string fifo = DriveC() + "/MAIL/BOB/MAIL.NEW";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (bool guarded : {false, true}) {
        const plat::GuardedTree tree(guarded ? "C:\\MAIL\\" : "");
        const char* path = "C:\\MAIL\\BOB\\MAIL.NEW";
        HFILE file = HFILE_ERROR;
        EXPECT_EQ(_dos_creat(path, _A_RDONLY | _A_HIDDEN, &file), DOSERR_ACCESS_DENIED) << guarded;
        EXPECT_EQ(OpenError(path, OF_CREATE), DOSERR_ACCESS_DENIED) << guarded;
        EXPECT_EQ(_dos_setfileattr(path, _A_RDONLY), DOSERR_ACCESS_DENIED) << guarded;
        unsigned attributes = 0;
        EXPECT_EQ(_dos_getfileattr(path, &attributes), 0u);
        EXPECT_EQ(attributes, _A_ARCH);
        struct stat status {};
        ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0644u) << "the FIFO's mode changed";
    }
}

}
