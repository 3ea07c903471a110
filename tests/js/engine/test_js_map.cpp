// Map objects: SameValueZero keys, replacement, deletion, the ordered store and its index,
// errors, collection.
#include "js_test_objects.h"

#include "js/engine/ecma_map.h"
#include "js/engine/qmem_heap.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class JsMapTest : public JsObjectTest {
  protected:
    void SetUp() override {
        JsObjectTest::SetUp();
        map_ = ecma_op_map_create();
    }
    void TearDown() override {
        ecma_free_value(map_);
        JsObjectTest::TearDown();
    }
    void Set(ecma_value_t key, ecma_value_t value) {
        ecma_value_t result = ecma_op_map_set(map_, key, value);
        ASSERT_EQ(result, map_);
        ecma_free_value(result);
    }
    ecma_value_t Str(const char *text) { return ecma_make_string_value(Name(text)); }
    uint32_t Size() { return (uint32_t)ecma_get_number_from_value(ecma_op_map_size(map_)); }
    ecma_map_storage_t *Storage() {
        return (ecma_map_storage_t *)ecma_get_pointer_from_value(
            ((ecma_class_object_t *)ecma_get_object_from_value(map_))->value);
    }
    // The keys and values the collector's walk sees, in its order.
    std::vector<ecma_value_t> Visited() {
        static std::vector<ecma_value_t> *seen_p;
        std::vector<ecma_value_t> seen;
        seen_p = &seen;
        ecma_op_map_visit_values(ecma_get_object_from_value(map_),
                                 [](ecma_value_t v) { seen_p->push_back(v); });
        return seen;
    }
    // The integer keys in the store's order.
    std::vector<int32_t> Keys() {
        std::vector<ecma_value_t> seen = Visited();
        std::vector<int32_t> keys;
        for (size_t i = 0; i < seen.size(); i += 2)
            keys.push_back(ecma_get_integer_from_value(seen[i]));
        return keys;
    }
    ecma_value_t map_ = ECMA_VALUE_UNDEFINED;
};

