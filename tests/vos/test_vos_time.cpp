// Clock and time of day, wrap-around arithmetic, civil dates and daily schedules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "vos/ov_vos_time.h"
#include "vos/ovutil_time.h"

namespace {

// Runs the checks in a given time zone (POSIX TZ syntax), then goes back to UTC.
class VosTime : public ::testing::Test {
  protected:
    // TZ belongs to the whole process, and tzset makes the C library read it again. TearDown goes
    // back to UTC so that a test's zone does not leak into the next one.
    void zone(const char *tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    void SetUp() override { zone("UTC0"); }
    void TearDown() override { zone("UTC0"); }
};

// Goes through the local date, so the weekday is that of the current zone, not of UTC. Days count
// from 0 for Monday to 6 for Sunday.
uint8_t local_weekday(uint32_t seconds) {
    uint16_t year;
    uint8_t month, day;
    Ov_Vos_TimeToLocalDate(seconds, &year, &month, &day, nullptr, nullptr, nullptr);
    return Ov_Vos_TimeDayOfWeek(year, month, day, nullptr);
}

// Gives 0 to 86399 in the current zone; 07:30:00 is 27000.
uint32_t local_second_of_day(uint32_t seconds) {
    uint8_t hour, minute, second;
    Ov_Vos_TimeToLocalDate(seconds, nullptr, nullptr, nullptr, &hour, &minute, &second);
    return hour * 3600u + minute * 60u + second;
}

} // namespace

TEST_F(VosTime, WrapAroundComparisons) {
    // The difference a - b, taken modulo 2^32, decides. From 1 to 0x7FFFFFFF, a is later; from
    // 0x80000000 on, it is earlier. 5 - 0xFFFFFFFB is 10, so 5 is later.
    struct Case {
        uint32_t a, b;
        bool gt, ge, lt, le;
    } cases[] = {
        {5, 0xFFFFFFFB, true, true, false, false}, // 5 is 10 after the wrap
        {0xFFFFFFFB, 5, false, false, true, true},  {7, 7, false, true, false, true},
        {0x80000000u, 0, false, false, true, true}, // exactly half the range apart
        {0x7FFFFFFFu, 0, true, true, false, false}, {100, 50, true, true, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Ov_Vos_TimeGt(c.a, c.b), c.gt) << c.a << " " << c.b;
        EXPECT_EQ(Ov_Vos_TimeGe(c.a, c.b), c.ge) << c.a << " " << c.b;
        EXPECT_EQ(Ov_Vos_TimeLt(c.a, c.b), c.lt) << c.a << " " << c.b;
        EXPECT_EQ(Ov_Vos_TimeLe(c.a, c.b), c.le) << c.a << " " << c.b;
    }
    // Sums and differences wrap as well: 0xFFFFFFFF + 2 is 1, and from 0xFFFFFFFF to 1 is 2.
    EXPECT_EQ(Ov_Vos_TimeAdd(0xFFFFFFFF, 2), 1u);
    EXPECT_EQ(Ov_Vos_TimeDiff(1, 0xFFFFFFFF), 2u);
}

TEST_F(VosTime, CivilDatesRoundTrip) {
    // Weekday 0 is Monday. The two rows for 2100 lie 59 days apart (31 + 28), which moves Friday,
    // 4, on by three days to Monday, 0; a leap day would make it Tuesday.
    struct Case {
        uint32_t seconds;
        uint16_t year;
        uint8_t month, day, hour, minute, second, weekday;
    } cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 3},          // a Thursday
        {951782400, 2000, 2, 29, 0, 0, 0, 1}, // leap day of a century leap year
        {1709251199, 2024, 2, 29, 23, 59, 59, 3},
        {1735689599, 2024, 12, 31, 23, 59, 59, 1},
        {4102444800u, 2100, 1, 1, 0, 0, 0, 4}, // 2100 is no leap year
        {4107542400u, 2100, 3, 1, 0, 0, 0, 0},
        {0xFFFFFFFFu, 2106, 2, 7, 6, 28, 15, 6},
    };
    for (const Case &c : cases) {
        uint16_t year;
        uint8_t month, day, hour, minute, second;
        Ov_Vos_TimeToDate(c.seconds, &year, &month, &day, &hour, &minute, &second);
        EXPECT_EQ(year, c.year) << c.seconds;
        EXPECT_EQ(month, c.month) << c.seconds;
        EXPECT_EQ(day, c.day) << c.seconds;
        EXPECT_EQ(hour * 3600 + minute * 60 + second, c.hour * 3600 + c.minute * 60 + c.second)
            << c.seconds;
        uint32_t back = 0;
        EXPECT_EQ(Ov_Vos_TimeFromDate(c.year, c.month, c.day, c.hour, c.minute, c.second, &back),
                  kov_ok);
        // The way back must give the exact second, up to the largest 32-bit value.
        EXPECT_EQ(back, c.seconds);
        EXPECT_EQ(Ov_Vos_TimeDayOfWeek(c.year, c.month, c.day, nullptr), c.weekday) << c.seconds;
    }
    EXPECT_EQ(Ov_Vos_TimeFromDate(2000, 1, 1, 0, 0, 0, nullptr), kov_invalid_param);
    // Days are compared, not distances: 86400 and 172799 are the two ends of one day, while 86399
    // and 86400 are a second apart on different days.
    EXPECT_TRUE(Ov_Vos_TimeSameDay(86400, 86400 * 2 - 1));
    EXPECT_FALSE(Ov_Vos_TimeSameDay(86399, 86400));
}

