// Parser memory and emission: stack pages and the spare page, paged lists, the byte-code
// stream and its branch encodings, and the release of everything when a parse fails.
#include "js_parser_helpers.h"

#include "js/engine/ecma_value.h"

#include <vector>

namespace {

class JsParserMemTest : public JsEngineTest {
  protected:
    void SetUp() override {
        JsEngineTest::SetUp();
        harness_.Init("");
    }
    void TearDown() override {
        harness_.Free();
        JsEngineTest::TearDown();
    }
    uint32_t Pages() {
        uint32_t count = 0;
        for (sOvParserPage *p = harness_.ctx.stack.first_p; p != nullptr; p = p->next_p) count++;
        return count;
    }
    // The byte-code stream as one byte string.
    std::vector<uint8_t> Stream() {
        std::vector<uint8_t> bytes;
        parser_mem_data_t *s = &harness_.ctx.byte_code;
        for (sOvParserPage *p = s->first_p; p != nullptr; p = p->next_p) {
            uint32_t used = p == s->last_p ? s->last_position : PARSER_CBC_STREAM_PAGE_SIZE;
            bytes.insert(bytes.end(), parser_page_bytes(p), parser_page_bytes(p) + used);
        }
        return bytes;
    }
    // Fills the stream with n one-byte instructions that leave the stack as it is.
    void Filler(uint32_t n) {
        for (uint32_t i = 0; i < n; i++) parser_emit_cbc(&harness_.ctx, CBC_STATEMENT_MARK_B);
        parser_flush_cbc(&harness_.ctx);
    }
    JsParserHarness harness_{};
};

TEST_F(JsParserMemTest, StackPagesAndTheSparePage) {
    parser_context_t *ctx = &harness_.ctx;
    size_t before = ctx_->qmem_heap_stats.allocated_bytes;
    ASSERT_EQ(harness_.Run([&] {
        for (int i = 0; i < 104; i++) parser_stack_push_uint8(ctx, (uint8_t)i);
    }),
              0u);
    EXPECT_EQ(Pages(), 1u);
    EXPECT_EQ(ctx->stack.last_position, 104u);
    const size_t page = PARSER_PAGE_HEADER_SIZE + PARSER_STACK_PAGE_SIZE;
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes - before, page);

    harness_.Run([&] { parser_stack_push_uint8(ctx, 200); });
    EXPECT_EQ(Pages(), 2u);
    EXPECT_EQ(ctx->stack_top_uint8, 200);

    // Back to 104 bytes: the emptied page is kept as the spare.
    parser_stack_pop_uint8(ctx);
    EXPECT_EQ(Pages(), 1u);
    EXPECT_NE(ctx->stack.free_page_p, nullptr);
    EXPECT_EQ(ctx->stack_top_uint8, 103);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes - before, 2 * page);
    // Crossing the boundary again reuses it.
    harness_.Run([&] { parser_stack_push_uint8(ctx, 201); });
    EXPECT_EQ(ctx->stack.free_page_p, nullptr);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes - before, 2 * page);
    parser_stack_pop_uint8(ctx);

    // Emptying the first page while a spare exists frees it.
    for (int i = 0; i < 104; i++) parser_stack_pop_uint8(ctx);
    EXPECT_EQ(Pages(), 0u);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes - before, page);
}

