// ArrayBuffers and typed arrays: element conversions, the constructor step and its errors,
// array-like sources, views sharing storage, set, fill, reverse, sort and the collector.
#include "js_test_objects.h"

#include "js/engine/ecma_arraybuffer.h"
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_typedarray.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Counts the free callbacks in CollectorKeepsBuffersOfLiveViews that were handed the expected host
// pointer. It lives at namespace scope so that a lambda without captures can update it.
int g_freed_external = 0;

// Fails on each call. It serves both as a valueOf method and as a sort comparison, and its fixed
// message lets a test tell an exception that was passed on from one that was replaced by another
// error or dropped.
quoll_value_t prv_throwing(const quoll_value_t, const quoll_value_t, const quoll_value_t *,
                           const uint32_t) {
    return quoll_create_error(QUOLL_ERROR_RANGE, (const uint8_t *)"from valueOf");
}

// Orders numbers from largest to smallest.
quoll_value_t prv_descending(const quoll_value_t, const quoll_value_t, const quoll_value_t *args,
                             const uint32_t) {
    // A positive result means args[1] belongs first: for the pair 1 and 5 this gives 4, so 5 moves
    // ahead of 1.
    return ecma_make_number_value(ecma_get_number_from_value(args[1]) -
                                  ecma_get_number_from_value(args[0]));
}

quoll_value_t prv_double_it(const quoll_value_t, const quoll_value_t, const quoll_value_t *args,
                            const uint32_t) {
    return ecma_make_number_value(2 * ecma_get_number_from_value(args[0]));
}

// Shared by prv_is_positive and prv_digits. It is not cleared between uses, so a test sets it to 0
// right before the operation whose calls it counts.
int g_calls = 0;

// Counts its calls so that a test can see whether an iteration stopped early, which the returned
// boolean alone cannot show.
quoll_value_t prv_is_positive(const quoll_value_t, const quoll_value_t, const quoll_value_t *args,
                              const uint32_t) {
    g_calls++;
    return ecma_make_boolean_value(ecma_get_number_from_value(args[0]) > 0);
}

// (accumulator, value) -> accumulator * 10 + value
quoll_value_t prv_digits(const quoll_value_t, const quoll_value_t, const quoll_value_t *args,
                         const uint32_t) {
    // The count shows whether the first element was used as the starting accumulator, which saves
    // one call, or was passed in as a value.
    g_calls++;
    // Multiplying by 10 makes the result depend on the visiting order: 1, -2, 3 gives 83 from the
    // left, while a plain sum would be the same from either end.
    return ecma_make_number_value(ecma_get_number_from_value(args[0]) * 10 +
                                  ecma_get_number_from_value(args[1]));
}

// Shared helpers for the tests below. Make and Of hand the caller a reference that it must release
// with ecma_free_value, while Elements only reads the array it is given.
class JsTypedArrayTest : public JsObjectTest {
  protected:
    const ecma_typedarray_kind_t *Kind(lit_magic_string_id_t class_id) {
        return ecma_typedarray_kind_by_class(class_id);
    }
    // The constructor step of a kind; the error's message when it fails.
    ecma_value_t Make(lit_magic_string_id_t class_id, std::vector<ecma_value_t> args,
                      std::string *error_p = nullptr) {
        // The kind supplies the prototype, the element shift and the class id together, so one
        // class_id is enough to keep the three consistent. The args are not freed here, so objects
        // such as a source buffer stay owned by the caller.
        const ecma_typedarray_kind_t *kind = Kind(class_id);
        ecma_object_t *proto_p = ecma_builtin_get((ecma_builtin_id_t)kind->prototype_id);
        ecma_value_t result = ecma_op_create_typedarray(args.data(), (uint32_t)args.size(), proto_p,
                                                        kind->shift, class_id);
        // The prototype reference is needed only during creation, and it is dropped before the
        // error check so that both outcomes release it.
        ecma_deref_object(proto_p);
        if (ecma_is_value_error(result)) {
            // The message is taken even when the caller passed no error_p, so a failure is
            // consumed here either way.
            std::string message = TakeErrorMessage();
            if (error_p != nullptr) *error_p = message;
            // Failure becomes undefined, which a test can compare against directly and which
            // leaves no object to release.
            return ECMA_VALUE_UNDEFINED;
        }
        return result;
    }
    ecma_value_t Of(lit_magic_string_id_t class_id, std::vector<double> values) {
        std::vector<ecma_value_t> args;
        for (double v : values) args.push_back(ecma_make_number_value(v));
        const ecma_typedarray_kind_t *kind = Kind(class_id);
        ecma_object_t *proto_p = ecma_builtin_get((ecma_builtin_id_t)kind->prototype_id);
        // Unlike Make, this returns the result as it is, so an error value would reach the caller
        // unchanged.
        ecma_value_t result = ecma_op_typedarray_of(args.data(), (uint32_t)args.size(), proto_p,
                                                    kind->shift, class_id);
        ecma_deref_object(proto_p);
        // The numbers are already converted into the array's own storage, so the temporary
        // argument values can go.
        for (ecma_value_t v : args) ecma_free_value(v);
        return result;
    }
    // The elements as text, "1,2,NaN".
    std::string Elements(ecma_value_t array) {
        ecma_object_t *obj = ecma_get_object_from_value(array);
        std::string out;
        for (uint32_t i = 0; i < ecma_typedarray_get_length(obj); i++) {
            // Each read yields a value that must be released, so the number is copied out before
            // the free.
            ecma_value_t v = ecma_op_typedarray_get_index_prop(obj, i);
            double d = ecma_get_number_from_value(v);
            ecma_free_value(v);
            if (i > 0) out += ",";
            // NaN is tested first because converting it to an integer is undefined. Whole numbers
            // then print without a fraction and others with six decimals: 2 gives "2" and 7.5
            // gives "7.500000". A negative zero prints as "0", so its sign has to be checked in
            // another way.
            out += std::isnan(d)
                       ? "NaN"
                       : (d == (double)(int64_t)d ? std::to_string((int64_t)d) : std::to_string(d));
        }
        return out;
    }
    std::string Error(ecma_value_t result) {
        // EXPECT_TRUE does not stop the test, so the next line checks again before taking a
        // message. A result that is no error yields "", which then fails the comparison with the
        // expected text too.
        EXPECT_TRUE(ecma_is_value_error(result));
        return ecma_is_value_error(result) ? TakeErrorMessage() : "";
    }
    ecma_value_t Buffer(uint32_t length) {
        return ecma_make_object_value(ecma_arraybuffer_new_object(length));
    }
    ecma_value_t Num(double d) { return ecma_make_number_value(d); }
};

