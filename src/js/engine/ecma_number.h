// Number conversions: text to number, number to text, integer conversions and remainder.
#pragma once

#include "js/engine/ecma_globals.h"

// Longest text of a number: sign, 17 digits, point, "e", exponent sign and three digits,
// rounded up with room to spare.
constexpr lit_utf8_size_t ECMA_MAX_CHARS_IN_STRINGIFIED_NUMBER = 64;
// Buffer of the fixed-digit conversion (integer and fraction digits and a NUL).
constexpr lit_utf8_size_t ECMA_NUMBER_FIXED_DIGITS_BUFFER = 64;

bool ecma_number_is_nan(double num);
bool ecma_number_is_negative(double num);
bool ecma_number_is_zero(double num);
bool ecma_number_is_infinity(double num);
double ecma_number_make_nan(void);
double ecma_number_make_infinity(bool sign);
double ecma_number_trunc(double num);
double ecma_number_get_prev(double num);
double ecma_number_get_next(double num);
// Assembles sign x mantissa x 2^exponent, rounding half up into the normal or subnormal range.
double ecma_number_make_from_sign_mantissa_and_exponent(bool sign, uint64_t mantissa,
                                                        int32_t exponent);

// StringNumericLiteral to number; text that is not one gives NaN.
double ecma_utf8_string_to_number(const lit_utf8_byte_t *str_p, lit_utf8_size_t str_size);
// The ECMAScript text of a number; returns the bytes written.
lit_utf8_size_t ecma_number_to_utf8_string(double num, lit_utf8_byte_t *buf, lit_utf8_size_t size);
lit_utf8_size_t ecma_uint32_to_utf8_string(uint32_t value, lit_utf8_byte_t *buf,
                                           lit_utf8_size_t size);
// The shortest digits that read back as num (> 0), nearest to it; *exp_p receives n, the
// position of the decimal point counted from the first digit. Returns the digit count.
lit_utf8_size_t ecma_number_to_decimal(double num, lit_utf8_byte_t *digits, int32_t *exp_p);
// The exact decimal expansion of num (>= 0) for toFixed: integer digits ("0" below 1), then
// fraction digits until the fraction ends, the buffer position 62 or max_fraction digits;
// NUL-terminated. *n_p receives the count of integer digits; above 21 integer digits no digits
// are written. Returns the count of fraction digits.
lit_utf8_size_t ecma_number_to_fixed_digits(double num, lit_utf8_byte_t *buf, int32_t *n_p,
                                            lit_utf8_size_t max_fraction = UINT32_MAX);

uint32_t ecma_number_to_uint32(double num);
int32_t ecma_number_to_int32(double num);
double ecma_number_calc_remainder(double left, double right);
