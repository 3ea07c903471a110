// The interpreter runs scripts through the public interface: every statement and expression
// kind, functions and closures, objects and accessors, exceptions, eval and with.
#include "js_script_helpers.h"

#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_globals.h"
#include "js/engine/qmem_heap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ScriptCase {
    const char *source;
    const char *expected;
};

// A case is named by its script, so that a test's name says what it runs.
void PrintTo(const ScriptCase &c, std::ostream *os) {
    *os << c.source;
}

class JsVmTest : public JsEngineTest, public ::testing::WithParamInterface<ScriptCase> {
  protected:
    void SetUp() override {
        JsEngineTest::SetUp();
        js_define_array_text();
    }
};

TEST_P(JsVmTest, CompletionValue) {
    EXPECT_EQ(js_run(GetParam().source), GetParam().expected) << GetParam().source;
}

// Expressions: arithmetic with the integer fast paths and their edges, strings, comparisons,
// bitwise operators, conversions and the unary operators.
const ScriptCase kExpressions[] = {
    {"1 + 2 * 3 - 4 / 2", "5"},
    {"'1' + 2", "12"},
    {"var e = ''; ['a' + -5, -5 + 'a', 'x' + 'y', e + 0, 0 + e, 'n' + 1.5, e + e, '1' + '2' + 3]",
     "a-5,-5a,xy,0,0,n1.5,,123"},
    {"1 + {valueOf: function () { return 41; }}", "42"},
    {"1 / (0 * -5)", "-Infinity"},
    {"1 / (-7 % 7)", "-Infinity"},
    {"[3 * 4, 7 % 3, -7 % 3, 7.5 % 2]", "12,1,-1,1.5"},
    // Integral operands up to 2^63 take an integer remainder; the results must match fmod's.
    {"[(1103515245 * 2147483647 + 12345) % 2147483648, (Math.pow(2, 62) + 1024) % 1000,"
     " -(Math.pow(2, 62) + 1024) % 1000, 1 / (-Math.pow(2, 60) % 2), 5 % -3,"
     " 2147483648 % -2147483647, -Math.pow(2, 63) % 3, 1e300 % 7]",
     "1043980800,928,-928,-Infinity,2,1,-2,1"},
    // Two strings compare by code units at once; a string and a number as numbers.
    {"['b' < 'a', 'a' < 'b', 'a' < 'ab', '\\u00e9' > 'z', 'A' < 'a', '10' < '9', '10' < 9,"
     " 'b' >= 'b', 'a' <= 'B', ({toString: function () { return 'b'; }}) > 'a'].join()",
     "false,true,true,true,true,true,false,true,false,true"},
    // The same on strings read from properties, direct and in blocks, concatenated and with a
    // pair of surrogates, which sorts below a unit above them.
    {"var o = {a: 'ab', b: 'b', c: '\\u00e9', d: '10', e: '9', f: '\\ud83d\\ude00', g: '\\uffff',"
     " h: 'length', k: 'lengthy'}; [o.a < o.b, o.b > o.a, o.a <= o.a, o.a >= o.a, o.b >= o.c,"
     " o.d < o.e, o.c > o.d, o.a + o.b < o.b, o.f < o.g, o.g <= o.f, o.h < o.k, o.k > o.h + 'x',"
     " o.a < o.a].join()",
     "true,true,true,true,false,true,true,true,true,false,true,true,false"},
    {"134217727 + 1", "134217728"},
    {"var i = 134217727; i++; i", "134217728"},
    {"var d = -134217728; d--; d", "-134217729"},
    {"1 / -0", "-Infinity"},
    {"var z = 0; 1 / -z", "-Infinity"},
    {"11585 * 11585 + ',' + 11586 * 11586 + ',' + 100000 * 100000",
     "134212225,134235396,10000000000"},
    {"[5 & 3, 5 | 3, 5 ^ 3, ~5, 1 << 31, -8 >> 1, -8 >>> 28]", "1,7,6,-6,-2147483648,-4,15"},
    {"[1.5 | 0, '7' & 3, ~'x']", "1,3,-1"},
    // The same edges on function locals and constants, which take the direct paths.
    {"(function () { var i = 134217727, j = -134217728; i++; j--; ++i; --j; return [i, j]; })()",
     "134217729,-134217730"},
    {"(function (a, b) { return [a + b, a - b, -a - b, b + 0.5]; })(134217727, 1)",
     "134217728,134217726,-134217728,1.5"},
    {"(function (a, b) { return [a < b, a <= b, a > b, a >= b, a == b, a === b, a != b,"
     " a !== b, a & b, a | b].join(); })(5, 5) + ';' +"
     "(function (a, b) { return [a < b, a > b, a == b, a & b, a | b, 3 < b, a >= 7].join(); })"
     "(-1, 2)",
     "false,true,false,true,true,true,false,false,5,5;true,false,false,2,-1,false,false"},
    {"(function (a, b) { return [a < b, a == b, a + b]; })('10', 9)", "false,false,109"},
    {"[true, false, 0, 'a', null, {}].map(function (x) { if (x) return 1; return 2; }).join('')",
     "122121"},
    {"(function (s) { for (var i = 0; i < 4; i++) s = s + 0.25; return s; })(1)", "2"},
    {"(function () { try { return missing + 1; } catch (e) { return e.name; } })()",
     "ReferenceError"},
    {"(function () { var x = 1; x = x + 'a'; x = x + 2; return x; })()", "1a2"},
    {"[1 < 2, 2 <= 2, 3 > 4, 'a' < 'b', 'b' >= 'a', NaN < 1, 1 < undefined]",
     "true,true,false,true,true,false,false"},
    {"[1 == '1', null == undefined, 0 == '', 1 === '1', NaN == NaN, 'a' != 'a']",
     "true,true,true,false,false,false"},
    {"[typeof 1, typeof 'a', typeof null, typeof undefined, typeof {}, typeof function () {}, "
     "typeof undeclared]",
     "number,string,object,undefined,object,function,undefined"},
    {"[+'3', -'3', !0, !'a', void 1]", "3,-3,true,false,"},
    {"var x = 5; x += 2; x -= 1; x *= 3; x /= 2; x %= 5; x <<= 2; x >>= 1; x", "8"},
    {"var o = {a: 1}; o.a += 5; o['a'] *= 2; o.a", "12"},
    {"var a = 1, b = (a++, a++, a); [a, b]", "3,3"},
    {"var c = 0; var r = c || 'x'; var s = c && 'y'; [r, s]", "x,0"},
    {"true ? 'yes' : 'no'", "yes"},
    {"'b' in {b: 1}", "true"},
    {"function F() {} new F() instanceof F", "true"},
    {"var t = `a${1 + 1}b${'c'}`; t", "a2bc"},
    {"0.1 + 0.2", "0.30000000000000004"},
};
INSTANTIATE_TEST_SUITE_P(Expressions, JsVmTest, ::testing::ValuesIn(kExpressions));

