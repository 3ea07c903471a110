// Public value interface: encodings, kind tests, conversions and error references.
#include "js_test_port.h"

#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_value.h"
#include "js/engine/lit_magic.h"
#include "js/engine/qmem_heap.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Checks how numbers, simple values, strings and error references are encoded as quoll_value_t,
// and how the public conversions treat them. Tests build values through the quoll_ interface, then
// look at them both through that interface and through the engine's internal ecma_ predicates, so
// a change of encoding shows up here. Ownership is part of what is tested: a value is released by
// hand unless a call given true as its last argument has already consumed it. The two helpers only
// borrow their argument.
class JsValueTest : public JsEngineTest {
  protected:
    std::string Text(quoll_value_t v) {
        uint8_t buf[128];
        uint32_t n = quoll_string_to_char_buffer(v, buf, sizeof(buf));
        return std::string((const char *)buf, n);
    }
    // Passing false leaves the error reference with the caller, so a test can still inspect and
    // release it after reading its message. The text is copied into a std::string before the
    // property value and the object are released.
    std::string Message(quoll_value_t error) {
        quoll_value_t obj = quoll_get_value_from_error(error, false);
        quoll_value_t msg = ecma_is_value_object(obj)
                                ? ecma_op_object_get_by_magic_id(ecma_get_object_from_value(obj),
                                                                 LIT_MAGIC_STRING_message)
                                : ECMA_VALUE_UNDEFINED;
        std::string text = Text(msg);
        quoll_release_value(msg);
        quoll_release_value(obj);
        return text;
    }
};

TEST_F(JsValueTest, NumberEncodings) {
    struct Case {
        double num;
        bool direct;
    } cases[] = {{134217727, true},   {-134217728, true}, {0, true},    {134217728, false},
                 {-134217729, false}, {-0.0, false},      {1.5, false}, {NAN, false}};
    // Direct integers run from -2^27 to 2^27 - 1. One step past either end, a fraction, NaN and
    // -0.0 must not be direct; -0.0 is refused because an integer zero would lose its sign.
    for (const Case &c : cases) {
        quoll_value_t v = quoll_create_number(c.num);
        EXPECT_EQ(ecma_is_value_integer_number(v), c.direct) << c.num;
        EXPECT_TRUE(quoll_value_is_number(v));
        EXPECT_EQ(quoll_value_get_type(v), QUOLL_TYPE_NUMBER);
        double back = quoll_get_number_value(v);
        // Comparing bytes tells -0.0 from 0, which == would not. NaN gets its own test because its
        // bit pattern may change on the way through the engine.
        EXPECT_EQ(memcmp(&back, &c.num, sizeof(back)) == 0 ||
                      (std::isnan(back) && std::isnan(c.num)),
                  true);
        quoll_release_value(v);
    }
    // A direct integer is stored shifted left by four bits with the low bits zero: 134217727 * 16
    // = 2147483632.
    EXPECT_EQ(quoll_create_number(134217727), 2147483632u);
    quoll_value_t nan = quoll_create_number_nan();
    uint64_t bits;
    double d = quoll_get_number_value(nan);
    memcpy(&bits, &d, sizeof(bits));
    // The engine's NaN has one fixed bit pattern, so it is compared as bits; a floating-point
    // comparison with NaN would fail whatever the bits were.
    EXPECT_EQ(bits, 0x7ff0000000000001ull);
    quoll_release_value(nan);
    quoll_value_t inf = quoll_create_number_infinity(true);
    EXPECT_EQ(quoll_get_number_value(inf), -INFINITY);
    quoll_release_value(inf);
}

