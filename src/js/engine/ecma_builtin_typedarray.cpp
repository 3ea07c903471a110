// The typed-array constructors, the %TypedArray% intrinsic with from and of, and the routines and
// accessors of %TypedArray%.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_typedarray.h"
#include "js/engine/lit_magic.h"

namespace {

// These ids belong to the %TypedArray% intrinsic itself. They overlap with the prototype ids
// below, which also start at 60, so each set must be used only in its own dispatcher.
enum : uint16_t {
    TYPEDARRAY_FROM = 60,
    TYPEDARRAY_OF,
};

// The values run without a gap from 60 for buffer to 77 for sort. Inserting a name in the middle
// renumbers everything after it, so whatever refers to these routines by number has to change
// along with it.
enum : uint16_t {
    TYPEDARRAY_BUFFER = 60,
    TYPEDARRAY_BYTE_LENGTH,
    TYPEDARRAY_BYTE_OFFSET,
    TYPEDARRAY_LENGTH,
    TYPEDARRAY_TO_STRING,
    TYPEDARRAY_JOIN,
    TYPEDARRAY_EVERY,
    TYPEDARRAY_SOME,
    TYPEDARRAY_FOR_EACH,
    TYPEDARRAY_MAP,
    TYPEDARRAY_REDUCE,
    TYPEDARRAY_REDUCE_RIGHT,
    TYPEDARRAY_FILTER,
    TYPEDARRAY_REVERSE,
    TYPEDARRAY_SET,
    TYPEDARRAY_SUBARRAY,
    TYPEDARRAY_FILL,
    TYPEDARRAY_SORT,
};

// The kind of a typed-array constructor id (19 to 27).
const ecma_typedarray_kind_t *prv_kind_by_constructor(uint32_t id) {
    // A linear search over the shared kind table. The result points into that table, so the caller
    // must not free it.
    for (const ecma_typedarray_kind_t &kind : ecma_typedarray_kinds)
        if (kind.constructor_id == id) return &kind;
    return nullptr;
}

// Indexed by constructor id minus ECMA_BUILTIN_ID_INT8ARRAY. The order must therefore be that of
// the ids, which puts Uint8ClampedArray last, at index 8, and not beside Uint8Array.
const char *const prv_call_texts[ECMA_TYPEDARRAY_KIND_COUNT] = {
    "Int8Array cannot be directly called",         "Uint8Array cannot be directly called",
    "Int16Array cannot be directly called",        "Uint16Array cannot be directly called",
    "Int32Array cannot be directly called",        "Uint32Array cannot be directly called",
    "Float32Array cannot be directly called",      "Float64Array cannot be directly called",
    "Uint8ClampedArray cannot be directly called",
};

// join: generic over ToObject(this).
ecma_value_t prv_join(ecma_value_t this_arg, ecma_value_t separator) {
    // The conversion hands back a reference that this function owns, so every later way out has to
    // release obj.
    ecma_value_t obj_value = ecma_op_to_object(this_arg);
    if (ecma_is_value_error(obj_value)) return obj_value;
    ecma_object_t *obj = ecma_get_object_from_value(obj_value);
    // Only undefined selects the comma. A null separator goes through string conversion and joins
    // with the text "null".
    ecma_value_t sep = ecma_is_value_undefined(separator)
                           ? ecma_make_magic_string_value(LIT_MAGIC_STRING__COMMA_CHAR)
                           : ecma_op_to_string(separator);
    if (ecma_is_value_error(sep)) {
        ecma_deref_object(obj);
        return sep;
    }
    uint32_t length = 0;
    // result doubles as the error flag of the loop: when reading the length fails, the loop body
    // is not entered and the error falls through to the shared cleanup.
    ecma_value_t result = ecma_builtin_helper_get_length(obj, &length);
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    // Joining 1, null, 3 with "-" gives "1--3": the separator goes in before every element but the
    // first, even when the element itself adds no text.
    for (uint32_t i = 0; i < length && !ecma_is_value_error(result); i++) {
        if (i > 0) ecma_string_builder_append_string(&b, ecma_get_string_from_value(sep));
        ecma_value_t element = ecma_builtin_helper_get_index(obj, i);
        if (ecma_is_value_error(element)) {
            result = element;
            break;
        }
        if (!ecma_is_value_undefined(element) && !ecma_is_value_null(element)) {
            ecma_value_t text = ecma_op_to_string(element);
            if (ecma_is_value_error(text)) {
                // There is no break here because element still has to be freed below; the loop
                // condition then sees the error and stops.
                result = text;
            } else {
                ecma_string_builder_append_string(&b, ecma_get_string_from_value(text));
                ecma_free_value(text);
            }
        }
        ecma_free_value(element);
    }
    ecma_free_value(sep);
    ecma_deref_object(obj);
    // The builder must end in exactly one of two ways: freed on an error, or finished into the
    // returned string.
    if (ecma_is_value_error(result)) {
        ecma_string_builder_free(&b);
        return result;
    }
    return ecma_string_builder_finish(&b);
}

// toString: this.join() when callable, else "[object <class>]".
ecma_value_t prv_to_string(ecma_value_t this_arg) {
    ecma_value_t obj_value = ecma_op_to_object(this_arg);
    if (ecma_is_value_error(obj_value)) return obj_value;
    ecma_object_t *obj = ecma_get_object_from_value(obj_value);
    // The lookup can itself fail, for instance in a getter, and that error is then returned in
    // place of a string.
    ecma_value_t join = ecma_op_object_get_by_magic_id(obj, LIT_MAGIC_STRING_join);
    ecma_value_t result;
    if (ecma_is_value_error(join)) {
        result = join;
    } else if (ecma_op_is_callable(join)) {
        // The converted object is passed as this, so join sees an object even if this_arg was a
        // primitive. With no arguments given, prv_join falls back to the comma.
        result = ecma_op_function_call(ecma_get_object_from_value(join), obj_value, nullptr, 0);
        ecma_free_value(join);
    } else {
        // A value that is not callable still came with a reference from the lookup, so it is
        // released before the fallback text is built.
        ecma_free_value(join);
        ecma_string_builder_t b;
        ecma_string_builder_init(&b);
        ecma_string_builder_append_ascii(&b, "[object ");
        ecma_string_builder_append_string(&b,
                                          ecma_get_magic_string(ecma_object_get_class_name(obj)));
        ecma_string_builder_append_ascii(&b, "]");
        result = ecma_string_builder_finish(&b);
    }
    ecma_deref_object(obj);
    return result;
}

// The checks shared by from and of: the kind of the typed-array constructor this, or null with
// the TypeError pending.
const ecma_typedarray_kind_t *prv_constructor_kind(ecma_value_t this_arg) {
    // Each failed check just returns null and raises nothing; prv_from_or_of raises the TypeError
    // when it gets null.
    if (!ecma_is_value_object(this_arg)) return nullptr;
    ecma_object_t *obj = ecma_get_object_from_value(this_arg);
    // A constructor that is not a builtin is turned down here, before its identity is compared
    // with the table entries.
    if (!ecma_get_object_is_builtin(obj)) return nullptr;
    for (const ecma_typedarray_kind_t &kind : ecma_typedarray_kinds)
        if (ecma_builtin_is(obj, (ecma_builtin_id_t)kind.constructor_id)) return &kind;
    return nullptr;
}

// All the checks come before the prototype reference is taken, so the early returns have nothing
// to release.
ecma_value_t prv_from_or_of(uint16_t id, ecma_value_t this_arg, const ecma_value_t *args,
                            uint32_t count) {
    if (!ecma_is_constructor(this_arg))
        return ecma_raise_type_error("'this' is not a constructor.");
    if (id == TYPEDARRAY_FROM) {
        // Guards the read of args[0] further down. An undefined passed explicitly has count 1 and
        // goes on to ecma_op_typedarray_from.
        if (count == 0) return ecma_raise_type_error("no source argument");
        if (count > 1 && !ecma_op_is_callable(args[1]))
            return ecma_raise_type_error("mapfn argument is not callable");
    }
    const ecma_typedarray_kind_t *kind = prv_constructor_kind(this_arg);
    if (kind == nullptr) return ecma_raise_type_error("'this' is not a typedarray constructor");
    // The matched kind supplies everything that sets one array type apart: the prototype, the
    // element size shift and the class id.
    ecma_object_t *proto_p = ecma_builtin_get((ecma_builtin_id_t)kind->prototype_id);
    ecma_value_t result;
    if (id == TYPEDARRAY_FROM)
        result = ecma_op_typedarray_from(args[0], builtin_arg(args, count, 1),
                                         builtin_arg(args, count, 2), proto_p, kind->shift,
                                         kind->class_id);
    else
        result = ecma_op_typedarray_of(args, count, proto_p, kind->shift, kind->class_id);
    // Balances ecma_builtin_get on success and on error alike.
    ecma_deref_object(proto_p);
    return result;
}

} // namespace

