// Number conversions: text to number, number to text, integer conversions and remainder.
//
// Both directions are exact: text to number rounds the decimal value to the nearest double (ties
// to even) and number to text finds the shortest digits that read back as the same double. Where
// the fast double arithmetic cannot guarantee that, they fall back to big-integer arithmetic on
// the stack.
#include "js/engine/ecma_number.h"

#include "js/engine/lit_char.h"
#include "js/engine/lit_strings.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint64_t ECMA_NUMBER_FRACTION_MASK = 0x000fffffffffffffull;
constexpr uint64_t ECMA_NUMBER_EXPONENT_MASK = 0x7ff0000000000000ull;
constexpr uint64_t ECMA_NUMBER_SIGN_BIT = 0x8000000000000000ull;
constexpr uint64_t ECMA_NUMBER_HIDDEN_BIT = 1ull << 52;
constexpr int32_t ECMA_NUMBER_EXPONENT_BIAS = 1075; // bias plus the 52 fraction bits
constexpr int32_t ECMA_NUMBER_MIN_BINARY_EXPONENT = -1074;
// ECMAScript lets a conversion ignore every significant digit after the 20th.
constexpr uint32_t ECMA_NUMBER_MAX_SIGNIFICANT_DIGITS = 20;
// Decimal exponents of the leading digit beyond which every value is infinite or zero.
constexpr int32_t ECMA_NUMBER_MAX_LEADING_EXPONENT = 308;
constexpr int32_t ECMA_NUMBER_MIN_LEADING_EXPONENT = -324;
// Exponent digits beyond this value cannot change the result; stop accumulating there.
constexpr int32_t ECMA_NUMBER_EXPONENT_CLAMP = 100000;

inline uint64_t prv_bits(double num) {
    uint64_t bits;
    memcpy(&bits, &num, sizeof(bits));
    return bits;
}

inline double prv_from_bits(uint64_t bits) {
    double num;
    memcpy(&num, &bits, sizeof(num));
    return num;
}

// ---- Big unsigned integers, little-endian 32-bit words ----

// Large enough for 10^345 shifted by 1130 bits, the widest value either conversion builds.
constexpr uint32_t PRV_BIG_WORDS = 80;

struct prv_big_t {
    uint32_t len;
    uint32_t w[PRV_BIG_WORDS];
};

void prv_big_set_u64(prv_big_t *b, uint64_t v) {
    b->len = 0;
    while (v != 0) {
        b->w[b->len++] = (uint32_t)v;
        v >>= 32;
    }
}

void prv_big_trim(prv_big_t *b) {
    while (b->len > 0 && b->w[b->len - 1] == 0) b->len--;
}

void prv_big_push(prv_big_t *b, uint32_t word) {
    if (b->len < PRV_BIG_WORDS) b->w[b->len++] = word;
}

void prv_big_mul_small(prv_big_t *b, uint32_t m) {
    uint64_t carry = 0;
    for (uint32_t i = 0; i < b->len; i++) {
        uint64_t t = (uint64_t)b->w[i] * m + carry;
        b->w[i] = (uint32_t)t;
        carry = t >> 32;
    }
    if (carry != 0) prv_big_push(b, (uint32_t)carry);
}

void prv_big_add_small(prv_big_t *b, uint32_t a) {
    uint64_t carry = a;
    for (uint32_t i = 0; i < b->len && carry != 0; i++) {
        uint64_t t = (uint64_t)b->w[i] + carry;
        b->w[i] = (uint32_t)t;
        carry = t >> 32;
    }
    if (carry != 0) prv_big_push(b, (uint32_t)carry);
}

void prv_big_mul_pow10(prv_big_t *b, uint32_t k) {
    while (k >= 9) {
        prv_big_mul_small(b, 1000000000u);
        k -= 9;
    }
    static const uint32_t pow10[9] = {1,      10,      100,      1000,     10000,
                                      100000, 1000000, 10000000, 100000000};
    if (k > 0) prv_big_mul_small(b, pow10[k]);
}

