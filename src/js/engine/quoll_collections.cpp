// Arrays, properties and their descriptors, prototypes, enumeration, construction and JSON of the
// public interface: what the app runtime's modules need beyond plain objects and calls.
#include "js/engine/ecma_builtin_json.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/quoll.h"

quoll_value_t quoll_create_array(uint32_t length) {
    ecma_value_t argument = ecma_make_uint32_value(length);
    ecma_value_t array = ecma_op_create_array_object(&argument, 1, true);
    ecma_free_value(argument);
    return ecma_api_result(array);
}

uint32_t quoll_get_array_length(const quoll_value_t value) {
    if (!ecma_is_value_object(value)) return 0;
    ecma_object_t *obj = ecma_get_object_from_value(value);
    if (ecma_get_object_type(obj) != ECMA_OBJECT_TYPE_ARRAY) return 0;
    ecma_value_t length = ecma_op_object_get_by_magic_id(obj, LIT_MAGIC_STRING_length);
    uint32_t result =
        ecma_is_value_number(length) ? (uint32_t)ecma_get_number_from_value(length) : 0;
    ecma_free_value(length);
    return result;
}

quoll_value_t quoll_get_property_by_index(const quoll_value_t obj_val, uint32_t index) {
    if (!ecma_is_value_object(obj_val)) return ecma_api_type_error("wrong type of argument");
    ecma_string_t *name = ecma_new_ecma_string_from_uint32(index);
    ecma_value_t result = ecma_op_object_get(ecma_get_object_from_value(obj_val), name);
    ecma_deref_ecma_string(name);
    return ecma_api_result(result);
}

quoll_value_t quoll_set_property_by_index(const quoll_value_t obj_val, uint32_t index,
                                          const quoll_value_t value_to_set) {
    if (!ecma_is_value_object(obj_val) || quoll_value_is_error(value_to_set))
        return ecma_api_type_error("wrong type of argument");
    ecma_string_t *name = ecma_new_ecma_string_from_uint32(index);
    ecma_value_t result =
        ecma_op_object_put(ecma_get_object_from_value(obj_val), name, value_to_set, true);
    ecma_deref_ecma_string(name);
    return ecma_api_result(result);
}

quoll_value_t quoll_construct_object(const quoll_value_t func_obj_val, const quoll_value_t args_p[],
                                     uint32_t args_count) {
    if (!ecma_is_constructor(func_obj_val)) return ecma_api_type_error("wrong type of argument");
    return ecma_api_result(ecma_op_function_construct(ecma_get_object_from_value(func_obj_val),
                                                      ECMA_VALUE_UNDEFINED, args_p, args_count));
}

namespace {

bool prv_object_and_name(quoll_value_t obj_val, quoll_value_t name_val) {
    return ecma_is_value_object(obj_val) && ecma_is_value_string(name_val);
}

// A getter or setter of a descriptor: a function or null.
bool prv_accessor_ok(quoll_value_t value) {
    return ecma_is_value_null(value) || (ecma_is_value_object(value) && ecma_op_is_callable(value));
}

} // namespace

quoll_value_t quoll_has_property(const quoll_value_t obj_val, const quoll_value_t prop_name_val) {
    if (!prv_object_and_name(obj_val, prop_name_val)) return ECMA_VALUE_FALSE;
    return ecma_make_boolean_value(ecma_op_object_has_property(
        ecma_get_object_from_value(obj_val), ecma_get_string_from_value(prop_name_val)));
}

quoll_value_t quoll_has_own_property(const quoll_value_t obj_val,
                                     const quoll_value_t prop_name_val) {
    if (!prv_object_and_name(obj_val, prop_name_val)) return ECMA_VALUE_FALSE;
    return ecma_make_boolean_value(ecma_op_object_has_own_property(
        ecma_get_object_from_value(obj_val), ecma_get_string_from_value(prop_name_val)));
}

bool quoll_delete_property_by_index(const quoll_value_t obj_val, uint32_t index) {
    if (!ecma_is_value_object(obj_val)) return false;
    ecma_string_t *name = ecma_new_ecma_string_from_uint32(index);
    ecma_value_t result = ecma_op_object_delete(ecma_get_object_from_value(obj_val), name, false);
    ecma_deref_ecma_string(name);
    return ecma_is_value_true(result);
}

