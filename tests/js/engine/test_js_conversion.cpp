// Type conversion and comparison: ToPrimitive order, ToString and ToNumber, equality tables,
// relational comparison, remainder and property descriptor objects.
#include "js_test_objects.h"

#include "js/engine/ecma_number.h"

#include <cmath>
#include <vector>

namespace {

// valueOf and toString natives that log which object they ran for and answer a stored value.
std::vector<std::string> g_calls;

// Shared body of both natives. It logs the member name followed by the object's tag, then answers
// with the property called after the member plus "_answer". For tag 1 and valueOf it logs
// "valueOf1" and returns valueOf_answer. The log thus shows which object was asked and in what
// order, and the caller owns the returned value.
quoll_value_t prv_answer(const char *which, quoll_value_t this_val) {
    ecma_object_t *obj = ecma_get_object_from_value(this_val);
    ecma_string_t *tag = ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)"tag", 3);
    ecma_value_t t = ecma_op_object_get(obj, tag);
    std::string label = which;
    if (ecma_is_value_integer_number(t)) label += std::to_string(ecma_get_integer_from_value(t));
    g_calls.push_back(label);
    ecma_string_t *key = ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)which,
                                                        (lit_utf8_size_t)strlen(which));
    // The append takes over the reference to key, which is why just answer and tag are released
    // below. "_answer" is seven ASCII characters, so its byte size and its length are both 7.
    ecma_string_t *answer =
        ecma_append_chars_to_string(key, (const lit_utf8_byte_t *)"_answer", 7, 7);
    ecma_value_t result = ecma_op_object_get(obj, answer);
    ecma_deref_ecma_string(answer);
    ecma_deref_ecma_string(tag);
    // A missing answer becomes an exception, which lets a test build a throwing member by leaving
    // the answer property out.
    if (ecma_is_value_undefined(result))
        return quoll_create_error(QUOLL_ERROR_TYPE, (const uint8_t *)"thrown by the member");
    return result;
}

// One native per member name, because prv_answer cannot tell from its 'this' value which member
// was called.
quoll_value_t prv_value_of(const quoll_value_t, const quoll_value_t this_val, const quoll_value_t *,
                           const uint32_t) {
    return prv_answer("valueOf", this_val);
}

quoll_value_t prv_to_string(const quoll_value_t, const quoll_value_t this_val,
                            const quoll_value_t *, const uint32_t) {
    return prv_answer("toString", this_val);
}

// Supplies objects with scripted conversions. All of them share the same two function objects;
// what sets them apart is the tag and the answers stored on each object, which the natives look up
// through 'this'.
class JsConversionTest : public JsObjectTest {
  protected:
    // The base set-up comes first because function objects need a running engine. The call log is
    // a global and would otherwise still hold the entries of an earlier test.
    void SetUp() override {
        JsObjectTest::SetUp();
        g_calls.clear();
        value_of_ = ecma_op_create_external_function_object(prv_value_of);
        to_string_ = ecma_op_create_external_function_object(prv_to_string);
    }
    // An object whose members answer the given values; ECMA_VALUE_EMPTY leaves a member out,
    // ECMA_VALUE_UNDEFINED makes it throw.
    ecma_value_t Convertible(int tag, ecma_value_t value_of, ecma_value_t to_string) {
        // The new object's reference passes to the caller inside the returned value, to be given
        // back with ecma_free_value. The answers remain the caller's too, so one value can serve
        // several objects.
        ecma_object_t *obj = NewObject();
        Put(obj, "tag", ecma_make_integer_value(tag));
        if (value_of != ECMA_VALUE_EMPTY) {
            Put(obj, "valueOf", ecma_make_object_value(value_of_));
            if (value_of != ECMA_VALUE_UNDEFINED) Put(obj, "valueOf_answer", value_of);
        }
        if (to_string != ECMA_VALUE_EMPTY) {
            Put(obj, "toString", ecma_make_object_value(to_string_));
            if (to_string != ECMA_VALUE_UNDEFINED) Put(obj, "toString_answer", to_string);
        }
        return ecma_make_object_value(obj);
    }
    ecma_object_t *value_of_ = nullptr;
    ecma_object_t *to_string_ = nullptr;
};