void prv_big_shl(prv_big_t *b, uint32_t bits) {
    if (b->len == 0) return;
    uint32_t words = bits / 32, rest = bits % 32;
    if (rest != 0) {
        uint32_t carry = 0;
        for (uint32_t i = 0; i < b->len; i++) {
            uint32_t next = b->w[i] >> (32 - rest);
            b->w[i] = (b->w[i] << rest) | carry;
            carry = next;
        }
        if (carry != 0) prv_big_push(b, carry);
    }
    if (words != 0) {
        uint32_t new_len = b->len + words;
        if (new_len > PRV_BIG_WORDS) new_len = PRV_BIG_WORDS;
        for (uint32_t i = new_len; i-- > words;) b->w[i] = b->w[i - words];
        for (uint32_t i = 0; i < words && i < new_len; i++) b->w[i] = 0;
        b->len = new_len;
    }
}

int prv_big_cmp(const prv_big_t *a, const prv_big_t *b) {
    if (a->len != b->len) return a->len < b->len ? -1 : 1;
    for (uint32_t i = a->len; i-- > 0;) {
        if (a->w[i] != b->w[i]) return a->w[i] < b->w[i] ? -1 : 1;
    }
    return 0;
}

// a -= b, where a >= b.
void prv_big_sub(prv_big_t *a, const prv_big_t *b) {
    int64_t borrow = 0;
    for (uint32_t i = 0; i < a->len; i++) {
        int64_t t = (int64_t)a->w[i] - (i < b->len ? b->w[i] : 0) - borrow;
        borrow = t < 0 ? 1 : 0;
        a->w[i] = (uint32_t)(t + (borrow << 32));
    }
    prv_big_trim(a);
}

void prv_big_add(prv_big_t *a, const prv_big_t *b) {
    uint64_t carry = 0;
    uint32_t n = a->len > b->len ? a->len : b->len;
    for (uint32_t i = 0; i < n; i++) {
        uint64_t t = (uint64_t)(i < a->len ? a->w[i] : 0) + (i < b->len ? b->w[i] : 0) + carry;
        if (i < a->len)
            a->w[i] = (uint32_t)t;
        else
            prv_big_push(a, (uint32_t)t);
        carry = t >> 32;
    }
    if (carry != 0) prv_big_push(a, (uint32_t)carry);
}

// Compares a + b with c.
int prv_big_cmp_sum(const prv_big_t *a, const prv_big_t *b, const prv_big_t *c) {
    prv_big_t sum = *a;
    prv_big_add(&sum, b);
    return prv_big_cmp(&sum, c);
}

uint32_t prv_big_bit_length(const prv_big_t *b) {
    if (b->len == 0) return 0;
    uint32_t top = b->w[b->len - 1];
    uint32_t bits = 0;
    while (top != 0) {
        bits++;
        top >>= 1;
    }
    return (b->len - 1) * 32 + bits;
}

// q = n / d for a quotient known to be below 2^(max_bits); n keeps the remainder.
uint64_t prv_big_divmod(prv_big_t *n, const prv_big_t *d, uint32_t max_bits) {
    uint64_t q = 0;
    for (uint32_t bit = max_bits; bit-- > 0;) {
        prv_big_t t = *d;
        prv_big_shl(&t, bit);
        if (prv_big_cmp(n, &t) >= 0) {
            prv_big_sub(n, &t);
            q |= 1ull << bit;
        }
    }
    return q;
}

// A quotient below 10, by subtraction.
uint32_t prv_big_div_digit(prv_big_t *r, const prv_big_t *s) {
    uint32_t d = 0;
    while (prv_big_cmp(r, s) >= 0) {
        prv_big_sub(r, s);
        d++;
    }
    return d;
}

// ---- Text to number ----

