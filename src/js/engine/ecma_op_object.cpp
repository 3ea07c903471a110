// The object layer: ECMAScript internal methods over every object kind.
#include "js/engine/ecma_op_object.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_property_hashmap.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_typedarray.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ecma_property_t PRV_PROPERTY_BYTE_MASK = 0x1f; // kind and attributes

inline bool prv_is_string_object(ecma_object_t *obj) {
    return ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_CLASS &&
           ((ecma_class_object_t *)obj)->class_id == LIT_MAGIC_STRING_String;
}

// An own property's value for [[Get]]: a copy, a getter's result, or not-found.
ecma_value_t prv_find_own(ecma_value_t base, ecma_object_t *obj, ecma_string_t *name_p,
                          bool *stop_p) {
    ecma_property_ref_t ref{};
    ecma_property_t prop =
        ecma_op_object_get_own_property(obj, name_p, &ref, ECMA_PROPERTY_GET_VALUE);
    *stop_p = false;
    if (prop == ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) {
        *stop_p = true;
        return ECMA_VALUE_NOT_FOUND;
    }
    switch (ecma_property_get_type(prop)) {
    case ECMA_PROPERTY_TYPE_NAMEDDATA:
        return ecma_fast_copy_value(*ref.value_p);
    case ECMA_PROPERTY_TYPE_VIRTUAL:
        return ref.virtual_value;
    case ECMA_PROPERTY_TYPE_NAMEDACCESSOR: {
        ecma_object_t *getter = ecma_get_named_accessor_property_getter(ref.value_p);
        if (getter == nullptr) return ECMA_VALUE_UNDEFINED;
        return ecma_op_function_call(getter, base, nullptr, 0);
    }
    default:
        return ECMA_VALUE_NOT_FOUND;
    }
}

ecma_value_t prv_call_setter(ecma_object_t *setter, ecma_object_t *obj, ecma_value_t value) {
    ecma_value_t result = ecma_op_function_call(setter, ecma_make_object_value(obj), &value, 1);
    if (ecma_is_value_error(result)) return result;
    ecma_free_value(result);
    return ECMA_VALUE_TRUE;
}

inline bool prv_desc_is_accessor(const ecma_property_descriptor_t *d) {
    return (d->flags & (ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED)) != 0;
}

inline bool prv_desc_is_data(const ecma_property_descriptor_t *d) {
    return (d->flags & (ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED)) != 0;
}

// Creates the property a descriptor asks for on an object that does not have it.
void prv_create_from_descriptor(ecma_object_t *obj, ecma_string_t *name_p,
                                const ecma_property_descriptor_t *d) {
    uint8_t flags = 0;
    if ((d->flags & ECMA_PROP_IS_CONFIGURABLE_DEFINED) && (d->flags & ECMA_PROP_IS_CONFIGURABLE))
        flags |= ECMA_PROPERTY_FLAG_CONFIGURABLE;
    if ((d->flags & ECMA_PROP_IS_ENUMERABLE_DEFINED) && (d->flags & ECMA_PROP_IS_ENUMERABLE))
        flags |= ECMA_PROPERTY_FLAG_ENUMERABLE;
    if (prv_desc_is_accessor(d)) {
        ecma_object_t *getter = (d->flags & ECMA_PROP_IS_GET_DEFINED) ? d->get_p : nullptr;
        ecma_object_t *setter = (d->flags & ECMA_PROP_IS_SET_DEFINED) ? d->set_p : nullptr;
        ecma_create_named_accessor_property(obj, name_p, getter, setter, flags, nullptr);
        return;
    }
    if ((d->flags & ECMA_PROP_IS_WRITABLE_DEFINED) && (d->flags & ECMA_PROP_IS_WRITABLE))
        flags |= ECMA_PROPERTY_FLAG_WRITABLE;
    ecma_value_t *value_p = ecma_create_named_data_property(obj, name_p, flags, nullptr);
    if (d->flags & ECMA_PROP_IS_VALUE_DEFINED) *value_p = ecma_copy_value_if_not_object(d->value);
}

} // namespace