// A number hint asks valueOf first, a string hint toString first. The first primitive answer ends
// the search, so the two conversions of the first object leave just two log entries.
TEST_F(JsConversionTest, ToPrimitiveOrderByHint) {
    ecma_value_t text = ecma_make_string_value(Name("text"));
    ecma_value_t obj = Convertible(1, ecma_make_integer_value(7), text);
    ecma_value_t n = ecma_op_to_number(obj);
    // Small integers are stored in the value word itself, so comparing words compares the numbers
    // and nothing has to be freed.
    EXPECT_EQ(n, ecma_make_integer_value(7));
    ecma_value_t s = ecma_op_to_string(obj);
    EXPECT_EQ(Text(s), "text");
    ecma_free_value(s);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"valueOf1", "toString1"}));

    // A member that returns an object is passed over; a missing one is skipped.
    g_calls.clear();
    // Here valueOf answers with the first object. That object is passed over without being
    // converted in turn, so no entry with tag 1 appears in the log.
    ecma_value_t other = Convertible(2, obj, text);
    s = ecma_op_to_string(other);
    EXPECT_EQ(Text(s), "text");
    ecma_free_value(s);
    n = ecma_op_to_number(other);
    EXPECT_TRUE(std::isnan(ecma_get_number_from_value(n)))
        << "ToPrimitive(number) falls back to toString";
    ecma_free_value(n);
    // Without a preferred type this object is treated as with a number hint: valueOf first, then
    // toString.
    ecma_value_t prim = ecma_op_to_primitive(other, ECMA_PREFERRED_TYPE_NO);
    EXPECT_EQ(Text(prim), "text");
    ecma_free_value(prim);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"toString2", "valueOf2", "toString2", "valueOf2",
                                                 "toString2"}));

    // Both members answer with an object, so no candidate is left and the conversion itself raises
    // the error.
    ecma_value_t stubborn = Convertible(3, obj, obj);
    EXPECT_EQ(ecma_op_to_number(stubborn), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Invalid argument type in [[DefaultValue]].");
    // An object without a prototype has neither member, not even an inherited one, and fails as
    // well.
    ecma_value_t bare =
        ecma_make_object_value(ecma_op_create_object_object_noarg_and_set_prototype(nullptr));
    EXPECT_EQ(ecma_op_to_string(bare), ECMA_VALUE_ERROR);
    TakeErrorMessage();
    // Exceptions of the members pass through unchanged.
    ecma_value_t throwing = Convertible(4, ECMA_VALUE_UNDEFINED, text);
    // toString would have given a usable text, but an exception in valueOf ends the conversion
    // before it is tried.
    EXPECT_EQ(ecma_op_to_number(throwing), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "thrown by the member");
    for (ecma_value_t v : {obj, other, stubborn, bare, throwing, text}) ecma_free_value(v);
}

TEST_F(JsConversionTest, ToStringAndToNumberOfPrimitives) {
    // The expected texts below are matched by position, so both arrays must keep the same order
    // and length. Minus zero loses its sign in text and gives "0".
    ecma_value_t values[] = {ecma_make_integer_value(-5),
                             ecma_make_number_value(134217728.0),
                             ecma_make_number_value(-0.0),
                             ecma_make_number_value(0.1),
                             ECMA_VALUE_UNDEFINED,
                             ECMA_VALUE_NULL,
                             ECMA_VALUE_TRUE,
                             ECMA_VALUE_FALSE};
    const char *texts[] = {"-5", "134217728", "0", "0.1", "undefined", "null", "true", "false"};
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++) {
        ecma_value_t s = ecma_op_to_string(values[i]);
        EXPECT_EQ(Text(s), texts[i]);
        ecma_free_value(s);
    }
    EXPECT_TRUE(ecma_is_value_float_number(values[1])) << "2^27 is a heap double";
    double num;
    // The number comes back through the pointer; the return value just reports the outcome,
    // ECMA_VALUE_EMPTY for success.
    EXPECT_EQ(ecma_get_number(ECMA_VALUE_NULL, &num), ECMA_VALUE_EMPTY);
    EXPECT_EQ(num, 0.0);
    ecma_get_number(ECMA_VALUE_UNDEFINED, &num);
    EXPECT_TRUE(std::isnan(num));
    ecma_get_number(ECMA_VALUE_TRUE, &num);
    EXPECT_EQ(num, 1.0);
    // The loop covers the whole array because some numbers own heap memory; freeing undefined,
    // null and the booleans has no effect.
    for (ecma_value_t v : values) ecma_free_value(v);
    EXPECT_FALSE(ecma_op_to_boolean(ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY)));
    ecma_value_t nan = ecma_make_nan_value();
    EXPECT_FALSE(ecma_op_to_boolean(nan));
    ecma_free_value(nan);
    EXPECT_TRUE(ecma_op_to_boolean(ecma_make_integer_value(-1)));
}

