// Clock, time of day, wrap-around time arithmetic and civil dates of the virtual OS.
#include "vos/ov_vos_time.h"

#include <ctime>
#include <sys/time.h>

#include "vos/ov_assert.h"

namespace {

constexpr int64_t kJulianDay1970 = 2440588; // Julian day number of 1970-01-01
constexpr uint32_t kTicksPerMs = 25;
constexpr uint32_t kTicksPerSecond = 25000;
constexpr uint8_t kDaysPerWeek = 7;
constexpr uint16_t kDayBits = 0x7F;

// Reads the host's wall clock, not a monotonic one, so every stamp built on it can jump either way
// when the host clock is set.
struct timeval prv_now() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return now;
}

// Counts the year from March (m = 0) so that a leap day falls at the end of the counted year and
// (153 * m + 2) / 5 gives the days before each month. For 1970-01-01: a = 1, y = 6769, m = 10, 306
// days before the month, result 2440588.
int64_t prv_julian_day(int64_t year, int64_t month, int64_t day) {
    int64_t a = (14 - month) / 12;
    int64_t y = year + 4800 - a;
    int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Inverse of prv_julian_day: b counts centuries, d years within the century, e days since 1 March.
// For 2440588: b = 67, d = 69, e = 306, m = 10, which m / 10 carries into January of the next
// year, 1970-01-01. Null outputs are skipped.
void prv_from_julian_day(int64_t jdn, uint16_t *year, uint8_t *month, uint8_t *day) {
    int64_t a = jdn + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    if (day) *day = (uint8_t)(e - (153 * m + 2) / 5 + 1);
    if (month) *month = (uint8_t)(m + 3 - 12 * (m / 10));
    if (year) *year = (uint16_t)(100 * b + d - 4800 + m / 10);
}

// A broken-down time handed out with the year as 2000 plus its last two digits.
void prv_give_two_digit_date(const struct tm &t, uint16_t *year, uint8_t *month, uint8_t *day,
                             uint8_t *hour, uint8_t *minute, uint8_t *second) {
    // tm_year counts from 1900, so 124 becomes 24 and then 2024; tm_mon counts from 0.
    if (year) *year = (uint16_t)(2000 + t.tm_year % 100);
    if (month) *month = (uint8_t)(t.tm_mon + 1);
    if (day) *day = (uint8_t)t.tm_mday;
    if (hour) *hour = (uint8_t)t.tm_hour;
    if (minute) *minute = (uint8_t)t.tm_min;
    if (second) *second = (uint8_t)t.tm_sec;
}

// Reads the broken-down fields as they stand, with no zone applied, so a local time gives seconds
// shifted by its UTC offset. The status can be ignored because a null out is the only failure of
// Ov_Vos_TimeFromDate.
uint32_t prv_two_digit_seconds(const struct tm &t) {
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    prv_give_two_digit_date(t, &year, &month, &day, &hour, &minute, &second);
    uint32_t seconds = 0;
    Ov_Vos_TimeFromDate(year, month, day, hour, minute, second, &seconds);
    return seconds;
}

uint8_t prv_local_weekday(uint32_t utc_seconds) {
    uint16_t year;
    uint8_t month, day;
    Ov_Vos_TimeToLocalDate(utc_seconds, &year, &month, &day, nullptr, nullptr, nullptr);
    return Ov_Vos_TimeDayOfWeek(year, month, day, nullptr);
}

// Bit 0 is Monday, matching Ov_Vos_TimeDayOfWeek. Weekdays stop at 6, so the repeat bit is never
// taken for a day.
bool prv_has_day(uint16_t mask, uint8_t weekday) {
    return (mask >> weekday) & 1;
}

} // namespace

// The sum is formed in 64 bits and then cut, so the value wraps about every 49.7 days; compare
// stamps with Ov_Vos_TimeGt and its relatives, not with plain operators.
uint32_t Ov_Vos_TimeGetMs() {
    struct timeval now = prv_now();
    return (uint32_t)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_usec / 1000u);
}