// Bitwise operators, shifts and remainders on locals, constants and global variables, with
// integers direct and in blocks, and operands the conversions must treat as ToInt32 does.
const ScriptCase kBitwiseOperands[] = {
    {"(function (a, b, c) { return [a & b, a | c, a ^ b, a >>> 14, a >> 27, a << 4, b >>> 0,"
     " c >>> 1, c >> 1, c << 1, ~a]; })(0xfffffff, 0x8000001, -5)",
     "134217729,-1,134217726,16383,1,-16,134217729,2147483645,-3,-10,-268435456"},
    {"(function (x, y) { return [x | 0, x >>> 0, y | 0, y >>> 0, (x * 2) | 0, 1 << 31, 1 << 32,"
     " 1 << 33, -1 >>> 0, 5 >> -1, 7 << 1.5]; })(4294967297.5, -1.5)",
     "1,1,-1,4294967295,3,-2147483648,1,2,4294967295,0,14"},
    {"(function (n) { return [n & 1, n | 0, n >>> 0, Infinity | 0, -Infinity >>> 0,"
     " 1e21 | 0, -0 | 0]; })(NaN)",
     "0,0,0,0,0,-559939584,0"},
    {"(function (a, b) { return [a % b, -a % b, a % -b, 1 / (-8 % b), 7.5 % b, a % 0,"
     " 2147483648 % b]; })(7, 4)",
     "3,-3,3,-Infinity,3.5,NaN,0"},
    {"var M = 0xfffffff, H = 14, L = 0x3fff; function f(x) { var lo = x & L, hi = x >>> H;"
     " return [lo, hi, (hi << H | lo) === (x & M), x & M, M >>> H, (M & L) << H]; }"
     " f(0x1234567) + ';' + f(0x7654321) + ';' + f(-1)",
     "1383,1165,true,19088743,16383,268419072;"
     "801,7573,true,124076833,16383,268419072;"
     "16383,262143,false,268435455,16383,268419072"},
    // Globals that are strings, accessors or missing take the general path's conversions.
    {"var s = '12', t = 'x'; Object.defineProperty(this, 'g', {get: function () { return 6; }});"
     " function f() { return [s & 4, s >>> 1, t | 0, g << 1, g % 4]; } f()",
     "4,6,0,12,2"},
    {"function f() { try { return nothere & 1; } catch (e) { return e.name; } } f()",
     "ReferenceError"},
    {"var w = 5; function f() { with ({w: 9}) return w & 15; } f() + ',' + (w & 15)", "9,5"},
};
INSTANTIATE_TEST_SUITE_P(BitwiseOperands, JsVmTest, ::testing::ValuesIn(kBitwiseOperands));