TEST_F(JsConversionTest, ToObjectWrapsPrimitives) {
    struct Case {
        ecma_value_t value;
        lit_magic_string_id_t class_id;
    } cases[] = {{ecma_make_integer_value(3), LIT_MAGIC_STRING_Number},
                 {ecma_make_magic_string_value(LIT_MAGIC_STRING_length), LIT_MAGIC_STRING_String},
                 {ECMA_VALUE_FALSE, LIT_MAGIC_STRING_Boolean}};
    for (const Case &c : cases) {
        ecma_value_t obj = ecma_op_to_object(c.value);
        ASSERT_TRUE(ecma_is_value_object(obj));
        EXPECT_TRUE(ecma_object_class_is(ecma_get_object_from_value(obj), c.class_id));
        ecma_free_value(obj);
    }
    ecma_object_t *plain = NewObject();
    // An object is returned as it is with one more reference, so the count is 2: one from
    // NewObject and one for the result. Both have to be released.
    ecma_value_t same = ecma_op_to_object(ecma_make_object_value(plain));
    EXPECT_EQ(same, ecma_make_object_value(plain));
    EXPECT_EQ(ecma_object_get_ref_count(plain), 2u);
    ecma_free_value(same);
    ecma_deref_object(plain);
    for (ecma_value_t v : {ECMA_VALUE_UNDEFINED, ECMA_VALUE_NULL}) {
        EXPECT_EQ(ecma_op_to_object(v), ECMA_VALUE_ERROR);
        EXPECT_EQ(TakeErrorMessage(), "Argument cannot be converted to an object.");
        // The check raises an error for the same two values but converts nothing; for any accepted
        // value, even false, it answers ECMA_VALUE_EMPTY.
        EXPECT_EQ(ecma_op_check_object_coercible(v), ECMA_VALUE_ERROR);
        TakeErrorMessage();
    }
    EXPECT_EQ(ecma_op_check_object_coercible(ECMA_VALUE_FALSE), ECMA_VALUE_EMPTY);
    ecma_value_t arg = ecma_make_integer_value(12);
    // The argument is converted to text first, so the number 12 gives a String object of length 2.
    ecma_value_t wrapped = ecma_op_create_string_object(&arg, 1);
    EXPECT_EQ(Get(ecma_get_object_from_value(wrapped), "length"), ecma_make_integer_value(2));
    ecma_free_value(wrapped);
}

