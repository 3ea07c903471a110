// Class definitions of the API modules: constructors with their prototypes on the global object
// or on the context's class registry, construction, prototypes, calls and array splicing.
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"

namespace {

// Builds script classes from native handlers and creates their instances. Ov_JsAPI_DefineClass
// does the linking of constructor and prototype; the global and registry variants merely choose
// the object that holds the constructor. Both construct functions go through prv_construct, which
// turns a missing class into a TypeError. The last two functions call script functions and deal
// with the errors these throw.
quoll_value_t prv_constructor_of(quoll_value_t target, const char *name,
                                 quoll_external_handler_t handler) {
    quoll_value_t constructor = Ov_JsAPI_GetNamed(target, name);
    if (quoll_value_is_function(constructor)) return constructor;
    quoll_release_value(constructor);
    constructor = quoll_create_external_function(handler);
    Ov_JsAPI_SetNamed(target, name, constructor);
    return constructor;
}

quoll_value_t prv_construct(quoll_value_t constructor, const quoll_value_t args[], uint32_t count) {
    // Also catches an unknown class name, whose lookup gives undefined.
    if (!quoll_value_is_constructor(constructor))
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Not a constructor");
    return quoll_construct_object(constructor, args, count);
}

} // namespace

// For classes whose instances need no set-up: `new` ignores the undefined result and yields the
// fresh object.
quoll_value_t Ov_JsAPI_NoConstructor(const quoll_value_t, const quoll_value_t,
                                     const quoll_value_t[], const uint32_t) {
    return quoll_create_undefined();
}

quoll_value_t Ov_JsAPI_DefineClass(quoll_value_t target, const char *name,
                                   quoll_external_handler_t constructor_handler) {
    // If the target already has a function of this name, it is reused and constructor_handler is
    // ignored.
    quoll_value_t constructor = prv_constructor_of(target, name, constructor_handler);
    quoll_value_t prototype = quoll_create_object();
    // The prototype is new even for a reused constructor, so objects made earlier keep the old
    // one. The caller owns the returned reference.
    Ov_JsAPI_SetNamed(constructor, "prototype", prototype);
    Ov_JsAPI_SetNamed(prototype, "constructor", constructor);
    quoll_release_value(constructor);
    return prototype;
}

quoll_value_t Ov_JsAPI_DefineGlobalClass(const char *name, quoll_external_handler_t constructor) {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t prototype = Ov_JsAPI_DefineClass(global, name, constructor);
    quoll_release_value(global);
    return prototype;
}

quoll_value_t Ov_JsAPI_DefineRegistryClass(const char *name, quoll_external_handler_t constructor) {
    // The registry handle is borrowed and not released, unlike the global object above.
    return Ov_JsAPI_DefineClass(Ov_JsAPI_GetRegistry(), name, constructor);
}

quoll_value_t Ov_JsAPI_GetRegistryClass(const char *name) {
    return Ov_JsAPI_GetNamed(Ov_JsAPI_GetRegistry(), name);
}

quoll_value_t Ov_JsAPI_ConstructRegistryClass(const char *name, const quoll_value_t args[],
                                              uint32_t count) {
    quoll_value_t constructor = Ov_JsAPI_GetRegistryClass(name);
    quoll_value_t result = prv_construct(constructor, args, count);
    quoll_release_value(constructor);
    return result;
}

quoll_value_t Ov_JsAPI_ConstructClass(const char *name, const quoll_value_t args[],
                                      uint32_t count) {
    quoll_value_t constructor = Ov_JsAPI_GetRegistryClass(name);
    // The registry wins over a global class of the same name. Only undefined leads to the global
    // object; any other value that is no constructor ends in the TypeError.
    if (quoll_value_is_undefined(constructor)) {
        quoll_value_t global = quoll_get_global_object();
        constructor = Ov_JsAPI_GetNamed(global, name);
        quoll_release_value(global);
    }
    quoll_value_t result = prv_construct(constructor, args, count);
    quoll_release_value(constructor);
    return result;
}

void Ov_JsAPI_Call(quoll_value_t function, quoll_value_t this_value, const quoll_value_t args[],
                   uint32_t count) {
    quoll_value_t result = quoll_call_function(function, this_value, args, count);
    // The error is reported here and goes no further, so the caller carries on and cannot tell
    // that the call failed.
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
}

bool Ov_JsAPI_ArraySplice(quoll_value_t array, uint32_t index, uint32_t count) {
    // Uses the `splice` that script sees on the array, so a replaced one is called instead. Index
    // 1 and count 2 turn [a, b, c, d] into [a, d]; false means the call gave an error.
    quoll_value_t splice = Ov_JsAPI_GetNamed(array, "splice");
    quoll_value_t args[2] = {quoll_create_number(index), quoll_create_number(count)};
    quoll_value_t result = quoll_call_function(splice, array, args, 2);
    bool ok = !quoll_value_is_error(result);
    quoll_release_value(result);
    quoll_release_value(splice);
    return ok;
}
