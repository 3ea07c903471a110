// RegExp objects: creation, their own properties and the exec core with "lastIndex".
#include "js/engine/re_object.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/re_matcher.h"

#include <cstring>
#include <vector>

namespace {

// The code units of the last subject, with a copy of its bytes: a global pattern walking a
// text calls exec once per match, and decoding the whole subject each time would make that walk
// quadratic. Equal bytes mean equal code units, whatever string holds them. An ASCII subject's
// bytes are its code units, and its pieces are made from them.
struct re_subject_cache_t {
    std::vector<lit_utf8_byte_t> bytes;
    std::vector<ecma_char_t> units;
    bool ascii;
};
thread_local re_subject_cache_t re_subject_cache;

// The subject's code units: from the cache, or decoded (ASCII bytes widened directly).
const re_subject_cache_t &prv_subject_units(const ecma_string_t *input_p) {
    lit_utf8_size_t size;
    uint8_t flags = 0;
    const lit_utf8_byte_t *chars_p = ecma_string_get_chars(input_p, &size, &flags);
    re_subject_cache_t &cache = re_subject_cache;
    // An empty subject may have no characters to point at at all.
    bool hit =
        cache.bytes.size() == size && (size == 0 || memcmp(cache.bytes.data(), chars_p, size) == 0);
    if (!hit) {
        cache.bytes.assign(chars_p, chars_p + size);
        cache.ascii = ecma_string_get_length(input_p) == size;
        if (cache.ascii) {
            cache.units.assign(chars_p, chars_p + size);
        } else {
            re_string_to_code_units(input_p, &cache.units);
        }
    }
    ecma_string_free_chars(chars_p, size, flags);
    return cache;
}

// A part of the subject: ASCII pieces straight from its bytes, others through the engine's
// substring.
ecma_string_t *prv_subject_part(ecma_string_t *input_p, const re_subject_cache_t &subject,
                                uint32_t start, uint32_t end) {
    if (!subject.ascii) return ecma_string_substr(input_p, start, end);
    return ecma_new_ecma_string_from_utf8(subject.bytes.data() + start, end - start);
}

// Writes a data property with the given attributes, creating it when the object has none.
void prv_write_own(ecma_object_t *obj, lit_magic_string_id_t name, ecma_value_t value,
                   uint8_t attributes) {
    ecma_string_t *name_p = ecma_get_magic_string(name);
    ecma_property_t *prop_p = ecma_find_named_property(obj, name_p);
    ecma_value_t *slot_p;
    if (prop_p == nullptr) {
        slot_p = ecma_create_named_data_property(obj, name_p, attributes, nullptr);
    } else {
        slot_p = ecma_property_value_ptr(prop_p);
    }
    ecma_named_data_property_assign_value(obj, slot_p, value);
}

ecma_class_object_t *prv_class(ecma_object_t *obj) {
    return (ecma_class_object_t *)obj;
}

// A RegExp object under construction: class "undefined" until its record is in place.
ecma_object_t *prv_new_regexp_object(void) {
    ecma_object_t *proto_p = ecma_builtin_get(ECMA_BUILTIN_ID_REGEXP_PROTOTYPE);
    ecma_object_t *obj =
        ecma_create_object(proto_p, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto_p);
    prv_class(obj)->class_id = LIT_MAGIC_STRING_undefined;
    prv_class(obj)->extra_info = 0;
    prv_class(obj)->value = ecma_make_pointer_value(nullptr);
    return obj;
}

void prv_finish_regexp_object(ecma_object_t *obj, const re_compiled_code_t *code_p) {
    prv_class(obj)->value = ecma_make_pointer_value(code_p);
    prv_class(obj)->class_id = LIT_MAGIC_STRING_RegExp;
}

// The value slot of the object's own "lastIndex" when it is a writable data property, as every
// RegExp object's is unless a script made it read-only (it cannot be deleted or made an
// accessor); null otherwise.
ecma_value_t *prv_last_index_slot(ecma_object_t *obj) {
    ecma_property_t *prop_p =
        ecma_find_named_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_lastIndex));
    if (prop_p == nullptr || ecma_property_get_type(*prop_p) != ECMA_PROPERTY_TYPE_NAMEDDATA ||
        !ecma_is_property_writable(*prop_p))
        return nullptr;
    return ecma_property_value_ptr(prop_p);
}

