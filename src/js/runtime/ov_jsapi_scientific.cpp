// Module "scientific": element-wise arithmetic and statistics on Float32Array data. Elements
// are computed in single precision; sums are accumulated in double precision.
#include "js/runtime/ov_jsapi_scientific_private.h"

#include <cmath>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_bytes_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"

namespace {

struct ScientificState {
    quoll_value_t module;
};

ScientificState *prv_state() {
    return (ScientificState *)Ov_JsAPI_StateGet(kOvJsStateScientific);
}

// The single Float32Array argument of the one-array operations.
bool prv_one_array(const quoll_value_t args[], uint32_t count, float **data, uint32_t *n,
                   quoll_value_t *error) {
    if (count != 1) {
        *error = Ov_JsAPI_Error_ArgInvalid("Expected exactly 1 argument");
        return false;
    }
    if (!Ov_JsAPI_Float32ArrayData(args[0], data, n)) {
        *error = Ov_JsAPI_Error_ArgNotType("Float32Array");
        return false;
    }
    return true;
}

typedef float (*tUnary)(float x);

quoll_value_t prv_unary(const quoll_value_t args[], uint32_t count, tUnary op) {
    float *in = nullptr;
    uint32_t n = 0;
    quoll_value_t error;
    if (!prv_one_array(args, count, &in, &n, &error)) return error;
    float *out = nullptr;
    quoll_value_t result = Ov_JsAPI_NewFloat32Array(n, &out);
    if (quoll_value_is_error(result)) return result;
    // The new array may have moved nothing, but read the input again to be safe from aliasing.
    Ov_JsAPI_Float32ArrayData(args[0], &in, &n);
    for (uint32_t i = 0; i < n; i++) out[i] = op(in[i]);
    return result;
}

float prv_abs(float x) {
    return x < 0 ? -x : x;
}
float prv_square(float x) {
    return x * x;
}
float prv_sqrt(float x) {
    return std::sqrt(x);
}

enum BinaryOp { kAdd, kSub, kMul, kDiv };

quoll_value_t prv_binary(const quoll_value_t args[], uint32_t count, BinaryOp op) {
    if (count != 2) return Ov_JsAPI_Error_ArgInvalid("Expected exactly 2 arguments");
    float *data[2] = {nullptr, nullptr};
    uint32_t length[2] = {0, 0};
    bool is_array[2];
    for (int i = 0; i < 2; i++) {
        is_array[i] = Ov_JsAPI_Float32ArrayData(args[i], &data[i], &length[i]);
        if (!is_array[i] && !quoll_value_is_number(args[i]))
            return Ov_JsAPI_Error_ArgNotType("Float32Array or number");
    }
    if (!is_array[0] && !is_array[1])
        return Ov_JsAPI_Error_ArgInvalid("Both arguments cannot be numbers");
    if (is_array[0] && is_array[1] && length[0] != length[1])
        return Ov_JsAPI_Error_ArgInvalid("Both array arguments must have the same length");
    uint32_t n = is_array[0] ? length[0] : length[1];
    float *out = nullptr;
    quoll_value_t result = Ov_JsAPI_NewFloat32Array(n, &out);
    if (quoll_value_is_error(result)) return result;
    float scalar[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        if (is_array[i])
            Ov_JsAPI_Float32ArrayData(args[i], &data[i], &length[i]);
        else
            scalar[i] = (float)quoll_get_number_value(args[i]);
    }
    for (uint32_t k = 0; k < n; k++) {
        float a = is_array[0] ? data[0][k] : scalar[0];
        float b = is_array[1] ? data[1][k] : scalar[1];
        float r;
        switch (op) {
        case kAdd:
            r = a + b;
            break;
        case kSub:
            r = a - b;
            break;
        case kMul:
            r = a * b;
            break;
        default:
            r = a / b;
            break;
        }
        out[k] = r;
    }
    return result;
}

double prv_sum(const float *x, uint32_t n) {
    double total = 0;
    for (uint32_t i = 0; i < n; i++) total += (double)x[i];
    return total;
}

// The index of the minimum (or maximum): an element replaces the current one when it is not
// greater than or equal to it (not less than or equal, for the maximum), so a NaN wins and
// ends the scan; ties keep the first occurrence.
uint32_t prv_extreme(const float *x, uint32_t n, bool maximum) {
    uint32_t best = 0;
    for (uint32_t i = 0; i < n; i++) {
        float current = x[best];
        bool replace = maximum ? !(x[i] <= current) : !(x[i] >= current);
        if (replace) best = i;
        if (std::isnan(x[best])) break;
    }
    return best;
}

double prv_variance(const float *x, uint32_t n) {
    if (n == 0) return NAN;
    float mean = (float)(prv_sum(x, n) / n);
    double total = 0;
    for (uint32_t i = 0; i < n; i++) {
        float d = x[i] - mean;
        total += (double)(d * d);
    }
    return total / n;
}

enum Reduction { kMean, kSum, kMin, kMax, kArgmin, kArgmax, kStd, kVar };

quoll_value_t prv_reduce(const quoll_value_t args[], uint32_t count, Reduction kind) {
    float *x = nullptr;
    uint32_t n = 0;
    quoll_value_t error;
    if (!prv_one_array(args, count, &x, &n, &error)) return error;
    double value = 0;
    switch (kind) {
    case kSum:
        value = prv_sum(x, n);
        break;
    case kMean:
        value = n == 0 ? NAN : prv_sum(x, n) / n;
        break;
    case kMin:
        value = n == 0 ? INFINITY : (double)x[prv_extreme(x, n, false)];
        break;
    case kMax:
        value = n == 0 ? -INFINITY : (double)x[prv_extreme(x, n, true)];
        break;
    case kArgmin:
        value = n == 0 ? NAN : (double)prv_extreme(x, n, false);
        break;
    case kArgmax:
        value = n == 0 ? NAN : (double)prv_extreme(x, n, true);
        break;
    case kVar:
        value = prv_variance(x, n);
        break;
    case kStd:
        value = std::sqrt(prv_variance(x, n));
        break;
    }
    return quoll_create_number(value);
}

#define OV_SCIENTIFIC_UNARY(name, op)                                                              \
    quoll_value_t name(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],       \
                       const uint32_t count) {                                                     \
        return prv_unary(args, count, op);                                                         \
    }