// Operators and property accesses the interpreter runs on its short paths: numbers in
// blocks, -0 and NaN, identity comparisons, constant-name reads and writes on this, on a
// register and on the stack, with getters, setters and errors.
const ScriptCase kShortPaths[] = {
    {"var a = 0.5, b = 0.25; [a + b, a - b, a * b, a / b, a < b, a >= b, a == 0.5, a === b].join()",
     "0.75,0.25,0.125,2,false,true,true,false"},
    {"var z = 0, n = -5; 1 / (z * n)", "-Infinity"},
    {"var x = NaN; [x == x, x === x, x != x, x !== x, x < 1, x >= 1].join()",
     "false,false,true,true,false,false"},
    {"var a = 1.5; var b = a * 2; typeof b + b", "number3"},
    {"var m = 65536; m * m * m", "281474976710656"},
    {"var q = 7; q / 2", "3.5"},
    {"var o = {}, p = {}; [o === o, o === p, o !== p, null === undefined, null !== null,"
     " 1 === 1.0].join()",
     "true,false,true,false,false,true"},
    {"var s = 'a'; [s === 'a', s + 1 === 'a1'].join()", "true,true"},
    {"var o = {get g() { throw new Error('boom'); }}; try { o.g } catch (e) { e.message }", "boom"},
    {"try { var u; u.x } catch (e) { e.name }", "TypeError"},
    {"'use strict'; var o = Object.freeze({a: 1}); try { o.a = 2; 'no' } catch (e) { e.name }",
     "TypeError"},
    {"var o = Object.freeze({a: 1}); o.a = 2; o.a", "1"},
    {"function C() { this.v = 1; } C.prototype = {set v(x) { this.w = x * 2; }};"
     " var c = new C(); '' + c.w + c.hasOwnProperty('v')",
     "2false"},
    {"var o = {n: 3, f: function () { return this.n; }}; o.f() + o['f']()", "6"},
    {"var o = {get g() { throw 1; }}; var c = 0;"
     " for (var j = 0; j < 5; j++) { try { c += o.g; } catch (e) { c++; } } c",
     "5"},
    // A number result may take the block of an operand released with it: the variables,
    // properties and constants it was read from keep their values, in chains of operations
    // on registers, constants, properties and intermediate results.
    {"(function () { var a = 1.5, b = 2.25, o = {x: 0.5, y: -3.75};"
     " var c = a + b, d = c * a - o.x, e = (a - b) / (c + o.y), f = o.x * o.x + o.y * 0.5;"
     " var g = a * 2.5 + (b - 0.75) * (o.x + 1.25), h = 0.1 + 0.2, k = (o.x + a) * b, s = 0;"
     " for (var i = 0; i < 3; i++) s = s + o.y * 0.5;"
     " return [a, b, o.x, o.y, c, d, e, f, g, h, k, s, a + b === c, 1.5 + 1.5].join(); })()",
     "1.5,2.25,0.5,-3.75,3.75,5.125,-Infinity,-1.625,6.375,0.30000000000000004,4.5,-5.625,true,"
     "3"},
    // Conditions on every kind of value, in branches, logical operators and loops.
    {"(function () { var r = '', vals = [{}, null, undefined, 0, 7, -0, NaN, 0.5, '', 'a', true,"
     " false, [], function () {}];"
     " for (var i = 0; i < vals.length; i++) { var v = vals[i]; if (v) r += 'T'; else r += 'F';"
     " r += v ? 1 : 0; r += !v ? 'n' : 'y'; r += (v && 'A') ? '+' : '-'; r += (v || 0) ? '|' : "
     "'.'; }"
     " var n = 0, o = {next: {next: {next: null}}}; while (o) { n++; o = o.next; } return r + n; "
     "})()",
     "T1y+|F0n-.F0n-.F0n-.T1y+|F0n-.F0n-.T1y+|F0n-.T1y+|T1y+|F0n-.T1y+|T1y+|3"},
    // A stored value is the property's own: numbers and strings stored from variables,
    // arguments and results keep their values when the source changes, on new and on
    // existing properties.
    {"function V(x, s) { this.x = x; this.y = x; this.s = s; x = 9.5; this.z = x; s = 'q'; }"
     " var t = 'a' + 'b', v = new V(1.5, t); v.x = v.x + 0.25; var w = 0.5; v.y = w; w = w * 3;"
     " v.y = v.y - 0.125; t = null; [v.x, v.y, v.z, v.s, w].join()",
     "1.75,0.375,9.5,ab,1.5"},
    // A new property passes prototypes that lack the name, built-ins included, but not a
    // read-only or accessor property met on the way, lazy built-in ones included.
    {"'use strict'; var o = Object.create(Math); try { o.PI = 3; 'no' } catch (e) {"
     " e.name + (o.PI === Math.PI) + o.hasOwnProperty('PI') }",
     "TypeErrortruefalse"},
    {"var o = Object.create(Math); o.E = 1; o.max = 2; [o.hasOwnProperty('E'), o.max].join()",
     "false,2"},
    {"Object.defineProperty(Object.prototype, 'zq', {value: 1, configurable: true});"
     " Object.defineProperty(Object.prototype, 'sq', {set: function (v) { this.got = v; },"
     " configurable: true}); function C() { this.zq = 2; this.sq = 4; } var c = new C();"
     " delete Object.prototype.zq; delete Object.prototype.sq;"
     " [c.hasOwnProperty('zq'), c.got, c.hasOwnProperty('sq')].join()",
     "false,4,false"},
    // A new object's prototype is the constructor's prototype as it is at each construction,
    // the plain object prototype when that is no object.
    {"function F() {} var a = new F(); F.prototype = {k: 1}; var b = new F(); F.prototype = 3;"
     " var c = new F(); [a.k, b.k, Object.getPrototypeOf(c) === Object.prototype,"
     " Object.getPrototypeOf(a) === Object.getPrototypeOf(new (function () {})())].join()",
     ",1,true,false"},
    // Reads and writes under computed names in locals: indexes of arrays, objects, strings,
    // typed arrays and arguments, names that need a conversion, getters and setters, and
    // refused writes.
    {"(function (a, o, s, t) { var r = [], k = 'b', big = 70000, neg = -1, f = 1.5;"
     " for (var i = 0; i < 3; i++) r.push(a[i] + o[k] + s[i] + t[i]);"
     " a[big] = 'B'; a[neg] = 'N'; a[f] = 'F'; o[i] = 'I';"
     " r.push(a[big], a[neg], a[f], a.length, o[3], o['3'], s[9], t[7], a[-0]);"
     " return r.join(); })([1, 2, 3], {b: 10}, 'xyz', new Uint8Array([4, 5, 6]))",
     "11x4,12y5,13z6,B,N,F,70001,I,I,,,1"},
    {"(function () { var o = {get g() { return this.v * 2; }, set s(x) { this.v = x; }},"
     " n = 's', m = 'g'; o[n] = 21; return o[m]; })()",
     "42"},
    {"(function (x) { var i = 0; arguments[i] = 5; return x + arguments[i]; })(1)", "10"},
    {"(function () { 'use strict'; var o = Object.freeze([1]), i = 0; try { o[i] = 2; }"
     " catch (e) { return e.name + o[i]; } })()",
     "TypeError1"},
    {"(function () { var o = Object.freeze([1]), i = 0; o[i] = 2; return o[i]; })()", "1"},
    {"(function () { var a = []; for (var i = 0; i < 5; i++) a[i] = i * 1.5; a[a.length] = 'e';"
     " return a.join() + a.length; })()",
     "0,1.5,3,4.5,6,e6"},
    // Counters whose old or new value is used, at the ends of the direct range.
    {"(function () { var i = 134217726, j = -134217727, a = [];"
     " a.push(i++, i++, i, ++i, j--, j--, j, --j); var n = 3, c = 0; while (--n >= 0) c++;"
     " return a.join() + ',' + c + ',' + n; })()",
     "134217726,134217727,134217728,134217729,-134217727,-134217728,-134217729,-134217730,3,-1"},
    // Literal pushes of locals, constants, this and globals, and loops on every condition.
    {"var g = 'G'; (function () { var x = 1.25, y = 'y'; return [x, y, g, 2, x, 'c', this === "
     "undefined ? 'u' : typeof this, null, true, false, undefined, -3, 0, 200].join(); })()",
     "1.25,y,G,2,1.25,c,object,,true,false,,-3,0,200"},
    {"(function () { var n = 0, s = 'ab', d = 2.5, o = {}; do { n++; } while (n < 3 && s);"
     " while (d) d = d > 1 ? d - 1 : 0; for (var k = 5; k; k--) n += k > 2 ? 1 : 0;"
     " var t = 0; for (;;) { if (++t > 4) break; } return [n, d, !o, !0, !'', !s, !NaN, t]; })()",
     "6,0,false,true,true,false,true,5"},
    // Global code's variables: counters, stores and loop conditions on the global object's
    // properties, read-only and accessor globals, and a getter that reassigns the variables
    // its read came from.
    {"var n = 0, t = 0, s = 'x'; for (var i = 0; i < 5; i++) { n++; t = t + i; } ++n; n--;"
     " var m = 134217727; m++; var r = [n, t, i, m, s];"
     " Object.defineProperty(this, 'acc', {get: function () { return 3; }, set: function (v) {"
     " r.push('set' + v); }, configurable: true}); acc = 7; acc++; r.push(acc);"
     " NaN = 1; Infinity++; r.push(NaN, Infinity); r.join()",
     "5,10,5,134217728,x,set7,set4,3,NaN,Infinity"},
    {"'use strict'; var r = ''; try { NaN = 1; } catch (e) { r += e.name; }"
     " try { undeclaredVar++; } catch (e) { r += e.name; } r",
     "TypeErrorReferenceError"},
    {"var o = {get a() { o = null; k = 'b'; return 1; }, b: 2}, k = 'a', v = o[k];"
     " var w = {b: 5}[k]; [v, o, k, w].join()",
     "1,,b,5"},
    {"var o = {x: 1, y: 2, z: 3}, seen = '', sum = 0; for (var k in o) { seen += k; sum += o[k]; }"
     " seen + sum",
     "xyz6"},
};
INSTANTIATE_TEST_SUITE_P(ShortPaths, JsVmTest, ::testing::ValuesIn(kShortPaths));

// Statements and control flow.
const ScriptCase kStatements[] = {
    {"var s = 0; for (var i = 0; i < 10; i++) s += i; s", "45"},
    {"var n = 0; while (n < 5) n++; n", "5"},
    {"var n = 0; do { n += 2 } while (n < 7); n", "8"},
    {"var r = ''; for (var i = 0; i < 5; i++) { if (i == 1) continue; if (i == 4) break; r += i; } "
     "r",
     "023"},
    {"var r = ''; outer: for (var i = 0; i < 3; i++) for (var j = 0; j < 3; j++) { "
     "if (j == 1) continue outer; if (i == 2) break outer; r += i + '' + j + ' '; } r",
     "00 10 "},
    {"function f(x) { switch (x) { case 1: return 'one'; case 'a': return 'A'; default: "
     "return 'd'; case 2: return 'two'; } } [f(1), f('a'), f(2), f(3)]",
     "one,A,two,d"},
    {"var r = ''; switch (2) { case 1: r += 1; case 2: r += 2; case 3: r += 3; break; case 4: "
     "r += 4; } r",
     "23"},
    {"if (0) 'a'; else 'b'", "b"},
    {"var o = {a: 1, b: 2}; var k = ''; for (var p in o) k += p; k", "ab"},
    {"var r = 0; for (var p in null) r++; for (var q in undefined) r++; r", "0"},
    {"var o = {a: 1, b: 2, c: 3}; var k = ''; for (var p in o) { k += p; delete o.c; } k", "ab"},
    {"function P() { this.own = 1; } P.prototype.inh = 2; var k = ''; for (var p in new P()) "
     "k += p; k",
     "owninh"},
    {"var k = ''; for (var i in [7, 8, 9]) k += i; k", "012"},
    {"var o = {x: 1}; with (o) { x = 2; var y = x + 1; } [o.x, y]", "2,3"},
    {"x = 1; x", "1"},
    {"var a; a", "undefined"},
    {";;", "undefined"},
};
INSTANTIATE_TEST_SUITE_P(Statements, JsVmTest, ::testing::ValuesIn(kStatements));

