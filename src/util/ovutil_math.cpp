// Fixed-point numbers as decimal text, integer statistics and rounding, wrap-around counters and
// the 2-D projective point mapping.
#include "util/ovutil_math.h"

#include <cmath>
#include <cstdlib>

#include "util/ovutil_string.h"
#include "vos/ov_assert.h"

// A FormatInt piece never needs more than a u8 size.
static constexpr uint32_t kFormatPieceMaxSize = 255;
// Below this divisor the float mapping is taken as a point at infinity.
static constexpr float kProjectMinDivisor = 1e-5f;

char *OvUtil_Math_FormatFixed(int32_t value, uint32_t size, char *buffer, uint32_t decimal_scale,
                              uint32_t d, uint32_t one) {
    OV_ASSERT_FATAL(buffer != nullptr && size > 0 && decimal_scale > 0 && one > 0);
    char *cursor = buffer;
    uint32_t room = size;
    int64_t magnitude = value;
    if (value < 0) {
        OV_ASSERT_FATAL(room > 1);
        *cursor++ = '-';
        room--;
        magnitude = -magnitude;
    }
    // magnitude x 10^d / 2^n, rounded half up.
    int64_t g = ((int64_t)decimal_scale * 10 * magnitude + 5 * (int64_t)one) / 10 / one;
    uint8_t piece = (uint8_t)(room < kFormatPieceMaxSize ? room : kFormatPieceMaxSize);
    char *end =
        OvUtil_String_FormatInt((uint32_t)(g / decimal_scale), cursor, piece, 10, false, false);
    OV_ASSERT_FATAL(end != nullptr);
    room -= (uint32_t)(end - cursor);
    cursor = end;
    OV_ASSERT_FATAL(room >= d + 2); // point, d digits and terminator
    *cursor++ = '.';
    room--;
    end = OvUtil_String_FormatInt((uint32_t)(g % decimal_scale), cursor, (uint8_t)(d + 1), 10,
                                  false, true);
    OV_ASSERT_FATAL(end != nullptr);
    return end;
}

char *OvUtil_Math_FormatQ4(int32_t value, uint32_t size, char *buffer) {
    return OvUtil_Math_FormatFixed(value, size, buffer, 10, 1, 16);
}
char *OvUtil_Math_FormatQ7(int32_t value, uint32_t size, char *buffer) {
    return OvUtil_Math_FormatFixed(value, size, buffer, 100, 2, 128);
}
char *OvUtil_Math_FormatQ10(int32_t value, uint32_t size, char *buffer) {
    return OvUtil_Math_FormatFixed(value, size, buffer, 1000, 3, 1024);
}
char *OvUtil_Math_FormatQ14(int32_t value, uint32_t size, char *buffer) {
    return OvUtil_Math_FormatFixed(value, size, buffer, 10000, 4, 16384);
}
char *OvUtil_Math_FormatQ17(int32_t value, uint32_t size, char *buffer) {
    return OvUtil_Math_FormatFixed(value, size, buffer, 100000, 5, 131072);
}
char *OvUtil_Math_FormatQ20(int32_t value, uint32_t size, char *buffer) {
    return OvUtil_Math_FormatFixed(value, size, buffer, 1000000, 6, 1048576);
}

static int32_t prv_math_to_decimal(int32_t value, int64_t scale, int64_t one, int32_t *out_integer,
                                   int32_t *out_fraction) {
    int64_t b = ((int64_t)value * scale * 10 + one * 5) / (one * 10);
    int32_t integer = (int32_t)(b / scale);
    if (out_integer) *out_integer = integer;
    if (out_fraction) *out_fraction = (int32_t)(b % scale);
    return integer;
}

int32_t OvUtil_Math_Q4ToDecimal1(int32_t value, int32_t *out_integer, int32_t *out_tenths) {
    return prv_math_to_decimal(value, 10, 16, out_integer, out_tenths);
}
int32_t OvUtil_Math_Q7ToDecimal2(int32_t value, int32_t *out_integer, int32_t *out_hundredths) {
    return prv_math_to_decimal(value, 100, 128, out_integer, out_hundredths);
}
int32_t OvUtil_Math_Q14ToDecimal4(int32_t value, int32_t *out_integer,
                                  int32_t *out_ten_thousandths) {
    return prv_math_to_decimal(value, 10000, 16384, out_integer, out_ten_thousandths);
}

