// Argument binding of the API modules, their error values, and the object helpers the modules
// build their classes with.
#include "js/runtime/ov_jsapi_bind_private.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"

namespace {

// The setter messages show at most this much of the value's text ("..." past it).
constexpr size_t kSetValueText = 64;
// A longer message is cut by snprintf and stays terminated.
constexpr size_t kPermissionText = 100;

// Property descriptors and prototypes are handled by this small script. It captures defineProperty
// and setPrototypeOf when it is evaluated, so a later change to Object by the app does not affect
// the helpers. Accessors made by "acc" stay configurable, while "ro" properties can be neither
// reassigned nor redefined. The setter key is added only when a setter is given.
const char kHelperSource[] =
    "(function(){var dp=Object.defineProperty,sp=Object.setPrototypeOf;return{"
    "acc:function(o,n,g,s){var d={enumerable:true,configurable:true,get:g};"
    "if(s)d.set=s;dp(o,n,d);},"
    "ro:function(o,n,v){dp(o,n,{value:v,enumerable:true,writable:false,configurable:false});},"
    "make:function(p){var o={};sp(o,p);return o;},"
    "proto:function(o,p){sp(o,p);},"
    "date:function(ms){return new Date(ms);}};})()";

// Holds a live reference only while s_have_helpers is true; it must not be read otherwise.
quoll_value_t s_helpers;
bool s_have_helpers;

// Evaluates the script on first use in a context and keeps the resulting object for later calls.
// The caller owns the returned function.
quoll_value_t prv_helper(const char *name) {
    if (!s_have_helpers) {
        s_helpers = quoll_eval((const uint8_t *)kHelperSource, sizeof kHelperSource - 1, 0);
        OV_ASSERT_FATAL(!quoll_value_is_error(s_helpers));
        s_have_helpers = true;
    }
    return Ov_JsAPI_GetNamed(s_helpers, name);
}

// The arguments stay the caller's. The result is the caller's to release and can be an error value
// when the helper throws.
quoll_value_t prv_call_helper(const char *name, const quoll_value_t *args, uint32_t count) {
    quoll_value_t fn = prv_helper(name);
    quoll_value_t result = quoll_call_function(fn, s_helpers, args, count);
    quoll_release_value(fn);
    return result;
}

// Both bounds are inclusive and are compared with the number before it is rounded.
struct IntRange {
    double low;
    double high;
    uint8_t bytes;
    bool is_signed;
};

// Ranges of the integer types 0..7; the 64-bit bounds are the nearest doubles.
const IntRange kIntRanges[] = {
    {0, 255, 1, false},
    {0, 65535, 2, false},
    {0, 4294967295.0, 4, false},
    {0, 18446744073709551615.0, 8, false},
    {-128, 127, 1, true},
    {-32768, 32767, 2, true},
    {-2147483648.0, 2147483647.0, 4, true},
    {-9223372036854775808.0, 9223372036854775807.0, 8, true},
};

// Expects a rounded value that has already passed the range check, so the narrowing casts cannot
// lose bits.
void prv_store_int(void *destination, const IntRange *range, double rounded) {
    if (range->is_signed) {
        // The upper bound as a double is really 2^63, one more than INT64_MAX, and the range check
        // lets exactly that value through. Casting it would be undefined, so it is clamped.
        int64_t v = rounded >= 9223372036854775807.0 ? INT64_MAX : (int64_t)rounded;
        switch (range->bytes) {
        case 1:
            *(int8_t *)destination = (int8_t)v;
            break;
        case 2:
            *(int16_t *)destination = (int16_t)v;
            break;
        case 4:
            *(int32_t *)destination = (int32_t)v;
            break;
        default:
            *(int64_t *)destination = v;
            break;
        }
    } else {
        // The same holds for 2^64, the double nearest to UINT64_MAX.
        uint64_t v = rounded >= 18446744073709551615.0 ? UINT64_MAX : (uint64_t)rounded;
        switch (range->bytes) {
        case 1:
            *(uint8_t *)destination = (uint8_t)v;
            break;
        case 2:
            *(uint16_t *)destination = (uint16_t)v;
            break;
        case 4:
            *(uint32_t *)destination = (uint32_t)v;
            break;
        default:
            *(uint64_t *)destination = v;
            break;
        }
    }
}

// The check of a type: null when it passes, else the expected type's name.
const char *prv_check(uint32_t type, quoll_value_t value) {
    // The numeric types come first in the enumeration, so one comparison covers all of them.
    // Numbers must be real numbers: the string "5" is refused here, not converted.
    if (type <= kOvJsArgDouble) return quoll_value_is_number(value) ? nullptr : "Number";
    // Undefined passes for functions and string values, so a script can clear a handler by
    // assigning undefined. The module has to expect undefined in its destination.
    if (type == kOvJsArgFunction)
        return quoll_value_is_function(value) || quoll_value_is_undefined(value) ? nullptr
                                                                                 : "Function";
    if (type == kOvJsArgStringValue)
        return quoll_value_is_string(value) || quoll_value_is_undefined(value) ? nullptr : "String";
    // The remaining types take any value and are converted in prv_convert.
    return nullptr;
}

// The string of a value (ToString for non-strings); an error value when ToString throws.
quoll_value_t prv_text(quoll_value_t value) {
    // Both branches give the caller a reference of its own, so it can release the result without
    // asking where it came from.
    if (quoll_value_is_string(value)) return quoll_acquire_value(value);
    return quoll_value_to_string(value);
}

// The conversion of a type: null on success, else the reason; *error holds a thrown error.
const char *prv_convert(const tOvJsArgSpec *desc, quoll_value_t value, quoll_value_t *error) {
    uint32_t type = desc->type;
    if (type < kOvJsArgDouble) {
        double number = quoll_get_number_value(value);
        // The type number is used directly as the row index, so the order of kIntRanges must
        // follow the integer types.
        const IntRange *range = &kIntRanges[type];
        // NaN needs its own test because it compares false with both bounds; infinities fail the
        // range. The test comes before the rounding, so for an 8-bit unsigned type 254.6 is stored
        // as 255, but 255.4 and -0.4 are refused.
        if (std::isnan(number) || number < range->low || number > range->high)
            return "Value out of bounds for native type";
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        prv_store_int(desc->destination, range, std::round(number));
        return nullptr;
    }
    switch (type) {
    case kOvJsArgDouble:
        // Only NaN is refused here; an infinity is stored as it is.
        if (std::isnan(quoll_get_number_value(value))) return "Value out of bounds for native type";
        *(double *)desc->destination = quoll_get_number_value(value);
        return nullptr;
    case kOvJsArgBoolean:
        *(uint8_t *)desc->destination = quoll_value_to_boolean(value) ? 1 : 0;
        return nullptr;
    // These three store the argument itself without taking a reference. It is borrowed from the
    // call, so a module that keeps it longer must acquire it.
    case kOvJsArgAny:
    case kOvJsArgFunction:
    case kOvJsArgStringValue:
        *(quoll_value_t *)desc->destination = value;
        return nullptr;
    default:
        break;
    }
    // From here on the types work on text. The conversion can run the app's own toString, which
    // may throw; that error goes back through *error so that the script sees it unchanged.
    quoll_value_t text = prv_text(value);
    if (quoll_value_is_error(text)) {
        *error = text;
        return nullptr;
    }
    if (type == kOvJsArgStringBuffer) {
        char *buffer = (char *)desc->destination;
        uint32_t size = quoll_get_utf8_string_size(text);
        // A buffer of size 0 is left untouched, since there is no room even for a terminator.
        if (desc->extra.size == 0) {
            quoll_release_value(text);
            return nullptr;
        }
        // Text that does not fit with its terminator gives an empty string; it is neither cut nor
        // reported. With a 21-byte buffer, 20 bytes of text are stored and 21 bytes leave "".
        if (size + 1 <= desc->extra.size) {
            uint32_t written =
                quoll_string_to_utf8_char_buffer(text, (uint8_t *)buffer, (uint32_t)size);
            buffer[written] = '\0';
        } else {
            buffer[0] = '\0';
        }
    } else if (type == kOvJsArgStringAlloc) {
        // The copy passes to the caller of the binding, which frees it with Ov_Tolvaport_Free.
        char *copy = Ov_JsAPI_ToAllocatedString(text);
        if (copy == nullptr) {
            quoll_release_value(text);
            *error = Ov_JsAPI_Error_OutOfMemory("string argument");
            return nullptr;
        }
        *(char **)desc->destination = copy;
    } else {
        // What is left is the comparison with extra.text, which yields 1 or 0. A missing reference
        // text or a failed allocation counts as not equal.
        char *copy = Ov_JsAPI_ToAllocatedString(text);
        bool equal = copy && desc->extra.text && strcmp(copy, desc->extra.text) == 0;
        Ov_Tolvaport_Free(copy);
        *(uint8_t *)desc->destination = equal ? 1 : 0;
    }
    quoll_release_value(text);
    return nullptr;
}

void prv_value_text(quoll_value_t value, char *buffer) {
    Ov_JsAPI_ToStringEllipsis(value, buffer, kSetValueText, true);
}

} // namespace

