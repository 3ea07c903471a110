// The RegExp constructor and the routines of RegExp.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_magic.h"
#include "js/engine/re_object.h"

namespace {

// Ids for the prototype dispatcher. REGEXP_TO_STRING has no case there and is served by the
// default branch.
enum : uint16_t {
    REGEXP_COMPILE = 60,
    REGEXP_EXEC,
    REGEXP_TEST,
    REGEXP_TO_STRING,
};

bool prv_is_regexp(ecma_value_t v) {
    return ecma_is_value_object(v) &&
           ecma_object_class_is(ecma_get_object_from_value(v), LIT_MAGIC_STRING_RegExp);
}

// The pattern text and the parsed flags of a (pattern, flags) argument pair that is not a
// RegExp object; *pattern_p is referenced on success.
ecma_value_t prv_read_pattern_and_flags(ecma_value_t pattern, ecma_value_t flags,
                                        ecma_string_t **pattern_p, uint16_t *flags_p) {
    *flags_p = 0;
    // The pattern is converted before the flags, so if both conversions would throw, the pattern's
    // error is the one reported.
    ecma_value_t status = ecma_regexp_read_pattern_str_helper(pattern, pattern_p);
    if (ecma_is_value_error(status)) return status;
    if (ecma_is_value_undefined(flags)) return ECMA_VALUE_EMPTY;
    ecma_value_t text = ecma_op_to_string(flags);
    if (ecma_is_value_error(text)) {
        // From here on the pattern is already referenced, so each failure path has to release it.
        // After an error the caller must not use or release *pattern_p, although the pointer is
        // still set.
        ecma_deref_ecma_string(*pattern_p);
        return text;
    }
    status = re_parse_regexp_flags(ecma_get_string_from_value(text), flags_p);
    ecma_free_value(text);
    if (ecma_is_value_error(status)) ecma_deref_ecma_string(*pattern_p);
    return status;
}

// Whether the object's own boolean property holds true.
bool prv_flag_property(ecma_object_t *obj, lit_magic_string_id_t name) {
    ecma_value_t v = ecma_op_object_get_by_magic_id(obj, name);
    // A failed read counts as an unset flag. The pending exception is dropped, since otherwise it
    // would surface later in code that had reported success.
    if (ecma_is_value_error(v)) {
        ecma_free_pending_error();
        return false;
    }
    // The value is not converted: a property holding 1 or a non-empty string reads as unset.
    bool set = ecma_is_value_true(v);
    ecma_free_value(v);
    return set;
}

ecma_value_t prv_construct(const ecma_value_t *args, uint32_t count) {
    ecma_value_t pattern = builtin_arg(args, count, 0);
    ecma_value_t flags = builtin_arg(args, count, 1);
    // A RegExp argument without flags is returned as the same object with one more reference, not
    // as a copy. Combining it with flags is a type error.
    if (prv_is_regexp(pattern)) {
        if (!ecma_is_value_undefined(flags))
            return ecma_raise_type_error("Invalid argument of RegExp call.");
        return ecma_copy_value(pattern);
    }
    ecma_string_t *pattern_p = nullptr;
    uint16_t flag_bits = 0;
    ecma_value_t status = prv_read_pattern_and_flags(pattern, flags, &pattern_p, &flag_bits);
    if (ecma_is_value_error(status)) return status;
    // The flags are known to be valid: hand the compiler their canonical text.
    char text[4];
    // At most three letters are written and the length is passed along, so text needs no
    // terminator. Flags given as "mg" reach the compiler as "gm", and a null string stands for no
    // flags.
    uint32_t n = 0;
    if (flag_bits & RE_FLAG_GLOBAL) text[n++] = 'g';
    if (flag_bits & RE_FLAG_IGNORE_CASE) text[n++] = 'i';
    if (flag_bits & RE_FLAG_MULTILINE) text[n++] = 'm';
    ecma_string_t *flags_p =
        n == 0 ? nullptr
               : ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)text, (lit_utf8_size_t)n);
    ecma_value_t result = ecma_op_create_regexp_object(pattern_p, flags_p);
    if (flags_p != nullptr) ecma_deref_ecma_string(flags_p);
    ecma_deref_ecma_string(pattern_p);
    return result;
}

