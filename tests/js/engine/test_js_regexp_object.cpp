// RegExp objects: creation and its errors, own properties, the exec core's result arrays and its
// "lastIndex" handling, and the record's release with the object.
#include "js_test_objects.h"

#include "js/engine/ecma_number.h"
#include "js/engine/re_object.h"

#include <string>

namespace {

class JsRegExpObjectTest : public JsObjectTest {
  protected:
    // A RegExp object, or the error as "<message>" with the object left undefined.
    ecma_value_t New(const char *pattern, const char *flags, std::string *error_p = nullptr) {
        ecma_value_t result =
            ecma_op_create_regexp_object(Name(pattern), flags != nullptr ? Name(flags) : nullptr);
        if (ecma_is_value_error(result)) {
            std::string message = TakeErrorMessage();
            if (error_p != nullptr) *error_p = message;
            return ECMA_VALUE_UNDEFINED;
        }
        return result;
    }
    // An exec result as text: null, or "index [elements]" with undefined elements written so.
    std::string Exec(ecma_value_t regexp, const char *subject) {
        ecma_value_t input = ecma_make_string_value(Name(subject));
        ecma_value_t result = ecma_regexp_exec_helper(regexp, input, false);
        if (ecma_is_value_error(result)) return "error: " + TakeErrorMessage();
        if (ecma_is_value_null(result)) return "null";
        ecma_object_t *array_p = ecma_get_object_from_value(result);
        std::string out;
        ecma_value_t index = Get(array_p, "index");
        out += std::to_string((int)ecma_get_number_from_value(index)) + " [";
        ecma_value_t length = Get(array_p, "length");
        uint32_t count = (uint32_t)ecma_get_number_from_value(length);
        for (uint32_t i = 0; i < count; i++) {
            ecma_value_t element = Get(array_p, std::to_string(i).c_str());
            if (i > 0) out += ", ";
            out += ecma_is_value_undefined(element) ? "undefined" : "\"" + Text(element) + "\"";
            ecma_free_value(element);
        }
        ecma_value_t input_prop = Get(array_p, "input");
        EXPECT_EQ(Text(input_prop), subject);
        ecma_free_value(input_prop);
        ecma_free_value(index);
        ecma_free_value(length);
        ecma_free_value(result);
        return out + "]";
    }
    double LastIndex(ecma_value_t regexp) {
        ecma_value_t value = Get(ecma_get_object_from_value(regexp), "lastIndex");
        double number = ecma_get_number_from_value(value);
        ecma_free_value(value);
        return number;
    }
    void SetLastIndex(ecma_value_t regexp, ecma_value_t value) {
        ecma_free_value(Put(ecma_get_object_from_value(regexp), "lastIndex", value));
    }
};

TEST_F(JsRegExpObjectTest, PropertiesFollowPatternAndFlags) {
    ecma_value_t re = New("a(b)?", "gm");
    ASSERT_TRUE(ecma_is_value_object(re));
    ecma_object_t *obj = ecma_get_object_from_value(re);
    EXPECT_EQ(ecma_object_get_class_name(obj), LIT_MAGIC_STRING_RegExp);
    ecma_value_t source = Get(obj, "source");
    EXPECT_EQ(Text(source), "a(b)?");
    ecma_free_value(source);
    EXPECT_EQ(Get(obj, "global"), ECMA_VALUE_TRUE);
    EXPECT_EQ(Get(obj, "ignoreCase"), ECMA_VALUE_FALSE);
    EXPECT_EQ(Get(obj, "multiline"), ECMA_VALUE_TRUE);
    EXPECT_EQ(LastIndex(re), 0);
    // Only lastIndex is writable; none is enumerable or configurable.
    ecma_property_descriptor_t desc;
    ASSERT_TRUE(ecma_op_object_get_own_property_descriptor(obj, Name("source"), &desc));
    EXPECT_FALSE(desc.flags &
                 (ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE));
    ecma_free_property_descriptor(&desc);
    ASSERT_TRUE(ecma_op_object_get_own_property_descriptor(obj, Name("lastIndex"), &desc));
    EXPECT_TRUE(desc.flags & ECMA_PROP_IS_WRITABLE);
    EXPECT_FALSE(desc.flags & (ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE));
    ecma_free_property_descriptor(&desc);

    // Recompiling overwrites the read-only properties and resets lastIndex.
    SetLastIndex(re, ecma_make_integer_value(3));
    const re_compiled_code_t *code_p = nullptr;
    ASSERT_FALSE(ecma_is_value_error(re_compile_bytecode(&code_p, Name("x"), RE_FLAG_IGNORE_CASE)));
    ecma_regexp_set_bytecode(obj, code_p);
    ecma_bytecode_deref((ecma_compiled_code_t *)&code_p->header);
    re_initialize_props(obj, Name("x"), RE_FLAG_IGNORE_CASE);
    source = Get(obj, "source");
    EXPECT_EQ(Text(source), "x");
    ecma_free_value(source);
    EXPECT_EQ(Get(obj, "global"), ECMA_VALUE_FALSE);
    EXPECT_EQ(Get(obj, "ignoreCase"), ECMA_VALUE_TRUE);
    EXPECT_EQ(LastIndex(re), 0);
    EXPECT_EQ(Exec(re, "aX"), "1 [\"X\"]");
    ecma_free_value(re);
}

TEST_F(JsRegExpObjectTest, CreationErrorsAndPatternText) {
    const struct {
        const char *pattern;
        const char *flags;
        const char *error;
    } cases[] = {
        {"a", "gg", "Invalid RegExp flags."},
        {"a", "x", "Invalid RegExp flags."},
        {"(a", "", "Unexpected end of pattern."},
        {"a{2,1}", "g", "RegExp quantifier error: min > max."},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(New(c.pattern, c.flags, &error), ECMA_VALUE_UNDEFINED) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern << " " << c.flags;
    }

    // An undefined or empty pattern reads as "(?:)", which matches the empty string.
    ecma_string_t *text_p = nullptr;
    ASSERT_FALSE(
        ecma_is_value_error(ecma_regexp_read_pattern_str_helper(ECMA_VALUE_UNDEFINED, &text_p)));
    EXPECT_EQ(Text(ecma_make_string_value(text_p)), "(?:)");
    ASSERT_FALSE(ecma_is_value_error(
        ecma_regexp_read_pattern_str_helper(ecma_make_string_value(Name("")), &text_p)));
    EXPECT_EQ(Text(ecma_make_string_value(text_p)), "(?:)");
    ASSERT_FALSE(ecma_is_value_error(
        ecma_regexp_read_pattern_str_helper(ecma_make_integer_value(12), &text_p)));
    EXPECT_EQ(Text(ecma_make_string_value(text_p)), "12");
    ecma_value_t re = ecma_op_create_regexp_object(
        ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY_NON_CAPTURE_GROUP), nullptr);
    EXPECT_EQ(Exec(re, "ab"), "0 [\"\"]");
    ecma_free_value(re);

