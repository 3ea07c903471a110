// The Math object's routines.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_op_conversion.h"

#include <cmath>
#include <cstdlib>

namespace {

// Computes the Math routines behind two entry points. ecma_builtin_math_dispatch converts its
// arguments and can return an error value, while ecma_builtin_math_on_numbers takes only arguments
// that are numbers already and hands back a plain double. Both end in prv_compute, except for max
// and min, whose loop exists once for each entry and must give the same results in both, and
// random, which only the first one serves.
enum : uint16_t {
    MATH_ABS = 60,
    MATH_ACOS,
    MATH_ASIN,
    MATH_ATAN,
    MATH_CEIL,
    MATH_COS,
    MATH_EXP,
    MATH_FLOOR,
    MATH_LOG,
    MATH_ROUND,
    MATH_SIN,
    MATH_SQRT,
    MATH_TAN,
    MATH_ATAN2,
    MATH_POW,
    MATH_MAX,
    MATH_MIN,
    MATH_RANDOM,
};

// Takes the whole numbers reached from x + 0.5 and x - 0.5 and returns the nearer one, a tie going
// up: 2.5 gives 3 and 2, both 0.5 away, so 3; -2.5 gives -2.
double prv_round(double x) {
    if (std::isnan(x) || x == 0 || std::isinf(x)) return x;
    // The sum below would lose the sign: -0.5 + 0.5 is +0, while the result has to be -0.
    if (x >= -0.5 && x < 0) return -0.0;
    double up = (x + 0.5) - ecma_op_number_remainder(x + 0.5, 1);
    double down = (x - 0.5) - ecma_op_number_remainder(x - 0.5, 1);
    // For 0.49999999999999994 the sum x + 0.5 rounds to 1, so up is 1; down is 0 and nearer, which
    // keeps the result at 0.
    return x - down < up - x ? down : up;
}

ecma_value_t prv_min_max(bool is_max, const ecma_value_t *args, uint32_t count) {
    // Starting from the opposite infinity lets any first number replace it; without arguments max
    // returns -Infinity and min Infinity.
    double result = is_max ? -INFINITY : INFINITY;
    for (uint32_t i = 0; i < count; i++) {
        double v;
        ecma_value_t status = ecma_get_number(args[i], &v);
        if (ecma_is_value_error(status)) return status;
        if (std::isnan(v)) return ecma_make_nan_value();
        // Comparison treats the two zeros as equal, so the sign bit decides: max(-0, 0) first
        // holds -0, then takes +0.
        if (v == 0 && result == 0) {
            // +0 beats -0 for max, -0 beats +0 for min.
            if (is_max ? !std::signbit(v) : std::signbit(v)) result = v;
        } else if (is_max ? v > result : v < result) {
            result = v;
        }
    }
    return ecma_make_number_value(result);
}

} // namespace

namespace {

// The routines of one or two number arguments (x and y, NaN when missing).
double prv_compute(uint16_t id, double x, double y) {
    // The engine's own NaN is a signalling one, which the C library's pow does not treat as
    // the NaN that pow(NaN, 0) = 1 is defined for: pass the quiet NaN on.
    if (std::isnan(x)) x = NAN;
    if (std::isnan(y)) y = NAN;
    switch (id) {
    case MATH_ABS:
        return std::fabs(x);
    case MATH_ACOS:
        return std::acos(x);
    case MATH_ASIN:
        return std::asin(x);
    case MATH_ATAN:
        return std::atan(x);
    case MATH_CEIL:
        return std::ceil(x);
    case MATH_COS:
        return std::cos(x);
    case MATH_EXP:
        return std::exp(x);
    case MATH_FLOOR:
        return std::floor(x);
    case MATH_LOG:
        return std::log(x);
    case MATH_ROUND:
        return prv_round(x);
    case MATH_SIN:
        return std::sin(x);
    case MATH_SQRT:
        return std::sqrt(x);
    case MATH_TAN:
        return std::tan(x);
    case MATH_ATAN2:
        return std::atan2(x, y);
    // Both callers handle max, min and random before this point, which leaves MATH_POW for the
    // default.
    default: // pow
        // C defines pow(1, NaN) and pow(-1, Infinity) as 1, where ECMAScript requires NaN.
        return std::isnan(y) || (std::isinf(y) && std::fabs(x) == 1) ? NAN : std::pow(x, y);
    }
}

} // namespace

QUOLL_HOT ecma_value_t ecma_builtin_math_dispatch(uint16_t id, ecma_value_t this_arg,
                                                  const ecma_value_t *args, uint32_t count) {
    (void)this_arg;
    if (id == MATH_MAX || id == MATH_MIN) return prv_min_max(id == MATH_MAX, args, count);
    if (id == MATH_RANDOM)
        return ecma_make_number_value((double)rand() / 2147483647.0 * 2147483646.0 / 2147483647.0);
    // A missing argument stays NaN, so Math.abs() and Math.pow(2) both return NaN.
    double x = NAN, y = NAN;
    if (count > 0) {
        ecma_value_t status = ecma_get_number(args[0], &x);
        if (ecma_is_value_error(status)) return status;
    }
    // Converting an object can run script code, so a second argument is converted only for the
    // routines that use it, and after the first.
    if ((id == MATH_ATAN2 || id == MATH_POW) && count > 1) {
        ecma_value_t status = ecma_get_number(args[1], &y);
        if (ecma_is_value_error(status)) return status;
    }
    return ecma_make_number_value(prv_compute(id, x, y));
}

// Returns true with *result_p set, or false with it untouched, in which case the caller has no
// result yet.
QUOLL_HOT bool ecma_builtin_math_on_numbers(uint16_t id, const ecma_value_t *args, uint32_t count,
                                            double *result_p) {
    if (id == MATH_RANDOM) return false;
    // Surplus arguments count too: sin(1, "a") is turned down although only the first would be
    // used.
    for (uint32_t i = 0; i < count; i++)
        if (!ecma_is_value_number(args[i])) return false;
    if (id == MATH_MAX || id == MATH_MIN) {
        // As prv_min_max, which cannot fail on numbers.
        bool is_max = id == MATH_MAX;
        double result = is_max ? -INFINITY : INFINITY;
        for (uint32_t i = 0; i < count; i++) {
            double v = ecma_get_number_from_value(args[i]);
            if (std::isnan(v)) {
                *result_p = ecma_number_make_nan();
                return true;
            }
            if (v == 0 && result == 0) {
                if (is_max ? !std::signbit(v) : std::signbit(v)) result = v;
            } else if (is_max ? v > result : v < result) {
                result = v;
            }
        }
        *result_p = result;
        return true;
    }
    double x = count > 0 ? ecma_get_number_from_value(args[0]) : NAN;
    double y = (id == MATH_ATAN2 || id == MATH_POW) && count > 1
                   ? ecma_get_number_from_value(args[1])
                   : NAN;
    *result_p = prv_compute(id, x, y);
    return true;
}