// Rounds digits x 10^exp10 (digits an integer of at most 20 decimal digits) to the nearest
// double, ties to even.
double prv_decimal_to_double(const lit_utf8_byte_t *digits, uint32_t count, int32_t exp10) {
    uint64_t head = 0;
    for (uint32_t i = 0; i < count && i < 19; i++) head = head * 10 + (uint64_t)(digits[i] - '0');

    static const double exact_pow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Both operands exact: one correctly rounded operation gives the correctly rounded result.
    if (count <= 15 && exp10 >= -22 && exp10 <= 22) {
        double m = (double)head;
        return exp10 >= 0 ? m * exact_pow10[exp10] : m / exact_pow10[-exp10];
    }

    prv_big_t mant;
    prv_big_set_u64(&mant, head);
    for (uint32_t i = 19; i < count; i++) {
        prv_big_mul_small(&mant, 10);
        prv_big_add_small(&mant, (uint32_t)(digits[i] - '0'));
    }

    // Binary exponent estimate of the leading bit; corrected below.
    double log2_value = std::log2((double)head) +
                        (double)(count > 19 ? count - 19 : 0) * 3.321928094887362 +
                        (double)exp10 * 3.321928094887362;
    int32_t e2 = (int32_t)std::floor(log2_value);

    for (int guard = 0; guard < 64; guard++) {
        int32_t unit = e2 - 52;
        if (unit < ECMA_NUMBER_MIN_BINARY_EXPONENT) unit = ECMA_NUMBER_MIN_BINARY_EXPONENT;
        prv_big_t num = mant, den;
        prv_big_set_u64(&den, 1);
        if (exp10 >= 0)
            prv_big_mul_pow10(&num, (uint32_t)exp10);
        else
            prv_big_mul_pow10(&den, (uint32_t)-exp10);
        if (unit >= 0)
            prv_big_shl(&den, (uint32_t)unit);
        else
            prv_big_shl(&num, (uint32_t)-unit);

        // The quotient num / den is the mantissa at this unit; it must hold 53 bits.
        int32_t diff = (int32_t)prv_big_bit_length(&num) - (int32_t)prv_big_bit_length(&den);
        if (diff > 54) {
            e2 += diff - 54;
            continue;
        }
        if (diff < 52 && unit > ECMA_NUMBER_MIN_BINARY_EXPONENT) {
            e2 -= 52 - diff;
            continue;
        }
        uint64_t q = prv_big_divmod(&num, &den, 56);
        if (q >= (1ull << 53)) {
            e2++;
            continue;
        }
        if (q < (1ull << 52) && unit > ECMA_NUMBER_MIN_BINARY_EXPONENT) {
            e2--;
            continue;
        }
        prv_big_t twice = num;
        prv_big_shl(&twice, 1);
        int cmp = prv_big_cmp(&twice, &den);
        if (cmp > 0 || (cmp == 0 && (q & 1) != 0)) q++;
        return std::ldexp((double)q, unit);
    }
    return ecma_number_make_nan();
}

// Hex digits: the first 64 bits exactly, the rest as a count of bits and a sticky flag.
double prv_hex_to_double(const lit_utf8_byte_t *p, const lit_utf8_byte_t *end) {
    uint64_t m = 0;
    int32_t shift = 0;
    bool sticky = false;
    while (p < end && *p == '0') p++;
    for (; p < end; p++) {
        uint32_t digit = lit_char_hex_to_int(*p);
        if (m >> 60 == 0) {
            m = (m << 4) | digit;
        } else {
            shift += 4;
            sticky |= digit != 0;
        }
    }
    if (m == 0) return 0.0;
    // Round m to 53 bits, ties to even unless the dropped digits break the tie.
    uint32_t bits = 64;
    while ((m >> (bits - 1)) == 0) bits--;
    if (bits > 53) {
        uint32_t drop = bits - 53;
        uint64_t rest = m & ((1ull << drop) - 1);
        uint64_t half = 1ull << (drop - 1);
        m >>= drop;
        shift += (int32_t)drop;
        if (rest > half || (rest == half && (sticky || (m & 1) != 0))) m++;
    }
    return std::ldexp((double)m, shift);
}

bool prv_is_trimmed_space(ecma_char_t c) {
    return lit_char_is_white_space(c) || lit_char_is_line_terminator(c);
}

// ---- Number to text ----

