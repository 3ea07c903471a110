// CBOR to JavaScript value bridge: JavaScript value trees to definite-length CBOR and back, on
// the structured-object library's CBOR reader and writers.
#include "js/runtime/ov_jsapi_util_cbor_private.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"

namespace {

// 2^63: doubles at or above it (or below its negation) have no 64-bit integer form.
constexpr double kTwoTo63 = 9223372036854775808.0;

// ---- encoding

int32_t prv_encode_text(quoll_value_t text, uint8_t **cursor, uint32_t *room) {
    uint32_t size = quoll_get_utf8_string_size(text);
    uint8_t *payload = nullptr;
    int32_t rc = Ov_Smo_Serialize_CBOR_StringPrep(cursor, room, size, &payload);
    // No payload means a measuring pass, in which the size is counted and nothing is copied. An
    // empty text has nothing to copy in either pass.
    if (rc != OV_SMO_SUCCESS || payload == nullptr || size == 0) return rc;
    uint32_t written = quoll_string_to_utf8_char_buffer(text, payload, size);
    return written == size ? OV_SMO_SUCCESS : OV_SMO_BAD_ARGUMENT;
}

int32_t prv_encode_number(double number, uint8_t **cursor, uint32_t *room) {
    // The range test comes first because casting a double outside it to int64_t is undefined. 5.0
    // is written as the integer 5, while 1.5 and 2^63 go out as floats; NaN and the infinities
    // fail the comparisons and do the same.
    if (number >= -kTwoTo63 && number < kTwoTo63 && std::trunc(number) == number) {
        // -0 compares equal to 0 and is written as the integer 0.
        return Ov_Smo_Serialize_CBOR_Integer(cursor, room, (int64_t)number);
    }
    // One NaN for all: the engine's own NaN bits are no concern of the reader.
    if (std::isnan(number)) number = std::numeric_limits<double>::quiet_NaN();
    return Ov_Smo_Serialize_CBOR_Float(cursor, room, number);
}

int32_t prv_encode_array(quoll_value_t array, uint8_t **cursor, uint32_t *room, uint32_t depth,
                         tOvJsCborReplacer replacer, void *user) {
    // Read once, because the header states the item count before the items are written. If a
    // getter shortens the array meanwhile, the missing items read as undefined and the count still
    // holds.
    uint32_t length = quoll_get_array_length(array);
    int32_t rc = Ov_Smo_Serialize_CBOR_Array(cursor, room, length);
    for (uint32_t i = 0; i < length && rc == OV_SMO_SUCCESS; i++) {
        quoll_value_t item = quoll_get_property_by_index(array, i);
        if (quoll_value_is_error(item))
            rc = OV_SMO_UNSUPPORTED;
        else
            rc = Ov_JsAPI_Util_EncodeCbor(item, cursor, room, depth - 1, replacer, user);
        quoll_release_value(item);
    }
    return rc;
}

// The enumerable own property names in the engine's order.
quoll_value_t prv_own_keys(quoll_value_t object) {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t object_class = Ov_JsAPI_GetNamed(global, "Object");
    quoll_value_t keys = quoll_value_is_object(object_class)
                             ? Ov_JsAPI_GetNamed(object_class, "keys")
                             : quoll_create_undefined();
    quoll_value_t result = quoll_value_is_function(keys)
                               ? quoll_call_function(keys, object_class, &object, 1)
                               : quoll_create_undefined();
    quoll_release_value(keys);
    quoll_release_value(object_class);
    quoll_release_value(global);
    return result;
}

int32_t prv_encode_object(quoll_value_t object, uint8_t **cursor, uint32_t *room, uint32_t depth,
                          tOvJsCborReplacer replacer, void *user) {
    quoll_value_t keys = prv_own_keys(object);
    if (!quoll_value_is_array(keys)) {
        quoll_release_value(keys);
        return OV_SMO_UNSUPPORTED;
    }
    // The number of pairs is fixed here, before getters run. A property that one of them deletes
    // later is still written, with the value undefined, so the header stays true.
    uint32_t count = quoll_get_array_length(keys);
    int32_t rc = Ov_Smo_Serialize_CBOR_Object(cursor, room, count);
    for (uint32_t i = 0; i < count && rc == OV_SMO_SUCCESS; i++) {
        quoll_value_t key = quoll_get_property_by_index(keys, i);
        if (!quoll_value_is_string(key)) {
            quoll_release_value(key);
            rc = OV_SMO_UNSUPPORTED;
            break;
        }
        rc = prv_encode_text(key, cursor, room);
        if (rc == OV_SMO_SUCCESS) {
            // The value is fetched only after its key has been written. A getter that throws ends
            // the encoding with OV_SMO_UNSUPPORTED.
            quoll_value_t item = quoll_get_property(object, key);
            if (quoll_value_is_error(item))
                rc = OV_SMO_UNSUPPORTED;
            else
                rc = Ov_JsAPI_Util_EncodeCbor(item, cursor, room, depth - 1, replacer, user);
            quoll_release_value(item);
        }
        quoll_release_value(key);
    }
    quoll_release_value(keys);
    return rc;
}

// ---- decoding

struct tOvCborJsDecoder;

// One open array or map.
struct tOvCborJsFrame {
    quoll_value_t container;
    // Items, or pairs for a map, still to come. Stays above 0 while the frame is open, since empty
    // containers get no frame.
    uint32_t remaining;
    quoll_value_t key; // the pending key of a map, or undefined
    bool is_map;
    tOvCborJsFrame *below;
    tOvCborJsDecoder *decoder;
};

// State of one decoding, alive for the length of Ov_JsAPI_Util_CborToValue. The parser reports
// items through listener, and the callbacks build the value by way of prv_open and prv_complete.
struct tOvCborJsDecoder {
    sOvSmoListener listener; // first: the callbacks find the whole record through it
    sOvSmoAllocator *allocator;
    tOvCborJsFrame *top;
    size_t remaining; // input bytes not yet read
    bool done;
    quoll_value_t result;
};

void *prv_port_allocate(sOvSmoAllocator *, size_t size) {
    return Ov_Tolvaport_Malloc(size);
}

void prv_port_free(sOvSmoAllocator *, void *pointer) {
    Ov_Tolvaport_Free(pointer);
}

sOvSmoAllocator s_port_allocator = {prv_port_allocate, prv_port_free};

// Valid only while listener is the first member, so that both have the same address.
tOvCborJsDecoder *prv_decoder(sOvSmoListener *listener) {
    return (tOvCborJsDecoder *)listener;
}

// Frees the frame alone. Its container and key must have been released or handed on before.
void prv_pop(tOvCborJsDecoder *decoder) {
    tOvCborJsFrame *frame = decoder->top;
    decoder->top = frame->below;
    decoder->allocator->free(decoder->allocator, frame);
}

// Stores a finished value into the innermost open container, closing every container that is
// then full; the first value finished at the top level is the result. Takes the reference.
int32_t prv_complete(tOvCborJsDecoder *decoder, quoll_value_t value) {
    // For {"a":[1,2]}, "a" becomes the pending key, then 1 and 2 go to indices 0 and 1. The array
    // is now full and becomes value for the next round, which stores it under "a"; that fills the
    // map, which becomes the result.
    while (true) {
        tOvCborJsFrame *frame = decoder->top;
        if (frame == nullptr) {
            decoder->result = value;
            decoder->done = true;
            return OV_SMO_SUCCESS;
        }
        if (frame->is_map) {
            // No pending key means that this value is the key. Undefined can serve as the mark
            // because only strings are accepted as keys. remaining is not lowered here, as it
            // counts whole pairs.
            if (quoll_value_is_undefined(frame->key)) {
                if (!quoll_value_is_string(value)) {
                    quoll_release_value(value);
                    return OV_SMO_MALFORMED;
                }
                frame->key = value;
                return OV_SMO_SUCCESS;
            }
            quoll_release_value(quoll_set_property(frame->container, frame->key, value));
            quoll_release_value(frame->key);
            frame->key = quoll_create_undefined();
        } else {
            // The array was created at its full length, so the index follows from what is left:
            // with length 3 and 3 remaining it is 0, then 1, then 2.
            uint32_t index = quoll_get_array_length(frame->container) - frame->remaining;
            quoll_release_value(quoll_set_property_by_index(frame->container, index, value));
        }
        quoll_release_value(value);
        if (--frame->remaining > 0) return OV_SMO_SUCCESS;
        // The frame's reference to the container passes to value, so popping the frame must not
        // release it.
        value = frame->container;
        prv_pop(decoder);
    }
}

// Script numbers are doubles, so integers beyond 2^53 may be rounded: 9007199254740993 arrives as
// 9007199254740992.
int32_t prv_on_integer(sOvSmoListener *self, int64_t value) {
    return prv_complete(prv_decoder(self), quoll_create_number((double)value));
}

int32_t prv_on_float(sOvSmoListener *self, double value) {
    return prv_complete(prv_decoder(self), quoll_create_number(value));
}

int32_t prv_on_symbol(sOvSmoListener *self, uint32_t symbol) {
    quoll_value_t value;
    switch (symbol) {
    case OV_SMO_SYMBOL_FALSE:
        value = quoll_create_boolean(false);
        break;
    case OV_SMO_SYMBOL_TRUE:
        value = quoll_create_boolean(true);
        break;
    case OV_SMO_SYMBOL_NULL:
        value = quoll_create_null();
        break;
    case OV_SMO_SYMBOL_UNDEFINED:
        value = quoll_create_undefined();
        break;
    default:
        // Other simple values have no counterpart in script and end the decoding.
        return OV_SMO_MALFORMED;
    }
    return prv_complete(prv_decoder(self), value);
}

// Broken UTF-8 does not fail the decoding: the bytes are repaired on the way. This holds for map
// keys too, which arrive here as well.
int32_t prv_on_text(sOvSmoListener *self, const uint8_t *bytes, uint32_t length) {
    return prv_complete(prv_decoder(self), Ov_JsAPI_Util_StringFromBytes(bytes, length));
}

int32_t prv_on_bytes(sOvSmoListener *self, const uint8_t *bytes, uint32_t length) {
    // The ArrayBuffer gets its own copy, so the result does not depend on the input buffer
    // afterwards.
    quoll_value_t buffer = quoll_create_arraybuffer(length);
    if (quoll_value_is_error(buffer)) return OV_SMO_OUT_OF_MEMORY;
    if (length > 0) memcpy(quoll_get_arraybuffer_pointer(buffer), bytes, length);
    return prv_complete(prv_decoder(self), buffer);
}

// Starts a container of count items or pairs. Its frame then receives the values that prv_complete
// is given until the container is full.
int32_t prv_open(tOvCborJsDecoder *decoder, uint32_t count, bool is_map) {
    tOvCborJsFrame *top = decoder->top;
    // A container cannot be a map key.
    if (top != nullptr && top->is_map && quoll_value_is_undefined(top->key))
        return OV_SMO_MALFORMED;
    // Every item takes at least one byte: a count beyond the input would end inside the open
    // container, and is refused before anything is made for it.
    uint64_t items = is_map ? (uint64_t)count * 2 : count;
    if (items > decoder->remaining) return OV_SMO_MALFORMED;
    quoll_value_t container = is_map ? quoll_create_object() : quoll_create_array(count);
    if (quoll_value_is_error(container)) return OV_SMO_OUT_OF_MEMORY;
    // An empty container is finished at once. A frame with 0 remaining would wrap around at the
    // first decrement and never close.
    if (count == 0) return prv_complete(decoder, container);
    tOvCborJsFrame *frame =
        (tOvCborJsFrame *)decoder->allocator->allocate(decoder->allocator, sizeof *frame);
    if (frame == nullptr) {
        quoll_release_value(container);
        return OV_SMO_OUT_OF_MEMORY;
    }
    frame->container = container;
    frame->remaining = count;
    frame->key = quoll_create_undefined();
    frame->is_map = is_map;
    frame->below = top;
    frame->decoder = decoder;
    decoder->top = frame;
    return OV_SMO_SUCCESS;
}

int32_t prv_on_map(sOvSmoListener *self, uint32_t pairs) {
    return prv_open(prv_decoder(self), pairs, true);
}

int32_t prv_on_array(sOvSmoListener *self, uint32_t items) {
    return prv_open(prv_decoder(self), items, false);
}

// The length of the well-formed UTF-8 sequence at the bytes, or 0.
size_t prv_utf8_sequence(const uint8_t *p, size_t available) {
    uint8_t lead = p[0];
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t low;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only codes beyond
    // U+10FFFF, so these are left out.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 0;
    }
    if (available < length) return 0;
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC gives 0x2, then 0x82, then 0x20AC.
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    // Rejects overlong forms such as E0 80 80, codes beyond Unicode, and surrogates such as ED A0
    // 80, which is 0xD800.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

quoll_value_t Ov_JsAPI_Util_StringFromBytes(const uint8_t *bytes, size_t length) {
    if (length == 0) return Ov_JsAPI_String("");
    size_t at = 0;
    while (at < length) {
        size_t n = prv_utf8_sequence(bytes + at, length - at);
        if (n == 0) break;
        at += n;
    }
    // Well-formed input, the usual case, goes to the engine without a copy in between.
    if (at == length) return quoll_create_string_sz_from_utf8(bytes, length);
    // Broken sequences would be copied into the engine's strings as they are and read past
    // their end later: each becomes U+FFFD.
    std::string text((const char *)bytes, at);
    while (at < length) {
        size_t n = prv_utf8_sequence(bytes + at, length - at);
        if (n == 0) {
            text += "\xEF\xBF\xBD";
            // Moves on by a single byte, so a broken sequence can give several marks: E2 82 41
            // becomes two U+FFFD and then "A".
            at++;
        } else {
            text.append((const char *)bytes + at, n);
            at += n;
        }
    }
    return quoll_create_string_sz_from_utf8((const uint8_t *)text.data(), text.size());
}

// Serves two passes with the same code: with a null *cursor, *room grows by the size each item
// needs; with a real one, the bytes are written and *room shrinks. Arrays and objects come back
// here for their items with depth lowered by 1.
int32_t Ov_JsAPI_Util_EncodeCbor(quoll_value_t value, uint8_t **cursor, uint32_t *room,
                                 uint32_t depth, tOvJsCborReplacer replacer, void *user) {
    if (cursor == nullptr || room == nullptr) return OV_SMO_BAD_ARGUMENT;
    int32_t status = OV_SMO_SUCCESS;
    // The replacer is asked first, also for nested values. When it answers true it has dealt with
    // the value, and its status is the result.
    if (replacer && replacer(value, cursor, room, &status, user)) return status;
    if (quoll_value_is_undefined(value))
        return Ov_Smo_Serialize_CBOR_Symbol(cursor, room, OV_SMO_SYMBOL_UNDEFINED);
    if (quoll_value_is_null(value))
        return Ov_Smo_Serialize_CBOR_Symbol(cursor, room, OV_SMO_SYMBOL_NULL);
    if (quoll_value_is_boolean(value))
        return Ov_Smo_Serialize_CBOR_Symbol(cursor, room,
                                            quoll_get_boolean_value(value) ? OV_SMO_SYMBOL_TRUE
                                                                           : OV_SMO_SYMBOL_FALSE);
    if (quoll_value_is_number(value))
        return prv_encode_number(quoll_get_number_value(value), cursor, room);
    if (quoll_value_is_string(value)) return prv_encode_text(value, cursor, room);
    if (!quoll_value_is_object(value)) return OV_SMO_UNSUPPORTED;
    // Buffers and typed arrays are objects too, so they must be caught before the general case,
    // which would write them as maps.
    if (quoll_value_is_arraybuffer(value)) {
        return Ov_Smo_Serialize_CBOR_Bytes(cursor, room, quoll_get_arraybuffer_pointer(value),
                                           quoll_get_arraybuffer_byte_length(value));
    }
    // Writes just the part of the buffer that the view covers. The element type is lost: such a
    // value decodes to an ArrayBuffer.
    if (quoll_value_is_typedarray(value)) {
        uint32_t offset = 0, length = 0;
        quoll_value_t buffer = quoll_get_typedarray_buffer(value, &offset, &length);
        const uint8_t *bytes = quoll_get_arraybuffer_pointer(buffer);
        int32_t rc = Ov_Smo_Serialize_CBOR_Bytes(cursor, room, bytes ? bytes + offset : nullptr,
                                                 bytes ? length : 0);
        quoll_release_value(buffer);
        return rc;
    }
    // Placed after the simple values, so these may still stand at the deepest level: with depth 1,
    // [1] is written and [[1]] refused. This also ends an object that contains itself.
    if (depth == 0) return OV_SMO_OUT_OF_RANGE;
    if (quoll_value_is_array(value))
        return prv_encode_array(value, cursor, room, depth, replacer, user);
    return prv_encode_object(value, cursor, room, depth, replacer, user);
}

// On true the caller owns the buffer, which comes from Ov_Tolvaport_Malloc. On false the buffer is
// null and *error holds an error for the caller to release. A replacer runs in both passes and
// must write the same number of bytes each time.
bool Ov_JsAPI_Util_ValueToCbor(quoll_value_t value, uint8_t **buf_ptr_out, uint32_t *buf_len_out,
                               quoll_value_t *error, tOvJsCborReplacer replacer, void *user) {
    OV_ASSERT_FATAL(buf_ptr_out && buf_len_out && error);
    *buf_ptr_out = nullptr;
    *buf_len_out = 0;
    *error = quoll_create_undefined();
    uint8_t *cursor = nullptr;
    uint32_t size = 0;
    if (Ov_JsAPI_Util_EncodeCbor(value, &cursor, &size, kOvJsCborDepth, replacer, user) !=
        OV_SMO_SUCCESS) {
        *error = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to calculate size from cbor");
        return false;
    }
    // A replacer may write nothing at all; asking for at least 1 byte keeps a null result meaning
    // out of memory.
    uint8_t *buffer = (uint8_t *)Ov_Tolvaport_Malloc(size ? size : 1);
    if (buffer == nullptr) {
        *error = Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE, "Out of memory: %s",
                                       "Failed to allocate buffer for cbor allocation");
        return false;
    }
    cursor = buffer;
    uint32_t room = size;
    // A getter may answer differently the second time: the buffer then does not fit, or is not
    // filled, and the encoding fails rather than handing out a short or stale buffer.
    if (Ov_JsAPI_Util_EncodeCbor(value, &cursor, &room, kOvJsCborDepth, replacer, user) !=
            OV_SMO_SUCCESS ||
        room != 0) {
        Ov_Tolvaport_Free(buffer);
        *error = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to serialize cbor into buffer");
        return false;
    }
    *buf_ptr_out = buffer;
    *buf_len_out = size;
    return true;
}

