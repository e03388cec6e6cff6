// Writes change only the lines they must; refused writes and read-only files change
// nothing; the cache sees writes and changes by hand.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos/guarded_tree.h"
#include "platform/profile/profile_host.h"
#include "support/second_user.h"
#include "profile_fixture.h"

namespace {

using plat::ProfileWriteError;
using plat::profile::ReadProfileString;
using plat::profile::WriteProfileEntry;

// A store with mixed line ends, a comment before the first section and blank lines.
const char kBase[] =
    "; settings\r\n"
    "[Mail]\r\n"
    "Name = Alice\r\n"
    "Dup=1\r\n"
    "\r\n"
    "[Other]\n"
    "x=1\r\n"
    "\r\n"
    "\r\n";

// One call of WriteProfileEntry on a file whose bytes are known. A null `key` deletes the whole
// section, a null `value` deletes the key, and a null `after` demands that the file keep every
// byte it had.
struct EditCase {
    const char* comment;
    const char* before;   // null: kBase
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// The names are matched without regard to case and to blanks around them, and an update keeps the
// spelling that is in the file. A replaced line keeps its own end, while a line that the writer
// adds ends in CR LF: "[ A ]\n" with k=v becomes "[ A ]\nk=v\r\n". New=v in kBase goes after Dup=1
// and before the blank line, so the gap ahead of [Other] stays a gap.
const EditCase kEditCases[] = {
    {"set an existing key, its blanks kept", nullptr, "Mail", "Name", "Bob",
     "; settings\r\n[Mail]\r\nName = Bob\r\nDup=1\r\n\r\n[Other]\nx=1\r\n\r\n\r\n"},
    {"names differing in case update the existing spelling", nullptr, "MAIL", "nAME", "Bob",
     "; settings\r\n[Mail]\r\nName = Bob\r\nDup=1\r\n\r\n[Other]\nx=1\r\n\r\n\r\n"},
    {"a new key goes after the last non-blank line", nullptr, "mail", "New", "v",
     "; settings\r\n[Mail]\r\nName = Alice\r\nDup=1\r\nNew=v\r\n\r\n[Other]\nx=1\r\n\r\n\r\n"},
    {"a new key in the last section, before its blank lines", nullptr, "Other", "y", "2",
     "; settings\r\n[Mail]\r\nName = Alice\r\nDup=1\r\n\r\n[Other]\nx=1\r\ny=2\r\n\r\n\r\n"},
    {"a new section at the end", nullptr, " Fresh ", " k ", "v",
     "; settings\r\n[Mail]\r\nName = Alice\r\nDup=1\r\n\r\n[Other]\nx=1\r\n\r\n\r\n"
     "[Fresh]\r\nk=v\r\n"},
    {"delete a key", nullptr, "Mail", "name", nullptr,
     "; settings\r\n[Mail]\r\nDup=1\r\n\r\n[Other]\nx=1\r\n\r\n\r\n"},
    {"delete a section up to the next header", nullptr, "MAIL", nullptr, nullptr,
     "; settings\r\n[Other]\nx=1\r\n\r\n\r\n"},
    {"delete the last section", nullptr, "other", nullptr, nullptr,
     "; settings\r\n[Mail]\r\nName = Alice\r\nDup=1\r\n\r\n"},
    {"delete a missing key: nothing changes", nullptr, "Mail", "Nope", nullptr, nullptr},
    {"delete a missing section: nothing changes", nullptr, "Nope", nullptr, nullptr, nullptr},
    {"the same value again: nothing changes", nullptr, "Mail", "Dup", "1", nullptr},
    {"a last line without an end gets one", "[A]\r\nk=1", "A", "j", "2",
     "[A]\r\nk=1\r\nj=2\r\n"},
    {"a new section after a last line without an end", "[A]\r\nk=1", "B", "j", "2",
     "[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},
    {"an empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"only the first of two sections of a name changes", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "a",
     "k", "3", "[A]\r\nk=3\r\n[a]\r\nk=2\r\n"},
    {"only the first of two sections of a name is deleted", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "a",
     nullptr, nullptr, "[a]\r\nk=2\r\n"},
    {"a deleted key takes its duplicates along", "[A]\r\nk=1\r\nK=2\r\nj=3\r\n", "A", "k",
     nullptr, "[A]\r\nj=3\r\n"},
    {"a comment counts as a non-blank line", "[A]\r\nk=1\r\n;note\r\n\r\n[B]\r\n", "A", "j", "2",
     "[A]\r\nk=1\r\n;note\r\nj=2\r\n\r\n[B]\r\n"},
    {"blanks around the key and after = stay", "[A]\r\n  Key  =  old  \r\n", "A", "KEY", "new",
     "[A]\r\n  Key  =  new\r\n"},
    {"an empty value is filled in place", "[A]\r\nk= \r\n", "A", "k", "v", "[A]\r\nk= v\r\n"},
    // A value that begins with blanks follows "=" as given: the old line's blanks after "="
    // go, rather than add to the new ones.
    {"leading blanks replace the old ones", "[A]\r\ng=  padded  \r\n", "A", "g", "  x", "[A]\r\ng=  x\r\n"},
    {"leading blanks where the old value had none", "[A]\r\nk=old\r\n", "A", "k", "  x", "[A]\r\nk=  x\r\n"},
    {"a leading blank into an empty value of one blank", "[A]\r\nk= \r\n", "A", "k", " v", "[A]\r\nk= v\r\n"},
    {"a leading tab; the blanks before = stay", "[A]\r\n  Key  =  old\r\n", "A", "key", "\tx",
     "[A]\r\n  Key  =\tx\r\n"},
    {"the same blanks and value again: nothing changes", "[A]\r\ng=  x\r\n", "A", "g", "  x", nullptr},
    {"fewer leading blanks than the line has", "[A]\r\ng=   x\r\n", "A", "g", " x", "[A]\r\ng= x\r\n"},
    {"a header with blanks keeps its spelling", "[ A ]\n", "a", "k", "v", "[ A ]\nk=v\r\n"},
    {"a CR-only file keeps its line ends", "[A]\rk=1\r", "A", "k", "2", "[A]\rk=2\r"},
    {"a key first in an empty section goes after the header", "[A]\r\n\r\n[B]\r\n", "A", "k",
     "v", "[A]\r\nk=v\r\n\r\n[B]\r\n"},
    {"a value holding = and quotes is written as given", "[A]\r\n", "A", "k", "\"a=b\"",
     "[A]\r\nk=\"a=b\"\r\n"},
    // A leading byte-order mark is read as nothing and stays where it is.
    {"a byte-order mark stays before a changed first section", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "a", "K", "2",
     "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
    {"a byte-order mark stays when the first section goes", "\xEF\xBB\xBF[A]\r\nk=1\r\n[B]\r\nj=2\r\n", "A",
     nullptr, nullptr, "\xEF\xBB\xBF[B]\r\nj=2\r\n"},
    {"a file of a byte-order mark alone takes its first section after it", "\xEF\xBB\xBF", "S", "k", "v",
     "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
};

class ProfileWriteTest : public ProfileTest {};

TEST_F(ProfileWriteTest, WritesChangeOnlyTheLinesTheyMust)
{
    // One path serves every row, and each row writes its own start content first, so no row
    // depends on the result of the one before it.
    const std::string path = Host("store.ini");
    for (size_t i = 0; i < std::size(kEditCases); ++i) {
        const EditCase& c = kEditCases[i];
        const std::string before = c.before ? c.before : kBase;
        // A row without `after` is compared with its own start content, which is how the "nothing
        // changes" rows are checked byte for byte.
        const std::string after = c.after ? c.after : before;
        Put(path, before);
        const ProfileWriteError error = WriteProfileEntry(path, c.section, c.key, c.value);
        // A write that finds nothing to do is a success too: deleting a missing key gives None,
        // just as a real change does.
        EXPECT_EQ(error, ProfileWriteError::None) << "case " << i << " (" << c.comment << ")";
        // The whole file is compared, not just the edited line, so a changed line end or a lost
        // blank line elsewhere also fails the row.
        const std::string got = Get(path);
        EXPECT_EQ(got, after) << "case " << i << " (" << c.comment << "): expected "
                              << Shown(after) << ", got " << Shown(got);
    }
}

// What a read gives back of a value written with blanks around it: Windows trims the blanks
// of every value it reads, so they come back only inside quotes. Written over a line whose
// value had blanks of its own, the value reads the same, and its line is the one line of
// the key.
TEST_F(ProfileWriteTest, BlanksAroundAWrittenValueReadAsWindowsReadsThem)
{
    struct Case {
        const char* before;
        // Its first character decides what becomes of the old blanks after "=". Over "k=  padded
        // ", the value "x  " begins with no blank, so the two old ones stay and the line is "k=  x
        // "; the value "  x" brings its own, and the line is "k=  x", not four blanks and an x.
        const char* written;
        const char* line;   // the key's line afterwards, without its end
        // The value after the outer blanks and then one pair of quotes have gone: "\"  x \"" comes
        // back as the four characters between the quotes, and a lone tab as an empty string.
        const char* read;
    } const cases[] = {
        {"", "  x", "k=  x", "x"},
        {"[A]\r\nk=  padded  \r\n", "  x", "k=  x", "x"},
        {"[A]\r\nk=  padded  \r\n", "x  ", "k=  x  ", "x"},   // the line's own blanks stay
        {"[A]\r\nk=  padded  \r\n", "\"  x \"", "k=  \"  x \"", "  x "},
        {"[A]\r\nk=old\r\n", "\t", "k=\t", ""},
    };
    const std::string path = Host("store.ini");
    for (const Case& c : cases) {
        // The first row starts from an empty file, where the write must add the header itself. The
        // other rows already have it, so all of them end with the same first line.
        Put(path, c.before);
        ASSERT_EQ(WriteProfileEntry(path, "A", "k", c.written), ProfileWriteError::None) << Shown(c.written);
        char value[64];
        // The fill leaves no zero byte in the buffer, so the string compared below ends where the
        // read put its terminator and not at a zero that happened to be there.
        std::memset(value, '#', sizeof value);
        const int count = ReadProfileString(path, "A", "k", "<none>", value, sizeof value);
        EXPECT_STREQ(value, c.read) << "written " << Shown(c.written) << " over " << Shown(c.before);
        // The count leaves out the terminator: 1 for "x", 4 for "  x " and 0 for the tab.
        EXPECT_EQ(count, static_cast<int>(std::strlen(c.read)));
        // Header and one key line are the entire file. A second line for the key, added instead of
        // replacing the old one, would fail here even if the read found the right value.
        const std::string expected = std::string("[A]\r\n") + c.line + "\r\n";
        EXPECT_EQ(Get(path), expected) << "written " << Shown(c.written) << " over " << Shown(c.before)
                                       << ": expected " << Shown(expected) << ", got " << Shown(Get(path));
    }
}

TEST_F(ProfileWriteTest, WriteCreatesAMissingFile)
{
    // The file is missing but its directory exists; the write then makes file, section and key in
    // one call.
    const std::string path = Host("new.ini");
    ASSERT_EQ(WriteProfileEntry(path, "S", "k", "v"), ProfileWriteError::None);
    EXPECT_EQ(Get(path), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileWriteTest, DeletingFromAMissingFileMakesNoFile)
{
    // Both kinds of delete are tried, the key and then the whole section. With no file there is
    // nothing to remove, which counts as success and must not create an empty file on the way.
    const std::string path = Host("absent.ini");
    EXPECT_EQ(WriteProfileEntry(path, "S", "k", nullptr), ProfileWriteError::None);
    EXPECT_EQ(WriteProfileEntry(path, "S", nullptr, nullptr), ProfileWriteError::None);
    EXPECT_FALSE(std::filesystem::exists(path)) << "expected no file to be made";
}

// A first write that cannot be completed (here: the file size limit) leaves no empty
// file behind: the file stays missing, as it was.
TEST_F(ProfileWriteTest, FailedFirstWriteLeavesNoFile)
{
    const std::string path = Host("full.ini");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored the write call fails with an error instead, which the layer can report.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again afterwards.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The finished file would take 73 bytes: 5 for "[S]\r\n", 2 for "k=", 64 for the value and 2
    // for the line end. That is well over the limit of 16, so the write cannot be completed.
    const std::string value(64, 'v');
    const ProfileWriteError result = WriteProfileEntry(path, "S", "k", value.c_str());
    // Limit and signal handling are put back before the first expectation. The limit holds for the
    // whole process, so a failure message sent to a log file could run into it as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(result, ProfileWriteError::IoError);
    EXPECT_FALSE(std::filesystem::exists(path)) << "expected no file after the failed write";
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        const std::string name = entry.path().filename().string();
        // The search is for the store's name anywhere in an entry's name, so a temporary file that
        // adds something before or after "full.ini" is found too.
        EXPECT_EQ(name.find("full.ini"), std::string::npos) << "expected no temporary file, got " << name;
    }
}

TEST_F(ProfileWriteTest, WriteIntoAMissingDirectoryFails)
{
    // A missing file is made, but missing directories are not: neither "no" nor "no/such" exists
    // here, and the result is NoFile rather than a new tree.
    EXPECT_EQ(WriteProfileEntry(Host("no/such/dir.ini"), "S", "k", "v"),
              ProfileWriteError::NoFile);
}

TEST_F(ProfileWriteTest, RefusedWritesChangeNothing)
{
    // A null `value` or `key` asks for a delete, as in EditCase. The names are checked for deletes
    // as well as for writes.
    struct RefusedCase {
        const char* section;
        const char* key;
        const char* value;
        ProfileWriteError expected;
    };
    // A line break is refused in all three strings, "]" in a section, and in a key "=" or a first
    // non-blank character of "[" or ";". Such text would be read back as something else: the value
    // starting with Eve would become three lines, the key's own, a [SYSADMIN] header and a
    // Password line.
    const RefusedCase cases[] = {
        {"Ma\nil", "k", "v", ProfileWriteError::InjectedLine},
        {"Mail\r", "k", "v", ProfileWriteError::InjectedLine},
        {"Mail", "k\n", "v", ProfileWriteError::InjectedLine},
        {"Mail", "k", "Eve\r\n[SYSADMIN]\r\nPassword=", ProfileWriteError::InjectedLine},
        {"Mail", "k", "lone\rreturn", ProfileWriteError::InjectedLine},
        {"Ma]il", "k", "v", ProfileWriteError::BadSection},
        {"Mail]", nullptr, nullptr, ProfileWriteError::BadSection},   // deletes too
        {nullptr, "k", "v", ProfileWriteError::BadSection},
        {"Mail", "k=x", "v", ProfileWriteError::BadKey},
        {"Mail", "[k", "v", ProfileWriteError::BadKey},
        {"Mail", ";k", "v", ProfileWriteError::BadKey},
        {"Mail", "  ;k", nullptr, ProfileWriteError::BadKey},   // after its blanks
        {"Mail", " [k", "v", ProfileWriteError::BadKey},
    };
    const std::string path = Host("store.ini");
    // The file is written once, before the loop, and is not put back between rows. It is compared
    // after each row, so the first row that changes it is the one named.
    Put(path, kBase);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RefusedCase& c = cases[i];
        const ProfileWriteError got = WriteProfileEntry(path, c.section, c.key, c.value);
        EXPECT_EQ(got, c.expected) << "case " << i << ": expected "
                                   << plat::DescribeProfileWriteError(c.expected) << ", got "
                                   << plat::DescribeProfileWriteError(got);
        EXPECT_EQ(Get(path), kBase) << "case " << i << ": the file changed";
    }
}

// Root passes every POSIX permission check; the layer must refuse by itself.
TEST_F(ProfileWriteTest, ReadOnlyFileRefusesEveryWriteEvenForRoot)
{
    const std::string path = Host("store.ini");
    Put(path, kBase);
    // A mode without any write bit is what the layer takes as read-only. The three calls below are
    // a set, a key delete and a section delete, since each must be refused.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(WriteProfileEntry(path, "Mail", "Name", "Bob"), ProfileWriteError::ReadOnly);
    EXPECT_EQ(WriteProfileEntry(path, "Mail", "Name", nullptr), ProfileWriteError::ReadOnly);
    EXPECT_EQ(WriteProfileEntry(path, "Mail", nullptr, nullptr), ProfileWriteError::ReadOnly);
    EXPECT_EQ(Get(path), kBase);
    // The same write that was refused above must now pass, which shows that the mode alone caused
    // the refusal and that no refusal is remembered.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(WriteProfileEntry(path, "Mail", "Name", "Bob"), ProfileWriteError::None)
        << "expected the write to pass once the file is writable again";
}

TEST_F(ProfileWriteTest, ReplacementKeepsModeAndDosAttributes)
{
    // Mode and extended attributes belong to the inode, so a copy that takes the store's place has
    // them only if the writer carries them over.
    const std::string path = Host("store.ini");
    Put(path, kBase);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // Some file systems take no user attributes. The outcome is kept so that the test still checks
    // the mode there and leaves out only the attribute. The length 3 stores "0x2" without its
    // terminator.
    const bool xattrs = setxattr(path.c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
    ASSERT_EQ(WriteProfileEntry(path, "Mail", "Name", "Bob"), ProfileWriteError::None);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits with setuid,
    // setgid and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "expected mode 0640, got " << std::oct
                                             << (status.st_mode & 07777);
    if (xattrs) {
        char value[16] = {};
        const ssize_t size = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
        // getxattr adds no terminator and returns -1 on failure. The size is therefore used as the
        // length, and a failure becomes an empty string, which does not match.
        EXPECT_EQ(std::string(value, size > 0 ? size : 0), "0x2");
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "expected no temporary file left beside the store";
}

TEST_F(ProfileWriteTest, SymbolicLinkStaysAndItsFileChanges)
{
    const std::string real = Host("real.ini");
    const std::string link = Host("link.ini");
    Put(real, "[A]\r\nk=1\r\n");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // Renaming a new file onto the link's own name would turn the link into a plain file and leave
    // real.ini at k=1. The write has to reach the file that the link names.
    ASSERT_EQ(WriteProfileEntry(link, "A", "k", "2"), ProfileWriteError::None);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Get(real), "[A]\r\nk=2\r\n");
}

// The owner of a read-only, hidden file who writes through it (the store of a root that an
// ordinary user keeps for himself): the copy takes the hidden bit before it loses its write
// bits, which its owner needs to set it, so the file stays hidden. Written by a second Unix
// user, whom the write bits stop where they do not stop root.
TEST_F(ProfileWriteTest, AnOwnerWritingThroughKeepsTheHiddenBit)
{
    // A non-empty string is the reason why no second user can be had, and the test is then skipped
    // with it.
    if (const std::string why = testing_support::SecondUnixUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    testing_support::SecondUnixUser user;
    ASSERT_TRUE(user.Add("vlmprof")) << "useradd " << user.Name();
    const std::string directory = Host("root");
    std::filesystem::create_directories(directory);
    const std::string path = directory + "/store.ini";
    Put(path, kBase);
    // The attribute is set while the file still has its write bits, before the chown and the chmod
    // below.
    if (setxattr(path.c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    // The child needs the directories as well as the file: making a copy beside the store and
    // renaming it takes write permission on the directory, not on the store.
    for (const std::string& owned : {root_, directory, path})
        ASSERT_EQ(chown(owned.c_str(), user.Uid(), user.Gid()), 0) << owned;
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The change of user happens in a child because it cannot be undone there. The parent keeps
    // its rights for the checks that follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it. The status 100 keeps a failed switch apart from the success value expected below.
        if (setgid(user.Gid()) != 0 || setuid(user.Uid()) != 0)
            _exit(100);
        const plat::ProfileKeyChange change{"Name", "Bob"};
        // WriteThrough is what lets a write pass on a file of mode 0444; the default rules answer
        // ReadOnly, as the test for root shows.
        const plat::ProfileWriteRules rules{plat::ProfileLinks::Refuse, plat::ProfileReadOnly::WriteThrough,
                                            plat::ProfileContent::SettingsOnly};
        // The error value travels to the parent as the exit status. _exit skips the exit handlers
        // and buffered output that the child inherited from the test program.
        _exit(static_cast<int>(plat::profile::WriteProfileEntries(path, "Mail", &change, 1, rules)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), static_cast<int>(ProfileWriteError::None)) << "the write failed";
    EXPECT_NE(Get(path).find("Name = Bob"), std::string::npos);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // The write bits must be gone again after the write: the store ends as read-only as it began,
    // with its new content.
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(after.st_uid, user.Uid());
    char value[16] = {};
    const ssize_t size = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    EXPECT_EQ(std::string(value, size > 0 ? static_cast<size_t>(size) : 0), "0x2") << "the hidden bit went";
}

// Below a guarded tree a profile file is neither read nor written through a link on the way
// (a mailbox swapped for a link), nor through a final one.
TEST_F(ProfileWriteTest, BelowAGuardedTreeNoLinkIsFollowed)
{
    const std::string outside = Host("outside");
    std::filesystem::create_directories(outside);
    Put(outside + "/X.PRF", "[Sec]\r\nKey=TopSecret\r\n");
    std::filesystem::create_directories(Host("MAIL/BOB"));
    // Two ways lead to the same file outside the tree: here a directory on the path is a link, and
    // in the next line the file itself is one.
    ASSERT_EQ(symlink(outside.c_str(), Host("MAIL/LINK").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/X.PRF").c_str(), Host("MAIL/BOB/X.PRF").c_str()), 0);
    // The guard has to stand before the first access below. MAIL is the guarded directory, and the
    // link targets lie beside it, not under it.
    const plat::GuardedTree tree(Dos(Host("MAIL")).c_str());
    const plat::ProfileKeyChange change{"Key", "Overwritten"};
    for (const std::string& file : {Dos(Host("MAIL/LINK/X.PRF")), Dos(Host("MAIL/BOB/X.PRF"))}) {
        // Both settings must give the same result: inside a guarded tree even a caller that asks
        // for Follow gets no link followed.
        for (plat::ProfileLinks links : {plat::ProfileLinks::Follow, plat::ProfileLinks::Refuse}) {
            EXPECT_FALSE(plat::WritePrivateProfileKeys("Sec", &change, 1, file.c_str(), {links}))
                << file << ": written through a link";
            char value[32] = "";
            // A refused read looks like a missing key: the caller gets its default, "none", and
            // not the value from outside.
            plat::ReadPrivateProfileString("Sec", "Key", "none", value, sizeof value, file.c_str(), links);
            EXPECT_STREQ(value, "none") << file << ": read through a link";
        }
    }
    // The return values alone would not show a write that went through and then reported failure,
    // so the outside file is compared as well.
    EXPECT_EQ(Get(outside + "/X.PRF"), "[Sec]\r\nKey=TopSecret\r\n");
}

class ProfileCacheTest : public ProfileTest {
protected:
    // Reads from section A. A missing key and a missing file both give "missing", so the tests can
    // tell a lost value from an old one.
    std::string Read(const std::string& path, const char* key)
    {
        char buffer[64];
        ReadProfileString(path, "A", key, "missing", buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(ProfileCacheTest, WriteThroughTheLayerIsReadBack)
{
    const std::string path = Host("c.ini");
    Put(path, "[A]\r\nk=1\r\n");
    // This first read gives the cache something to hold. Without it the later reads would have no
    // old content to return by mistake.
    EXPECT_EQ(Read(path, "k"), "1");
    ASSERT_EQ(WriteProfileEntry(path, "A", "k", "2"), ProfileWriteError::None);
    EXPECT_EQ(Read(path, "k"), "2");
    ASSERT_EQ(WriteProfileEntry(path, "A", "k", nullptr), ProfileWriteError::None);
    EXPECT_EQ(Read(path, "k"), "missing");
}

// An edit in place that keeps the size shows through the modification time alone.
TEST_F(ProfileCacheTest, EditByHandOfTheSameSizeIsSeen)
{
    const std::string path = Host("c.ini");
    Put(path, "[A]\r\nk=1\r\n");
    // Access and modification time are both set to 1000 seconds and 1 nanosecond, so the test does
    // not depend on the clock or on how fast it runs.
    struct timespec times[2] = {{1000, 1}, {1000, 1}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Read(path, "k"), "1");
    // Old and new content are both 10 bytes long, so the size gives no hint of the edit.
    Put(path, "[A]\r\nk=2\r\n");
    times[0].tv_nsec = times[1].tv_nsec = 2;   // one nanosecond later
    // The stamp comes after Put, because writing the file moves its modification time to now. A
    // comparison in whole seconds would see 1000 both times and still return "1".
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Read(path, "k"), "2");
}

// A replacement with the same size and times shows through its new inode.
TEST_F(ProfileCacheTest, ReplacementByHandIsSeen)
{
    const std::string path = Host("c.ini");
    const std::string other = Host("other.ini");
    struct timespec times[2] = {{1000, 5}, {1000, 5}};
    Put(path, "[A]\r\nk=1\r\n");
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Read(path, "k"), "1");
    // The replacement is made while the first file still exists, so the two cannot have the same
    // inode number.
    Put(other, "[A]\r\nk=2\r\n");
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    // The rename brings the inode of other.ini under the old name and leaves its modification time
    // alone, so size and time match what the cache saw.
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(Read(path, "k"), "2");
    // The content was read just before, so the cache holds it at this point; it must not outlive
    // the file.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(Read(path, "k"), "missing") << "expected a deleted file to read as missing";
}

}
