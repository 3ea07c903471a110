// The RegExp built-ins and the String methods that take a RegExp, run through scripts.
#include "js_builtin_cases.h"

namespace {

class JsBuiltinsRegExpTest : public JsEngineTest {};

// exec results as "match|captures...|index|lastIndex" (undefined captures print as "u").
const char kExecText[] =
    "function t(r, s) { var m = r.exec(s); if (m === null) return 'null|' + r.lastIndex;"
    " var out = []; for (var i = 0; i < m.length; i++) out.push(m[i] === undefined ? 'u' : m[i]);"
    " return out.join('|') + '|' + m.index + '|' + r.lastIndex; }";

TEST_F(JsBuiltinsRegExpTest, ExecGivesMatchArrays) {
    std::string prelude = kExecText;
    const js_script_case_t cases[] = {
        {"t(/(a)(b)?c/, 'xxacyy')", "ac|a|u|2|0"},
        {"t(/(a)(b)?c/g, 'xxacyy')", "ac|a|u|2|4"},
        {"var r = /o/g; r.exec('foo'); t(r, 'foo')", "o|2|3"},
        {"var r = /o/g; r.lastIndex = 3; t(r, 'foo')", "null|0"},
        {"var r = /o/; r.lastIndex = 2; t(r, 'foo')", "o|1|2"},
        {"t(/ABC/i, 'xabcx')", "abc|1|0"},
        {"t(/^b/m, 'a\\nb')", "b|2|0"},
        {"t(/^b/, 'a\\nb')", "null|0"},
        {"t(/(a)\\1/, 'xaa')", "aa|a|1|0"},
        {"t(/a(?=b)/, 'acab')", "a|2|0"},
        {"t(/a(?!b)/, 'abac')", "a|2|0"},
        {"t(/[\\d-]+/, 'x12-3y')", "12-3|1|0"},
        {"t(/[^\\s]+\\b/, '  word ')", "word|2|0"},
        {"t(/(\\w+)\\s(\\w+)/, 'John Smith')", "John Smith|John|Smith|0|0"},
        {"t(/(z)((a+)?(b+)?(c))*/, 'zaacbbbcac')", "zaacbbbcac|z|ac|a|u|c|0|0"},
        {"t(/a{2,3}/, 'aaaa')", "aaa|0|0"},
        {"t(/a+?/, 'aaa')", "a|0|0"},
    };
    for (const js_script_case_t &c : cases)
        EXPECT_EQ(js_run(prelude + c.script), c.expected) << c.script;
}

TEST_F(JsBuiltinsRegExpTest, ConstructorPrototypeAndRoutines) {
    js_expect_cases({
        {"var r = /a/; RegExp(r) === r && new RegExp(r) === r", "true"},
        {"RegExp(/a/, 'g')", "throws TypeError: Invalid argument of RegExp call."},
        {"new RegExp('').source + ' ' + new RegExp().source", "(?:) (?:)"},
        {"new RegExp('a', 'gg')", "throws SyntaxError: Invalid RegExp flags."},
        {"new RegExp('a', 'x')", "throws SyntaxError: Invalid RegExp flags."},
        {"/a/gim.toString() + new RegExp('b/c', 'mi')", "/a/gim/b/c/im"},
        {"var r = new RegExp('x', 'g'); [r.global, r.ignoreCase, r.multiline, r.lastIndex]",
         "true,false,false,0"},
        {"var m = RegExp.prototype.exec('x'); m.length + '|' + m[0] + '|' + m.index", "1||0"},
        {"RegExp.prototype.test.call({}, 'a')", "throws TypeError: Incomplete RegExp type"},
        {"/b/.test('abc') + ',' + /d/.test('abc')", "true,false"},
        {"var r = /a/; try { r.compile('('); } catch (e) {} r.test('a') + r.source", "truea"},
        {"var r = /a/; r.compile('B', 'i'); r.test('b') + r.source + r.ignoreCase", "trueBtrue"},
        {"var r = /a/g; r.compile(/c/m); r.source + r.global + r.multiline", "cfalsetrue"},
        {"/a/.compile(/c/, 'g')", "throws TypeError: Invalid argument of RegExp compile."},
    });
}

TEST_F(JsBuiltinsRegExpTest, InvalidPatternsThrowSyntaxErrors) {
    const char *patterns[] = {"(a", "a)", "[b", "*a", "a{2,1}", "\\\\"};
    for (const char *pattern : patterns) {
        std::string text = js_run(std::string("try { new RegExp('") + pattern +
                                  "'); 'compiled' } catch (e) { e.name }");
        EXPECT_EQ(text, "SyntaxError") << pattern;
    }
}

TEST_F(JsBuiltinsRegExpTest, StringMethodsWithRegExps) {
    js_expect_cases({
        {"'a1b22c'.replace(/(\\d+)/g, '[$1|$&]')", "a[1|1]b[22|22]c"},
        {"'abc'.replace(/b/, \"$`-$'\")", "aa-cc"},
        {"'abc'.replace(/b/, '$$')", "a$c"},
        {"'abcdefghijk'.replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)/, '$11-$10-$1')", "k-j-a"},
        {"'x-y'.replace(/(\\w)-(\\w)/, function (m, a, b, i, s) { return b + a + i + s; })",
         "yx0x-y"},
        {"'aaa'.replace(/a/g, 'b')", "bbb"},
        {"'aaa'.replace(/a/, 'b')", "baa"},
        {"'abc'.replace(/x*/g, '-')", "-a-b-c-"},
        {"'a,b;c'.split(/[,;]/)", "a,b,c"},
        {"'a1b2c'.split(/(\\d)/)", "a,1,b,2,c"},
        {"'abc'.split(/b/, 1)", "a"},
        {"''.split(/x/).length", "1"},
        {"'abc'.split(/(?:)/)", "a,b,c"},
        {"'xxAbc'.search(/a/i) + ',' + 'abc'.search(/z/)", "2,-1"},
        {"'ab1ab2'.match(/ab\\d/g)", "ab1,ab2"},
        {"var m = 'xab1'.match(/a(b)/); m + '|' + m.index", "ab,b|1"},
        {"'abc'.match(/z/g)", "null"},
    });
}

// exec, test, replace and split take their matches without going through a result array where
// they need none: what they give must be what the array would have given, lastIndex included.
TEST_F(JsBuiltinsRegExpTest, MatchesTakenWithoutAResultArray) {
    js_expect_cases({
        {"var r = /a/g; [r.test('aa'), r.lastIndex, r.test('aa'), r.lastIndex, r.test('aa'),"
         " r.lastIndex].join()",
         "true,1,true,2,false,0"},
        {"var r = /a/; r.lastIndex = 5; r.test('ba') + ',' + r.lastIndex", "true,5"},
        // A replacement function that matches other subjects itself.
        {"'a1b2'.replace(/(\\d)(x)?/g, function (m, d, x, i, s) {"
         " return /b/.test(s) + d + (x === undefined) + i; })",
         "atrue1true1btrue2true3"},
        {"'xx12:05yy'.replace(/(\\d\\d):(\\d\\d)/, '$2h$1')", "xx05h12yy"},
        {"JSON.stringify('a1b'.split(/(x)?\\d/))", "[\"a\",null,\"b\"]"},
        {"JSON.stringify('a1b22c'.split(/(\\d)(\\d)?/))",
         "[\"a\",\"1\",null,\"b\",\"2\",\"2\",\"c\"]"},
        {"JSON.stringify(' a , b ;c'.split(/\\s*[,;]\\s*/))", "[\" a\",\"b\",\"c\"]"},
        // Each split step searches S[q, len) as a subject of its own, where ^ matches at q.
        {"JSON.stringify('ab,c'.split(/,|^c/))", "[\"ab\",\"\",\"\"]"},
        {"JSON.stringify('x\u00e9y\u00e9z'.split(/\u00e9/))", "[\"x\",\"y\",\"z\"]"},
        // lastIndex is converted before the match, and its conversion may match another subject.
        {"var r = /b/g; r.lastIndex = {valueOf: function () { /x(y)/.exec('zzxy'); return 1; }};"
         " var m = r.exec('abcb'); [m.index, m[0], r.lastIndex, m.input, m.length].join()",
         "1,b,2,abcb,1"},
        // The result array's elements are its own: a setter on Array.prototype is not called.
        {"Object.defineProperty(Array.prototype, '0', {set: function () { throw 1; },"
         " configurable: true}); var m = /(a)/.exec('ba'); delete Array.prototype[0];"
         " m[0] + m[1] + m.index + Object.keys(m)",
         "aa10,1,index,input"},
        {"'caf\u00e9 CAF\u00c9'.match(/f\u00e9/gi).join()", "f\u00e9,F\u00c9"},
    });
}

// A hostile pattern or subject must end in an error the script can catch, never a crash.
TEST_F(JsBuiltinsRegExpTest, HostilePatternsAreCatchable) {
    js_expect_cases({
        {"var s = ''; for (var i = 0; i < 50000; i++) s += 'a';"
         " try { /(a)*/.test(s) } catch (e) { e.name }",
         "true"},
        // Every start index is tried: the subject stays short enough to keep the test quick.
        {"var s = ''; for (var i = 0; i < 2500; i++) s += 'ab';"
         " try { /(a|b)*c/.test(s) } catch (e) { e.name }",
         "false"},
        {"var p = ''; for (var i = 0; i < 10000; i++) p += '('; for (i = 0; i < 10000; i++)"
         " p += ')'; try { new RegExp(p); 'compiled' } catch (e) { e.name }",
         "RangeError"},
    });
}

} // namespace