void quoll_init_property_descriptor_fields(quoll_property_descriptor_t *prop_desc_p) {
    *prop_desc_p = {};
    prop_desc_p->value = ECMA_VALUE_UNDEFINED;
    prop_desc_p->getter = ECMA_VALUE_UNDEFINED;
    prop_desc_p->setter = ECMA_VALUE_UNDEFINED;
}

quoll_value_t quoll_define_own_property(const quoll_value_t obj_val,
                                        const quoll_value_t prop_name_val,
                                        const quoll_property_descriptor_t *prop_desc_p) {
    if (!prv_object_and_name(obj_val, prop_name_val) || prop_desc_p == nullptr)
        return ecma_api_type_error("wrong type of argument");
    const quoll_property_descriptor_t &d = *prop_desc_p;
    if ((d.is_value_defined || d.is_writable_defined) && (d.is_get_defined || d.is_set_defined))
        return ecma_api_type_error("wrong type of argument");
    if ((d.is_get_defined && !prv_accessor_ok(d.getter)) ||
        (d.is_set_defined && !prv_accessor_ok(d.setter)) ||
        (d.is_value_defined && quoll_value_is_error(d.value)))
        return ecma_api_type_error("wrong type of argument");
    ecma_property_descriptor_t desc = ecma_make_empty_property_descriptor();
    if (d.is_value_defined) {
        desc.flags |= ECMA_PROP_IS_VALUE_DEFINED;
        desc.value = d.value;
    }
    if (d.is_get_defined) {
        desc.flags |= ECMA_PROP_IS_GET_DEFINED;
        desc.get_p =
            ecma_is_value_object(d.getter) ? ecma_get_object_from_value(d.getter) : nullptr;
    }
    if (d.is_set_defined) {
        desc.flags |= ECMA_PROP_IS_SET_DEFINED;
        desc.set_p =
            ecma_is_value_object(d.setter) ? ecma_get_object_from_value(d.setter) : nullptr;
    }
    if (d.is_writable_defined) desc.flags |= ECMA_PROP_IS_WRITABLE_DEFINED;
    if (d.is_writable) desc.flags |= ECMA_PROP_IS_WRITABLE;
    if (d.is_enumerable_defined) desc.flags |= ECMA_PROP_IS_ENUMERABLE_DEFINED;
    if (d.is_enumerable) desc.flags |= ECMA_PROP_IS_ENUMERABLE;
    if (d.is_configurable_defined) desc.flags |= ECMA_PROP_IS_CONFIGURABLE_DEFINED;
    if (d.is_configurable) desc.flags |= ECMA_PROP_IS_CONFIGURABLE;
    // The descriptor borrows the caller's values: nothing of it is released here.
    return ecma_api_result(
        ecma_op_object_define_own_property(ecma_get_object_from_value(obj_val),
                                           ecma_get_string_from_value(prop_name_val), &desc, true));
}

bool quoll_get_own_property_descriptor(const quoll_value_t obj_val,
                                       const quoll_value_t prop_name_val,
                                       quoll_property_descriptor_t *prop_desc_p) {
    if (prop_desc_p == nullptr) return false;
    quoll_init_property_descriptor_fields(prop_desc_p);
    if (!prv_object_and_name(obj_val, prop_name_val)) return false;
    ecma_property_descriptor_t desc = ecma_make_empty_property_descriptor();
    if (!ecma_op_object_get_own_property_descriptor(
            ecma_get_object_from_value(obj_val), ecma_get_string_from_value(prop_name_val), &desc))
        return false;
    quoll_property_descriptor_t &d = *prop_desc_p;
    d.is_configurable_defined = true;
    d.is_configurable = (desc.flags & ECMA_PROP_IS_CONFIGURABLE) != 0;
    d.is_enumerable_defined = true;
    d.is_enumerable = (desc.flags & ECMA_PROP_IS_ENUMERABLE) != 0;
    if (desc.flags & (ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED)) {
        // Both halves of an accessor are reported; a missing one is null.
        d.is_get_defined = d.is_set_defined = true;
        d.getter =
            desc.get_p ? ecma_copy_value(ecma_make_object_value(desc.get_p)) : ECMA_VALUE_NULL;
        d.setter =
            desc.set_p ? ecma_copy_value(ecma_make_object_value(desc.set_p)) : ECMA_VALUE_NULL;
    } else {
        d.is_value_defined = true;
        d.value = ecma_copy_value(desc.value);
        d.is_writable_defined = true;
        d.is_writable = (desc.flags & ECMA_PROP_IS_WRITABLE) != 0;
    }
    ecma_free_property_descriptor(&desc);
    return true;
}

