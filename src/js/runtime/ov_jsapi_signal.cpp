// Module "scientific/signal": LinearFilter, an FIR or IIR filter given by numerator b and
// denominator a, computed in the transposed direct form II in single precision. Its state
// carries over between blocks, so a signal split into blocks filters like the whole signal.
#include "js/runtime/ov_jsapi_signal_private.h"

#include <cmath>
#include <cstring>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_bytes_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"

namespace {

struct SignalState {
    quoll_value_t module;
};

// The native record of a LinearFilter: n coefficients each of b and a, n - 1 state values.
struct tOvJsLinearFilter {
    float *b;
    float *a;
    float *z;
    int32_t n;
};

void prv_filter_free(void *native) {
    tOvJsLinearFilter *filter = (tOvJsLinearFilter *)native;
    Ov_Tolvaport_Free(filter->b);
    Ov_Tolvaport_Free(filter->a);
    Ov_Tolvaport_Free(filter->z);
    Ov_Tolvaport_Free(filter);
}

const quoll_object_native_info_t kFilterInfo = {prv_filter_free};

SignalState *prv_state() {
    return (SignalState *)Ov_JsAPI_StateGet(kOvJsStateSignal);
}

// The filter of `this`. A filter whose construction failed after its record was attached has
// no coefficients and counts as no filter.
tOvJsLinearFilter *prv_filter(quoll_value_t this_value) {
    void *native = nullptr;
    if (!quoll_get_object_native_pointer_checked(this_value, &native, &kFilterInfo)) return nullptr;
    tOvJsLinearFilter *filter = (tOvJsLinearFilter *)native;
    if (filter->n <= 0 || filter->a == nullptr || filter->b == nullptr) return nullptr;
    if (filter->n > 1 && filter->z == nullptr) return nullptr;
    return filter;
}

quoll_value_t prv_not_filter() {
    return Ov_JsAPI_Error_ArgNotType("LinearFilter");
}

quoll_value_t prv_copy(const float *values, uint32_t count) {
    float *out = nullptr;
    quoll_value_t array = Ov_JsAPI_NewFloat32Array(count, &out);
    if (!quoll_value_is_error(array) && count > 0) memcpy(out, values, count * sizeof(float));
    return array;
}

quoll_value_t prv_constructor(const quoll_value_t, const quoll_value_t this_value,
                              const quoll_value_t args[], const uint32_t count) {
    if (!quoll_value_is_object(this_value)) return prv_not_filter();
    tOvJsLinearFilter *filter = (tOvJsLinearFilter *)Ov_Tolvaport_Malloc(sizeof *filter);
    if (filter == nullptr)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE,
                                     "Out of memory: Couldn't create LinearFilter");
    memset(filter, 0, sizeof *filter);
    // Constructing over an object that already carries a filter replaces (and frees) it.
    void *old = nullptr;
    if (quoll_get_object_native_pointer_checked(this_value, &old, &kFilterInfo))
        prv_filter_free(old);
    quoll_set_object_native_pointer(this_value, filter, &kFilterInfo);

    float *b = nullptr, *a = nullptr;
    uint32_t nb = 0, na = 0;
    if (count < 1 || !Ov_JsAPI_Float32ArrayData(args[0], &b, &nb))
        return Ov_JsAPI_Error_ArgNotTypeAt(0, "Float32Array");
    if (count < 2 || !Ov_JsAPI_Float32ArrayData(args[1], &a, &na))
        return Ov_JsAPI_Error_ArgNotTypeAt(1, "Float32Array");
    if (na == 0 || a[0] == 0) return Ov_JsAPI_Error_ArgInvalidAt(1, "a[0] cannot be zero or empty");
    if (!std::isfinite(a[0])) return Ov_JsAPI_Error_ArgInvalidAt(1, "a[0] must be finite");