TEST_F(VosTime, ClockStampsAgreeAndTicksRoundUp) {
    // Starts outside the valid range of 0 to 999, so the check below fails if nothing is written.
    uint16_t ms = 1000;
    uint32_t utc = Ov_Vos_TimeGetUtc(&ms);
    EXPECT_LT(ms, 1000);
    EXPECT_LE(utc, Ov_Vos_TimeGetSeconds());
    uint64_t ms64 = 0;
    EXPECT_EQ(Ov_Vos_TimeGetMs64(&ms64), ms64);
    // The 64-bit stamp is cut to its low 32 bits to match the short one. It was read first, so the
    // wrapped difference is the small time in between; a short stamp that lay behind it would give
    // a huge number.
    EXPECT_LE(Ov_Vos_TimeDiff(Ov_Vos_TimeGetMs(), (uint32_t)ms64), 1000u);
    EXPECT_LE(Ov_Vos_TimeDiff(Ov_Vos_TickGetMs(), (uint32_t)ms64), 1000u);
    EXPECT_LE(Ov_Vos_TimeDiff(Ov_Vos_TimeGetUs(), (uint32_t)(ms64 * 1000)), 1000000u);

    // 25 ticks make a millisecond, and a started unit counts in full: 26 ticks are 2 ms, and 25001
    // ticks are 1001 ms or 2 seconds.
    struct Case {
        uint32_t ticks, ms, seconds;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {25, 1, 1}, {26, 2, 1}, {25000, 1000, 1}, {25001, 1001, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(Ov_Vos_TicksToMs(c.ticks), c.ms) << c.ticks;
        EXPECT_EQ(Ov_Vos_TicksToSeconds(c.ticks), c.seconds) << c.ticks;
    }
    // 4294967295 / 25 is 171798691.8, rounded up. Adding 24 before the division in 32 bits would
    // wrap round to a tiny result.
    EXPECT_EQ(Ov_Vos_TicksToMs(0xFFFFFFFF), 171798692u); // no overflow on the way up
    // The result needs 64 bits, as 25 ticks for each of that many milliseconds do not fit in 32.
    EXPECT_EQ(Ov_Vos_MsToTicks(0xFFFFFFFF), 0xFFFFFFFFull * 25);
    EXPECT_EQ(Ov_Vos_SecondsToTicks(3), 75000u);
}

TEST_F(VosTime, LocalTimeFollowsTheHostZone) {
    zone("XXX-1"); // one hour east of UTC, no daylight saving
    // POSIX zone strings count westward, so "XXX-1" gives a positive offset, while "XXX+5" below
    // gives -18000.
    EXPECT_EQ(Ov_Vos_TimeGetTzOffset(), 3600);
    EXPECT_FALSE(Ov_Vos_TimeIsDst());
    uint32_t local = Ov_Vos_TimeGetLocalSeconds(nullptr);
    EXPECT_LE(Ov_Vos_TimeDiff(local, Ov_Vos_TimeGetUtc(nullptr)) - 3600u, 1u);

    uint16_t year, utc_year;
    uint8_t hour, utc_hour;
    Ov_Vos_TimeGetLocalDate(&year, nullptr, nullptr, &hour, nullptr, nullptr);
    Ov_Vos_TimeGetUtcDate(&utc_year, nullptr, nullptr, &utc_hour, nullptr, nullptr);
    // The remainder covers the last hour of the UTC day: 23 becomes local hour 0.
    EXPECT_EQ(hour, (utc_hour + 1) % 24);
    time_t now = time(nullptr);
    struct tm host;
    ASSERT_EQ(OvUtil_Time_Localtime(&now, &host), &host);
    // tm_year counts from 1900, so 124 gives 24 and then 2024.
    EXPECT_EQ(year, 2000 + host.tm_year % 100);
    ASSERT_EQ(OvUtil_Time_Gmtime(&now, &host), &host);
    EXPECT_EQ(host.tm_gmtoff, 0);
    EXPECT_EQ(OvUtil_Time_Gmtime(nullptr, &host), nullptr);

    zone("XXX+5");
    EXPECT_EQ(Ov_Vos_TimeGetTzOffset(), -5 * 3600);
}

TEST_F(VosTime, NextDailyExpiryLandsOnTheLocalTimeOfADayOfTheMask) {
    // Three hours east of UTC the local date is ahead of the UTC date for part of each day, so a
    // mix-up of the two can show. No daylight saving keeps each day at 86400 seconds.
    zone("XXX-3");
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    uint32_t time_of_day = local_second_of_day(now);
    // A time of day that is still ahead today, and one that has passed (unless the day has just
    // begun or is about to end, when both keep to today or tomorrow as well).
    uint32_t ahead = (time_of_day + 600) % 86400, past = (time_of_day + 86400 - 600) % 86400;
    // Bits 0 to 6 of the mask are Monday to Sunday and 0x80 is the repeat bit. 0x81 at 27000 means
    // Mondays at 07:30, and 0x80 | 0x15 means midnight on Monday, Wednesday and Friday.
    struct Case {
        uint16_t mask;
        uint32_t second_of_day;
    } cases[] = {
        {0xFF, ahead}, {0xFF, past}, {0x81, 27000},    {0x80 | 0x40, past},
        {0x01, ahead}, {0x20, past}, {0x80 | 0x15, 0}, {0x80 | 0x7F, 86399},
    };
    for (const Case &c : cases) {
        uint32_t expiry = 0;
        ASSERT_EQ(Ov_Vos_TimeNextDailyExpiry(c.second_of_day, c.mask, &expiry), kov_ok)
            << c.mask << " " << c.second_of_day;
        EXPECT_GT(expiry, now - 2);
        // A full week is the longest wait: only today's weekday is set and its time has passed.
        // The subtraction is unsigned, so an expiry before now would wrap and fail too.
        EXPECT_LE(expiry - now, 7u * 86400) << c.mask;
        EXPECT_EQ(local_second_of_day(expiry), c.second_of_day) << c.mask;
        EXPECT_TRUE((c.mask >> local_weekday(expiry)) & 1) << c.mask;
        // Nothing earlier qualifies: the day before the expiry is too early or not in the mask.
        uint32_t day_before = expiry - 86400;
        EXPECT_TRUE(day_before <= now || !((c.mask >> local_weekday(day_before)) & 1)) << c.mask;
    }

    // The repeat bit without days has no next time; nor have bad masks and times.
    uint32_t untouched = 77;
    // Besides the bare repeat bit these are two days without it, an empty mask and a bit that is
    // not accepted.
    for (uint16_t mask : {(uint16_t)0x80, (uint16_t)0x03, (uint16_t)0, (uint16_t)0x100}) {
        EXPECT_EQ(Ov_Vos_TimeNextDailyExpiry(3600, mask, &untouched), kov_invalid_param) << mask;
    }
    // The last valid second of the day is 86399.
    EXPECT_EQ(Ov_Vos_TimeNextDailyExpiry(86400, 0xFF, &untouched), kov_invalid_param);
    EXPECT_EQ(Ov_Vos_TimeNextDailyExpiry(3600, 0xFF, nullptr), kov_invalid_param);
    EXPECT_EQ(untouched, 77u);

    // Today only: once later today, never for a time already past.
    if (time_of_day < 86400 - 600) {
        uint32_t expiry = 0;
        EXPECT_EQ(Ov_Vos_TimeNextDailyExpiry(time_of_day + 600, kOvVosDayTodayOnly, &expiry),
                  kov_ok);
        EXPECT_LE(expiry - now - 600, 1u);
    }
    // At exactly midnight there is no earlier second today, and the unsigned subtraction would
    // wrap.
    if (time_of_day > 0) {
        EXPECT_EQ(Ov_Vos_TimeNextDailyExpiry(time_of_day - 1, kOvVosDayTodayOnly, &untouched),
                  kov_invalid_param);
    }
}

TEST_F(VosTime, NextRepeatAddsDaysToTheNextDayOfTheMask) {
    uint8_t today = local_weekday(Ov_Vos_TimeGetUtc(nullptr));
    // The remainder wraps the week: if today is Sunday, 6, tomorrow is bit 0. With days 3 and 5
    // ahead both set, the nearer one wins. Today does not count as the next day, so a mask of
    // today alone gives 7.
    struct Case {
        uint16_t mask;
        uint32_t days;
    } cases[] = {
        {(uint16_t)(0x80 | (1 << today)), 7},             // only today: a week
        {(uint16_t)(0x80 | (1 << ((today + 1) % 7))), 1}, // tomorrow
        {(uint16_t)(0x80 | (1 << ((today + 3) % 7)) | (1 << ((today + 5) % 7))), 3},
        {0xFF, 1},
    };
    for (const Case &c : cases) {
        // The days are added to the value passed in, so it starts at 5 to show that it is kept:
        // one week gives 604800005. On an error it stays as it was.
        uint32_t ms = 5;
        EXPECT_EQ(Ov_Vos_TimeNextRepeatMs(c.mask, &ms), kov_ok);
        EXPECT_EQ(ms, 5 + c.days * 86400000u) << c.mask;
    }
    uint32_t ms = 5;
    EXPECT_EQ(Ov_Vos_TimeNextRepeatMs(0x80, &ms), kov_invalid_param);
    EXPECT_EQ(ms, 5u);
}

TEST_F(VosTime, DayMaskValidity) {
    // Without the repeat bit a single day is valid but two are not. The bare 0x80 passes here,
    // although the searches for a next time refuse it for lack of days. 0x200 is valid only by
    // itself.
    struct Case {
        uint16_t mask;
        bool valid;
    } cases[] = {{0x01, true},  {0x40, true},   {0x03, false}, {0x80, true},  {0xFF, true},
                 {0x200, true}, {0x100, false}, {0, false},    {0x280, false}};
    for (const Case &c : cases) EXPECT_EQ(Ov_Vos_TimeDayMaskIsValid(c.mask), c.valid) << c.mask;
}