// Shortest digits by exact arithmetic: the free-format algorithm of Steele and White as
// refined by Burger and Dybvig, with the boundaries inclusive for even mantissas since the
// reader rounds ties to even.
lit_utf8_size_t prv_shortest_digits(double num, lit_utf8_byte_t *digits, int32_t *exp_p) {
    uint64_t bits = prv_bits(num);
    uint64_t f = bits & ECMA_NUMBER_FRACTION_MASK;
    int32_t biased = (int32_t)((bits & ECMA_NUMBER_EXPONENT_MASK) >> 52);
    int32_t e;
    if (biased == 0) {
        e = ECMA_NUMBER_MIN_BINARY_EXPONENT;
    } else {
        f |= ECMA_NUMBER_HIDDEN_BIT;
        e = biased - ECMA_NUMBER_EXPONENT_BIAS;
    }
    const bool even = (f & 1) == 0;
    // The lower boundary is closer when f is the smallest mantissa of its binade.
    const bool unequal_gaps = f == ECMA_NUMBER_HIDDEN_BIT && biased > 1;

    prv_big_t r, s, m_plus, m_minus;
    if (e >= 0) {
        prv_big_set_u64(&r, f);
        prv_big_shl(&r, (uint32_t)e + (unequal_gaps ? 2 : 1));
        prv_big_set_u64(&s, unequal_gaps ? 4 : 2);
        prv_big_set_u64(&m_minus, 1);
        prv_big_shl(&m_minus, (uint32_t)e);
        m_plus = m_minus;
        if (unequal_gaps) prv_big_shl(&m_plus, 1);
    } else {
        prv_big_set_u64(&r, f);
        prv_big_shl(&r, unequal_gaps ? 2 : 1);
        prv_big_set_u64(&s, 1);
        prv_big_shl(&s, (uint32_t)(-e) + (unequal_gaps ? 2 : 1));
        prv_big_set_u64(&m_minus, 1);
        prv_big_set_u64(&m_plus, unequal_gaps ? 2 : 1);
    }

    // k estimate: ceil(log10(num)), possibly one too small.
    int32_t k = (int32_t)std::ceil(std::log10(num) - 1e-10);
    if (k >= 0) {
        prv_big_mul_pow10(&s, (uint32_t)k);
    } else {
        prv_big_mul_pow10(&r, (uint32_t)-k);
        prv_big_mul_pow10(&m_plus, (uint32_t)-k);
        prv_big_mul_pow10(&m_minus, (uint32_t)-k);
    }
    int cmp = prv_big_cmp_sum(&r, &m_plus, &s);
    if (even ? cmp >= 0 : cmp > 0) {
        k++;
    } else {
        prv_big_mul_small(&r, 10);
        prv_big_mul_small(&m_plus, 10);
        prv_big_mul_small(&m_minus, 10);
    }

    lit_utf8_size_t count = 0;
    for (;;) {
        uint32_t d = prv_big_div_digit(&r, &s);
        int low_cmp = prv_big_cmp(&r, &m_minus);
        bool low = even ? low_cmp <= 0 : low_cmp < 0;
        int high_cmp = prv_big_cmp_sum(&r, &m_plus, &s);
        bool high = even ? high_cmp >= 0 : high_cmp > 0;
        if (!low && !high) {
            digits[count++] = (lit_utf8_byte_t)('0' + d);
            prv_big_mul_small(&r, 10);
            prv_big_mul_small(&m_plus, 10);
            prv_big_mul_small(&m_minus, 10);
            continue;
        }
        if (low && high) {
            // Both neighbours qualify: take the one nearer to the value, the even one on a tie.
            prv_big_t twice = r;
            prv_big_shl(&twice, 1);
            int c = prv_big_cmp(&twice, &s);
            if (c > 0 || (c == 0 && (d & 1) != 0)) d++;
        } else if (high) {
            d++;
        }
        digits[count++] = (lit_utf8_byte_t)('0' + d);
        break;
    }
    *exp_p = k;
    return count;
}

} // namespace

