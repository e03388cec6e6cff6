// DOS packed dates and times, through a handle too, and the calendar time.
#include "tests/platform/dos/time_fixture.h"

namespace {

TEST_F(TimeTest, HostTimesPack)
{
    const struct {
        time_t when;
        unsigned date;
        unsigned time;
        const char* why;
    } cases[] = {
        {315532800, DosDate(1980, 1, 1), DosTime(0, 0, 0), "the first DOS second"},
        {315532801, DosDate(1980, 1, 1), DosTime(0, 0, 0), "an odd second rounds down"},
        {951831931, DosDate(2000, 2, 29), DosTime(13, 45, 30), "a leap day"},
        {0, DosDate(1980, 1, 1), DosTime(0, 0, 0), "before 1980: held at the start"},
        {4354819198, DosDate(2107, 12, 31), DosTime(23, 59, 58), "the last DOS second"},
        {4354819199 + 86400, DosDate(2107, 12, 31), DosTime(23, 59, 58), "after 2107: held at the end"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        unsigned date = 0;
        unsigned time = 0;
        plat::ToDosDateTime(cases[i].when, &date, &time);
        EXPECT_EQ(date, cases[i].date) << "case " << i << " (" << cases[i].why << "): expected date 0x"
                                       << std::hex << cases[i].date << ", got 0x" << date;
        EXPECT_EQ(time, cases[i].time) << "case " << i << " (" << cases[i].why << "): expected time 0x"
                                       << std::hex << cases[i].time << ", got 0x" << time;
    }
}

TEST_F(TimeTest, PackedTimesUnpack)
{
    EXPECT_EQ(plat::FromDosDateTime(DosDate(1980, 1, 1), DosTime(0, 0, 0)), 315532800);
    EXPECT_EQ(plat::FromDosDateTime(DosDate(2000, 2, 29), DosTime(13, 45, 30)), 951831930);
    EXPECT_EQ(plat::FromDosDateTime(DosDate(2107, 12, 31), DosTime(23, 59, 58)), 4354819198);
    EXPECT_EQ(plat::FromDosDateTime(DosDate(1990, 0, 0), 0), plat::FromDosDateTime(DosDate(1990, 1, 1), 0))
        << "a day or month of 0 is the first";
}

// Central European time by its POSIX rule, so that no zone file is needed: summer time
// from 02:00 on the last Sunday of March to 03:00 on the last Sunday of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// What mktime, which nobody here wrote, makes of a DOS date and time in the current zone.
time_t ByMktime(unsigned date, unsigned time)
{
    struct tm local {};
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}

TEST_F(TimeTest, SummerTimeChangesUnpack)
{
    setenv("TZ", kCentralEurope, 1);
    const struct {
        unsigned date;
        unsigned time;
        time_t when;
        const char* why;
    } cases[] = {
        {DosDate(2024, 3, 31), DosTime(1, 30, 0), 1711845000, "spring, before the change: 00:30 UTC"},
        {DosDate(2024, 3, 31), DosTime(2, 30, 0), 1711848600, "spring, an hour that never happens: read as 03:30"},
        {DosDate(2024, 3, 31), DosTime(3, 30, 0), 1711848600, "spring, after the change: 01:30 UTC"},
        {DosDate(2024, 10, 27), DosTime(1, 30, 0), 1729985400, "autumn, before the change: 23:30 UTC"},
        {DosDate(2024, 10, 27), DosTime(2, 30, 0), 1729989000, "autumn, an hour that happens twice: the first"},
        {DosDate(2024, 10, 27), DosTime(3, 30, 0), 1729996200, "autumn, after the change: 02:30 UTC"},
        {DosDate(2024, 7, 1), DosTime(12, 0, 0), 1719828000, "summer: UTC+2"},
        {DosDate(2024, 1, 1), DosTime(12, 0, 0), 1704106800, "winter: UTC+1"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const time_t got = plat::FromDosDateTime(cases[i].date, cases[i].time);
        EXPECT_EQ(got, cases[i].when) << "case " << i << " (" << cases[i].why << "): expected "
                                      << cases[i].when << ", got " << got;
    }
}

// Every half hour of the two days of change, and of days around them, in and out of the
// words' ranges: the instant is mktime's wherever the local time happens once, and it
// reads back as the same date and time wherever it happens at all.
TEST_F(TimeTest, UnpackingAgreesWithMktimeAndReadsBack)
{
    setenv("TZ", kCentralEurope, 1);
    tzset();
    const struct {
        unsigned date;
        bool real;   // a day of the calendar, which reads back as itself
    } days[] = {
        {DosDate(2024, 3, 30), true}, {DosDate(2024, 3, 31), true}, {DosDate(2024, 4, 1), true},   // spring change
        {DosDate(2024, 10, 26), true},
        {DosDate(2024, 10, 27), true},
        {DosDate(2024, 10, 28), true},   // autumn
        {DosDate(1980, 1, 1), true},
        {DosDate(2107, 12, 31), true},   // the ends of the range
        {DosDate(2023, 2, 31), false},   // a 31st of February: the 3rd of March
        {DosDate(2023, 13, 5), false},   // month 13: January of the next year
    };
    for (const auto& day : days) {
        for (int halfHour = 0; halfHour < 48; ++halfHour) {
            const unsigned time = DosTime(halfHour / 2, halfHour % 2 * 30, 0);
            const time_t got = plat::FromDosDateTime(day.date, time);
            const bool twice = day.date == DosDate(2024, 10, 27) && halfHour / 2 == 2;
            const bool never = day.date == DosDate(2024, 3, 31) && halfHour / 2 == 2;
            if (!twice) {
                EXPECT_EQ(got, ByMktime(day.date, time)) << "date 0x" << std::hex << day.date << ", time 0x" << time;
            }
            if (never || !day.real)
                continue;
            unsigned backDate = 0;
            unsigned backTime = 0;
            plat::ToDosDateTime(got, &backDate, &backTime);
            EXPECT_EQ(backDate, day.date) << "time 0x" << std::hex << time;
            EXPECT_EQ(backTime, time) << "date 0x" << std::hex << day.date;
        }
    }
}

TEST_F(TimeTest, AChangedZoneIsSeenWithoutTzset)
{
    const unsigned date = DosDate(1994, 6, 15);
    const unsigned time = DosTime(10, 30, 44);
    const time_t utc = plat::FromDosDateTime(date, time);
    unsigned gotDate = 0;
    unsigned gotTime = 0;
    plat::ToDosDateTime(utc, &gotDate, &gotTime);
    EXPECT_EQ(gotTime, time);
    // The same conversions once more in another zone: nothing of the first may be kept.
    setenv("TZ", "EST5", 1);   // no tzset: the conversions look at TZ themselves
    EXPECT_EQ(plat::FromDosDateTime(date, time), utc + 5 * 3600);
    plat::ToDosDateTime(utc, &gotDate, &gotTime);
    EXPECT_EQ(gotDate, date);
    EXPECT_EQ(gotTime, DosTime(5, 30, 44));
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(plat::FromDosDateTime(date, time), utc);
}

TEST_F(TimeTest, DateAndTimeRoundTripThroughAHandle)
{
    WriteHostFile(DriveC() + "/T.TXT", "x");
    HFILE file = _lopen("C:\\T.TXT", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    const unsigned date = DosDate(1994, 6, 15);
    const unsigned time = DosTime(10, 30, 44);
    ASSERT_EQ(_dos_setftime(file, date, time), 0u);
    unsigned gotDate = 0;
    unsigned gotTime = 0;
    ASSERT_EQ(_dos_getftime(file, &gotDate, &gotTime), 0u);
    EXPECT_EQ(gotDate, date);
    EXPECT_EQ(gotTime, time);
    _lclose(file);
    struct stat info;
    ASSERT_EQ(stat((DriveC() + "/T.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, plat::FromDosDateTime(date, time));
    EXPECT_EQ(_dos_getftime(-1, &gotDate, &gotTime), 6u);
}

TEST_F(TimeTest, FakeTimeHoldsTheClock)
{
    setenv("VLM_FAKE_TIME", "1000000000", 1);
    EXPECT_EQ(plat::CalendarTime(), 1000000000);
    setenv("VLM_FAKE_TIME", "soon", 1);   // not a number: the real clock
    time_t now = time(nullptr);
    EXPECT_GE(plat::CalendarTime(), now);
    unsetenv("VLM_FAKE_TIME");
    EXPECT_GE(plat::CalendarTime(), now);
}

}