ecma_property_t ecma_op_object_get_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                ecma_property_ref_t *ref_p, uint32_t options) {
    ecma_object_type_t type = ecma_get_object_type(obj);

    if (type == ECMA_OBJECT_TYPE_ARRAY && ecma_string_is_length(name_p)) {
        ecma_array_object_t *arr = (ecma_array_object_t *)obj;
        if (ref_p != nullptr && (options & ECMA_PROPERTY_GET_VALUE))
            ref_p->virtual_value = ecma_make_uint32_value(arr->length);
        return arr->length_prop & PRV_PROPERTY_BYTE_MASK;
    }
    if (type == ECMA_OBJECT_TYPE_CLASS && prv_is_string_object(obj)) {
        ecma_string_t *str = ecma_get_string_from_value(((ecma_class_object_t *)obj)->value);
        if (ecma_string_is_length(name_p)) {
            if (ref_p != nullptr && (options & ECMA_PROPERTY_GET_VALUE))
                ref_p->virtual_value = ecma_make_uint32_value(ecma_string_get_length(str));
            return ECMA_PROPERTY_TYPE_VIRTUAL;
        }
        uint32_t index = ecma_string_get_array_index(name_p);
        if (index != ECMA_STRING_NOT_ARRAY_INDEX && index < ecma_string_get_length(str)) {
            if (ref_p != nullptr && (options & ECMA_PROPERTY_GET_VALUE)) {
                ecma_char_t c = ecma_string_get_char_at_pos(str, index);
                ref_p->virtual_value =
                    ecma_make_string_value(ecma_new_ecma_string_from_code_unit(c));
            }
            return ECMA_PROPERTY_TYPE_VIRTUAL | ECMA_PROPERTY_FLAG_ENUMERABLE;
        }
    }

    if (type == ECMA_OBJECT_TYPE_PSEUDO_ARRAY && ecma_object_is_typedarray(obj)) {
        // Index names of a typed array are its elements; past the length there is nothing, and
        // the prototype chain is not asked either.
        uint32_t index = ecma_string_get_array_index(name_p);
        if (index != ECMA_STRING_NOT_ARRAY_INDEX) {
            ecma_value_t element = ecma_op_typedarray_get_index_prop(obj, index);
            if (ecma_is_value_undefined(element)) return ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP;
            if (ref_p != nullptr && (options & ECMA_PROPERTY_GET_VALUE))
                ref_p->virtual_value = element;
            else
                ecma_free_value(element);
            return ECMA_PROPERTY_TYPE_VIRTUAL | ECMA_PROPERTY_FLAG_ENUMERABLE |
                   ECMA_PROPERTY_FLAG_WRITABLE;
        }
    }

    bool is_script_function =
        (type == ECMA_OBJECT_TYPE_FUNCTION && !ecma_get_object_is_builtin(obj)) ||
        type == ECMA_OBJECT_TYPE_ARROW_FUNCTION;
    if (is_script_function && ecma_string_is_length(name_p)) {
        // A script function's length is never stored: it is its formal parameter count.
        if (ref_p != nullptr && (options & ECMA_PROPERTY_GET_VALUE))
            ref_p->virtual_value = ecma_make_uint32_value(ecma_op_function_formal_count(obj));
        return ECMA_PROPERTY_TYPE_VIRTUAL;
    }

    ecma_property_t *prop = ecma_find_named_property(obj, name_p);
    if (prop == nullptr) {
        // Properties that exist before they are first looked up are created now.
        if (ecma_get_object_is_builtin(obj))
            prop = ecma_builtin_try_to_instantiate_property(obj, name_p);
        else if (type == ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION)
            prop = ecma_op_external_function_try_to_lazy_instantiate_property(obj, name_p);
        else if (is_script_function)
            prop = ecma_op_function_try_to_lazy_instantiate_property(obj, name_p);
        else if (type == ECMA_OBJECT_TYPE_BOUND_FUNCTION)
            prop = ecma_op_bound_function_try_to_lazy_instantiate_property(obj, name_p);
        if (prop == nullptr) return 0;
    }
    if (type == ECMA_OBJECT_TYPE_PSEUDO_ARRAY && ecma_op_is_mapped_arguments(obj) &&
        ecma_property_get_type(*prop) == ECMA_PROPERTY_TYPE_NAMEDDATA) {
        // A mapped index reads its parameter's binding.
        ecma_value_t *binding_p = ecma_op_arguments_binding(obj, name_p, nullptr);
        if (binding_p != nullptr)
            ecma_named_data_property_assign_value(obj, ecma_property_value_ptr(prop), *binding_p);
    }
    if (ref_p != nullptr) {
        ref_p->value_p = ecma_property_value_ptr(prop);
        if (options & ECMA_PROPERTY_GET_EXT_REFERENCE) ref_p->property_p = prop;
    }
    return *prop & PRV_PROPERTY_BYTE_MASK;
}

bool ecma_op_object_has_own_property(ecma_object_t *obj, ecma_string_t *name_p) {
    ecma_property_t prop = ecma_op_object_get_own_property(obj, name_p, nullptr, 0);
    return prop != 0 && prop != ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP;
}

bool ecma_op_object_has_property(ecma_object_t *obj, ecma_string_t *name_p) {
    for (uint32_t depth = 0; obj != nullptr && depth < ECMA_PROPERTY_SEARCH_DEPTH; depth++) {
        ecma_property_t prop = ecma_op_object_get_own_property(obj, name_p, nullptr, 0);
        if (prop == ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) return false;
        if (prop != 0) return true;
        obj = ecma_get_object_prototype(obj);
    }
    return false;
}

ecma_value_t ecma_op_object_find_own(ecma_value_t base, ecma_object_t *obj, ecma_string_t *name_p) {
    bool stop;
    return prv_find_own(base, obj, name_p, &stop);
}

ecma_value_t ecma_op_object_find_own_with_base(ecma_object_t *obj, ecma_string_t *name_p) {
    return ecma_op_object_find_own(ecma_make_object_value(obj), obj, name_p);
}

QUOLL_HOT ecma_value_t ecma_op_object_find(ecma_object_t *obj, ecma_string_t *name_p) {
    // The walk runs for nearly every property read: the context is found once for all of it.
    quoll_context_t *ctx = quoll_port_get_current_context();
    ecma_value_t base = ecma_make_object_value(ctx, obj);
    for (uint32_t depth = 0; obj != nullptr && depth < ECMA_PROPERTY_SEARCH_DEPTH; depth++) {
        // Stored data properties of ordinary objects and arrays (and the stored ones of every
        // other kind but the pseudo-arrays, whose index names read elsewhere) need nothing but
        // the lookup; only plain script objects and arrays know a name is absent from that alone
        // (built-ins, functions and wrappers may still make or compute the property).
        ecma_object_type_t type = ecma_get_object_type(obj);
        if (type != ECMA_OBJECT_TYPE_PSEUDO_ARRAY) {
            // A name that the cache does not know may be proved absent from the object read by
            // its filter, when that object is being filled (a method called on a new object).
            ecma_lookup_cache_entry_t *set = ecma_lookup_cache_slot(ctx, obj, name_p);
            ecma_property_t *prop;
            if (ecma_lookup_cache_entry_t *entry = ecma_lookup_cache_hit(ctx, set, obj, name_p))
                prop = ecma_lookup_cache_property(ctx, entry);
            else if (depth == 0 && ecma_fresh_filter_lacks(ctx, obj, name_p))
                prop = nullptr;
            else
                prop = ecma_find_named_property_uncached(ctx, obj, name_p, set);
            if (prop != nullptr) {
                if (ecma_property_get_type(*prop) == ECMA_PROPERTY_TYPE_NAMEDDATA) {
                    ecma_value_t v = *ecma_property_value_ptr(prop);
                    return ecma_is_value_direct(v) ? v : ecma_copy_value(ctx, v);
                }
            } else if (!ecma_get_object_is_builtin(obj) &&
                       (type == ECMA_OBJECT_TYPE_GENERAL ||
                        (type == ECMA_OBJECT_TYPE_ARRAY && !ecma_string_is_length(name_p)) ||
                        (type == ECMA_OBJECT_TYPE_CLASS && !prv_is_string_object(obj)))) {
                // A class object but a String wrapper (a Date, a Map, a RegExp, a Number or
                // Boolean wrapper) has no own property that is not stored, either.
                obj = (ecma_object_t *)qmem_decompress_pointer(ctx, obj->u2_cp);
                continue;
            }
        }
        bool stop;
        ecma_value_t value = prv_find_own(base, obj, name_p, &stop);
        if (ecma_is_value_found(value) || stop) return value;
        obj = ecma_get_object_prototype(obj);
    }
    return ECMA_VALUE_NOT_FOUND;
}