uint32_t Ov_Vos_TickGetMs() {
    return Ov_Vos_TimeGetMs();
}

uint64_t Ov_Vos_TimeGetMs64(uint64_t *out_ms) {
    struct timeval now = prv_now();
    uint64_t ms = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_usec / 1000u;
    if (out_ms) *out_ms = ms;
    return ms;
}

// Wraps after 2^32 microseconds, about 71.6 minutes, so only shorter spans can be measured with
// it.
uint32_t Ov_Vos_TimeGetUs() {
    struct timeval now = prv_now();
    return (uint32_t)((uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_usec);
}

uint32_t Ov_Vos_TimeGetSeconds() {
    return (uint32_t)prv_now().tv_sec;
}

// Seconds and milliseconds come from one clock reading, so they always belong together.
uint32_t Ov_Vos_TimeGetUtc(uint16_t *out_ms) {
    struct timeval now = prv_now();
    if (out_ms) *out_ms = (uint16_t)(now.tv_usec / 1000);
    return (uint32_t)now.tv_sec;
}

void Ov_Vos_TimeGetLocalDate(uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *hour,
                             uint8_t *minute, uint8_t *second) {
    time_t now = prv_now().tv_sec;
    struct tm local;
    localtime_r(&now, &local);
    prv_give_two_digit_date(local, year, month, day, hour, minute, second);
}

void Ov_Vos_TimeGetUtcDate(uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *hour,
                           uint8_t *minute, uint8_t *second) {
    time_t now = prv_now().tv_sec;
    struct tm utc;
    gmtime_r(&now, &utc);
    prv_give_two_digit_date(utc, year, month, day, hour, minute, second);
}

uint32_t Ov_Vos_TimeGetLocalSeconds(int16_t *out_extra) {
    if (out_extra) *out_extra = 0;
    time_t now = prv_now().tv_sec;
    struct tm local;
    localtime_r(&now, &local);
    return prv_two_digit_seconds(local);
}

int32_t Ov_Vos_TimeGetTzOffset() {
    // One reading of the clock for both, so a second boundary between them cannot show.
    time_t now = prv_now().tv_sec;
    struct tm local, utc;
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    // The unsigned difference wraps for zones west of UTC and the cast restores the sign: five
    // hours behind gives 4294949296, read as -18000.
    return (int32_t)(prv_two_digit_seconds(local) - prv_two_digit_seconds(utc));
}

bool Ov_Vos_TimeIsDst() {
    time_t now = prv_now().tv_sec;
    struct tm local;
    localtime_r(&now, &local);
    // tm_isdst is negative when the host doesn't know; that counts as no daylight saving.
    return local.tm_isdst > 0;
}

void Ov_Vos_TimeSetTzOffset(int32_t, int32_t) {}

void Ov_Vos_TimeSet(uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {
    OV_Assert_Fatal(__FILE__, __LINE__, nullptr, nullptr, 0);
}

// Adding 24 before dividing rounds up: 25 ticks give 1 ms, 26 give 2, and 0 stays 0. The sum is
// 64-bit so that counts near 2^32 don't wrap.
uint32_t Ov_Vos_TicksToMs(uint32_t ticks) {
    return (uint32_t)(((uint64_t)ticks + kTicksPerMs - 1) / kTicksPerMs);
}

// The result is 64-bit because more than 171798691 ms would overflow 32 bits of ticks.
uint64_t Ov_Vos_MsToTicks(uint32_t ms) {
    return (uint64_t)ms * kTicksPerMs;
}

uint64_t Ov_Vos_TicksToSeconds(uint32_t ticks) {
    return ((uint64_t)ticks + kTicksPerSecond - 1) / kTicksPerSecond;
}

uint64_t Ov_Vos_SecondsToTicks(uint32_t seconds) {
    return (uint64_t)seconds * kTicksPerSecond;
}

uint32_t Ov_Vos_TimeAdd(uint32_t a, uint32_t b) {
    return a + b;
}
// Stays right across a wrap as long as a is the later stamp: 5 - 0xFFFFFFFB gives 10.
uint32_t Ov_Vos_TimeDiff(uint32_t a, uint32_t b) {
    return a - b;
}
bool Ov_Vos_TimeEq(uint32_t a, uint32_t b) {
    return a == b;
}

// Takes the shorter way round the 32-bit circle: 5 is later than 0xFFFFFFFB because their plain
// distance is at least 2^31. At exactly 2^31 apart the numerically smaller value counts as later,
// so for unequal values just one order holds.
bool Ov_Vos_TimeGt(uint32_t a, uint32_t b) {
    if (a == b) return false;
    return (a > b && a - b < 0x80000000u) || (a < b && b - a >= 0x80000000u);
}

bool Ov_Vos_TimeGe(uint32_t a, uint32_t b) {
    return a == b || Ov_Vos_TimeGt(a, b);
}
bool Ov_Vos_TimeLt(uint32_t a, uint32_t b) {
    return Ov_Vos_TimeGt(b, a);
}
bool Ov_Vos_TimeLe(uint32_t a, uint32_t b) {
    return a == b || Ov_Vos_TimeLt(a, b);
}

void Ov_Vos_TimeToDate(uint32_t seconds, uint16_t *year, uint8_t *month, uint8_t *day,
                       uint8_t *hour, uint8_t *minute, uint8_t *second) {
    // Applies no time zone. 90061 is day 1 with 3661 seconds left: 1970-01-02 01:01:01.
    prv_from_julian_day(kJulianDay1970 + seconds / kOvVosSecondsPerDay, year, month, day);
    uint32_t time_of_day = seconds % kOvVosSecondsPerDay;
    if (hour) *hour = (uint8_t)(time_of_day / 3600);
    if (minute) *minute = (uint8_t)(time_of_day / 60 % 60);
    if (second) *second = (uint8_t)(time_of_day % 60);
}

void Ov_Vos_TimeToLocalDate(uint32_t seconds, uint16_t *year, uint8_t *month, uint8_t *day,
                            uint8_t *hour, uint8_t *minute, uint8_t *second) {
    time_t host_seconds = (time_t)seconds;
    struct tm local;
    localtime_r(&host_seconds, &local);
    // Gives the full year, unlike the getters for the current date, which keep only its last two
    // digits.
    if (year) *year = (uint16_t)(local.tm_year + 1900);
    if (month) *month = (uint8_t)(local.tm_mon + 1);
    if (day) *day = (uint8_t)local.tm_mday;
    if (hour) *hour = (uint8_t)local.tm_hour;
    if (minute) *minute = (uint8_t)local.tm_min;
    if (second) *second = (uint8_t)local.tm_sec;
}

// Fields aren't range-checked; an excess carries over, so 32 January becomes 1 February.
eOvStatus Ov_Vos_TimeFromDate(uint16_t year, uint8_t month, uint8_t day, uint8_t hour,
                              uint8_t minute, uint8_t second, uint32_t *out_seconds) {
    if (!out_seconds) return kov_invalid_param;
    int64_t days = prv_julian_day(year, month, day) - kJulianDay1970;
    // Signed 64-bit arithmetic lets dates before 1970 go negative before the cut: one second
    // before the epoch is -1, stored as 4294967295.
    int64_t seconds = days * kOvVosSecondsPerDay + hour * 3600 + minute * 60 + second;
    *out_seconds = (uint32_t)(uint64_t)seconds;
    return kov_ok;
}

uint8_t Ov_Vos_TimeDayOfWeek(uint16_t year, uint8_t month, uint8_t day, uint32_t *out_weeks) {
    int64_t jdn = prv_julian_day(year, month, day);
    if (out_weeks) *out_weeks = (uint32_t)(jdn / kDaysPerWeek);
    // Julian day numbers divisible by 7 are Mondays; 2440588 % 7 = 3 makes 1970-01-01 a Thursday.
    // The quotient therefore changes from Sunday to Monday.
    return (uint8_t)(jdn % kDaysPerWeek);
}

// Days break at multiples of 86400, so pass local seconds to compare local days.
bool Ov_Vos_TimeSameDay(uint32_t a, uint32_t b) {
    return a / kOvVosSecondsPerDay == b / kOvVosSecondsPerDay;
}

bool Ov_Vos_TimeDayMaskIsValid(uint16_t mask) {
    if (mask == kOvVosDayTodayOnly) return true;
    // The repeat bit alone (0x80) passes here, but Ov_Vos_TimeNextDailyExpiry refuses it.
    if ((mask & kOvVosDayRepeat) && mask <= 0xFF) return true;
    // mask & (mask - 1) drops the lowest set bit, so 0x04 passes and 0x06 doesn't.
    return mask != 0 && mask <= kDayBits && (mask & (mask - 1)) == 0;
}

eOvStatus Ov_Vos_TimeNextDailyExpiry(uint32_t second_of_day, uint16_t mask, uint32_t *out_seconds) {
    if (second_of_day >= kOvVosSecondsPerDay || !out_seconds) return kov_invalid_param;
    bool repeat = (mask & kOvVosDayRepeat) != 0;
    uint16_t days = mask & kDayBits;
    // Today-only has no day bits and would fail the checks below.
    if (mask != kOvVosDayTodayOnly) {
        if (mask < 1 || mask > 0xFF) return kov_invalid_param;
        if (!repeat && (days & (days - 1)) != 0) return kov_invalid_param;
        // A repeating mask without any day never comes round again.
        if (days == 0) return kov_invalid_param;
    }

    // Time of day and weekday both derive from this one reading, so midnight can't fall between
    // them.
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    uint8_t hour, minute, second;
    Ov_Vos_TimeToLocalDate(now, nullptr, nullptr, nullptr, &hour, &minute, &second);
    uint32_t time_of_day = hour * 3600u + minute * 60u + second;
    uint8_t weekday = prv_local_weekday(now);

    if (mask == kOvVosDayTodayOnly) {
        // The exact second already counts as past.
        if (time_of_day >= second_of_day) return kov_invalid_param;
        *out_seconds = now + (second_of_day - time_of_day);
        return kov_ok;
    }
    uint32_t expiry;
    if (time_of_day < second_of_day) {
        expiry = now + (second_of_day - time_of_day);
    } else {
        // The subtraction may wrap, but adding a day brings it back: 08:00 wanted at 10:00 gives
        // 28800 - 36000 + 86400 = 79200 seconds.
        expiry = now + (second_of_day - time_of_day + kOvVosSecondsPerDay);
        weekday = (uint8_t)((weekday + 1) % kDaysPerWeek);
    }
    // Moves expiry and weekday together, a day at a time. It ends because the checks above
    // guarantee a day bit.
    while (!prv_has_day(mask, weekday)) {
        expiry += kOvVosSecondsPerDay;
        weekday = (uint8_t)((weekday + 1) % kDaysPerWeek);
    }
    *out_seconds = expiry;
    return kov_ok;
}

eOvStatus Ov_Vos_TimeNextRepeatMs(uint16_t mask, uint32_t *in_out_ms) {
    if (!in_out_ms || (mask & kDayBits) == 0) return kov_invalid_param;
    const uint8_t today = prv_local_weekday(Ov_Vos_TimeGetUtc(nullptr));
    uint8_t weekday = today;
    // Steps before testing, so today's own bit matches only after a full week: a mask with just
    // today adds 604800000 ms. The sum goes onto the caller's value, which must start at 0 to get
    // the bare distance.
    do {
        weekday = (uint8_t)((weekday + 1) % kDaysPerWeek);
        *in_out_ms += kOvVosSecondsPerDay * 1000u;
    } while (!prv_has_day(mask, weekday));
    return kov_ok;
}