bool ecma_number_is_nan(double num) {
    return num != num;
}

bool ecma_number_is_negative(double num) {
    return (prv_bits(num) & ECMA_NUMBER_SIGN_BIT) != 0;
}

bool ecma_number_is_zero(double num) {
    return num == 0.0;
}

bool ecma_number_is_infinity(double num) {
    return (prv_bits(num) & ~ECMA_NUMBER_SIGN_BIT) == ECMA_NUMBER_EXPONENT_MASK;
}

double ecma_number_make_nan(void) {
    return prv_from_bits(0x7ff0000000000001ull);
}

double ecma_number_make_infinity(bool sign) {
    return prv_from_bits(ECMA_NUMBER_EXPONENT_MASK | (sign ? ECMA_NUMBER_SIGN_BIT : 0));
}

double ecma_number_trunc(double num) {
    uint64_t bits = prv_bits(num);
    int32_t biased = (int32_t)((bits & ECMA_NUMBER_EXPONENT_MASK) >> 52);
    if (biased < 1023) return 0.0; // |num| below 1, zeros and subnormals included
    int32_t fraction_bits = 1075 - biased;
    if (fraction_bits <= 0) return num; // 2^52 and above are integral
    if (fraction_bits > 52) fraction_bits = 52;
    bits &= ~((1ull << fraction_bits) - 1);
    return prv_from_bits(bits);
}

double ecma_number_get_prev(double num) {
    if (ecma_number_is_nan(num) || num == -ecma_number_make_infinity(false)) return num;
    if (num == 0.0) return -prv_from_bits(1);
    uint64_t bits = prv_bits(num);
    return prv_from_bits(num > 0 ? bits - 1 : bits + 1);
}

double ecma_number_get_next(double num) {
    if (ecma_number_is_nan(num) || num == ecma_number_make_infinity(false)) return num;
    if (num == 0.0) return prv_from_bits(1);
    uint64_t bits = prv_bits(num);
    return prv_from_bits(num > 0 ? bits + 1 : bits - 1);
}

double ecma_number_make_from_sign_mantissa_and_exponent(bool sign, uint64_t mantissa,
                                                        int32_t exponent) {
    if (mantissa == 0) return sign ? -0.0 : 0.0;
    while (mantissa >= (1ull << 53)) {
        uint64_t lost = mantissa & 1;
        mantissa >>= 1;
        if (mantissa < (1ull << 53)) mantissa += lost;
        exponent++;
    }
    while (mantissa < (1ull << 52)) {
        mantissa <<= 1;
        exponent--;
    }
    // value = mantissa x 2^exponent with mantissa in [2^52, 2^53).
    int32_t biased = exponent + ECMA_NUMBER_EXPONENT_BIAS;
    if (biased >= 2047) return ecma_number_make_infinity(sign);
    uint64_t bits;
    if (biased <= 0) {
        int32_t shift = 1 - biased;
        if (shift > 53) return sign ? -0.0 : 0.0;
        uint64_t half = 1ull << (shift - 1);
        uint64_t sub = (mantissa >> shift) + ((mantissa & ((half << 1) - 1)) >= half ? 1 : 0);
        bits = sub; // a carry into the hidden bit gives the smallest normal exponent by itself
    } else {
        bits = ((uint64_t)biased << 52) | (mantissa & ECMA_NUMBER_FRACTION_MASK);
    }
    if (sign) bits |= ECMA_NUMBER_SIGN_BIT;
    return prv_from_bits(bits);
}