QUOLL_HOT ecma_value_t ecma_op_object_get(ecma_object_t *obj, ecma_string_t *name_p) {
    ecma_value_t value = ecma_op_object_find(obj, name_p);
    return ecma_is_value_found(value) ? value : ECMA_VALUE_UNDEFINED;
}

ecma_value_t ecma_op_object_get_by_magic_id(ecma_object_t *obj, lit_magic_string_id_t id) {
    return ecma_op_object_get(obj, ecma_get_magic_string(id));
}

ecma_value_t ecma_op_get_value_object_base(ecma_value_t base, ecma_string_t *name_p) {
    if (ecma_is_value_object(base))
        return ecma_op_object_get(ecma_get_object_from_value(base), name_p);
    // A primitive's wrapper would be made only to be dropped: its own properties (a string's
    // length and characters; a number or boolean has none) are answered here, and the walk
    // starts at the wrapper's prototype with the primitive as the this of a getter.
    ecma_builtin_id_t proto_id;
    if (ecma_is_value_string(base)) {
        ecma_string_t *str = ecma_get_string_from_value(base);
        if (ecma_string_is_length(name_p))
            return ecma_make_uint32_value(ecma_string_get_length(str));
        uint32_t index = ecma_string_get_array_index(name_p);
        if (index != ECMA_STRING_NOT_ARRAY_INDEX && index < ecma_string_get_length(str))
            return ecma_make_string_value(
                ecma_new_ecma_string_from_code_unit(ecma_string_get_char_at_pos(str, index)));
        proto_id = ECMA_BUILTIN_ID_STRING_PROTOTYPE;
    } else if (ecma_is_value_number(base)) {
        proto_id = ECMA_BUILTIN_ID_NUMBER_PROTOTYPE;
    } else if (ecma_is_value_boolean(base)) {
        proto_id = ECMA_BUILTIN_ID_BOOLEAN_PROTOTYPE;
    } else {
        return ecma_raise_type_error("Argument cannot be converted to an object.");
    }
    ecma_object_t *proto_p = ecma_builtin_get(proto_id);
    ecma_object_t *obj = proto_p;
    ecma_value_t result = ECMA_VALUE_UNDEFINED;
    // The wrapper itself is the first of the objects a walk may examine.
    for (uint32_t depth = 1; obj != nullptr && depth < ECMA_PROPERTY_SEARCH_DEPTH; depth++) {
        bool stop;
        ecma_value_t value = prv_find_own(base, obj, name_p, &stop);
        if (ecma_is_value_found(value)) {
            result = value;
            break;
        }
        if (stop) break;
        obj = ecma_get_object_prototype(obj);
    }
    ecma_deref_object(proto_p);
    return result;
}

ecma_value_t ecma_reject(bool is_throw) {
    if (is_throw) return ecma_raise_type_error("Invalid argument type.");
    return ECMA_VALUE_FALSE;
}

