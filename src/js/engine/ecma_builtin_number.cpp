// The Number and Boolean prototypes: radix, fixed, exponential and precision formatting.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_magic.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : uint16_t {
    NUMBER_TO_STRING = 60,
    NUMBER_VALUE_OF,
    NUMBER_TO_LOCALE_STRING,
    NUMBER_TO_FIXED,
    NUMBER_TO_EXPONENTIAL,
    NUMBER_TO_PRECISION,
};

const char kFractionDigitsRange[] = "Fraction digits must be between 0 and 20.";

ecma_value_t prv_text(const std::string &text) {
    return ecma_builtin_helper_string_value(text.data(), text.size());
}

ecma_value_t prv_plain(double x) {
    return ecma_make_string_value(ecma_new_ecma_string_from_number(x));
}

// The shortest digits of x > 0 as a string, and their decimal exponent k (0.d1..dn x 10^k).
std::string prv_shortest(double x, int32_t *k) {
    lit_utf8_byte_t digits[ECMA_MAX_CHARS_IN_STRINGIFIED_NUMBER];
    lit_utf8_size_t n = ecma_number_to_decimal(x, digits, k);
    return std::string((const char *)digits, n);
}

// The exact decimal digits of a finite x > 0 (no trailing zeros) and their exponent k, so that
// x = 0.d1..dn x 10^k. A double is m x 2^e: for e >= 0 the digits are those of m doubled e
// times, for e < 0 those of m x 5^-e with the point moved -e places; both are done in base-1e9
// limbs, at most about 90 of them for the smallest subnormal.
std::string prv_exact(double x, int32_t *k) {
    int exp2;
    double m = std::frexp(x, &exp2);
    uint64_t mantissa = (uint64_t)std::ldexp(m, 53);
    int32_t e = exp2 - 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        e++;
    }
    std::vector<uint32_t> limbs; // base 1e9, least significant first
    for (uint64_t v = mantissa; v > 0; v /= 1000000000u)
        limbs.push_back((uint32_t)(v % 1000000000u));
    uint32_t factor = e >= 0 ? 2 : 5;
    for (int32_t i = 0; i < (e >= 0 ? e : -e); i++) {
        uint64_t carry = 0;
        for (uint32_t &limb : limbs) {
            uint64_t cur = (uint64_t)limb * factor + carry;
            limb = (uint32_t)(cur % 1000000000u);
            carry = cur / 1000000000u;
        }
        if (carry) limbs.push_back((uint32_t)carry);
    }
    std::string digits = std::to_string(limbs.back());
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        digits.append(9 - part.size(), '0');
        digits += part;
    }
    *k = (int32_t)digits.size() - (e >= 0 ? 0 : -e);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

// Adds one at digit position i (decimal carry leftwards); a carry out of the first digit puts
// a leading 1 in front and returns true.
bool prv_round_up(std::string &d, size_t i) {
    for (;;) {
        if (d[i] < '9') {
            d[i]++;
            return false;
        }
        d[i] = '0';
        if (i == 0) {
            d.insert(d.begin(), '1');
            return true;
        }
        i--;
    }
}

char prv_radix_char(int d) {
    return (char)(d < 10 ? '0' + d : 'a' + d - 10);
}

// The exact radix digits of a non-negative integral double: its mantissa shifted by its
// exponent, held in 32-bit limbs and divided down by the radix.
std::string prv_integer_to_radix(double x, uint32_t r) {
    int exp2;
    double m = std::frexp(x, &exp2); // x = m * 2^exp2, 0.5 <= m < 1
    uint64_t mantissa = (uint64_t)std::ldexp(m, 53);
    int shift = exp2 - 53;
    std::vector<uint32_t> limbs; // least significant first
    if (shift < 0) {
        mantissa >>= -shift;
        shift = 0;
    }
    limbs.push_back((uint32_t)mantissa);
    limbs.push_back((uint32_t)(mantissa >> 32));
    for (int i = 0; i < shift / 32; i++) limbs.insert(limbs.begin(), 0u);
    for (int i = 0; i < shift % 32; i++) {
        uint32_t carry = 0;
        for (uint32_t &limb : limbs) {
            uint32_t next = limb >> 31;
            limb = (limb << 1) | carry;
            carry = next;
        }
        if (carry) limbs.push_back(carry);
    }
    std::string out;
    for (;;) {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
        if (limbs.empty()) break;
        uint64_t rem = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            uint64_t cur = (rem << 32) | limbs[i];
            limbs[i] = (uint32_t)(cur / r);
            rem = cur % r;
        }
        out.insert(out.begin(), prv_radix_char((int)rem));
    }
    return out.empty() ? std::string("0") : out;
}

