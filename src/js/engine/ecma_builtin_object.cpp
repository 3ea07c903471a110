// The Object and Function built-ins: constructors, Object.prototype, Function.prototype and the
// type-error thrower.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/parser.h"

#include <cstring>

namespace {

// Function.prototype.apply takes at most this many arguments from its array.
constexpr uint32_t ECMA_APPLY_MAX_ARGUMENTS = 65534;

ecma_value_t prv_not_object(void) {
    return ecma_raise_type_error("Argument is not an object.");
}

// Appends a name a function creates on first use, unless it has been created already.
void prv_append_unless_stored(ecma_object_t *obj, ecma_collection_header_t *names,
                              lit_magic_string_id_t id) {
    if (ecma_find_named_property(obj, ecma_get_magic_string(id)) != nullptr) return;
    ecma_append_to_values_collection(names, ecma_make_magic_string_value(id), 0);
}

// The names of a function's properties that are created on first use.
void prv_append_function_lazy_names(ecma_object_t *obj, ecma_collection_header_t *names) {
    ecma_object_type_t type = ecma_get_object_type(obj);
    if (ecma_op_function_has_bytecode_kind(type)) {
        ecma_append_to_values_collection(names,
                                         ecma_make_magic_string_value(LIT_MAGIC_STRING_length), 0);
        prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_prototype);
        if (ecma_op_function_get_compiled_code(obj)->status_flags & CBC_CODE_FLAGS_STRICT_MODE) {
            prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_caller);
            prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_arguments);
        }
    } else if (type == ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION) {
        prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_prototype);
    } else if (type == ECMA_OBJECT_TYPE_BOUND_FUNCTION) {
        prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_length);
        prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_name);
        prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_caller);
        prv_append_unless_stored(obj, names, LIT_MAGIC_STRING_arguments);
    }
}

// The own property names of an object, with the properties not yet created.
ecma_collection_header_t *prv_own_names(ecma_object_t *obj, bool enumerable_only) {
    ecma_collection_header_t *names = ecma_op_object_get_property_names(
        obj, enumerable_only ? (uint32_t)ECMA_LIST_ENUMERABLE : 0u);
    if (!enumerable_only) {
        if (ecma_get_object_is_builtin(obj)) {
            ecma_builtin_list_lazy_names(obj, names);
        } else {
            prv_append_function_lazy_names(obj, names);
        }
    }
    return names;
}

// Seal or freeze: clear configurable (and writable for freeze) on every own property.
ecma_value_t prv_seal_or_freeze(ecma_object_t *obj, bool freeze) {
    ecma_collection_header_t *names = prv_own_names(obj, false);
    ecma_value_t result = ECMA_VALUE_EMPTY;
    for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
         item = ecma_collection_iterator_next(item)) {
        ecma_string_t *name = ecma_get_string_from_value(*item);
        ecma_property_descriptor_t desc;
        if (!ecma_op_object_get_own_property_descriptor(obj, name, &desc)) continue;
        desc.flags &= (uint16_t)~ECMA_PROP_IS_CONFIGURABLE;
        if (freeze && (desc.flags & ECMA_PROP_IS_WRITABLE_DEFINED))
            desc.flags &= (uint16_t)~ECMA_PROP_IS_WRITABLE;
        result = ecma_op_object_define_own_property(obj, name, &desc, true);
        ecma_free_property_descriptor(&desc);
        if (ecma_is_value_error(result)) break;
        ecma_free_value(result);
        result = ECMA_VALUE_EMPTY;
    }
    ecma_free_values_collection(names, 0);
    if (ecma_is_value_error(result)) return result;
    ecma_set_object_extensible(obj, false);
    ecma_ref_object(obj);
    return ecma_make_object_value(obj);
}

