// The Map constructor and the routines of Map.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_map.h"

namespace {

enum : uint16_t {
    MAP_CLEAR = 60,
    MAP_DELETE,
    MAP_GET,
    MAP_HAS,
    MAP_SET,
    MAP_SIZE,
};

} // namespace

ecma_value_t ecma_builtin_map_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_raise_type_error("Constructor Map requires 'new'.");
}

// Initial entries are not taken: the arguments are ignored.
ecma_value_t ecma_builtin_map_construct(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_op_map_create();
}

ecma_value_t ecma_builtin_map_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                 const ecma_value_t *args, uint32_t count) {
    ecma_value_t key = builtin_arg(args, count, 0);
    switch (id) {
    case MAP_CLEAR:
        return ecma_op_map_clear(this_arg);
    case MAP_DELETE:
        return ecma_op_map_delete(this_arg, key);
    case MAP_GET:
        return ecma_op_map_get(this_arg, key);
    case MAP_HAS:
        return ecma_op_map_has(this_arg, key);
    case MAP_SET:
        return ecma_op_map_set(this_arg, key, builtin_arg(args, count, 1));
    default:
        return ecma_op_map_size(this_arg);
    }
}