// Radix conversion for 2 to 36 other than 10, of a finite non-zero x. The integer part gets
// its exact digits (scaling a large one down in doubles would lose its low digits). Fraction
// digits are produced until what is left lies within half the gap to the next double, so the
// text is the shortest that reads back as x; the last digit is rounded to nearest, ties to
// even.
std::string prv_to_radix(double x, uint32_t r) {
    bool neg = x < 0;
    x = std::fabs(x);
    double int_part = std::floor(x);
    std::string int_digits = prv_integer_to_radix(int_part, r);
    double frac = x - int_part;
    std::string frac_digits;
    if (frac > 0) {
        double delta = 0.5 * (std::nextafter(x, INFINITY) - x);
        delta = std::max(std::nextafter(0.0, 1.0), delta);
        std::vector<int> digits;
        bool round_up = false;
        while (frac >= delta) {
            frac *= r;
            delta *= r;
            int d = (int)std::floor(frac);
            frac -= d;
            digits.push_back(d);
            if ((frac > 0.5 || (frac == 0.5 && (d & 1))) && frac + delta > 1) {
                round_up = true;
                break;
            }
        }
        // Carry the rounding leftwards; a carry out of the fraction raises the integer part.
        bool carry = round_up;
        for (size_t i = digits.size(); carry && i-- > 0;) {
            digits[i]++;
            carry = digits[i] == (int)r;
            if (carry) digits.pop_back();
        }
        if (carry) int_digits = prv_integer_to_radix(int_part + 1, r);
        for (int d : digits) frac_digits.push_back(prv_radix_char(d));
    }
    std::string out = neg ? "-" : "";
    out += int_digits;
    if (!frac_digits.empty()) out += "." + frac_digits;
    return out;
}

// Sign handling shared by toFixed, toExponential and toPrecision: NaN and the infinities have
// fixed texts; otherwise x becomes |x| and the sign is remembered.
bool prv_special(double *x, std::string *sign, ecma_value_t *out) {
    if (std::isnan(*x)) {
        *out = ecma_make_magic_string_value(LIT_MAGIC_STRING_NaN);
        return true;
    }
    if (*x < 0) {
        *sign = "-";
        *x = -*x;
    }
    if (std::isinf(*x)) {
        *out = prv_text(*sign + "Infinity");
        return true;
    }
    return false;
}

ecma_value_t prv_to_fixed(double x, ecma_value_t arg) {
    double f;
    ecma_value_t status = ecma_get_number(arg, &f);
    if (ecma_is_value_error(status)) return status;
    if (f <= -1 || f >= 21) return ecma_raise_range_error(kFractionDigitsRange);
    double original = x;
    std::string sign;
    ecma_value_t out;
    if (prv_special(&x, &sign, &out)) return out;
    int32_t n = ecma_number_to_int32(f);
    std::string digits;
    int32_t i = 1;
    if (x == 0) {
        digits.assign((size_t)n + 1, '0');
    } else {
        lit_utf8_byte_t buf[ECMA_NUMBER_FIXED_DIGITS_BUFFER];
        // Only the digit after the last one shown decides the rounding.
        ecma_number_to_fixed_digits(x, buf, &i, (lit_utf8_size_t)n + 1);
        if (i > 21) return prv_plain(original);
        digits = (const char *)buf;
        size_t q = (size_t)i + (size_t)n;
        if (q > 0 && q < digits.size() && digits[q] >= '5') {
            digits[q] = '0';
            if (prv_round_up(digits, q - 1)) i++;
        }
    }
    std::string text = sign + digits.substr(0, (size_t)i);
    if (n > 0) {
        text.push_back('.');
        for (int32_t j = 0; j < n; j++) {
            size_t at = (size_t)i + (size_t)j;
            text.push_back(at < digits.size() ? digits[at] : '0');
        }
    }
    return prv_text(text);
}

// Exponential form: the first digit, f fraction digits (missing ones 0), e and the exponent.
std::string prv_exponential(const std::string &sign, const std::string &digits, int32_t k,
                            int32_t f) {
    std::string text = sign;
    text.push_back(digits[0]);
    if (f > 0) {
        text.push_back('.');
        for (int32_t j = 1; j <= f; j++)
            text.push_back((size_t)j < digits.size() ? digits[(size_t)j] : '0');
    }
    text.push_back('e');
    text.push_back(k >= 1 ? '+' : '-');
    text += std::to_string(std::abs(k - 1));
    return text;
}