ecma_value_t prv_test_sealed_or_frozen(ecma_object_t *obj, bool frozen) {
    if (ecma_get_object_extensible(obj)) return ECMA_VALUE_FALSE;
    ecma_collection_header_t *names = prv_own_names(obj, false);
    bool result = true;
    for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr && result;
         item = ecma_collection_iterator_next(item)) {
        ecma_property_descriptor_t desc;
        if (!ecma_op_object_get_own_property_descriptor(obj, ecma_get_string_from_value(*item),
                                                        &desc))
            continue;
        if (desc.flags & ECMA_PROP_IS_CONFIGURABLE) result = false;
        if (frozen && (desc.flags & ECMA_PROP_IS_WRITABLE_DEFINED) &&
            (desc.flags & ECMA_PROP_IS_WRITABLE))
            result = false;
        ecma_free_property_descriptor(&desc);
    }
    ecma_free_values_collection(names, 0);
    return ecma_make_boolean_value(result);
}

ecma_value_t prv_define_properties(ecma_object_t *obj, ecma_value_t properties) {
    ecma_value_t props_value = ecma_op_to_object(properties);
    if (ecma_is_value_error(props_value)) return props_value;
    ecma_object_t *props = ecma_get_object_from_value(props_value);
    ecma_collection_header_t *names =
        ecma_op_object_get_property_names(props, ECMA_LIST_ENUMERABLE);
    uint32_t count = names->item_count;
    ecma_property_descriptor_t *descs = (ecma_property_descriptor_t *)qmem_heap_alloc_block(
        (count + 1) * sizeof(ecma_property_descriptor_t));
    uint32_t read = 0;
    ecma_value_t result = ECMA_VALUE_EMPTY;
    // Every descriptor is read before any is defined.
    for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
         item = ecma_collection_iterator_next(item)) {
        ecma_value_t desc_obj = ecma_op_object_get(props, ecma_get_string_from_value(*item));
        if (ecma_is_value_error(desc_obj)) {
            result = desc_obj;
            break;
        }
        result = ecma_op_to_property_descriptor(desc_obj, &descs[read]);
        ecma_free_value(desc_obj);
        if (ecma_is_value_error(result)) break;
        read++;
    }
    if (!ecma_is_value_error(result)) {
        uint32_t i = 0;
        for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
             item = ecma_collection_iterator_next(item), i++) {
            result = ecma_op_object_define_own_property(obj, ecma_get_string_from_value(*item),
                                                        &descs[i], true);
            if (ecma_is_value_error(result)) break;
            ecma_free_value(result);
            result = ECMA_VALUE_EMPTY;
        }
    }
    for (uint32_t i = 0; i < read; i++) ecma_free_property_descriptor(&descs[i]);
    qmem_heap_free_block(descs, (count + 1) * sizeof(ecma_property_descriptor_t));
    ecma_free_values_collection(names, 0);
    ecma_free_value(props_value);
    return result;
}

ecma_value_t prv_return_object(ecma_object_t *obj) {
    ecma_ref_object(obj);
    return ecma_make_object_value(obj);
}

} // namespace

ecma_value_t ecma_op_names_to_array(ecma_collection_header_t *names) {
    uint32_t count = names->item_count;
    ecma_value_t *values =
        (ecma_value_t *)qmem_heap_alloc_block((count + 1) * sizeof(ecma_value_t));
    uint32_t i = 0;
    for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
         item = ecma_collection_iterator_next(item))
        values[i++] = *item;
    ecma_value_t array = ecma_op_create_array_object(values, count, false);
    qmem_heap_free_block(values, (count + 1) * sizeof(ecma_value_t));
    ecma_free_values_collection(names, 0);
    return array;
}

ecma_value_t ecma_builtin_object_call(const ecma_value_t *args, uint32_t count) {
    return ecma_op_create_object_object_arg(builtin_arg(args, count, 0));
}

ecma_value_t ecma_builtin_object_construct(const ecma_value_t *args, uint32_t count) {
    return ecma_op_create_object_object_arg(builtin_arg(args, count, 0));
}

