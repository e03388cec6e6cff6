// The DOS date and time tests' fixture: each test starts in UTC and gets the zone of the
// environment back afterwards; and the packed words of a calendar date and time.
#pragma once

#include <time.h>

#include <cstdlib>
#include <string>

#include "tests/platform/dos/dos_fixture.h"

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

// The words as DOS packs them; fields past their range are packed as they are, as the
// words can hold them.
constexpr unsigned DosDate(int year, int month, int day)
{
    return static_cast<unsigned>((year - 1980) * 512 + month * 32 + day);
}

constexpr unsigned DosTime(int hour, int minute, int second)
{
    return static_cast<unsigned>(hour * 2048 + minute * 32 + second / 2);
}