// Recompiles obj in place. Pattern and flags are first gathered into locals, from another RegExp
// or from the arguments, and obj is written only after compilation has succeeded. That order also
// lets a RegExp be compiled from itself.
ecma_value_t prv_compile(ecma_object_t *obj, ecma_value_t pattern, ecma_value_t flags) {
    ecma_string_t *pattern_p = nullptr;
    uint16_t flag_bits = 0;
    if (prv_is_regexp(pattern)) {
        if (!ecma_is_value_undefined(flags))
            return ecma_raise_type_error("Invalid argument of RegExp compile.");
        ecma_object_t *source_obj = ecma_get_object_from_value(pattern);
        ecma_value_t source = ecma_op_object_get_by_magic_id(source_obj, LIT_MAGIC_STRING_source);
        if (ecma_is_value_error(source)) return source;
        ecma_value_t text = ecma_op_to_string(source);
        ecma_free_value(source);
        if (ecma_is_value_error(text)) return text;
        // The text value is not freed, because pattern_p takes over its reference. The release at
        // the end of the function, or on a compile error, then covers both branches.
        pattern_p = ecma_get_string_from_value(text);
        if (prv_flag_property(source_obj, LIT_MAGIC_STRING_global)) flag_bits |= RE_FLAG_GLOBAL;
        if (prv_flag_property(source_obj, LIT_MAGIC_STRING_ignoreCase))
            flag_bits |= RE_FLAG_IGNORE_CASE;
        if (prv_flag_property(source_obj, LIT_MAGIC_STRING_multiline))
            flag_bits |= RE_FLAG_MULTILINE;
    } else {
        ecma_value_t status = prv_read_pattern_and_flags(pattern, flags, &pattern_p, &flag_bits);
        if (ecma_is_value_error(status)) return status;
    }
    const re_compiled_code_t *code_p = nullptr;
    ecma_value_t status = re_compile_bytecode(&code_p, pattern_p, flag_bits);
    if (ecma_is_value_error(status)) {
        ecma_deref_ecma_string(pattern_p);
        return status; // the object keeps its old pattern
    }
    ecma_regexp_set_bytecode(obj, code_p);
    // The reference received from the compiler is dropped once the object has been given the code.
    ecma_bytecode_deref((ecma_compiled_code_t *)&code_p->header);
    // The properties are set again from the same pattern and flag bits that were compiled, so what
    // a script reads from the object agrees with how it matches.
    re_initialize_props(obj, pattern_p, flag_bits);
    ecma_deref_ecma_string(pattern_p);
    return ECMA_VALUE_UNDEFINED;
}

// The argument is converted before the bytecode is looked at, so a conversion that throws does so
// for an object without bytecode too.
ecma_value_t prv_exec(ecma_value_t this_arg, ecma_object_t *obj, ecma_value_t arg) {
    ecma_value_t input = ecma_op_to_string(arg);
    if (ecma_is_value_error(input)) return input;
    if (ecma_regexp_get_bytecode(obj) != nullptr) {
        ecma_value_t result = ecma_regexp_exec_helper(this_arg, input, false);
        ecma_free_value(input);
        return result;
    }
    // RegExp.prototype matches the empty string at 0.
    ecma_value_t array = ecma_op_create_array_object(nullptr, 0, false);
    ecma_object_t *array_p = ecma_get_object_from_value(array);
    ecma_value_t empty = ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
    ecma_value_t status = ecma_builtin_helper_define_index(array_p, 0, empty);
    ecma_free_value(status);
    re_set_result_array_properties(array_p, ecma_get_string_from_value(input), 1, 0);
    ecma_free_value(input);
    return array;
}

// Builds the text from the properties and not from the compiled code. A source of "a" with global
// and multiline set gives "/a/gm". The source is converted before the builder is opened, so the
// early error returns have no builder to free.
ecma_value_t prv_to_string(ecma_object_t *obj) {
    ecma_value_t source = ecma_op_object_get_by_magic_id(obj, LIT_MAGIC_STRING_source);
    if (ecma_is_value_error(source)) return source;
    ecma_value_t text = ecma_op_to_string(source);
    ecma_free_value(source);
    if (ecma_is_value_error(text)) return text;
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    ecma_string_builder_append_ascii(&b, "/");
    ecma_string_builder_append_string(&b, ecma_get_string_from_value(text));
    ecma_free_value(text);
    ecma_string_builder_append_ascii(&b, "/");
    if (prv_flag_property(obj, LIT_MAGIC_STRING_global)) ecma_string_builder_append_ascii(&b, "g");
    if (prv_flag_property(obj, LIT_MAGIC_STRING_ignoreCase))
        ecma_string_builder_append_ascii(&b, "i");
    if (prv_flag_property(obj, LIT_MAGIC_STRING_multiline))
        ecma_string_builder_append_ascii(&b, "m");
    return ecma_string_builder_finish(&b);
}

} // namespace

ecma_value_t ecma_builtin_regexp_call(const ecma_value_t *args, uint32_t count) {
    return prv_construct(args, count);
}

ecma_value_t ecma_builtin_regexp_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count) {
    // This check covers the routines below, which use obj as a RegExp without testing it again.
    if (!prv_is_regexp(this_arg)) return ecma_raise_type_error("Incomplete RegExp type");
    ecma_object_t *obj = ecma_get_object_from_value(this_arg);
    switch (id) {
    case REGEXP_COMPILE:
        return prv_compile(obj, builtin_arg(args, count, 0), builtin_arg(args, count, 1));
    case REGEXP_EXEC:
        return prv_exec(this_arg, obj, builtin_arg(args, count, 0));
    case REGEXP_TEST: {
        // The exec steps without the result array, which test would only drop.
        ecma_value_t input = ecma_op_to_string(builtin_arg(args, count, 0));
        if (ecma_is_value_error(input)) return input;
        // True is the answer for an object without bytecode, which matches any input. Otherwise
        // the matcher's result replaces it.
        ecma_value_t result = ECMA_VALUE_TRUE;
        if (ecma_regexp_get_bytecode(obj) != nullptr) {
            ecma_regexp_match_t match;
            result = ecma_regexp_exec_match(this_arg, input, false, 0, &match);
        }
        ecma_free_value(input);
        if (ecma_is_value_error(result)) return result;
        // A failed match is not an error here: whatever is not true at this point becomes false.
        return ecma_make_boolean_value(ecma_is_value_true(result));
    }
    default:
        return prv_to_string(obj);
    }
}
