// Map objects: SameValueZero keys, replacement, deletion and chunk storage, errors, collection.
#include "js_test_objects.h"

#include "js/engine/ecma_map.h"
#include "js/engine/qmem_heap.h"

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
    uint32_t ChunkCount() {
        uint32_t count = 0;
        for (ecma_map_chunk_t *chunk_p =
                 qmem_get_pointer<ecma_map_chunk_t>(Storage()->first_chunk_cp);
             chunk_p != nullptr;
             chunk_p = (ecma_map_chunk_t *)ecma_get_pointer_from_value(chunk_p->slots[3]))
            count++;
        return count;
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

TEST_F(JsMapTest, EntriesFillChunksInOrderAndDeletedSlotsStayFree) {
    size_t empty_heap = ctx_->qmem_heap_allocated_size;
    Set(ecma_make_integer_value(1), ecma_make_integer_value(10));
    EXPECT_EQ(ChunkCount(), 1u);
    // The second entry's key takes the last data slot, its value the next chunk.
    Set(ecma_make_integer_value(2), ecma_make_integer_value(20));
    EXPECT_EQ(ChunkCount(), 2u);
    ecma_map_chunk_t *first_p = qmem_get_pointer<ecma_map_chunk_t>(Storage()->first_chunk_cp);
    EXPECT_EQ(first_p->slots[2], ecma_make_integer_value(2));

    // Deleting the first entry leaves its slots free, and a new entry goes to the end.
    EXPECT_EQ(ecma_op_map_delete(map_, ecma_make_integer_value(1)), ECMA_VALUE_TRUE);
    EXPECT_EQ(ecma_op_map_delete(map_, ecma_make_integer_value(1)), ECMA_VALUE_FALSE);
    EXPECT_TRUE(ecma_is_value_array_hole(first_p->slots[0]));
    Set(ecma_make_integer_value(3), ecma_make_integer_value(30));
    EXPECT_EQ(ChunkCount(), 2u);
    EXPECT_EQ(ecma_op_map_get(map_, ecma_make_integer_value(2)), ecma_make_integer_value(20));
    EXPECT_EQ(ecma_op_map_get(map_, ecma_make_integer_value(3)), ecma_make_integer_value(30));

    // A chunk whose data slots all become free is unlinked: here the first one.
    EXPECT_EQ(ecma_op_map_delete(map_, ecma_make_integer_value(2)), ECMA_VALUE_TRUE);
    EXPECT_EQ(ChunkCount(), 1u);
    EXPECT_EQ(ecma_op_map_get(map_, ecma_make_integer_value(3)), ecma_make_integer_value(30));
    EXPECT_EQ(ecma_op_map_delete(map_, ecma_make_integer_value(3)), ECMA_VALUE_TRUE);
    EXPECT_EQ(Size(), 0u);
    EXPECT_EQ(Storage()->first_chunk_cp, 0);
    EXPECT_EQ(Storage()->last_chunk_cp, 0);
    EXPECT_EQ(ctx_->qmem_heap_allocated_size, empty_heap);

    // A fresh first chunk after that; clear releases strings and chunks.
    ecma_value_t key = Str("a key that lives on the heap");
    ecma_value_t value = Str("and a value that does too");
    Set(key, value);
    ecma_free_value(key);
    ecma_free_value(value);
    EXPECT_EQ(ChunkCount(), 1u);
    EXPECT_EQ(ecma_op_map_clear(map_), ECMA_VALUE_UNDEFINED);
    EXPECT_EQ(Size(), 0u);
    EXPECT_EQ(ChunkCount(), 0u);
    EXPECT_EQ(ctx_->qmem_heap_allocated_size, empty_heap);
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