ecma_value_t ecma_builtin_object_dispatch(uint16_t id, ecma_value_t this_arg,
                                          const ecma_value_t *args, uint32_t count) {
    (void)this_arg;
    ecma_value_t arg0 = builtin_arg(args, count, 0);
    ecma_value_t arg1 = builtin_arg(args, count, 1);
    if (id == 60) { // getPrototypeOf
        ecma_value_t obj = ecma_op_to_object(arg0);
        if (ecma_is_value_error(obj)) return obj;
        ecma_object_t *proto = ecma_get_object_prototype(ecma_get_object_from_value(obj));
        ecma_free_value(obj);
        return proto == nullptr ? ECMA_VALUE_NULL : prv_return_object(proto);
    }
    if (id == 73) { // setPrototypeOf
        if (ecma_is_value_undefined(arg0) || ecma_is_value_null(arg0))
            return ecma_raise_type_error("Argument cannot be converted to an object.");
        if (!ecma_is_value_object(arg1) && !ecma_is_value_null(arg1))
            return ecma_raise_type_error("proto is neither Object nor Null.");
        if (!ecma_is_value_object(arg0)) return ecma_copy_value(arg0);
        ecma_object_t *obj = ecma_get_object_from_value(arg0);
        ecma_object_t *proto =
            ecma_is_value_null(arg1) ? nullptr : ecma_get_object_from_value(arg1);
        if (ecma_get_object_prototype(obj) == proto) return prv_return_object(obj);
        if (!ecma_get_object_extensible(obj)) return ecma_raise_type_error("cannot set prototype.");
        for (ecma_object_t *p = proto; p != nullptr; p = ecma_get_object_prototype(p)) {
            if (p == obj) return ecma_raise_type_error("cannot set prototype.");
        }
        ecma_set_object_prototype(obj, proto);
        return prv_return_object(obj);
    }
    if (id == 70) { // create
        if (!ecma_is_value_object(arg0) && !ecma_is_value_null(arg0)) return prv_not_object();
        ecma_object_t *obj = ecma_create_object(
            ecma_is_value_null(arg0) ? nullptr : ecma_get_object_from_value(arg0), 0,
            ECMA_OBJECT_TYPE_GENERAL);
        if (!ecma_is_value_undefined(arg1)) {
            ecma_value_t result = prv_define_properties(obj, arg1);
            if (ecma_is_value_error(result)) {
                ecma_deref_object(obj);
                return result;
            }
        }
        return ecma_make_object_value(obj);
    }
    if (!ecma_is_value_object(arg0)) return prv_not_object();
    ecma_object_t *obj = ecma_get_object_from_value(arg0);
    switch (id) {
    case 61: // getOwnPropertyNames
        return ecma_op_names_to_array(prv_own_names(obj, false));
    case 68: // keys
        return ecma_op_names_to_array(prv_own_names(obj, true));
    case 62:
        return prv_seal_or_freeze(obj, false);
    case 63:
        return prv_seal_or_freeze(obj, true);
    case 64:
        ecma_set_object_extensible(obj, false);
        return prv_return_object(obj);
    case 65:
        return prv_test_sealed_or_frozen(obj, false);
    case 66:
        return prv_test_sealed_or_frozen(obj, true);
    case 67:
        return ecma_make_boolean_value(ecma_get_object_extensible(obj));
    case 69: { // getOwnPropertyDescriptor
        ecma_value_t name = ecma_op_to_string(arg1);
        if (ecma_is_value_error(name)) return name;
        ecma_property_descriptor_t desc;
        ecma_value_t result = ECMA_VALUE_UNDEFINED;
        if (ecma_op_object_get_own_property_descriptor(obj, ecma_get_string_from_value(name),
                                                       &desc)) {
            result = ecma_make_object_value(ecma_op_from_property_descriptor(&desc));
            ecma_free_property_descriptor(&desc);
        }
        ecma_free_value(name);
        return result;
    }
    case 71: { // defineProperties
        ecma_value_t result = prv_define_properties(obj, arg1);
        if (ecma_is_value_error(result)) return result;
        return prv_return_object(obj);
    }
    default: { // 72 defineProperty
        ecma_value_t name = ecma_op_to_string(arg1);
        if (ecma_is_value_error(name)) return name;
        ecma_property_descriptor_t desc;
        ecma_value_t status = ecma_op_to_property_descriptor(builtin_arg(args, count, 2), &desc);
        if (ecma_is_value_error(status)) {
            ecma_free_value(name);
            return status;
        }
        ecma_value_t result =
            ecma_op_object_define_own_property(obj, ecma_get_string_from_value(name), &desc, true);
        ecma_free_property_descriptor(&desc);
        ecma_free_value(name);
        if (ecma_is_value_error(result)) return result;
        ecma_free_value(result);
        return prv_return_object(obj);
    }
    }
}