// Handles the arguments from left to right and stops at the first failure, so the destinations of
// earlier arguments have already been written when an error comes back. Surplus arguments are
// ignored. Success is the undefined value, which is why callers only test the result with
// quoll_value_is_error.
quoll_value_t Ov_JsAPI_BindArgs(uint32_t count, const quoll_value_t args[],
                                const tOvJsArgSpec *arg_descs, uint32_t spec_count, uint32_t mode) {
    // The setter wording applies only to a single value; with more specs the mode has no effect.
    bool setter = mode == kOvJsBindSetter && spec_count == 1;
    for (uint32_t i = 0; i < spec_count; i++) {
        const tOvJsArgSpec *desc = &arg_descs[i];
        OV_ASSERT_FATAL(desc->type <= kOvJsArgTypeLast);
        // Types 13 to 20 (colours, style keywords, clamped numbers) belong to the document API.
        OV_ASSERT_FATAL(desc->type <= kOvJsArgStringEquals || desc->type >= kOvJsArgAny);
        if (count <= i) {
            // The first missing optional argument ends the binding, and all later destinations
            // keep what the caller put there. Defaults must therefore be set before the call, and
            // required arguments must not follow optional ones.
            if (desc->optional) break;
            return Ov_JsAPI_Error_NotEnoughArguments();
        }
        const char *expected = prv_check(desc->type, args[i]);
        // The wording depends on the call: a setter quotes the rejected value, a single argument
        // is named without an index, and otherwise the zero-based index is given. A string as the
        // second of two numbers gives "Argument at index 1 is not a Number".
        if (expected) {
            if (setter) return Ov_JsAPI_Error_SetUnexpectedType(args[i], expected);
            if (spec_count == 1) return Ov_JsAPI_Error_ArgNotType(expected);
            return Ov_JsAPI_Error_ArgNotTypeAt(i, expected);
        }
        quoll_value_t error = quoll_create_undefined();
        const char *reason = prv_convert(desc, args[i], &error);
        // An error thrown during the conversion comes before any reason text and goes to the
        // caller, who then owns it.
        if (quoll_value_is_error(error)) return error;
        if (reason) {
            if (setter) return Ov_JsAPI_Error_SetInvalidValue(args[i], reason);
            if (spec_count == 1) return Ov_JsAPI_Error_ArgInvalid(reason);
            return Ov_JsAPI_Error_ArgInvalidAt(i, reason);
        }
    }
    return quoll_create_undefined();
}

