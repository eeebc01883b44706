/*
 * Converts between day numbers, civil dates and times of day with integer arithmetic, keeping no
 * state. Both date functions count from 1 March of year 0 and split the days into 400-year eras of
 * 146097 days, so one undoes the other. Where the input can be impossible, the function returns
 * false and leaves the output untouched.
 */
#include "platform/cds/CdsCalendar.h"

namespace zel {

namespace {
// Day number of 1970-01-01 when 0001-01-01 is day 1.
constexpr std::int64_t kUnixDay = 719163;
} // namespace

// Howard Hinnant's civil-from-days and days-from-civil, counted from 1970.
CivilDate civilFromDayNumber(std::int64_t dayNumber) {
    std::int64_t z = dayNumber - kUnixDay + 719468;
    // Division truncates towards zero, so a negative z is first lowered to make it round down: z =
    // -1 gives era -1 and doe 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilDate c;
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    return c;
}

bool dayNumberFromCivil(std::int64_t y, int m, int d, std::int64_t& dayNumber) {
    if (m < 1 || m > 12 || d < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    // January and February count with the year before, which puts the leap day last.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    dayNumber = era * 146097 + doe - 719468 + kUnixDay;
    return true;
}

bool clockFromMs(std::int64_t ms, ClockTime& out) {
    if (ms < 0 || ms >= kMsPerDay)
        return false;
    out.ms = int(ms % 1000);
    out.second = int(ms / 1000 % 60);
    out.minute = int(ms / 60000 % 60);
    out.hour = int(ms / 3600000);
    return true;
}

} // namespace zel
