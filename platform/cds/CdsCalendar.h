#pragma once
// The calendar of the data packets: dates are day numbers, day 1 being
// 0001-01-01 of the proleptic Gregorian calendar; times are milliseconds since
// midnight; a date-time is milliseconds with 0001-01-01 00:00 at one day.

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"

#include <cstdint>

namespace zel {

inline constexpr std::int64_t kMsPerDay = 86'400'000;

struct CivilDate {
    std::int64_t year = 1;
    int month = 1;
    int day = 1;
};

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
};

ZELPLATAFORMA_EXPORT CivilDate civilFromDayNumber(std::int64_t dayNumber);
// False when there is no such date.
ZELPLATAFORMA_EXPORT bool dayNumberFromCivil(std::int64_t year, int month, int day, std::int64_t& dayNumber);
// A time of day; false unless 0 <= ms < one day.
ZELPLATAFORMA_EXPORT bool clockFromMs(std::int64_t ms, ClockTime& out);

} // namespace zel