TEST_F(JsTypedArrayTest, ElementConversions) {
    // Each row is stored as its kind and read back. Clamped bytes round halves to the even
    // neighbour, so 1.5 and 2.5 both give 2 and 0.5 gives 0, and they stop at 0 and 255. The other
    // integer kinds drop the fraction and wrap: 200 - 256 = -56, -129 + 256 = 127, and 263.9
    // becomes 263, then 7. NaN and infinity become 0 in those kinds.
    const struct {
        lit_magic_string_id_t kind;
        double in;
        // The value after the round trip, so Float32 rows expect the precision loss: 0.1 returns
        // as the double nearest to 0.1f, and 1e40 exceeds the float range and becomes infinity.
        double out;
    } cases[] = {
        {LIT_MAGIC_STRING_Uint8ClampedArray, 1.5, 2},
        {LIT_MAGIC_STRING_Uint8ClampedArray, 2.5, 2},
        {LIT_MAGIC_STRING_Uint8ClampedArray, 253.5, 254},
        {LIT_MAGIC_STRING_Uint8ClampedArray, 0.5, 0},
        {LIT_MAGIC_STRING_Uint8ClampedArray, 0.6, 1},
        {LIT_MAGIC_STRING_Uint8ClampedArray, -3, 0},
        {LIT_MAGIC_STRING_Uint8ClampedArray, 300, 255},
        {LIT_MAGIC_STRING_Uint8ClampedArray, NAN, 0},
        {LIT_MAGIC_STRING_Int8Array, 200, -56},
        {LIT_MAGIC_STRING_Int8Array, -129, 127},
        {LIT_MAGIC_STRING_Int8Array, -0.9, 0},
        {LIT_MAGIC_STRING_Int8Array, INFINITY, 0},
        {LIT_MAGIC_STRING_Uint8Array, 256 + 7.9, 7},
        {LIT_MAGIC_STRING_Uint8Array, NAN, 0},
        {LIT_MAGIC_STRING_Uint16Array, -1, 65535},
        {LIT_MAGIC_STRING_Int16Array, 32768, -32768},
        {LIT_MAGIC_STRING_Int32Array, 4294967296.0 + 5, 5},
        {LIT_MAGIC_STRING_Int32Array, -2147483649.0, 2147483647},
        {LIT_MAGIC_STRING_Uint32Array, -1, 4294967295.0},
        {LIT_MAGIC_STRING_Uint32Array, 1e20, 1661992960},
        {LIT_MAGIC_STRING_Float32Array, 0.1, (double)0.1f},
        {LIT_MAGIC_STRING_Float32Array, 1e40, INFINITY},
        {LIT_MAGIC_STRING_Float64Array, 0.1, 0.1},
    };
    for (const auto &c : cases) {
        // Eight bytes hold the widest element, a Float64. Narrower kinds use only the leading
        // bytes.
        uint8_t element[8] = {0};
        // The bytes carry no type, so the store and the read must name the same kind.
        ecma_set_typedarray_element(element, c.in, c.kind);
        double out = ecma_get_typedarray_element(element, c.kind);
        if (std::isnan(c.out)) {
            EXPECT_TRUE(std::isnan(out));
        } else {
            EXPECT_EQ(out, c.out) << ecma_typedarray_kind_by_class(c.kind)->constructor_id << " "
                                  << c.in;
        }
    }
    // NaN survives in float arrays; -0 keeps its sign.
    uint8_t element[8];
    ecma_set_typedarray_element(element, NAN, LIT_MAGIC_STRING_Float64Array);
    EXPECT_TRUE(std::isnan(ecma_get_typedarray_element(element, LIT_MAGIC_STRING_Float64Array)));
    ecma_set_typedarray_element(element, -0.0, LIT_MAGIC_STRING_Float32Array);
    // -0.0 == 0.0 is true, so an equality check could not detect a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(ecma_get_typedarray_element(element, LIT_MAGIC_STRING_Float32Array)));
}