// Each row lists the expected strict, loose and same-value results for one pair. Same-value
// differs from strict equality in two places: it separates 0 from -0 and treats NaN as equal to
// itself.
TEST_F(JsConversionTest, EqualityTables) {
    ecma_value_t zero = ecma_make_integer_value(0);
    ecma_value_t neg_zero = ecma_make_number_value(-0.0);
    ecma_value_t nan = ecma_make_nan_value();
    ecma_value_t nan2 = ecma_copy_value(nan);
    ecma_value_t half = ecma_make_number_value(0.5), half2 = ecma_make_number_value(0.5);
    ecma_value_t one = ecma_make_integer_value(1);
    // The blanks around the second text matter: conversion to a number ignores them, so " 1 " is
    // loosely equal to 1.
    ecma_value_t s1 = ecma_make_string_value(Name("1")),
                 s_one = ecma_make_string_value(Name(" 1 "));
    ecma_value_t abc = ecma_make_string_value(Name("abc")),
                 abc2 = ecma_make_string_value(Name("abc"));
    ecma_object_t *o = NewObject();
    ecma_value_t obj = ecma_make_object_value(o);
    // With no toString of its own and a valueOf answering 1, this object equals 1 and "1" loosely,
    // yet not another object, since two objects are compared by identity.
    ecma_value_t conv = Convertible(9, one, ECMA_VALUE_EMPTY);
    struct Case {
        ecma_value_t x, y;
        bool strict, loose, same;
    } cases[] = {
        {zero, neg_zero, true, true, false},
        {nan, nan2, false, false, true},
        {nan, nan, false, false, true}, // the same word
        {half, half2, true, true, true},
        {one, s1, false, true, false},
        {s_one, one, false, true, false},
        {abc, abc2, true, true, true},
        {ECMA_VALUE_NULL, ECMA_VALUE_UNDEFINED, false, true, false},
        {ECMA_VALUE_NULL, zero, false, false, false},
        {ECMA_VALUE_TRUE, one, false, true, false},
        {ECMA_VALUE_FALSE, s1, false, false, false},
        {obj, obj, true, true, true},
        {conv, one, false, true, false},
        {conv, s1, false, true, false},
        {conv, obj, false, false, false},
        {obj, ECMA_VALUE_NULL, false, false, false},
    };
    // The operands are also swapped, as equality must not depend on their order. The pointer
    // difference prints the row index when a check fails.
    for (const Case &c : cases) {
        EXPECT_EQ(ecma_op_strict_equality_compare(c.x, c.y), c.strict) << (&c - cases);
        EXPECT_EQ(ecma_op_strict_equality_compare(c.y, c.x), c.strict) << (&c - cases);
        // Loose equality can run script code and fail, so it returns an engine value and not a
        // bool; the expected bool is wrapped to match.
        EXPECT_EQ(ecma_op_abstract_equality_compare(c.x, c.y), ecma_make_boolean_value(c.loose))
            << (&c - cases);
        EXPECT_EQ(ecma_op_abstract_equality_compare(c.y, c.x), ecma_make_boolean_value(c.loose))
            << (&c - cases);
        EXPECT_EQ(ecma_op_same_value(c.x, c.y), c.same) << (&c - cases);
    }
    // zero and one are left out because small integers own no memory.
    for (ecma_value_t v : {neg_zero, nan, nan2, half, half2, s1, s_one, abc, abc2, obj, conv})
        ecma_free_value(v);
}

// The last argument tells whether the question is x < y or y < x. With 1 and 2 the first gives
// true and the second, 2 < 1, false, while the log must show the same conversion order for both.
TEST_F(JsConversionTest, RelationalComparisonConvertsLeftOperandFirst) {
    ecma_value_t left = Convertible(1, ecma_make_integer_value(1), ECMA_VALUE_EMPTY);
    ecma_value_t right = Convertible(2, ecma_make_integer_value(2), ECMA_VALUE_EMPTY);
    // left < right
    EXPECT_EQ(ecma_op_abstract_relational_compare(left, right, true), ECMA_VALUE_TRUE);
    // left > right is right < left without LeftFirst: left is still converted first.
    EXPECT_EQ(ecma_op_abstract_relational_compare(left, right, false), ECMA_VALUE_FALSE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"valueOf1", "valueOf2", "valueOf1", "valueOf2"}));

    ecma_value_t nan = ecma_make_nan_value();
    ecma_value_t one = ecma_make_integer_value(1);
    // A comparison with NaN has no answer and yields undefined, which is distinct from false; a
    // caller needs that difference to build <= by negating the reverse comparison.
    EXPECT_EQ(ecma_op_abstract_relational_compare(one, nan, true), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(ecma_op_abstract_relational_compare(nan, one, false), ECMA_VALUE_UNDEFINED);
    ecma_value_t a = ecma_make_string_value(Name("a")), b = ecma_make_string_value(Name("b"));
    ecma_value_t ten = ecma_make_string_value(Name("10")), nine = ecma_make_string_value(Name("9"));
    EXPECT_EQ(ecma_op_abstract_relational_compare(a, b, true), ECMA_VALUE_TRUE);
    // Two strings are compared unit by unit, and '1' sorts before '9', so "10" is less than "9".
    // With a number on one side both become numbers, and 10 < 9 is false.
    EXPECT_EQ(ecma_op_abstract_relational_compare(ten, nine, true), ECMA_VALUE_TRUE)
        << "strings by code units";
    EXPECT_EQ(ecma_op_abstract_relational_compare(ten, ecma_make_integer_value(9), true),
              ECMA_VALUE_FALSE);
    ecma_value_t thrower = Convertible(3, ECMA_VALUE_UNDEFINED, ECMA_VALUE_EMPTY);
    EXPECT_EQ(ecma_op_abstract_relational_compare(one, thrower, true), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "thrown by the member");
    for (ecma_value_t v : {left, right, nan, a, b, ten, nine, thrower}) ecma_free_value(v);
}