double ecma_utf8_string_to_number(const lit_utf8_byte_t *str_p, lit_utf8_size_t str_size) {
    const lit_utf8_byte_t *p = str_p;
    const lit_utf8_byte_t *end = str_p + str_size;

    while (p < end && prv_is_trimmed_space(lit_utf8_peek_next(p))) lit_utf8_incr(&p);
    while (end > p) {
        const lit_utf8_byte_t *prev = end;
        if (!prv_is_trimmed_space(lit_utf8_read_prev(&prev))) break;
        end = prev;
    }
    if (p == end) return 0.0;

    if (end - p > 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
        for (const lit_utf8_byte_t *q = p + 2; q < end; q++) {
            if (!lit_char_is_hex_digit(*q)) return ecma_number_make_nan();
        }
        return prv_hex_to_double(p + 2, end);
    }

    bool sign = false;
    if (*p == '-' || *p == '+') {
        sign = *p == '-';
        p++;
    }
    static const char infinity_text[] = "Infinity";
    if ((size_t)(end - p) == sizeof(infinity_text) - 1 && memcmp(p, infinity_text, end - p) == 0) {
        return ecma_number_make_infinity(sign);
    }

    lit_utf8_byte_t digits[ECMA_NUMBER_MAX_SIGNIFICANT_DIGITS];
    uint32_t count = 0;
    int32_t exp10 = 0;
    bool any_digit = false;

    while (p < end && lit_char_is_decimal_digit(*p)) {
        any_digit = true;
        if (count == 0 && *p == '0') {
            // leading zero: no significant digit yet
        } else if (count < ECMA_NUMBER_MAX_SIGNIFICANT_DIGITS) {
            digits[count++] = *p;
        } else {
            exp10++;
        }
        p++;
    }
    if (p < end && *p == '.') {
        p++;
        if (!any_digit && (p == end || !lit_char_is_decimal_digit(*p)))
            return ecma_number_make_nan();
        while (p < end && lit_char_is_decimal_digit(*p)) {
            any_digit = true;
            if (count == 0 && *p == '0') {
                exp10--;
            } else if (count < ECMA_NUMBER_MAX_SIGNIFICANT_DIGITS) {
                digits[count++] = *p;
                exp10--;
            }
            p++;
        }
    }
    if (!any_digit) return ecma_number_make_nan();

    if (p < end && (*p | 0x20) == 'e') {
        p++;
        bool exp_sign = false;
        if (p < end && (*p == '-' || *p == '+')) {
            exp_sign = *p == '-';
            p++;
        }
        if (p == end || !lit_char_is_decimal_digit(*p)) return ecma_number_make_nan();
        int32_t exponent = 0;
        while (p < end && lit_char_is_decimal_digit(*p)) {
            if (exponent < ECMA_NUMBER_EXPONENT_CLAMP) exponent = exponent * 10 + (*p - '0');
            p++;
        }
        exp10 += exp_sign ? -exponent : exponent;
    }
    if (p != end) return ecma_number_make_nan();

    // Trailing zeros move into the exponent so the big-integer path stays small.
    while (count > 0 && digits[count - 1] == '0') {
        count--;
        exp10++;
    }
    if (count == 0) return sign ? -0.0 : 0.0;

    int32_t leading = exp10 + (int32_t)count - 1;
    double result;
    if (leading > ECMA_NUMBER_MAX_LEADING_EXPONENT)
        result = ecma_number_make_infinity(false);
    else if (leading < ECMA_NUMBER_MIN_LEADING_EXPONENT)
        result = 0.0;
    else
        result = prv_decimal_to_double(digits, count, exp10);
    return sign ? -result : result;
}