TEST_F(JsTypedArrayTest, ConstructorStepAndItsErrors) {
    std::string error;
    // A lone number is an element count. Three Int16 elements start at zero and need a buffer of 3
    // * 2 = 6 bytes.
    ecma_value_t a = Make(LIT_MAGIC_STRING_Int16Array, {ecma_make_integer_value(3)});
    EXPECT_EQ(Elements(a), "0,0,0");
    EXPECT_EQ(
        ecma_arraybuffer_get_length(ecma_typedarray_get_arraybuffer(ecma_get_object_from_value(a))),
        6u);
    ecma_free_value(a);
    // No argument at all gives an empty array, whereas an explicit undefined is refused in the
    // table below.
    a = Make(LIT_MAGIC_STRING_Uint8Array, {});
    EXPECT_EQ(ecma_typedarray_get_length(ecma_get_object_from_value(a)), 0u);
    ecma_free_value(a);

    // Both buffers serve the failing calls and buffer16 also backs the views after them, so they
    // are released only at the end of the test.
    ecma_value_t buffer16 = Buffer(16);
    ecma_value_t buffer5 = Buffer(5);
    // Sizes are checked in bytes. 536870912 elements of 8 bytes make 2^32, one more than 32 bits
    // can hold. With offset 8, 536870911 elements end at 8 + 4294967288, again 2^32, which would
    // wrap to 0 in a 32-bit sum and seem to fit. A plainer overrun is 4 + 4 * 4 = 20 in a buffer
    // of 16 bytes.
    const struct {
        lit_magic_string_id_t kind;
        // After a buffer come a byte offset and an element count. The offset must be a multiple of
        // the element size, so 1 fails for Int16. 18 is aligned but lies past byte 16, so it is
        // reported as a bad length instead. Without a count the remaining bytes must divide
        // evenly, which 5 bytes do not.
        std::vector<ecma_value_t> args;
        const char *error;
    } failures[] = {
        {LIT_MAGIC_STRING_Uint8Array, {ECMA_VALUE_UNDEFINED}, "length argument is undefined"},
        {LIT_MAGIC_STRING_Uint8Array, {ecma_make_integer_value(-1)}, "Invalid typedarray length."},
        {LIT_MAGIC_STRING_Uint8Array, {Num(1.5)}, "Invalid typedarray length."},
        {LIT_MAGIC_STRING_Float64Array, {Num(536870912.0)}, "Maximum typedarray size is reached."},
        {LIT_MAGIC_STRING_Float64Array,
         {buffer16, ecma_make_integer_value(8), Num(536870911.0)},
         "Invalid length."},
        {LIT_MAGIC_STRING_Int16Array, {buffer5}, "Invalid length."},
        {LIT_MAGIC_STRING_Int16Array, {buffer16, ecma_make_integer_value(1)}, "Invalid offset."},
        {LIT_MAGIC_STRING_Int16Array, {buffer16, ecma_make_integer_value(-2)}, "Invalid offset."},
        {LIT_MAGIC_STRING_Int16Array, {buffer16, ecma_make_integer_value(18)}, "Invalid length."},
        {LIT_MAGIC_STRING_Int32Array,
         {buffer16, ecma_make_integer_value(4), ecma_make_integer_value(4)},
         "Invalid length."},
    };
    for (const auto &c : failures) {
        // The error string is overwritten by each failure. Checking for undefined first shows that
        // this call failed, so the text compared next is not left over from an earlier row.
        EXPECT_EQ(Make(c.kind, c.args, &error), ECMA_VALUE_UNDEFINED);
        EXPECT_EQ(error, c.error);
    }

    // Views over a buffer: the rest of it, or an offset and a length.
    ecma_value_t whole = Make(LIT_MAGIC_STRING_Int32Array, {buffer16});
    // Starts at byte 2 and takes three 2-byte elements, so it covers bytes 2 to 7 of the buffer.
    ecma_value_t part =
        Make(LIT_MAGIC_STRING_Int16Array, {buffer16, ecma_make_integer_value(2), Num(3)});
    // For the length, an explicit undefined counts as omitted: the view takes the remaining 16 -
    // 10 = 6 bytes.
    ecma_value_t rest =
        Make(LIT_MAGIC_STRING_Uint8Array, {buffer16, Num(10), ECMA_VALUE_UNDEFINED});
    ecma_object_t *part_p = ecma_get_object_from_value(part);
    // A view of the entire buffer is stored in a different form from one with its own offset and
    // length, so code reading the object must look at type first.
    EXPECT_EQ(((ecma_typedarray_object_t *)ecma_get_object_from_value(whole))->type,
              ECMA_TYPEDARRAY_WHOLE_BUFFER);
    EXPECT_EQ(((ecma_typedarray_object_t *)part_p)->type, ECMA_TYPEDARRAY_WITH_INFO);
    EXPECT_EQ(ecma_typedarray_get_length(ecma_get_object_from_value(whole)), 4u);
    EXPECT_EQ(ecma_typedarray_get_length(part_p), 3u);
    // Offsets are reported in bytes, not elements: part starts at element 1 of an Int16 grid,
    // which is byte 2.
    EXPECT_EQ(ecma_typedarray_get_offset(part_p), 2u);
    EXPECT_EQ(ecma_typedarray_get_length(ecma_get_object_from_value(rest)), 6u);
    // Sets bytes 2 and 3 to 0xFF. They are the upper half of the first Int32 on a little-endian
    // machine, which therefore reads 0xFFFF0000, or -65536.
    EXPECT_TRUE(ecma_op_typedarray_set_index_prop(part_p, 0, Num(-1)));
    EXPECT_EQ(Elements(whole), "-65536,0,0,0");

    // From another typed array: same kind copies bytes, other kinds convert.
    ecma_value_t copy = Make(LIT_MAGIC_STRING_Int16Array, {part});
    EXPECT_EQ(Elements(copy), "-1,0,0");
    ecma_value_t floats = Of(LIT_MAGIC_STRING_Float64Array, {1.5, -200, 70000});
    ecma_value_t bytes = Make(LIT_MAGIC_STRING_Int8Array, {floats});
    // Elements are converted one by one when the kinds differ: 1.5 is cut to 1, -200 + 256 = 56,
    // and 70000 - 273 * 256 = 112.
    EXPECT_EQ(Elements(bytes), "1,56,112");
    for (ecma_value_t v : {whole, part, rest, copy, floats, bytes, buffer16, buffer5})
        ecma_free_value(v);
}