// Relies on the constructor ids being consecutive, with Int8Array first and Uint8ClampedArray
// last. An unrelated id placed between them would be accepted too.
bool ecma_builtin_typedarray_is_constructor_id(uint32_t id) {
    return id >= ECMA_BUILTIN_ID_INT8ARRAY && id <= ECMA_BUILTIN_ID_UINT8CLAMPEDARRAY;
}

ecma_value_t ecma_builtin_typedarray_construct_by_id(const ecma_value_t *args, uint32_t count,
                                                     uint32_t id) {
    const ecma_typedarray_kind_t *kind = prv_kind_by_constructor(id);
    // The second lookup is used without a null check, so the kind table must keep its Int8Array
    // entry.
    if (kind == nullptr) kind = prv_kind_by_constructor(ECMA_BUILTIN_ID_INT8ARRAY);
    ecma_object_t *proto_p = ecma_builtin_get((ecma_builtin_id_t)kind->prototype_id);
    ecma_value_t result =
        ecma_op_create_typedarray(args, count, proto_p, kind->shift, kind->class_id);
    ecma_deref_object(proto_p);
    return result;
}

ecma_value_t ecma_builtin_typedarray_call_by_id(uint32_t id) {
    // The texts follow the order of the constructor ids.
    if (!ecma_builtin_typedarray_is_constructor_id(id)) id = ECMA_BUILTIN_ID_INT8ARRAY;
    // The id is inside the constructor range by now, so the difference stays within the nine
    // texts.
    return ecma_raise_type_error(prv_call_texts[id - ECMA_BUILTIN_ID_INT8ARRAY]);
}