#define OV_SCIENTIFIC_BINARY(name, op)                                                             \
    quoll_value_t name(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],       \
                       const uint32_t count) {                                                     \
        return prv_binary(args, count, op);                                                        \
    }
#define OV_SCIENTIFIC_REDUCE(name, op)                                                             \
    quoll_value_t name(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],       \
                       const uint32_t count) {                                                     \
        return prv_reduce(args, count, op);                                                        \
    }

OV_SCIENTIFIC_BINARY(prv_add, kAdd)
OV_SCIENTIFIC_BINARY(prv_sub, kSub)
OV_SCIENTIFIC_BINARY(prv_mul, kMul)
OV_SCIENTIFIC_BINARY(prv_div, kDiv)
OV_SCIENTIFIC_UNARY(prv_abs_fn, prv_abs)
OV_SCIENTIFIC_UNARY(prv_square_fn, prv_square)
OV_SCIENTIFIC_UNARY(prv_sqrt_fn, prv_sqrt)
OV_SCIENTIFIC_REDUCE(prv_mean, kMean)
OV_SCIENTIFIC_REDUCE(prv_sum_fn, kSum)
OV_SCIENTIFIC_REDUCE(prv_min, kMin)
OV_SCIENTIFIC_REDUCE(prv_max, kMax)
OV_SCIENTIFIC_REDUCE(prv_argmin, kArgmin)
OV_SCIENTIFIC_REDUCE(prv_argmax, kArgmax)
OV_SCIENTIFIC_REDUCE(prv_std, kStd)
OV_SCIENTIFIC_REDUCE(prv_var, kVar)

