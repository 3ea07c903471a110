// The Map constructor and the routines of Map.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_map.h"
#include "js/engine/ecma_op_conversion.h"

namespace {

// Builds maps from call arguments and routes the prototype routines to the ecma_op_map_ functions,
// which do the storing and lookup. Construction makes an empty map first, then reads the optional
// list by length and index, and stores each pair through the same ecma_op_map_set that the set
// routine uses. Failures travel upwards as error values, and references held at that point are
// released on the way.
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

namespace {

// Stores entry [0] under entry [1] of one item of the initial entries.
ecma_value_t prv_add_entry(ecma_value_t map, ecma_value_t item) {
    if (!ecma_is_value_object(item))
        return ecma_raise_type_error("Iterator value is not an entry object.");
    ecma_object_t *entry = ecma_get_object_from_value(item);
    ecma_value_t key = ecma_builtin_helper_get_index(entry, 0);
    if (ecma_is_value_error(key)) return key;
    ecma_value_t value = ecma_builtin_helper_get_index(entry, 1);
    if (ecma_is_value_error(value)) {
        // The key is already held when reading [1] fails, so it must be released here; the return
        // above holds nothing yet.
        ecma_free_value(key);
        return value;
    }
    ecma_value_t result = ecma_op_map_set(map, key, value);
    // Both references are dropped before the result is checked, so the error path needs no cleanup
    // of its own.
    ecma_free_value(key);
    ecma_free_value(value);
    if (ecma_is_value_error(result)) return result;
    ecma_free_value(result);
    return ECMA_VALUE_EMPTY;
}

// Adds the entries of a list of [key, value] pairs in list order.
ecma_value_t prv_add_entries(ecma_value_t map, ecma_value_t list) {
    // A string gets through, but with "ab" item 0 is the string "a", which prv_add_entry refuses.
    if (!ecma_is_value_object(list) && !ecma_is_value_string(list))
        return ecma_raise_type_error("Argument is not iterable.");
    ecma_value_t list_obj = ecma_op_to_object(list);
    if (ecma_is_value_error(list_obj)) return list_obj;
    ecma_object_t *obj = ecma_get_object_from_value(list_obj);
    uint32_t length = 0;
    ecma_value_t status = ecma_builtin_helper_get_length(obj, &length);
    // status doubles as the loop guard: a failed length read skips the loop, and a failed entry
    // ends it with the error kept for the return.
    for (uint32_t i = 0; !ecma_is_value_error(status) && i < length; i++) {
        ecma_value_t item = ecma_builtin_helper_get_index(obj, i);
        if (ecma_is_value_error(item)) {
            status = item;
            break;
        }
        status = prv_add_entry(map, item);
        ecma_free_value(item);
    }
    ecma_free_value(list_obj);
    return status;
}

} // namespace

// The initial entries, when given, are a list of [key, value] pairs.
ecma_value_t ecma_builtin_map_construct(const ecma_value_t *args, uint32_t count) {
    ecma_value_t map = ecma_op_map_create();
    ecma_value_t list = builtin_arg(args, count, 0);
    if (ecma_is_value_error(map) || ecma_is_value_undefined(list) || ecma_is_value_null(list))
        return map;
    ecma_value_t status = prv_add_entries(map, list);
    if (ecma_is_value_error(status)) {
        // With [[1, 2], 3] the first pair is already stored when 3 raises the error; the
        // half-filled map is dropped and the caller gets only the error.
        ecma_free_value(map);
        return status;
    }
    return map;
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
    // MAP_SIZE lands here, as does any id without a case of its own.
    default:
        return ecma_op_map_size(this_arg);
    }
}
