// CBOR to JavaScript value bridge: JavaScript value trees to definite-length CBOR and back, on
// the structured-object library's CBOR reader and writers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"
#include "util/smo/ov_smo.h"

// Nesting of arrays and objects that the encoder accepts.
constexpr uint32_t kOvJsCborDepth = 10;

// Sees every value before the encoder does: true when it wrote (or measured) the value itself,
// with the writer status in *status.
typedef bool (*tOvJsCborReplacer)(quoll_value_t value, uint8_t **cursor, uint32_t *room,
                                  int32_t *status, void *user);

// Encodes the value at *cursor, shrinking *room; with a null *cursor only adds the room needed
// to *room. Answers an eOvSmoResult.
int32_t Ov_JsAPI_Util_EncodeCbor(quoll_value_t value, uint8_t **cursor, uint32_t *room,
                                 uint32_t depth, tOvJsCborReplacer replacer, void *user);
// The encoding in a port block the caller frees: true, or false with the error value to throw.
bool Ov_JsAPI_Util_ValueToCbor(quoll_value_t value, uint8_t **buf_ptr_out, uint32_t *buf_len_out,
                               quoll_value_t *error, tOvJsCborReplacer replacer, void *user);
// Decodes the first CBOR item of the bytes into a new value (frames from the allocator, or the
// port allocator without one). Answers an eOvSmoResult; nothing is left allocated on failure.
int32_t Ov_JsAPI_Util_CborToValue(sOvSmoAllocator *allocator, const uint8_t *data, size_t length,
                                  quoll_value_t *value_out);
// A string of UTF-8 bytes (not terminated); broken sequences become U+FFFD.
quoll_value_t Ov_JsAPI_Util_StringFromBytes(const uint8_t *bytes, size_t length);
