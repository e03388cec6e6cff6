// DOS packed dates and times, and the calendar time.
//
// A DOS date is (year - 1980) * 512 + month * 32 + day and a DOS time is
// hour * 2048 + minute * 32 + seconds / 2, both in local time: the seconds go in steps
// of two (an odd second rounds down), and the years run from 1980 to 2107. A host time
// outside that range is held at its nearer end.
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/dos/dosfile.h"

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

}

void plat::ToDosDateTime(time_t when, unsigned* date, unsigned* time)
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
    if (date != nullptr)
        *date = static_cast<unsigned>((local.tm_year + 1900 - kFirstYear) * 512 +
                                      (local.tm_mon + 1) * 32 + local.tm_mday);
    if (time != nullptr)
        *time = static_cast<unsigned>(local.tm_hour * 2048 + local.tm_min * 32 + second / 2);
}

// A day or month of 0, which no DOS call writes, is taken as the first.
time_t plat::FromDosDateTime(unsigned date, unsigned time)
{
    struct tm local {};
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + kFirstYear - 1900;
    int month = static_cast<int>((date >> 5) & 0x0F);
    int day = static_cast<int>(date & 0x1F);
    local.tm_mon = (month == 0 ? 1 : month) - 1;
    local.tm_mday = day == 0 ? 1 : day;
    local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    local.tm_isdst = -1;   // whatever the rules of the zone say on that day
    return mktime(&local);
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
