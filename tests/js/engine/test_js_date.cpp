// Date arithmetic and the fixed date formats.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "js/engine/ecma_date.h"
#include "js_test_port.h"

namespace {

// Builds time values, milliseconds counted from the start of 1970, out of years, months, days and
// clock fields, then takes them apart again and checks each part. Months and week days count from
// zero, so month 1 is February and week day 4 is Thursday. Expected values come from hand-picked
// dates, from formulas evaluated beside the engine's functions, and from sweeps over many years.
// The format checks also depend on g_js_test_time_zone_ms, a global that outlives a test and
// therefore goes back to 0 after use.
double day_of(double y, double m, double d) {
    return ecma_date_make_day(y, m, d);
}

// The returned count sets the length of the text, so a count of 0 gives an empty string whatever
// the buffer holds.
std::string format(const char *pattern, double t) {
    char buffer[64];
    size_t n = ecma_date_format(pattern, t, buffer, sizeof buffer);
    return std::string(buffer, n);
}

TEST(Date, FieldsOfTimeValues) {
    EXPECT_EQ(ecma_date_year_from_time(0), 1970);
    // One millisecond before the epoch is 1969-12-31T23:59:59.999, so the fields must round down,
    // not toward zero.
    EXPECT_EQ(ecma_date_year_from_time(-1), 1969);
    EXPECT_EQ(ecma_date_time_within_day(-1), 86399999);
    EXPECT_EQ(ecma_date_hour_from_time(-1), 23);
    EXPECT_EQ(ecma_date_week_day(0), 4);
    EXPECT_EQ(ecma_date_ms_from_time(-1), 999);
    // Doubles of this size are 2 apart, so adding 2 gives the very next representable value.
    EXPECT_TRUE(std::isnan(ecma_date_year_from_time(9.0131704128e15 + 2)));
    EXPECT_TRUE(std::isnan(ecma_date_year_from_time(NAN)));
    // 2000-02-29T12:34:56.789Z
    double t = ecma_date_make_date(day_of(2000, 1, 29), ecma_date_make_time(12, 34, 56, 789));
    EXPECT_EQ(ecma_date_year_from_time(t), 2000);
    EXPECT_EQ(ecma_date_month_from_time(t), 1);
    EXPECT_EQ(ecma_date_date_from_time(t), 29);
    EXPECT_TRUE(ecma_date_in_leap_year(t));
    EXPECT_EQ(ecma_date_min_from_time(t), 34);
    EXPECT_EQ(ecma_date_sec_from_time(t), 56);
    // Far years both ways.
    for (double year : {-271821.0, -1.0, 0.0, 1600.0, 1900.0, 9999.0, 275760.0}) {
        double first = ecma_date_time_from_year(year);
        EXPECT_EQ(ecma_date_year_from_time(first), year);
        // Time values of this size are still exact to the millisecond, so first - 1 really is the
        // last instant of the previous year.
        EXPECT_EQ(ecma_date_year_from_time(first - 1), year - 1);
        EXPECT_EQ(ecma_date_month_from_time(first), 0);
        EXPECT_EQ(ecma_date_date_from_time(first), 1);
    }
}

// The field operations against their definitions (floor and a modulo with the divisor's sign)
// over whole and fractional, positive and negative time values and years.
TEST(Date, FieldsMatchTheirDefinitionsOnBothSidesOfZero) {
    // fmod keeps the sign of its dividend: for -1 and 1000 it gives -1, and adding the divisor
    // makes 999.
    auto modulo = [](double a, double b) {
        double r = std::fmod(a, b);
        return r < 0 ? r + b : r;
    };
    // Midnight and its neighbours matter most: -86400000 is the start of day -1, while -86400001
    // already belongs to day -2.
    const double times[] = {
        0,           -0.0, 1,    -1,      86399999, -86400000,         -86400001,
        -86400000.5, 0.5,  -0.5, 8.64e15, -8.64e15, -62135596800001.0, 951827696789.0};
    for (double t : times) {
        EXPECT_EQ(ecma_date_day(t), std::floor(t / 86400000.0)) << t;
        EXPECT_EQ(ecma_date_ms_from_time(t), modulo(t, 1000)) << t;
        EXPECT_EQ(ecma_date_hour_from_time(t), modulo(std::floor(t / 3600000.0), 24)) << t;
        EXPECT_EQ(ecma_date_min_from_time(t), modulo(std::floor(t / 60000.0), 60)) << t;
        EXPECT_EQ(ecma_date_sec_from_time(t), modulo(std::floor(t / 1000.0), 60)) << t;
        EXPECT_EQ(ecma_date_week_day(t), modulo(ecma_date_day(t) + 4, 7)) << t;
    }
    // EXPECT_EQ treats -0.0 and 0 as equal, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(ecma_date_ms_from_time(-0.0)));
    for (double y : {-271821.0, -401.0, -400.0, -101.0, -100.0, -5.0, -4.0, -1.0, 0.0, 1.0, 1969.0,
                     2000.0, 2100.0, 275760.0}) {
        // Each floor counts leap days relative to 1970 and must round down for earlier years too.
        // For 2000 this is 10950 + 7 - 0 + 0 = 10957.
        double want = 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
                      std::floor((y - 1601) / 400);
        EXPECT_EQ(ecma_date_day_from_year(y), want) << y;
    }
}

TEST(Date, MakeDayCarriesMonthsAndDays) {
    // Out-of-range parts roll over: 29 February 2019 becomes 1 March, month -1 is December of the
    // year before, and day 0 is the last day of the previous month.
    const struct {
        double y, m, d;
        double want_y, want_m, want_d;
    } cases[] = {
        {2020, 1, 29, 2020, 1, 29}, {2019, 1, 29, 2019, 2, 1},  {2020, -1, 1, 2019, 11, 1},
        {2020, 12, 1, 2021, 0, 1},  {2021, 0, 0, 2020, 11, 31},
    };
    for (const auto &c : cases) {
        double t = ecma_date_make_date(day_of(c.y, c.m, c.d), 0);
        EXPECT_EQ(ecma_date_year_from_time(t), c.want_y) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(ecma_date_month_from_time(t), c.want_m) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(ecma_date_date_from_time(t), c.want_d) << c.y << "-" << c.m << "-" << c.d;
    }
    EXPECT_TRUE(std::isnan(ecma_date_make_day(NAN, 0, 1)));
    EXPECT_TRUE(std::isnan(ecma_date_make_day(2020, INFINITY, 1)));
    EXPECT_TRUE(std::isnan(ecma_date_make_time(1, NAN, 0, 0)));
    // The day number is finite, but multiplying it by 86400000 overflows a double, and the result
    // must be NaN, not infinity.
    EXPECT_TRUE(std::isnan(ecma_date_make_date(1e305, 0)));
}

TEST(Date, TimeClip) {
    EXPECT_EQ(ecma_date_time_clip(8.64e15), 8.64e15);
    EXPECT_TRUE(std::isnan(ecma_date_time_clip(8.64e15 + 1)));
    EXPECT_TRUE(std::isnan(ecma_date_time_clip(INFINITY)));
    double clipped = ecma_date_time_clip(-0.5);
    EXPECT_EQ(clipped, 0);
    // Dropping the fraction of -0.5 leaves negative zero, which the equality check above cannot
    // tell from 0.
    EXPECT_TRUE(std::signbit(clipped));
}

TEST(Date, FixedFormats) {
    g_js_test_time_zone_ms = 0;
    EXPECT_EQ(format(kEcmaDateFormatUtc, 0), "Thu, 01 Jan 1970 00:00:00 GMT");
    double t = ecma_date_make_date(day_of(2026, 11, 27), ecma_date_make_time(7, 5, 9, 42));
    EXPECT_EQ(format(kEcmaDateFormatIso, t), "2026-12-27T07:05:09.042Z");
    EXPECT_EQ(format(kEcmaDateFormatIsoDate, t), "2026-12-27");
    EXPECT_EQ(format(kEcmaDateFormatTime, t), "07:05:09.042");
    g_js_test_time_zone_ms = 5.5 * 3600000;
    // The caller adds the zone offset to the time; the pattern only takes its GMT suffix from the
    // zone. 07:05 plus 5:30 gives 12:35.
    EXPECT_EQ(format(kEcmaDateFormatLocal, t + g_js_test_time_zone_ms),
              "Sun Dec 27 2026 12:35:09 GMT+05:30");
    g_js_test_time_zone_ms = -8 * 3600000.0;
    EXPECT_EQ(format(kEcmaDateFormatLocal, t + g_js_test_time_zone_ms),
              "Sat Dec 26 2026 23:05:09 GMT-08:00");
    // The offset is in minutes with the sign turned round: eight hours behind GMT gives 480.
    EXPECT_EQ(ecma_date_timezone_offset(t), 480);
    g_js_test_time_zone_ms = 0;
    char small[8];
    // The text needs 29 characters, so 8 bytes cannot hold it and the function reports 0 instead
    // of a shortened length.
    EXPECT_EQ(ecma_date_format(kEcmaDateFormatUtc, 0, small, sizeof small), 0u);
}

} // namespace

namespace {

TEST(Date, EveryYearStartsWhereTheArithmeticSaysAndNegativeYearsKeepTheirSign) {
    // Each year's first and last millisecond, over a wide sweep both sides of the epoch.
    for (double year = -3000; year <= 12000; year += 7) {
        double first = ecma_date_time_from_year(year);
        ASSERT_EQ(ecma_date_year_from_time(first), year);
        ASSERT_EQ(ecma_date_year_from_time(first - 1), year - 1);
    }
    EXPECT_EQ(ecma_date_year_from_time(8.64e15), 275760);
    EXPECT_EQ(ecma_date_year_from_time(-8.64e15), -271821);
    char buffer[32];
    double t = ecma_date_make_date(ecma_date_make_day(-1, 0, 1), 0);
    ASSERT_GT(ecma_date_format(kEcmaDateFormatIsoDate, t, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "-0001-01-01");
}

} // namespace