TEST_F(JsValueTest, SimpleValuesAndKindTests) {
    // Simple values are 16 apart and share the low four bits 8: 40 = 2 * 16 + 8, 56 = 3 * 16 + 8,
    // 72 = 4 * 16 + 8 and 88 = 5 * 16 + 8.
    EXPECT_EQ(quoll_create_undefined(), 72u);
    EXPECT_EQ(quoll_create_null(), 88u);
    EXPECT_EQ(quoll_create_boolean(false), 40u);
    EXPECT_EQ(quoll_create_boolean(true), 56u);
    EXPECT_TRUE(quoll_value_is_boolean(40) && quoll_value_is_boolean(56));
    EXPECT_FALSE(quoll_value_is_boolean(72));
    EXPECT_EQ(quoll_value_get_type(88), QUOLL_TYPE_NULL);
    EXPECT_EQ(quoll_value_get_type(72), QUOLL_TYPE_UNDEFINED);
    quoll_value_t magic = quoll_create_string((const uint8_t *)"prototype");
    quoll_value_t digits = quoll_create_string((const uint8_t *)"42");
    quoll_value_t heap = quoll_create_string((const uint8_t *)"not magic at all");
    for (quoll_value_t s : {magic, digits, heap}) {
        EXPECT_TRUE(quoll_value_is_string(s));
        EXPECT_EQ(quoll_value_get_type(s), QUOLL_TYPE_STRING);
        // Reading a number does not convert: even the string "42" gives 0.0. quoll_value_to_number
        // is the call that parses text.
        EXPECT_EQ(quoll_get_number_value(s), 0.0);
    }
    // A built-in name and an array index fit in the value itself, while other text needs a heap
    // string. All three must still report the same public type.
    EXPECT_TRUE(ecma_is_value_direct_string(magic) && ecma_is_value_direct_string(digits));
    EXPECT_TRUE(ecma_is_value_heap_string(heap));
    // Wrapping does not consume the string, so both digits and obj are released at the end.
    quoll_value_t obj = quoll_value_to_object(digits);
    EXPECT_EQ(quoll_value_get_type(obj), QUOLL_TYPE_OBJECT);
    EXPECT_FALSE(quoll_value_is_function(obj));
    EXPECT_FALSE(quoll_value_is_array(obj));
    for (quoll_value_t v : {magic, digits, heap, obj}) quoll_release_value(v);
}

TEST_F(JsValueTest, ConversionsThroughTheApi) {
    struct Case {
        quoll_value_t value;
        const char *text;
        double number;
        bool boolean;
    } cases[] = {
        {quoll_create_undefined(), "undefined", NAN, false},
        {quoll_create_null(), "null", 0, false},
        {quoll_create_boolean(true), "true", 1, true},
        {quoll_create_number(-5), "-5", -5, true},
        {quoll_create_number(134217728), "134217728", 134217728, true},
        {quoll_create_number(-0.0), "0", -0.0, false},
        {quoll_create_string((const uint8_t *)" 0x10 "), " 0x10 ", 16, true},
        {quoll_create_string((const uint8_t *)""), "", 0, false},
    };
    for (const Case &c : cases) {
        quoll_value_t s = quoll_value_to_string(c.value);
        EXPECT_EQ(Text(s), c.text);
        quoll_value_t n = quoll_value_to_number(c.value);
        double got = quoll_get_number_value(n);
        // NaN equals nothing, itself included, so that row needs isnan.
        EXPECT_TRUE(std::isnan(c.number) ? std::isnan(got) : got == c.number) << c.text;
        EXPECT_EQ(quoll_value_to_boolean(c.value), c.boolean) << c.text;
        // Each conversion returns a reference of its own, even where the input already has the
        // wanted type, so results and input are released separately.
        quoll_release_value(s);
        quoll_release_value(n);
        quoll_release_value(c.value);
    }
    quoll_value_t err = quoll_value_to_object(quoll_create_undefined());
    ASSERT_TRUE(quoll_value_is_error(err));
    EXPECT_EQ(quoll_get_error_type(err), QUOLL_ERROR_TYPE);
    EXPECT_EQ(Message(err), "Argument cannot be converted to an object.");
    quoll_release_value(err);
}

TEST_F(JsValueTest, ErrorReferenceArgumentsAreRefused) {
    quoll_value_t err = quoll_create_error(QUOLL_ERROR_RANGE, (const uint8_t *)"out of range");
    ASSERT_TRUE(quoll_value_is_error(err));
    EXPECT_EQ(quoll_value_get_type(err), QUOLL_TYPE_ERROR);
    // The boolean conversion returns a plain bool and cannot report an error, so an error
    // reference simply counts as false.
    EXPECT_FALSE(quoll_value_to_boolean(err));
    quoll_value_t (*conversions[])(quoll_value_t) = {quoll_value_to_string, quoll_value_to_number,
                                                     quoll_value_to_object,
                                                     quoll_value_to_primitive};
    for (auto convert : conversions) {
        quoll_value_t result = convert(err);
        ASSERT_TRUE(quoll_value_is_error(result));
        // The refusal is a new TypeError reference, not the argument handed back; releasing it
        // must leave the RangeError in err intact.
        EXPECT_NE(result, err);
        EXPECT_EQ(quoll_get_error_type(result), QUOLL_ERROR_TYPE);
        EXPECT_EQ(Message(result), "argument cannot have an error flag");
        quoll_release_value(result);
    }
    EXPECT_EQ(quoll_get_error_type(err), QUOLL_ERROR_RANGE) << "the argument is left alone";
    EXPECT_EQ(Message(err), "out of range");
    quoll_release_value(err);
}

