// DOS packed dates and times, and the calendar time.
//
// A DOS date is (year - 1980) * 512 + month * 32 + day and a DOS time is
// hour * 2048 + minute * 32 + seconds / 2, both in local time: the seconds go in steps
// of two (an odd second rounds down), and the years run from 1980 to 2107. A host time
// outside that range is held at its nearer end.
//
// Local time is the C library's, converted with localtime_r both ways. mktime would do
// for the way back, but it makes the library look at the zone file again on every call
// (a stat of /etc/localtime for each file an installation dates); the zone is instead
// taken once, and again whenever TZ changes. A host whose zone file is replaced while a
// program runs is seen by the program's next start.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/dos/dosfile.h"

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;
constexpr long long kSecondsPerDay = 86400;

// Has the C library take the zone again when TZ is not what it was at the last look, and
// gives the number of the zone in use: it grows with every zone taken.
unsigned long KeepZoneCurrent()
{
    static std::mutex lock;             // guards the three below
    static unsigned long taken = 0;     // zones taken so far
    static std::string zone = "\x01";   // TZ at the last take ("\x01" for unset, which no zone is)
    const char* now = std::getenv("TZ");
    const char* seen = now == nullptr ? "\x01" : now;
    std::lock_guard<std::mutex> guard(lock);
    if (taken == 0 || zone != seen) {
        tzset();
        zone = seen;
        ++taken;
    }
    return taken;
}

// The last conversion each way, for the zone it was made in: the files of a distribution
// mostly share a handful of dates, and a conversion costs several passes through the
// zone's rules.
struct LastPacking {
    unsigned long zone = 0;   // KeepZoneCurrent's number; 0 for none yet
    time_t when = 0;
    unsigned date = 0;
    unsigned time = 0;
};
thread_local LastPacking lastPacked;     // ToDosDateTime's
thread_local LastPacking lastUnpacked;   // FromDosDateTime's

// Days from 1970-01-01 to a day of the Gregorian calendar (month 1 to 12), counting
// from March so that a leap day ends its year.
long long DaysFromCivil(long long year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The offset of local time from UTC at `when`, in seconds east; false when the C library
// cannot say.
bool OffsetAt(time_t when, long& offset)
{
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr)
        return false;
    offset = local.tm_gmtoff;
    return true;
}

// The instant whose local time is `local` (seconds since 1970 as if local time were
// UTC). It lies within a day of `local`, so the offsets in effect a day before, at and a
// day after it are the ones to try: an offset fits when the instant it gives has that
// offset itself. A time that happens twice (clocks going back) is the earlier instant; a
// time that never happens (clocks going forward) is read with the offset in force before
// the change, so it lands as much later as the clocks went forward, as mktime does.
time_t InstantOfLocal(long long local)
{
    long before = 0, at = 0, after = 0;
    if (!OffsetAt(static_cast<time_t>(local - kSecondsPerDay), before) || !OffsetAt(static_cast<time_t>(local), at) ||
        !OffsetAt(static_cast<time_t>(local + kSecondsPerDay), after))
        return static_cast<time_t>(-1);
    bool found = false;
    long long earliest = 0;
    for (long offset : {before, at, after}) {
        const long long instant = local - offset;
        long own = 0;
        if (OffsetAt(static_cast<time_t>(instant), own) && own == offset && (!found || instant < earliest)) {
            earliest = instant;
            found = true;
        }
    }
    return static_cast<time_t>(found ? earliest : local - before);
}

// The packed words of a host time in local time, without the memo.
void Pack(time_t when, unsigned& date, unsigned& time)
{
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr)
        local = tm{};
    int year = local.tm_year + 1900;
    if (year < kFirstYear) {
        local = tm{};
        local.tm_year = kFirstYear - 1900;
        local.tm_mday = 1;
    } else if (year > kLastYear) {
        local = tm{};
        local.tm_year = kLastYear - 1900;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
    }
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;   // a leap second is the last one
    date = static_cast<unsigned>((local.tm_year + 1900 - kFirstYear) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
    time = static_cast<unsigned>(local.tm_hour * 2048 + local.tm_min * 32 + second / 2);
}

// A day or month of 0, which no DOS call writes, is taken as the first. Fields past their
// range (a 31st of February, month 13, hour 25), which the words can hold, run on into
// the next month, year or day, as mktime counts them.
time_t Unpack(unsigned date, unsigned time)
{
    long long year = static_cast<long long>((date >> 9) & 0x7F) + kFirstYear;
    int month = static_cast<int>((date >> 5) & 0x0F);
    int day = static_cast<int>(date & 0x1F);
    month = month == 0 ? 1 : month;
    day = day == 0 ? 1 : day;
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    const long long hour = (time >> 11) & 0x1F;
    const long long minute = (time >> 5) & 0x3F;
    const long long second = static_cast<long long>(time & 0x1F) * 2;
    const long long local = (DaysFromCivil(year, month, 1) + day - 1) * kSecondsPerDay + hour * 3600 +
                            minute * 60 + second;
    return InstantOfLocal(local);
}

}

void plat::ToDosDateTime(time_t when, unsigned* date, unsigned* time)
{
    const unsigned long zone = KeepZoneCurrent();
    if (lastPacked.zone != zone || lastPacked.when != when) {
        Pack(when, lastPacked.date, lastPacked.time);
        lastPacked.when = when;
        lastPacked.zone = zone;
    }
    if (date != nullptr)
        *date = lastPacked.date;
    if (time != nullptr)
        *time = lastPacked.time;
}

time_t plat::FromDosDateTime(unsigned date, unsigned time)
{
    const unsigned long zone = KeepZoneCurrent();
    if (lastUnpacked.zone != zone || lastUnpacked.date != date || lastUnpacked.time != time) {
        lastUnpacked.when = Unpack(date, time);
        lastUnpacked.date = date;
        lastUnpacked.time = time;
        lastUnpacked.zone = zone;
    }
    return lastUnpacked.when;
}

time_t plat::CalendarTime()
{
    const char* fake = std::getenv("VLM_FAKE_TIME");
    if (fake != nullptr && *fake != '\0') {
        char* end = nullptr;
        errno = 0;
        long long seconds = std::strtoll(fake, &end, 10);
        if (errno == 0 && end != fake && *end == '\0' && seconds >= 0)
            return static_cast<time_t>(seconds);
    }
    return time(nullptr);
}