ecma_value_t prv_set_last_index(ecma_object_t *obj, uint32_t value) {
    // Writing a writable own data property is all that [[Put]] would do.
    ecma_value_t *slot_p = prv_last_index_slot(obj);
    if (slot_p != nullptr) {
        ecma_value_t number = ecma_make_uint32_value(value);
        ecma_named_data_property_assign_value(obj, slot_p, number);
        ecma_free_value(number);
        return ECMA_VALUE_TRUE;
    }
    ecma_value_t number = ecma_make_uint32_value(value);
    ecma_value_t result =
        ecma_op_object_put(obj, ecma_get_magic_string(LIT_MAGIC_STRING_lastIndex), number, true);
    ecma_free_value(number);
    return result;
}

} // namespace

void re_initialize_props(ecma_object_t *obj, ecma_string_t *source_p, uint16_t flags) {
    prv_write_own(obj, LIT_MAGIC_STRING_source, ecma_make_string_value(source_p), 0);
    prv_write_own(obj, LIT_MAGIC_STRING_global,
                  ecma_make_boolean_value((flags & RE_FLAG_GLOBAL) != 0), 0);
    prv_write_own(obj, LIT_MAGIC_STRING_ignoreCase,
                  ecma_make_boolean_value((flags & RE_FLAG_IGNORE_CASE) != 0), 0);
    prv_write_own(obj, LIT_MAGIC_STRING_multiline,
                  ecma_make_boolean_value((flags & RE_FLAG_MULTILINE) != 0), 0);
    prv_write_own(obj, LIT_MAGIC_STRING_lastIndex, ecma_make_integer_value(0),
                  ECMA_PROPERTY_FLAG_WRITABLE);
}

ecma_value_t ecma_op_create_regexp_object(ecma_string_t *pattern_p, ecma_string_t *flags_p) {
    uint16_t flags = 0;
    if (flags_p != nullptr) {
        ecma_value_t result = re_parse_regexp_flags(flags_p, &flags);
        if (ecma_is_value_error(result)) return result;
    }
    ecma_object_t *obj = prv_new_regexp_object();
    re_initialize_props(obj, pattern_p, flags);
    const re_compiled_code_t *code_p = nullptr;
    ecma_value_t result = re_compile_bytecode(&code_p, pattern_p, flags);
    if (ecma_is_value_error(result)) {
        ecma_deref_object(obj);
        return result;
    }
    prv_finish_regexp_object(obj, code_p);
    return ecma_make_object_value(obj);
}

ecma_value_t ecma_op_create_regexp_object_from_bytecode(const re_compiled_code_t *code_p) {
    ecma_object_t *obj = prv_new_regexp_object();
    re_initialize_props(obj, ecma_get_string_from_value(code_p->pattern),
                        code_p->header.status_flags);
    ecma_bytecode_ref((ecma_compiled_code_t *)&code_p->header);
    prv_finish_regexp_object(obj, code_p);
    return ecma_make_object_value(obj);
}

ecma_value_t ecma_regexp_read_pattern_str_helper(ecma_value_t pattern, ecma_string_t **out_p) {
    if (!ecma_is_value_undefined(pattern)) {
        ecma_value_t text = ecma_op_to_string(pattern);
        if (ecma_is_value_error(text)) return text;
        ecma_string_t *text_p = ecma_get_string_from_value(text);
        if (!ecma_string_is_empty(text_p)) {
            *out_p = text_p;
            return ECMA_VALUE_EMPTY;
        }
        ecma_deref_ecma_string(text_p);
    }
    *out_p = ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY_NON_CAPTURE_GROUP);
    return ECMA_VALUE_EMPTY;
}