// Functions, closures, this, arguments objects, bound functions and constructors.
const ScriptCase kFunctions[] = {
    {"function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } fib(20)", "6765"},
    {"function mk() { var c = 0; return function () { return ++c; }; } var a = mk(), b = mk(); "
     "a(); a(); b(); [a(), b()]",
     "3,2"},
    {"var fs = []; for (var i = 0; i < 3; i++) fs.push = 0; (function () { return typeof "
     "hoisted; function hoisted() {} })()",
     "function"},
    {"var g = function h(n) { return n ? h(n - 1) + 1 : 0; }; [g(3), typeof h]", "3,undefined"},
    // typeof of an undeclared name as a call's argument, where the callee and the name merge
    // into one push.
    {"function id(x) { return x; } [id(typeof nowhere), id(typeof nowhere, typeof id), "
     "Math.max.call(Math, typeof nowhere) !== 1]",
     "undefined,undefined,true"},
    {"function f() { return this; } f() === this", "true"},
    {"'use strict'; function f() { return this; } f()", "undefined"},
    {"var o = {v: 3, m: function () { return this.v; }}; o.m()", "3"},
    {"function f(a, b) { return arguments.length + ':' + arguments[1]; } f(1, 2, 3)", "3:2"},
    {"function f() { return arguments.callee === f; } f()", "true"},
    // Mapped arguments: indices given to the call follow the parameters both ways.
    {"function f(a) { arguments[0] = 2; return a; } f(1)", "2"},
    {"function f(a) { a = 3; return arguments[0]; } f(1)", "3"},
    {"function f(a) { delete arguments[0]; arguments[0] = 4; return a; } f(1)", "1"},
    {"function f(a) { arguments[0] = 2; return a; } f()", "undefined"},
    {"function f(a, b) { b = 5; return arguments.length + ':' + arguments[1]; } f(1)",
     "1:undefined"},
    {"function f(a) { Object.defineProperty(arguments, '0', {value: 6}); var x = a; "
     "Object.defineProperty(arguments, '0', {writable: false}); a = 7; return x + ',' + "
     "arguments[0]; } f(1)",
     "6,6"},
    {"function f(a) { 'use strict'; arguments[0] = 2; return a; } f(1)", "1"},
    {"function f(a) { return Object.prototype.toString.call(arguments); } f(1)",
     "[object Arguments]"},
    {"function f(a) { return a; } f()", "undefined"},
    {"function add(a, b, c) { return a + b + c; } var b = add.bind(null, 1, 2); b(3) + ',' + "
     "b.length",
     "6,1"},
    {"function add(a, b, c) {} add.bind(null, 1, 2, 3, 4, 5).length", "0"},
    // A bound function's name is "bound " and the target's name when that is a string.
    {"function f() {} var d = Object.getOwnPropertyDescriptor(f.bind(null), 'name');"
     "[JSON.stringify(d.value), d.writable, d.enumerable, d.configurable]",
     "\"bound \",false,false,true"},
    {"function f() {} Object.defineProperty(f, 'name', {value: 'g'}); f.bind(null).bind(null).name",
     "bound bound g"},
    {"function P(x) { this.x = x; } var B = P.bind({}, 7); var o = new B(); [o.x, o instanceof P]",
     "7,true"},
    {"function P() { return {r: 1}; } new P().r", "1"},
    {"function P() { this.a = 1; return 5; } new P().a", "1"},
    {"function f(a, b) { return a * b; } [f.call(null, 2, 3), f.apply(null, [4, 5]), f.length]",
     "6,20,2"},
    {"var F = Function('a', 'b', 'return a + b'); [F(1, 2), Function()()]", "3,"},
    {"(function (a){ return a }).toString()", "function(){/* ecmascript */}"},
    {"function f() { return typeof f.prototype + f.prototype.constructor.name; } "
     "f.prototype.constructor === f",
     "true"},
    {"var count = 0; var o = {get v() { return ++count; }, set v(x) { count = x * 10; }}; o.v; "
     "o.v = 2; o.v",
     "21"},
};
INSTANTIATE_TEST_SUITE_P(Functions, JsVmTest, ::testing::ValuesIn(kFunctions));

// Calls of script functions that run in the scope they close over, which the interpreter runs
// without the general call: this in sloppy and strict code, every result form and argument
// count, errors thrown through them, and callees, scopes and this values that only the
// caller's slots keep alive while the call collects garbage.
const ScriptCase kPlainCalls[] = {
    {"function f() { return this; } var o = {f: f}; [f() === this, o.f() === o]", "true,true"},
    {"function f() { 'use strict'; return this; } var o = {f: f}; [typeof f(), o.f() === o]",
     "undefined,true"},
    {"function f(a, b, c, d) { return a + b + c + d; } var o = {f: f};"
     "var r = [f(1, 2, 3, 4), o.f(1, 2, 3), f(1), o.f()]; f(1, 2, 3, 4, 5); o.f(6, 7, 8, 9, 10); r",
     "10,NaN,NaN,NaN"},
    {"function f(x) { return x; } f(2.5)", "2.5"},
    {"var o = {m: function (x) { return x * 2; }}; o.m(21)", "42"},
    {"function f(a, b) { return a + b; } var x = 1.5, y = 2.25; [f(x, y), x, y]", "3.75,1.5,2.25"},
    {"function t() { throw new TypeError('t'); } function g() { try { t(); } catch (e) { "
     "return 'caught ' + e.message; } } [g(), g()]",
     "caught t,caught t"},
    {"var o = {n: 0, m: function () { if (this.n++ < 3) return this.m(); return this.n; }}; o.m()",
     "4"},
    {"function r(n) { return r(n + 1); } try { r(0); } catch (e) { e.name }", "RangeError"},
    {"var o = {v: 7, m: function () { o = null; var a = []; for (var i = 0; i < 4000; i++) "
     "a.push({i: i}); return this.v; }}; o.m()",
     "7"},
    {"function mk() { var k = {v: 'kept'}; return function () { var a = []; "
     "for (var i = 0; i < 4000; i++) a.push([i]); return k.v; }; } mk()()",
     "kept"},
    // Methods called without arguments right where they are read, on this and on a local:
    // every result form, a getter giving the method, a callee that is no function, a throw.
    {"var n = 0; var o = {m: function () { n++; return n; }, t: function () { this.m(); "
     "var r = this.m(); return [r, this.m()]; }}; o.t()",
     "2,3"},
    {"var o = {v: 1, m: function () { return this.v; }}; o.m()", "1"},
    {"var o = {get m() { return function () { return 'got ' + (this === o); }; }, "
     "t: function () { return this.m(); }}; o.t()",
     "got true"},
    {"var o = {m: 5, t: function () { return this.m(); }}; try { o.t(); } catch (e) { e.message }",
     "Expected a function."},
    {"function f() { var o = {m: function () { throw new RangeError('x'); }}; "
     "try { o.m(); } catch (e) { return e.name; } } f()",
     "RangeError"},
    // Constructs of such functions: their results, their prototypes as they stand at each
    // construct, errors, and the nesting bound, which a construct reaches in half the levels
    // of a call.
    {"function P(x) { this.x = x; return 5; } function Q(x) { this.x = x; return {y: x}; } "
     "[new P(1).x, new Q(2).y, new Q(3).x]",
     "1,2,"},
    {"function U(a, b, c) { this.s = a + b + c; } [new U(1, 2, 3).s, new U(1).s, "
     "new U(1, 2, 3, 4).s]",
     "6,NaN,6"},
    {"function V() {} var a = new V(); V.prototype = {k: 1}; var b = new V(); "
     "[a.k, b.k, b instanceof V, a instanceof V]",
     ",1,true,false"},
    {"function W() {} W.prototype = 5; Object.getPrototypeOf(new W()) === Object.prototype",
     "true"},
    {"function T() { throw new Error('in ctor'); } try { new T(); } catch (e) { e.message }",
     "in ctor"},
    {"var d = 0; function F() { d++; new F(); } try { new F(); } catch (e) { e.name + d }",
     "RangeError159"},
    {"var d = 0; function G() { d++; G(); } try { G(); } catch (e) { e.name + d }",
     "RangeError319"},
};
INSTANTIATE_TEST_SUITE_P(PlainCalls, JsVmTest, ::testing::ValuesIn(kPlainCalls));

