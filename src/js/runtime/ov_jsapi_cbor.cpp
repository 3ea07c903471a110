// Module "cbor": values to CBOR bytes in an ArrayBuffer and back, with a Float wrapper that
// forces a number to be written as a 64-bit float.
#include "js/runtime/ov_jsapi_cbor_private.h"

#include <cstring>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_util_cbor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"

namespace {

// Converts between script values and CBOR and keeps one module object per context in a state slot.
// Init defines the class with encode, decode and the nested Float constructor; Get builds the
// module object on first use and Deinit drops it. Encoding passes a replacer to the shared
// converter, which recognises Float instances by their prototype chain and writes them as doubles.
// Decoding finds the input bytes and hands them to the shared parser.
struct CborState {
    quoll_value_t module;
};

CborState *prv_state() {
    return (CborState *)Ov_JsAPI_StateGet(kOvJsStateCbor);
}

// The constructor that encode() writes as a 64-bit float: the prototype's current `Float`.
quoll_value_t prv_float_class() {
    // Looked up on each encode, so a `Float` that script has replaced is honoured. If a step finds
    // nothing usable the result is undefined, and then no value counts as a Float. The caller
    // releases the result.
    quoll_value_t constructor = Ov_JsAPI_GetRegistryClass("CborModule");
    quoll_value_t proto = quoll_value_is_function(constructor)
                              ? Ov_JsAPI_GetNamed(constructor, "prototype")
                              : quoll_create_undefined();
    quoll_value_t float_class =
        quoll_value_is_object(proto) ? Ov_JsAPI_GetNamed(proto, "Float") : quoll_create_undefined();
    quoll_release_value(proto);
    quoll_release_value(constructor);
    return float_class;
}

// Whether the object is an instance of the constructor, by its prototype chain.
bool prv_instance_of(quoll_value_t object, quoll_value_t constructor) {
    if (!quoll_value_is_object(object) || !quoll_value_is_function(constructor)) return false;
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t object_class = Ov_JsAPI_GetNamed(global, "Object");
    quoll_value_t get_proto = quoll_value_is_object(object_class)
                                  ? Ov_JsAPI_GetNamed(object_class, "getPrototypeOf")
                                  : quoll_create_undefined();
    quoll_value_t target = Ov_JsAPI_GetNamed(constructor, "prototype");
    bool found = false;
    // The walk owns one reference at a time: each step gets the next prototype first and only then
    // releases the previous one.
    quoll_value_t current = quoll_acquire_value(object);
    // The chain of a live object is finite; the bound only guards against a broken engine.
    for (int steps = 0; steps < 128 && quoll_value_is_function(get_proto); steps++) {
        quoll_value_t next = quoll_call_function(get_proto, object_class, &current, 1);
        quoll_release_value(current);
        current = next;
        // The end of the chain is null, which is not an object; an error value from the call stops
        // the walk too.
        if (!quoll_value_is_object(current)) break;
        // The first value compared is the object's prototype, not the object itself. For a direct
        // instance of Float that already matches, while Float.prototype itself does not count as
        // an instance.
        if (current == target) {
            found = true;
            break;
        }
    }
    // Whatever the walk ended on, be it a match, null or an error value, is still owned here.
    quoll_release_value(current);
    quoll_release_value(target);
    quoll_release_value(get_proto);
    quoll_release_value(object_class);
    quoll_release_value(global);
    return found;
}

struct FloatHook {
    quoll_value_t float_class;
};

// Float objects become one 64-bit float of their `value` (0 when that is not a Number).
bool prv_float_replacer(quoll_value_t value, uint8_t **cursor, uint32_t *room, int32_t *status,
                        void *user) {
    FloatHook *hook = (FloatHook *)user;
    // False leaves the value to the converter's normal handling; true means it was dealt with
    // here, with the outcome in *status.
    if (!prv_instance_of(value, hook->float_class)) return false;
    quoll_value_t inner = Ov_JsAPI_GetNamed(value, "value");
    // `value` is an ordinary property that script may overwrite, so its type is checked again:
    // after f.value = "7" the number written is 0.0.
    double number = quoll_value_is_number(inner) ? quoll_get_number_value(inner) : 0.0;
    quoll_release_value(inner);
    *status = Ov_Smo_Serialize_CBOR_Float(cursor, room, number);
    return true;
}

quoll_value_t prv_encode(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    quoll_value_t value = 0;
    const tOvJsArgSpec arg_desc = {&value, kOvJsArgAny, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    // The hook sits on the stack and holds the class reference, which must last until the
    // conversion has returned.
    FloatHook hook = {prv_float_class()};
    uint8_t *bytes = nullptr;
    uint32_t size = 0;
    quoll_value_t error = 0;
    bool ok = Ov_JsAPI_Util_ValueToCbor(value, &bytes, &size, &error, prv_float_replacer, &hook);
    quoll_release_value(hook.float_class);
    if (!ok) return error;
    quoll_value_t buffer = quoll_create_arraybuffer(size);
    if (!quoll_value_is_error(buffer) && size > 0)
        memcpy(quoll_get_arraybuffer_pointer(buffer), bytes, size);
    // The bytes were copied into the ArrayBuffer, so the native block is freed whether or not
    // creating that buffer succeeded.
    Ov_Tolvaport_Free(bytes);
    return buffer;
}

quoll_value_t prv_decode(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    quoll_value_t value = 0;
    const tOvJsArgSpec arg_desc = {&value, kOvJsArgAny, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    const uint8_t *bytes = nullptr;
    uint32_t length = 0;
    // Undefined stands for "no buffer reference taken", so the single release after decoding fits
    // both kinds of input.
    quoll_value_t buffer = quoll_create_undefined();
    if (quoll_value_is_arraybuffer(value)) {
        bytes = quoll_get_arraybuffer_pointer(value);
        length = quoll_get_arraybuffer_byte_length(value);
    } else if (quoll_value_is_typedarray(value)) {
        // A view stands for the bytes it views, as encode() writes them.
        uint32_t offset = 0;
        // This reference is held until decoding is done, since bytes points into the buffer. A
        // view at offset 4 with 8 bytes decodes just those 8.
        buffer = quoll_get_typedarray_buffer(value, &offset, &length);
        bytes = quoll_get_arraybuffer_pointer(buffer);
        if (bytes) bytes += offset;
    } else {
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE,
                                     "Value is not an ArrayBuffer or ArrayBufferView");
    }
    quoll_value_t result = 0;
    int32_t rc = Ov_JsAPI_Util_CborToValue(nullptr, bytes, length, &result);
    quoll_release_value(buffer);
    // Every failure status becomes the same generic Error, so script cannot tell truncated input
    // from other faults.
    if (rc != OV_SMO_SUCCESS)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to decode CBOR object");
    return result;
}

// Converts the argument to a double before storing it on the new object. Returning undefined makes
// `new` yield that object; a binding error is returned before anything is set.
quoll_value_t prv_float_constructor(const quoll_value_t, const quoll_value_t this_value,
                                    const quoll_value_t args[], const uint32_t count) {
    double number = 0;
    const tOvJsArgSpec arg_desc = {&number, kOvJsArgDouble, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    quoll_value_t value = quoll_create_number(number);
    Ov_JsAPI_SetNamed(this_value, "value", value);
    quoll_release_value(value);
    return quoll_create_undefined();
}

} // namespace

void Ov_JsAPI_Cbor_Init() {
    CborState *state = (CborState *)Ov_JsAPI_StateAlloc(kOvJsStateCbor, sizeof(CborState));
    // Undefined marks the module object as not built yet; Ov_JsAPI_Cbor_Get tests for it.
    state->module = quoll_create_undefined();
    quoll_value_t prototype = Ov_JsAPI_DefineRegistryClass("CborModule", Ov_JsAPI_NoConstructor);
    Ov_JsAPI_DefineFunction(prototype, "encode", prv_encode);
    Ov_JsAPI_DefineFunction(prototype, "decode", prv_decode);
    // Float hangs off the module's prototype, where prv_float_class looks for it. The references
    // released below are local ones; the classes stay reachable through the registry.
    quoll_value_t float_proto = Ov_JsAPI_DefineClass(prototype, "Float", prv_float_constructor);
    quoll_release_value(float_proto);
    quoll_release_value(prototype);
}

void Ov_JsAPI_Cbor_Deinit() {
    CborState *state = prv_state();
    // Makes a second call, or one without Init, do nothing.
    if (state == nullptr) return;
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateCbor);
}

// Needs Init to have run, as the state is used unchecked. The slot keeps its own reference and the
// caller gets another to release.
quoll_value_t Ov_JsAPI_Cbor_Get() {
    CborState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("CborModule", nullptr, 0);
        // A failed construction is not stored, so the next call tries again.
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}
