// CompareFileTimes and condition 2 of InstallCopy, which copies only over a missing or
// older destination.
#include "install/copy/copy_fixture.h"

namespace {

using namespace testing_support;
using inst::CompareFileTimes;
using inst::InstallCopy;

// A file's modification time as the two packed DOS words. Both are plain unsigned, so a date word
// with its top bit set keeps its value: DosDate(2050, 1, 1) is 70 * 512 + 32 + 1 = 35873, above
// 32767.
struct Stamp {
    unsigned date;
    unsigned time;
};
// A real date has month and day of at least 1, so its word is at least 33 and a date of 0 is free
// to mean "no file". The time cannot serve as the mark, since 0 is midnight.
constexpr Stamp kMissing = {0, 0};   // no such file

// Lays one file with its stamp, or nothing for kMissing. It does not delete a file already at the
// path, so the caller has to remove the last row's file first. The stamp goes on after the write,
// which would otherwise set the time to now.
void Lay(TempPrefix& prefix, const std::string& path, Stamp stamp, const std::string& bytes)
{
    if (stamp.date == 0)
        return;
    prefix.Write(path, bytes);
    prefix.SetDosTime(path, stamp.date, stamp.time);
}

// Reduces a comparison to -1, 0 or 1, so that the rows fix only the order and not the size of the
// answer.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1
                                                        : 0; }

struct CompareCase {
    const char* name;
    Stamp first;
    Stamp second;
    int expected;                  // sign
    bool secondOneLater = false;   // the second file one host second after its stamp
};

// The same-day rows use 23:00, whose word is 23 * 2048 = 47104, against 12288 for 06:00. Read as a
// signed 16-bit number 47104 is negative and would sort first, so these rows also hold the time to
// an unsigned comparison.
const CompareCase kCompareCases[] = {
    {"equal", {DosDate(1999, 3, 4), DosTime(5, 6, 8)}, {DosDate(1999, 3, 4), DosTime(5, 6, 8)}, 0},
    {"same day, earlier time", {DosDate(1999, 3, 4), DosTime(6, 0, 0)}, {DosDate(1999, 3, 4), DosTime(23, 0, 0)}, -1},
    {"same day, later time", {DosDate(1999, 3, 4), DosTime(23, 0, 0)}, {DosDate(1999, 3, 4), DosTime(6, 0, 0)}, 1},
    // The date decides before the time does.
    {"earlier date, later time", {DosDate(1999, 3, 3), DosTime(23, 59, 58)}, {DosDate(1999, 3, 4), DosTime(0, 0, 0)}, -1},
    {"later year", {DosDate(2001, 1, 1), DosTime(0, 0, 0)}, {DosDate(2000, 12, 31), DosTime(23, 0, 0)}, 1},
    // Dates past 2043 have the top bit of the word set: compared unsigned they are still later.
    {"year 2050 against 1990", {DosDate(2050, 1, 1), DosTime(0, 0, 0)}, {DosDate(1990, 1, 1), DosTime(0, 0, 0)}, 1},
    // Two seconds is the step; 10:00:01 is 10:00:00.
    {"odd second rounds down", {DosDate(1999, 3, 4), DosTime(10, 0, 0)}, {DosDate(1999, 3, 4), DosTime(10, 0, 0)}, 0, true},
    {"first missing", kMissing, {DosDate(1999, 3, 4), DosTime(5, 6, 8)}, 0},
    {"second missing", {DosDate(1999, 3, 4), DosTime(5, 6, 8)}, kMissing, 0},
};

