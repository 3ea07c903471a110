// Byte and element access to ArrayBuffers and typed arrays for the API modules.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

// The bytes of an ArrayBuffer, or of a typed array's own view (its offset and length). False
// for other values, with (when asked) the TypeError "Value is not an ArrayBuffer or
// ArrayBufferView" in *error.
bool Ov_JsAPI_GetBytes(quoll_value_t value, uint8_t **data, uint32_t *length, quoll_value_t *error);
// The elements and count of a Float32Array; false (and none) for anything else.
bool Ov_JsAPI_Float32ArrayData(quoll_value_t value, float **data, uint32_t *count);
// A new zero-filled Float32Array and its elements, or the engine's error value.
quoll_value_t Ov_JsAPI_NewFloat32Array(uint32_t count, float **data);
// A new ArrayBuffer holding a copy of the bytes.
quoll_value_t Ov_JsAPI_NewArrayBuffer(const uint8_t *bytes, uint32_t length);