TEST_F(JsTypedArrayTest, ArrayLikeSourcesOfAndMapping) {
    // A sparse array leaves its missing elements 0, also in float arrays.
    ecma_value_t sparse = ecma_op_create_array_object(nullptr, 0, false);
    ecma_object_t *sparse_p = ecma_get_object_from_value(sparse);
    ecma_free_value(Put(sparse_p, "0", Num(7.5)));
    // Writing index 3 raises the array length to 4 and leaves indexes 1 and 2 absent.
    ecma_free_value(Put(sparse_p, "3", Num(2)));
    // Float kinds are the telling case. Reading a missing element as undefined would convert to
    // NaN, which a float array keeps and an integer array would hide by storing 0.
    for (lit_magic_string_id_t kind :
         {LIT_MAGIC_STRING_Float32Array, LIT_MAGIC_STRING_Float64Array}) {
        ecma_value_t a = Make(kind, {sparse});
        EXPECT_EQ(Elements(a), "7.500000,0,0,2");
        ecma_free_value(a);
    }
    // {length: 2, 0: 7}.
    ecma_object_t *like = NewObject();
    // The length promises two elements but only "0" exists, so the second is filled with 0, as
    // with the gaps in the sparse array.
    ecma_free_value(Put(like, "length", Num(2)));
    ecma_free_value(Put(like, "0", Num(7)));
    ecma_value_t a = Make(LIT_MAGIC_STRING_Uint8Array, {ecma_make_object_value(like)});
    EXPECT_EQ(Elements(a), "7,0");
    ecma_free_value(a);

    // A map function sees each present element.
    ecma_object_t *twice = ecma_op_create_external_function_object(prv_double_it);
    const ecma_typedarray_kind_t *kind = Kind(LIT_MAGIC_STRING_Int16Array);
    ecma_object_t *proto_p = ecma_builtin_get((ecma_builtin_id_t)kind->prototype_id);
    // Called directly because Make has no way to pass a map function.
    a = ecma_op_typedarray_from(sparse, ecma_make_object_value(twice), ECMA_VALUE_UNDEFINED,
                                proto_p, kind->shift, kind->class_id);
    // The mapping runs before the conversion to Int16: 7.5 * 2 = 15, whereas converting first
    // would give 7 * 2 = 14. The absent elements stay 0.
    EXPECT_EQ(Elements(a), "15,0,0,4");
    ecma_free_value(a);

    // An element whose conversion throws is a TypeError; the exception itself is dropped.
    ecma_object_t *bad = NewObject();
    ecma_object_t *thrower = ecma_op_create_external_function_object(prv_throwing);
    ecma_free_value(Put(bad, "valueOf", ecma_make_object_value(thrower)));
    // Element 0 is still the valid number 7, so the failure comes only at the second element of
    // the source.
    ecma_free_value(Put(like, "1", ecma_make_object_value(bad)));
    EXPECT_EQ(
        Error(ecma_op_typedarray_from(ecma_make_object_value(like), ECMA_VALUE_UNDEFINED,
                                      ECMA_VALUE_UNDEFINED, proto_p, kind->shift, kind->class_id)),
        "Invalid argument type.");
    // Kept until here because both calls of ecma_op_typedarray_from need the prototype.
    ecma_deref_object(proto_p);

    // of gives an array of its arguments.
    a = Of(LIT_MAGIC_STRING_Uint8Array, {1, 2.5, 300});
    // A plain Uint8Array cuts and wraps instead of clamping: 2.5 becomes 2 and 300 - 256 = 44.
    EXPECT_EQ(Elements(a), "1,2,44");
    ecma_free_value(a);
    for (ecma_object_t *o : {like, twice, bad, thrower}) ecma_deref_object(o);
    ecma_free_value(sparse);
}