TEST_F(CopyTest, CompareFileTimesOrdersByDateThenTime)
{
    for (const CompareCase& c : kCompareCases) {
        std::filesystem::remove(prefix_.Host("SRC/ONE"));
        std::filesystem::remove(prefix_.Host("SRC/TWO"));
        Lay(prefix_, "SRC/ONE", c.first, "1");
        Lay(prefix_, "SRC/TWO", c.second, "2");
        // The odd second is set on the host directly, since a DOS time cannot hold it.
        if (c.secondOneLater) {
            struct timeval times[2];
            // One second past the stamp, 10:00:01 on the host, packs to the same word as 10:00:00,
            // because DosTime halves the seconds: 1 / 2 is 0.
            times[0].tv_sec = times[1].tv_sec = plat::FromDosDateTime(c.second.date, c.second.time) + 1;
            times[0].tv_usec = times[1].tv_usec = 0;
            utimes(prefix_.Host("SRC/TWO").c_str(), times);
        }
        int result = Sign(CompareFileTimes("C:\\SRC\\ONE", "C:\\SRC\\TWO"));
        EXPECT_EQ(result, c.expected) << c.name << ": expected " << c.expected << ", got " << result;
    }
    // Checked once after the loop: a descriptor or block left by one row would still be counted
    // here.
    ExpectNothingHeld("CompareFileTimes");
}

struct NewerCase {
    const char* name;
    Stamp destination;   // kMissing: none there
    Stamp source;        // kMissing: none there
    // 0 stands both for a copy made and for a destination kept, so the result alone does not tell
    // the two apart; `copied` does, through the contents.
    WORD expected;
    bool copied;
};

const NewerCase kNewerCases[] = {
    {"destination missing", kMissing, {DosDate(1995, 6, 15), DosTime(10, 0, 0)}, 0, true},
    {"destination older", {DosDate(1995, 6, 14), DosTime(10, 0, 0)}, {DosDate(1995, 6, 15), DosTime(10, 0, 0)}, 0, true},
    {"same date and time", {DosDate(1995, 6, 15), DosTime(10, 0, 0)}, {DosDate(1995, 6, 15), DosTime(10, 0, 0)}, 0, false},
    {"destination newer", {DosDate(1996, 1, 1), DosTime(0, 0, 0)}, {DosDate(1995, 6, 15), DosTime(10, 0, 0)}, 0, false},
    {"same day, destination 23:00, source 06:00", {DosDate(1995, 6, 15), DosTime(23, 0, 0)}, {DosDate(1995, 6, 15), DosTime(6, 0, 0)}, 0, false},
    {"same day, destination 06:00, source 23:00", {DosDate(1995, 6, 15), DosTime(6, 0, 0)}, {DosDate(1995, 6, 15), DosTime(23, 0, 0)}, 0, true},
    // The comparison cannot open the source, answers 0, and the destination is kept.
    {"source missing, destination there", {DosDate(1995, 6, 15), DosTime(6, 0, 0)}, kMissing, 0, false},
    {"source missing, destination missing", kMissing, kMissing, 1, false},
};

TEST_F(CopyTest, ConditionIfNewerCopiesOnlyOverAMissingOrOlderDestination)
{
    constexpr WORD kIfNewer = inst::MakeMethodWord(inst::kMethodPlain, inst::kConditionIfNewer, 0);
    for (const NewerCase& c : kNewerCases) {
        std::filesystem::remove(prefix_.Host("SRC/A"));
        std::filesystem::remove(prefix_.Host("DST/B"));
        Lay(prefix_, "SRC/A", c.source, "new contents");
        Lay(prefix_, "DST/B", c.destination, "old contents");
        WORD result = InstallCopy("C:\\SRC\\A", "C:\\DST\\B", CrcOf("new contents"), kIfNewer);
        EXPECT_EQ(result, c.expected) << c.name << ": expected " << c.expected << ", got " << result;
        // Read gives an empty string for a file that is not there, so "" stands for a destination
        // that was missing and stays missing.
        std::string expected = c.copied ? "new contents" : c.destination.date != 0 ? "old contents"
                                                                                   : "";
        EXPECT_EQ(prefix_.Read("DST/B"), expected) << c.name << ": expected the destination to hold \""
                                                   << expected << "\"";
        // A kept destination has to keep its stamp as well, or the next comparison would come out
        // differently. The rows use even seconds, so the words read back exactly.
        if (!c.copied && c.destination.date != 0) {
            unsigned date = 0, time = 0;
            prefix_.GetDosTime("DST/B", &date, &time);
            EXPECT_EQ(date, c.destination.date) << c.name << ": expected the destination's date kept";
            EXPECT_EQ(time, c.destination.time) << c.name << ": expected the destination's time kept";
        }
    }
    ExpectNothingHeld("condition 2");
}

}