quoll_value_t Ov_JsAPI_Error_NotImplemented() {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Not implemented");
}

quoll_value_t Ov_JsAPI_Error_NotEnoughArguments() {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Not enough arguments");
}

quoll_value_t Ov_JsAPI_Error_ArgInvalidAt(uint32_t index, const char *reason) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Argument at index %u is invalid: %s", index,
                                 reason);
}

quoll_value_t Ov_JsAPI_Error_ArgInvalid(const char *reason) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Invalid argument: %s", reason);
}

quoll_value_t Ov_JsAPI_Error_ArgNotTypeAt(uint32_t index, const char *type_name) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Argument at index %u is not a %s", index,
                                 type_name);
}

quoll_value_t Ov_JsAPI_Error_ArgNotType(const char *type_name) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Argument is not a %s", type_name);
}

quoll_value_t Ov_JsAPI_Error_SetUnexpectedType(quoll_value_t value, const char *type_name) {
    char text[kSetValueText];
    prv_value_text(value, text);
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE,
                                 "Cannot set property to '%s': Unexpected type. Expected a %s",
                                 text, type_name);
}

quoll_value_t Ov_JsAPI_Error_SetInvalidValue(quoll_value_t value, const char *reason) {
    char text[kSetValueText];
    prv_value_text(value, text);
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Cannot set property to '%s'. Invalid value: %s",
                                 text, reason);
}