// Objects, arrays and the Object and Function built-ins used by scripts.
const ScriptCase kObjects[] = {
    {"var o = {a: 1, 'b c': 2, 3: 'x'}; [o.a, o['b c'], o[3]]", "1,2,x"},
    {"var k = 'dyn'; var o = {[k + 1]: 5}; o.dyn1", "5"},
    {"var a = [1, , 3]; [a.length, 1 in a, a[2]]", "3,false,3"},
    {"var a = []; a[5] = 1; a.length", "6"},
    {"var o = {a: 1}; [delete o.a, 'a' in o, delete o.zz]", "true,false,true"},
    {"Object.keys({x: 1, y: 2}).length", "2"},
    {"var o = Object.create({p: 1}); o.q = 2; [o.p, Object.getPrototypeOf(o).p, "
     "o.hasOwnProperty('p'), o.hasOwnProperty('q')]",
     "1,1,false,true"},
    {"var o = {}; Object.defineProperty(o, 'x', {value: 4}); o.x = 5; [o.x, Object.keys(o).length]",
     "4,0"},
    {"'use strict'; var o = Object.freeze({a: 1}); try { o.a = 2; 'no' } catch (e) { e.name }",
     "TypeError"},
    {"Object.prototype.toString.call(null) + Object.prototype.toString.call([])",
     "[object Null][object Array]"},
    {"Object.getPrototypeOf(1) === Number.prototype", "true"},
    {"Object.setPrototypeOf(1, null)", "1"},
    {"var o = {}; try { Object.setPrototypeOf(o, o); } catch (e) { e.message }",
     "cannot set prototype."},
    {"try { Object.keys('abc') } catch (e) { e.message }", "Argument is not an object."},
    {"var o = {}; try { Object.defineProperties(o, {a: {value: 1}, b: {get: 5}}); } catch (e) {} "
     "'a' in o",
     "false"},
    {"function f() {} try { f.apply(null, {length: 65535}); } catch (e) { e.name }", "RangeError"},
    {"typeof Function.prototype + Function.prototype()", "functionundefined"},
    {"Object.getOwnPropertyNames(Object).length", "16"},
};
INSTANTIATE_TEST_SUITE_P(Objects, JsVmTest, ::testing::ValuesIn(kObjects));

// Global variables read from code without an environment of its own, which finds them through
// a cache of its own: a deleted global, one made again, one turned into an accessor, one made
// by another name's property slot, and more globals than the cache holds.
const ScriptCase kGlobals[] = {
    {"h = 1; function r() { return h; } var a = r(); delete h; var b = typeof h;"
     " var c; try { r(); } catch (e) { c = e.name; } h = 2; [a, b, c, r()].join()",
     "1,undefined,ReferenceError,2"},
    {"x = 1; function rx() { return x + 0; } var a = rx();"
     " Object.defineProperty(this, 'x', {get: function () { return 5; }, configurable: true});"
     " var b = rx(); delete x; x = 7; [a, b, rx()].join()",
     "1,5,7"},
    {"p = 1; q = 2; function s() { return p + q; } var a = s(); delete p; r0 = 10; p = 3;"
     " [a, s(), r0].join()",
     "3,5,10"},
    {"for (var i = 0; i < 200; i++) this['g' + i] = i; function sum() { var t = 0;"
     " t += g0 + g1 + g63 + g64 + g65 + g127 + g128 + g199; return t; }"
     " var a = sum(); g64 = -64; [a, sum()].join()",
     "647,519"},
};
INSTANTIATE_TEST_SUITE_P(Globals, JsVmTest, ::testing::ValuesIn(kGlobals));

// Fields read from a parameter: own and inherited data properties, missing ones, getters (one
// that throws), bases that are not objects, and a function whose names lie beyond the literal
// indexes of one byte.
const ScriptCase kParameterFields[] = {
    {"function f(o) { return o.a + o.b; } var p = {b: 2}; var o = Object.create(p); o.a = 1;"
     " [f(o), f({a: 'x', b: 'y'}), f({})].join()",
     "3,xy,NaN"},
    {"function g(o) { return o.v; } var n = 0; var o = {get v() { return ++n; }};"
     " var t = {get v() { throw new Error('no'); }}; var r = [g(o), g(o)];"
     " try { g(t); } catch (e) { r.push(e.message); } r.join()",
     "1,2,no"},
    {"function h(o) { return o.length; } var r = [h('abc'), h([1, 2]), h(function (a, b) {})];"
     " try { h(null); } catch (e) { r.push(e.name); } r.join()",
     "3,2,2,TypeError"},
    {"var src = 'var t = 0;', o = {}; for (var i = 0; i < 600; i++) { src += 't += o.p' + i + ';';"
     " o['p' + i] = i; } var f = new Function('o', src + 'return t;'); f(o) + ',' + f(o)",
     "179700,179700"},
};
INSTANTIATE_TEST_SUITE_P(ParameterFields, JsVmTest, ::testing::ValuesIn(kParameterFields));

// Properties read through class objects (a Date, a Map, a RegExp, wrappers), whose lookup goes
// on to the prototype when the object stores no property of the name: own properties shadow
// the prototype's, a String wrapper's characters and length are its own, and accessors on the
// prototype run with the object as this.
const ScriptCase kClassObjects[] = {
    {"var d = new Date(0); d.getTime = function () { return 5; }; d.getTime() + ',' +"
     " new Date(0).getTime()",
     "5,0"},
    {"var s = new String('ab'); s[1] + s.length + ('0' in s) + s.charAt(0) + s[2]",
     "b2trueaundefined"},
    {"var r = /a/g; r.exec('aa'); r.lastIndex + ',' + r.source + ',' + r.global", "1,a,true"},
    {"var m = new Map(); m.own = 1; Object.prototype.inh = 2; var x = m.own + m.inh + typeof m.get;"
     " delete Object.prototype.inh; x + typeof m.inh",
     "3functionundefined"},
    {"Object.defineProperty(Date.prototype, 'year2', {get: function () {"
     " return this.getUTCFullYear() % 100; }, configurable: true});"
     " var y = new Date(Date.UTC(2024, 0)).year2; delete Date.prototype.year2; y",
     "24"},
    {"var n = new Number(5), b = new Boolean(false); n.toFixed(1) + b.valueOf() + (n + 1)",
     "5.0false6"},
    // The same read again and again from one place, while the chain behind it changes.
    {"function g(m) { return m.get(1); } var m = new Map([[1, 'a']]); var r = g(m) + g(m);"
     " var p = Object.create(Map.prototype); Object.setPrototypeOf(m, p); r += g(m);"
     " p.get = function () { return 'p'; }; r += g(m) + g(m); delete p.get; r += g(m);"
     " m.get = function () { return 'o'; }; r += g(m); delete m.get; r += g(m);"
     " var d = new Date(0); function h(x) { return x.getTime(); } r += h(d) + h(d);"
     " Date.prototype.getTime = function () { return 7; }; r += h(d);"
     " var s = new String('ab'); function k(x) { return x.length + x.charAt(1); }"
     " r + k(s) + k(s)",
     "aaappaoa072b2b"},
};
INSTANTIATE_TEST_SUITE_P(ClassObjects, JsVmTest, ::testing::ValuesIn(kClassObjects));

