// Argument binding of the API modules, their error values, and the object helpers the modules
// build their classes with (accessors, read-only members, prototypes, dates, on<event> calls).
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"

// Native types of an argument description.
enum : uint32_t {
    kOvJsArgU8 = 0,
    kOvJsArgU16 = 1,
    kOvJsArgU32 = 2,
    kOvJsArgU64 = 3,
    kOvJsArgI8 = 4,
    kOvJsArgI16 = 5,
    kOvJsArgI32 = 6,
    kOvJsArgI64 = 7,
    kOvJsArgDouble = 8,
    kOvJsArgBoolean = 9,
    kOvJsArgStringBuffer = 10,
    kOvJsArgStringAlloc = 11,
    kOvJsArgStringEquals = 12,
    kOvJsArgAny = 21,
    kOvJsArgFunction = 22,
    kOvJsArgStringValue = 23,
    kOvJsArgTypeLast = 23,
};

// One argument: where it goes, its native type, whether it may be missing, and the buffer size
// (string in a buffer) or the text to compare with (string equals).
struct tOvJsArgSpec {
    void *destination;
    uint32_t type;
    uint8_t optional;
    union {
        size_t size;
        const char *text;
    } extra;
};

// Mode 1 with one description is the property-setter form, whose messages name the set value.
constexpr uint32_t kOvJsBindSetter = 1;

// Undefined, or the error value the calling native function returns (the engine throws it).
quoll_value_t Ov_JsAPI_BindArgs(uint32_t count, const quoll_value_t args[],
                                const tOvJsArgSpec *arg_descs, uint32_t spec_count, uint32_t mode);

quoll_value_t Ov_JsAPI_Error_NotImplemented();
quoll_value_t Ov_JsAPI_Error_NotEnoughArguments();
quoll_value_t Ov_JsAPI_Error_ArgInvalidAt(uint32_t index, const char *reason);
quoll_value_t Ov_JsAPI_Error_ArgInvalid(const char *reason);
quoll_value_t Ov_JsAPI_Error_ArgNotTypeAt(uint32_t index, const char *type_name);
quoll_value_t Ov_JsAPI_Error_ArgNotType(const char *type_name);
quoll_value_t Ov_JsAPI_Error_SetUnexpectedType(quoll_value_t value, const char *type_name);
quoll_value_t Ov_JsAPI_Error_SetInvalidValue(quoll_value_t value, const char *reason);

// "No permission to access the %s API" as an error-level console line; throws nothing.
void Ov_JsAPI_ReportNoPermission(const char *api_name);

// Object helpers. The helper functions are made once per context from a few lines of script,
// because the engine's native interface has no accessor or prototype calls of its own.
// A getter (and a setter, or none) as an enumerable accessor of the object.
void Ov_JsAPI_DefineAccessor(quoll_value_t object, const char *name, quoll_external_handler_t get,
                             quoll_external_handler_t set);
// A read-only enumerable data property.
void Ov_JsAPI_DefineReadOnly(quoll_value_t object, const char *name, quoll_value_t value);
// A new object whose prototype is the given one.
quoll_value_t Ov_JsAPI_CreateWithPrototype(quoll_value_t prototype);
// A module object whose member is the value and, for apps of API 2.0.0 or later, whose
// `default` is the same value (both read-only); the value's reference is taken over.
quoll_value_t Ov_JsAPI_CreateModuleObject(const char *member, quoll_value_t value);
// A Date of the milliseconds since the epoch.
quoll_value_t Ov_JsAPI_CreateDate(double milliseconds);
// Calls the target's on<event> property with the argument when it is a function (this = the
// target); an error it throws is reported as unhandled.
void Ov_JsAPI_CallOnHandler(quoll_value_t target, const char *property, quoll_value_t argument);
// Releases the helpers with the context's API chain.
void Ov_JsAPI_Bind_Deinit();
// Forgets them with a context whose engine failed.
void Ov_JsAPI_Bind_Abandon();