// The unused parameters are there to match builtin_call_handler.
ecma_value_t ecma_builtin_typedarray_intrinsic_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_raise_type_error("TypedArray intrinstic cannot be directly called");
}

ecma_value_t ecma_builtin_typedarray_intrinsic_construct(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_raise_type_error("TypedArray intrinstic cannot be called by a 'new' expression");
}

// Any id other than TYPEDARRAY_FROM is treated as of by prv_from_or_of.
ecma_value_t ecma_builtin_typedarray_dispatch_routine(uint16_t id, ecma_value_t this_arg,
                                                      const ecma_value_t *args, uint32_t count) {
    return prv_from_or_of(id, this_arg, args, count);
}

ecma_value_t ecma_builtin_typedarray_prototype_dispatch_routine(uint16_t id, ecma_value_t this_arg,
                                                                const ecma_value_t *args,
                                                                uint32_t count) {
    ecma_value_t arg0 = builtin_arg(args, count, 0);
    ecma_value_t arg1 = builtin_arg(args, count, 1);
    // toString and join are handled before the type check because they work on any value that
    // converts to an object; the routines after the check need a real typed array.
    if (id == TYPEDARRAY_TO_STRING) return prv_to_string(this_arg);
    if (id == TYPEDARRAY_JOIN) return prv_join(this_arg, arg0);
    if (!ecma_is_typedarray(this_arg))
        return ecma_raise_type_error("Argument 'this' is not a TypedArray.");
    // Borrowed from this_arg, so none of the cases below releases it.
    ecma_object_t *ta = ecma_get_object_from_value(this_arg);
    switch (id) {
    case TYPEDARRAY_BUFFER: {
        ecma_object_t *buffer_p = ecma_typedarray_get_arraybuffer(ta);
        // The returned value carries its own reference. Without this one, freeing the result would
        // drop the reference the array relies on.
        ecma_ref_object(buffer_p);
        return ecma_make_object_value(buffer_p);
    }
    case TYPEDARRAY_BYTE_LENGTH:
        // The shift is the base-2 logarithm of the element size: 3 elements with a shift of 2 make
        // 3 << 2 = 12 bytes.
        return ecma_make_uint32_value(ecma_typedarray_get_length(ta)
                                      << ecma_typedarray_get_element_size_shift(ta));
    case TYPEDARRAY_BYTE_OFFSET:
        return ecma_make_uint32_value(ecma_typedarray_get_offset(ta));
    case TYPEDARRAY_LENGTH:
        return ecma_make_uint32_value(ecma_typedarray_get_length(ta));
    case TYPEDARRAY_EVERY:
        return ecma_op_typedarray_iterate(ta, ECMA_TYPEDARRAY_EVERY, arg0, arg1);
    case TYPEDARRAY_SOME:
        return ecma_op_typedarray_iterate(ta, ECMA_TYPEDARRAY_SOME, arg0, arg1);
    case TYPEDARRAY_FOR_EACH:
        return ecma_op_typedarray_iterate(ta, ECMA_TYPEDARRAY_FOR_EACH, arg0, arg1);
    case TYPEDARRAY_MAP:
        return ecma_op_typedarray_map(ta, arg0, arg1);
    case TYPEDARRAY_REDUCE:
    case TYPEDARRAY_REDUCE_RIGHT:
        // Both directions share one function; the last argument is true for reduceRight.
        return ecma_op_typedarray_reduce(ta, arg0, arg1, id == TYPEDARRAY_REDUCE_RIGHT);
    case TYPEDARRAY_FILTER:
        return ecma_op_typedarray_filter(ta, arg0, arg1);
    case TYPEDARRAY_REVERSE:
        return ecma_op_typedarray_reverse(ta);
    case TYPEDARRAY_SET:
        return ecma_op_typedarray_set(ta, arg0, arg1);
    case TYPEDARRAY_SUBARRAY:
        return ecma_op_typedarray_subarray(ta, arg0, arg1);
    case TYPEDARRAY_FILL:
        return ecma_op_typedarray_fill(ta, arg0, arg1, builtin_arg(args, count, 2));
    default:
        // Sort is the default case, so any id without a case of its own ends up here. A new
        // routine needs its case added above.
        return ecma_op_typedarray_sort(ta, arg0);
    }
}