namespace {

// Stores a value into a data property's slot. With taken_p, a value that is not an object is
// handed over instead of copied (*taken_p set): the caller's value becomes the slot's, which
// saves a number block and its free. A number over a number keeps the slot's block.
inline void prv_assign_value(ecma_value_t *slot_p, ecma_value_t value, bool *taken_p) {
    if (taken_p == nullptr || ecma_is_value_object(value) ||
        (ecma_is_value_float_number(*slot_p) && ecma_is_value_float_number(value))) {
        ecma_value_assign_value(slot_p, value);
        return;
    }
    ecma_free_value_if_not_object(*slot_p);
    *slot_p = value;
    *taken_p = true;
}

QUOLL_HOT ecma_value_t prv_object_put(ecma_object_t *obj, ecma_string_t *name_p, ecma_value_t value,
                                      bool is_throw, bool *taken_p) {
    // Every store runs here: the context is found once for its lookups.
    quoll_context_t *ctx = quoll_port_get_current_context();
    ecma_object_type_t type = ecma_get_object_type(obj);

    if (type == ECMA_OBJECT_TYPE_ARRAY && ecma_string_is_length(name_p)) {
        ecma_array_object_t *arr = (ecma_array_object_t *)obj;
        if (!ecma_is_property_writable(arr->length_prop)) return ecma_reject(is_throw);
        return ecma_op_array_object_set_length(
            obj, value, is_throw ? (uint32_t)ECMA_ARRAY_SET_LENGTH_FLAG_IS_THROW : 0u);
    }

    if (type == ECMA_OBJECT_TYPE_PSEUDO_ARRAY && ecma_object_is_typedarray(obj)) {
        uint32_t index = ecma_string_get_array_index(name_p);
        if (index != ECMA_STRING_NOT_ARRAY_INDEX)
            return ecma_op_typedarray_set_index_prop(obj, index, value) ? ECMA_VALUE_TRUE
                                                                        : ecma_reject(is_throw);
    }

    // A stored writable data property of an ordinary object or array (the commonest target by
    // far, global variables included) is assigned at once: for these kinds a stored property
    // is what the own-property lookup finds first (lazy built-in properties are made only when
    // none is stored), and the array length was dealt with above. Without a stored property a
    // script object has no own property of the name at all.
    ecma_property_ref_t ref{};
    ecma_property_t own = 0;
    bool own_known_absent = false;
    if (type == ECMA_OBJECT_TYPE_GENERAL || type == ECMA_OBJECT_TYPE_ARRAY) {
        // An object without properties yet has none to find, and one that a constructor is
        // filling may have its filter prove a name that the cache does not know new.
        ecma_property_t *prop = nullptr;
        if (obj->u1_cp != 0) {
            ecma_lookup_cache_entry_t *set = ecma_lookup_cache_slot(ctx, obj, name_p);
            if (ecma_lookup_cache_entry_t *entry = ecma_lookup_cache_hit(ctx, set, obj, name_p))
                prop = ecma_lookup_cache_property(ctx, entry);
            else if (!ecma_fresh_filter_lacks(ctx, obj, name_p))
                prop = ecma_find_named_property_uncached(ctx, obj, name_p, set);
        }
        if (prop != nullptr) {
            if (ecma_property_get_type(*prop) == ECMA_PROPERTY_TYPE_NAMEDDATA &&
                ecma_is_property_writable(*prop)) {
                prv_assign_value(ecma_property_value_ptr(prop), value, taken_p);
                return ECMA_VALUE_TRUE;
            }
        } else {
            own_known_absent = !ecma_get_object_is_builtin(obj);
        }
    }
    if (!own_known_absent) own = ecma_op_object_get_own_property(obj, name_p, &ref, 0);
    if (own != 0 && own != ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) {
        switch (ecma_property_get_type(own)) {
        case ECMA_PROPERTY_TYPE_NAMEDDATA: {
            if (!ecma_is_property_writable(own)) return ecma_reject(is_throw);
            prv_assign_value(ref.value_p, value, taken_p);
            if (type == ECMA_OBJECT_TYPE_PSEUDO_ARRAY && ecma_op_is_mapped_arguments(obj)) {
                // A mapped index writes its parameter's binding too.
                ecma_value_t *binding_p = ecma_op_arguments_binding(obj, name_p, nullptr);
                if (binding_p != nullptr) ecma_value_assign_value(binding_p, value);
            }
            return ECMA_VALUE_TRUE;
        }
        case ECMA_PROPERTY_TYPE_NAMEDACCESSOR: {
            ecma_object_t *setter = ecma_get_named_accessor_property_setter(ref.value_p);
            if (setter == nullptr) return ecma_reject(is_throw);
            return prv_call_setter(setter, obj, value);
        }
        default:
            // Virtual properties of String objects are read-only.
            return ecma_reject(is_throw);
        }
    }

    if (own != ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) {
        ecma_object_t *proto = (ecma_object_t *)qmem_decompress_pointer(ctx, obj->u2_cp);
        // A built-in makes its properties on first use, each named by a magic string: under
        // any other name it has only its stored ones, like a plain script object.
        const bool name_is_magic = ecma_get_string_magic(name_p) != LIT_MAGIC_STRING__NONE;
        for (uint32_t depth = 0; proto != nullptr && depth < ECMA_PROPERTY_SEARCH_DEPTH; depth++) {
            // A plain object has no property but its stored ones: one that lacks the name is
            // passed at once (the commonest case, a new property on an instance). So has an
            // array under any name but its length (a new element, whose array's prototype is
            // the Array prototype).
            ecma_object_type_t proto_type = ecma_get_object_type(proto);
            if (((proto_type == ECMA_OBJECT_TYPE_GENERAL &&
                  (!name_is_magic || !ecma_get_object_is_builtin(proto))) ||
                 (proto_type == ECMA_OBJECT_TYPE_ARRAY && !name_is_magic &&
                  !ecma_string_is_length(name_p))) &&
                ecma_find_named_property(ctx, proto, name_p) == nullptr) {
                proto = (ecma_object_t *)qmem_decompress_pointer(ctx, proto->u2_cp);
                continue;
            }
            ecma_property_t inherited = ecma_op_object_get_own_property(proto, name_p, &ref, 0);
            if (inherited == ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) break;
            if (inherited != 0) {
                switch (ecma_property_get_type(inherited)) {
                case ECMA_PROPERTY_TYPE_NAMEDACCESSOR: {
                    ecma_object_t *setter = ecma_get_named_accessor_property_setter(ref.value_p);
                    if (setter == nullptr) return ecma_reject(is_throw);
                    return prv_call_setter(setter, obj, value);
                }
                default:
                    if (!ecma_is_property_writable(inherited)) return ecma_reject(is_throw);
                    break;
                }
                break;
            }
            proto = ecma_get_object_prototype(proto);
        }
    }

    if (!ecma_get_object_extensible(obj)) return ecma_reject(is_throw);
    if (type == ECMA_OBJECT_TYPE_ARRAY) {
        ecma_array_object_t *arr = (ecma_array_object_t *)obj;
        uint32_t index = ecma_string_get_array_index(name_p);
        if (index != ECMA_STRING_NOT_ARRAY_INDEX && index >= arr->length) {
            if (!ecma_is_property_writable(arr->length_prop)) return ecma_reject(is_throw);
            arr->length = index + 1;
        }
    }
    ecma_value_t *value_p = ecma_create_named_data_property(
        obj, name_p, ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE, nullptr);
    if (taken_p != nullptr && !ecma_is_value_object(value)) {
        *value_p = value;
        *taken_p = true;
    } else {
        *value_p = ecma_copy_value_if_not_object(value);
    }
    return ECMA_VALUE_TRUE;
}

} // namespace

ecma_value_t ecma_op_object_put(ecma_object_t *obj, ecma_string_t *name_p, ecma_value_t value,
                                bool is_throw) {
    return prv_object_put(obj, name_p, value, is_throw, nullptr);
}

QUOLL_HOT ecma_value_t ecma_op_object_put_take(ecma_object_t *obj, ecma_string_t *name_p,
                                               ecma_value_t value, bool is_throw, bool *taken_p) {
    *taken_p = false;
    return prv_object_put(obj, name_p, value, is_throw, taken_p);
}

ecma_value_t ecma_op_general_object_delete(ecma_object_t *obj, ecma_string_t *name_p,
                                           bool is_throw) {
    ecma_property_ref_t ref{};
    ecma_property_t prop =
        ecma_op_object_get_own_property(obj, name_p, &ref, ECMA_PROPERTY_GET_EXT_REFERENCE);
    if (prop == 0 || prop == ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) return ECMA_VALUE_TRUE;
    if (ecma_is_property_configurable(prop) &&
        ecma_property_get_type(prop) != ECMA_PROPERTY_TYPE_VIRTUAL) {
        ecma_delete_property(obj, ref.value_p);
        return ECMA_VALUE_TRUE;
    }
    if (is_throw) return ecma_raise_type_error("Expected a configurable property.");
    return ECMA_VALUE_FALSE;
}