quoll_value_t prv_stride(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    float *x = nullptr;
    uint32_t n = 0;
    if (count < 1 || !Ov_JsAPI_Float32ArrayData(args[0], &x, &n))
        return Ov_JsAPI_Error_ArgNotTypeAt(0, "Float32Array");
    int64_t step = 1;
    if (count >= 2 && !quoll_value_is_undefined(args[1])) {
        if (!quoll_value_is_number(args[1])) return Ov_JsAPI_Error_ArgNotTypeAt(1, "Number");
        double value = quoll_get_number_value(args[1]);
        if (std::isnan(value)) return Ov_JsAPI_Error_ArgInvalidAt(1, "Stride value is invalid.");
        int64_t whole = n > 0 ? (int64_t)n : 1;
        if (std::isinf(value))
            step = value > 0 ? whole : -whole;
        else if (std::fabs(value) >= 4294967296.0)
            step = value > 0 ? (int64_t)n + 1 : -(int64_t)n - 1;
        else
            step = (int64_t)std::trunc(value);
        if (step == 0) return Ov_JsAPI_Error_ArgInvalidAt(1, "Stride value is invalid.");
    }
    uint64_t magnitude = (uint64_t)(step < 0 ? -step : step);
    uint32_t out_count = (uint32_t)((n + magnitude - 1) / magnitude);
    float *out = nullptr;
    quoll_value_t result = Ov_JsAPI_NewFloat32Array(out_count, &out);
    if (quoll_value_is_error(result)) return result;
    Ov_JsAPI_Float32ArrayData(args[0], &x, &n);
    for (uint32_t i = 0; i < out_count; i++) {
        uint64_t offset = i * magnitude;
        out[i] = step > 0 ? x[offset] : x[n - 1 - offset];
    }
    return result;
}

quoll_value_t prv_range(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                        const uint32_t count) {
    double values[3] = {0, 0, 1};
    tOvJsArgSpec arg_descs[3] = {{&values[0], kOvJsArgDouble, 0, {}},
                                 {&values[1], kOvJsArgDouble, 1, {}},
                                 {&values[2], kOvJsArgDouble, 1, {}}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, arg_descs, 3, 0);
    if (quoll_value_is_error(bound)) return bound;
    double start = 0, end = values[0], step = values[2];
    if (count >= 2) {
        start = values[0];
        end = values[1];
    }
    if (step == 0) return Ov_JsAPI_Error_ArgInvalidAt(2, "Step argument must not be zero");
    double d = end - start;
    double q = d / step;
    // The floor is 1 when the distance and the step have the same sign (zero counting as its
    // own sign), else 0.
    auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    double floor = sign(d) == sign(step) ? 1 : 0;
    if (q < floor) q = floor;
    double length = std::ceil(q);
    if (std::isnan(length) || std::isinf(length))
        return Ov_JsAPI_Error_ArgInvalid("Cannot compute length");
    if (length > 4294967295.0) length = 4294967295.0;
    float *out = nullptr;
    quoll_value_t result = Ov_JsAPI_NewFloat32Array((uint32_t)length, &out);
    if (quoll_value_is_error(result)) return result;
    for (uint32_t i = 0; i < (uint32_t)length; i++) out[i] = (float)(i * step + start);
    return result;
}

} // namespace

void Ov_JsAPI_Scientific_Init() {
    ScientificState *state =
        (ScientificState *)Ov_JsAPI_StateAlloc(kOvJsStateScientific, sizeof(ScientificState));
    state->module = quoll_create_undefined();
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass("Scientific", Ov_JsAPI_NoConstructor);
    const struct {
        const char *name;
        quoll_external_handler_t handler;
    } methods[] = {
        {"add", prv_add},       {"sub", prv_sub},    {"mul", prv_mul},
        {"div", prv_div},       {"abs", prv_abs_fn}, {"square", prv_square_fn},
        {"sqrt", prv_sqrt_fn},  {"mean", prv_mean},  {"sum", prv_sum_fn},
        {"min", prv_min},       {"max", prv_max},    {"argmin", prv_argmin},
        {"argmax", prv_argmax}, {"std", prv_std},    {"stride", prv_stride},
        {"range", prv_range},
    };
    for (const auto &m : methods) Ov_JsAPI_DefineFunction(proto, m.name, m.handler);
    // The variance took its full name in API 5.1.0.
    Ov_JsAPI_DefineFunction(
        proto, Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_1_0) ? "variance" : "var",
        prv_var);
    quoll_release_value(proto);
}

void Ov_JsAPI_Scientific_Deinit() {
    ScientificState *state = prv_state();
    if (state == nullptr) return;
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateScientific);
}

quoll_value_t Ov_JsAPI_Scientific_Get() {
    ScientificState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("Scientific", nullptr, 0);
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}