const re_compiled_code_t *ecma_regexp_get_bytecode(ecma_object_t *obj) {
    if (ecma_get_object_type(obj) != ECMA_OBJECT_TYPE_CLASS ||
        prv_class(obj)->class_id != LIT_MAGIC_STRING_RegExp)
        return nullptr;
    // Only a pointer value names a record; RegExp.prototype holds none.
    ecma_value_t value = prv_class(obj)->value;
    if (!ecma_is_value_pointer(value)) return nullptr;
    return (const re_compiled_code_t *)ecma_get_pointer_from_value(value);
}

void ecma_regexp_set_bytecode(ecma_object_t *obj, const re_compiled_code_t *code_p) {
    const re_compiled_code_t *old_p = ecma_regexp_get_bytecode(obj);
    ecma_bytecode_ref((ecma_compiled_code_t *)&code_p->header);
    prv_finish_regexp_object(obj, code_p);
    if (old_p != nullptr) ecma_bytecode_deref((ecma_compiled_code_t *)&old_p->header);
}

void ecma_regexp_free_bytecode(ecma_object_t *obj) {
    const re_compiled_code_t *code_p = ecma_regexp_get_bytecode(obj);
    if (code_p == nullptr) return;
    prv_class(obj)->value = ecma_make_pointer_value(nullptr);
    ecma_bytecode_deref((ecma_compiled_code_t *)&code_p->header);
}

void re_set_result_array_properties(ecma_object_t *array_p, ecma_string_t *input_p,
                                    uint32_t capture_count, uint32_t index) {
    constexpr uint8_t RE_RESULT_ATTRIBUTES = ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE;
    ecma_value_t index_value = ecma_make_uint32_value(index);
    prv_write_own(array_p, LIT_MAGIC_STRING_index, index_value, RE_RESULT_ATTRIBUTES);
    ecma_free_value(index_value);
    prv_write_own(array_p, LIT_MAGIC_STRING_input, ecma_make_string_value(input_p),
                  RE_RESULT_ATTRIBUTES);
    ecma_value_t length = ecma_make_uint32_value(capture_count);
    ecma_value_t result = ecma_op_array_object_set_length(array_p, length, 0);
    ecma_free_value(length);
    ecma_free_value(result);
}

ecma_value_t ecma_regexp_exec_match(ecma_value_t regexp, ecma_value_t input, bool ignore_global,
                                    uint32_t from, ecma_regexp_match_t *match_p) {
    if (!ecma_is_value_object(regexp) || !ecma_is_value_string(input))
        return ecma_raise_type_error("Incompatible type");
    ecma_object_t *obj = ecma_get_object_from_value(regexp);
    const re_compiled_code_t *code_p = ecma_regexp_get_bytecode(obj);
    if (code_p == nullptr) return ecma_raise_type_error("Incompatible type");
    ecma_string_t *input_p = ecma_get_string_from_value(input);
    bool global = !ignore_global && (code_p->header.status_flags & RE_FLAG_GLOBAL) != 0;

    int32_t index = 0;
    ecma_value_t *last_index_p = global ? prv_last_index_slot(obj) : nullptr;
    if (last_index_p != nullptr && ecma_is_value_number(*last_index_p)) {
        // A number needs no conversion, which could run code.
        index = ecma_number_to_int32(ecma_get_number_from_value(*last_index_p));
    } else if (global) {
        ecma_value_t last_index = ecma_op_object_get_by_magic_id(obj, LIT_MAGIC_STRING_lastIndex);
        if (ecma_is_value_error(last_index)) return last_index;
        double number;
        ecma_value_t result = ecma_get_number(last_index, &number);
        ecma_free_value(last_index);
        if (ecma_is_value_error(result)) return result;
        index = ecma_number_to_int32(number);
    }

    // Taken after lastIndex, whose conversion may run code that matches other subjects.
    const re_subject_cache_t &subject = prv_subject_units(input_p);
    uint32_t length = (uint32_t)subject.units.size();
    if (from > length) from = length;
    ecma_value_t matched = ECMA_VALUE_FALSE;
    const uint32_t *captures = nullptr;
    if (index >= 0 && (uint32_t)index <= length - from) {
        // The record's own reference keeps it alive while the matcher runs.
        matched = re_exec_code_units_in_place(code_p, subject.units.data() + from, length - from,
                                              (uint32_t)index, &captures, RE_STEP_BUDGET_NONE);
        if (ecma_is_value_error(matched)) return matched;
    }
    if (ecma_is_value_false(matched)) {
        if (global) {
            ecma_value_t result = prv_set_last_index(obj, 0);
            if (ecma_is_value_error(result)) return result;
        }
        return ECMA_VALUE_NULL;
    }
    // Writing lastIndex runs no script (it is an own data property that cannot become an
    // accessor), so the saved positions stay those of this match.
    if (global) {
        ecma_value_t result = prv_set_last_index(obj, captures[1]);
        if (ecma_is_value_error(result)) return result;
    }
    match_p->captures = captures;
    match_p->groups = code_p->captures_count / 2;
    match_p->from = from;
    return ECMA_VALUE_TRUE;
}