TEST_F(JsParserMemTest, ValuesAndBlocksSpanTwoPages) {
    parser_context_t *ctx = &harness_.ctx;
    ASSERT_EQ(harness_.Run([&] {
        for (int i = 0; i < 103; i++) parser_stack_push_uint8(ctx, 1);
        parser_stack_push_uint16(ctx, 0xbeef);
    }),
              0u);
    EXPECT_EQ(Pages(), 2u);
    EXPECT_EQ(parser_stack_pop_uint16(ctx), 0xbeef);
    EXPECT_EQ(Pages(), 1u);

    // A block written across the boundary reads back through an iterator and a block pop.
    uint8_t block[40];
    for (int i = 0; i < 40; i++) block[i] = (uint8_t)(i + 1);
    harness_.Run([&] { parser_stack_push(ctx, block, sizeof(block)); });
    EXPECT_EQ(Pages(), 2u);
    EXPECT_EQ(ctx->stack_top_uint8, 40);
    parser_stack_iterator_t iterator;
    parser_stack_iterator_init(ctx, &iterator);
    uint8_t copy[40] = {};
    parser_stack_iterator_read(&iterator, copy, sizeof(copy));
    EXPECT_EQ(memcmp(copy, block, sizeof(block)), 0);
    block[0] = 99;
    parser_stack_iterator_write(&iterator, block, sizeof(block));
    uint8_t popped[40] = {};
    parser_stack_pop(ctx, popped, sizeof(popped));
    EXPECT_EQ(memcmp(popped, block, sizeof(block)), 0);
    EXPECT_EQ(Pages(), 1u);
    EXPECT_EQ(ctx->stack_top_uint8, 1);
}

TEST_F(JsParserMemTest, PagedListAppendGetAndIterate) {
    parser_list_t list;
    parser_list_init(&list, 12, 7);
    EXPECT_EQ(list.item_size, 16u);
    std::vector<uint32_t *> items;
    ASSERT_EQ(harness_.Run([&] {
        for (uint32_t i = 0; i < 15; i++) {
            uint32_t *item = (uint32_t *)parser_list_append(&harness_.ctx, &list);
            *item = i;
            items.push_back(item);
        }
    }),
              0u);
    for (uint32_t i = 0; i < 15; i++) EXPECT_EQ(parser_list_get(&list, i), items[i]);
    parser_list_iterator_t iterator;
    parser_list_iterator_init(&list, &iterator);
    uint32_t expected = 0;
    while (uint32_t *item = (uint32_t *)parser_list_iterator_next(&iterator))
        EXPECT_EQ(*item, expected++);
    EXPECT_EQ(expected, 15u);
    parser_list_free(&list);
}

TEST_F(JsParserMemTest, ExtendedOpcodeSplitsAtAPageEnd) {
    parser_context_t *ctx = &harness_.ctx;
    ASSERT_EQ(harness_.Run([&] {
        Filler(PARSER_CBC_STREAM_PAGE_SIZE - 1);
        parser_emit_cbc(ctx, parser_to_ext_opcode(CBC_EXT_PUSH_UNDEFINED_BASE));
        parser_flush_cbc(ctx);
    }),
              0u);
    std::vector<uint8_t> bytes = Stream();
    ASSERT_EQ(bytes.size(), 41u);
    EXPECT_EQ(bytes[39], CBC_EXT_OPCODE);
    EXPECT_EQ(bytes[40], CBC_EXT_PUSH_UNDEFINED_BASE);
    EXPECT_EQ(ctx->byte_code_size, 41u);
    EXPECT_EQ(ctx->stack_depth, 1);
}