ecma_value_t ecma_op_object_delete(ecma_object_t *obj, ecma_string_t *name_p, bool is_throw) {
    if (ecma_op_is_mapped_arguments(obj)) {
        uint32_t index = 0;
        bool mapped = ecma_op_arguments_binding(obj, name_p, &index) != nullptr;
        ecma_value_t result = ecma_op_general_object_delete(obj, name_p, is_throw);
        if (mapped && ecma_is_value_true(result)) ecma_op_arguments_unmap(obj, index);
        return result;
    }
    return ecma_op_general_object_delete(obj, name_p, is_throw);
}

ecma_value_t ecma_op_general_object_default_value(ecma_object_t *obj, uint32_t hint) {
    if (hint == ECMA_PREFERRED_TYPE_NO) {
        hint = ecma_object_class_is(obj, LIT_MAGIC_STRING_Date) ? ECMA_PREFERRED_TYPE_STRING
                                                                : ECMA_PREFERRED_TYPE_NUMBER;
    }
    lit_magic_string_id_t order[2];
    if (hint == ECMA_PREFERRED_TYPE_STRING) {
        order[0] = LIT_MAGIC_STRING_toString;
        order[1] = LIT_MAGIC_STRING_valueOf;
    } else {
        order[0] = LIT_MAGIC_STRING_valueOf;
        order[1] = LIT_MAGIC_STRING_toString;
    }
    for (int i = 0; i < 2; i++) {
        ecma_value_t member = ecma_op_object_get_by_magic_id(obj, order[i]);
        if (ecma_is_value_error(member)) return member;
        if (ecma_op_is_callable(member)) {
            ecma_value_t result = ecma_op_function_call(ecma_get_object_from_value(member),
                                                        ecma_make_object_value(obj), nullptr, 0);
            ecma_free_value(member);
            if (ecma_is_value_error(result) || !ecma_is_value_object(result)) return result;
            ecma_free_value(result);
        } else {
            ecma_free_value(member);
        }
    }
    return ecma_raise_type_error("Invalid argument type in [[DefaultValue]].");
}

ecma_value_t ecma_op_object_default_value(ecma_object_t *obj, uint32_t hint) {
    return ecma_op_general_object_default_value(obj, hint);
}

ecma_value_t ecma_op_general_object_define_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                        const ecma_property_descriptor_t *d,
                                                        bool is_throw) {
    ecma_property_ref_t ref{};
    ref.virtual_value = ECMA_VALUE_UNDEFINED;
    ecma_property_t current = ecma_op_object_get_own_property(
        obj, name_p, &ref, ECMA_PROPERTY_GET_VALUE | ECMA_PROPERTY_GET_EXT_REFERENCE);

    if (current == 0 || current == ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) {
        if (!ecma_get_object_extensible(obj)) return ecma_reject(is_throw);
        prv_create_from_descriptor(obj, name_p, d);
        return ECMA_VALUE_TRUE;
    }

    uint8_t current_type = ecma_property_get_type(current);
    bool is_virtual = current_type == ECMA_PROPERTY_TYPE_VIRTUAL;
    bool current_is_data = current_type != ECMA_PROPERTY_TYPE_NAMEDACCESSOR;
    ecma_value_t current_value =
        is_virtual ? ref.virtual_value : (current_is_data ? *ref.value_p : ECMA_VALUE_UNDEFINED);
    ecma_value_t result = ECMA_VALUE_TRUE;

    if (!ecma_is_property_configurable(current)) {
        if ((d->flags & ECMA_PROP_IS_CONFIGURABLE_DEFINED) &&
            (d->flags & ECMA_PROP_IS_CONFIGURABLE)) {
            result = ECMA_VALUE_FALSE;
        } else if ((d->flags & ECMA_PROP_IS_ENUMERABLE_DEFINED) &&
                   ((d->flags & ECMA_PROP_IS_ENUMERABLE) != 0) !=
                       ecma_is_property_enumerable(current)) {
            result = ECMA_VALUE_FALSE;
        }
    }

    if (ecma_is_value_true(result) && (prv_desc_is_data(d) || prv_desc_is_accessor(d))) {
        if (prv_desc_is_data(d) != current_is_data) {
            if (!ecma_is_property_configurable(current)) result = ECMA_VALUE_FALSE;
        } else if (current_is_data) {
            if (!ecma_is_property_configurable(current) && !ecma_is_property_writable(current)) {
                if ((d->flags & ECMA_PROP_IS_WRITABLE_DEFINED) &&
                    (d->flags & ECMA_PROP_IS_WRITABLE)) {
                    result = ECMA_VALUE_FALSE;
                } else if ((d->flags & ECMA_PROP_IS_VALUE_DEFINED) &&
                           !ecma_op_same_value(d->value, current_value)) {
                    result = ECMA_VALUE_FALSE;
                }
            }
        } else if (!ecma_is_property_configurable(current)) {
            if (((d->flags & ECMA_PROP_IS_GET_DEFINED) &&
                 d->get_p != ecma_get_named_accessor_property_getter(ref.value_p)) ||
                ((d->flags & ECMA_PROP_IS_SET_DEFINED) &&
                 d->set_p != ecma_get_named_accessor_property_setter(ref.value_p))) {
                result = ECMA_VALUE_FALSE;
            }
        }
    }
    if (is_virtual) ecma_free_value(ref.virtual_value);
    if (!ecma_is_value_true(result)) return ecma_reject(is_throw);
    // A virtual property that passes these checks asks for no change.
    if (is_virtual) return ECMA_VALUE_TRUE;

    ecma_property_t *prop_p = ref.property_p;
    if ((prv_desc_is_data(d) || prv_desc_is_accessor(d)) &&
        prv_desc_is_data(d) != current_is_data) {
        ecma_convert_named_property(prop_p, current_is_data);
        current_is_data = !current_is_data;
    }
    if (current_is_data) {
        if (d->flags & ECMA_PROP_IS_VALUE_DEFINED)
            ecma_named_data_property_assign_value(obj, ref.value_p, d->value);
        if (d->flags & ECMA_PROP_IS_WRITABLE_DEFINED)
            ecma_set_property_writable_attr(prop_p, (d->flags & ECMA_PROP_IS_WRITABLE) != 0);
    } else {
        if (d->flags & ECMA_PROP_IS_GET_DEFINED)
            ecma_set_named_accessor_property_getter(obj, ref.value_p, d->get_p);
        if (d->flags & ECMA_PROP_IS_SET_DEFINED)
            ecma_set_named_accessor_property_setter(obj, ref.value_p, d->set_p);
    }
    if (d->flags & ECMA_PROP_IS_ENUMERABLE_DEFINED)
        ecma_set_property_enumerable_attr(prop_p, (d->flags & ECMA_PROP_IS_ENUMERABLE) != 0);
    if (d->flags & ECMA_PROP_IS_CONFIGURABLE_DEFINED)
        ecma_set_property_configurable_attr(prop_p, (d->flags & ECMA_PROP_IS_CONFIGURABLE) != 0);
    return ECMA_VALUE_TRUE;
}

