// Literal storage: shared strings and numbers, and the literal area of snapshots.
#include "js_parser_helpers.h"

#include "js/engine/ecma_literal_storage.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"

#include <cstring>
#include <vector>

namespace {

// Checks that equal literals share one stored value, that the storage frees what it took, and that
// literals can be written to a snapshot area and read back. Tests create literals through Str or
// ecma_find_or_create_literal_number; the records hang on lists headed in ctx_, which Count walks.
// The snapshot tests first gather values in a collection, then save it to a buffer, and use the
// offsets in the returned map to find the values again.
class JsLiteralStorageTest : public JsEngineTest {
  protected:
    ecma_value_t Str(const char *text) {
        return ecma_find_or_create_literal_string((const lit_utf8_byte_t *)text,
                                                  (lit_utf8_size_t)strlen(text));
    }
    // Number of records held by a literal list.
    static uint32_t Count(void *head) {
        // Chunks may be partly filled, a zero value marking an empty slot, so occupied slots are
        // counted rather than chunks. A null head gives 0.
        uint32_t count = 0;
        for (ecma_lit_storage_item_t *item = (ecma_lit_storage_item_t *)head; item != nullptr;
             item = qmem_get_pointer<ecma_lit_storage_item_t>(item->next_cp)) {
            for (uint32_t i = 0; i < ECMA_LIT_STORAGE_VALUE_COUNT; i++)
                count += item->values[i] != 0;
        }
        return count;
    }
};

TEST_F(JsLiteralStorageTest, StringsAreSharedAndDirectStringsNeverStored) {
    ecma_value_t first = Str("hello");
    ecma_value_t second = Str("hello");
    EXPECT_EQ(first, second);
    EXPECT_TRUE(ecma_is_value_heap_string(first));
    EXPECT_EQ(Count(ctx_->string_list_first_p), 1u);

    // "length" is a magic string and "42" a number string: both are direct.
    EXPECT_TRUE(ecma_is_value_direct_string(Str("length")));
    EXPECT_TRUE(ecma_is_value_direct_string(Str("42")));
    EXPECT_EQ(Count(ctx_->string_list_first_p), 1u);

    // Two scripts that use the same string literal share the record.
    ecma_compiled_code_t *a = js_parse("x = 'hello';");
    ecma_compiled_code_t *b = js_parse("y = 'hello';");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both tables are expected to hold 'hello' at index 1, and the value must be the very one Str
    // got, so parser and direct calls use the same list.
    EXPECT_EQ(ecma_compiled_code_literal_table(a)[1], first);
    EXPECT_EQ(ecma_compiled_code_literal_table(b)[1], first);
    ecma_bytecode_deref(a);
    ecma_bytecode_deref(b);
}

TEST_F(JsLiteralStorageTest, NumbersAreSharedExceptNaN) {
    ecma_value_t half = ecma_find_or_create_literal_number(0.5);
    EXPECT_EQ(ecma_find_or_create_literal_number(0.5), half);
    EXPECT_EQ(Count(ctx_->number_list_first_p), 1u);
    EXPECT_EQ(ecma_find_or_create_literal_number(7.0), ecma_make_integer_value(7));

    ecma_value_t nan1 = ecma_find_or_create_literal_number(ecma_number_make_nan());
    ecma_value_t nan2 = ecma_find_or_create_literal_number(ecma_number_make_nan());
    // NaN differs from itself, so a match by numeric comparison cannot find the earlier record.
    // With 0.5 and two NaNs the list holds 3; the 7.0 above became a direct integer and added
    // nothing.
    EXPECT_NE(nan1, nan2);
    EXPECT_EQ(Count(ctx_->number_list_first_p), 3u);
}

TEST_F(JsLiteralStorageTest, ChunksFillEmptySlotsAndTeardownReleasesAll) {
    size_t before = ctx_->qmem_heap_stats.allocated_bytes;
    std::vector<ecma_value_t> values;
    for (int i = 0; i < 7; i++) {
        std::string text = "literal_" + std::to_string(i);
        values.push_back(Str(text.c_str()));
    }
    EXPECT_EQ(Count(ctx_->string_list_first_p), 7u);
    for (int i = 0; i < 7; i++) {
        std::string text = "literal_" + std::to_string(i);
        EXPECT_EQ(Str(text.c_str()), values[i]);
    }
    // After this call the entries in values refer to released records and must not be used.
    ecma_finalize_lit_storage();
    EXPECT_EQ(ctx_->string_list_first_p, nullptr);
    // The chunks went back to the 8-byte pool; the pool gives them back to the heap.
    qmem_pools_collect_empty();
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, before);
}

