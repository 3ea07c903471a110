// Public interface for host modules: promises, ArrayBuffers, typed arrays and native records
// attached to objects.
#include <cstdlib>
#include <cstring>

#include "js/engine/ecma_arraybuffer.h"
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_promise.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_typedarray.h"
#include "js/engine/ecma_value.h"

namespace {

const ecma_typedarray_kind_t *prv_kind_of(quoll_value_t value) {
    if (!ecma_is_typedarray(value)) return nullptr;
    return ecma_typedarray_kind_by_class(
        ecma_typedarray_get_class_id(ecma_get_object_from_value(value)));
}

// A native record rides on its object as a hidden property holding an ArrayBuffer over this
// header: the buffer dies with the object, and its release callback runs the type's hook.
struct NativeHeader {
    const quoll_object_native_info_t *info;
    void *native;
};

void prv_native_release(void *data_p) {
    NativeHeader *header = (NativeHeader *)data_p;
    if (header->info != nullptr && header->info->free_cb != nullptr && header->native != nullptr)
        header->info->free_cb(header->native);
    free(header);
}

NativeHeader *prv_native_header(quoll_value_t object) {
    if (!ecma_is_value_object(object)) return nullptr;
    ecma_value_t *slot = ecma_get_named_data_property(
        ecma_get_object_from_value(object),
        ecma_get_magic_string(LIT_INTERNAL_MAGIC_STRING_NATIVE_POINTER));
    if (slot == nullptr || !ecma_is_arraybuffer(*slot)) return nullptr;
    ecma_object_t *buffer = ecma_get_object_from_value(*slot);
    if (ecma_arraybuffer_get_length(buffer) != sizeof(NativeHeader)) return nullptr;
    return (NativeHeader *)ecma_arraybuffer_get_buffer(buffer);
}

} // namespace

quoll_value_t quoll_create_promise(void) {
    return ecma_api_result(
        ecma_op_create_promise_object(ECMA_VALUE_UNDEFINED, ECMA_PROMISE_EXECUTOR_NONE));
}

bool quoll_value_is_promise(const quoll_value_t value) {
    return ecma_is_value_object(value) && ecma_is_promise(ecma_get_object_from_value(value));
}

quoll_value_t quoll_resolve_or_reject_promise(const quoll_value_t promise,
                                              const quoll_value_t value, bool resolve) {
    if (!quoll_value_is_promise(promise) || ecma_is_value_error_reference(value))
        return ecma_api_type_error("wrong type of argument");
    ecma_value_t function =
        ecma_promise_get_hidden(ecma_get_object_from_value(promise),
                                resolve ? ECMA_PROMISE_HIDDEN_RESOLVE : ECMA_PROMISE_HIDDEN_REJECT);
    if (!ecma_op_is_callable(function)) return ecma_api_type_error("wrong type of argument");
    return ecma_api_result(ecma_op_function_call(ecma_get_object_from_value(function),
                                                 ECMA_VALUE_UNDEFINED, &value, 1));
}

bool quoll_value_is_arraybuffer(const quoll_value_t value) {
    return ecma_is_arraybuffer(value);
}

quoll_value_t quoll_create_arraybuffer(uint32_t byte_length) {
    return ecma_make_object_value(ecma_arraybuffer_new_object(byte_length));
}

uint8_t *quoll_get_arraybuffer_pointer(const quoll_value_t value) {
    if (!ecma_is_arraybuffer(value)) return nullptr;
    return ecma_arraybuffer_get_buffer(ecma_get_object_from_value(value));
}

uint32_t quoll_get_arraybuffer_byte_length(const quoll_value_t value) {
    if (!ecma_is_arraybuffer(value)) return 0;
    return ecma_arraybuffer_get_length(ecma_get_object_from_value(value));
}

bool quoll_value_is_typedarray(const quoll_value_t value) {
    return ecma_is_typedarray(value);
}

