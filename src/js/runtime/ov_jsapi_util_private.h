// Value utilities of the API modules: texts, properties, native functions, error values and the
// reporting of errors and stacks in the console line format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"

// ToString of any value into a NUL-terminated buffer; the text is cut to size - 1 bytes (with
// the ellipsis flag to size - 4 bytes and "..."). Answers the bytes written.
size_t Ov_JsAPI_ToStringEllipsis(quoll_value_t value, char *buffer, size_t size, bool ellipsis);
// The UTF-8 text of a string value in a block from the port allocator; none for other values.
char *Ov_JsAPI_ToAllocatedString(quoll_value_t value);
// A new engine string of a C text.
quoll_value_t Ov_JsAPI_String(const char *text);

quoll_value_t Ov_JsAPI_GetNamed(quoll_value_t object, const char *name);
void Ov_JsAPI_SetNamed(quoll_value_t object, const char *name, quoll_value_t value);
// Stores a new native function under the name unless the property exists.
bool Ov_JsAPI_DefineFunction(quoll_value_t target, const char *name,
                             quoll_external_handler_t handler);

// Class definitions: a constructor (the existing property, or a new native function of the
// handler) with a fresh prototype, linked both ways; the prototype is answered (new reference).
quoll_value_t Ov_JsAPI_DefineClass(quoll_value_t target, const char *name,
                                   quoll_external_handler_t constructor);
quoll_value_t Ov_JsAPI_DefineGlobalClass(const char *name, quoll_external_handler_t constructor);
// Module classes live on the context's class registry, out of the scripts' reach.
quoll_value_t Ov_JsAPI_DefineRegistryClass(const char *name, quoll_external_handler_t constructor);
quoll_value_t Ov_JsAPI_GetRegistryClass(const char *name);
// The constructor of classes whose objects only the runtime makes: it answers undefined.
quoll_value_t Ov_JsAPI_NoConstructor(const quoll_value_t function, const quoll_value_t this_value,
                                     const quoll_value_t args[], const uint32_t count);
// A new instance of the registry's class (or, for ConstructClass, of the global one when the
// registry has none); an error value when construction fails.
quoll_value_t Ov_JsAPI_ConstructRegistryClass(const char *name, const quoll_value_t args[],
                                              uint32_t count);
quoll_value_t Ov_JsAPI_ConstructClass(const char *name, const quoll_value_t args[], uint32_t count);
// Sets the object's prototype; a failure is reported as unhandled.
void Ov_JsAPI_SetPrototype(quoll_value_t object, quoll_value_t prototype);
// Calls the function; a thrown error is reported as unhandled and the result released.
void Ov_JsAPI_Call(quoll_value_t function, quoll_value_t this_value, const quoll_value_t args[],
                   uint32_t count);
// Removes count elements at index through the array's own splice.
bool Ov_JsAPI_ArraySplice(quoll_value_t array, uint32_t index, uint32_t count);

// Error values (thrown by the engine when a native function returns them); texts cut to 99.
quoll_value_t Ov_JsAPI_Error_Create(quoll_error_t type, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
quoll_value_t Ov_JsAPI_Error_OutOfMemory(const char *what);

// One console line at the innermost script frame (or "(null)" outside any script).
void Ov_JsAPI_LogAtCurrentLocation(uint32_t level, const char *text);
// The text of an unhandled error ("Unhandled ..."), at most 127 characters.
void Ov_JsAPI_UnhandledText(quoll_value_t error, char *buffer /* 128 bytes */);
// An unhandled error with its own backtrace (trace kind 2).
void Ov_JsAPI_PrintUnhandled(quoll_value_t error);
// The same text as a plain engine log line.
void Ov_JsAPI_PrintUnhandledPlain(quoll_value_t error);
// An error as PrintUnhandledPlain, any other value as its text.
void Ov_JsAPI_PrintValue(quoll_value_t value);
// The text with the current call stack (trace kind 2 for level 4, 1 for level 1, else 0).
void Ov_JsAPI_PrintStack(uint32_t level, const char *text);
// The engine's log hook: formats into 128 bytes and prints the raw text.
void quoll_port_log(uint32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