    uint32_t n = nb > na ? nb : na;
    float *cb = (float *)Ov_Tolvaport_Malloc(n * sizeof(float));
    float *ca = (float *)Ov_Tolvaport_Malloc(n * sizeof(float));
    float *cz = n > 1 ? (float *)Ov_Tolvaport_Malloc((n - 1) * sizeof(float)) : nullptr;
    if (cb == nullptr || ca == nullptr || (n > 1 && cz == nullptr)) {
        Ov_Tolvaport_Free(cb);
        Ov_Tolvaport_Free(ca);
        Ov_Tolvaport_Free(cz);
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE,
                                     "Out of memory: Couldn't create LinearFilter state");
    }
    memset(cb, 0, n * sizeof(float));
    memset(ca, 0, n * sizeof(float));
    if (cz) memset(cz, 0, (n - 1) * sizeof(float));
    memcpy(cb, b, nb * sizeof(float));
    memcpy(ca, a, na * sizeof(float));
    float a0 = ca[0];
    for (uint32_t i = 0; i < n; i++) {
        ca[i] = ca[i] / a0;
        cb[i] = cb[i] / a0;
    }
    filter->b = cb;
    filter->a = ca;
    filter->z = cz;
    filter->n = (int32_t)n;

    if (count >= 3) {
        float *zi = nullptr;
        uint32_t nz = 0;
        if (!Ov_JsAPI_Float32ArrayData(args[2], &zi, &nz))
            return Ov_JsAPI_Error_ArgNotTypeAt(2, "Float32Array");
        if (nz != n - 1) return Ov_JsAPI_Error_ArgInvalidAt(2, "zi has incorrect length");
        if (nz > 0) memcpy(cz, zi, nz * sizeof(float));
    }
    return quoll_create_undefined();
}

quoll_value_t prv_get_b(const quoll_value_t, const quoll_value_t this_value, const quoll_value_t[],
                        const uint32_t) {
    tOvJsLinearFilter *filter = prv_filter(this_value);
    return filter ? prv_copy(filter->b, (uint32_t)filter->n) : prv_not_filter();
}

quoll_value_t prv_get_a(const quoll_value_t, const quoll_value_t this_value, const quoll_value_t[],
                        const uint32_t) {
    tOvJsLinearFilter *filter = prv_filter(this_value);
    return filter ? prv_copy(filter->a, (uint32_t)filter->n) : prv_not_filter();
}

quoll_value_t prv_get_z(const quoll_value_t, const quoll_value_t this_value, const quoll_value_t[],
                        const uint32_t) {
    tOvJsLinearFilter *filter = prv_filter(this_value);
    return filter ? prv_copy(filter->z, (uint32_t)filter->n - 1) : prv_not_filter();
}

quoll_value_t prv_update(const quoll_value_t, const quoll_value_t this_value,
                         const quoll_value_t args[], const uint32_t count) {
    if (count < 1) return Ov_JsAPI_Error_NotEnoughArguments();
    tOvJsLinearFilter *filter = prv_filter(this_value);
    if (filter == nullptr) return prv_not_filter();
    float *x = nullptr;
    uint32_t length = 0;
    if (!Ov_JsAPI_Float32ArrayData(args[0], &x, &length))
        return Ov_JsAPI_Error_ArgNotTypeAt(0, "Float32Array");
    float *y = nullptr;
    quoll_value_t result = Ov_JsAPI_NewFloat32Array(length, &y);
    if (quoll_value_is_error(result)) return result;
    Ov_JsAPI_Float32ArrayData(args[0], &x, &length);
    const float *b = filter->b, *a = filter->a;
    float *z = filter->z;
    int32_t n = filter->n;
    for (uint32_t i = 0; i < length; i++) {
        float xi = x[i];
        if (n == 1) {
            y[i] = b[0] * xi;
            continue;
        }
        float yi = b[0] * xi + z[0];
        for (int32_t j = 1; j <= n - 2; j++) z[j - 1] = b[j] * xi + z[j] - a[j] * yi;
        z[n - 2] = b[n - 1] * xi - a[n - 1] * yi;
        y[i] = yi;
    }
    return result;
}

} // namespace

void Ov_JsAPI_Signal_Init() {
    SignalState *state = (SignalState *)Ov_JsAPI_StateAlloc(kOvJsStateSignal, sizeof(SignalState));
    state->module = quoll_create_undefined();
    quoll_value_t module_proto =
        Ov_JsAPI_DefineRegistryClass("scientific/signal", Ov_JsAPI_NoConstructor);
    quoll_value_t filter_proto =
        Ov_JsAPI_DefineClass(module_proto, "LinearFilter", prv_constructor);
    Ov_JsAPI_DefineAccessor(filter_proto, "b", prv_get_b, nullptr);
    Ov_JsAPI_DefineAccessor(filter_proto, "a", prv_get_a, nullptr);
    Ov_JsAPI_DefineAccessor(filter_proto, "z", prv_get_z, nullptr);
    Ov_JsAPI_DefineFunction(filter_proto, "update", prv_update);
    quoll_release_value(filter_proto);
    quoll_release_value(module_proto);
}

void Ov_JsAPI_Signal_Deinit() {
    SignalState *state = prv_state();
    if (state == nullptr) return;
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateSignal);
}

quoll_value_t Ov_JsAPI_Signal_Get() {
    SignalState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("scientific/signal", nullptr, 0);
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}