ecma_value_t ecma_builtin_object_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count) {
    ecma_value_t arg0 = builtin_arg(args, count, 0);
    switch (id) {
    case 60: { // toString
        lit_magic_string_id_t class_id;
        if (ecma_is_value_undefined(this_arg)) {
            class_id = LIT_MAGIC_STRING_Undefined;
        } else if (ecma_is_value_null(this_arg)) {
            class_id = LIT_MAGIC_STRING_Null;
        } else {
            ecma_value_t obj = ecma_op_to_object(this_arg);
            if (ecma_is_value_error(obj)) return obj;
            class_id = ecma_object_get_class_name(ecma_get_object_from_value(obj));
            ecma_free_value(obj);
        }
        ecma_string_t *text =
            ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)"[object ", 8);
        text = ecma_append_magic_string_to_string(text, class_id);
        text = ecma_append_chars_to_string(text, (const lit_utf8_byte_t *)"]", 1, 1);
        return ecma_make_string_value(text);
    }
    case 61:
        return ecma_op_to_object(this_arg);
    case 62: { // toLocaleString
        ecma_value_t obj = ecma_op_to_object(this_arg);
        if (ecma_is_value_error(obj)) return obj;
        ecma_value_t fn = ecma_op_object_get_by_magic_id(ecma_get_object_from_value(obj),
                                                         LIT_MAGIC_STRING_toString);
        ecma_free_value(obj);
        if (ecma_is_value_error(fn)) return fn;
        if (!ecma_op_is_callable(fn)) {
            ecma_free_value(fn);
            return ecma_raise_type_error("'toString is missing or not a function.'");
        }
        ecma_value_t result =
            ecma_op_function_call(ecma_get_object_from_value(fn), this_arg, nullptr, 0);
        ecma_free_value(fn);
        return result;
    }
    case 64: { // isPrototypeOf
        if (!ecma_is_value_object(arg0)) return ECMA_VALUE_FALSE;
        ecma_value_t obj = ecma_op_to_object(this_arg);
        if (ecma_is_value_error(obj)) return obj;
        bool result = ecma_op_object_is_prototype_of(ecma_get_object_from_value(obj),
                                                     ecma_get_object_from_value(arg0));
        ecma_free_value(obj);
        return ecma_make_boolean_value(result);
    }
    default: { // 63 hasOwnProperty, 65 propertyIsEnumerable
        ecma_value_t name = ecma_op_to_string(arg0);
        if (ecma_is_value_error(name)) return name;
        ecma_value_t obj = ecma_op_to_object(this_arg);
        if (ecma_is_value_error(obj)) {
            ecma_free_value(name);
            return obj;
        }
        ecma_property_t prop = ecma_op_object_get_own_property(
            ecma_get_object_from_value(obj), ecma_get_string_from_value(name), nullptr, 0);
        bool exists = prop != 0 && prop != ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP;
        bool result = id == 63 ? exists : (exists && ecma_is_property_enumerable(prop));
        ecma_free_value(obj);
        ecma_free_value(name);
        return ecma_make_boolean_value(result);
    }
    }
}

ecma_value_t ecma_builtin_function_call(const ecma_value_t *args, uint32_t count) {
    // Parameters: the arguments but the last joined by ","; the body: the last argument.
    ecma_string_t *params = ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
    for (uint32_t i = 0; i + 1 < count; i++) {
        ecma_value_t text = ecma_op_to_string(args[i]);
        if (ecma_is_value_error(text)) {
            ecma_deref_ecma_string(params);
            return text;
        }
        if (i > 0) params = ecma_append_chars_to_string(params, (const lit_utf8_byte_t *)",", 1, 1);
        params = ecma_concat_ecma_strings(params, ecma_get_string_from_value(text));
        ecma_free_value(text);
    }
    ecma_value_t body = ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
    if (count > 0) {
        body = ecma_op_to_string(args[count - 1]);
        if (ecma_is_value_error(body)) {
            ecma_deref_ecma_string(params);
            return body;
        }
    }
    lit_utf8_size_t params_size, body_size;
    uint8_t params_flags = 0, body_flags = 0;
    const lit_utf8_byte_t *params_chars =
        ecma_string_get_chars(params, &params_size, &params_flags);
    const lit_utf8_byte_t *body_chars =
        ecma_string_get_chars(ecma_get_string_from_value(body), &body_size, &body_flags);
    ecma_compiled_code_t *code_p = nullptr;
    // An empty parameter text still compiles as a function.
    static const lit_utf8_byte_t empty = 0;
    ecma_value_t status = parser_parse_script(params_size > 0 ? params_chars : &empty, params_size,
                                              body_chars, body_size, 0, &code_p);
    ecma_string_free_chars(body_chars, body_size, body_flags);
    ecma_string_free_chars(params_chars, params_size, params_flags);
    ecma_free_value(body);
    ecma_deref_ecma_string(params);
    if (ecma_is_value_error(status)) return status;
    ecma_object_t *func = ecma_op_create_function_object(ecma_get_global_environment(), code_p);
    ecma_bytecode_deref(code_p);
    return ecma_make_object_value(func);
}