// Exceptions: try, catch and finally in every combination that moves control.
const ScriptCase kExceptions[] = {
    {"try { throw 1 } catch (e) { e + 1 }", "2"},
    {"var r = ''; try { try { throw 'x' } finally { r += 'f' } } catch (e) { r += e } r", "fx"},
    {"function f() { try { return 'r' } finally { g = 'fin' } } var g; f() + g", "rfin"},
    {"var r = ''; for (var i = 0; i < 3; i++) { try { try { if (i == 1) break; } finally { "
     "r += 'a' } } finally { r += 'b' } } r",
     "abab"},
    {"function f() { try { throw 1 } catch (e) { return 'c' } finally { r = 'f' } } var r; f() + r",
     "cf"},
    {"function f() { try { return 1 } finally { return 2 } } f()", "2"},
    {"var e = 'outer'; try { throw 'inner' } catch (e) {} e", "outer"},
    {"try { undefinedName } catch (e) { e.name + ': ' + e.message }",
     "ReferenceError: undefinedName is not defined"},
    {"try { null.x } catch (e) { String(e) }", "TypeError: Cannot read property 'x' of null"},
    {"try { undefined.y = 1 } catch (e) { e.message }", "Cannot set property 'y' of undefined"},
    {"try { null[1] = 2 } catch (e) { e.message }", "Cannot set property '1' of null"},
    {"try { (void 0)() } catch (e) { e.message }", "Expected a function."},
    {"try { new 5 } catch (e) { e.message }", "Expected a constructor."},
    {"try { 1 in 2 } catch (e) { e.message }", "Expected an object in 'in' check."},
    {"try { 1 instanceof 2 } catch (e) { e.message }", "Expected an object in 'instanceof' check."},
    {"throw new RangeError('r')", "throws RangeError: r"},
    {"throw 7", "throws 7"},
    {"[String(new Error()), String(Error(5)), new TypeError('x').toString()]",
     "Error,Error: 5,TypeError: x"},
    {"var o = {name: '', message: 'only'}; Error.prototype.toString.call(o)", "only"},
    {"new Error().hasOwnProperty('message') + ',' + Error(undefined).hasOwnProperty('message')",
     "false,false"},
};
INSTANTIATE_TEST_SUITE_P(Exceptions, JsVmTest, ::testing::ValuesIn(kExceptions));

// Strict mode semantics, eval scoping and the ES2015 subset.
const ScriptCase kStrictEvalEs2015[] = {
    {"'use strict'; try { undeclared = 1 } catch (e) { e.name }", "ReferenceError"},
    {"'use strict'; var o = {}; Object.defineProperty(o, 'x', {value: 1}); try { o.x = 2 } catch "
     "(e) { e.name }",
     "TypeError"},
    {"'use strict'; (function () { return typeof this })()", "undefined"},
    {"eval('var ev = 5'); ev", "5"},
    {"function f() { eval('var loc = 1'); return typeof loc; } [f(), typeof loc]",
     "number,undefined"},
    {"function f() { (0, eval)('var glob = 2'); } f(); glob", "2"},
    {"function f() { 'use strict'; eval('var sl = 1'); return typeof sl; } f()", "undefined"},
    {"var x = 'g'; function f() { var x = 'l'; return [eval('x'), (0, eval)('x')]; } f()", "l,g"},
    {"eval('1; 2; 3')", "3"},
    {"eval(5)", "5"},
    {"var add = (a, b) => a + b; add(2, 3)", "5"},
    {"var o = {v: 1, m: function () { return (() => this.v)(); }}; o.m()", "1"},
    {"var f = x => x * 2; typeof f.prototype", "object"},
    {"try { new (() => 1)() } catch (e) { e.message }", "Expected a constructor."},
    {"function f(a, b = a + 1) { return a + b; } [f(1), f(1, 5)]", "3,6"},
    {"class A { constructor(x) { this.x = x; } get twice() { return this.x * 2; } m() { return "
     "'A' + this.x; } static s() { return 'S'; } } var a = new A(3); [a.x, a.twice, a.m(), A.s()]",
     "3,6,A3,S"},
    {"class A { m() { return 'a'; } } class B extends A { m() { return super.m() + 'b'; } } new "
     "B().m()",
     "ab"},
    {"class A { constructor(v) { this.v = v; } } class B extends A { constructor() { super(9); "
     "this.w = 1; } } var b = new B(); [b.v, b.w, b instanceof A, b instanceof B]",
     "9,1,true,true"},
    {"class A { constructor(v) { this.v = v; } } class B extends A {} new B(4).v", "4"},
    {"class A {} try { A() } catch (e) { e.message }",
     "Class constructor cannot be invoked without 'new'."},
    {"class A {} class B extends A {} try { B() } catch (e) { e.message }",
     "Class constructor cannot be invoked without 'new'."},
    {"try { class B extends 5 {} } catch (e) { e.message }",
     "Value provided by class extends is not an object or null."},
    {"class A extends null {} typeof A", "function"},
    {"class A { constructor() {} } class B extends A { constructor() { this.x = 1; } } try { new "
     "B() } catch (e) { e.name }",
     "ReferenceError"},
    {"var k = 'dyn'; class A { [k]() { return 1; } } new A().dyn()", "1"},
};
INSTANTIATE_TEST_SUITE_P(StrictEvalEs2015, JsVmTest, ::testing::ValuesIn(kStrictEvalEs2015));

// A call of `eval` is direct whatever operand push it shares: it reads and writes the caller's
// variables, never the global ones.
const ScriptCase kDirectEvalForms[] = {
    {"var g = 'global'; function t() { var g = 'local'; return '' + eval('g'); } t()", "local"},
    {"var g = 'global'; function t() { var g = 'local'; var a = 'a'; return a + eval('g'); } t()",
     "alocal"},
    {"var g = 'global'; function id(x) { return x; }"
     " function u() { var g = 'l2'; id(eval(\"g = 'changed'\")); return g + ',' + globalThis_g(); }"
     " function globalThis_g() { return this.g; } u()",
     "changed,global"},
    {"var g = 'global'; function id(a, b, c) { return c; }"
     " function t() { var g = 'local'; return id(1, 2, eval('g')); } t()",
     "local"},
    {"var g = 'global'; function t() { var g = 'local'; return [1, eval('g')][1]; } t()", "local"},
    {"var g = 'global'; var o = {m: function (x) { return x; }};"
     " function t() { var g = 'local'; return o.m(eval('g')); } t()",
     "local"},
    {"var g = 'global'; function t() { var g = 'local'; var e = eval; return '' + e('g'); } t()",
     "global"},
};
INSTANTIATE_TEST_SUITE_P(DirectEvalForms, JsVmTest, ::testing::ValuesIn(kDirectEvalForms));