TEST_F(JsValueTest, ErrorReferencesCountAndFreeOnce) {
    // Collecting first keeps older garbage from being freed between the two readings, which would
    // upset the exact comparison at the end.
    quoll_gc(0);
    size_t before = ctx_->qmem_heap_stats.allocated_bytes;
    quoll_value_t held = quoll_create_string((const uint8_t *)"thrown text value");
    // True hands the string over to the error record, so held is not released separately.
    quoll_value_t err = quoll_create_error_from_value(held, true);
    quoll_value_t copy = quoll_acquire_value(err);
    EXPECT_EQ(copy, err);
    // The count moves in steps of 2, leaving the lowest bit for a flag: two holders give 4, and
    // one gives 2.
    EXPECT_EQ(ecma_get_error_reference_from_value(err)->refs_and_flags, 4u);
    quoll_release_value(err);
    // The record may be read after this release only because copy still holds it.
    EXPECT_EQ(ecma_get_error_reference_from_value(err)->refs_and_flags, 2u) << "still held once";
    quoll_release_value(copy);
    // Record and held string are both gone (chunks return to the pool).
    qmem_pools_collect_empty();
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, before);
}

TEST_F(JsValueTest, AbortAndExceptionWrapping) {
    quoll_value_t abort = quoll_create_abort_from_value(quoll_create_number(7.5), true);
    EXPECT_TRUE(quoll_value_is_abort(abort));
    // The abort is consumed and its value wrapped again as an ordinary exception, so the abort
    // flag does not carry over.
    quoll_value_t exc = quoll_create_error_from_value(abort, true);
    EXPECT_TRUE(quoll_value_is_error(exc));
    EXPECT_FALSE(quoll_value_is_abort(exc));
    // True releases exc as well, leaving just the extracted value to free.
    quoll_value_t value = quoll_get_value_from_error(exc, true);
    EXPECT_EQ(quoll_get_number_value(value), 7.5);
    quoll_release_value(value);

    quoll_value_t e1 = quoll_create_error(QUOLL_ERROR_SYNTAX, nullptr);
    // With false, e1 stays owned and e2 is a second reference to the same record. Releasing e2
    // drops one, and the extraction into obj below consumes the other.
    quoll_value_t e2 = quoll_create_error_from_value(e1, false);
    EXPECT_EQ(e2, e1) << "an exception reference comes back as it is";
    quoll_release_value(e2);
    // A value that is no error reference passes through unchanged.
    quoll_value_t plain = quoll_get_value_from_error(quoll_create_number(3), true);
    EXPECT_EQ(quoll_get_number_value(plain), 3.0);
    quoll_value_t obj = quoll_get_value_from_error(e1, true);
    // The error type can be read from the bare error object too, not just from a reference to it.
    EXPECT_EQ(quoll_get_error_type(obj), QUOLL_ERROR_SYNTAX);
    EXPECT_TRUE(quoll_value_is_object(obj));
    quoll_release_value(obj);
    // The loop relies on the error kinds being consecutive from QUOLL_ERROR_COMMON to
    // QUOLL_ERROR_URI.
    for (int kind = QUOLL_ERROR_COMMON; kind <= QUOLL_ERROR_URI; kind++) {
        quoll_value_t e = quoll_create_error((quoll_error_t)kind, (const uint8_t *)"m");
        EXPECT_EQ(quoll_get_error_type(e), (quoll_error_t)kind);
        quoll_release_value(e);
    }
    EXPECT_EQ(quoll_get_error_type(quoll_create_number(1)), QUOLL_ERROR_NONE);
}

} // namespace