TEST_F(JsMapTest, KeysCompareBySameValueZero) {
    ecma_value_t nan_a = ecma_make_nan_value();
    ecma_value_t nan_b = ecma_make_nan_value();
    ecma_value_t minus_zero = ecma_make_number_value(-0.0);
    ASSERT_TRUE(ecma_is_value_float_number(minus_zero));
    ecma_value_t text_a = Str("a longer key text");
    ecma_value_t text_b = Str("a longer key text");
    ASSERT_NE(text_a, text_b); // two records with the same content
    ecma_value_t wrapper_a = ecma_op_create_object_object_arg(text_a);
    ecma_value_t wrapper_b = ecma_op_create_object_object_arg(text_a);

    Set(nan_a, ecma_make_integer_value(1));
    Set(minus_zero, ecma_make_integer_value(2));
    Set(text_a, ecma_make_integer_value(3));
    Set(wrapper_a, ecma_make_integer_value(4));
    Set(ECMA_VALUE_UNDEFINED, ecma_make_integer_value(5));
    EXPECT_EQ(Size(), 5u);

    EXPECT_EQ(ecma_op_map_get(map_, nan_b), ecma_make_integer_value(1));
    EXPECT_EQ(ecma_op_map_get(map_, ecma_make_integer_value(0)), ecma_make_integer_value(2));
    EXPECT_EQ(ecma_op_map_get(map_, text_b), ecma_make_integer_value(3));
    EXPECT_EQ(ecma_op_map_get(map_, wrapper_a), ecma_make_integer_value(4));
    EXPECT_EQ(ecma_op_map_get(map_, ECMA_VALUE_UNDEFINED), ecma_make_integer_value(5));
    // A different wrapper of the same text, null and "1" are other keys.
    EXPECT_EQ(ecma_op_map_get(map_, wrapper_b), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(ecma_op_map_has(map_, wrapper_b), ECMA_VALUE_FALSE);
    EXPECT_EQ(ecma_op_map_has(map_, ECMA_VALUE_NULL), ECMA_VALUE_FALSE);
    EXPECT_EQ(ecma_op_map_has(map_, Str("1")), ECMA_VALUE_FALSE);
    EXPECT_EQ(ecma_op_map_has(map_, text_b), ECMA_VALUE_TRUE);

    // Setting an existing key replaces its value and keeps one entry.
    Set(ecma_make_integer_value(0), Str("zero"));
    EXPECT_EQ(Size(), 5u);
    ecma_value_t got = ecma_op_map_get(map_, minus_zero);
    EXPECT_EQ(Text(got), "zero");
    ecma_free_value(got);

    for (ecma_value_t v : {nan_a, nan_b, minus_zero, text_a, text_b, wrapper_a, wrapper_b})
        ecma_free_value(v);
}

// Entries stay in the order they were set through growth, deletion (of the first, the last and
// entries in between), the index coming and going and compaction; a key set again keeps its
// place; and a store emptied by deletion or clear gives all its memory back.
TEST_F(JsMapTest, EntriesKeepTheirOrderThroughGrowthDeletionAndCompaction) {
    size_t empty_heap = ctx_->qmem_heap_allocated_size;
    auto I = [](int32_t n) { return ecma_make_integer_value(n); };
    std::vector<int32_t> expected;
    for (int32_t n = 0; n < 200; n++) {
        Set(I(n), I(n * 10));
        expected.push_back(n);
    }
    EXPECT_EQ(Keys(), expected);
    EXPECT_NE(Storage()->buckets_cp, 0);     // past the entries walked without an index
    EXPECT_GT(Storage()->segments_count, 1); // and past one segment
    // A key set again keeps its place and takes the new value.
    Set(I(5), I(-5));
    EXPECT_EQ(ecma_op_map_get(map_, I(5)), I(-5));
    EXPECT_EQ(Keys(), expected);

    // Deleting every third entry, the first and the last: the rest keep their order, and every
    // key is still found (or not) through the index.
    for (int32_t n = 0; n < 200; n += 3) EXPECT_EQ(ecma_op_map_delete(map_, I(n)), ECMA_VALUE_TRUE);
    EXPECT_EQ(ecma_op_map_delete(map_, I(199)), ECMA_VALUE_TRUE);
    EXPECT_EQ(ecma_op_map_delete(map_, I(199)), ECMA_VALUE_FALSE);
    expected.clear();
    for (int32_t n = 0; n < 199; n++)
        if (n % 3 != 0) expected.push_back(n);
    EXPECT_EQ(Keys(), expected);
    EXPECT_EQ(Size(), expected.size());
    for (int32_t n = 0; n < 200; n++) {
        bool live = n < 199 && n % 3 != 0;
        EXPECT_EQ(ecma_op_map_has(map_, I(n)), ecma_make_boolean_value(live)) << n;
    }
    // New keys go to the end, a deleted key set again too.
    Set(I(300), I(1));
    Set(I(3), I(2));
    expected.push_back(300);
    expected.push_back(3);
    EXPECT_EQ(Keys(), expected);

    // Down to a few entries, deleted front to back: the holes are compacted away as they pile
    // up, keeping the order, and the store gives its segments back.
    for (int32_t n : std::vector<int32_t>(expected.begin() + 4, expected.end()))
        EXPECT_EQ(ecma_op_map_delete(map_, I(n)), ECMA_VALUE_TRUE);
    expected.resize(4);
    EXPECT_EQ(Keys(), expected);
    EXPECT_LE(Storage()->used, Size() + ECMA_MAP_SEGMENT_ENTRIES);
    EXPECT_LE(Storage()->segments_count, 2);
    for (int32_t n : expected) EXPECT_EQ(ecma_op_map_get(map_, I(n)), I(n == 5 ? -5 : n * 10));

    // Empty again: nothing is left on the heap but the store's header.
    for (int32_t n : expected) EXPECT_EQ(ecma_op_map_delete(map_, I(n)), ECMA_VALUE_TRUE);
    EXPECT_EQ(Size(), 0u);
    EXPECT_EQ(Storage()->first_segment_cp, 0);
    EXPECT_EQ(ctx_->qmem_heap_allocated_size, empty_heap);

    // clear releases strings and every block.
    for (int32_t n = 0; n < 100; n++) {
        ecma_value_t key = Str(("a key that lives on the heap " + std::to_string(n)).c_str());
        ecma_value_t value = Str("and a value that does too");
        Set(key, value);
        ecma_free_value(key);
        ecma_free_value(value);
    }
    EXPECT_EQ(Size(), 100u);
    EXPECT_EQ(ecma_op_map_clear(map_), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(Size(), 0u);
    EXPECT_TRUE(Visited().empty());
    EXPECT_EQ(ctx_->qmem_heap_allocated_size, empty_heap);
}

// Keys that compare equal by SameValueZero but are held in other forms find one entry through
// the index as they do by a walk: two records of one text, -0 and +0, two NaNs, an integral
// double and the integer.
TEST_F(JsMapTest, TheIndexFindsKeysHeldInAnotherForm) {
    for (int32_t n = 0; n < 64; n++) Set(ecma_make_integer_value(1000 + n), ECMA_VALUE_TRUE);
    ASSERT_NE(Storage()->buckets_cp, 0);
    ecma_value_t text_a = Str("a longer key text");
    ecma_value_t text_b = Str("a longer key text");
    ASSERT_NE(text_a, text_b);
    ecma_value_t minus_zero = ecma_make_number_value(-0.0);
    ecma_value_t nan_a = ecma_make_nan_value();
    ecma_value_t nan_b = ecma_make_number_value(std::nan("1"));
    ecma_value_t seven = ecma_make_float_value(7.0); // not the canonical form of 7
    ecma_value_t half = ecma_make_number_value(0.5);
    Set(text_a, ecma_make_integer_value(1));
    Set(ecma_make_integer_value(0), ecma_make_integer_value(2));
    Set(nan_a, ecma_make_integer_value(3));
    Set(seven, ecma_make_integer_value(4));
    Set(half, ecma_make_integer_value(5));
    EXPECT_EQ(ecma_op_map_get(map_, text_b), ecma_make_integer_value(1));
    EXPECT_EQ(ecma_op_map_get(map_, minus_zero), ecma_make_integer_value(2));
    EXPECT_EQ(ecma_op_map_get(map_, nan_b), ecma_make_integer_value(3));
    EXPECT_EQ(ecma_op_map_get(map_, ecma_make_integer_value(7)), ecma_make_integer_value(4));
    ecma_value_t half_again = ecma_make_number_value(0.5);
    EXPECT_EQ(ecma_op_map_get(map_, half_again), ecma_make_integer_value(5));
    EXPECT_EQ(ecma_op_map_delete(map_, text_b), ECMA_VALUE_TRUE);
    EXPECT_EQ(ecma_op_map_has(map_, text_a), ECMA_VALUE_FALSE);
    EXPECT_EQ(Size(), 68u);
    for (ecma_value_t v : {text_a, text_b, minus_zero, nan_a, nan_b, seven, half, half_again})
        ecma_free_value(v);
}

TEST_F(JsMapTest, OperationsRequireAMap) {
    ecma_object_t *plain = NewObject();
    ecma_value_t others[] = {ecma_make_object_value(plain), ecma_make_integer_value(1),
                             ECMA_VALUE_UNDEFINED};
    for (ecma_value_t other : others) {
        EXPECT_TRUE(ecma_is_value_error(ecma_op_map_get(other, ECMA_VALUE_NULL)));
        EXPECT_EQ(TakeErrorMessage(), "Expected a Map object.");
        EXPECT_TRUE(ecma_is_value_error(ecma_op_map_set(other, ECMA_VALUE_NULL, ECMA_VALUE_NULL)));
        EXPECT_EQ(TakeErrorMessage(), "Expected a Map object.");
        EXPECT_TRUE(ecma_is_value_error(ecma_op_map_size(other)));
        EXPECT_EQ(TakeErrorMessage(), "Expected a Map object.");
        EXPECT_FALSE(ecma_is_map(other));
    }
    EXPECT_TRUE(ecma_is_map(map_));
    ecma_deref_object(plain);
}

TEST_F(JsMapTest, CollectorKeepsHeldObjectsAndFreesADeadMap) {
    ecma_object_t *key = NewObject();
    ecma_object_t *value = NewObject();
    Set(ecma_make_object_value(key), ecma_make_object_value(value));
    size_t objects = ctx_->ecma_gc_objects_number;
    // Only the map holds them now.
    ecma_deref_object(key);
    ecma_deref_object(value);
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects);
    ecma_value_t got = ecma_op_map_get(map_, ecma_make_object_value(key));
    EXPECT_EQ(got, ecma_make_object_value(value));
    ecma_free_value(got);

    // The dead map takes its store and the objects only it held with it.
    size_t before = ctx_->qmem_heap_allocated_size;
    ecma_free_value(map_);
    map_ = ecma_op_map_create();
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects - 2);
    EXPECT_LT(ctx_->qmem_heap_allocated_size, before);
}

} // namespace
