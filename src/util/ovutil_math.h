// Fixed-point numbers as decimal text, integer statistics and rounding, wrap-around counters and
// the 2-D projective point mapping.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Writes value / one (one = 2^n) as decimal text with d fraction digits (decimal_scale = 10^d),
// rounded half up, and answers the end of the text. A buffer too small for the text is a fatal
// assertion: callers size it for sign, integer digits, point, d digits and terminator.
char *OvUtil_Math_FormatFixed(int32_t value, uint32_t size, char *buffer, uint32_t decimal_scale,
                              uint32_t d, uint32_t one);
char *OvUtil_Math_FormatQ4(int32_t value, uint32_t size, char *buffer);
char *OvUtil_Math_FormatQ7(int32_t value, uint32_t size, char *buffer);
char *OvUtil_Math_FormatQ10(int32_t value, uint32_t size, char *buffer);
char *OvUtil_Math_FormatQ14(int32_t value, uint32_t size, char *buffer);
char *OvUtil_Math_FormatQ17(int32_t value, uint32_t size, char *buffer);
char *OvUtil_Math_FormatQ20(int32_t value, uint32_t size, char *buffer);

// Rounds a non-negative Qn value to 1, 2 or 4 decimals: the integer part (also the result) and
// the decimals as a whole number.
int32_t OvUtil_Math_Q4ToDecimal1(int32_t value, int32_t *out_integer, int32_t *out_tenths);
int32_t OvUtil_Math_Q7ToDecimal2(int32_t value, int32_t *out_integer, int32_t *out_hundredths);
int32_t OvUtil_Math_Q14ToDecimal4(int32_t value, int32_t *out_integer,
                                  int32_t *out_ten_thousandths);

// Decimal text to Qn; the fraction is read to 2, 3, 4, 5, 6, 7 digits and rounded.
int32_t OvUtil_Math_ParseQ4(const char *text);
int32_t OvUtil_Math_ParseQ7(const char *text);
int32_t OvUtil_Math_ParseQ10(const char *text);
int32_t OvUtil_Math_ParseQ14(const char *text);
int32_t OvUtil_Math_ParseQ17(const char *text);
int32_t OvUtil_Math_ParseQ20(const char *text);

// Integer mean with a 64-bit sum (quotient and remainder); 0 for no values.
int32_t OvUtil_Math_Mean(const int32_t *values, uint32_t count, int32_t *out_remainder);
// Sum of squared differences from the integer mean, divided by the count.
uint64_t OvUtil_Math_Variance(const int32_t *values, uint32_t count, uint64_t *out_remainder);
// a / b rounded half away from zero; b = 0 is a fatal assertion.
int32_t OvUtil_Math_DivRound(int32_t a, int32_t b, int32_t *out_remainder);
// The low bits of value as a signed number.
int32_t OvUtil_Math_SignExtend(uint32_t value, uint32_t bits);
// b - a for counters that wrap at 2^bits, as a signed number of that width.
int32_t OvUtil_Math_WrapDiff(uint32_t a, uint32_t b, uint32_t bits);

struct sOvUtilPointF {
    float x;
    float y;
};
struct sOvUtilPointI16 {
    int16_t x;
    int16_t y;
};
// Maps (x, y) through the seven values m0..m6: d = m4 x + m5 y + m6, x' = (m0 x + m1 y) / d,
// y' = (m2 x + m3 y) / d; 3 when |d| is not above 1e-5.
eOvStatus OvUtil_Math_ProjectPointF(const float matrix[7], sOvUtilPointF *out_point, float x,
                                    float y);
// The integer form with m6 in Q4: d = m4 x + m5 y + 16 m6, divisor d / 16, x' = (m0 x + m2 y) /
// divisor, y' = (m3 x + m1 y) / divisor; 3 when |d| is below 16.
eOvStatus OvUtil_Math_ProjectPointQ4(int32_t x, int32_t y, const int32_t matrix[7],
                                     sOvUtilPointI16 *out_point);