ecma_value_t ecma_op_object_define_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                const ecma_property_descriptor_t *desc_p,
                                                bool is_throw) {
    if (ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_ARRAY)
        return ecma_op_array_object_define_own_property(obj, name_p, desc_p, is_throw);
    if (ecma_object_is_typedarray(obj)) {
        uint32_t index = ecma_string_get_array_index(name_p);
        if (index != ECMA_STRING_NOT_ARRAY_INDEX)
            return ecma_op_typedarray_define_index_prop(obj, index, desc_p) ? ECMA_VALUE_TRUE
                                                                            : ecma_reject(is_throw);
    }
    if (ecma_op_is_mapped_arguments(obj)) {
        uint32_t index = 0;
        ecma_value_t *binding_p = ecma_op_arguments_binding(obj, name_p, &index);
        ecma_value_t result =
            ecma_op_general_object_define_own_property(obj, name_p, desc_p, is_throw);
        if (binding_p == nullptr || ecma_is_value_error(result) || !ecma_is_value_true(result))
            return result;
        // ES5.1 10.6 [[DefineOwnProperty]]: an accessor unmaps; a value goes to the binding;
        // writable false unmaps after that.
        if (desc_p->flags & (ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED)) {
            ecma_op_arguments_unmap(obj, index);
        } else {
            if (desc_p->flags & ECMA_PROP_IS_VALUE_DEFINED)
                ecma_value_assign_value(binding_p, desc_p->value);
            if ((desc_p->flags & ECMA_PROP_IS_WRITABLE_DEFINED) &&
                !(desc_p->flags & ECMA_PROP_IS_WRITABLE))
                ecma_op_arguments_unmap(obj, index);
        }
        return result;
    }
    return ecma_op_general_object_define_own_property(obj, name_p, desc_p, is_throw);
}

bool ecma_op_object_get_own_property_descriptor(ecma_object_t *obj, ecma_string_t *name_p,
                                                ecma_property_descriptor_t *desc_p) {
    ecma_property_ref_t ref{};
    ecma_property_t prop =
        ecma_op_object_get_own_property(obj, name_p, &ref, ECMA_PROPERTY_GET_VALUE);
    if (prop == 0 || prop == ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP) return false;
    *desc_p = ecma_make_empty_property_descriptor();
    uint16_t flags = ECMA_PROP_IS_ENUMERABLE_DEFINED | ECMA_PROP_IS_CONFIGURABLE_DEFINED;
    if (ecma_is_property_enumerable(prop)) flags |= ECMA_PROP_IS_ENUMERABLE;
    if (ecma_is_property_configurable(prop)) flags |= ECMA_PROP_IS_CONFIGURABLE;
    switch (ecma_property_get_type(prop)) {
    case ECMA_PROPERTY_TYPE_NAMEDACCESSOR:
        flags |= ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED;
        desc_p->get_p = ecma_get_named_accessor_property_getter(ref.value_p);
        desc_p->set_p = ecma_get_named_accessor_property_setter(ref.value_p);
        if (desc_p->get_p != nullptr) ecma_ref_object(desc_p->get_p);
        if (desc_p->set_p != nullptr) ecma_ref_object(desc_p->set_p);
        break;
    case ECMA_PROPERTY_TYPE_VIRTUAL:
        flags |= ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED;
        if (ecma_is_property_writable(prop)) flags |= ECMA_PROP_IS_WRITABLE;
        desc_p->value = ref.virtual_value;
        break;
    default:
        flags |= ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED;
        if (ecma_is_property_writable(prop)) flags |= ECMA_PROP_IS_WRITABLE;
        desc_p->value = ecma_copy_value(*ref.value_p);
        break;
    }
    desc_p->flags = flags;
    return true;
}

ecma_value_t ecma_op_object_has_instance(ecma_object_t *obj, ecma_value_t value) {
    if (!ecma_op_object_is_callable(obj))
        return ecma_raise_type_error("Expected a function object.");
    return ecma_op_function_has_instance(obj, value);
}

bool ecma_op_object_is_prototype_of(ecma_object_t *obj, ecma_object_t *candidate_p) {
    for (ecma_object_t *p = ecma_get_object_prototype(candidate_p); p != nullptr;
         p = ecma_get_object_prototype(p)) {
        if (p == obj) return true;
    }
    return false;
}

lit_magic_string_id_t ecma_object_get_class_name(ecma_object_t *obj) {
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_CLASS:
        return ((ecma_class_object_t *)obj)->class_id;
    case ECMA_OBJECT_TYPE_ARRAY:
        return LIT_MAGIC_STRING_Array;
    case ECMA_OBJECT_TYPE_PSEUDO_ARRAY:
        if (ecma_object_is_typedarray(obj))
            return (lit_magic_string_id_t)ecma_typedarray_get_class_id(obj);
        return LIT_MAGIC_STRING_Arguments;
    case ECMA_OBJECT_TYPE_FUNCTION:
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION:
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION:
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION:
        return LIT_MAGIC_STRING_Function;
    default:
        break;
    }
    if (ecma_get_object_is_builtin(obj)) {
        uint8_t id = ecma_get_object_builtin_id(obj);
        if (id == ECMA_BUILTIN_ID_MATH) return LIT_MAGIC_STRING_Math;
        if (id == ECMA_BUILTIN_ID_JSON) return LIT_MAGIC_STRING_JSON;
        if (id >= ECMA_BUILTIN_ID_ERROR_PROTOTYPE && id <= ECMA_BUILTIN_ID_URI_ERROR_PROTOTYPE)
            return LIT_MAGIC_STRING_Error;
    }
    return LIT_MAGIC_STRING_Object;
}

