// Conversion of seconds since 1970 into a proleptic Gregorian UTC calendar date.
#include "toolkit/gravulib/gravulib.h"

#include <cstring>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Seconds from 0001-01-01T00:00:00Z (a Monday) to 1970-01-01T00:00:00Z.
constexpr int64_t kEpochFromYearOne = 62135596800;
// 400 years of 365 days plus 97 leap days; a span of 100 years counts 24 leap days and one of 4
// years counts 1.
constexpr int64_t kDaysPer400Years = 146097;
constexpr int64_t kDaysPer100Years = 36524;
constexpr int64_t kDaysPer4Years = 1461;
constexpr int64_t kDaysPerYear = 365;

bool prv_is_leap(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

// On a null pointer or a time before year 1 the calendar is left untouched.
struct tm *utc_from_epoch(const int64_t *seconds, struct tm *calendar) {
    if (!seconds || !calendar || *seconds < -kEpochFromYearOne) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return nullptr;
    }
    // Counting from year 1 keeps the total non-negative, so division rounds down for dates before
    // 1970 too: -1 becomes 23:59:59 of the previous day.
    int64_t total = *seconds + kEpochFromYearOne;
    int64_t days = total / kSecondsPerDay;
    int64_t in_day = total % kSecondsPerDay;

    int64_t rest = days;
    int64_t spans400 = rest / kDaysPer400Years;
    rest %= kDaysPer400Years;
    int64_t spans100 = rest / kDaysPer100Years;
    // Day 146096 divided by 36524 gives 4, which would move 31 December of year 400 into year 401.
    if (spans100 > 3) spans100 = 3; // the last day of a 400-year span
    rest -= spans100 * kDaysPer100Years;
    int64_t spans4 = rest / kDaysPer4Years;
    rest %= kDaysPer4Years;
    int64_t spans1 = rest / kDaysPerYear;
    if (spans1 > 3) spans1 = 3; // the last day of a leap year
    rest -= spans1 * kDaysPerYear;
    // For 1970-01-01, day 719162 splits into 4, 3, 17 and 1 spans with rest 0: 1 + 1600 + 300 + 68
    // + 1 = 1970.
    int64_t year = 1 + 400 * spans400 + 100 * spans100 + 4 * spans4 + spans1;

    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    int64_t day_of_month = rest;
    // Stopping at 11 leaves the remaining days to December and keeps the index inside the table.
    for (; month < 11; month++) {
        int length = kMonthDays[month] + (month == 1 && prv_is_leap(year) ? 1 : 0);
        if (day_of_month < length) break;
        day_of_month -= length;
    }

    // Clears the fields not set below, such as tm_isdst.
    memset(calendar, 0, sizeof *calendar);
    calendar->tm_sec = (int)(in_day % 60);
    calendar->tm_min = (int)(in_day / 60 % 60);
    calendar->tm_hour = (int)(in_day / 3600);
    calendar->tm_mday = (int)day_of_month + 1;
    calendar->tm_mon = month;
    calendar->tm_year = (int)(year - 1900);
    calendar->tm_wday = (int)((days + 1) % 7); // day 0 is a Monday; 0 means Sunday
    calendar->tm_yday = (int)rest;
    return calendar;
}
