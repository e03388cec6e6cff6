// InstallCopy: every result code and what becomes of the destination, the conditions,
// the CRC switch, dates, execute bits and the 16 KB block.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <functional>

#include "install/copy/copy_fixture.h"

namespace {

using namespace testing_support;
using inst::InstallCopy;
using inst::MakeMethodWord;

// Condition 0 copies whatever is at the destination, and CRC switch 0 checks the CRC when one is
// given.
constexpr WORD kPlain = MakeMethodWord(inst::kMethodPlain, 0, 0);
constexpr WORD kExpand = MakeMethodWord(inst::kMethodExpand, 0, 0);

// The table below computes CRCs from these strings while it is being initialised. Objects of one
// source file are initialised in order of definition, so the strings have to stay above the table.
const std::string kText = "The quick brown fox jumps over the lazy dog\r\n";
const std::string kOld = "an older destination";

// What a row expects of the destination afterwards.
enum class After { Copy,
                   // The destination still holds kOld, so a row with this value has to lay kOld
                   // there in its setUp.
                   Untouched,
                   Absent,
                   Directory };

// One call of InstallCopy and the state it must leave. Fields are filled by position in
// kResultCases, so a new field in the middle shifts the values of every row.
struct ResultCase {
    const char* name;
    // Runs inside the test, after SetUp has made SRC and DST. It can be a free function or a
    // lambda because CopyTest's helpers and prefix_ are public.
    std::function<void(CopyTest&)> setUp;   // lays out source and destination
    const char* destination;                // below C:\DST; the source is always C:\SRC\A
    // 0 asks for no check: the first row passes 0 for a text that is not empty and still expects
    // success.
    DWORD crc;
    WORD method;
    WORD expected;
    After after;
    std::string copy;   // the destination's bytes, for After::Copy
};

void PlainSource(CopyTest& t) { t.WriteSource("A", kText); }
void PlainSourceOldDest(CopyTest& t)
{
    t.WriteSource("A", kText);
    t.WriteOldDestination("B", kOld);
}
// Gives back a set-up step; the stream is read only when the row runs. The lambda keeps the
// pointer and not a copy of the name, so the name has to outlive the table, as a string literal
// does.
std::function<void(CopyTest&)> StreamSource(const char* name)
{
    return [name](CopyTest& t) { t.WriteSource("A", DataFile(name)); };
}
std::function<void(CopyTest&)> StreamSourceOldDest(const char* name)
{
    return [name](CopyTest& t) {
        t.WriteSource("A", DataFile(name));
        t.WriteOldDestination("B", kOld);
    };
}

const std::string kCoded = DataFile("mixed_16385_a4_storm.raw");
const std::string kPlainLiterals = DataFile("mixed_4096_b6_storm.raw");
// 100000 bytes are six blocks of 16384 and a rest of 1696, so both the full and the short last
// read are taken.
const std::string kLarge = RandomBytes(100000, 7);   // several blocks and a partial one

// The same number can come from two sources: 1 is a missing source and also explode's dictionary
// error, 2 a destination that cannot be created and also explode's literal error. The row's name
// and method tell which is meant. A wrong CRC is made with `^ 1`, since flipping one bit is sure
// to differ from the right one.
const ResultCase kResultCases[] = {
    {"plain copy, no CRC", PlainSource, "B", 0, kPlain, 0, After::Copy, kText},
    {"plain copy, right CRC", PlainSource, "B", CrcOf(kText), kPlain, 0, After::Copy, kText},
    {"plain copy over an older file", PlainSourceOldDest, "B", CrcOf(kText), kPlain, 0, After::Copy, kText},
    {"plain copy of several blocks",
     [](CopyTest& t) { t.WriteSource("A", kLarge); }, "B", CrcOf(kLarge), kPlain, 0, After::Copy, kLarge},
    {"plain copy of exactly one block",
     [](CopyTest& t) { t.WriteSource("A", kLarge.substr(0, 16384)); }, "B",
     CrcOf(kLarge.substr(0, 16384)), kPlain, 0, After::Copy, kLarge.substr(0, 16384)},
    {"expand, coded literals", StreamSource("mixed_16385_a4_storm.imp"), "B", CrcOf(kCoded), kExpand,
     0, After::Copy, kCoded},
    {"expand, plain literals", StreamSource("mixed_4096_b6_storm.imp"), "B", CrcOf(kPlainLiterals),
     kExpand, 0, After::Copy, kPlainLiterals},
    // The CRC covers the expanded bytes, not the stream.
    {"expand, CRC of the stream given", StreamSource("mixed_4096_b6_storm.imp"), "B",
     CrcOf(DataFile("mixed_4096_b6_storm.imp")), kExpand, 9, After::Absent, ""},
    {"source missing", [](CopyTest& t) { t.WriteOldDestination("B", kOld); }, "B", 0, kPlain, 1,
     After::Untouched, ""},
    {"destination directory missing", PlainSource, "NODIR\\B", 0, kPlain, 2, After::Absent, ""},
    // The create fails on a read-only file, and so does the delete that follows it.
    {"destination read-only",
     [](CopyTest& t) {
         // The old file has to be written before it is made read-only, or the write itself would
         // be refused. TempPrefix's destructor gives the permission back before it removes the
         // tree.
         PlainSourceOldDest(t);
         t.prefix_.SetMode("DST/B", 0444);
     },
     "B", 0, kPlain, 2, After::Untouched, ""},
    {"destination is a directory",
     [](CopyTest& t) {
         t.WriteSource("A", kText);
         t.prefix_.MakeDir("DST/B");
     },
     "B", 0, kPlain, 2, After::Directory, ""},
    // A copy whose CRC is wrong is no copy: nothing of it takes the destination's place.
    {"wrong CRC leaves no copy", PlainSource, "B", CrcOf(kText) ^ 1, kPlain, 9, After::Absent, ""},
    {"wrong CRC keeps the old destination", PlainSourceOldDest, "B", CrcOf(kText) ^ 1, kPlain, 9,
     After::Untouched, ""},
    {"expand, wrong CRC keeps the old destination", StreamSourceOldDest("mixed_4096_b6_storm.imp"), "B",
     CrcOf(kPlainLiterals) ^ 1, kExpand, 9, After::Untouched, ""},
    // The CRC-32 of no bytes is 0, so any nonzero CRC fails.
    {"empty source with a CRC", [](CopyTest& t) { t.WriteSource("A", ""); }, "B", 0x12345678, kPlain,
     9, After::Absent, ""},
    {"empty source without a CRC", [](CopyTest& t) { t.WriteSource("A", ""); }, "B", 0, kPlain, 0,
     After::Copy, ""},
    {"CRC switch 1 skips a wrong CRC", PlainSource, "B", 0xDEADBEEF, MakeMethodWord(0, 0, 1), 0,
     After::Copy, kText},
    {"CRC switch 2 does not", PlainSource, "B", 0xDEADBEEF, MakeMethodWord(0, 0, 2), 9, After::Absent, ""},
    {"condition 1, destination there", PlainSourceOldDest, "B", 0, MakeMethodWord(0, 1, 0), 11,
     After::Untouched, ""},
    {"condition 1, a directory there",
     [](CopyTest& t) {
         // Condition 1 asks only whether something has that name, so a directory gives 11 here,
         // where the same layout without a condition gives 2.
         t.WriteSource("A", kText);
         t.prefix_.MakeDir("DST/B");
     },
     "B", 0, MakeMethodWord(0, 1, 0), 11, After::Directory, ""},
    {"condition 1, destination missing", PlainSource, "B", CrcOf(kText), MakeMethodWord(0, 1, 0), 0,
     After::Copy, kText},
    // Conditions other than 1 and 2 test nothing.
    {"condition 3 copies", PlainSourceOldDest, "B", 0, MakeMethodWord(0, 3, 0), 0, After::Copy, kText},
    {"method 2 is unknown", PlainSourceOldDest, "B", 0, MakeMethodWord(2, 0, 0), 99, After::Untouched, ""},
    {"method 15 is unknown", PlainSource, "B", 0, MakeMethodWord(15, 0, 0), 99, After::Absent, ""},
    // A failed expansion leaves an older file as it was.
    {"explode 1: dictionary byte", StreamSourceOldDest("bad_dict_00.imp"), "B", 0, kExpand, 1,
     After::Untouched, ""},
    {"explode 2: literal byte", StreamSource("bad_mode_02.imp"), "B", 0, kExpand, 2, After::Absent, ""},
    {"explode 3: four bytes", StreamSource("empty_b6_storm.imp"), "B", 0, kExpand, 3, After::Absent, ""},
    {"explode 3: three bytes", StreamSource("short_3.imp"), "B", 0, kExpand, 3, After::Absent, ""},
    {"explode 3: empty source", [](CopyTest& t) { t.WriteSource("A", ""); }, "B", 0, kExpand, 3,
     After::Absent, ""},
    {"explode 4: cut stream", StreamSource("trunc_b6_at_100.imp"), "B", 0, kExpand, 4, After::Absent, ""},
    {"explode 4: cut stream, an older file there", StreamSourceOldDest("trunc_b6_at_100.imp"), "B", 0, kExpand,
     4, After::Untouched, ""},
};

// The parameter is an index into kResultCases and not the row itself. Each row is a test of its
// own with a new fixture, so it starts from an empty prefix and cannot see what another row left.
class InstallCopyResults : public CopyTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(InstallCopyResults, GivesTheResultAndLeavesTheDestinationAsItSays)
{
    const ResultCase& row = kResultCases[GetParam()];
    row.setUp(*this);
    // InstallCopy takes the DOS path, while the prefix helpers take a path below C: with forward
    // slashes. For "NODIR\\B" these are C:\DST\NODIR\B here and DST/NODIR/B below.
    std::string destination = std::string("C:\\DST\\") + row.destination;
    WORD result = InstallCopy("C:\\SRC\\A", destination.c_str(), row.crc, row.method);
    EXPECT_EQ(result, row.expected) << row.name << ": expected result " << row.expected << ", got "
                                    << result;
    std::string dest = std::string("DST/") + row.destination;
    std::replace(dest.begin(), dest.end(), '\\', '/');
    switch (row.after) {
    case After::Copy: {
        EXPECT_EQ(prefix_.Read(dest), row.copy) << row.name << ": expected the full copy";
        // WriteSource gives the source a date in 1995, so a destination that merely kept the time
        // of its creation would fail here.
        unsigned date = 0, time = 0;
        prefix_.GetDosTime(dest, &date, &time);
        EXPECT_EQ(date, kSourceDate) << row.name << ": expected the source's date, got " << date;
        EXPECT_EQ(time, kSourceTime) << row.name << ": expected the source's time, got " << time;
        break;
    }
    case After::Untouched:
        EXPECT_EQ(prefix_.Read(dest), kOld) << row.name << ": expected the destination untouched";
        break;
    case After::Absent:
        // Exists uses lstat, so even a dangling link under this name would count as something
        // left.
        EXPECT_FALSE(prefix_.Exists(dest)) << row.name << ": expected no destination left";
        break;
    case After::Directory:
        EXPECT_TRUE(std::filesystem::is_directory(prefix_.Host(dest)))
            << row.name << ": expected the directory left as it was";
        break;
    }
    ExpectNoNewFileLeft(row.name);
    ExpectNothingHeld(row.name);
}

INSTANTIATE_TEST_SUITE_P(EveryResult, InstallCopyResults,
                         ::testing::Range<size_t>(0, std::size(kResultCases)),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique. "plain copy, no CRC" in row 0
                             // becomes "0_plain_copy__no_CRC"; the index keeps apart two rows
                             // whose names would turn out alike.
                             std::string name = kResultCases[param.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return std::to_string(param.param) + "_" + name;
                         });

TEST_F(CopyTest, NoMemoryForTheBlockTouchesNothing)
{
    WriteSource("A", kText);
    WriteOldDestination("B", kOld);
    plat::FailNextGlobalAllocs(1);
    WORD result = InstallCopy("C:\\SRC\\A", "C:\\DST\\B", 0, kPlain);
    // Cleared even if the copy never asked for a block, so that a failure still waiting cannot hit
    // the later copy.
    plat::FailNextGlobalAllocs(0);
    EXPECT_EQ(result, inst::kCopyNoMemory) << "expected 10, got " << result;
    EXPECT_EQ(prefix_.Read("DST/B"), kOld) << "expected the destination untouched";
    ExpectNothingHeld("no memory");
    // The files are still in place, so this shows that the failed attempt left nothing behind that
    // blocks a second one.
    EXPECT_EQ(InstallCopy("C:\\SRC\\A", "C:\\DST\\B", 0, kPlain), 0) << "expected the next copy to work";
}

// Creating the destination over the source would empty it before a byte was read.
TEST_F(CopyTest, CopyOntoItselfIsRefusedAndTheSourceKept)
{
    WriteSource("A", kText);
    // The same file spelled in another case and with a ".\" step, so comparing the two strings as
    // given would not find them equal. The refusal has the same result as a destination that
    // cannot be created.
    WORD result = InstallCopy("C:\\SRC\\A", "c:\\src\\.\\a", 0, kPlain);
    EXPECT_EQ(result, 2) << "expected 2, got " << result;
    EXPECT_EQ(prefix_.Read("SRC/A"), kText) << "expected the source kept whole";
    ExpectNothingHeld("copy onto itself");
}

TEST_F(CopyTest, CopyTakesTheSourcesExecuteBits)
{
    struct Case {
        mode_t source;
        mode_t oldDestination;   // 0: none there
    };
    const Case cases[] = {
        {0755, 0},
        {0700, 0},      // the owner's bit alone
        {0644, 0755},   // an executable destination replaced by a plain file loses its bits
    };
    for (const Case& c : cases) {
        WriteSource("A", kText);
        // Rewriting an existing file keeps its mode, so the mode has to be set again in each
        // round, after the write.
        prefix_.SetMode("SRC/A", c.source);
        // Clears the copy made in the round before, so that a row with oldDestination 0 really
        // starts without a destination.
        std::filesystem::remove(prefix_.Host("DST/B"));
        if (c.oldDestination != 0) {
            WriteOldDestination("B", kOld);
            prefix_.SetMode("DST/B", c.oldDestination);
        }
        ASSERT_EQ(InstallCopy("C:\\SRC\\A", "C:\\DST\\B", 0, kPlain), 0);
        // Only the three execute bits are compared, as the read and write bits are not what is
        // tested: 0700 must give 0100, and 0644 must give 0 even over a file of mode 0755.
        mode_t execute = prefix_.Mode("DST/B") & 0111;
        EXPECT_EQ(execute, c.source & 0111) << "source mode " << std::oct << c.source
                                            << ": expected execute bits " << (c.source & 0111)
                                            << ", got " << execute;
    }
}

TEST_F(CopyTest, ExpandedCopyTakesTheSourcesExecuteBits)
{
    WriteSource("A", DataFile("mixed_4096_b6_storm.imp"));
    prefix_.SetMode("SRC/A", 0755);
    ASSERT_EQ(InstallCopy("C:\\SRC\\A", "C:\\DST\\B", 0, kExpand), 0);
    // The source here is the compressed stream, so the bits have to come from its file although
    // the bytes written are others.
    EXPECT_EQ(prefix_.Mode("DST/B") & 0111, 0111u) << "expected the execute bits on the expansion";
}

// Runs one copy in a child whose files may not grow beyond `limit` bytes, as on a full
// disk; SIGXFSZ is ignored so that the write comes back short instead. The child's result.
int CopyWithFileSizeLimit(LPCSTR source, LPCSTR destination, WORD method, rlim_t limit)
{
    // The limit needs a process of its own: it also lowers the hard limit, which an ordinary
    // process cannot raise again, and would hamper the later tests. The child works in the same
    // prefix directory, so the parent can look at the files afterwards.
    pid_t child = fork();
    if (child == 0) {
        // The default action of SIGXFSZ ends the process, so it must be ignored before the copy
        // writes.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(200);
        // _exit leaves without running destructors or exit handlers, so the child does not remove
        // the prefix that the parent still uses. An exit status keeps eight bits, enough for the
        // result codes used here, up to 99; 200 above is none of them.
        _exit(InstallCopy(source, destination, 0, method));
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child ended by a signal. WEXITSTATUS gives 0 to
    // 255, so -1 cannot be taken for a result of the copy.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(CopyTest, FullDiskDuringAPlainCopyIsAWriteFailureAndRemovesThePart)
{
    struct Case {
        const char* name;
        rlim_t limit;
        bool older;   // an older destination is there
    };
    // Room for nothing, for part of a block, and for exactly two whole blocks.
    const Case cases[] = {{"no room", 1, false}, {"part of a block", 40000, false}, {"two blocks", 32768, false}, {"no room, an older file there", 1, true}, {"part of a block, an older file there", 40000, true}};
    // Written once, by the parent, which has no limit; the copies only read it.
    WriteSource("A", kLarge);
    for (const Case& c : cases) {
        std::filesystem::remove(prefix_.Host("DST/B"));
        if (c.older)
            WriteOldDestination("B", kOld);
        // With blocks of 16384 bytes, a limit of 40000 takes two blocks and 7232 bytes of the
        // third, a short write. A limit of 32768 ends exactly between blocks, so the third write
        // gets nothing stored at all.
        int result = CopyWithFileSizeLimit("C:\\SRC\\A", "C:\\DST\\B", kPlain, c.limit);
        EXPECT_EQ(result, inst::kCopyWriteFailed) << c.name << ": expected 4, got " << result;
        if (c.older)
            EXPECT_EQ(prefix_.Read("DST/B"), kOld) << c.name << ": expected the older file kept whole";
        else
            EXPECT_FALSE(prefix_.Exists("DST/B")) << c.name << ": expected the partial copy removed";
        // ExpectNothingHeld would say nothing here: the block and the descriptors belonged to the
        // child, which is gone. What can outlast it is a file on disk.
        ExpectNoNewFileLeft(c.name);
    }
}

TEST_F(CopyTest, FullDiskDuringAnExpandingCopyIsAWriteFailureAndRemovesThePart)
{
    // A cut stream also gives 4, so the stream must be a whole one for this result to mean a
    // failed write. This one expands with result 0 in kResultCases, where no limit applies.
    WriteSource("A", DataFile("mixed_16385_a4_storm.imp"));
    int result = CopyWithFileSizeLimit("C:\\SRC\\A", "C:\\DST\\B", kExpand, 4096);
    EXPECT_EQ(result, inst::kCopyWriteFailed) << "expected 4, got " << result;
    EXPECT_FALSE(prefix_.Exists("DST/B")) << "expected the partial expansion removed";
}

}