bool ecma_object_class_is(ecma_object_t *obj, lit_magic_string_id_t class_id) {
    return ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_CLASS &&
           ((ecma_class_object_t *)obj)->class_id == class_id;
}

ecma_object_t *ecma_op_create_object_object_noarg(void) {
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_OBJECT_PROTOTYPE);
    ecma_object_t *obj = ecma_create_object(proto, 0, ECMA_OBJECT_TYPE_GENERAL);
    ecma_deref_object(proto);
    return obj;
}

ecma_object_t *ecma_op_create_object_object_noarg_and_set_prototype(ecma_object_t *proto_p) {
    return ecma_create_object(proto_p, 0, ECMA_OBJECT_TYPE_GENERAL);
}

ecma_value_t ecma_op_create_object_object_arg(ecma_value_t value) {
    if (ecma_is_value_undefined(value) || ecma_is_value_null(value))
        return ecma_make_object_value(ecma_op_create_object_object_noarg());
    return ecma_op_to_object(value);
}

namespace {

// The (name, enumerable) pairs of an object's own names as the listing collects them: the
// names it provides without storing them, then the stored list (newest first), each name with
// one reference.
struct prv_own_names_t {
    ecma_value_t *items;
    uint32_t pairs;
};

// How many names an object provides without storing them.
uint32_t prv_lazy_name_count(ecma_object_t *obj) {
    ecma_object_type_t type = ecma_get_object_type(obj);
    if (type == ECMA_OBJECT_TYPE_CLASS &&
        ((ecma_class_object_t *)obj)->class_id == LIT_MAGIC_STRING_String)
        return ecma_string_get_length(
                   ecma_get_string_from_value(((ecma_class_object_t *)obj)->value)) +
               1;
    if (type == ECMA_OBJECT_TYPE_ARRAY) return 1;
    if (type == ECMA_OBJECT_TYPE_PSEUDO_ARRAY && ecma_object_is_typedarray(obj))
        return ecma_typedarray_get_length(obj);
    return 0;
}

// Hidden internal names are never listed.
inline bool prv_is_listed_name(ecma_property_t prop, uint16_t name_cp) {
    return (prop >> ECMA_PROPERTY_NAME_TYPE_SHIFT) != ECMA_DIRECT_STRING_MAGIC ||
           name_cp < LIT_NON_INTERNAL_MAGIC_STRING__COUNT;
}

// Collects an object's own names into one heap block; none when it has no names.
prv_own_names_t prv_collect_own_names(ecma_object_t *obj) {
    uint32_t lazy = prv_lazy_name_count(obj), stored = 0;
    ecma_for_each_named_property(obj,
                                 [&](ecma_property_t prop, ecma_property_pair_t *pair, uint32_t i) {
                                     if (prv_is_listed_name(prop, pair->names_cp[i])) stored++;
                                     return true;
                                 });
    prv_own_names_t names = {nullptr, lazy + stored};
    if (names.pairs == 0) return names;
    names.items = (ecma_value_t *)qmem_heap_alloc_block(names.pairs * 2 * sizeof(ecma_value_t));
    ecma_value_t *at = names.items;
    auto push = [&](ecma_string_t *name_p, bool enumerable) {
        *at++ = ecma_make_string_value(name_p);
        *at++ = ecma_make_boolean_value(enumerable);
    };
    ecma_object_type_t type = ecma_get_object_type(obj);
    if (type == ECMA_OBJECT_TYPE_ARRAY) {
        push(ecma_get_magic_string(LIT_MAGIC_STRING_length), false);
    } else if (lazy > 0) {
        // A String object's characters and length, or a typed array's elements.
        bool is_string = type == ECMA_OBJECT_TYPE_CLASS;
        uint32_t indexes = is_string ? lazy - 1 : lazy;
        for (uint32_t i = 0; i < indexes; i++) push(ecma_new_ecma_string_from_uint32(i), true);
        if (is_string) push(ecma_get_magic_string(LIT_MAGIC_STRING_length), false);
    }
    ecma_for_each_named_property(
        obj, [&](ecma_property_t prop, ecma_property_pair_t *pair, uint32_t i) {
            if (prv_is_listed_name(prop, pair->names_cp[i]))
                push(ecma_string_from_property_name(prop, pair->names_cp[i]),
                     ecma_is_property_enumerable(prop));
            return true;
        });
    return names;
}

void prv_free_own_names(prv_own_names_t names) {
    if (names.items == nullptr) return;
    for (uint32_t k = 0; k < names.pairs; k++)
        ecma_deref_ecma_string(ecma_get_string_from_value(names.items[2 * k]));
    qmem_heap_free_block(names.items, names.pairs * 2 * sizeof(ecma_value_t));
}

inline bool prv_is_index_name(ecma_value_t name) {
    return ecma_string_get_array_index(ecma_get_string_from_value(name)) !=
           ECMA_STRING_NOT_ARRAY_INDEX;
}

// Calls add(name, enumerable) for the collected (name, enumerable) pairs in listing order:
// array indexes first, ascending, then the other names in the reverse of the collected order.
// Collected is lazy names then the stored list (newest first, and a pair fills slot 1 before
// slot 0), so the reverse gives the stored names in creation order followed by the lazy ones.
template <typename Add> void prv_add_in_listing_order(prv_own_names_t names, Add add) {
    const ecma_value_t *items = names.items;
    uint32_t pairs = names.pairs, indexes = 0;
    for (uint32_t k = 0; k < pairs; k++) indexes += prv_is_index_name(items[2 * k]) ? 1 : 0;
    if (indexes > 0) {
        // Sort keys: the index above, the pair's position below.
        uint64_t *keys = (uint64_t *)qmem_heap_alloc_block(indexes * sizeof(uint64_t));
        uint32_t n = 0;
        for (uint32_t k = 0; k < pairs; k++) {
            uint32_t index = ecma_string_get_array_index(ecma_get_string_from_value(items[2 * k]));
            if (index != ECMA_STRING_NOT_ARRAY_INDEX) keys[n++] = ((uint64_t)index << 32) | k;
        }
        std::sort(keys, keys + indexes);
        for (uint32_t i = 0; i < indexes; i++) {
            const ecma_value_t *pair = items + 2 * (uint32_t)keys[i];
            add(ecma_get_string_from_value(pair[0]), ecma_is_value_true(pair[1]));
        }
        qmem_heap_free_block(keys, indexes * sizeof(uint64_t));
    }
    for (uint32_t k = pairs; k-- > 0;) {
        const ecma_value_t *pair = items + 2 * k;
        if (indexes == 0 || !prv_is_index_name(pair[0]))
            add(ecma_get_string_from_value(pair[0]), ecma_is_value_true(pair[1]));
    }
}

// The names a walk up a prototype chain has met: the enumerable ones are the result, the others
// are kept aside, and both hide the same names further up. A name needs looking for only when
// it is enumerable and further up than the first object (whose own names are all different),
// and a non-enumerable one needs keeping only when objects follow. Once a name is looked for,
// an open-addressing table of the names met by hash answers; without the memory for it a walk
// through the collections does.
struct prv_chain_names_t {
    ecma_collection_header_t *out;
    ecma_collection_header_t *hidden;
    ecma_value_t *table; // string values, 0 for an empty slot (no string value is 0)
    uint32_t capacity;   // a power of two, at least twice the names it holds
    uint32_t count;      // names in the table
    bool no_table;       // the table could not be made
};

void prv_table_put(ecma_value_t *table, uint32_t capacity, ecma_value_t name) {
    uint32_t i = ecma_string_hash(ecma_get_string_from_value(name)) & (capacity - 1);
    while (table[i] != 0) i = (i + 1) & (capacity - 1);
    table[i] = name;
}

void prv_table_put_all(prv_chain_names_t *met, ecma_collection_header_t *names) {
    for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
         item = ecma_collection_iterator_next(item))
        prv_table_put(met->table, met->capacity, *item);
}