TEST_F(JsTypedArrayTest, IndexAccess) {
    ecma_value_t a = Of(LIT_MAGIC_STRING_Int8Array, {1, 2});
    ecma_object_t *obj = ecma_get_object_from_value(a);
    // Index 2 is one past the end. The read gives undefined and the store reports false, and
    // neither raises an error.
    EXPECT_EQ(ecma_op_typedarray_get_index_prop(obj, 2), ECMA_VALUE_UNDEFINED);
    EXPECT_FALSE(ecma_op_typedarray_set_index_prop(obj, 2, Num(1)));
    ecma_value_t text = ecma_make_string_value(Name("-3"));
    // The stored value goes through number conversion first, so the string "-3" is written as the
    // number -3.
    EXPECT_TRUE(ecma_op_typedarray_set_index_prop(obj, 1, text));
    EXPECT_EQ(Elements(a), "1,-3");
    // A throwing conversion makes the store fail quietly.
    ecma_object_t *bad = NewObject();
    ecma_object_t *thrower = ecma_op_create_external_function_object(prv_throwing);
    ecma_free_value(Put(bad, "valueOf", ecma_make_object_value(thrower)));
    EXPECT_FALSE(ecma_op_typedarray_set_index_prop(obj, 0, ecma_make_object_value(bad)));
    // The exception must not stay pending in the context, since the caller is told only false.
    EXPECT_EQ(ctx_->error_value, ECMA_VALUE_UNDEFINED);

    // A flag ending in _DEFINED says that the attribute is given, and the plain flag gives its
    // value. ENUMERABLE_DEFINED alone therefore asks for a non-enumerable element and is refused,
    // as is a non-writable or configurable one. The last row asks for writable, enumerable and not
    // configurable, which matches what an element already is.
    const struct {
        uint16_t flags;
        uint32_t index;
        bool accepted;
    } defines[] = {
        {ECMA_PROP_IS_VALUE_DEFINED, 0, true},
        {ECMA_PROP_IS_VALUE_DEFINED, 2, false},
        {ECMA_PROP_IS_GET_DEFINED, 0, false},
        {ECMA_PROP_IS_CONFIGURABLE_DEFINED | ECMA_PROP_IS_CONFIGURABLE, 0, false},
        {ECMA_PROP_IS_ENUMERABLE_DEFINED, 0, false},
        {ECMA_PROP_IS_WRITABLE_DEFINED, 0, false},
        {ECMA_PROP_IS_WRITABLE_DEFINED | ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE_DEFINED |
             ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE_DEFINED,
         0, true},
    };
    for (const auto &c : defines) {
        // Starting from an empty descriptor makes the row's flags the only request that the call
        // sees.
        ecma_property_descriptor_t desc = ecma_make_empty_property_descriptor();
        desc.flags = c.flags;
        desc.value = Num(9);
        EXPECT_EQ(ecma_op_typedarray_define_index_prop(obj, c.index, &desc), c.accepted) << c.flags;
    }
    // The accepted definition stored 9 in element 0, and the refused one at index 2 left element 1
    // alone.
    EXPECT_EQ(Elements(a), "9,-3");
    for (ecma_object_t *o : {bad, thrower}) ecma_deref_object(o);
    ecma_free_value(a);
}