// A variable hides the own name of a named function expression (also one that eval code
// declares), a strict getter read on a primitive receives the primitive, and a property turned
// from data into an accessor or back keeps its place among the names.
const ScriptCase kNamesReceiversAndKeyOrder[] = {
    {"var g = function h() { var h = 3; return h; }; g()", "3"},
    {"(function h() { return typeof h; var h; })()", "undefined"},
    {"(function h() { for (var h in {q: 1}); return h; })()", "q"},
    {"(function h() { var h = 3; return (function () { return h; })(); })()", "3"},
    {"(function h() { class h {} return typeof h.prototype; })()", "object"},
    {"var g = function h() { eval('var h = 4'); return h; }; g()", "4"},
    {"(function h() { eval('var h'); return typeof h; })()", "undefined"},
    {"(function h() { eval('function h() { return 6; }'); return h(); })()", "6"},
    // Without a declaration the name stays bound to the function.
    {"(function h() { h = 1; eval('h = 2'); return typeof h; })()", "function"},
    {"(function h() { 'use strict'; eval('var h = 5'); return typeof h; })()", "function"},
    {"(function h() { 'use strict'; try { h = 1; } catch (e) { return e.message; } })()",
     "Binding cannot be set."},
    {"function t() { 'use strict'; return typeof this; }"
     " Object.defineProperty(Number.prototype, 'g', {get: t});"
     " Object.defineProperty(String.prototype, 'g', {get: t});"
     " Object.defineProperty(Boolean.prototype, 'g', {get: t});"
     " [(5).g, (1.5).g, 'x'.g, false.g, 'xy'.length, 'xy'[1], 'xy'[2], (5).toFixed(1)].join()",
     "number,number,string,boolean,2,y,,5.0"},
    {"Object.defineProperty(String.prototype, 'g', {get: function () { return typeof this; }});"
     " 'x'.g",
     "object"},
    {"var o = {a: 1, b: 2, c: 3};"
     " Object.defineProperty(o, 'a', {get: function () { return 9; }});"
     " Object.keys(o).join() + o.a",
     "a,b,c9"},
    {"var o = {a: 1, b: 2, c: 3};"
     " Object.defineProperty(o, 'b', {get: function () { return 9; }, configurable: true});"
     " Object.defineProperty(o, 'b', {value: 4, enumerable: true});"
     " var k = []; for (var n in o) k.push(n + o[n]); k.join()",
     "a1,b4,c3"},
    // The same in a list long enough for its own hash table.
    {"var o = {}; for (var i = 0; i < 40; i++) o['p' + i] = i;"
     " Object.defineProperty(o, 'p0', {get: function () { return 'g'; }});"
     " var k = Object.keys(o); k[0] + o.p0 + k.length + o.p39",
     "p0g4039"},
};
INSTANTIATE_TEST_SUITE_P(NamesReceiversAndKeyOrder, JsVmTest,
                         ::testing::ValuesIn(kNamesReceiversAndKeyOrder));

using JsVmApiTest = JsEngineTest;

// quoll_run accepts only script functions of the global environment.
TEST_F(JsVmApiTest, RunRejectsOtherValues) {
    quoll_value_t native = quoll_create_external_function(
        [](const quoll_value_t, const quoll_value_t, const quoll_value_t[], const uint32_t) {
            return quoll_create_undefined();
        });
    const char *src = "(function () { return function inner() {}; })()";
    quoll_value_t closure = quoll_eval((const uint8_t *)src, strlen(src), 0);
    ASSERT_FALSE(quoll_value_is_error(closure));
    quoll_value_t values[] = {native, closure, quoll_create_number(3)};
    for (quoll_value_t v : values) {
        quoll_value_t r = quoll_run(v);
        ASSERT_TRUE(quoll_value_is_error(r));
        quoll_value_t err = quoll_get_value_from_error(r, true);
        EXPECT_EQ(js_text_of(err), "TypeError: wrong type of argument");
        quoll_release_value(err);
        quoll_release_value(v);
    }
}

TEST_F(JsVmApiTest, ParseErrorIsSyntaxErrorAndRunSimpleFails) {
    quoll_value_t r = quoll_parse(nullptr, 0, (const uint8_t *)"1 +", 3, 0);
    ASSERT_TRUE(quoll_value_is_error(r));
    EXPECT_EQ(quoll_get_error_type(r), QUOLL_ERROR_SYNTAX);
    quoll_release_value(r);
    Close();
    // quoll_run_simple makes and cleans up its own context state.
    ctx_ = quoll_create_context(
        kHeapSize, [](size_t size, void *) { return malloc(size); }, nullptr);
    g_js_test_context = ctx_;
    EXPECT_FALSE(quoll_run_simple((const uint8_t *)"1 +", 3, 0));
    EXPECT_TRUE(quoll_run_simple((const uint8_t *)"var a = 1; a + 1", 16, 0));
    free(ctx_);
    ctx_ = nullptr;
    g_js_test_context = nullptr;
}

// A native function called from script receives the arguments and its result comes back; its
// error reference becomes a catchable exception.
TEST_F(JsVmApiTest, NativeFunctionsAndCalls) {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t fn =
        quoll_create_external_function([](const quoll_value_t, const quoll_value_t,
                                          const quoll_value_t args[], const uint32_t count) {
            if (count == 0) return quoll_create_error(QUOLL_ERROR_RANGE, (const uint8_t *)"none");
            return quoll_create_number(quoll_get_number_value(args[0]) * 2);
        });
    quoll_value_t name = quoll_create_string((const uint8_t *)"twice");
    quoll_release_value(quoll_set_property(global, name, fn));
    EXPECT_EQ(js_run("twice(21)"), "42");
    EXPECT_EQ(js_run("try { twice() } catch (e) { e.name + e.message }"), "RangeErrornone");
    // A native constructor whose handler returns a primitive yields the new object.
    EXPECT_EQ(js_run("typeof new twice(1)"), "object");
    quoll_value_t arg = quoll_create_number(4);
    quoll_value_t r = quoll_call_function(fn, quoll_create_undefined(), &arg, 1);
    EXPECT_EQ(quoll_get_number_value(r), 8);
    quoll_release_value(r);
    quoll_release_value(name);
    quoll_release_value(fn);
    quoll_release_value(global);
}

// An abort passes through catch and finally without running them.
TEST_F(JsVmApiTest, AbortSkipsCatchAndFinally) {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t fn = quoll_create_external_function([](const quoll_value_t, const quoll_value_t,
                                                         const quoll_value_t[], const uint32_t) {
        return quoll_create_abort_from_value(quoll_create_string((const uint8_t *)"stop"), true);
    });
    quoll_value_t name = quoll_create_string((const uint8_t *)"abort");
    quoll_release_value(quoll_set_property(global, name, fn));
    EXPECT_EQ(
        js_run("var ran = ''; try { abort() } catch (e) { ran += 'c' } finally { ran += 'f' }"),
        "throws stop");
    EXPECT_EQ(js_run("ran"), "");
    quoll_release_value(name);
    quoll_release_value(fn);
    quoll_release_value(global);
}