// Makes the table anew for twice the names met (null when that fails).
void prv_table_rebuild(prv_chain_names_t *met) {
    if (met->table != nullptr)
        qmem_heap_free_block(met->table, met->capacity * sizeof(ecma_value_t));
    met->table = nullptr;
    uint32_t count = met->out->item_count + met->hidden->item_count, capacity = 64;
    while (capacity < count * 4) capacity *= 2;
    met->table =
        (ecma_value_t *)qmem_heap_alloc_block_null_on_error(capacity * sizeof(ecma_value_t));
    if (met->table == nullptr) {
        met->no_table = true;
        return;
    }
    memset(met->table, 0, capacity * sizeof(ecma_value_t));
    met->capacity = capacity;
    met->count = count;
    prv_table_put_all(met, met->out);
    prv_table_put_all(met, met->hidden);
}

bool prv_collection_has(ecma_collection_header_t *names, ecma_string_t *name_p) {
    for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
         item = ecma_collection_iterator_next(item)) {
        if (ecma_compare_ecma_strings(ecma_get_string_from_value(*item), name_p)) return true;
    }
    return false;
}

bool prv_met(prv_chain_names_t *met, ecma_string_t *name_p) {
    if (met->table == nullptr && !met->no_table) prv_table_rebuild(met);
    if (met->table == nullptr)
        return prv_collection_has(met->out, name_p) || prv_collection_has(met->hidden, name_p);
    uint32_t mask = met->capacity - 1;
    for (uint32_t i = ecma_string_hash(name_p) & mask; met->table[i] != 0; i = (i + 1) & mask) {
        if (ecma_compare_ecma_strings(ecma_get_string_from_value(met->table[i]), name_p))
            return true;
    }
    return false;
}

void prv_meet(prv_chain_names_t *met, ecma_collection_header_t *into, ecma_string_t *name_p) {
    ecma_value_t name = ecma_make_string_value(name_p);
    ecma_append_to_values_collection(into, name, 0);
    if (met->table == nullptr) return;
    if (++met->count * 2 <= met->capacity)
        prv_table_put(met->table, met->capacity, name);
    else
        prv_table_rebuild(met);
}

} // namespace

ecma_collection_header_t *ecma_op_object_get_property_names(ecma_object_t *obj, uint32_t opts) {
    ecma_collection_header_t *out = ecma_new_values_collection();
    if (!(opts & ECMA_LIST_PROTOTYPE_CHAIN)) {
        bool enumerable_only = (opts & ECMA_LIST_ENUMERABLE) != 0;
        prv_own_names_t names = prv_collect_own_names(obj);
        prv_add_in_listing_order(names, [&](ecma_string_t *name_p, bool enumerable) {
            if (!enumerable_only || enumerable)
                ecma_append_to_values_collection(out, ecma_make_string_value(name_p), 0);
        });
        prv_free_own_names(names);
        return out;
    }
    prv_chain_names_t met = {out, ecma_new_values_collection(), nullptr, 0, 0, false};
    for (uint32_t depth = 0; obj != nullptr && depth < ECMA_PROPERTY_SEARCH_DEPTH; depth++) {
        ecma_object_t *next = ecma_get_object_prototype(obj);
        bool is_last = next == nullptr || depth + 1 == ECMA_PROPERTY_SEARCH_DEPTH;
        prv_own_names_t names = prv_collect_own_names(obj);
        prv_add_in_listing_order(names, [&](ecma_string_t *name_p, bool enumerable) {
            if (!enumerable) {
                if (!is_last) prv_meet(&met, met.hidden, name_p);
            } else if (depth == 0 || !prv_met(&met, name_p)) {
                prv_meet(&met, out, name_p);
            }
        });
        prv_free_own_names(names);
        obj = next;
    }
    if (met.table != nullptr) qmem_heap_free_block(met.table, met.capacity * sizeof(ecma_value_t));
    ecma_free_values_collection(met.hidden, 0);
    return out;
}