TEST_F(JsLiteralStorageTest, SnapshotAreaLayoutAndReadBack) {
    ecma_collection_header_t *pool = ecma_new_values_collection();
    ecma_value_t text = Str("abcde");
    ecma_value_t number = ecma_find_or_create_literal_number(2.5);
    ecma_save_literals_append_value(text, pool);
    ecma_save_literals_append_value(number, pool);
    ecma_save_literals_append_value(text, pool);                       // once only
    ecma_save_literals_append_value(ecma_make_integer_value(3), pool); // direct numbers skipped
    EXPECT_EQ(pool->item_count, 2u);

    uint32_t buffer[16] = {};
    // Both input and output: writing starts at byte 8 and the call moves offset to the end, 24.
    // Offsets in the map count from the start of the area, not of the buffer.
    size_t offset = 8;
    lit_mem_to_snapshot_id_map_entry_t *map = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(
        ecma_save_literals_for_snapshot(pool, buffer, sizeof(buffer), &offset, &map, &count));
    // A 5-byte string takes 2 + 5 padded to 8 bytes; a number 8 bytes.
    EXPECT_EQ(offset, 8u + 8u + 8u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(map[0].literal_id, text);
    // The byte offset sits above the low four bits, which are 7 for the string and 15 for the
    // number. The number follows 8 bytes of string, so its entry is 8 * 16 + 15 = 143.
    EXPECT_EQ(map[0].literal_offset, (0u << 4) | 7u);
    EXPECT_EQ(map[1].literal_id, number);
    EXPECT_EQ(map[1].literal_offset, (8u << 4) | 15u);

    const uint8_t *area = (const uint8_t *)buffer + 8;
    EXPECT_EQ(area[0] | (area[1] << 8), 5);
    EXPECT_EQ(memcmp(area + 2, "abcde", 5), 0);
    EXPECT_EQ(ecma_snapshot_get_literal(area, map[0].literal_offset), text);
    EXPECT_EQ(ecma_snapshot_get_literal(area, map[1].literal_offset), number);
    qmem_heap_free_block(map, count * sizeof(*map));
}

TEST_F(JsLiteralStorageTest, SnapshotAreaThatDoesNotFitLeavesOffset) {
    ecma_collection_header_t *pool = ecma_new_values_collection();
    // The text has 21 bytes, so it needs 2 + 21 padded to 24, while the 32-byte buffer has 16 left
    // after offset.
    ecma_save_literals_append_value(Str("a longer literal text"), pool);
    uint32_t buffer[8] = {};
    size_t offset = 16;
    lit_mem_to_snapshot_id_map_entry_t *map = nullptr;
    // Starts nonzero so that the 0 expected below proves the failing call writes it.
    uint32_t count = 99;
    EXPECT_FALSE(
        ecma_save_literals_for_snapshot(pool, buffer, sizeof(buffer), &offset, &map, &count));
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(JsLiteralStorageTest, CollectsLiteralsOfNestedFunctionsAndArgumentNames) {
    ecma_compiled_code_t *code =
        js_parse("var top = 'outer'; function f(p, q) { return arguments.length + 1.5; }");
    ASSERT_NE(code, nullptr);
    ecma_collection_header_t *pool = ecma_new_values_collection();
    // Direct strings are gathered too, unlike direct numbers: length is in the expected list
    // although it gets no record in storage.
    ecma_save_literals_add_compiled_code(code, pool);

    std::vector<std::string> texts;
    ecma_value_t *item = ecma_collection_iterator_init(pool);
    for (; item != nullptr; item = ecma_collection_iterator_next(item)) {
        if (ecma_is_value_float_number(*item)) {
            texts.push_back(std::to_string(ecma_get_float_from_value(*item)));
            continue;
        }
        lit_utf8_size_t size;
        uint8_t flags = 0;
        const lit_utf8_byte_t *chars =
            ecma_string_get_chars(ecma_get_string_from_value(*item), &size, &flags);
        // Copied before ecma_string_free_chars, which needs the same size and flags and may
        // release the characters.
        texts.emplace_back((const char *)chars, size);
        ecma_string_free_chars(chars, size, flags);
    }
    ecma_free_values_collection(pool, ECMA_COLLECTION_NO_COPY);
    // Table entries in order (the function's own literals after its parent's), then the
    // parameter names of the function that needs a mapped arguments object.
    std::vector<std::string> expected = {"top", "f",         "outer",  "p",
                                         "q",   "arguments", "length", std::to_string(1.5)};
    EXPECT_EQ(texts, expected);
    ecma_bytecode_deref(code);
}

} // namespace