quoll_value_t quoll_create_typedarray(quoll_typedarray_type_t type, uint32_t length) {
    for (const ecma_typedarray_kind_t &kind : ecma_typedarray_kinds) {
        if (kind.api_code != (uint8_t)type) continue;
        ecma_object_t *proto = ecma_builtin_get((ecma_builtin_id_t)kind.prototype_id);
        ecma_value_t array =
            ecma_typedarray_create_object_with_length(length, proto, kind.shift, kind.class_id);
        ecma_deref_object(proto);
        return ecma_api_result(array);
    }
    return ecma_api_type_error("incorrect type for TypedArray.");
}

quoll_typedarray_type_t quoll_get_typedarray_type(const quoll_value_t value) {
    const ecma_typedarray_kind_t *kind = prv_kind_of(value);
    return kind ? (quoll_typedarray_type_t)kind->api_code : QUOLL_TYPEDARRAY_INVALID;
}

uint32_t quoll_get_typedarray_length(const quoll_value_t value) {
    if (!ecma_is_typedarray(value)) return 0;
    return ecma_typedarray_get_length(ecma_get_object_from_value(value));
}

quoll_value_t quoll_get_typedarray_buffer(const quoll_value_t value, uint32_t *byte_offset_p,
                                          uint32_t *byte_length_p) {
    if (byte_offset_p) *byte_offset_p = 0;
    if (byte_length_p) *byte_length_p = 0;
    if (!ecma_is_typedarray(value)) return ecma_api_type_error("Object is not a TypedArray.");
    ecma_object_t *array = ecma_get_object_from_value(value);
    if (byte_offset_p) *byte_offset_p = ecma_typedarray_get_offset(array);
    if (byte_length_p)
        *byte_length_p = ecma_typedarray_get_length(array)
                         << ecma_typedarray_get_element_size_shift(array);
    ecma_object_t *buffer = ecma_typedarray_get_arraybuffer(array);
    return ecma_copy_value(ecma_make_object_value(buffer));
}

void quoll_set_object_native_pointer(const quoll_value_t object, void *native_p,
                                     const quoll_object_native_info_t *info_p) {
    if (!ecma_is_value_object(object)) return;
    NativeHeader *header = prv_native_header(object);
    if (header != nullptr) {
        header->info = native_p ? info_p : nullptr;
        header->native = native_p;
        return;
    }
    if (native_p == nullptr) return;
    header = (NativeHeader *)malloc(sizeof(NativeHeader));
    if (header == nullptr) quoll_fatal(ERR_OUT_OF_MEMORY);
    header->info = info_p;
    header->native = native_p;
    ecma_object_t *buffer =
        ecma_arraybuffer_new_object_external(sizeof(NativeHeader), header, prv_native_release);
    ecma_object_t *obj = ecma_get_object_from_value(object);
    ecma_value_t *slot = ecma_create_named_data_property(
        obj, ecma_get_magic_string(LIT_INTERNAL_MAGIC_STRING_NATIVE_POINTER), 0, nullptr);
    ecma_named_data_property_assign_value(obj, slot, ecma_make_object_value(buffer));
    ecma_deref_object(buffer);
}

bool quoll_get_object_native_pointer(const quoll_value_t object, void **out_native_p,
                                     const quoll_object_native_info_t **out_info_p) {
    NativeHeader *header = prv_native_header(object);
    if (header == nullptr || header->native == nullptr) return false;
    if (out_native_p) *out_native_p = header->native;
    if (out_info_p) *out_info_p = header->info;
    return true;
}

bool quoll_get_object_native_pointer_checked(const quoll_value_t object, void **out_native_p,
                                             const quoll_object_native_info_t *info_p) {
    void *native = nullptr;
    const quoll_object_native_info_t *info = nullptr;
    if (!quoll_get_object_native_pointer(object, &native, &info) || info != info_p) return false;
    if (out_native_p) *out_native_p = native;
    return true;
}

quoll_value_t quoll_create_arraybuffer_external(uint32_t size, uint8_t *buffer_p,
                                                void (*free_cb)(void *buffer_p)) {
    if (size == 0 || buffer_p == nullptr) {
        ecma_raise_range_error("invalid buffer size or storage reference");
        return ecma_create_error_reference_from_context();
    }
    return ecma_make_object_value(ecma_arraybuffer_new_object_external(size, buffer_p, free_cb));
}

