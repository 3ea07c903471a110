// Frame introspection: frame counts, the line entry chosen for a position, and resource names.
#include "js_script_helpers.h"

#include "js/engine/ecma_bytecode.h"
#include "js/engine/vm.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the probe native saw of the frames while it ran.
struct Seen {
    // Runs small scripts that call a native probe and checks what the engine reports about the
    // frames active at that moment. The probe copies its findings into g_seen, because the frames
    // are gone once the script returns, and the tests compare that copy afterwards. Index 0 is the
    // innermost frame. The last test runs no script: it hands line tables built by hand straight
    // to the lookup that turns a bytecode offset into a line and column.
    uint32_t count = 0;
    std::vector<uint32_t> lines;
    std::vector<uint32_t> columns;
    std::vector<std::string> names;
    // The flags start at the opposite of what the tests expect, so a probe that never ran cannot
    // pass for a good result.
    bool past_last = true;
    bool negative = true;
    bool name_only = false;
    bool line_only = false;
};
Seen g_seen;

std::string prv_text(quoll_value_t str) {
    // The string is sized from the engine's byte count first, so the copy fills it exactly and
    // needs no terminator.
    std::string text(quoll_get_utf8_string_size(str), '\0');
    quoll_string_to_utf8_char_buffer(str, (uint8_t *)text.data(), (uint32_t)text.size());
    return text;
}

quoll_value_t prv_probe(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                        const uint32_t) {
    // Clears what an earlier probe left, since the vectors below are only appended to.
    g_seen = Seen{};
    g_seen.count = quoll_get_frame_count();
    for (uint32_t i = 0; i < g_seen.count; i++) {
        quoll_value_t name;
        uint32_t line = 0, column = 0;
        // Stopping early leaves the vectors shorter than count, which the comparisons in the tests
        // then show.
        if (!quoll_get_frame_location((int32_t)i, &name, &line, &column)) break;
        g_seen.lines.push_back(line);
        g_seen.columns.push_back(column);
        g_seen.names.push_back(prv_text(name));
        // Each successful lookup hands over a reference to the name, so it is released once the
        // text is copied.
        quoll_release_value(name);
    }
    quoll_value_t name;
    uint32_t line = 0;
    // Valid indexes end at count - 1, so with three frames index 3 must be refused. The line
    // variable serves for both outputs because its value is not used.
    g_seen.past_last = quoll_get_frame_location((int32_t)g_seen.count, &name, &line, &line);
    g_seen.negative = quoll_get_frame_location(-1, &name, &line, &line);
    g_seen.name_only = quoll_get_frame_location(0, &name, nullptr, nullptr);
    // The name is only set when the lookup succeeds, so releasing it after a failure would touch
    // an uninitialised value.
    if (g_seen.name_only) quoll_release_value(name);
    g_seen.line_only = quoll_get_frame_location(0, nullptr, &line, nullptr);
    return quoll_create_undefined();
}

class JsFramesTest : public JsEngineTest {
  protected:
    void SetUp() override {
        // The base class has to set up first, because the calls below need a running engine.
        JsEngineTest::SetUp();
        quoll_value_t global = quoll_get_global_object();
        quoll_value_t name = quoll_create_string((const uint8_t *)"probe");
        quoll_value_t func = quoll_create_external_function(prv_probe);
        quoll_release_value(quoll_set_property(global, name, func));
        // The property now keeps the function alive, so the local reference can go.
        quoll_release_value(func);
        quoll_release_value(name);
        quoll_release_value(global);
    }

    // Parses and runs a script, naming it when a resource name is given.
    std::string Run(const std::string &source, const char *resource = nullptr) {
        quoll_value_t func =
            quoll_parse(nullptr, 0, (const uint8_t *)source.data(), source.size(), 0);
        // An error is a value like any other and has to be released as well.
        if (quoll_value_is_error(func)) {
            quoll_release_value(func);
            return "parse error";
        }
        if (resource != nullptr) {
            // The name belongs to the parsed code and must be in place before the run, since the
            // probe reads it while the script executes.
            EXPECT_TRUE(quoll_set_resource_name(func, (const uint8_t *)resource, strlen(resource)));
        }
        quoll_value_t result = quoll_run(func);
        quoll_release_value(func);
        // The outcome is read before the result is released.
        std::string text = quoll_value_is_error(result) ? "throws" : "ok";
        quoll_release_value(result);
        return text;
    }
};

