// JSON.parse and JSON.stringify through scripts: the grammar, escapes, reviver, replacer,
// gap, the cycle check and hostile nesting; and the engine's JSON helpers.
#include "js_builtin_suite.h"

#include "js/engine/ecma_builtin_json.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"

#include <cstring>

namespace {

// Checks JSON from two sides: scripts that call JSON.parse and JSON.stringify, and C++ calls to
// the engine's helpers. The tables pair a script with its expected text, JsJsonRejects feeds
// malformed texts to one shared script, and JsJsonHelpers parses a text and turns the value back
// into a string.
JS_BUILTIN_SUITE(JsJsonBuiltins)

// Each text parses to the shown value (through stringify), or throws.
const js_script_case_t kParse[] = {
    {"JSON.parse(' 1 ')", "1"},
    {"1 / JSON.parse('-0')", "-Infinity"},
    {"JSON.stringify(JSON.parse('[1,[2,{\"a\":null,\"b\":true}],\"s\",-1.5e3]'))",
     "[1,[2,{\"a\":null,\"b\":true}],\"s\",-1500]"},
    {"JSON.stringify(JSON.parse('{\"a\":1,\"a\":2}')) + JSON.stringify(JSON.parse(' [ ] '))"
     " + JSON.stringify(JSON.parse('{}'))",
     "{\"a\":2}[]{}"},
    {"JSON.parse('\"\\\\u0041\\\\n\\\\/\"')", "A\n/"},
    {"JSON.parse('\"\\\\ud83d\\\\ude00\"').length", "2"},
};
// Escapes pass through C++, then the script, then JSON, so four backslashes here leave one for the
// JSON parser. Dividing by the parsed -0 shows that its sign is kept, since 0 would give Infinity.
// Of two equal keys the later value wins.
INSTANTIATE_TEST_SUITE_P(Parse, JsJsonBuiltins, ::testing::ValuesIn(kParse));

// The parameter is a script string literal with its own quotes, not the bare JSON text.
class JsJsonRejects : public JsEngineTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(JsJsonRejects, ThrowsSyntaxError) {
    // If the parse succeeds the script ends in 'parsed', so a text accepted by mistake fails the
    // comparison instead of passing silently.
    std::string source = std::string("try { JSON.parse(") + GetParam() +
                         "); 'parsed' } catch (e) { e.name + ': ' + e.message }";
    EXPECT_EQ(js_run(source), "SyntaxError: JSON string parse error.") << GetParam();
}

// The script turns the \n in the "a b" case into a real line break, which a JSON string may not
// contain raw. The empty text is refused too, as is anything left after a complete value, such as
// the second bracket of '[1]]'.
INSTANTIATE_TEST_SUITE_P(Grammar, JsJsonRejects,
                         ::testing::Values("'01'", "'1.'", "'.5'", "'-.5'", "'-'", "'+1'", "'1e'",
                                           "'[1,]'", "'{,}'", "'truex'", "'\"a\\nb\"'",
                                           "'\"\\\\q\"'", "'[1 2]'", "'{\"a\" 1}'", "''",
                                           "'{\"a\":1,}'", "'\"\\\\u12\"'", "'nul'", "'[1]]'",
                                           "'{1:2}'", "'\"abc'", "'\\'a\\''"));

// A gap is limited to 10 characters: 20 gives 10 spaces a level, so "b" at level three stands 30
// in, and '12345678901234' is cut to '1234567890', which the element 1 follows. In a replacer
// array a repeated name counts once, 7 means the key "7" and {} is ignored. The cycle check looks
// only at the objects now open, so [s, s] passes.
const js_script_case_t kStringify[] = {
    {"JSON.stringify('\\u007f\\u001f\"\\\\\\n\\b\\u00e9')",
     "\"\\u007f\\u001f\\\"\\\\\\n\\b\u00e9\""},
    {"JSON.stringify({a: [1, {b: 2}]}, null, 20)",
     "{\n          \"a\": [\n                    1,\n                    {\n"
     "                              \"b\": 2\n                    }\n          ]\n}"},
    {"JSON.stringify([1, 2], null, 0) + JSON.stringify({a: 1}, null, '') +"
     " JSON.stringify({a: []}, null, '--')",
     "[1,2]{\"a\":1}{\n--\"a\": []\n}"},
    {"JSON.stringify([1], null, new Number(2)) + JSON.stringify([1], null, '12345678901234')",
     "[\n  1\n][\n12345678901\n]"},
    {"[JSON.stringify(function () {}), JSON.stringify(undefined), JSON.stringify([undefined]),"
     " JSON.stringify(NaN), JSON.stringify(-Infinity)].join()",
     ",,[null],null,null"},
    {"JSON.stringify({a: undefined, b: function () {}, c: 1, d: -0, e: 1e21})",
     "{\"c\":1,\"d\":0,\"e\":1e+21}"},
    {"JSON.stringify([new String('s'), new Number(3), new Boolean(true), null])",
     "[\"s\",3,true,null]"},
    {"JSON.stringify({toJSON: function (k) { return 'J' + k; }}) +"
     " JSON.stringify({x: {toJSON: function (k) { return k; }}})",
     "\"J\"{\"x\":\"x\"}"},
    {"JSON.stringify({a: 1, b: 2, c: 3}, ['c', 'a', 'a', 7, {}]) + JSON.stringify({a: 1, 7: 2}, "
     "[7])",
     "{\"c\":3,\"a\":1}{\"7\":2}"},
    // A replacer array that gives no names leaves every property in.
    {"JSON.stringify({a: 1, b: 2}, []) + JSON.stringify({a: 1}, [true])",
     "{\"a\":1,\"b\":2}{\"a\":1}"},
    {"JSON.stringify({a: 1, b: [1, 2]}, function (k, v) { return typeof v === 'number' ? v * 10 : "
     "v; })",
     "{\"a\":10,\"b\":[10,20]}"},
    {"JSON.stringify({a: 1, b: 2}, function (k, v) { return k === 'a' ? undefined : v; })",
     "{\"b\":2}"},
    {"var o = {}; o.self = o; try { JSON.stringify(o); } catch (e) { e.name + ': ' + e.message }",
     "TypeError: The structure is cyclical."},
    {"var a = [1]; a.push([a]); try { JSON.stringify(a); } catch (e) { e.message }",
     "The structure is cyclical."},
    {"var s = {}; JSON.stringify([s, s])", "[{},{}]"},
    {"try { JSON.stringify({get a() { throw 'g'; }}); } catch (e) { e }", "g"},
    {"JSON.parse.length + ',' + JSON.stringify.length", "2,3"},
};
INSTANTIATE_TEST_SUITE_P(Stringify, JsJsonBuiltins, ::testing::ValuesIn(kStringify));

// The reviver sees inner values before the objects that hold them and ends with the root under an
// empty key, hence 'y|x|'. Returning undefined deletes the element but leaves the length, so index
// 1 becomes a hole. The 20000 brackets are never closed, yet the depth limit is met before the end
// of the text, so the error is a RangeError.
const js_script_case_t kReviverAndNesting[] = {
    {"JSON.stringify(JSON.parse('{\"a\":[1,2,{\"b\":3}]}', function (k, v) {"
     " return typeof v === 'number' ? v + 1 : v; }))",
     "{\"a\":[2,3,{\"b\":4}]}"},
    {"var a = JSON.parse('[1,2,3]', function (k, v) { return k === '1' ? undefined : v; });"
     " a.length + ',' + (1 in a)",
     "3,false"},
    {"var keys = []; JSON.parse('{\"x\":{\"y\":1}}', function (k, v) { keys.push(k); return v; });"
     " keys.join('|')",
     "y|x|"},
    {"try { JSON.parse('[1]', function () { throw 'r'; }); } catch (e) { e }", "r"},
    {"var t = ''; for (var i = 0; i < 20000; i++) t += '['; try { JSON.parse(t); } catch (e) { "
     "e.name }",
     "RangeError"},
    {"var d = []; for (var i = 0; i < 3000; i++) d = [d]; try { JSON.stringify(d); } catch (e) { "
     "e.name }",
     "RangeError"},
    {"var o = {}; for (var i = 0; i < 3000; i++) o = {o: o}; try { JSON.stringify(o); } catch (e) "
     "{ e.name }",
     "RangeError"},
};
INSTANTIATE_TEST_SUITE_P(ReviverAndNesting, JsJsonBuiltins,
                         ::testing::ValuesIn(kReviverAndNesting));

// Comparing two stringify results avoids comparing objects, which would differ by identity. A lone
// surrogate must come back unchanged.
const js_script_case_t kRoundTrips[] = {
    {"var v = {s: 'q\"\\\\\\u0001\\u2028', n: [0, -1.5, 1e-7, 123456789012], b: [true, false, "
     "null],"
     " o: {}}; JSON.stringify(JSON.parse(JSON.stringify(v))) === JSON.stringify(v)",
     "true"},
    {"JSON.parse(JSON.stringify('\\ud800x')) === '\\ud800x'", "true"},
};
INSTANTIATE_TEST_SUITE_P(RoundTrips, JsJsonBuiltins, ::testing::ValuesIn(kRoundTrips));

class JsJsonHelpers : public JsEngineTest {};

// The engine's helpers: parse without a reviver (undefined for bad text), stringify without
// replacer or gap.
TEST_F(JsJsonHelpers, ParseAndStringify) {
    const char good[] = "{\"k\": [1, \"two\"]}";
    // strlen leaves out the terminating zero, which is not part of the JSON text.
    ecma_value_t v = ecma_builtin_json_parse_helper((const lit_utf8_byte_t *)good, strlen(good));
    ASSERT_TRUE(ecma_is_value_object(v));
    ecma_value_t s = ecma_builtin_json_stringify_helper(v);
    ASSERT_TRUE(ecma_is_value_string(s));
    lit_utf8_byte_t buf[64];
    lit_utf8_size_t n =
        ecma_string_copy_to_utf8_buffer(ecma_get_string_from_value(s), buf, sizeof(buf));
    // The string is built from the returned size, so the buffer needs no terminator; the text
    // takes 15 of its 64 bytes.
    EXPECT_EQ(std::string((const char *)buf, n), "{\"k\":[1,\"two\"]}");
    // The test owns both results and frees them before TearDown cleans up the engine.
    ecma_free_value(s);
    ecma_free_value(v);

    const char bad[] = "{\"k\": }";
    EXPECT_TRUE(ecma_is_value_undefined(
        ecma_builtin_json_parse_helper((const lit_utf8_byte_t *)bad, strlen(bad))));
    // undefined has no JSON text, so the helper gives undefined, as JSON.stringify does in a
    // script.
    EXPECT_TRUE(ecma_is_value_undefined(ecma_builtin_json_stringify_helper(ECMA_VALUE_UNDEFINED)));
    // A failed parse leaves no exception behind: the next script runs normally.
    EXPECT_EQ(js_run("1 + 1"), "2");
}

} // namespace
