// OpenFile for regular files reached without a link: what it opens and what it refuses.
#include <fcntl.h>

#include "dos_fixture.h"
#include "platform/dos/plain_file.h"

namespace {

// Puts a regular file, a read-only one, a link, a directory and a FIFO on drive C: and checks
// which of them plat::OpenPlainFile opens and which error it reports for the rest. A table drives
// these cases, and one last open reads the file back to show that the handle is an ordinary
// readable one.
class PlainFile : public DosFixture {};

TEST_F(PlainFile, OpensOnlyRegularFilesReachedWithoutALink)
{
    std::filesystem::create_directories(DriveC() + "/DIR");
    WriteHostFile(DriveC() + "/FILE.TXT", "plain");
    WriteHostFile(DriveC() + "/RO.TXT", "read-only");
    ASSERT_EQ(_dos_setfileattr("C:\\RO.TXT", _A_RDONLY), 0u);
    ASSERT_EQ(symlink((DriveC() + "/FILE.TXT").c_str(), (DriveC() + "/LINK.TXT").c_str()), 0);
    // Nothing opens the write end, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((DriveC() + "/PIPE").c_str(), 0600), 0);
    struct Case {
        const char* path;
        UINT style;
        WORD error;   // 0: opened
        const char* why;
    } const cases[] = {
        {"C:\\FILE.TXT", OF_READ, 0, "a regular file"},
        {"c:/file.txt", OF_EXIST, 0, "found as every DOS path is"},
        {"C:\\FILE.TXT", OF_READWRITE, 0, "for writing"},
        {"C:\\RO.TXT", OF_READ, 0, "read-only, for reading"},
        {"C:\\RO.TXT", OF_WRITE, DOSERR_ACCESS_DENIED, "read-only, for writing"},
        {"C:\\LINK.TXT", OF_READ, DOSERR_ACCESS_DENIED, "a link"},
        {"C:\\LINK.TXT", OF_EXIST, DOSERR_ACCESS_DENIED, "a link, only asked for"},
        {"C:\\DIR", OF_READ, DOSERR_ACCESS_DENIED, "a directory"},
        {"C:\\PIPE", OF_READ, DOSERR_ACCESS_DENIED, "a FIFO, opened without waiting for a writer"},
        {"C:\\NONE.TXT", OF_READ, DOSERR_FILE_NOT_FOUND, "missing"},
    };
    for (const Case& c : cases) {
        OFSTRUCT info{};
        const HFILE file = plat::OpenPlainFile(c.path, &info, c.style);
        if (c.error == 0) {
            EXPECT_NE(file, HFILE_ERROR) << c.why << ": error " << info.nErrCode;
        } else {
            EXPECT_EQ(file, HFILE_ERROR) << c.why;
            EXPECT_EQ(info.nErrCode, c.error) << c.why;
        }
        // OF_EXIST only asks whether the file can be opened and leaves the handle closed, so
        // closing it again could hit an unrelated descriptor.
        if (file != HFILE_ERROR && (c.style & OF_EXIST) == 0)
            _lclose(file);
    }
    OFSTRUCT info{};
    const HFILE file = plat::OpenPlainFile("C:\\FILE.TXT", &info, OF_READ);
    // Zeroed, so the five bytes read below end in a terminator and compare as a string.
    char text[8] = "";
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lread(file, text, 5), 5u);
    EXPECT_STREQ(text, "plain");
    EXPECT_EQ(fcntl(file, F_GETFL) & O_NONBLOCK, 0) << "the descriptor was left non-blocking";
    _lclose(file);
}

}