// Decimal text to Qn (shift n) reading k fraction digits.
static int32_t prv_math_parse(const char *text, uint32_t shift, uint32_t k) {
    if (!text || !*text) return 0;
    int64_t result = (int64_t)atoi(text) * ((int64_t)1 << shift);
    const char *point = text;
    while (*point && *point != '.') point++;
    if (*point != '.') return (int32_t)result;
    int64_t fraction = 0, scale = 1;
    const char *digit = point + 1;
    for (uint32_t i = 0; i < k; i++) {
        // Missing digits (the text ended or something else follows) count as 0.
        int value = (*digit >= '0' && *digit <= '9') ? *digit++ - '0' : 0;
        fraction = fraction * 10 + value;
        scale *= 10;
    }
    int64_t part = (fraction * ((int64_t)1 << shift) + scale / 2) / scale;
    const char *first = text;
    while (*first == ' ' || *first == '\t') first++;
    result += *first == '-' ? -part : part;
    return (int32_t)result;
}

int32_t OvUtil_Math_ParseQ4(const char *text) {
    return prv_math_parse(text, 4, 2);
}
int32_t OvUtil_Math_ParseQ7(const char *text) {
    return prv_math_parse(text, 7, 3);
}
int32_t OvUtil_Math_ParseQ10(const char *text) {
    return prv_math_parse(text, 10, 4);
}
int32_t OvUtil_Math_ParseQ14(const char *text) {
    return prv_math_parse(text, 14, 5);
}
int32_t OvUtil_Math_ParseQ17(const char *text) {
    return prv_math_parse(text, 17, 6);
}
int32_t OvUtil_Math_ParseQ20(const char *text) {
    return prv_math_parse(text, 20, 7);
}

int32_t OvUtil_Math_Mean(const int32_t *values, uint32_t count, int32_t *out_remainder) {
    if (out_remainder) *out_remainder = 0;
    if (!values || count == 0) return 0;
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; i++) sum += values[i];
    if (out_remainder) *out_remainder = (int32_t)(sum % (int64_t)count);
    return (int32_t)(sum / (int64_t)count);
}

uint64_t OvUtil_Math_Variance(const int32_t *values, uint32_t count, uint64_t *out_remainder) {
    if (out_remainder) *out_remainder = 0;
    if (!values || count == 0) return 0;
    int64_t mean = OvUtil_Math_Mean(values, count, nullptr);
    unsigned __int128 sum = 0;
    for (uint32_t i = 0; i < count; i++) {
        int64_t difference = values[i] - mean;
        uint64_t magnitude = (uint64_t)(difference < 0 ? -difference : difference);
        sum += (unsigned __int128)magnitude * magnitude;
    }
    if (out_remainder) *out_remainder = (uint64_t)(sum % count);
    return (uint64_t)(sum / count);
}

int32_t OvUtil_Math_DivRound(int32_t a, int32_t b, int32_t *out_remainder) {
    OV_ASSERT_FATAL(b != 0);
    int64_t half = b / 2;
    int64_t numerator = ((a < 0) == (b < 0)) ? (int64_t)a + half : (int64_t)a - half;
    if (out_remainder) *out_remainder = (int32_t)(numerator % b);
    return (int32_t)(numerator / b);
}

int32_t OvUtil_Math_SignExtend(uint32_t value, uint32_t bits) {
    if (bits >= 32) return (int32_t)value;
    if (bits == 0) return 0;
    uint32_t kept = value & ((1u << bits) - 1u);
    if (kept & (1u << (bits - 1))) return (int32_t)((int64_t)kept - ((int64_t)1 << bits));
    return (int32_t)kept;
}

int32_t OvUtil_Math_WrapDiff(uint32_t a, uint32_t b, uint32_t bits) {
    return OvUtil_Math_SignExtend(b - a, bits);
}

eOvStatus OvUtil_Math_ProjectPointF(const float matrix[7], sOvUtilPointF *out_point, float x,
                                    float y) {
    if (!matrix || !out_point) return kov_invalid_param;
    float d = matrix[4] * x + matrix[5] * y + matrix[6];
    if (!(std::fabs(d) > kProjectMinDivisor)) return kov_fail;
    out_point->x = (matrix[0] * x + matrix[1] * y) / d;
    out_point->y = (matrix[2] * x + matrix[3] * y) / d;
    return kov_ok;
}

eOvStatus OvUtil_Math_ProjectPointQ4(int32_t x, int32_t y, const int32_t matrix[7],
                                     sOvUtilPointI16 *out_point) {
    if (!matrix || !out_point) return kov_invalid_param;
    int64_t d = (int64_t)matrix[4] * x + (int64_t)matrix[5] * y + 16 * (int64_t)matrix[6];
    if (d > -16 && d < 16) return kov_fail;
    int64_t divisor = d / 16;
    out_point->x = (int16_t)(((int64_t)matrix[0] * x + (int64_t)matrix[2] * y) / divisor);
    out_point->y = (int16_t)(((int64_t)matrix[3] * x + (int64_t)matrix[1] * y) / divisor);
    return kov_ok;
}