namespace {

// The bytes of an ArrayBuffer from an offset: how many of `length` fit, and where they start.
uint8_t *prv_buffer_span(quoll_value_t value, uint32_t offset, uint32_t *length) {
    if (!ecma_is_arraybuffer(value)) return nullptr;
    ecma_object_t *buffer = ecma_get_object_from_value(value);
    uint32_t byte_length = ecma_arraybuffer_get_length(buffer);
    if (offset >= byte_length) return nullptr;
    if (*length > byte_length - offset) *length = byte_length - offset;
    return ecma_arraybuffer_get_buffer(buffer) + offset;
}

} // namespace

uint32_t quoll_arraybuffer_write(const quoll_value_t value, uint32_t offset, const uint8_t *buf_p,
                                 uint32_t buf_size) {
    uint8_t *at = prv_buffer_span(value, offset, &buf_size);
    if (at == nullptr || buf_p == nullptr) return 0;
    memcpy(at, buf_p, buf_size);
    return buf_size;
}

uint32_t quoll_arraybuffer_read(const quoll_value_t value, uint32_t offset, uint8_t *buf_p,
                                uint32_t buf_size) {
    uint8_t *at = prv_buffer_span(value, offset, &buf_size);
    if (at == nullptr || buf_p == nullptr) return 0;
    memcpy(buf_p, at, buf_size);
    return buf_size;
}

quoll_value_t quoll_create_typedarray_for_arraybuffer_sz(quoll_typedarray_type_t type,
                                                         const quoll_value_t arraybuffer,
                                                         uint32_t byte_offset, uint32_t length) {
    for (const ecma_typedarray_kind_t &kind : ecma_typedarray_kinds) {
        if (kind.api_code != (uint8_t)type) continue;
        if (!ecma_is_arraybuffer(arraybuffer))
            return ecma_api_type_error("Argument is not an ArrayBuffer");
        ecma_object_t *proto = ecma_builtin_get((ecma_builtin_id_t)kind.prototype_id);
        ecma_value_t args[3] = {arraybuffer, ecma_make_uint32_value(byte_offset),
                                ecma_make_uint32_value(length)};
        ecma_value_t array = ecma_op_create_typedarray(args, 3, proto, kind.shift, kind.class_id);
        ecma_free_value(args[1]);
        ecma_free_value(args[2]);
        ecma_deref_object(proto);
        return ecma_api_result(array);
    }
    return ecma_api_type_error("incorrect type for TypedArray.");
}

quoll_value_t quoll_create_typedarray_for_arraybuffer(quoll_typedarray_type_t type,
                                                      const quoll_value_t arraybuffer) {
    return quoll_create_typedarray_for_arraybuffer_sz(
        type, arraybuffer, 0, quoll_get_arraybuffer_byte_length(arraybuffer));
}

bool quoll_objects_foreach(quoll_objects_foreach_t foreach_p, void *user_data_p) {
    if (foreach_p == nullptr) return false;
    for (ecma_object_t *obj = QUOLL_CONTEXT(ecma_gc_objects_p); obj != nullptr;
         obj = qmem_get_pointer<ecma_object_t>(obj->gc_next_cp)) {
        if (ecma_is_lexical_environment(obj)) continue;
        if (!foreach_p(ecma_make_object_value(obj), user_data_p)) return true;
    }
    return false;
}

bool quoll_objects_foreach_by_native_info(const quoll_object_native_info_t *native_info_p,
                                          quoll_objects_foreach_by_native_info_t foreach_p,
                                          void *user_data_p) {
    if (foreach_p == nullptr || native_info_p == nullptr) return false;
    for (ecma_object_t *obj = QUOLL_CONTEXT(ecma_gc_objects_p); obj != nullptr;
         obj = qmem_get_pointer<ecma_object_t>(obj->gc_next_cp)) {
        if (ecma_is_lexical_environment(obj)) continue;
        NativeHeader *header = prv_native_header(ecma_make_object_value(obj));
        if (header == nullptr || header->info != native_info_p || header->native == nullptr)
            continue;
        if (!foreach_p(ecma_make_object_value(obj), header->native, user_data_p)) return true;
    }
    return false;
}