// Decodes the first complete item; bytes after it are not looked at. The allocator, or the port's
// heap when it is null, provides the frames. *value_out stays undefined on failure, and on success
// the caller owns it.
int32_t Ov_JsAPI_Util_CborToValue(sOvSmoAllocator *allocator, const uint8_t *data, size_t length,
                                  quoll_value_t *value_out) {
    if (value_out == nullptr || (data == nullptr && length > 0)) return OV_SMO_BAD_ARGUMENT;
    *value_out = quoll_create_undefined();
    tOvCborJsDecoder decoder = {};
    decoder.listener.on_integer = prv_on_integer;
    decoder.listener.on_float = prv_on_float;
    decoder.listener.on_symbol = prv_on_symbol;
    decoder.listener.on_text = prv_on_text;
    decoder.listener.on_bytes = prv_on_bytes;
    decoder.listener.on_map = prv_on_map;
    decoder.listener.on_array = prv_on_array;
    decoder.allocator = allocator ? allocator : &s_port_allocator;
    decoder.result = quoll_create_undefined();
    size_t remaining = length;
    int32_t rc = OV_SMO_SUCCESS;
    // One item is parsed per round. prv_complete sets done once a value is finished with no
    // container open.
    while (!decoder.done) {
        if (remaining == 0) {
            // Nothing at all is truncated input; input that stops inside a container is not.
            rc = decoder.top ? OV_SMO_MALFORMED : OV_SMO_TRUNCATED;
            break;
        }
        const uint8_t *at = data + (length - remaining);
        size_t before = remaining;
        // The item's head is read before its callback runs; the callback sees what follows.
        decoder.remaining = remaining - 1;
        rc = Ov_Smo_ParseCBOR(&decoder.listener, at, &remaining);
        if (rc != OV_SMO_SUCCESS) break;
        // A parser that reports success without consuming input would keep this loop running
        // forever.
        OV_ASSERT_FATAL(remaining < before);
    }
    // Frames are left only after a failure. Their containers are not yet linked to one another, so
    // each is released on its own, along with a key still waiting for its value.
    while (decoder.top) {
        quoll_release_value(decoder.top->container);
        quoll_release_value(decoder.top->key);
        prv_pop(&decoder);
    }
    if (rc != OV_SMO_SUCCESS) {
        quoll_release_value(decoder.result);
        return rc;
    }
    *value_out = decoder.result;
    return OV_SMO_SUCCESS;
}