TEST_F(JsParserMemTest, BranchOffsetEncodings) {
    parser_context_t *ctx = &harness_.ctx;
    // Backward: 255 bytes back takes one offset byte, 256 two.
    ASSERT_EQ(harness_.Run([&] {
        Filler(255);
        parser_emit_cbc_backward_branch(ctx, CBC_JUMP_BACKWARD, 0);
    }),
              0u);
    std::vector<uint8_t> bytes = Stream();
    ASSERT_EQ(bytes.size(), 257u);
    EXPECT_EQ(bytes[255], CBC_JUMP_BACKWARD);
    EXPECT_EQ(bytes[256], 255);
    harness_.Run([&] { parser_emit_cbc_backward_branch(ctx, CBC_JUMP_BACKWARD, 1); });
    bytes = Stream();
    ASSERT_EQ(bytes.size(), 260u);
    EXPECT_EQ(bytes[257], CBC_JUMP_BACKWARD + 1);
    EXPECT_EQ(bytes[258], 0x01);
    EXPECT_EQ(bytes[259], 0x00);

    // Forward: the three placeholder bytes take the distance when the target is known; a
    // placeholder straddling a page end continues on the next page.
    parser_cbc_stream_free(&ctx->byte_code);
    ctx->byte_code_size = 0;
    parser_branch_t branch;
    ASSERT_EQ(harness_.Run([&] {
        Filler(38);
        parser_emit_cbc_forward_branch(ctx, CBC_JUMP_FORWARD, &branch);
        Filler(70000 - 4);
        parser_set_branch_to_current_position(ctx, &branch);
    }),
              0u);
    bytes = Stream();
    EXPECT_EQ(bytes[38], CBC_JUMP_FORWARD + 2);
    EXPECT_EQ(bytes[39], 0x01);
    EXPECT_EQ(bytes[40], 0x11);
    EXPECT_EQ(bytes[41], 0x70);
}

TEST_F(JsParserMemTest, StackLimitOfOneFunction) {
    std::string deep = "x = [" + std::string(1023, '[') + std::string(1023, ']') + "];";
    // Nested literals also nest the parse; the nesting bound stops them first.
    // Expression level d starts at column 4 + d; level 257 is refused.
    EXPECT_EQ(js_code(deep), "ERROR 4 1:" + std::to_string(4 + 257));
    std::string wide = "f(";
    for (int i = 0; i < 1025; i++) wide += i ? ",1" : "1";
    // 1025 values on the stack at once: beyond the 1024-slot limit (and the argument limit).
    EXPECT_EQ(js_code(wide + ")").substr(0, 8), "ERROR 3 ");
    std::string values = "x = [";
    for (int i = 0; i < 63; i++) values += "a,";
    values += "a];";
    EXPECT_NE(js_code(values, CBC_DUMP_CODE).find("ARRAY_APPEND 64"), std::string::npos);
}

TEST_F(JsParserMemTest, FailureDeepInsideFreesEverything) {
    size_t before = ctx_->qmem_heap_stats.allocated_bytes;
    // Three nested functions, branch lists and pools everywhere, then a syntax error.
    std::string source =
        "var a = 1; while (a) { a--; if (a) break; }\n"
        "function f(p) { for (;;) { if (p) break; switch (p) { case 1: break; }\n"
        "  function g(q) { do { if (q) continue; } while (q);\n"
        "    function h(r) { label: { try { r(); } finally { r = 'a long string with \\u00e9'; }\n"
        "      break label; }\n"
        "      r = ; } } } }\n";
    parser_error_location_t location;
    EXPECT_EQ(js_parse(source, 0, &location), nullptr);
    EXPECT_EQ(location.error, (uint32_t)PARSER_ERR_PRIMARY_EXP_EXPECTED);
    EXPECT_EQ(location.line, 6u);
    EXPECT_EQ(location.column, 11u);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, before);
}

TEST_F(JsParserMemTest, RunningOutOfHeapRaisesTheNullException) {
    Close();
    Open(16384, 0);
    std::string source;
    for (int i = 0; i < 400; i++)
        source += "function f" + std::to_string(i) + "(a) { return a; }\n";
    ecma_compiled_code_t *code = nullptr;
    size_t before = ctx_->qmem_heap_stats.allocated_bytes;
    ecma_value_t result =
        parser_parse_script(nullptr, 0, (const uint8_t *)source.data(), source.size(), 0, &code);
    EXPECT_EQ(result, ECMA_VALUE_ERROR);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(ctx_->error_value, ECMA_VALUE_NULL);
    // What stays is the literal storage the finished functions filled.
    EXPECT_LT(ctx_->qmem_heap_stats.allocated_bytes - before, 8192u);
}

} // namespace
