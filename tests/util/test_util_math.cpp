// Fixed-point text, statistics and rounding, wrap-around counters and projective mapping.
#include <gtest/gtest.h>

#include <string>

#include "util/ovutil_math.h"

namespace {

TEST(FixedPoint, FormatsRoundHalfUp) {
    typedef char *(*Format)(int32_t, uint32_t, char *);
    const struct {
        Format format;
        int32_t value;
        const char *expected;
    } cases[] = {
        {OvUtil_Math_FormatQ10, 1536, "1.500"},
        {OvUtil_Math_FormatQ4, -24, "-1.5"},
        {OvUtil_Math_FormatQ7, 100, "0.78"}, // 78.125 hundredths
        {OvUtil_Math_FormatQ14, 16384, "1.0000"},
        {OvUtil_Math_FormatQ17, 131072 * 3 / 2, "1.50000"},
        {OvUtil_Math_FormatQ20, 1, "0.000001"}, // 0.95 millionths rounds up
        {OvUtil_Math_FormatQ4, 0, "0.0"},
        {OvUtil_Math_FormatQ10, INT32_MIN, "-2097152.000"},
        {OvUtil_Math_FormatQ10, -1, "-0.001"},
    };
    for (const auto &c : cases) {
        char buffer[24];
        char *end = c.format(c.value, sizeof buffer, buffer);
        EXPECT_STREQ(buffer, c.expected) << c.value;
        EXPECT_EQ(end, buffer + strlen(c.expected));
    }
}

TEST(FixedPoint, ParsesWithRoundedFractions) {
    const struct {
        int32_t (*parse)(const char *);
        const char *text;
        int32_t expected;
    } cases[] = {
        {OvUtil_Math_ParseQ10, "-1.25", -1280}, {OvUtil_Math_ParseQ4, "2.5", 40},
        {OvUtil_Math_ParseQ20, "0.0000005", 1}, {OvUtil_Math_ParseQ10, "3", 3072},
        {OvUtil_Math_ParseQ7, "-0.5", -64},     {OvUtil_Math_ParseQ14, "1.5x", 24576},
        {OvUtil_Math_ParseQ17, "", 0},          {OvUtil_Math_ParseQ4, nullptr, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.parse(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(FixedPoint, SplitsIntoIntegerAndDecimals) {
    int32_t integer = -1, fraction = -1;
    EXPECT_EQ(OvUtil_Math_Q4ToDecimal1(25, &integer, &fraction), 1); // 1.5625 to 1.6
    EXPECT_EQ(integer, 1);
    EXPECT_EQ(fraction, 6);
    EXPECT_EQ(OvUtil_Math_Q7ToDecimal2(100, &integer, &fraction), 0);
    EXPECT_EQ(fraction, 78);
    EXPECT_EQ(OvUtil_Math_Q14ToDecimal4(16384 * 2 + 8192, &integer, &fraction), 2);
    EXPECT_EQ(fraction, 5000);
}

TEST(IntegerMaths, StatisticsRoundingAndCounters) {
    const int32_t values[] = {1, 2, 3, 5};
    int32_t remainder = -1;
    EXPECT_EQ(OvUtil_Math_Mean(values, 4, &remainder), 2);
    EXPECT_EQ(remainder, 3);
    EXPECT_EQ(OvUtil_Math_Mean(values, 0, &remainder), 0);
    uint64_t variance_remainder = 0;
    // Squared differences from 2: 1, 0, 1, 9.
    EXPECT_EQ(OvUtil_Math_Variance(values, 4, &variance_remainder), 2u);
    EXPECT_EQ(variance_remainder, 3u);
    const int32_t extremes[] = {INT32_MIN, INT32_MAX};
    EXPECT_EQ(OvUtil_Math_Variance(extremes, 2, nullptr), 4611686016279904256ull);

    EXPECT_EQ(OvUtil_Math_DivRound(7, 2, nullptr), 4);
    EXPECT_EQ(OvUtil_Math_DivRound(-7, 2, nullptr), -4);
    EXPECT_EQ(OvUtil_Math_DivRound(7, -2, nullptr), -4);
    EXPECT_EQ(OvUtil_Math_DivRound(5, 3, nullptr), 2);
    EXPECT_EQ(OvUtil_Math_DivRound(INT32_MAX, 2, nullptr), 1073741824);

    EXPECT_EQ(OvUtil_Math_SignExtend(0xFF, 8), -1);
    EXPECT_EQ(OvUtil_Math_SignExtend(0x17F, 8), 127);
    EXPECT_EQ(OvUtil_Math_SignExtend(0x80000000u, 32), INT32_MIN);
    EXPECT_EQ(OvUtil_Math_WrapDiff(250, 4, 8), 10);
    EXPECT_EQ(OvUtil_Math_WrapDiff(4, 250, 8), -10);
    EXPECT_EQ(OvUtil_Math_WrapDiff(0xFFFFFFF0u, 0x10, 32), 32);
}

TEST(Projection, FloatAndQ4Forms) {
    const float shift_scale[7] = {2, 0, 0, 3, 0, 0, 1};
    sOvUtilPointF point;
    ASSERT_EQ(OvUtil_Math_ProjectPointF(shift_scale, &point, 1.5f, 2), kov_ok);
    EXPECT_FLOAT_EQ(point.x, 3);
    EXPECT_FLOAT_EQ(point.y, 6);
    const float perspective[7] = {1, 0, 0, 1, 0.5f, 0, 1};
    ASSERT_EQ(OvUtil_Math_ProjectPointF(perspective, &point, 2, 4), kov_ok);
    EXPECT_FLOAT_EQ(point.x, 1);
    EXPECT_FLOAT_EQ(point.y, 2);
    const float flat[7] = {1, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(OvUtil_Math_ProjectPointF(flat, &point, 2, 4), kov_fail);

    // m1 and m2 trade places in the integer form.
    const int32_t matrix[7] = {2, 5, 7, 3, 0, 0, 1};
    sOvUtilPointI16 q4;
    ASSERT_EQ(OvUtil_Math_ProjectPointQ4(10, 1, matrix, &q4), kov_ok);
    EXPECT_EQ(q4.x, 2 * 10 + 7 * 1);
    EXPECT_EQ(q4.y, 3 * 10 + 5 * 1);
    const int32_t tiny[7] = {1, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(OvUtil_Math_ProjectPointQ4(10, 1, tiny, &q4), kov_fail);
}

} // namespace
