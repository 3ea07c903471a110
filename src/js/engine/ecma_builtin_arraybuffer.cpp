// The ArrayBuffer constructor, ArrayBuffer.isView and the routines of ArrayBuffer.prototype.
#include "js/engine/ecma_arraybuffer.h"
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_typedarray.h"
#include "js/engine/lit_magic.h"

namespace {

enum : uint16_t {
    ARRAYBUFFER_IS_VIEW = 60,
};

enum : uint16_t {
    ARRAYBUFFER_PROTOTYPE_BYTE_LENGTH = 60,
    ARRAYBUFFER_PROTOTYPE_SLICE,
};

} // namespace

ecma_value_t ecma_builtin_arraybuffer_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_raise_type_error("Constructor ArrayBuffer requires 'new'");
}

ecma_value_t ecma_builtin_arraybuffer_construct(const ecma_value_t *args, uint32_t count) {
    return ecma_op_create_arraybuffer_object(args, count);
}

// isView: whether the argument is a view on a buffer, which only typed arrays are here.
ecma_value_t ecma_builtin_arraybuffer_dispatch(uint16_t id, ecma_value_t this_arg,
                                               const ecma_value_t *args, uint32_t count) {
    (void)id;
    (void)this_arg;
    return ecma_make_boolean_value(ecma_is_typedarray(builtin_arg(args, count, 0)));
}

ecma_value_t ecma_builtin_arraybuffer_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                         const ecma_value_t *args, uint32_t count) {
    if (id == ARRAYBUFFER_PROTOTYPE_BYTE_LENGTH) {
        if (!ecma_is_arraybuffer(this_arg))
            return ecma_raise_type_error("Argument 'this' is not a ArrayBuffer object.");
        return ecma_make_uint32_value(
            ecma_arraybuffer_get_length(ecma_get_object_from_value(this_arg)));
    }
    if (!ecma_is_value_object(this_arg))
        return ecma_raise_type_error("Argument 'this' is not object.");
    if (!ecma_is_arraybuffer(this_arg))
        return ecma_raise_type_error("Argument 'this' is not an ArrayBuffer object.");
    return ecma_op_arraybuffer_slice(ecma_get_object_from_value(this_arg),
                                     builtin_arg(args, count, 0), builtin_arg(args, count, 1));
}
