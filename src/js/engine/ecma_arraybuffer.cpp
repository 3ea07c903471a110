// ArrayBuffer objects: zero-filled bytes on the engine heap, or host bytes with a free callback.
#include "js/engine/ecma_arraybuffer.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"

#include <cmath>
#include <cstring>

namespace {

ecma_arraybuffer_storage_t *prv_storage(ecma_object_t *buffer_p) {
    ecma_value_t value = ((ecma_class_object_t *)buffer_p)->value;
    if (!ecma_is_value_pointer(value)) return nullptr;
    return (ecma_arraybuffer_storage_t *)ecma_get_pointer_from_value(value);
}

size_t prv_storage_size(const ecma_arraybuffer_storage_t *storage_p) {
    if (storage_p->flags & ECMA_ARRAYBUFFER_EXTERNAL) return sizeof(ecma_arraybuffer_external_t);
    return sizeof(ecma_arraybuffer_storage_t) + storage_p->byte_length;
}

ecma_object_t *prv_new_object(ecma_arraybuffer_storage_t *storage_p) {
    ecma_object_t *proto_p = ecma_builtin_get(ECMA_BUILTIN_ID_ARRAYBUFFER_PROTOTYPE);
    ecma_object_t *obj =
        ecma_create_object(proto_p, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto_p);
    ecma_class_object_t *class_p = (ecma_class_object_t *)obj;
    class_p->class_id = LIT_MAGIC_STRING_ArrayBuffer;
    class_p->extra_info = 0;
    class_p->value = ecma_make_pointer_value(storage_p);
    return obj;
}

} // namespace

ecma_object_t *ecma_arraybuffer_new_object(uint32_t byte_length) {
    size_t size = sizeof(ecma_arraybuffer_storage_t) + byte_length;
    ecma_arraybuffer_storage_t *storage_p =
        (ecma_arraybuffer_storage_t *)qmem_alloc_block(size, QMEM_STATS_OBJECT);
    memset(storage_p, 0, size);
    storage_p->byte_length = byte_length;
    return prv_new_object(storage_p);
}

ecma_object_t *ecma_arraybuffer_new_object_external(uint32_t byte_length, void *data_p,
                                                    ecma_arraybuffer_free_cb_t free_cb) {
    ecma_arraybuffer_external_t *storage_p = (ecma_arraybuffer_external_t *)qmem_alloc_block(
        sizeof(ecma_arraybuffer_external_t), QMEM_STATS_OBJECT);
    memset(storage_p, 0, sizeof(*storage_p));
    storage_p->header.flags = ECMA_ARRAYBUFFER_EXTERNAL;
    storage_p->header.byte_length = byte_length;
    storage_p->data_p = data_p;
    storage_p->free_cb = free_cb;
    return prv_new_object(&storage_p->header);
}

ecma_value_t ecma_op_create_arraybuffer_object(const ecma_value_t *args, uint32_t count) {
    double length = 0;
    if (count > 0) {
        ecma_value_t result = ecma_get_number(args[0], &length);
        if (ecma_is_value_error(result)) return result;
        if (ecma_number_is_nan(length)) length = 0;
    }
    if (length <= -1 || length > ECMA_ARRAYBUFFER_MAX_LENGTH)
        return ecma_raise_range_error("Invalid ArrayBuffer length.");
    return ecma_make_object_value(ecma_arraybuffer_new_object(ecma_number_to_uint32(length)));
}

bool ecma_is_arraybuffer(ecma_value_t value) {
    return ecma_is_value_object(value) &&
           ecma_object_class_is(ecma_get_object_from_value(value), LIT_MAGIC_STRING_ArrayBuffer) &&
           prv_storage(ecma_get_object_from_value(value)) != nullptr;
}

uint32_t ecma_arraybuffer_get_length(ecma_object_t *buffer_p) {
    ecma_arraybuffer_storage_t *storage_p = prv_storage(buffer_p);
    return storage_p == nullptr ? 0 : storage_p->byte_length;
}

uint8_t *ecma_arraybuffer_get_buffer(ecma_object_t *buffer_p) {
    ecma_arraybuffer_storage_t *storage_p = prv_storage(buffer_p);
    if (storage_p == nullptr) return nullptr;
    if (storage_p->flags & ECMA_ARRAYBUFFER_EXTERNAL)
        return (uint8_t *)((ecma_arraybuffer_external_t *)storage_p)->data_p;
    return (uint8_t *)(storage_p + 1);
}

uint32_t ecma_arraybuffer_relative_index(double x, uint32_t length) {
    if (ecma_number_is_nan(x) || x == 0) return 0;
    if (x < 0) {
        double from_end = (double)length - std::trunc(-x);
        return from_end <= 0 ? 0 : (uint32_t)from_end;
    }
    double index = std::trunc(x);
    return index >= (double)length ? length : (uint32_t)index;
}

ecma_value_t ecma_op_arraybuffer_slice(ecma_object_t *buffer_p, ecma_value_t start,
                                       ecma_value_t end) {
    uint32_t length = ecma_arraybuffer_get_length(buffer_p);
    double number;
    ecma_value_t result = ecma_get_number(start, &number);
    if (ecma_is_value_error(result)) return result;
    uint32_t first = ecma_arraybuffer_relative_index(number, length);
    uint32_t final = length;
    if (!ecma_is_value_undefined(end)) {
        result = ecma_get_number(end, &number);
        if (ecma_is_value_error(result)) return result;
        final = ecma_arraybuffer_relative_index(number, length);
    }
    uint32_t count = final > first ? final - first : 0;
    ecma_object_t *copy_p = ecma_arraybuffer_new_object(count);
    if (count > 0)
        memcpy(ecma_arraybuffer_get_buffer(copy_p), ecma_arraybuffer_get_buffer(buffer_p) + first,
               count);
    return ecma_make_object_value(copy_p);
}

void ecma_arraybuffer_free_storage(ecma_object_t *buffer_p) {
    ecma_arraybuffer_storage_t *storage_p = prv_storage(buffer_p);
    if (storage_p == nullptr) return;
    if (storage_p->flags & ECMA_ARRAYBUFFER_EXTERNAL) {
        ecma_arraybuffer_external_t *external_p = (ecma_arraybuffer_external_t *)storage_p;
        if (external_p->free_cb != nullptr) external_p->free_cb(external_p->data_p);
    }
    qmem_free_block(storage_p, prv_storage_size(storage_p), QMEM_STATS_OBJECT);
    ((ecma_class_object_t *)buffer_p)->value = ecma_make_pointer_value(nullptr);
}