TEST_F(JsTypedArrayTest, SubarraySharesStorage) {
    ecma_value_t a = Of(LIT_MAGIC_STRING_Uint8Array, {1, 2, 3});
    ecma_object_t *obj = ecma_get_object_from_value(a);
    // A negative bound counts from the end, so -2 becomes 3 - 2 = 1, and an undefined end means
    // the full length.
    ecma_value_t tail = ecma_op_typedarray_subarray(obj, Num(-2), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(Elements(tail), "2,3");
    ecma_object_t *tail_p = ecma_get_object_from_value(tail);
    EXPECT_EQ(ecma_typedarray_get_arraybuffer(tail_p), ecma_typedarray_get_arraybuffer(obj));
    // Index 0 of tail is index 1 of the original, so the change must show through both.
    EXPECT_TRUE(ecma_op_typedarray_set_index_prop(tail_p, 0, Num(20)));
    EXPECT_EQ(Elements(a), "1,20,3");
    // A view of a view counts from the buffer; reversed bounds give an empty view.
    ecma_value_t inner = ecma_op_typedarray_subarray(tail_p, Num(1), Num(2));
    // tail begins at byte 1 and inner one element later, so the offset is 1 + 1 = 2. Keeping only
    // the offset within tail would give 1 and the wrong element.
    EXPECT_EQ(ecma_typedarray_get_offset(ecma_get_object_from_value(inner)), 2u);
    EXPECT_EQ(Elements(inner), "3");
    ecma_value_t empty = ecma_op_typedarray_subarray(obj, Num(2), Num(1));
    EXPECT_EQ(ecma_typedarray_get_length(ecma_get_object_from_value(empty)), 0u);

    // Wider elements: the byte offset is the element index shifted.
    ecma_value_t words = Of(LIT_MAGIC_STRING_Int32Array, {10, 20, 30, 40});
    // An end of -1 becomes 4 - 1 = 3, which selects elements 1 and 2. The start is 1 << 2 = 4
    // bytes into the buffer.
    ecma_value_t middle =
        ecma_op_typedarray_subarray(ecma_get_object_from_value(words), Num(1), Num(-1));
    EXPECT_EQ(Elements(middle), "20,30");
    EXPECT_EQ(ecma_typedarray_get_offset(ecma_get_object_from_value(middle)), 4u);
    for (ecma_value_t v : {a, tail, inner, empty, words, middle}) ecma_free_value(v);
}

TEST_F(JsTypedArrayTest, SetWithOffsetsAndRanges) {
    ecma_value_t a = Make(LIT_MAGIC_STRING_Int16Array, {ecma_make_integer_value(3)});
    ecma_object_t *obj = ecma_get_object_from_value(a);
    ecma_value_t pair = ecma_op_create_array_object(nullptr, 0, false);
    ecma_free_value(Put(ecma_get_object_from_value(pair), "0", Num(1)));
    ecma_free_value(Put(ecma_get_object_from_value(pair), "1", Num(2)));

    // The end of the written range counts, not only its start: 2 + 2 elements exceed the length of
    // 3.
    EXPECT_EQ(Error(ecma_op_typedarray_set(obj, pair, Num(2))), "Invalid range of index");
    EXPECT_EQ(Error(ecma_op_typedarray_set(obj, pair, Num(-1))), "Invalid offset");
    // 2^32 would turn into 0 if it were cut to 32 bits, and then pass as a valid offset, so it has
    // to be refused before that.
    EXPECT_EQ(Error(ecma_op_typedarray_set(obj, pair, Num(4294967296.0))), "Invalid offset");
    EXPECT_EQ(ecma_op_typedarray_set(obj, pair, Num(1)), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(Elements(a), "0,1,2");
    // An undefined offset means 0. Only the first two elements are replaced, and the last keeps
    // the 2 from the previous call.
    EXPECT_EQ(ecma_op_typedarray_set(obj, pair, ECMA_VALUE_UNDEFINED), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(Elements(a), "1,2,2");

    // A typed source: itself changes nothing; another kind converts.
    EXPECT_EQ(ecma_op_typedarray_set(obj, a, Num(0)), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(Elements(a), "1,2,2");
    ecma_value_t floats = Of(LIT_MAGIC_STRING_Float32Array, {-7.5, 40000});
    EXPECT_EQ(ecma_op_typedarray_set(obj, floats, Num(1)), ECMA_VALUE_UNDEFINED);
    // Conversion starts at offset 1: -7.5 is cut toward zero to -7, and 40000 - 65536 = -25536.
    EXPECT_EQ(Elements(a), "1,-7,-25536");
    EXPECT_EQ(Error(ecma_op_typedarray_set(obj, floats, Num(2))), "Invalid range of index");

    // Views of one buffer overlapping with different kinds read the source as it was.
    ecma_value_t bytes = Of(LIT_MAGIC_STRING_Uint8Array, {1, 2, 3, 4, 0, 0, 0, 0});
    // wide covers bytes 2 to 7 of the buffer, while head covers bytes 0 to 2, so the first element
    // written lies over the last one to be read.
    ecma_value_t wide = Make(
        LIT_MAGIC_STRING_Uint16Array,
        {ecma_make_object_value(ecma_typedarray_get_arraybuffer(ecma_get_object_from_value(bytes))),
         Num(2), Num(3)});
    ecma_value_t head =
        ecma_op_typedarray_subarray(ecma_get_object_from_value(bytes), Num(0), Num(3));
    EXPECT_EQ(ecma_op_typedarray_set(ecma_get_object_from_value(wide), head, Num(0)),
              ECMA_VALUE_UNDEFINED);
    // Copying forward in place would fail here: writing 1 to bytes 2 and 3 would replace the
    // source's 3 before it is read, giving "1,2,1" on a little-endian machine.
    EXPECT_EQ(Elements(wide), "1,2,3");

    // An array-like length must be a whole number.
    ecma_object_t *like = NewObject();
    ecma_free_value(Put(like, "length", Num(1.5)));
    EXPECT_EQ(Error(ecma_op_typedarray_set(obj, ecma_make_object_value(like), Num(0))),
              "Invalid source length");
    // The text converts to NaN, which is not refused as 1.5 was; the call succeeds.
    ecma_free_value(Put(like, "length", ecma_make_string_value(Name("x"))));
    EXPECT_EQ(ecma_op_typedarray_set(obj, ecma_make_object_value(like), Num(0)),
              ECMA_VALUE_UNDEFINED);
    ecma_deref_object(like);
    for (ecma_value_t v : {a, pair, floats, bytes, wide, head}) ecma_free_value(v);
}

TEST_F(JsTypedArrayTest, FillReverseAndSort) {
    ecma_value_t a = Make(LIT_MAGIC_STRING_Int16Array, {ecma_make_integer_value(3)});
    ecma_object_t *obj = ecma_get_object_from_value(a);
    ecma_value_t result = ecma_op_typedarray_fill(obj, Num(7), Num(1), ECMA_VALUE_UNDEFINED);
    // The call returns the same array with a reference of its own, so result and a are both
    // released.
    EXPECT_EQ(result, a);
    ecma_free_value(result);
    EXPECT_EQ(Elements(a), "0,7,7");
    // The bounds -3 and -2 become 0 and 1, so only element 0 changes, to 70000 - 65536 = 4464.
    ecma_free_value(ecma_op_typedarray_fill(obj, Num(70000), Num(-3), Num(-2)));
    EXPECT_EQ(Elements(a), "4464,7,7");
    ecma_free_value(a);

    ecma_value_t f = Of(LIT_MAGIC_STRING_Float64Array, {3, NAN, -1, 0, NAN, 2.5});
    obj = ecma_get_object_from_value(f);
    ecma_free_value(ecma_op_typedarray_reverse(obj));
    EXPECT_EQ(Elements(f), "2.500000,NaN,0,-1,NaN,3");
    // Without a comparison function the order is numeric with NaN last. NaN needs a rule of its
    // own because it is neither less than nor greater than a number.
    result = ecma_op_typedarray_sort(obj, ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(result, f);
    ecma_free_value(result);
    EXPECT_EQ(Elements(f), "-1,0,2.500000,3,NaN,NaN");

    ecma_object_t *descending = ecma_op_create_external_function_object(prv_descending);
    ecma_value_t ints = Of(LIT_MAGIC_STRING_Uint32Array, {5, 1, 4, 2, 3});
    // The comparison function decides the order alone; the kind's numeric order is not used.
    ecma_free_value(ecma_op_typedarray_sort(ecma_get_object_from_value(ints),
                                            ecma_make_object_value(descending)));
    EXPECT_EQ(Elements(ints), "5,4,3,2,1");

    // A failing comparison leaves the array unchanged.
    ecma_object_t *thrower = ecma_op_create_external_function_object(prv_throwing);
    ecma_value_t mixed = Of(LIT_MAGIC_STRING_Int8Array, {3, 1, 2});
    // The comparison's own error comes back unchanged, unlike a failing element conversion in
    // ecma_op_typedarray_from, which is replaced by a TypeError.
    EXPECT_EQ(Error(ecma_op_typedarray_sort(ecma_get_object_from_value(mixed),
                                            ecma_make_object_value(thrower))),
              "from valueOf");
    // For this to hold, no reordered element may reach the array's storage before the comparisons
    // have succeeded.
    EXPECT_EQ(Elements(mixed), "3,1,2");
    // Leaving the function undefined picks the default order, but a number in its place is an
    // error.
    EXPECT_EQ(Error(ecma_op_typedarray_sort(ecma_get_object_from_value(mixed), Num(1))),
              "Compare function is not callable.");
    for (ecma_object_t *o : {descending, thrower}) ecma_deref_object(o);
    for (ecma_value_t v : {f, ints, mixed}) ecma_free_value(v);
}

TEST_F(JsTypedArrayTest, CallbackRoutines) {
    ecma_object_t *positive = ecma_op_create_external_function_object(prv_is_positive);
    ecma_object_t *twice = ecma_op_create_external_function_object(prv_double_it);
    ecma_object_t *digits = ecma_op_create_external_function_object(prv_digits);
    ecma_value_t positive_v = ecma_make_object_value(positive);
    // The negative value sits in the middle so that stopping at the first false, stopping at the
    // first true and running to the end give three different call counts.
    ecma_value_t a = Of(LIT_MAGIC_STRING_Int8Array, {1, -2, 3});
    ecma_object_t *obj = ecma_get_object_from_value(a);

    // EVERY ends at -2 after two calls, SOME ends at 1 after one, and FOR_EACH ignores the answers
    // and makes all three.
    const struct {
        ecma_typedarray_iterate_t mode;
        ecma_value_t expected;
        int calls;
    } iterations[] = {
        {ECMA_TYPEDARRAY_EVERY, ECMA_VALUE_FALSE, 2},
        {ECMA_TYPEDARRAY_SOME, ECMA_VALUE_TRUE, 1},
        {ECMA_TYPEDARRAY_FOR_EACH, ECMA_VALUE_UNDEFINED, 3},
    };
    for (const auto &c : iterations) {
        g_calls = 0;
        EXPECT_EQ(ecma_op_typedarray_iterate(obj, c.mode, positive_v, ECMA_VALUE_UNDEFINED),
                  c.expected);
        EXPECT_EQ(g_calls, c.calls);
    }
    EXPECT_EQ(
        Error(ecma_op_typedarray_iterate(obj, ECMA_TYPEDARRAY_EVERY, Num(1), ECMA_VALUE_UNDEFINED)),
        "Callback function is not callable.");

    // map and filter make their arrays through "constructor".
    ecma_free_value(Put(obj, "constructor", Num(1)));
    EXPECT_EQ(
        Error(ecma_op_typedarray_map(obj, ecma_make_object_value(twice), ECMA_VALUE_UNDEFINED)),
        "object.constructor is not a constructor.");
    // A host function passes the constructor check, yet the arrays made below still have the kind
    // of obj and not something that twice returned.
    ecma_free_value(Put(obj, "constructor", ecma_make_object_value(twice)));
    ecma_value_t mapped =
        ecma_op_typedarray_map(obj, ecma_make_object_value(twice), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(Elements(mapped), "2,-4,6");
    EXPECT_EQ(ecma_typedarray_get_class_id(ecma_get_object_from_value(mapped)),
              LIT_MAGIC_STRING_Int8Array);
    ecma_value_t filtered = ecma_op_typedarray_filter(obj, positive_v, ECMA_VALUE_UNDEFINED);
    // The result is only as long as the number of accepted elements, with no zero left in place of
    // -2.
    EXPECT_EQ(Elements(filtered), "1,3");

    // reduce from either end; an undefined initial value takes the first visited element.
    g_calls = 0;
    ecma_value_t sum =
        ecma_op_typedarray_reduce(obj, ecma_make_object_value(digits), ECMA_VALUE_UNDEFINED, false);
    EXPECT_EQ(ecma_get_number_from_value(sum), (1 * 10 - 2) * 10 + 3);
    // With no initial value 1 becomes the accumulator without a call, leaving two calls: 1 * 10 -
    // 2 = 8, then 8 * 10 + 3 = 83.
    EXPECT_EQ(g_calls, 2);
    ecma_free_value(sum);
    // From the right with an initial 5, each element is visited: 53, then 528, then 5281.
    sum = ecma_op_typedarray_reduce(obj, ecma_make_object_value(digits), Num(5), true);
    EXPECT_EQ(ecma_get_number_from_value(sum), ((5 * 10 + 3) * 10 - 2) * 10 + 1);
    ecma_free_value(sum);
    ecma_value_t empty = Make(LIT_MAGIC_STRING_Uint8Array, {});
    ecma_value_t one = Of(LIT_MAGIC_STRING_Uint8Array, {5});
    // With neither an element nor an initial value there is nothing to return, so this is an
    // error. The next call shows that an initial value alone is returned as it is.
    EXPECT_EQ(Error(ecma_op_typedarray_reduce(ecma_get_object_from_value(empty),
                                              ecma_make_object_value(digits), ECMA_VALUE_UNDEFINED,
                                              false)),
              "Initial value cannot be undefined.");
    EXPECT_EQ(ecma_op_typedarray_reduce(ecma_get_object_from_value(empty),
                                        ecma_make_object_value(digits), Num(4), false),
              Num(4));
    g_calls = 0;
    EXPECT_EQ(ecma_op_typedarray_reduce(ecma_get_object_from_value(one),
                                        ecma_make_object_value(digits), ECMA_VALUE_UNDEFINED,
                                        false),
              Num(5));
    // A single element without an initial value is the answer by itself, so the callback must not
    // run.
    EXPECT_EQ(g_calls, 0);

    // The property listing sees every index.
    ecma_collection_header_t *names_p = ecma_new_values_collection();
    ecma_op_typedarray_list_lazy_property_names(obj, names_p);
    std::string listed;
    for (ecma_value_t *item_p = ecma_collection_iterator_init(names_p); item_p != nullptr;
         item_p = ecma_collection_iterator_next(item_p))
        listed += Text(*item_p) + ";";
    // obj also carries the "constructor" property set above, but this routine lists only the
    // element indexes.
    EXPECT_EQ(listed, "0;1;2;");
    ecma_free_values_collection(names_p, 0);
    for (ecma_object_t *o : {positive, twice, digits}) ecma_deref_object(o);
    for (ecma_value_t v : {a, mapped, filtered, empty, one}) ecma_free_value(v);
}

TEST_F(JsTypedArrayTest, ArrayBuffersSliceAndConstruct) {
    ecma_value_t bytes = Of(LIT_MAGIC_STRING_Uint8Array, {1, 2, 3, 4, 5, 6, 7, 8});
    ecma_object_t *buffer_p = ecma_typedarray_get_arraybuffer(ecma_get_object_from_value(bytes));
    // Negative bounds count from the end: -2 becomes 8 - 2 = 6, so bytes 2 to 5 are copied, and
    // -100 stops at 0. A start past the end gives an empty buffer. NaN counts as 0 and infinity is
    // cut to the length of 8.
    const struct {
        ecma_value_t start;
        ecma_value_t end;
        const char *expected;
    } slices[] = {
        {Num(2), Num(-2), "3,4,5,6"},
        {Num(-100), ECMA_VALUE_UNDEFINED, "1,2,3,4,5,6,7,8"},
        {Num(5), Num(2), ""},
        {Num(NAN), Num(INFINITY), "1,2,3,4,5,6,7,8"},
    };
    for (const auto &c : slices) {
        ecma_value_t copy = ecma_op_arraybuffer_slice(buffer_p, c.start, c.end);
        // Stops the test on failure, because the code below would otherwise use an error value as
        // a buffer.
        ASSERT_TRUE(ecma_is_arraybuffer(copy));
        // A byte view makes the copied contents readable through Elements.
        ecma_value_t view = Make(LIT_MAGIC_STRING_Uint8Array, {copy});
        EXPECT_EQ(Elements(view), c.expected);
        ecma_free_value(view);
        ecma_free_value(copy);
    }
    ecma_free_value(bytes);

    // The argument is converted to a number and its fraction dropped before the range check, so
    // "4" gives 4 and -0.5 gives 0, while -1 is refused. 4294967273 fits in 32 bits but is refused
    // too, so the limit lies below the full 32-bit range.
    const struct {
        ecma_value_t length;
        // Signed and 64 bits wide, so that -1 can mark a refusal beside any 32-bit length.
        int64_t bytes; // -1: refused
    } lengths[] = {
        {Num(3), 3},   {ecma_make_string_value(Name("4")), 4},
        {Num(NAN), 0}, {Num(-0.5), 0},
        {Num(-1), -1}, {Num(4294967273.0), -1},
    };
    for (const auto &c : lengths) {
        ecma_value_t result = ecma_op_create_arraybuffer_object(&c.length, 1);
        if (c.bytes < 0) {
            EXPECT_EQ(Error(result), "Invalid ArrayBuffer length.");
            continue;
        }
        ASSERT_TRUE(ecma_is_arraybuffer(result));
        EXPECT_EQ(ecma_arraybuffer_get_length(ecma_get_object_from_value(result)),
                  (uint32_t)c.bytes);
        ecma_free_value(result);
    }
    EXPECT_FALSE(ecma_is_arraybuffer(ecma_make_integer_value(1)));
    EXPECT_FALSE(ecma_is_typedarray(ecma_make_object_value(buffer_p)));
}

TEST_F(JsTypedArrayTest, CollectorKeepsBuffersOfLiveViews) {
    ecma_value_t a = Of(LIT_MAGIC_STRING_Uint8Array, {9});
    // Taken after the array exists, so the count includes both the view and its buffer.
    size_t objects = ctx_->ecma_gc_objects_number;
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    // The test holds only the view; its buffer survives because the collector reaches it from
    // there. The equal count also shows that no other garbage was waiting, which makes the later
    // difference exact.
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects);
    EXPECT_EQ(Elements(a), "9");
    ecma_free_value(a);
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    // Releasing the view makes it and its buffer collectable together, hence two objects fewer.
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects - 2);

    // External storage goes back to the host when its buffer dies.
    static uint8_t host_bytes[4] = {1, 2, 3, 4};
    g_freed_external = 0;
    // The callback is passed as a plain function and so cannot capture; it reaches host_bytes
    // because that array is static. It adds 1 only when it is handed the same pointer that was
    // given here.
    ecma_object_t *external = ecma_arraybuffer_new_object_external(
        4, host_bytes, [](void *data_p) { g_freed_external += data_p == host_bytes; });
    ecma_value_t view = Make(LIT_MAGIC_STRING_Uint8Array, {ecma_make_object_value(external)});
    // From here only the view keeps the buffer alive, so the read below also checks that link for
    // external storage.
    ecma_deref_object(external);
    EXPECT_EQ(Elements(view), "1,2,3,4");
    ecma_free_value(view);
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    // Exactly 1 rules out a missing call, a repeated one and a call with a different pointer.
    EXPECT_EQ(g_freed_external, 1);
}

} // namespace
