// DOS dates and times in the zones of the time zone database: the instants of local times
// that happen once, twice or never, both ways, at the ends of the DOS range, with odd
// seconds and with the zone changed while a program runs.
//
// The expected instants and local times are those of Python's zoneinfo, which reads the
// zone files itself and takes a local time that happens twice as its first instant and one
// that never happens with the offset in force before the change (fold=0), e.g.
//   datetime(2024, 4, 7, 2, 30, tzinfo=ZoneInfo("Australia/Sydney")).timestamp()
// The zone files come with the tzdata package.
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/platform/dos/time_fixture.h"

namespace {

class TimeZoneTest : public TimeTest {
protected:
    // Sets TZ to a zone of the database, without tzset: the conversions must see the
    // change themselves. False (and a failure) when the zone's file is not installed, for
    // the C library would then quietly use UTC.
    static bool UseZone(const char* zone)
    {
        struct stat status {};
        const std::string file = std::string("/usr/share/zoneinfo/") + zone;
        EXPECT_EQ(0, stat(file.c_str(), &status)) << file << " is missing: install tzdata";
        setenv("TZ", zone, 1);
        return S_ISREG(status.st_mode);
    }
};

TEST_F(TimeZoneTest, LocalTimesUnpackAsZoneinfoReadsThem)
{
    const struct {
        const char* zone;
        unsigned date;
        unsigned time;
        time_t when;
        const char* why;
    } cases[] = {
        {"Europe/Berlin", DosDate(1980, 1, 1), DosTime(0, 0, 0), 315529200, "the first DOS second, UTC+1"},
        {"Europe/Berlin", DosDate(2107, 12, 31), DosTime(23, 59, 58), 4354815598, "the last DOS second"},
        {"Australia/Sydney", DosDate(2107, 12, 31), DosTime(23, 59, 58), 4354779598, "the last, in summer time"},
        {"Europe/Berlin", DosDate(1980, 4, 6), DosTime(2, 30, 0), 323832600, "the first summer time: never"},
        {"Europe/Berlin", DosDate(2024, 10, 27), DosTime(2, 30, 0), 1729989000, "twice: the first"},
        {"America/New_York", DosDate(1980, 3, 9), DosTime(12, 0, 0), 321469200, "winter by the rules of 1980"},
        {"America/New_York", DosDate(1980, 4, 27), DosTime(2, 30, 0), 325668600, "never, by the rules of 1980"},
        {"America/New_York", DosDate(2024, 3, 10), DosTime(2, 30, 0), 1710055800, "never"},
        {"America/New_York", DosDate(2024, 11, 3), DosTime(1, 30, 0), 1730611800, "twice: the first"},
        {"Australia/Sydney", DosDate(2024, 4, 7), DosTime(2, 30, 0), 1712417400, "twice, in April: the first"},
        {"Australia/Sydney", DosDate(2024, 10, 6), DosTime(2, 30, 0), 1728145800, "never, in October"},
        {"Australia/Lord_Howe", DosDate(2024, 4, 7), DosTime(1, 45, 0), 1712414700, "half an hour twice"},
        {"Australia/Lord_Howe", DosDate(2024, 10, 6), DosTime(2, 15, 0), 1728143100, "half an hour never"},
        {"America/St_Johns", DosDate(2024, 7, 1), DosTime(12, 0, 0), 1719844200, "UTC-2:30"},
        {"Asia/Kathmandu", DosDate(1986, 1, 1), DosTime(0, 10, 0), 504902400, "UTC+5:30 to +5:45: never"},
        {"Europe/Moscow", DosDate(2014, 10, 26), DosTime(1, 30, 0), 1414272600, "twice, no summer time"},
        {"Europe/Moscow", DosDate(2011, 3, 27), DosTime(2, 30, 0), 1301182200, "never, the last change"},
        {"Europe/Berlin", DosDate(2024, 1, 15), DosTime(10, 59, 58), 1705312798, "the last even second"},
        {"Europe/Berlin", DosDate(2024, 1, 15), DosTime(10, 59, 60), 1705312800, "second 60: the next minute"},
        {"Europe/Berlin", DosDate(2024, 1, 15), DosTime(10, 59, 62), 1705312802, "second 62"},
        {"Europe/Berlin", DosDate(2023, 6, 1), DosTime(12, 60, 0), 1685617200, "minute 60: the next hour"},
        {"Europe/Berlin", DosDate(2024, 2, 28), DosTime(24, 0, 0), 1709161200, "hour 24: the leap day"},
        {"Europe/Berlin", DosDate(2023, 2, 30), DosTime(12, 0, 0), 1677754800, "the 30th of February: 2 March"},
        {"Europe/Berlin", DosDate(2023, 13, 5), DosTime(12, 0, 0), 1704452400, "month 13: January"},
    };
    for (const auto& c : cases) {
        if (!UseZone(c.zone))
            continue;
        EXPECT_EQ(c.when, plat::FromDosDateTime(c.date, c.time)) << c.zone << ", " << c.why;
    }
}

TEST_F(TimeZoneTest, HostTimesPackAsZoneinfoReadsThem)
{
    const struct {
        const char* zone;
        time_t when;
        unsigned date;
        unsigned time;
        const char* why;
    } cases[] = {
        {"America/New_York", 315532800, DosDate(1980, 1, 1), DosTime(0, 0, 0), "1979 here: held at the start"},
        {"Europe/Berlin", 315529199, DosDate(1980, 1, 1), DosTime(0, 0, 0), "a second before: held"},
        {"Europe/Berlin", 315529200, DosDate(1980, 1, 1), DosTime(0, 0, 0), "the first DOS second"},
        {"Europe/Berlin", 4354815599, DosDate(2107, 12, 31), DosTime(23, 59, 58), "the last, odd"},
        {"Europe/Berlin", 4354815600, DosDate(2107, 12, 31), DosTime(23, 59, 58), "2108 here: held at the end"},
        {"Australia/Sydney", 4354779600, DosDate(2107, 12, 31), DosTime(23, 59, 58), "2108 here, 2107 in UTC"},
        {"America/New_York", 1730611801, DosDate(2024, 11, 3), DosTime(1, 30, 0), "01:30:01 the first time"},
        {"America/New_York", 1730615401, DosDate(2024, 11, 3), DosTime(1, 30, 0), "01:30:01 the second time"},
        {"America/New_York", 326739600, DosDate(1980, 5, 9), DosTime(13, 0, 0), "summer time of 1980"},
        {"America/New_York", 2147483648, DosDate(2038, 1, 18), DosTime(22, 14, 8), "past 32-bit time"},
        {"Australia/Lord_Howe", 1712414700, DosDate(2024, 4, 7), DosTime(1, 45, 0), "UTC+11"},
        {"Australia/Lord_Howe", 1712416500, DosDate(2024, 4, 7), DosTime(1, 45, 0), "UTC+10:30"},
        {"Asia/Kathmandu", 504902700, DosDate(1986, 1, 1), DosTime(0, 30, 0), "UTC+5:45"},
        {"Europe/Moscow", 1414272600, DosDate(2014, 10, 26), DosTime(1, 30, 0), "UTC+4"},
        {"Europe/Moscow", 1414276200, DosDate(2014, 10, 26), DosTime(1, 30, 0), "UTC+3"},
        {"America/St_Johns", 1719837001, DosDate(2024, 7, 1), DosTime(10, 0, 0), "UTC-2:30, odd"},
    };
    for (const auto& c : cases) {
        if (!UseZone(c.zone))
            continue;
        unsigned date = 0;
        unsigned time = 0;
        plat::ToDosDateTime(c.when, &date, &time);
        EXPECT_EQ(c.date, date) << c.zone << ", " << c.why << std::hex << ": date 0x" << date;
        EXPECT_EQ(c.time, time) << c.zone << ", " << c.why << std::hex << ": time 0x" << time;
    }
}

// The zone changes between conversions of the same date and time, and of the same
// instant, and comes back: each conversion is that of the zone in force.
TEST_F(TimeZoneTest, AZoneChangedWhileTheProgramRunsIsSeenBothWays)
{
    const unsigned date = DosDate(2024, 11, 3);
    const unsigned time = DosTime(1, 30, 0);
    const time_t when = 1730615401;   // 01:30:01 EST, the second time of the day
    const struct {
        const char* zone;
        time_t unpacked;
        unsigned packedTime;
    } steps[] = {
        {"America/New_York", 1730611800, DosTime(1, 30, 0)},
        {"Europe/Berlin", 1730593800, DosTime(7, 30, 0)},
        {"America/New_York", 1730611800, DosTime(1, 30, 0)},
        {"UTC", 1730597400, DosTime(6, 30, 0)},
        {"Australia/Lord_Howe", 1730557800, DosTime(17, 30, 0)},
        {"Europe/Berlin", 1730593800, DosTime(7, 30, 0)},
    };
    for (const auto& step : steps) {
        if (!UseZone(step.zone))
            continue;
        EXPECT_EQ(step.unpacked, plat::FromDosDateTime(date, time)) << step.zone;
        unsigned gotDate = 0;
        unsigned gotTime = 0;
        plat::ToDosDateTime(when, &gotDate, &gotTime);
        EXPECT_EQ(date, gotDate) << step.zone;
        EXPECT_EQ(step.packedTime, gotTime) << step.zone;
    }
}

int DaysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

// The test's own packing, straight from localtime_r, for the sweep below: -1 for a host
// time outside the DOS range.
long long PackedByTheCLibrary(time_t when)
{
    struct tm local {};
    localtime_r(&when, &local);
    if (local.tm_year + 1900 < 1980 || local.tm_year + 1900 > 2107)
        return -1;
    return static_cast<long long>(DosDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) << 16 |
           DosTime(local.tm_hour, local.tm_min, local.tm_sec);
}

// Every day of years with changes of the zones' rules, at the times of day that changes
// fall on: where a local time happens, its instant is the first one the C library's
// localtime_r gives that local time for (near mktime's answer, as far as the largest
// change here), and it packs back to the same words; where it never happens, the instant
// is mktime's.
TEST_F(TimeZoneTest, EveryDayAgreesWithTheCLibrary)
{
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Australia/Lord_Howe",
                           "Europe/Moscow", "Asia/Kathmandu"};
    const int years[] = {1980, 1986, 2011, 2014, 2024, 2107};
    const int times[][2] = {{0, 0}, {0, 10}, {1, 30}, {1, 45}, {2, 0}, {2, 15}, {2, 30}, {3, 30}, {12, 0}, {23, 58}};
    const int shifts[] = {-3600, -1800, -900, 0, 900, 1800, 3600};
    int failures = 0;
    for (const char* zone : zones) {
        if (!UseZone(zone))
            continue;
        tzset();   // for mktime and localtime_r below; the conversions look for themselves
        for (int year : years) {
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= 31 && failures < 10; ++day) {
                    if (day > DaysIn(year, month))
                        break;
                    for (const auto& at : times) {
                        const unsigned date = DosDate(year, month, day);
                        const unsigned time = DosTime(at[0], at[1], 58);
                        const long long words = static_cast<long long>(date) << 16 | time;
                        struct tm local {};
                        local.tm_year = year - 1900;
                        local.tm_mon = month - 1;
                        local.tm_mday = day;
                        local.tm_hour = at[0];
                        local.tm_min = at[1];
                        local.tm_sec = 58;
                        local.tm_isdst = -1;
                        const time_t near = mktime(&local);
                        std::set<time_t> instants;
                        for (int shift : shifts)
                            if (PackedByTheCLibrary(near + shift) == words)
                                instants.insert(near + shift);
                        const time_t expected = instants.empty() ? near : *instants.begin();
                        const time_t got = plat::FromDosDateTime(date, time);
                        unsigned backDate = 0;
                        unsigned backTime = 0;
                        plat::ToDosDateTime(got, &backDate, &backTime);
                        const bool readsBack = (static_cast<long long>(backDate) << 16 | backTime) == words;
                        if (got != expected || readsBack == instants.empty()) {
                            ++failures;
                            ADD_FAILURE() << zone << " " << year << "-" << month << "-" << day << " " << at[0]
                                          << ":" << at[1] << ":58: expected " << expected << " ("
                                          << instants.size() << " instants), got " << got
                                          << (readsBack ? ", which reads back" : ", which reads back otherwise");
                        }
                    }
                }
            }
        }
    }
}

}