// An execution budget ends endless loops and recursion with an abort that no catch can stop;
// the context stays usable. The built-ins' loops over a huge sparse length spend it too.
TEST_F(JsVmApiTest, ExecutionBudgetAbortsTheRun) {
    const char *cases[] = {"for (;;) {}",
                           "var i = 0; while (true) i++;",
                           "try { for (;;) {} } catch (e) {} finally { }",
                           "function f() { try { f() } catch (e) { f() } } f()",
                           "for (var k in {a: 1}) { k = 0; for (;;) {} }",
                           "var big = {length: 4294967295};"
                           "try { Array.prototype.indexOf.call(big, 1) } catch (e) {}",
                           "Array.prototype.lastIndexOf.call({length: 4294967295}, 1)",
                           "Array.prototype.forEach.call({length: 4294967295}, function () {})",
                           "Array.prototype.reduce.call({length: 4294967295}, function () {})",
                           "Array.prototype.reverse.call({length: 4294967295})",
                           "Array.prototype.slice.call({length: 4294967295}, 0)",
                           "Array.prototype.shift.call({length: 4294967295})",
                           "[].concat(new Array(4294967295))",
                           "var a = []; for (var i = 0; i < 1000; i++) a.push(i);"
                           "try { a.sort(function (x, y) { return y - x; }) } catch (e) {}"};
    for (const char *source : cases) {
        ctx_->vm_exec_budget = 5000;
        quoll_value_t func = quoll_parse(nullptr, 0, (const uint8_t *)source, strlen(source), 0);
        ASSERT_FALSE(quoll_value_is_error(func));
        quoll_value_t r = quoll_run(func);
        EXPECT_TRUE(quoll_value_is_abort(r)) << source;
        quoll_release_value(r);
        quoll_release_value(func);
        ctx_->vm_exec_budget = 0;
        EXPECT_EQ(js_run("var n = 0; for (var i = 0; i < 100000; i++) n++; n"), "100000");
    }
}

// A stop asked from another thread ends a script that never returns, and every run after it,
// until the next initialisation.
TEST_F(JsVmApiTest, AStopFromAnotherThreadAbortsTheRunUntilTheNextInit) {
    const char *endless = "var i = 0; for (;;) { i++; }";
    quoll_value_t func = quoll_parse(nullptr, 0, (const uint8_t *)endless, strlen(endless), 0);
    ASSERT_FALSE(quoll_value_is_error(func));
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        quoll_request_stop();
    });
    quoll_value_t r = quoll_run(func);
    stopper.join();
    EXPECT_TRUE(quoll_value_is_abort(r));
    quoll_release_value(r);
    quoll_release_value(func);
    EXPECT_EQ(js_run("function f() { return 1; } f()"), "throws Execution stopped.");
    Close();
    Open(kHeapSize, 0);
    EXPECT_EQ(js_run("var n = 0; for (var i = 0; i < 1000; i++) n++; n"), "1000");
}

// A collection run by the allocation of a new property pair may drop the object's property
// hashmap: the new pair must then be linked into the list as it is after the collection (it
// was linked through the freed hashmap, whose block the new pair itself may occupy).
TEST_F(JsVmApiTest, PropertyCreationSurvivesACollectionDroppingTheHashmap) {
    // Forty properties: the object's list gets a hashmap.
    std::string fill = "var o = {};";
    for (int i = 0; i < 40; i++)
        fill += "o.p" + std::to_string(i) + " = " + std::to_string(i) + ";";
    fill += "o";
    quoll_value_t obj = quoll_eval((const uint8_t *)fill.data(), fill.size(), 0);
    ASSERT_TRUE(quoll_value_is_object(obj));
    quoll_value_t name = quoll_create_string((const uint8_t *)"added");
    quoll_gc(0);
    // Fill the whole heap without collections: the new pair then only fits once the
    // collection run by its allocation has dropped the hashmap.
    qmem_unregister_free_unused_memory_callback(ecma_free_unused_memory);
    std::vector<std::pair<void *, size_t>> fillers;
    for (size_t size = 65536; size >= 8; size /= 2) {
        while (void *block = qmem_heap_alloc_block_null_on_error(size))
            fillers.push_back({block, size});
    }
    qmem_register_free_unused_memory_callback(ecma_free_unused_memory);
    quoll_value_t set = quoll_set_property(obj, name, quoll_create_number(99));
    EXPECT_FALSE(quoll_value_is_error(set));
    quoll_release_value(set);
    for (auto &f : fillers) qmem_heap_free_block(f.first, f.second);
    quoll_value_t got = quoll_get_property(obj, name);
    EXPECT_EQ(quoll_get_number_value(got), 99);
    quoll_release_value(got);
    for (int i = 0; i < 40; i++) {
        std::string key = "p" + std::to_string(i);
        quoll_value_t k = quoll_create_string((const uint8_t *)key.c_str());
        quoll_value_t v = quoll_get_property(obj, k);
        EXPECT_EQ(quoll_get_number_value(v), i) << key;
        quoll_release_value(v);
        quoll_release_value(k);
    }
    quoll_release_value(name);
    quoll_release_value(obj);
}

// A function whose variables all live in registers runs without an environment object of its
// own, whatever the length of its code (a record ending in an odd byte of padding included).
TEST_F(JsVmApiTest, CallsOfFunctionsWithoutEnvironmentMakeNoObjects) {
    const char *functions[] = {"function (a, b) { return a - b; }", "function (a) { return a; }",
                               "function (a, b) { return a < b ? a : b; }",
                               "function () { return 1; }", "function (a, b) { return b; }"};
    for (const char *function : functions) {
        EXPECT_EQ(js_run(std::string("var f = ") + function + "; 0"), "0");
        // The same script without calls and with 50 calls leaves as many objects behind.
        size_t objects[2];
        for (int k = 0; k < 2; k++) {
            quoll_gc(0);
            EXPECT_EQ(js_run(k == 0 ? "for (var i = 0; i < 0; i++) f(i, 2); 0"
                                    : "for (var i = 0; i < 50; i++) f(i, 2); 0"),
                      "0");
            objects[k] = ctx_->ecma_gc_objects_number;
        }
        EXPECT_EQ(objects[1], objects[0]) << function;
    }
}

// Heap use returns to where it was once a script's objects are gone (the first run keeps the
// script's literals in the literal storage).
TEST_F(JsVmApiTest, ScriptsLeaveNoGarbage) {
    const char *script = "(function () { var o = {a: [1, 2, {b: 'x' + 1.5}]}; o.self = o; "
                         "try { throw new Error('e') } catch (e) {} "
                         "for (var k in o) {} var f = function () { return o; }; "
                         "return f.bind(null, 1)() === o; })()";
    EXPECT_EQ(js_run(script), "true");
    quoll_gc(0);
    size_t before = js_heap_allocated();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(js_run(script), "true");
        quoll_gc(0);
        EXPECT_EQ(js_heap_allocated(), before);
    }
}

} // namespace