ecma_value_t ecma_regexp_match_capture(ecma_string_t *input_p, const ecma_regexp_match_t *match_p,
                                       uint32_t group) {
    uint32_t start = match_p->captures[2 * group];
    uint32_t end = match_p->captures[2 * group + 1];
    if (start == RE_POSITION_UNSET || end == RE_POSITION_UNSET) return ECMA_VALUE_UNDEFINED;
    // The subject cache holds the subject of the last match, which is this one's.
    return ecma_make_string_value(
        prv_subject_part(input_p, re_subject_cache, match_p->from + start, match_p->from + end));
}

ecma_value_t ecma_regexp_exec_positions(ecma_value_t regexp, ecma_value_t input, uint32_t *start_p,
                                        uint32_t *end_p) {
    ecma_regexp_match_t match;
    ecma_value_t result = ecma_regexp_exec_match(regexp, input, false, 0, &match);
    if (!ecma_is_value_true(result)) return result;
    *start_p = match.captures[0];
    *end_p = match.captures[1];
    return ECMA_VALUE_TRUE;
}

ecma_value_t ecma_regexp_match_array(ecma_string_t *input_p, const ecma_regexp_match_t *match_p) {
    // A fresh array whose elements, "index" and "input" are defined as own data properties.
    constexpr uint32_t RE_FEW_GROUPS = 16;
    ecma_value_t few[RE_FEW_GROUPS];
    std::vector<ecma_value_t> many;
    ecma_value_t *elements = few;
    if (match_p->groups > RE_FEW_GROUPS) {
        many.resize(match_p->groups);
        elements = many.data();
    }
    for (uint32_t i = 0; i < match_p->groups; i++)
        elements[i] = ecma_regexp_match_capture(input_p, match_p, i);
    ecma_value_t array = ecma_op_create_array_object(elements, match_p->groups, false);
    for (uint32_t i = 0; i < match_p->groups; i++) ecma_free_value(elements[i]);
    ecma_object_t *array_p = ecma_get_object_from_value(array);
    constexpr uint8_t RE_RESULT_ATTRIBUTES = ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE;
    ecma_value_t *index_p = ecma_create_named_data_property(
        array_p, ecma_get_magic_string(LIT_MAGIC_STRING_index), RE_RESULT_ATTRIBUTES, nullptr);
    *index_p = ecma_make_uint32_value(match_p->captures[0]);
    ecma_value_t *input_slot_p = ecma_create_named_data_property(
        array_p, ecma_get_magic_string(LIT_MAGIC_STRING_input), RE_RESULT_ATTRIBUTES, nullptr);
    ecma_ref_ecma_string(input_p);
    *input_slot_p = ecma_make_string_value(input_p);
    return array;
}

ecma_value_t ecma_regexp_exec_helper(ecma_value_t regexp, ecma_value_t input, bool ignore_global) {
    ecma_regexp_match_t match;
    ecma_value_t result = ecma_regexp_exec_match(regexp, input, ignore_global, 0, &match);
    if (!ecma_is_value_true(result)) return result;
    return ecma_regexp_match_array(ecma_get_string_from_value(input), &match);
}
