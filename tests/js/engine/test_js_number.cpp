// Number conversions: the ECMAScript text of numbers and the numbers of texts, exactly.
#include "js_test_port.h"

#include "js/engine/ecma_number.h"
#include "js/engine/ecma_string.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Checks number to text and text to number conversion, with fixed tables for edge cases and random
// input measured against the C library. prv_to_text and prv_to_number wrap the two directions, and
// prv_same_double compares results where the sign of zero or NaN matters. The last tests cover
// integer wrapping, exact decimal expansions and the engine string built from a number, which
// alone needs the engine fixture.
std::string prv_to_text(double num) {
    lit_utf8_byte_t buf[ECMA_MAX_CHARS_IN_STRINGIFIED_NUMBER];
    lit_utf8_size_t n = ecma_number_to_utf8_string(num, buf, sizeof(buf));
    return std::string((const char *)buf, n);
}

double prv_to_number(const char *text) {
    return ecma_utf8_string_to_number((const lit_utf8_byte_t *)text, (lit_utf8_size_t)strlen(text));
}

// Equality by == would miss a lost sign, since -0 equals 0, and would fail on NaN. Two NaNs count
// as the same whatever their bits; other values must match bit for bit.
bool prv_same_double(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// Plain notation covers magnitudes from 1e-6 up to just below 1e21: 1e20 prints 21 digits and 1e21
// an exponent, 0.000001 is written out and 1e-7 is not. Negative zero loses its sign.
TEST(JsNumber, NumberToStringHardCases) {
    struct Case {
        double num;
        const char *text;
    } cases[] = {
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {5e-324, "5e-324"},
        {0.1 + 0.2, "0.30000000000000004"},
        {9007199254740993.0, "9007199254740992"}, // 2^53 + 1 is not a double
        {-0.0, "0"},
        {0.0, "0"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {2.225073858507201e-308, "2.225073858507201e-308"}, // largest subnormal
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123456789012345680000.0, "123456789012345680000"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {123.456, "123.456"},
        {-5, "-5"},
        {134217728, "134217728"},
        {4294967295.0, "4294967295"},
        {4294967296.0, "4294967296"},
        {1.5, "1.5"},
        {-1.5e-10, "-1.5e-10"},
        {1e23, "1e+23"},
        {9.5e-5, "0.000095"},
        {5e-7, "5e-7"},
        {std::ldexp(1.0, -1022), "2.2250738585072014e-308"},
        {std::ldexp(1.0, 1023), "8.98846567431158e+307"},
        {0.3, "0.3"},
        {2.0 / 3.0, "0.6666666666666666"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
    };
    for (const Case &c : cases) EXPECT_EQ(prv_to_text(c.num), c.text) << c.text;
}

// Blank text is 0, and text left over after a number makes NaN. A sign is accepted before decimals
// and Infinity but not before hex. Values too large become Infinity, and those under half of
// 5e-324 become 0.
TEST(JsNumber, StringToNumberHardCases) {
    struct Case {
        const char *text;
        double num;
    } cases[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {" 12 ", 12},
        {"\t\n\r\v\f 12\xe2\x80\xa8", 12}, // white space and line terminators, U+2028 included
        {"\xef\xbb\xbf"
         "7",
         7}, // U+FEFF is white space
        {"", 0},
        {"   ", 0},
        {"Infinity", INFINITY},
        {"-Infinity", -INFINITY},
        {"+Infinity", INFINITY},
        {"infinity", NAN},
        {"1e1000", INFINITY},
        {"-1e1000", -INFINITY},
        {"1e309", INFINITY},
        {"1e-325", 0},
        {"1e-400", 0},
        {"-0", -0.0},
        {"0.000001", 1e-6},
        {".5", 0.5},
        {"5.", 5},
        {".", NAN},
        {"+.", NAN},
        {"1e", NAN},
        {"1e+", NAN},
        {"e5", NAN},
        {"0x", NAN},
        {"-0x1F", NAN},
        {"0x1G", NAN},
        {"12abc", NAN},
        {"1 2", NAN},
        {"5e-324", 5e-324},
        {"2.4703282292062327e-324", 0},      // just below half the smallest subnormal
        {"2.4703282292062328e-324", 5e-324}, // just above it
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623158e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", INFINITY},
        {"9007199254740993", 9007199254740992.0}, // tie: rounds to even
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.0001", 9007199254740994.0}, // the 20th digit breaks the tie
        {"123456789012345680000", 123456789012345680000.0},
        {"0.1", 0.1},
        {"2.2250738585072011e-308", 2.225073858507201e-308},
        {"2.2250738585072012e-308", 2.2250738585072014e-308},
        {"0x1fffffffffffff", 9007199254740991.0},
        {"0x20000000000001", 9007199254740992.0}, // 2^53 + 1 rounds to even
        {"0x20000000000003", 9007199254740996.0},
        {"1.000000000000000000000000000001", 1.0},
        {"00000000000000000000000000000000000001", 1.0},
        {"0.0000000000000000000000000000000000001", 1e-37},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(prv_same_double(prv_to_number(c.text), c.num)) << '"' << c.text << '"';
}

TEST(JsNumber, DigitsBeyondTheTwentiethAreIgnored) {
    // 25 significant digits: the value is that of the first 20.
    EXPECT_EQ(prv_to_number("1234567890123456789099999"),
              prv_to_number("1234567890123456789000000"));
}

// Random doubles against the C library: the text must read back as the same double, and no
// text with one digit fewer may do so.
TEST(JsNumber, ShortestDigitsRoundTripAgainstTheCLibrary) {
    std::mt19937_64 rng(20240601);
    for (int i = 0; i < 20000; i++) {
        // Random bit patterns, rather than random values, can reach all exponents, subnormals
        // included; infinities and NaNs are skipped.
        uint64_t bits = rng();
        double num;
        memcpy(&num, &bits, sizeof(num));
        if (!std::isfinite(num)) continue;
        std::string text = prv_to_text(num);
        // -0 is written as 0, so its text must read back as +0.
        ASSERT_TRUE(prv_same_double(strtod(text.c_str(), nullptr), num == 0 ? 0.0 : num)) << text;
        if (num == 0) continue;
        lit_utf8_byte_t digits[24];
        int32_t n;
        lit_utf8_size_t k = ecma_number_to_decimal(std::fabs(num), digits, &n);
        if (k > 1) {
            char shorter[64];
            // A precision of k - 2 prints k - 1 significant digits, one being before the point:
            // for k = 3, %.1e gives two. One-digit results are left out above, as they cannot lose
            // a digit.
            snprintf(shorter, sizeof(shorter), "%.*e", (int)k - 2, std::fabs(num));
            ASSERT_NE(strtod(shorter, nullptr), std::fabs(num))
                << text << " has a shorter form " << shorter;
        }
    }
}

// Random decimal texts of up to 20 digits against the C library's correctly rounded reader.
TEST(JsNumber, DecimalTextsRoundLikeTheCLibrary) {
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; i++) {
        char text[64];
        // At most 20 digits, because the conversion ignores later ones and the C library does not.
        int digits = 1 + (int)(rng() % 20);
        int pos = 0;
        for (int d = 0; d < digits; d++)
            text[pos++] = (char)('0' + (d == 0 ? 1 + rng() % 9 : rng() % 10));
        // From -350 to 349, wide enough to reach both 0 and Infinity. The cast comes before the
        // subtraction because rng() is unsigned and would wrap.
        int exponent = (int)(rng() % 700) - 350;
        snprintf(text + pos, sizeof(text) - pos, "e%d", exponent);
        ASSERT_TRUE(prv_same_double(prv_to_number(text), strtod(text, nullptr))) << text;
    }
}

TEST(JsNumber, IntegerConversionsAndRemainder) {
    EXPECT_EQ(ecma_number_to_uint32(-1), 4294967295u);
    EXPECT_EQ(ecma_number_to_int32(4294967295.0), -1);
    EXPECT_EQ(ecma_number_to_uint32(4294967296.0 + 5), 5u);
    EXPECT_EQ(ecma_number_to_uint32(NAN), 0u);
    EXPECT_EQ(ecma_number_to_uint32(INFINITY), 0u);
    EXPECT_EQ(ecma_number_to_uint32(-0.0), 0u);
    // 2^31 wraps to -2^31, written as a difference since 2147483648 does not fit int.
    EXPECT_EQ(ecma_number_to_int32(2147483648.0), -2147483647 - 1);
    // The fraction is dropped before wrapping: -3.7 becomes -3, then 2^32 - 3.
    EXPECT_EQ(ecma_number_to_uint32(-3.7), 4294967293u);
    // 1e20 is beyond uint64_t, so the expected value is reduced by fmod before the casts; it is
    // 1661992960.
    EXPECT_EQ(ecma_number_to_uint32(1e20), (uint32_t)(uint64_t)std::fmod(1e20, 4294967296.0));
    // The remainder takes the sign of the dividend, which EXPECT_EQ could not tell from +0.
    EXPECT_TRUE(prv_same_double(ecma_number_calc_remainder(-4, 2), -0.0));
    EXPECT_EQ(ecma_number_calc_remainder(5.5, 2), 1.5);
    // A dividend far above the divisor: the exact remainder, not the rounded quotient's.
    EXPECT_EQ(ecma_number_calc_remainder(1e17, 3), 1.0);
    EXPECT_EQ(ecma_number_trunc(-2.7), -2.0);
    // 2^52 + 1: doubles this large have no fraction bits, so truncation must return them
    // unchanged.
    EXPECT_EQ(ecma_number_trunc(4503599627370497.0), 4503599627370497.0);
    EXPECT_TRUE(prv_same_double(ecma_number_trunc(0.5), 0.0));
}

TEST(JsNumber, FixedDigitsAreTheExactExpansion) {
    lit_utf8_byte_t buf[ECMA_NUMBER_FIXED_DIGITS_BUFFER];
    int32_t n;
    // The buffer gets the digits without a point; n counts those before it and the return value
    // those after it. 0.5 gives 05 with 1 and 1.
    lit_utf8_size_t frac = ecma_number_to_fixed_digits(0.5, buf, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(frac, 1u);
    EXPECT_STREQ((const char *)buf, "05");
    frac = ecma_number_to_fixed_digits(1.1, buf, &n);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ((const char *)buf, "1100000000000000088817841970012523233890533447265625");
    frac = ecma_number_to_fixed_digits(123456789.0, buf, &n);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(frac, 0u);
    EXPECT_STREQ((const char *)buf, "123456789");
    // At 1e21 no digits are written, and n still reports the 22 integer digits.
    ecma_number_to_fixed_digits(1e21, buf, &n);
    EXPECT_EQ(n, 22);
    EXPECT_STREQ((const char *)buf, "");
}

class JsNumberStringTest : public JsEngineTest {};

TEST_F(JsNumberStringTest, NumberStringsUseTheCanonicalForms) {
    // Small integers give a direct string, which needs no release.
    ecma_string_t *s = ecma_new_ecma_string_from_number(65535);
    EXPECT_TRUE(ecma_is_direct_string(s));
    s = ecma_new_ecma_string_from_number(-0.0);
    EXPECT_EQ(s, ecma_new_ecma_string_from_uint32(0));
    EXPECT_EQ(ecma_new_ecma_string_from_number(NAN), ecma_get_magic_string(LIT_MAGIC_STRING_NaN));
    EXPECT_EQ(ecma_new_ecma_string_from_number(-INFINITY),
              ecma_get_magic_string(LIT_MAGIC_STRING__NEGATIVE_INFINITY_UL));
    // 2^32 - 1, the largest uint32_t, is kept as a number in the string's record, which has to be
    // released.
    ecma_string_t *big = ecma_new_ecma_string_from_number(4294967295.0);
    EXPECT_EQ(ecma_string_get_container(big), ECMA_STRING_CONTAINER_UINT32_IN_DESC);
    ecma_deref_ecma_string(big);
    ecma_string_t *frac = ecma_new_ecma_string_from_number(0.1 + 0.2);
    lit_utf8_byte_t buf[32];
    lit_utf8_size_t size = ecma_string_copy_to_cesu8_buffer(frac, buf, sizeof(buf));
    EXPECT_EQ(std::string((const char *)buf, size), "0.30000000000000004");
    EXPECT_EQ(ecma_string_to_number(frac), 0.1 + 0.2);
    ecma_deref_ecma_string(frac);
}

} // namespace