TEST_F(JsFramesTest, NoRunningScriptHasNoFrames) {
    EXPECT_EQ(quoll_get_frame_count(), 0u);
    quoll_value_t name;
    uint32_t line = 0, column = 0;
    EXPECT_FALSE(quoll_get_frame_location(0, &name, &line, &column));
    EXPECT_FALSE(vm_get_frame_location(0, nullptr, nullptr, nullptr));
}

TEST_F(JsFramesTest, EachFrameReportsItsStatementInnermostFirst) {
    ASSERT_EQ(Run("function inner() {\n"
                  "    return probe();\n"
                  "}\n"
                  "function outer() {\n"
                  "  var x = 1;\n"
                  "  return inner() + x;\n"
                  "}\n"
                  "outer();\n"),
              "ok");
    EXPECT_EQ(g_seen.count, 3u);
    EXPECT_EQ(g_seen.lines, (std::vector<uint32_t>{2, 6, 8}));
    // Columns point at the start of the statement, not at the call: in the inner function that is
    // the return at column 5, not probe at column 12.
    EXPECT_EQ(g_seen.columns, (std::vector<uint32_t>{5, 3, 1}));
    EXPECT_EQ(g_seen.names,
              (std::vector<std::string>{"<anonymous>", "<anonymous>", "<anonymous>"}));
    EXPECT_FALSE(g_seen.past_last);
    EXPECT_FALSE(g_seen.negative);
    EXPECT_TRUE(g_seen.name_only);
    EXPECT_TRUE(g_seen.line_only);
    EXPECT_EQ(quoll_get_frame_count(), 0u);
}

TEST_F(JsFramesTest, CodeWithoutANameTakesTheNearestOuterFramesName) {
    // Eval code has no name of its own: it reports the script that runs it.
    ASSERT_EQ(Run("var x = 1;\neval('probe()');", "app.js"), "ok");
    EXPECT_EQ(g_seen.count, 2u);
    EXPECT_EQ(g_seen.names, (std::vector<std::string>{"app.js", "app.js"}));
    EXPECT_EQ(g_seen.lines, (std::vector<uint32_t>{1, 2}));
    // f was made while a script without a name ran, so it keeps "<anonymous>" when a named
    // script calls it; the functions the named script makes carry its name.
    ASSERT_EQ(Run("function f() { return probe(); }"), "ok");
    // f is still there from the previous run, because both scripts share one global object.
    ASSERT_EQ(Run("function g() { return f(); }\ng();", "app.js"), "ok");
    EXPECT_EQ(g_seen.count, 3u);
    EXPECT_EQ(g_seen.names, (std::vector<std::string>{"<anonymous>", "app.js", "app.js"}));
    EXPECT_EQ(g_seen.lines, (std::vector<uint32_t>{1, 1, 2}));
}

TEST_F(JsFramesTest, PositionPicksTheLastEntryAtOrBelowIt) {
    struct Case {
        std::vector<sOvLineInfoEntry> table;
        uint32_t offset;
        uint32_t line;
    };
    const Case cases[] = {
        // Equal offsets: the earliest entry in the table.
        {{{40, 3, 1}, {60, 4, 1}, {60, 9, 1}}, 70, 4},
        {{{40, 3, 1}, {60, 4, 1}, {60, 9, 1}}, 60, 4},
        {{{40, 3, 1}, {60, 4, 1}, {60, 9, 1}}, 59, 3},
        // Before the first entry: the first entry.
        {{{40, 3, 1}, {60, 4, 1}}, 10, 3},
        // Entries out of offset order are all looked at.
        {{{50, 7, 1}, {20, 2, 1}, {90, 8, 1}}, 60, 7},
        {{{50, 7, 1}, {20, 2, 1}}, 10, 7},
    };
    for (const Case &c : cases) {
        ecma_compiled_code_t code{};
        code.line_info_count = c.table.size();
        // The code only borrows the table, which stays alive in cases for the whole lookup.
        code.line_info_p = const_cast<sOvLineInfoEntry *>(c.table.data());
        uint32_t line = 0, column = 0;
        ASSERT_TRUE(vm_code_find_location(&code, c.offset, &line, &column));
        EXPECT_EQ(line, c.line) << "offset " << c.offset;
        EXPECT_EQ(column, 1u);
    }
    ecma_compiled_code_t empty{};
    uint32_t line = 0;
    // Without entries there is no first one to fall back on, so the lookup fails.
    EXPECT_FALSE(vm_code_find_location(&empty, 0, &line, nullptr));
}

} // namespace
