// The String built-ins through scripts: searching, slicing, case mapping, splitting and
// replacing.
#include "js_builtin_suite.h"

namespace {

// Checks the String methods from the script side: a row pairs a script with the text its final
// value must give, and scripts that provoke an error catch it and answer with its name, message or
// value. The suite declared here is parameterised, so a table has no effect until an
// INSTANTIATE_TEST_SUITE_P line hands it over, after which each row runs as a test of its own.
// Many rows join several results with separators, so an empty result shows as nothing between two
// marks.
JS_BUILTIN_SUITE(JsStringBuiltins)

const js_script_case_t kSearch[] = {
    {"'abc'.indexOf('', 2) + ',' + 'abc'.lastIndexOf('', 1) + ',' + 'abc'.lastIndexOf('c', NaN)",
     "2,1,2"},
    {"'abcabc'.indexOf('c', 3) + ',' + 'abcabc'.lastIndexOf('a', 2) + ',' + 'ab'.indexOf('abc')",
     "5,0,-1"},
    {"'abc'.indexOf('', 9) + ',' + 'abc'.indexOf('a', -5) + ',' + 'abc'.lastIndexOf('a', -1)",
     "3,0,0"},
    {"'abc'.charAt(NaN) + ',' + ''.charAt(0) + ',' + ''.charCodeAt(0) + ',' + 'abc'.charCodeAt(1)",
     "a,,NaN,98"},
    {"'abc'.charAt(3) + '|' + 'abc'.charAt(-1) + '|' + 'abc'.charCodeAt(Infinity)", "||NaN"},
    {"'a'.localeCompare('b') + ',' + 'b'.localeCompare('a') + ',' + 'a'.localeCompare('a')",
     "-1,1,0"},
};
// NaN means different things here: lastIndexOf('c', NaN) searches from the end and finds 2, while
// charAt(NaN) reads index 0. Positions outside the text are clamped, so indexOf('', 9) on three
// units answers 3 and lastIndexOf('a', -1) still tests index 0.
INSTANTIATE_TEST_SUITE_P(Search, JsStringBuiltins, ::testing::ValuesIn(kSearch));

// The three slicing methods differ on odd ranges. substring(2, 0) swaps its ends and gives "ab",
// slice(2, 1) gives an empty text, and slice(-3, -1) on six units counts from the end, taking 3 up
// to 5, "de". substr(-9, 2) clamps its start to 0.
const js_script_case_t kSlices[] = {
    // substr takes the integer part of its arguments (ES5.1 B.2.3).
    {"'abc'.substr(-1.5) + ',' + 'abc'.substr(1) + ',' + 'abc'.substr(1, 1) + ',' + "
     "'abc'.substr(-9, 2)",
     "c,bc,b,ab"},
    {"'abc'.substr(0, -1) + '|' + 'abc'.substr(5) + '|' + 'abc'.substr(NaN, NaN)", "||"},
    {"'abc'.substring(2, 0) + ',' + 'abc'.substring(-1, 9) + ',' + 'abc'.substring(NaN, 1)",
     "ab,abc,a"},
    {"'abcdef'.slice(-3, -1) + ',' + 'abc'.slice(2, 1) + ',' + 'abc'.slice(1)", "de,,bc"},
    {"'a'.concat(1, null, undefined) + ',' + String.prototype.concat.call(5, 6)",
     "a1nullundefined,56"},
    {"'  \\t hi \\n\\u00a0'.trim() + '|'", "hi|"},
};
// The '|' added after trim() makes a leftover trailing blank visible; the no-break space has to go
// as well.
INSTANTIATE_TEST_SUITE_P(Slices, JsStringBuiltins, ::testing::ValuesIn(kSlices));

const js_script_case_t kCase[] = {
    {"'\\u00df'.toUpperCase()", "SS"},
    {"'HeLLo \\u00c9'.toLowerCase() + 'hello'.toLocaleUpperCase()", "hello \u00e9HELLO"},
    {"'\\ud83d\\ude00'.toUpperCase().length", "2"},
};
// Doubled backslashes leave the escape to the script parser, while the single one in the expected
// text is resolved by the C++ compiler.
INSTANTIATE_TEST_SUITE_P(Case, JsStringBuiltins, ::testing::ValuesIn(kCase));

// An empty text splits into no parts by '' but into one empty part by 'x'. In replacements "$'"
// stands for the text after the match, so 'abc' becomes a + c + c; '$1' stays as written because a
// string pattern has no captures.
const js_script_case_t kSplitReplace[] = {
    {"'ab'.split('').join('|') + ',' + ''.split('').length + ',' + ''.split('x').length",
     "a|b,0,1"},
    {"'a,b,,c'.split(',').join('|') + ';' + 'a,b,c'.split(',', 2).join('|')", "a|b||c;a|b"},
    {"'abc'.split().length + ',' + 'abc'.split(undefined, 0).length + ',' + 'a--b'.split('--')",
     "1,0,a,b"},
    {"'aXbX'.split('X').length", "3"},
    {"'abc'.replace('b', \"$'\") + ',' + 'abc'.replace('b', '$1') + ',' + 'abc'.replace('b', '$$')",
     "acc,a$1c,a$c"},
    {"'abc'.replace('b', '[$&$`]') + ',' + 'abc'.replace('x', 'y') + ',' + 'aaa'.replace('a', 'b')",
     "a[ba]c,abc,baa"},
    {"'abc'.replace('b', function (m, i, s) { return '<' + m + i + s + '>'; })", "a<b1abc>c"},
};
// The RegExp forms of split, replace, match and search.
const js_script_case_t kRegExp[] = {
    {"'aaa'.replace(/a/g, '$&$&') + ',' + 'abc'.replace(/b/, \"$`$'\") + ',' + 'aXbX'.replace(/X/g,"
     " function () { return '-'; })",
     "aaaaaa,aacc,a-b-"},
    {"'x'.replace(/(x)/, '$01') + ',' + 'x'.replace(/(x)/, '$00') + ',' + 'x'.replace(/(x)/, "
     "'$10') +"
     " ',' + 'x'.replace(/(x)/, '$2')",
     "x,$00,x0,$2"},
    {"'abc'.replace(/(b)(z)?/, function (m, p1, p2, i, s) { return [m, p1, p2, i, s].join('.'); })",
     "ab.b..1.abcc"},
    {"'aaa'.replace(/x*/g, '-') + ',' + 'abcdefghijk'.replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)/,"
     " '$11$10$1')",
     "-a-a-a-,kja"},
    {"'abc'.split(/b*/).join('|') + ',' + 'a,b'.split(/(,)/, 1).join('|') + ',' +"
     " 'a1b2c'.split(/\\d/).join('|')",
     "a||c,a|,,a|b|c"},
    {"''.split(/x/).length + ',' + ''.split(/x*/).length + ',' + 'ab'.split(/(?=b)/).join('|')",
     "1,0,a|b"},
    {"'abcabc'.search(/c/) + ',' + 'abc'.search(/x/) + ',' + 'a.c'.search('.')", "2,-1,0"},
    {"'a1b2'.match(/\\d/g).join() + ',' + 'a1b2'.match(/\\d/).index + ',' + 'ab'.match(/x/g) + ',' "
     "+"
     " 'aa'.match(/a*?/g).length",
     "1,2,1,null,3"},
    {"var r = /a/g; r.lastIndex = 2; 'aXa'.replace(r, 'b') + r.lastIndex", "bXb0"},
};
INSTANTIATE_TEST_SUITE_P(RegExp, JsStringBuiltins, ::testing::ValuesIn(kRegExp));

INSTANTIATE_TEST_SUITE_P(SplitReplace, JsStringBuiltins, ::testing::ValuesIn(kSplitReplace));

// fromCharCode keeps 16 bits, so 65536 + 33 gives unit 33, '!'. toString refuses a 'this' that is
// no String, whereas charAt and slice convert it: 12345 at index 2 is '3'.
const js_script_case_t kConstructorAndErrors[] = {
    {"String.fromCharCode(72, 105, 65536 + 33) + String.fromCharCode().length", "Hi!0"},
    {"new String('q').toString() + String.prototype.valueOf.call('r')", "qr"},
    {"try { String.prototype.toString.call(1); } catch (e) { e.message }",
     "Argument 'this' is not a String or a String object."},
    {"try { String.prototype.trim.call(null); } catch (e) { e.name }", "TypeError"},
    {"try { 'a'.indexOf({toString: function () { throw 'x'; }}); } catch (e) { e }", "x"},
    {"String.prototype.split.length + ',' + String.prototype.replace.length + ',' +"
     " String.fromCharCode.length",
     "2,2,1"},
    {"String.prototype.charAt.call(12345, 2) + String.prototype.slice.call(true, 1)", "3rue"},
};
// Concatenation: a partial result that nothing else holds may grow in place, which must never
// change a string another holder sees, and must still give the canonical form of a text that
// is a built-in name or an index.
const js_script_case_t kConcatenation[] = {
    {"var a = 'ab' + 1; var b = a + 'x'; var c = a + 'y'; [a, b, c].join()", "ab1,ab1x,ab1y"},
    {"var parts = []; for (var i = 0; i < 3; i++) { var s = 'k' + i; parts.push(s); s += '!';"
     " parts.push(s); } parts.join()",
     "k0,k0!,k1,k1!,k2,k2!"},
    {"var o = {}; var k = 'n' + 1; o[k] = 1; var k2 = k + 'x'; o[k2] = 2;"
     " Object.keys(o).join() + o.n1 + o.n1x + o[k]",
     "n1,n1x121"},
    {"('le' + 'n' + 'gth') === 'length' && ({length: 5})['le' + 'n' + 'gth'] === 5", "true"},
    {"[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13][('' + 1) + 2]", "13"},
    {"function f(n) { var s = ''; for (var i = 0; i < n; i++) s += i + ','; return s; } f(12)",
     "0,1,2,3,4,5,6,7,8,9,10,11,"},
    {"var t = new Array(6554).join('0123456789'); var u = (t + 'xxxxxx') + 'yyyy';"
     " var v = ('<' + t) + '>'; [t.length, u.length, u.slice(-12), v.length, v.slice(-3)].join()",
     "65530,65540,89xxxxxxyyyy,65532,89>"},
};
// The last row crosses the 16-bit length limit: 6553 joins of ten digits make 65530 units, six
// more make 65536, and four more 65540.
INSTANTIATE_TEST_SUITE_P(Concatenation, JsStringBuiltins, ::testing::ValuesIn(kConcatenation));

// A 65535-unit string repeated past what the heap holds: a RangeError, never a fatal end.
const js_script_case_t kHostile[] = {
    {"var s = new Array(65536).join('x'); var t = s.concat(s), r;"
     " try { for (var i = 0; i < 10; i++) t = t.concat(t); } catch (e) { r = e.name; } r + "
     "t.length",
     "RangeError131070"},
    {"var s = new Array(65536).join('\u4e2d'); try { [s, s].join(''); } catch (e) { e.name + ': ' +"
     " e.message }",
     "RangeError: Invalid string length."},
    {"var s = new Array(65536).join('x'); s.toUpperCase().length + s.replace('x', 'yy').length",
     "131071"},
};
// In the first row t stays at 131070 because the assignment does not happen when concat throws.
// The last row adds 65535 and 65536, as the replacement makes the text one unit longer.
INSTANTIATE_TEST_SUITE_P(Hostile, JsStringBuiltins, ::testing::ValuesIn(kHostile));

INSTANTIATE_TEST_SUITE_P(ConstructorAndErrors, JsStringBuiltins,
                         ::testing::ValuesIn(kConstructorAndErrors));

} // namespace
