// ArrayBuffer objects: zero-filled bytes on the engine heap, or host bytes with a free callback.
#pragma once

#include "js/engine/ecma_globals.h"

// Frees host bytes handed to an external ArrayBuffer when the buffer dies.
typedef void (*ecma_arraybuffer_free_cb_t)(void *data_p);

// The bytes of an ArrayBuffer: its class object holds this record as a pointer value. Inline
// bytes follow the record; external storage keeps the host's pointer and callback instead.
struct ecma_arraybuffer_storage_t {
    uint8_t flags;
    uint8_t unused[3];
    uint32_t byte_length;
};
struct ecma_arraybuffer_external_t {
    ecma_arraybuffer_storage_t header;
    void *data_p;
    ecma_arraybuffer_free_cb_t free_cb;
};
constexpr uint8_t ECMA_ARRAYBUFFER_EXTERNAL = 0x1;
// Byte lengths above this (4294967272.5 rounded down) are refused.
constexpr double ECMA_ARRAYBUFFER_MAX_LENGTH = 4294967272.5;

// A new ArrayBuffer (one reference) of zeroed bytes.
ecma_object_t *ecma_arraybuffer_new_object(uint32_t byte_length);
// A new ArrayBuffer over host bytes; free_cb (may be null) gets data_p when the buffer dies.
ecma_object_t *ecma_arraybuffer_new_object_external(uint32_t byte_length, void *data_p,
                                                    ecma_arraybuffer_free_cb_t free_cb);
// The constructor step: the byte length from the first argument, RangeError "Invalid
// ArrayBuffer length." at or below -1 or above the limit.
ecma_value_t ecma_op_create_arraybuffer_object(const ecma_value_t *args, uint32_t count);
bool ecma_is_arraybuffer(ecma_value_t value);
uint32_t ecma_arraybuffer_get_length(ecma_object_t *buffer_p);
uint8_t *ecma_arraybuffer_get_buffer(ecma_object_t *buffer_p);
// ArrayBuffer.prototype.slice on an ArrayBuffer: a new buffer with a copy of the bytes from the
// relative start up to the relative end (undefined: the length); conversion errors pass through.
ecma_value_t ecma_op_arraybuffer_slice(ecma_object_t *buffer_p, ecma_value_t start,
                                       ecma_value_t end);
// A relative index into a length: NaN and zeros 0, -Infinity 0, +Infinity the length, negative
// max(0, length - trunc(-x)), positive min(length, trunc(x)).
uint32_t ecma_arraybuffer_relative_index(double x, uint32_t length);
// For the garbage collector: frees the bytes of a dead ArrayBuffer (calling the host's callback).
void ecma_arraybuffer_free_storage(ecma_object_t *buffer_p);