    // exec wants a RegExp object holding a record.
    ecma_object_t *plain = NewObject();
    EXPECT_EQ(Exec(ecma_make_object_value(plain), "a"), "error: Incompatible type");
    ecma_deref_object(plain);
}

TEST_F(JsRegExpObjectTest, ExecResultsAndLastIndex) {
    // Result arrays: the match, the captures (undefined when a group took no part), the index.
    ecma_value_t re = New("(a)|b", nullptr);
    EXPECT_EQ(Exec(re, "cb"), "1 [\"b\", undefined]");
    EXPECT_EQ(Exec(re, "xyz"), "null");
    // A non-global pattern starts at 0 and leaves lastIndex alone.
    SetLastIndex(re, ecma_make_integer_value(5));
    EXPECT_EQ(Exec(re, "ab"), "0 [\"a\", \"a\"]");
    EXPECT_EQ(LastIndex(re), 5);
    ecma_free_value(re);

    // A global pattern walks on from lastIndex and resets it when nothing more matches.
    re = New("a(\\d)?", "g");
    EXPECT_EQ(Exec(re, "a1xa"), "0 [\"a1\", \"1\"]");
    EXPECT_EQ(LastIndex(re), 2);
    EXPECT_EQ(Exec(re, "a1xa"), "3 [\"a\", undefined]");
    EXPECT_EQ(LastIndex(re), 4);
    EXPECT_EQ(Exec(re, "a1xa"), "null");
    EXPECT_EQ(LastIndex(re), 0);

    // lastIndex below 0 or beyond the length gives null and resets it; a text converts.
    const struct {
        ecma_value_t last_index;
        const char *expected;
    } cases[] = {
        {ecma_make_integer_value(-1), "null"},
        {ecma_make_integer_value(5), "null"},
        {ecma_make_integer_value(4), "null"},
        {ecma_make_string_value(Name("3")), "3 [\"a\", undefined]"},
        {ecma_make_number_value(2.9), "3 [\"a\", undefined]"},
        {ECMA_VALUE_UNDEFINED, "0 [\"a1\", \"1\"]"},
    };
    for (const auto &c : cases) {
        SetLastIndex(re, c.last_index);
        EXPECT_EQ(Exec(re, "a1xa"), c.expected);
        if (std::string(c.expected) == "null") {
            EXPECT_EQ(LastIndex(re), 0);
        }
    }
    // Asked to ignore the global flag, exec neither reads nor writes lastIndex.
    SetLastIndex(re, ecma_make_integer_value(3));
    ecma_value_t input = ecma_make_string_value(Name("a1xa"));
    ecma_value_t result = ecma_regexp_exec_helper(re, input, true);
    ASSERT_TRUE(ecma_is_value_object(result));
    ecma_value_t index = Get(ecma_get_object_from_value(result), "index");
    EXPECT_EQ(index, ecma_make_integer_value(0));
    EXPECT_EQ(LastIndex(re), 3);
    ecma_free_value(result);
    ecma_free_value(re);
}

TEST_F(JsRegExpObjectTest, RecordsLiveAsLongAsTheirObjects) {
    const re_compiled_code_t *code_p = nullptr;
    ASSERT_FALSE(ecma_is_value_error(re_compile_bytecode(&code_p, Name("lit+"), RE_FLAG_GLOBAL)));
    ecma_value_t re = ecma_op_create_regexp_object_from_bytecode(code_p);
    EXPECT_EQ(code_p->header.refs, 3); // this test, the cache and the object
    EXPECT_EQ(Get(ecma_get_object_from_value(re), "global"), ECMA_VALUE_TRUE);
    EXPECT_EQ(Exec(re, "a litt"), "2 [\"litt\"]");
    ecma_bytecode_deref((ecma_compiled_code_t *)&code_p->header);
    ecma_free_value(re);
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    // The dead object released its reference and the cache dropped the rest.
    for (void *slot : ctx_->re_cache) EXPECT_EQ(slot, nullptr);
}

} // namespace
