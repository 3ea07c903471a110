// Byte and element access to ArrayBuffers and typed arrays for the API modules.
#include "js/runtime/ov_jsapi_bytes_private.h"

#include <cstring>

#include "js/runtime/ov_jsapi_util_private.h"

// Gives native code direct pointers into script buffers and creates new ones. Ov_JsAPI_GetBytes is
// the base: it reduces a buffer or view to a pointer and a byte length, and the Float32Array
// functions build on it. The pointers are borrowed, so the caller must keep the script value alive
// while using them.
bool Ov_JsAPI_GetBytes(quoll_value_t value, uint8_t **data, uint32_t *length,
                       quoll_value_t *error) {
    if (quoll_value_is_arraybuffer(value)) {
        *data = quoll_get_arraybuffer_pointer(value);
        *length = quoll_get_arraybuffer_byte_length(value);
        return true;
    }
    if (quoll_value_is_typedarray(value)) {
        uint32_t offset = 0, bytes = 0;
        // For a view of 8 bytes starting at byte 4 of a 16-byte buffer, offset is 4 and bytes is
        // 8. The buffer reference can go at once because the view keeps its buffer alive.
        quoll_value_t buffer = quoll_get_typedarray_buffer(value, &offset, &bytes);
        uint8_t *base = quoll_get_arraybuffer_pointer(buffer);
        quoll_release_value(buffer);
        *data = base ? base + offset : nullptr;
        *length = bytes;
        return true;
    }
    *data = nullptr;
    *length = 0;
    if (error)
        *error = Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE,
                                       "Value is not an ArrayBuffer or ArrayBufferView");
    return false;
}

bool Ov_JsAPI_Float32ArrayData(quoll_value_t value, float **data, uint32_t *count) {
    *data = nullptr;
    *count = 0;
    // With the type settled here, the call below cannot fail and needs no error slot. Its length
    // is in bytes and goes unused; the count is in elements, 3 for a 12-byte array.
    if (quoll_get_typedarray_type(value) != QUOLL_TYPEDARRAY_FLOAT32) return false;
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    Ov_JsAPI_GetBytes(value, &bytes, &length, nullptr);
    *data = (float *)bytes;
    *count = quoll_get_typedarray_length(value);
    return true;
}

quoll_value_t Ov_JsAPI_NewFloat32Array(uint32_t count, float **data) {
    quoll_value_t array = quoll_create_typedarray(QUOLL_TYPEDARRAY_FLOAT32, count);
    *data = nullptr;
    if (quoll_value_is_error(array)) return array;
    uint32_t n = 0;
    Ov_JsAPI_Float32ArrayData(array, data, &n);
    return array;
}

quoll_value_t Ov_JsAPI_NewArrayBuffer(const uint8_t *bytes, uint32_t length) {
    quoll_value_t buffer = quoll_create_arraybuffer(length);
    // A null source skips the copy, yet the buffer still has the requested length.
    if (length > 0 && bytes != nullptr)
        memcpy(quoll_get_arraybuffer_pointer(buffer), bytes, length);
    return buffer;
}