lit_utf8_size_t ecma_uint32_to_utf8_string(uint32_t value, lit_utf8_byte_t *buf,
                                           lit_utf8_size_t size) {
    // Digits come from the right end of the buffer and are then moved to its start.
    lit_utf8_byte_t *p = buf + size;
    do {
        if (p == buf) return 0;
        *--p = (lit_utf8_byte_t)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    lit_utf8_size_t written = (lit_utf8_size_t)(buf + size - p);
    if (p != buf) memmove(buf, p, written);
    return written;
}

lit_utf8_size_t ecma_number_to_decimal(double num, lit_utf8_byte_t *digits, int32_t *exp_p) {
    return prv_shortest_digits(num, digits, exp_p);
}

lit_utf8_size_t ecma_number_to_utf8_string(double num, lit_utf8_byte_t *buf, lit_utf8_size_t size) {
    lit_utf8_byte_t text[ECMA_MAX_CHARS_IN_STRINGIFIED_NUMBER];
    lit_utf8_size_t len = 0;

    if (ecma_number_is_nan(num)) {
        memcpy(text, "NaN", 3);
        len = 3;
    } else if (num == 0.0) {
        text[len++] = '0';
    } else {
        if (num < 0) {
            text[len++] = '-';
            num = -num;
        }
        if (ecma_number_is_infinity(num)) {
            memcpy(text + len, "Infinity", 8);
            len += 8;
        } else if (num < 4294967296.0 && ecma_number_trunc(num) == num) {
            len += ecma_uint32_to_utf8_string((uint32_t)num, text + len, sizeof(text) - len);
        } else {
            lit_utf8_byte_t digits[24];
            int32_t n;
            int32_t k = (int32_t)prv_shortest_digits(num, digits, &n);
            if (k <= n && n <= 21) {
                memcpy(text + len, digits, k);
                len += k;
                for (int32_t i = k; i < n; i++) text[len++] = '0';
            } else if (0 < n && n <= 21) {
                memcpy(text + len, digits, n);
                len += n;
                text[len++] = '.';
                memcpy(text + len, digits + n, k - n);
                len += k - n;
            } else if (-6 < n && n <= 0) {
                text[len++] = '0';
                text[len++] = '.';
                for (int32_t i = 0; i < -n; i++) text[len++] = '0';
                memcpy(text + len, digits, k);
                len += k;
            } else {
                text[len++] = digits[0];
                if (k > 1) {
                    text[len++] = '.';
                    memcpy(text + len, digits + 1, k - 1);
                    len += k - 1;
                }
                text[len++] = 'e';
                text[len++] = n > 0 ? '+' : '-';
                int32_t exponent = n - 1;
                len += ecma_uint32_to_utf8_string((uint32_t)(exponent < 0 ? -exponent : exponent),
                                                  text + len, sizeof(text) - len);
            }
        }
    }
    if (len > size) len = size;
    memcpy(buf, text, len);
    return len;
}

lit_utf8_size_t ecma_number_to_fixed_digits(double num, lit_utf8_byte_t *buf, int32_t *n_p,
                                            lit_utf8_size_t max_fraction) {
    const lit_utf8_size_t last = ECMA_NUMBER_FIXED_DIGITS_BUFFER - 2; // position 62
    lit_utf8_size_t pos = 0;
    double int_part = ecma_number_trunc(num);
    double frac = num - int_part; // exact: both share the binade of num

    if (int_part >= 1e21) {
        int32_t digits;
        lit_utf8_byte_t tmp[24];
        (void)prv_shortest_digits(int_part, tmp, &digits);
        *n_p = digits;
        buf[0] = 0;
        return 0;
    }
    if (int_part == 0.0) {
        buf[pos++] = '0';
    } else if (int_part < 18446744073709551616.0) { // 2^64: the integer converts exactly
        uint64_t v = (uint64_t)int_part;
        lit_utf8_byte_t rev[24];
        uint32_t n = 0;
        for (; v != 0; v /= 10) rev[n++] = (lit_utf8_byte_t)('0' + v % 10);
        while (n > 0) buf[pos++] = rev[--n];
    } else {
        // The exact integer digits: the double's mantissa shifted by its exponent.
        uint64_t bits = prv_bits(int_part);
        uint64_t f = (bits & ECMA_NUMBER_FRACTION_MASK) | ECMA_NUMBER_HIDDEN_BIT;
        int32_t e = (int32_t)((bits & ECMA_NUMBER_EXPONENT_MASK) >> 52) - ECMA_NUMBER_EXPONENT_BIAS;
        prv_big_t v;
        prv_big_set_u64(&v, f);
        if (e > 0)
            prv_big_shl(&v, (uint32_t)e);
        else
            prv_big_set_u64(&v, f >> -e);
        lit_utf8_byte_t rev[32];
        uint32_t n = 0;
        prv_big_t ten;
        prv_big_set_u64(&ten, 10);
        while (v.len != 0 && n < sizeof(rev)) {
            // v = v / 10 by long division over the words.
            uint64_t rem = 0;
            for (uint32_t i = v.len; i-- > 0;) {
                uint64_t cur = (rem << 32) | v.w[i];
                v.w[i] = (uint32_t)(cur / 10);
                rem = cur % 10;
            }
            prv_big_trim(&v);
            rev[n++] = (lit_utf8_byte_t)('0' + rem);
        }
        while (n > 0) buf[pos++] = rev[--n];
    }
    *n_p = (int32_t)pos;

    lit_utf8_size_t frac_digits = 0;
    if (frac != 0.0) {
        uint64_t bits = prv_bits(frac);
        int32_t biased = (int32_t)((bits & ECMA_NUMBER_EXPONENT_MASK) >> 52);
        uint64_t f = bits & ECMA_NUMBER_FRACTION_MASK;
        int32_t e = ECMA_NUMBER_MIN_BINARY_EXPONENT;
        if (biased != 0) {
            f |= ECMA_NUMBER_HIDDEN_BIT;
            e = biased - ECMA_NUMBER_EXPONENT_BIAS;
        }
        // frac = f / 2^-e; each digit is the integer part of ten times the rest. While ten
        // times the rest fits 128 bits the digit is its bits above the point.
        uint32_t point = (uint32_t)-e;
        if (point <= 124) {
            unsigned __int128 rest = f;
            const unsigned __int128 below = ((unsigned __int128)1 << point) - 1;
            while (rest != 0 && pos < last && frac_digits < max_fraction) {
                rest *= 10;
                buf[pos++] = (lit_utf8_byte_t)('0' + (uint32_t)(rest >> point));
                rest &= below;
                frac_digits++;
            }
            buf[pos] = 0;
            return frac_digits;
        }
        prv_big_t r, one;
        prv_big_set_u64(&r, f);
        prv_big_set_u64(&one, 1);
        prv_big_shl(&one, (uint32_t)-e);
        while (r.len != 0 && pos < last && frac_digits < max_fraction) {
            prv_big_mul_small(&r, 10);
            buf[pos++] = (lit_utf8_byte_t)('0' + prv_big_div_digit(&r, &one));
            frac_digits++;
        }
    }
    buf[pos] = 0;
    return frac_digits;
}

uint32_t ecma_number_to_uint32(double num) {
    if (ecma_number_is_nan(num) || num == 0.0 || ecma_number_is_infinity(num)) return 0;
    const double two32 = 4294967296.0;
    bool negative = num < 0;
    double abs = negative ? -num : num;
    // Reducing by a power of two is exact, so this is the remainder modulo 2^32.
    if (abs >= two32) abs = abs - ecma_number_trunc(abs / two32) * two32;
    uint32_t value = (uint32_t)ecma_number_trunc(abs);
    return negative ? (uint32_t)(0u - value) : value;
}

int32_t ecma_number_to_int32(double num) {
    return (int32_t)ecma_number_to_uint32(num);
}

double ecma_number_calc_remainder(double left, double right) {
    // fmod is exact; the quotient-and-subtract form loses digits once left / right rounds.
    // Integral operands below 2^63 in magnitude (hashes, random-number generators) take the
    // integer remainder instead, many times quicker than fmod for a large left operand. It is
    // exact too: both convert without loss, and the remainder, which fmod gives exactly, is
    // representable, so its conversion back loses nothing either.
    constexpr double kExactIntegerLimit = 9223372036854775808.0; // 2^63
    if (left > -kExactIntegerLimit && left < kExactIntegerLimit && right > -kExactIntegerLimit &&
        right < kExactIntegerLimit) {
        int64_t a = (int64_t)left, b = (int64_t)right;
        if ((double)a == left && (double)b == right && b != 0) {
            int64_t r = a % b;
            if (r == 0) return ecma_number_is_negative(left) ? -0.0 : 0.0;
            return (double)r;
        }
    }
    double r = std::fmod(left, right);
    if (r == 0.0) return ecma_number_is_negative(left) ? -0.0 : 0.0;
    return r;
}
