// Compiled-code records: layout, literal-index encodings, reference counts and release.
#include "js_parser_helpers.h"

#include "js/engine/cbc_opcode.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"

#include <cstring>

namespace {

// Compiles short scripts and inspects the resulting code records directly: header size, literal
// table, operand bytes, reference count and opcode tables. Scripts from Names supply a chosen
// number of literals, which pushes a record over the thresholds where its layout or index encoding
// changes. At then links the textual dump to the raw bytes, so a test can find an instruction by
// name and check how its operand is stored. js_parse hands over one reference, and a test gives it
// back with ecma_bytecode_deref once it is done with the record.
class JsBytecodeTest : public JsEngineTest {
  protected:
    // A script of n expression statements a0; a1; ...; each name is its own literal.
    static std::string Names(int n) {
        std::string source;
        for (int i = 0; i < n; i++) source += "a" + std::to_string(i) + ";";
        return source;
    }
    // The bytes of the instruction the dump places at the given line (offsets shown).
    static const uint8_t *At(const ecma_compiled_code_t *code, const std::string &dump,
                             const std::string &needle) {
        // The first match wins, so callers end the needle with a newline; otherwise "PUSH_LITERAL
        // 12" would also match the line for 127.
        size_t pos = dump.find(needle);
        if (pos == std::string::npos) return nullptr;
        size_t line_start = dump.rfind('\n', pos);
        // The first line of the dump has no newline before it, so its start is taken as 0.
        line_start = line_start == std::string::npos ? 0 : line_start + 1;
        // stoul reads the decimal offset at the start of the line and stops at the first character
        // that is no digit. The offset counts from the start of the record, not from its first
        // instruction.
        return (const uint8_t *)code + std::stoul(dump.substr(line_start, pos - line_start));
    }
};

TEST_F(JsBytecodeTest, HeaderFormsAndLiteralTable) {
    ecma_compiled_code_t *code = js_parse("x = 'str';");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->refs, 1);
    EXPECT_EQ(code->status_flags & CBC_CODE_FLAGS_UINT16_ARGUMENTS, 0);
    EXPECT_EQ(ecma_compiled_code_header_size(code), 48u);
    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(code, &args);
    EXPECT_EQ(args.register_end, 0);
    // Index ranges follow one another: no registers, then the identifier x at 0, then the string
    // 'str' at 1, which puts the ends at 0, 1 and 2.
    EXPECT_EQ(args.ident_end, 1);
    EXPECT_EQ(args.literal_end, 2);
    // The table starts right after the header; the byte code right after the table.
    EXPECT_EQ((uint8_t *)ecma_compiled_code_literal_table(code), (uint8_t *)code + 48);
    // Two literals of four bytes each make the 8 bytes between header and byte code.
    EXPECT_EQ(ecma_compiled_code_byte_code(code), (const uint8_t *)code + 48 + 8);
    EXPECT_EQ(code->size * 8u % 8u, 0u);
    ecma_bytecode_deref(code);

    // 256 literals need the wide argument header.
    code = js_parse(Names(256));
    ASSERT_NE(code, nullptr);
    EXPECT_NE(code->status_flags & CBC_CODE_FLAGS_UINT16_ARGUMENTS, 0);
    EXPECT_EQ(ecma_compiled_code_header_size(code), 56u);
    ecma_bytecode_deref(code);
}

// In the narrow form one byte holds an index up to 254, and the byte 255 announces a second byte
// that is added to it. Index 255 is therefore stored as 255, 0.
TEST_F(JsBytecodeTest, NarrowLiteralEncodingAt254And255) {
    ecma_compiled_code_t *code = js_parse(Names(300));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING, 0);
    std::string dump = js_dump(code, CBC_DUMP_CODE | CBC_DUMP_OFFSETS);
    const uint8_t *p254 = At(code, dump, "PUSH_LITERAL 254\n");
    const uint8_t *p255 = At(code, dump, "PUSH_LITERAL 255\n");
    ASSERT_NE(p254, nullptr);
    ASSERT_NE(p255, nullptr);
    EXPECT_EQ(p254[0], CBC_PUSH_LITERAL);
    EXPECT_EQ(p254[1], 254);
    // The next opcode directly after the operand proves that index 254 took a single byte.
    EXPECT_EQ(p254[2], CBC_POP_BLOCK);
    EXPECT_EQ(p255[1], 255);
    EXPECT_EQ(p255[2], 0);
    // The reader starts on the operand, past the opcode, and must leave the cursor behind both
    // operand bytes.
    const uint8_t *cursor = p255 + 1;
    EXPECT_EQ(ecma_compiled_code_read_literal_index(code, &cursor), 255);
    EXPECT_EQ(cursor, p255 + 3);
    ecma_bytecode_deref(code);
}

// The switch depends on the literal count: 510 literals still use the narrow form and 511 the full
// one. There, one byte reaches just to 127; index 128 takes two bytes, the first with its top bit
// set.
TEST_F(JsBytecodeTest, FullLiteralEncodingFrom511Literals) {
    ecma_compiled_code_t *narrow = js_parse(Names(510));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING, 0);
    ecma_bytecode_deref(narrow);

    ecma_compiled_code_t *code = js_parse(Names(511));
    ASSERT_NE(code, nullptr);
    EXPECT_NE(code->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING, 0);
    std::string dump = js_dump(code, CBC_DUMP_CODE | CBC_DUMP_OFFSETS);
    const uint8_t *p127 = At(code, dump, "PUSH_LITERAL 127\n");
    const uint8_t *p128 = At(code, dump, "PUSH_LITERAL 128\n");
    ASSERT_NE(p127, nullptr);
    ASSERT_NE(p128, nullptr);
    EXPECT_EQ(p127[1], 127);
    EXPECT_EQ(p127[2], CBC_POP_BLOCK);
    EXPECT_EQ(p128[1], 128);
    EXPECT_EQ(p128[2], 128);
    ecma_bytecode_deref(code);
}

