// OpenFile and the _l and _dos_ file calls, with DOS's read-only rules enforced even
// for root.
#include <fcntl.h>

#include <cstring>

#include "dos_fixture.h"

namespace {

// Exercises the DOS-style file calls and checks both their answers and the state they leave on the
// host. A fresh ten-byte DATA.TXT is there for each test, reached by DOS path through the calls
// and by host path for checking. Errors arrive in three ways: OpenFile puts them in the record's
// nErrCode, the _dos_ calls return them, and calls that return -1 leave them for _doserrno_last,
// which is read before another call can replace it. The read-only and link tests also confirm that
// a refused call changed nothing.
class FileTest : public DosFixture {
protected:
    void SetUp() override
    {
        // The base class sets the prefix that DriveC needs, so it runs before the file is written.
        DosFixture::SetUp();
        host_ = DriveC() + "/DATA.TXT";
        WriteHostFile(host_, "0123456789");
    }

    std::string host_;   // C:\DATA.TXT, ten bytes
};

TEST_F(FileTest, CreateWriteReadBack)
{
    OFSTRUCT info;
    // Filling the record with 0x55 shows that OpenFile itself wrote the path and the zero error
    // code checked below.
    std::memset(&info, 0x55, sizeof info);
    HFILE file = OpenFile("c:\\windows\\..\\NEW.TXT", &info, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR) << "error " << info.nErrCode;
    EXPECT_GE(file, 5) << "handles start above the DOS devices";
    // The recorded path is the resolved one: the step into windows and back is gone and the drive
    // letter is upper case.
    EXPECT_STREQ(info.szPathName, "C:\\NEW.TXT");
    EXPECT_EQ(info.nErrCode, 0);
    EXPECT_EQ(_lwrite(file, "hello", 5), 5u);
    EXPECT_EQ(_lclose(file), 0);
    // Opened in lower case after being created in upper case, so the lookup has to ignore case
    // even where the host file system does not.
    file = OpenFile("C:\\new.txt", &info, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[16] = {};
    // Sixteen bytes are asked for and five arrive: a short read at the end of the file is no
    // error. The zeroed buffer supplies the terminator for the string comparison.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0u) << "at the end";
    EXPECT_EQ(_filelength(file), 5);
    EXPECT_EQ(_lclose(file), 0);
}

// The error is compared in successful rows too, where it must be 0.
struct OpenCase {
    const char* path;
    UINT style;
    bool succeeds;
    WORD error;   // nErrCode when it fails
};

TEST_F(FileTest, OpenStylesAndTheirErrors)
{
    std::filesystem::create_directories(DriveC() + "/DIR");
    // A missing last name gives 2, while a missing directory or drive gives 3, for creating as
    // well as for opening. A directory in place of a file gives 5 even when creation is asked for.
    const OpenCase cases[] = {
        {"C:\\DATA.TXT", OF_READ, true, 0},
        {"C:\\DATA.TXT", OF_READWRITE, true, 0},
        {"C:\\NONE.TXT", OF_READ, false, 2},
        {"C:\\NODIR\\NONE.TXT", OF_READ, false, 3},
        {"C:\\NODIR\\NONE.TXT", OF_CREATE | OF_WRITE, false, 3},
        {"C:\\DIR", OF_READ, false, 5},   // a directory is no file
        {"C:\\DIR", OF_CREATE | OF_WRITE, false, 5},
        {"X:\\DATA.TXT", OF_READ, false, 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const OpenCase& c = cases[i];
        OFSTRUCT info{};
        HFILE file = OpenFile(c.path, &info, c.style);
        EXPECT_EQ(file != HFILE_ERROR, c.succeeds) << "case " << i << " (" << c.path << ")";
        if (file != HFILE_ERROR)
            _lclose(file);
        EXPECT_EQ(info.nErrCode, c.error) << "case " << i << " (" << c.path << "): expected error "
                                          << c.error << ", got " << info.nErrCode;
    }
}

TEST_F(FileTest, ExistDeleteAndReopen)
{
    OFSTRUCT info{};
    HFILE exists = OpenFile("C:\\data.txt", &info, OF_EXIST);
    EXPECT_GT(exists, 0);
    // The recorded path keeps the letter case of the request, data.txt, not that of the file on
    // disk.
    EXPECT_STREQ(info.szPathName, "C:\\data.txt");
    EXPECT_EQ(OpenFile("C:\\NONE.TXT", &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, 2);

    // OF_REOPEN takes the path from the record, whatever the argument says.
    ASSERT_GT(OpenFile("C:\\DATA.TXT", &info, OF_EXIST), 0);
    // The null path proves that the name comes from the record, which the OF_EXIST call just
    // before has filled in again after the failed lookup of NONE.TXT.
    HFILE file = OpenFile(nullptr, &info, OF_REOPEN | OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[4] = {};
    EXPECT_EQ(_lread(file, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "012");
    _lclose(file);

    // A successful delete answers with a positive value although no file is left to use. Repeating
    // it gives error 2.
    EXPECT_GT(OpenFile("C:\\DATA.TXT", &info, OF_DELETE), 0);
    EXPECT_NE(access(host_.c_str(), F_OK), 0) << "OF_DELETE left the file";
    EXPECT_EQ(OpenFile("C:\\DATA.TXT", &info, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, 2);
}

TEST_F(FileTest, SeekTruncateAndLength)
{
    HFILE file = _lopen("C:\\DATA.TXT", OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    // The rows share one handle and run in order: 4 from the start, then 2 further on gives 6,
    // then 1 before the end of ten bytes gives 9. A target before the start and the unknown origin
    // 7 both give -1.
    const struct {
        LONG offset;
        int origin;
        LONG expected;
    } seeks[] = {
        {4, 0, 4},
        {2, 1, 6},
        {-1, 2, 9},
        {0, 2, 10},
        {-20, 0, -1},
        {0, 7, -1},
    };
    for (size_t i = 0; i < std::size(seeks); ++i) {
        LONG got = _llseek(file, seeks[i].offset, seeks[i].origin);
        EXPECT_EQ(got, seeks[i].expected) << "seek " << i << ": expected " << seeks[i].expected << ", got " << got;
    }
    // A write of no bytes cuts the file where it stands, as DOS does.
    ASSERT_EQ(_llseek(file, 3, 0), 3);
    // The position is 3, so the length becomes 3 and "012" is left. The length is read through the
    // still open handle, the content from the host after closing.
    EXPECT_EQ(_lwrite(file, "", 0), 0u);
    EXPECT_EQ(_filelength(file), 3);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadHostFile(host_), "012");
    // A handle must stop being valid once closed, since the host may reuse its descriptor number
    // for another file.
    EXPECT_EQ(_lclose(file), HFILE_ERROR) << "a closed handle closed again";
    EXPECT_EQ(_lclose(1), HFILE_ERROR) << "the standard descriptors are not the layer's";
}

TEST_F(FileTest, CreateCallsAndTheirAttributes)
{
    HFILE file = HFILE_ERROR;
    // Error 80 says that the file exists. The handle variable must keep its starting value, so a
    // caller cannot mistake it for an open file.
    EXPECT_EQ(_dos_creatnew("C:\\DATA.TXT", 0, &file), 80u);
    EXPECT_EQ(file, HFILE_ERROR);
    ASSERT_EQ(_dos_creatnew("C:\\FRESH.TXT", _A_RDONLY, &file), 0u);
    // Read-only governs later opens, not the handle that creation returns; otherwise a new
    // read-only file could never be filled.
    EXPECT_EQ(_lwrite(file, "ab", 2), 2u) << "the handle of a new read-only file is writable";
    _lclose(file);
    unsigned attributes = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\FRESH.TXT", &attributes), 0u);
    // The mask leaves other reported bits, such as archive, out of this check.
    EXPECT_EQ(attributes & _A_RDONLY, _A_RDONLY);

    ASSERT_EQ(_dos_creat("C:\\DATA.TXT", 0, &file), 0u);
    _lclose(file);
    EXPECT_EQ(ReadHostFile(host_), "") << "_dos_creat truncates";

    file = _lcreat("C:\\LCREAT.TXT", 1);   // 1: read-only, a number rather than a mask
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    ASSERT_EQ(_dos_getfileattr("C:\\LCREAT.TXT", &attributes), 0u);
    // Compared without a mask here, so hidden and system must be clear and archive must be
    // reported.
    EXPECT_EQ(attributes, unsigned(_A_RDONLY | _A_ARCH));
    // The attribute numbers of _lcreat run from 0 to 3, so 4 is refused.
    EXPECT_EQ(_lcreat("C:\\BAD.TXT", 4), HFILE_ERROR);
}

// Every call that would change a read-only file fails with DOS error 5 and leaves it
// as it was; as root too, whom the mode bits alone would not stop.
TEST_F(FileTest, ReadOnlyIsEnforcedForEveryone)
{
    ASSERT_EQ(_dos_setfileattr("C:\\DATA.TXT", _A_RDONLY), 0u);
    // These four styles would write, truncate or delete. None may return a handle, and each must
    // report error 5.
    const struct {
        const char* name;
        UINT style;
    } opens[] = {
        {"OF_WRITE", OF_WRITE},
        {"OF_READWRITE", OF_READWRITE},
        {"OF_CREATE", OF_CREATE | OF_WRITE},
        {"OF_DELETE", OF_DELETE},
    };
    for (const auto& open : opens) {
        OFSTRUCT info{};
        HFILE file = OpenFile("C:\\DATA.TXT", &info, open.style);
        EXPECT_EQ(file, HFILE_ERROR) << open.name << " on a read-only file";
        EXPECT_EQ(info.nErrCode, 5) << open.name << ": expected error 5, got " << info.nErrCode;
        if (file != HFILE_ERROR)
            _lclose(file);
    }
    HFILE file = HFILE_ERROR;
    // The same refusal through the other calls, each with its own way of reporting: a returned 5,
    // HFILE_ERROR, or -1 with the error in _doserrno_last.
    EXPECT_EQ(_dos_creat("C:\\DATA.TXT", 0, &file), 5u);
    EXPECT_EQ(_lcreat("C:\\DATA.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(_lopen("C:\\DATA.TXT", OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(_unlink("C:\\DATA.TXT"), -1);
    EXPECT_EQ(_doserrno_last(), 5u);
    // Mode 2 asks for write access and mode 4 for read access, so the same file fails the first
    // and passes the second.
    EXPECT_EQ(_access("C:\\DATA.TXT", 2), -1);
    EXPECT_EQ(_doserrno_last(), 5u);
    EXPECT_EQ(_access("C:\\DATA.TXT", 4), 0);
    EXPECT_EQ(ReadHostFile(host_), "0123456789");

    OFSTRUCT info{};
    file = OpenFile("C:\\DATA.TXT", &info, OF_READ);
    EXPECT_NE(file, HFILE_ERROR) << "reading a read-only file is allowed";
    _lclose(file);
    // After the attribute is cleared, the _unlink that failed above succeeds, which shows that
    // read-only alone had stopped it.
    ASSERT_EQ(_dos_setfileattr("C:\\DATA.TXT", _A_NORMAL), 0u);
    EXPECT_EQ(_unlink("C:\\DATA.TXT"), 0);
}

TEST_F(FileTest, DirectoryCallsReportDosErrors)
{
    EXPECT_EQ(_mkdir("C:\\NEWDIR"), 0);
    // An existing directory gives error 5, not the 80 of _dos_creatnew; a missing parent gives 3.
    EXPECT_EQ(_mkdir("C:\\NEWDIR"), -1);
    EXPECT_EQ(_doserrno_last(), 5u);
    EXPECT_EQ(_mkdir("C:\\NODIR\\SUB"), -1);
    EXPECT_EQ(_doserrno_last(), 3u);
    // The file makes the directory non-empty, so _rmdir must refuse until _unlink has removed it
    // further down.
    WriteHostFile(DriveC() + "/NEWDIR/F", "x");
    EXPECT_EQ(_rmdir("C:\\newdir"), -1) << "a directory that is not empty";
    EXPECT_EQ(_doserrno_last(), 5u);
    EXPECT_EQ(_unlink("C:\\NEWDIR"), -1) << "_unlink of a directory";
    EXPECT_EQ(_doserrno_last(), 5u);
    EXPECT_EQ(_unlink("C:\\NEWDIR\\F"), 0);
    EXPECT_EQ(_unlink("C:\\NEWDIR\\F"), -1);
    EXPECT_EQ(_doserrno_last(), 2u);
    EXPECT_EQ(_rmdir("C:\\NEWDIR"), 0);
    // For a missing directory _rmdir reports 3, whereas _access on the same name below reports 2.
    EXPECT_EQ(_rmdir("C:\\NEWDIR"), -1);
    EXPECT_EQ(_doserrno_last(), 3u);
    EXPECT_EQ(_rmdir("C:\\"), -1) << "a drive's root";
    EXPECT_EQ(_access("C:\\NEWDIR", 0), -1);
    EXPECT_EQ(_doserrno_last(), 2u);
}

// A file made in a directory that others may write (a user's mailbox holds the new-mail
// marker) is never made through a symbolic link: a link planted under the file's name
// would otherwise have the caller truncate, and make read-only, a file anywhere on the
// host, or make one where the link points.
TEST_F(FileTest, CreateNeverGoesThroughALink)
{
    // Both names lie outside the C: drive. One exists, so truncation or a mode change would show;
    // the other does not, so a file created through the link would show.
    const std::string target = root_ + "/outside.txt";
    const std::string absent = root_ + "/absent.txt";
    WriteHostFile(target, "keep");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(symlink(target.c_str(), (DriveC() + "/MAIL.NEW").c_str()), 0);
    ASSERT_EQ(symlink(absent.c_str(), (DriveC() + "/DANGLING").c_str()), 0);
    const struct {
        const char* path;
        bool fresh;   // _dos_creatnew rather than _dos_creat
        unsigned error;
    } cases[] = {
        {"C:\\MAIL.NEW", false, 5},   // a link to a file
        {"C:\\DANGLING", false, 5},   // a link to nothing yet
        {"C:\\MAIL.NEW", true, 80},   // a link is an entry that exists
        {"C:\\DANGLING", true, 80},
    };
    for (const auto& c : cases) {
        HFILE file = HFILE_ERROR;
        // Read-only and hidden are asked for so that a call which followed the link would also
        // alter the target's mode, which is checked after the loops.
        unsigned got = c.fresh ? _dos_creatnew(c.path, _A_RDONLY | _A_HIDDEN, &file)
                               : _dos_creat(c.path, _A_RDONLY | _A_HIDDEN, &file);
        EXPECT_EQ(got, c.error) << c.path << (c.fresh ? " (new)" : "") << ": expected " << c.error << ", got " << got;
        EXPECT_EQ(file, HFILE_ERROR) << c.path;
        if (file != HFILE_ERROR)
            _lclose(file);
    }
    // OpenFile's create goes the same way, for both kinds of link.
    for (const char* path : {"C:\\MAIL.NEW", "C:\\DANGLING"}) {
        // A fresh record for each path keeps the error of the first from standing in for that of
        // the second.
        OFSTRUCT info{};
        HFILE file = OpenFile(path, &info, OF_CREATE | OF_WRITE);
        EXPECT_EQ(file, HFILE_ERROR) << path << ": OpenFile(OF_CREATE) went through the link";
        EXPECT_EQ(info.nErrCode, 5u) << path << ": expected 5, got " << info.nErrCode;
        if (file != HFILE_ERROR)
            _lclose(file);
    }
    EXPECT_EQ(ReadHostFile(target), "keep") << "the link's target was truncated";
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "the link's target changed its mode";
    // lstat looks at the name itself without following links, so it must fail unless some entry
    // was made there. The link's own name is not tested, since the link is expected to remain.
    EXPECT_NE(lstat(absent.c_str(), &info), 0) << "a file was made where a dangling link points";
}

TEST_F(FileTest, UnlinkRemovesALinkNotItsTarget)
{
    ASSERT_EQ(symlink(host_.c_str(), (DriveC() + "/LINK").c_str()), 0);
    // With the target read-only, removing the link succeeds only if _unlink does not apply the
    // target's attribute to the link.
    ASSERT_EQ(_dos_setfileattr("C:\\DATA.TXT", _A_RDONLY), 0u);
    EXPECT_EQ(_unlink("C:\\LINK"), 0);
    // The target must still have its ten bytes after the link is gone.
    EXPECT_EQ(ReadHostFile(host_), "0123456789");
}

}
