// DOS packed dates and times, through a handle too, and the calendar time.
#include <time.h>

#include "dos_fixture.h"

namespace {

class TimeTest : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        const char* zone = std::getenv("TZ");
        savedZone_ = zone ? zone : "";
        hadZone_ = zone != nullptr;
        setenv("TZ", "UTC0", 1);
        tzset();
    }

    void TearDown() override
    {
        if (hadZone_)
            setenv("TZ", savedZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        DosFixture::TearDown();
    }

    std::string savedZone_;
    bool hadZone_ = false;
};

constexpr unsigned DosDate(int year, int month, int day)
{
    return static_cast<unsigned>((year - 1980) * 512 + month * 32 + day);
}

constexpr unsigned DosTime(int hour, int minute, int second)
{
    return static_cast<unsigned>(hour * 2048 + minute * 32 + second / 2);
}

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