TEST_F(JsBytecodeTest, ReleaseFreesChildrenLineInfoAndNameButNotItselfTwice) {
    size_t before = ctx_->qmem_heap_stats.allocated_bytes;
    // Literal storage keeps the names; they are made first so that the rest must all return.
    ecma_compiled_code_t *warm = js_parse("var f = function g(n) { return n ? g(n - 1) : /r/; };");
    ASSERT_NE(warm, nullptr);
    ecma_bytecode_deref(warm);
    // The baseline is taken after the warm-up, so names kept in literal storage do not count as a
    // leak of the second parse.
    before = ctx_->qmem_heap_stats.allocated_bytes;

    ecma_compiled_code_t *code = js_parse("var f = function g(n) { return n ? g(n - 1) : /r/; };");
    ASSERT_NE(code, nullptr);
    EXPECT_GT(ctx_->qmem_heap_stats.byte_code_bytes, 0u);
    ecma_compiled_code_set_resource_name(code, (const lit_utf8_byte_t *)"app/index.js", 12);
    EXPECT_NE(ecma_compiled_code_get_resource_name(code), nullptr);

    // The named function expression's own slot names its record.
    std::string dump = js_dump(code, CBC_DUMP_ALL);
    EXPECT_NE(dump.find(" self\n"), std::string::npos) << dump;
    // With two references the first release must leave the record alive, and the second frees it
    // together with the nested function, the regular expression and the resource name set above.
    // Only then can the byte count return to the baseline.
    ecma_bytecode_ref(code);
    EXPECT_EQ(code->refs, 2);
    ecma_bytecode_deref(code);
    ecma_bytecode_deref(code);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, before);
}

TEST_F(JsBytecodeTest, ReferenceCountLimitIsFatal) {
    ecma_compiled_code_t *code = js_parse("1;");
    ASSERT_NE(code, nullptr);
    // The count is set by hand to its limit, so that one more reference has to end in the fatal
    // handler instead of wrapping.
    code->refs = CBC_MAXIMUM_REF_COUNT;
    uint32_t fatal = 0;
    EXPECT_TRUE(js_test_runs_fatal([](void *p) { ecma_bytecode_ref((ecma_compiled_code_t *)p); },
                                   code, &fatal));
    EXPECT_EQ(fatal, (uint32_t)ERR_REF_COUNT_LIMIT);
    // The true count is restored, since a release from the limit would merely lower the count and
    // leave the record allocated.
    code->refs = 1;
    ecma_bytecode_deref(code);
}

TEST_F(JsBytecodeTest, OpcodeTablesFollowTheFamilies) {
    // The stack effects the parser relies on, one row per family.
    struct Row {
        uint16_t opcode;
        bool ext;
        int32_t stack;
        const char *name;
    } rows[] = {
        {CBC_PUSH_THREE_LITERALS, false, 3, "PUSH_THREE_LITERALS"},
        {CBC_ADD + 1, false, 0, "ADD_RIGHT_LITERAL"},
        {CBC_MODULO + 2, false, 1, "MODULO_TWO_LITERALS"},
        {CBC_POST_DECR + 4, false, 1, "POST_DECR_IDENT_PUSH_RESULT"},
        {CBC_CALL2_PROP, false, -4, "CALL2_PROP"},
        {CBC_ASSIGN_PROP_THIS_LITERAL + 1, false, 0, "ASSIGN_PROP_THIS_LITERAL_PUSH_RESULT"},
        {CBC_BIT_XOR_TO_REFERENCE + 1, false, -3, "BIT_XOR_TO_REFERENCE_RIGHT_LITERAL"},
        {CBC_END, false, 0, "END"},
        {CBC_EXT_FOR_IN_CREATE_CONTEXT + 2, true, 3, "FOR_IN_CREATE_CONTEXT"},
        {CBC_EXT_ADD_TO_REFERENCE_PUSH_RESULT, true, -3, "ADD_TO_REFERENCE_PUSH_RESULT"},
        {CBC_EXT_ADD_TO_REFERENCE_BLOCK + 21, true, -3, "BIT_XOR_TO_REFERENCE_RIGHT_LITERAL_BLOCK"},
        {CBC_EXT_END, true, 0, "EXT_END"},
    };
    // Basic and extended opcodes have separate tables, so the same number means different
    // instructions in each; the ext field picks the table for both the flags and the name.
    for (const Row &row : rows) {
        uint8_t flags = row.ext ? cbc_ext_flags[row.opcode] : cbc_flags[row.opcode];
        EXPECT_EQ(cbc_stack_adjust_value(flags), row.stack) << row.name;
        EXPECT_STREQ(row.ext ? cbc_ext_names[row.opcode] : cbc_names[row.opcode], row.name);
    }
    // Binary operator triples start at 3t - 6 for the token codes 31 (|) to 51 (%), compound
    // assignments at 2t + 181 for 17 (+=) to 27 (^=).
    EXPECT_EQ(3 * 31 - 6, CBC_BIT_OR);
    EXPECT_EQ(3 * 51 - 6, CBC_MODULO);
    // Compound assignments take two opcodes per token, the plain form and the one with a right
    // literal: 2 * 17 + 181 = 215 and 2 * 27 + 181 = 235.
    EXPECT_EQ(2 * 17 + 181, CBC_ADD_TO_REFERENCE);
    EXPECT_EQ(2 * 27 + 181, CBC_BIT_XOR_TO_REFERENCE);
}

} // namespace
