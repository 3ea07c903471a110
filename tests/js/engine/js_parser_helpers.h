// Test helpers for the parser: parse into a record, dump it as text, read source fixtures.
#pragma once

#include "js_test_port.h"

#include "js/engine/cbc_dump.h"
#include "js/engine/parser.h"

#include <fstream>
#include <sstream>
#include <string>

inline void js_dump_append_line(void *user_p, const char *line) {
    ((std::string *)user_p)->append(line).append("\n");
}

// The dump sections of a record as text, one line each.
inline std::string js_dump(const ecma_compiled_code_t *code_p, uint32_t sections) {
    std::string out;
    cbc_dump_compiled_code(code_p, sections, js_dump_append_line, &out);
    return out;
}

// The record of a script (or null, with the location filled in).
inline ecma_compiled_code_t *js_parse(const std::string &source, uint32_t options = 0,
                                      parser_error_location_t *location_p = nullptr) {
    parser_error_location_t unused;
    return parser_parse_source(nullptr, 0, (const uint8_t *)source.data(), source.size(), options,
                               location_p != nullptr ? location_p : &unused);
}

// The code of a script as dump lines; "ERROR <code> <line>:<column>" when it does not parse.
inline std::string js_code(const std::string &source, uint32_t sections = CBC_DUMP_CODE,
                           uint32_t options = 0) {
    parser_error_location_t location;
    ecma_compiled_code_t *code_p = js_parse(source, options, &location);
    if (code_p == nullptr) {
        return "ERROR " + std::to_string(location.error) + " " + std::to_string(location.line) +
               ":" + std::to_string(location.column);
    }
    std::string out = js_dump(code_p, sections);
    ecma_bytecode_deref(code_p);
    return out;
}

// The first nested function's own lines of a dump with CBC_DUMP_CHILDREN (between
// "{ literal" and the matching "}", without the functions nested in it).
inline std::string js_first_child(const std::string &dump) {
    size_t pos = dump.find("{ literal");
    if (pos == std::string::npos) return "";
    pos = dump.find('\n', pos) + 1;
    std::string out;
    int depth = 1;
    while (pos < dump.size()) {
        size_t end = dump.find('\n', pos);
        std::string line = dump.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("{ literal", 0) == 0) {
            depth++;
        } else if (line == "}") {
            if (--depth == 0) break;
        } else if (depth == 1) {
            out += line + "\n";
        }
    }
    return out;
}

inline std::string js_read_fixture(const std::string &name) {
    std::ifstream file(std::string(JS_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

#include "js/engine/parser_internal.h"

#include <cstring>

// A parser context made the way the parse entry makes one, for driving the lexer and the
// parser's memory directly. Run executes fn under the recovery point and returns the error
// code it raised (0 when none).
struct JsParserHarness {
    parser_context_t ctx;
    std::string source;

    void Init(const std::string &text, uint32_t status_flags = 0) {
        source = text;
        memset(&ctx, 0, sizeof(ctx));
        ctx.status_flags = status_flags;
        ctx.source_start_p = ctx.source_p = (const uint8_t *)source.data();
        ctx.source_end_p = ctx.source_p + source.size();
        ctx.line = 1;
        ctx.column = 1;
        ctx.last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
        parser_cbc_stream_init(&ctx.byte_code);
        parser_list_init(&ctx.literal_pool, sizeof(lexer_literal_t), 7);
        parser_stack_init(&ctx);
    }
    void Free() {
        parser_free_literals(&ctx.literal_pool);
        parser_cbc_stream_free(&ctx.byte_code);
        parser_stack_free(&ctx);
        if (ctx.allocated_buffer_p != nullptr)
            parser_free_local(ctx.allocated_buffer_p, ctx.allocated_buffer_size);
        ctx.allocated_buffer_p = nullptr;
    }
    template <typename F> uint32_t Run(F fn) {
        if (setjmp(ctx.try_buffer) != 0) return ctx.error;
        fn();
        return 0;
    }
};