// Keeps `keep` digits, rounding half up at the next one.
void prv_round_digits(std::string &digits, int32_t *k, int32_t keep) {
    if ((int32_t)digits.size() > keep && digits[(size_t)keep] >= '5') {
        digits.resize((size_t)keep);
        if (prv_round_up(digits, (size_t)keep - 1)) {
            (*k)++;
            digits.pop_back();
        }
    } else if ((int32_t)digits.size() > keep) {
        digits.resize((size_t)keep);
    }
}

ecma_value_t prv_to_exponential(double x, ecma_value_t arg) {
    double f;
    ecma_value_t status = ecma_get_number(arg, &f);
    if (ecma_is_value_error(status)) return status;
    if (f <= -1 || f >= 21) return ecma_raise_range_error(kFractionDigitsRange);
    std::string sign;
    ecma_value_t out;
    if (prv_special(&x, &sign, &out)) return out;
    // Without a digit count the shortest digits that read back as x are shown; with one, the
    // exact value is rounded, a tie going up.
    int32_t k = 1;
    bool shortest = ecma_is_value_undefined(arg);
    std::string digits = x == 0     ? std::string("0")
                         : shortest ? prv_shortest(x, &k)
                                    : prv_exact(x, &k);
    int32_t fd = shortest ? (int32_t)digits.size() - 1 : ecma_number_to_int32(f);
    prv_round_digits(digits, &k, fd + 1);
    return prv_text(prv_exponential(sign, digits, k, fd));
}

ecma_value_t prv_to_precision(double x, ecma_value_t arg) {
    if (ecma_is_value_undefined(arg)) return prv_plain(x);
    double p;
    ecma_value_t status = ecma_get_number(arg, &p);
    if (ecma_is_value_error(status)) return status;
    std::string sign;
    ecma_value_t out;
    if (prv_special(&x, &sign, &out)) return out;
    if (!(p >= 1 && p < 22)) return ecma_raise_range_error("Precision must be between 1 and 21.");
    int32_t k = 1;
    std::string digits = x == 0 ? std::string("0") : prv_exact(x, &k);
    int32_t prec = ecma_number_to_int32(p);
    prv_round_digits(digits, &k, prec);
    if (k < -5 || k > prec) return prv_text(prv_exponential(sign, digits, k, prec - 1));
    digits.resize((size_t)prec, '0');
    std::string text = sign;
    if (k <= 0) {
        text += "0.";
        text.append((size_t)-k, '0');
        text += digits;
    } else {
        text += digits.substr(0, (size_t)k);
        if (prec > k) text += "." + digits.substr((size_t)k);
    }
    return prv_text(text);
}

} // namespace

ecma_value_t ecma_builtin_number_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count) {
    ecma_value_t value = this_arg;
    if (!ecma_is_value_number(value))
        value = ecma_builtin_helper_wrapper_value(this_arg, LIT_MAGIC_STRING_Number);
    if (ecma_is_value_empty(value))
        return ecma_raise_type_error("Argument 'this' is not a Number or a Number object.");
    double x = ecma_get_number_from_value(value);
    ecma_value_t arg = builtin_arg(args, count, 0);
    switch (id) {
    case NUMBER_TO_STRING: {
        if (count == 0 || std::isnan(x) || std::isinf(x) || x == 0 || ecma_is_value_undefined(arg))
            return prv_plain(x);
        double r;
        ecma_value_t status = ecma_get_number(arg, &r);
        if (ecma_is_value_error(status)) return status;
        uint32_t radix = ecma_number_to_uint32(r);
        if (radix < 2 || radix > 36)
            return ecma_raise_range_error("Radix must be between 2 and 36.");
        if (radix == 10) return prv_plain(x);
        return prv_text(prv_to_radix(x, radix));
    }
    case NUMBER_VALUE_OF:
        return ecma_make_number_value(x);
    case NUMBER_TO_LOCALE_STRING:
        return prv_plain(x);
    case NUMBER_TO_FIXED:
        return prv_to_fixed(x, arg);
    case NUMBER_TO_EXPONENTIAL:
        return prv_to_exponential(x, arg);
    default:
        return prv_to_precision(x, arg);
    }
}

ecma_value_t ecma_builtin_boolean_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                     const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    ecma_value_t value = this_arg;
    if (!ecma_is_value_boolean(value))
        value = ecma_builtin_helper_wrapper_value(this_arg, LIT_MAGIC_STRING_Boolean);
    if (ecma_is_value_empty(value))
        return ecma_raise_type_error("Argument 'this' is not a Boolean object.");
    if (id == 61) return value; // valueOf
    return ecma_make_magic_string_value(ecma_is_value_true(value) ? LIT_MAGIC_STRING_true
                                                                  : LIT_MAGIC_STRING_false);
}