// Only logs the message at the script's current location; it neither throws nor returns an error,
// so the caller still has to decide what the script gets.
void Ov_JsAPI_ReportNoPermission(const char *api_name) {
    char text[kPermissionText];
    snprintf(text, sizeof text, "No permission to access the %s API", api_name);
    Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelError, text);
}

void Ov_JsAPI_DefineAccessor(quoll_value_t object, const char *name, quoll_external_handler_t get,
                             quoll_external_handler_t set) {
    quoll_value_t args[4] = {object, Ov_JsAPI_String(name), quoll_create_external_function(get),
                             set ? quoll_create_external_function(set) : quoll_create_undefined()};
    quoll_release_value(prv_call_helper("acc", args, 4));
    // Starts at 1 because args[0] is the caller's object, while the other three were created here.
    for (int i = 1; i < 4; i++) quoll_release_value(args[i]);
}

// The value stays the caller's: only the name string is released. Code that has no further use for
// the value must release it afterwards, as Ov_JsAPI_CreateModuleObject does.
void Ov_JsAPI_DefineReadOnly(quoll_value_t object, const char *name, quoll_value_t value) {
    quoll_value_t args[3] = {object, Ov_JsAPI_String(name), value};
    quoll_release_value(prv_call_helper("ro", args, 3));
    quoll_release_value(args[1]);
}

quoll_value_t Ov_JsAPI_CreateWithPrototype(quoll_value_t prototype) {
    return prv_call_helper("make", &prototype, 1);
}

void Ov_JsAPI_SetPrototype(quoll_value_t object, quoll_value_t prototype) {
    quoll_value_t args[2] = {object, prototype};
    quoll_value_t result = prv_call_helper("proto", args, 2);
    // Setting a prototype can throw, for instance when it would form a cycle. The error is printed
    // because the function has no result to return it in.
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
}

// Takes over the caller's reference to the value and returns a new module object that the caller
// owns. From version 2.0.0 the same value is also the default export, so both kinds of import
// reach one object.
quoll_value_t Ov_JsAPI_CreateModuleObject(const char *member, quoll_value_t value) {
    quoll_value_t module = quoll_create_object();
    Ov_JsAPI_DefineReadOnly(module, member, value);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_DefineReadOnly(module, "default", value);
    quoll_release_value(value);
    return module;
}

quoll_value_t Ov_JsAPI_CreateDate(double milliseconds) {
    quoll_value_t ms = quoll_create_number(milliseconds);
    quoll_value_t date = prv_call_helper("date", &ms, 1);
    quoll_release_value(ms);
    return date;
}

void Ov_JsAPI_CallOnHandler(quoll_value_t target, const char *property, quoll_value_t argument) {
    quoll_value_t handler = Ov_JsAPI_GetNamed(target, property);
    // A property that is absent or not a function is skipped silently.
    if (quoll_value_is_function(handler)) {
        quoll_value_t result = quoll_call_function(handler, target, &argument, 1);
        // The error ends here, so native callers can carry on with their next step after a handler
        // that threw.
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
    }
    quoll_release_value(handler);
}

void Ov_JsAPI_Bind_Deinit() {
    if (s_have_helpers) quoll_release_value(s_helpers);
    // The next use evaluates the script again, so the helpers of one engine context are never used
    // in another.
    s_have_helpers = false;
}

// Drops the reference without releasing it, because a release would call into the failed engine.
void Ov_JsAPI_Bind_Abandon() {
    s_have_helpers = false;
}