// The result takes the sign of the dividend: 7 % -3 is 1, and -4 % 2 is -0. An infinite divisor
// returns the dividend unchanged. 1e17 lies beyond 2^53, but its remainder by 3 must still be
// exactly 1.
TEST_F(JsConversionTest, NumberRemainder) {
    struct Case {
        double x, y, r;
    } cases[] = {{5.5, 2, 1.5}, {-1, 1, -0.0}, {1, INFINITY, 1}, {INFINITY, 1, NAN},
                 {1, 0, NAN},   {NAN, 1, NAN}, {0, 5, 0},        {-0.0, 5, -0.0},
                 {-4, 2, -0.0}, {7, -3, 1},    {-7, 3, -1},      {1e17, 3, 1}};
    for (const Case &c : cases) {
        double r = ecma_op_number_remainder(c.x, c.y);
        // NaN is unequal to itself, so expected NaN results need their own check.
        if (std::isnan(c.r)) {
            EXPECT_TRUE(std::isnan(r)) << c.x << " % " << c.y;
        } else {
            EXPECT_EQ(r, c.r) << c.x << " % " << c.y;
            // The equality check above accepts 0 for -0, so the sign bit is compared separately.
            EXPECT_EQ(std::signbit(r), std::signbit(c.r)) << c.x << " % " << c.y;
        }
    }
}

TEST_F(JsConversionTest, PropertyDescriptorObjects) {
    // A descriptor object with both get and value is refused after everything was read.
    ecma_object_t *both = NewObject();
    Put(both, "get", ecma_make_object_value(value_of_));
    Put(both, "value", ecma_make_integer_value(1));
    ecma_property_descriptor_t d;
    EXPECT_EQ(ecma_op_to_property_descriptor(ecma_make_object_value(both), &d), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Accessors cannot be writable.");
    EXPECT_EQ(d.flags, 0);
    // The object still holds the function in its "get" property, yet the count is 1, the fixture's
    // own reference. A property therefore adds no count, and a higher number would mean the failed
    // conversion kept one.
    EXPECT_EQ(ecma_object_get_ref_count(value_of_), 1u) << "the partial descriptor was released";

    ecma_object_t *bad_get = NewObject();
    Put(bad_get, "get", ecma_make_integer_value(1));
    EXPECT_EQ(ecma_op_to_property_descriptor(ecma_make_object_value(bad_get), &d),
              ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Expected a function.");
    EXPECT_EQ(ecma_op_to_property_descriptor(ecma_make_integer_value(1), &d), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Expected an object.");

    ecma_object_t *data = NewObject();
    Put(data, "value", ecma_make_integer_value(5));
    // Attribute fields go through conversion to boolean, so the integer 1 sets the enumerable
    // flag.
    Put(data, "enumerable", ecma_make_integer_value(1));
    Put(data, "writable", ECMA_VALUE_FALSE);
    ASSERT_EQ(ecma_op_to_property_descriptor(ecma_make_object_value(data), &d), ECMA_VALUE_EMPTY);
    // A field that is present sets its defined bit, and its value bit just when true: writable is
    // present but false, and configurable is absent, so it leaves no bit at all.
    EXPECT_EQ(d.flags, ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED |
                           ECMA_PROP_IS_ENUMERABLE_DEFINED | ECMA_PROP_IS_ENUMERABLE);
    ecma_object_t *back = ecma_op_from_property_descriptor(&d);
    EXPECT_EQ(Get(back, "value"), ecma_make_integer_value(5));
    EXPECT_EQ(Get(back, "writable"), ECMA_VALUE_FALSE);
    EXPECT_EQ(Get(back, "enumerable"), ECMA_VALUE_TRUE);
    // The way back writes out all attributes of a data property, so configurable appears as false
    // although the source object did not mention it.
    EXPECT_EQ(Get(back, "configurable"), ECMA_VALUE_FALSE);
    EXPECT_FALSE(ecma_op_object_has_own_property(back, Name("get")));
    // The descriptor holds its own references to what it read and has to be freed apart from the
    // objects.
    ecma_free_property_descriptor(&d);
    for (ecma_object_t *o : {both, bad_get, data, back}) ecma_deref_object(o);
}

} // namespace
