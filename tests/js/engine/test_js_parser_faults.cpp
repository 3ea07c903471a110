// Parser faults found by conformance runs and mutated inputs: heap left behind by parse errors,
// strict default parameters, Unicode white space, super outside classes, deep switch nesting.
#include "js_parser_helpers.h"
#include "js_script_helpers.h"

#include "js/engine/qmem_heap.h"

#include <gtest/gtest.h>

#include <chrono>

#include <string>

namespace {

using JsParserFaultsTest = JsEngineTest;

std::string prv_repeat(const std::string &text, int count) {
    std::string out;
    for (int i = 0; i < count; i++) out += text;
    return out;
}

// Every parse error leaves the heap as it was: code compiled again and again in a long-lived
// context must not lose memory.
TEST_F(JsParserFaultsTest, ParseErrorsLeaveTheHeapAsItWas) {
    const std::string cases[] = {
        "switch (x) { case 1: case 2: default: default: }",
        "switch (x) {" + prv_repeat(" case 1:", 100) + " default: default: }",
        "switch (x) { case 1: switch (y) { case 2: default: default: } }",
        "switch (x) { case 1: break; case }",
        "function f(a, a) { 'use strict'; }",
        "var s = 'a\\u0041\\n' + ; ",
        "for (var i in o) { while (1) { break q; } }",
        "try { } catch (e) { var x = { a: 1, get a() {} } } finally { + }",
        "label: label: 1",
        "class A { constructor() {} constructor() {} }",
        "var f = function (a, b) { return a + ; };",
        "(function () { 'use strict'; with (o) {} })",
        "if (a) { do { } while (b) } else { x = [1, 2, 3, }",
        "`a${1 +}`",
    };
    for (const std::string &source : cases) {
        // The first parse keeps the literals it met in the literal storage.
        js_run(source);
        quoll_gc(0);
        size_t before = js_heap_allocated();
        std::string result = js_run(source);
        EXPECT_EQ(result.rfind("throws SyntaxError", 0), 0u) << source << " -> " << result;
        quoll_gc(0);
        EXPECT_EQ(js_heap_allocated(), before) << source;
    }
}

// Running out of heap at any point of a parse, in particular right after an escaped string
// literal was decoded, gives every block back: the room left free is swept so that the heap
// runs out at each allocation in turn. (Where the engine's own allocator runs out the engine
// stops with its fatal error, as it does for any heap exhaustion; those rooms are skipped.)
struct prv_oom_parse_t {
    const std::string *source;
    bool failed;
};

TEST_F(JsParserFaultsTest, OutOfMemoryAtAnyPointLeavesTheHeapAsItWas) {
    std::string source;
    for (int i = 0; i < 12; i++)
        source += "var s" + std::to_string(i) + " = '\\u0041" + std::string(300, 'a' + i) + "\\n';";
    int failures = 0;
    for (size_t room = 64; room < 24000; room += 40) {
        Close();
        Open(kHeapSize, 0);
        // A first error reference leaves its chunk in the 8-byte pool for reuse.
        quoll_release_value(quoll_parse(nullptr, 0, (const uint8_t *)"1 +", 3, 0));
        quoll_gc(0);
        quoll_heap_stats_t stats;
        quoll_get_memory_stats(&stats);
        size_t before = js_heap_allocated();
        size_t fill = qmem_align(stats.size - before - room);
        void *filler = qmem_heap_alloc_block_null_on_error(fill);
        ASSERT_NE(filler, nullptr);
        prv_oom_parse_t run = {&source, false};
        uint32_t code = 0;
        bool fatal = js_test_runs_fatal(
            [](void *arg) {
                prv_oom_parse_t *p = (prv_oom_parse_t *)arg;
                quoll_value_t r = quoll_parse(nullptr, 0, (const uint8_t *)p->source->data(),
                                              p->source->size(), 0);
                p->failed = quoll_value_is_error(r);
                quoll_release_value(r);
            },
            &run, &code);
        if (fatal) {
            EXPECT_EQ(code, (uint32_t)ERR_OUT_OF_MEMORY);
            Abandon();
            continue;
        }
        qmem_heap_free_block(filler, fill);
        if (!run.failed) break;
        failures++;
        quoll_gc(0);
        ASSERT_EQ(js_heap_allocated(), before) << "room " << room;
    }
    EXPECT_GT(failures, 10);
}

TEST_F(JsParserFaultsTest, StrictDefaultParameterNamesALaterParameter) {
    EXPECT_EQ(js_run("'use strict'; function f(a = b, b) { return a; } typeof f"), "function");
    EXPECT_EQ(js_run("'use strict'; function g(a, b = a + 1) { return b; } g(1)"), "2");
}

// Every Zs character and the other ES5.1 white space separate tokens.
TEST_F(JsParserFaultsTest, UnicodeSpacesAreWhiteSpace) {
    const char *spaces[] = {"\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x85",
                            "\xe2\x80\x8a", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80",
                            "\xef\xbb\xbf", "\x0b",         "\x0c"};
    for (const char *space : spaces) {
        std::string source =
            std::string("var") + space + "a" + space + "=" + space + "1;" + space + "a";
        EXPECT_EQ(js_run(source), "1") << (int)(uint8_t)space[0] << " " << (int)(uint8_t)space[1];
    }
}

TEST_F(JsParserFaultsTest, SuperOutsideClassIsAnEarlyError) {
    const char *cases[] = {"var f = () => super.x;", "function g() { return super.y; }", "super();",
                           "({ m: function () { super.z } })"};
    for (const char *source : cases)
        EXPECT_EQ(js_run(source).rfind("throws SyntaxError", 0), 0u) << source;
    EXPECT_EQ(js_run("class A { m() { return 1; } } class B extends A { m() { return "
                     "(() => super.m())(); } } new B().m()"),
              "1");
}

// Nested switches compile in time proportional to their size: each pre-scan of a switch body
// passes over the blocks an earlier scan has seen.
TEST_F(JsParserFaultsTest, NestedSwitchesParseInLinearTime) {
    auto seconds_for = [](int depth) {
        std::string source;
        for (int i = 0; i < depth; i++) source += "switch (a) { case 1: ";
        for (int i = 0; i < depth; i++) source += "}";
        auto start = std::chrono::steady_clock::now();
        parser_error_location_t location;
        ecma_compiled_code_t *code = js_parse(source, 0, &location);
        if (code != nullptr) ecma_bytecode_deref(code);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // A loaded machine slows both runs alike; the quadratic scan made the larger one take
    // about sixteen times as long as the smaller one.
    double small = seconds_for(750), large = seconds_for(3000);
    EXPECT_LT(large, 0.5 + small * 8);
}

// Deep nesting never exhausts the native stack: blocks and brackets nest without a limit,
// nested functions and expressions stop at the nesting limit with its parse error.
TEST_F(JsParserFaultsTest, DeepNestingIsBounded) {
    std::string deep_blocks = prv_repeat("{", 5000) + prv_repeat("}", 5000);
    std::string deep_parens =
        "var p = " + prv_repeat("(", 5000) + "1" + prv_repeat(")", 5000) + "; p";
    std::string deep_functions = prv_repeat("function f() {", 5000) + prv_repeat("}", 5000);
    std::string deep_arrays = prv_repeat("[", 5000) + prv_repeat("]", 5000);
    EXPECT_EQ(js_run(deep_blocks), "undefined");
    EXPECT_EQ(js_run(deep_parens), "1");
    EXPECT_EQ(
        js_run(deep_functions).rfind("throws SyntaxError: Maximum function stack size reached.", 0),
        0u);
    EXPECT_EQ(
        js_run(deep_arrays).rfind("throws SyntaxError: Maximum function stack size reached.", 0),
        0u);
}

} // namespace