void quoll_free_property_descriptor_fields(const quoll_property_descriptor_t *prop_desc_p) {
    if (prop_desc_p->is_value_defined) ecma_free_value(prop_desc_p->value);
    if (prop_desc_p->is_get_defined) ecma_free_value(prop_desc_p->getter);
    if (prop_desc_p->is_set_defined) ecma_free_value(prop_desc_p->setter);
}

quoll_value_t quoll_get_object_keys(const quoll_value_t obj_val) {
    if (!ecma_is_value_object(obj_val)) return ecma_api_type_error("wrong type of argument");
    return ecma_api_result(ecma_op_names_to_array(ecma_op_object_get_property_names(
        ecma_get_object_from_value(obj_val), ECMA_LIST_ENUMERABLE)));
}

quoll_value_t quoll_get_prototype(const quoll_value_t obj_val) {
    if (!ecma_is_value_object(obj_val)) return ecma_api_type_error("wrong type of argument");
    ecma_object_t *proto = ecma_get_object_prototype(ecma_get_object_from_value(obj_val));
    if (proto == nullptr) return ECMA_VALUE_NULL;
    return ecma_copy_value(ecma_make_object_value(proto));
}

quoll_value_t quoll_set_prototype(const quoll_value_t obj_val, const quoll_value_t proto_obj_val) {
    if (!ecma_is_value_object(obj_val) ||
        (!ecma_is_value_object(proto_obj_val) && !ecma_is_value_null(proto_obj_val)))
        return ecma_api_type_error("wrong type of argument");
    ecma_set_object_prototype(
        ecma_get_object_from_value(obj_val),
        ecma_is_value_null(proto_obj_val) ? nullptr : ecma_get_object_from_value(proto_obj_val));
    return ECMA_VALUE_TRUE;
}

bool quoll_foreach_object_property(const quoll_value_t obj_val,
                                   quoll_object_property_foreach_t foreach_p, void *user_data_p) {
    if (!ecma_is_value_object(obj_val) || foreach_p == nullptr) return false;
    ecma_object_t *obj = ecma_get_object_from_value(obj_val);
    ecma_collection_header_t *names =
        ecma_op_object_get_property_names(obj, ECMA_LIST_PROTOTYPE_CHAIN);
    bool ok = true;
    for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
         item = ecma_collection_iterator_next(item)) {
        ecma_value_t value = ecma_op_object_get(obj, ecma_get_string_from_value(*item));
        if (ecma_is_value_error(value)) {
            ecma_free_pending_error();
            ok = false;
            break;
        }
        bool go_on = foreach_p(*item, value, user_data_p);
        ecma_free_value(value);
        if (!go_on) break;
    }
    ecma_free_values_collection(names, 0);
    return ok;
}

quoll_value_t quoll_json_parse(const uint8_t *string_p, size_t string_size) {
    // The parser reads the engine's own encoding: four-byte characters become surrogate pairs.
    ecma_string_t *text =
        ecma_new_ecma_string_from_utf8_converted_to_cesu8(string_p, (lit_utf8_size_t)string_size);
    lit_utf8_size_t size = 0;
    uint8_t flags = 0;
    const lit_utf8_byte_t *chars = ecma_string_get_chars(text, &size, &flags);
    ecma_value_t result = ecma_builtin_json_parse_helper(chars, size);
    ecma_string_free_chars(chars, size, flags);
    ecma_deref_ecma_string(text);
    if (ecma_is_value_error(result)) return ecma_create_error_reference_from_context();
    if (ecma_is_value_undefined(result)) {
        ecma_raise_syntax_error("JSON string parse error.");
        return ecma_create_error_reference_from_context();
    }
    return result;
}

quoll_value_t quoll_json_stringify(const quoll_value_t input_value) {
    ecma_value_t result = ecma_builtin_json_stringify_helper(input_value);
    if (ecma_is_value_error(result)) return ecma_create_error_reference_from_context();
    if (ecma_is_value_undefined(result)) {
        ecma_raise_syntax_error("JSON stringify error.");
        return ecma_create_error_reference_from_context();
    }
    return result;
}