ecma_value_t ecma_builtin_function_prototype_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ECMA_VALUE_UNDEFINED;
}

ecma_value_t ecma_builtin_function_prototype_construct(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_raise_type_error("'Function.prototype' is not a constructor.");
}

ecma_value_t ecma_builtin_function_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                      const ecma_value_t *args, uint32_t count) {
    if (!ecma_op_is_callable(this_arg))
        return ecma_raise_type_error("Argument 'this' is not a function.");
    ecma_object_t *func = ecma_get_object_from_value(this_arg);
    ecma_value_t this_value = builtin_arg(args, count, 0);
    switch (id) {
    case 60:
        return ecma_make_magic_string_value(LIT_MAGIC_STRING__FUNCTION_TO_STRING_ECMA);
    case 61: { // apply
        ecma_value_t list = builtin_arg(args, count, 1);
        if (ecma_is_value_undefined(list) || ecma_is_value_null(list))
            return ecma_op_function_call(func, this_value, nullptr, 0);
        if (!ecma_is_value_object(list)) return prv_not_object();
        ecma_object_t *list_obj = ecma_get_object_from_value(list);
        ecma_value_t length = ecma_op_object_get_by_magic_id(list_obj, LIT_MAGIC_STRING_length);
        if (ecma_is_value_error(length)) return length;
        double n_double;
        ecma_value_t status = ecma_get_number(length, &n_double);
        ecma_free_value(length);
        if (ecma_is_value_error(status)) return status;
        uint32_t n = ecma_number_to_uint32(n_double);
        if (n > ECMA_APPLY_MAX_ARGUMENTS)
            return ecma_raise_range_error("Too many arguments declared for Function.apply().");
        ecma_value_t *values =
            (ecma_value_t *)qmem_heap_alloc_block((n + 1) * sizeof(ecma_value_t));
        uint32_t read = 0;
        ecma_value_t result = ECMA_VALUE_EMPTY;
        for (; read < n; read++) {
            ecma_string_t *index = ecma_new_ecma_string_from_uint32(read);
            ecma_value_t v = ecma_op_object_get(list_obj, index);
            ecma_deref_ecma_string(index);
            if (ecma_is_value_error(v)) {
                result = v;
                break;
            }
            values[read] = v;
        }
        if (!ecma_is_value_error(result))
            result = ecma_op_function_call(func, this_value, values, n);
        for (uint32_t i = 0; i < read; i++) ecma_free_value(values[i]);
        qmem_heap_free_block(values, (n + 1) * sizeof(ecma_value_t));
        return result;
    }
    case 62: // call
        return ecma_op_function_call(func, this_value, count > 1 ? args + 1 : nullptr,
                                     count > 1 ? count - 1 : 0);
    default: { // bind
        ecma_object_t *bound = ecma_op_create_bound_function_object(
            func, this_value, count > 1 ? args + 1 : nullptr, count > 1 ? count - 1 : 0);
        ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_FUNCTION_PROTOTYPE);
        ecma_set_object_prototype(bound, proto);
        ecma_deref_object(proto);
        return ecma_make_object_value(bound);
    }
    }
}

ecma_value_t ecma_builtin_thrower_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_raise_type_error("");
}
