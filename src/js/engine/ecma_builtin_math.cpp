// The Math object's routines.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_op_conversion.h"

#include <cmath>
#include <cstdlib>

namespace {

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

double prv_round(double x) {
    if (std::isnan(x) || x == 0 || std::isinf(x)) return x;
    if (x >= -0.5 && x < 0) return -0.0;
    double up = (x + 0.5) - ecma_op_number_remainder(x + 0.5, 1);
    double down = (x - 0.5) - ecma_op_number_remainder(x - 0.5, 1);
    return x - down < up - x ? down : up;
}

ecma_value_t prv_min_max(bool is_max, const ecma_value_t *args, uint32_t count) {
    double result = is_max ? -INFINITY : INFINITY;
    for (uint32_t i = 0; i < count; i++) {
        double v;
        ecma_value_t status = ecma_get_number(args[i], &v);
        if (ecma_is_value_error(status)) return status;
        if (std::isnan(v)) return ecma_make_nan_value();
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

QUOLL_HOT ecma_value_t ecma_builtin_math_dispatch(uint16_t id, ecma_value_t this_arg,
                                                  const ecma_value_t *args, uint32_t count) {
    (void)this_arg;
    if (id == MATH_MAX || id == MATH_MIN) return prv_min_max(id == MATH_MAX, args, count);
    if (id == MATH_RANDOM)
        return ecma_make_number_value((double)rand() / 2147483647.0 * 2147483646.0 / 2147483647.0);
    double x = NAN, y = NAN;
    if (count > 0) {
        ecma_value_t status = ecma_get_number(args[0], &x);
        if (ecma_is_value_error(status)) return status;
    }
    if ((id == MATH_ATAN2 || id == MATH_POW) && count > 1) {
        ecma_value_t status = ecma_get_number(args[1], &y);
        if (ecma_is_value_error(status)) return status;
    }
    // The engine's own NaN is a signalling one, which the C library's pow does not treat as
    // the NaN that pow(NaN, 0) = 1 is defined for: pass the quiet NaN on.
    if (std::isnan(x)) x = NAN;
    if (std::isnan(y)) y = NAN;
    double r;
    switch (id) {
    case MATH_ABS:
        r = std::fabs(x);
        break;
    case MATH_ACOS:
        r = std::acos(x);
        break;
    case MATH_ASIN:
        r = std::asin(x);
        break;
    case MATH_ATAN:
        r = std::atan(x);
        break;
    case MATH_CEIL:
        r = std::ceil(x);
        break;
    case MATH_COS:
        r = std::cos(x);
        break;
    case MATH_EXP:
        r = std::exp(x);
        break;
    case MATH_FLOOR:
        r = std::floor(x);
        break;
    case MATH_LOG:
        r = std::log(x);
        break;
    case MATH_ROUND:
        r = prv_round(x);
        break;
    case MATH_SIN:
        r = std::sin(x);
        break;
    case MATH_SQRT:
        r = std::sqrt(x);
        break;
    case MATH_TAN:
        r = std::tan(x);
        break;
    case MATH_ATAN2:
        r = std::atan2(x, y);
        break;
    default: // pow
        r = std::isnan(y) || (std::isinf(y) && std::fabs(x) == 1) ? NAN : std::pow(x, y);
        break;
    }
    return ecma_make_number_value(r);
}
