// The Array built-ins through scripts: the generic routines, sparse arrays and array-likes,
// the heap sort, and hostile lengths and nesting.
#include "js_builtin_suite.h"

namespace {

JS_BUILTIN_SUITE(JsArrayBuiltins)

const js_script_case_t kMutators[] = {
    {"var a = [1, 2]; [a.push(3, 4), a].join('|')", "4|1,2,3,4"},
    {"var a = [1, 2]; [a.pop(), a.length, [].pop()].join('|')", "2|1|"},
    // The length a push stores is refused by an array whose length is read-only, even when
    // it stays the same.
    {"var a = [1]; Object.defineProperty(a, 'length', {writable: false});"
     " var r = []; try { a.push(); } catch (e) { r.push(e.name); }"
     " try { a.push(2); } catch (e) { r.push(e.name); } r.push(a.length, 1 in a); r.join()",
     "TypeError,TypeError,1,false"},
    {"var a = [1, 2, 3]; [a.shift(), a].join('|')", "1|2,3"},
    {"var a = [3]; [a.unshift(1, 2), a].join('|')", "3|1,2,3"},
    {"var a = [1, , 3]; a.reverse(); [a, 1 in a].join('|')", "3,,1|false"},
    {"var a = [1, 2, 3]; [a.splice(1), a].join('|')", "2,3|1"},
    {"var a = [1, 2, 3]; [a.splice().length, a].join('|')", "0|1,2,3"},
    {"var a = [1, 2, 3, 4]; [a.splice(1, 2, 'x'), a].join('|')", "2,3|1,x,4"},
    {"var a = [1, 2]; [a.splice(-1, -Infinity, 8, 9), a].join('|')", "|1,8,9,2"},
    {"var a = [1, 2, 3]; [a.splice(0, Infinity), a.length].join('|')", "1,2,3|0"},
    // A push stores its element as an assignment does: a setter or a read-only element of
    // the same index on the Array prototype takes part.
    {"var seen = 'none'; Object.defineProperty(Array.prototype, '0', {set: function (v) {"
     " seen = 'set ' + v; }, configurable: true}); var a = []; a.push(5);"
     " var r = [seen, a.length, a.hasOwnProperty(0)]; delete Array.prototype[0];"
     " Object.defineProperty(Array.prototype, '1', {value: 'ro', configurable: true});"
     " var b = [0]; try { b.push(6); r.push('no'); } catch (e) { r.push(e.name, b.length); }"
     " delete Array.prototype[1]; r.join('|')",
     "set 5|1|false|TypeError|1"},
    // Generic: an array-like object is grown through its length property.
    {"var o = {length: 1, 0: 'a'}; Array.prototype.push.call(o, 'b'); o.length + o[1]", "2b"},
    {"var o = {length: '2', 0: 'x', 1: 'y'}; Array.prototype.join.call(o, '+')", "x+y"},
};
INSTANTIATE_TEST_SUITE_P(Mutators, JsArrayBuiltins, ::testing::ValuesIn(kMutators));

const js_script_case_t kAccessors[] = {
    {"[1, , 3].concat().length + ',' + (1 in [1, , 3].concat())", "3,false"},
    {"[1].concat([2, [3]], 4).length", "4"},
    {"[1, , 3].slice(0).length + ',' + [1, 2, , ].slice(0).length", "3,2"},
    {"[1, 2, 3, 4].slice(-3, -1) + ''", "2,3"},
    {"[1, 2, 3].slice(2, 1).length", "0"},
    {"[null, undefined, 1].join('-')", "--1"},
    {"[1, [2, [3]]].toString()", "1,2,3"},
    {"[1, 2].toLocaleString()", "1,2"},
    {"Array.prototype.toString.call({join: 5})", "[object Object]"},
    {"[1, 2, 3, 2].indexOf(2) + ',' + [1, 2, 3, 2].lastIndexOf(2)", "1,3"},
    {"[1, 2, 3].lastIndexOf(3, NaN) + ',' + [1, 2, 3].lastIndexOf(1, -Infinity)", "-1,-1"},
    {"[1, 2, 3].indexOf(3, -1) + ',' + [NaN].indexOf(NaN)", "2,-1"},
    {"Array.isArray([]) + ',' + (function () { return Array.isArray(arguments); })()",
     "true,false"},
    {"Array.isArray({length: 0}) + ',' + Array.isArray()", "false,false"},
};
INSTANTIATE_TEST_SUITE_P(Accessors, JsArrayBuiltins, ::testing::ValuesIn(kAccessors));

const js_script_case_t kIteration[] = {
    {"[1, 2, 3].map(function (x) { return x * 2; }) + ''", "2,4,6"},
    {"[1, , 3].map(function (x) { return x; }).length", "3"},
    {"[1, 2, 3, 4].filter(function (x) { return x % 2; }) + ''", "1,3"},
    {"[1, 2].every(function (x) { return x > 0; }) + ',' + [].every(Number)", "true,true"},
    {"[1, 2].some(function (x) { return x > 1; }) + ',' + [].some(Number)", "true,false"},
    {"var s = ''; [1, , 3].forEach(function (v, i, o) { s += i + ':' + v + (o.length); }); s",
     "0:132:33"},
    {"var t; [1].forEach(function () { t = this; }, 'ctx'); String(t)", "ctx"},
    {"[1, 2, 3].reduce(function (a, b) { return a + b; })", "6"},
    {"[1, 2, 3].reduceRight(function (a, b) { return a + b; }, '')", "321"},
    {"[, 5, , ].reduce(function (a, b) { return a + b; })", "5"},
    {"try { [].reduce(function () {}); } catch (e) { e.message }",
     "Initial value cannot be undefined."},
    // An explicit undefined initial value is used, even on an empty array.
    {"[].reduce(function () {}, undefined) === undefined", "true"},
    {"[].reduceRight(function () {}, undefined) === undefined", "true"},
    {"[1].reduce(function (a, b) { return typeof a + b; }, undefined)", "undefined1"},
    {"try { [, , ].reduce(function () {}); } catch (e) { e.message }", "Missing array element."},
    {"try { [1].map(5); } catch (e) { e.name + ': ' + e.message }",
     "TypeError: Callback function is not callable."},
    {"try { [].forEach(); } catch (e) { e.message }", "Callback function is not callable."},
};
INSTANTIATE_TEST_SUITE_P(Iteration, JsArrayBuiltins, ::testing::ValuesIn(kIteration));

const js_script_case_t kSort[] = {
    {"[3, 1, 2].sort() + ''", "1,2,3"},
    {"[10, 9, 1].sort() + ''", "1,10,9"},
    {"var a = [undefined, 3, , 1]; a.sort(); [a.length, a[0], a[1], a[2], 2 in a, 3 in a].join()",
     "4,1,3,,true,false"},
    {"[5, 1, 4].sort(function (a, b) { return b - a; }) + ''", "5,4,1"},
    {"var a = [2, 1]; a.sort() === a", "true"},
    {"try { [].sort(5); } catch (e) { e.message }", "Compare function is not callable."},
    {"try { [2, 1].sort(function () { throw 'stop'; }); } catch (e) { e }", "stop"},
    // The buffer holds copies: a comparator that empties the array cannot break the sort.
    {"var a = [5, 4, 3, 2, 1]; a.sort(function (x, y) { a.length = 0; a.push(7); return x - y; });"
     " a + ''",
     "1,2,3,4,5"},
    // Only own elements are visited: a huge sparse length sorts at once.
    {"var a = []; a.length = 4294967295; a[7] = 'b'; a[3] = 'a'; a.sort(); [a[0], a[1], 3 in a, "
     "a.length].join()",
     "a,b,false,4294967295"},
    {"var o = {length: 3, 0: 'c', 2: 'a'}; Array.prototype.sort.call(o); [o[0], o[1], 2 in "
     "o].join()",
     "a,c,false"},
    // The comparisons follow the heap sort's steps exactly.
    {"var s = []; [3, 1, 2, 5, 4].sort(function (a, b) { s.push('' + a + b); return a - b; })"
     " + ' ' + s.join(';')",
     "1,2,3,4,5 54;51;52;53;14;43;42;43;13;32;31;12"},
    {"[1, 2, 3, 4].sort(function () { return NaN; }) + ''", "3,1,2,4"},
    {"var n = 0; try { [4, 3, 2, 1].sort(function (a, b) { if (++n == 3) throw 'x'; "
     "return a - b; }); } catch (e) { n += e; } n",
     "3x"},
    // Results that are not numbers convert; undefined elements never reach the comparator.
    {"[3, 1, 2].sort(function (a, b) { return String(a - b); }) + ''", "1,2,3"},
    {"[3, 1, 2].sort(function (a, b) { return {valueOf: function () { return b - a; }}; })"
     " + ''",
     "3,2,1"},
    {"var u = 0; [2, undefined, 1].sort(function (a, b) { if (a === undefined || "
     "b === undefined) u++; return a - b; }) + ' ' + u",
     "1,2, 0"},
    // Every kind of comparator, and the this value each one sees.
    {"var t = []; [2, 1].sort(function () { 'use strict'; t.push(this); return 0; }); "
     "[2, 1].sort(function () { t.push(this === (function () { return this; })()); "
     "return 0; }); t.join()",
     ",true"},
    {"[3, 1, 2].sort((a, b) => b - a) + ''", "3,2,1"},
    {"[3, 1, 2].sort(function (a, b) { return this.k * (a - b); }.bind({k: -1})) + ''", "3,2,1"},
    {"[3, 1, 2].sort(function (a, b) { return arguments[0] - arguments[1]; }) + ''", "1,2,3"},
    {"var k = -1; [3, 1, 2].sort(function (a, b) { var f = function () { return k; }; "
     "return f() * (a - b); }) + ''",
     "3,2,1"},
    {"[[2, 1], [4, 3]].sort(function (a, b) { a.sort(); b.sort(); return b[0] - a[0]; })"
     ".join(';')",
     "3,4;1,2"},
    {"[3, 1, 2].sort(Math.max) + ''", "2,3,1"},
    // A comparator that sorts again inside itself, without end, meets the nesting bound.
    {"function f(a, b) { [2, 1].sort(f); return 0; } try { [2, 1].sort(f); } catch (e) "
     "{ e.name + ': ' + e.message }",
     "RangeError: Maximum call stack size exceeded."},
    // An accessor element is read and written through its getter and setter, in index order.
    {"var log = []; var a = [3, 1, 2]; Object.defineProperty(a, 1, {get: function () "
     "{ log.push('get'); return 9; }, set: function (v) { log.push('set' + v); }, "
     "configurable: true}); a.sort(); log.join() + ' ' + a[0] + a[2]",
     "get,set3 29"},
    // Strings in code-unit order: prefixes, long shared prefixes, non-ASCII, numbers as text.
    {"['b', 'ab', '', 'a', '\u00e9', 'z', 'B'].sort().join('|')", "|B|a|ab|b|z|\u00e9"},
    {"['abcdefghijklmnopqrstuvwxyz2', 'abcdefghijklmnopqrstuvwxyz', "
     "'abcdefghijklmnopqrstuvwxyz1'].sort().join()",
     "abcdefghijklmnopqrstuvwxyz,abcdefghijklmnopqrstuvwxyz1,abcdefghijklmnopqrstuvwxyz2"},
    {"['10', 9, '1', 100, 'length'].sort().join()", "1,10,100,9,length"},
};
INSTANTIATE_TEST_SUITE_P(Sort, JsArrayBuiltins, ::testing::ValuesIn(kSort));

const js_script_case_t kHostile[] = {
    {"var a = []; a.length = 4294967295; try { a.push(1); } catch (e) { e.name }", "RangeError"},
    {"var a = []; a.length = 4294967295; try { a.unshift(1); } catch (e) { e.name + a.length }",
     "RangeError4294967295"},
    // Deep nesting ends in a RangeError instead of exhausting the native stack.
    {"var d = []; for (var i = 0; i < 3000; i++) d = [d]; try { String(d); } catch (e) { e.name }",
     "RangeError"},
    {"var c = [1]; c.push(c); try { c.join(); } catch (e) { e.name }", "RangeError"},
    {"var a = []; a.length = 4294967295; try { a.join('xxxxxxxx'); } catch (e) { e.name + ': ' + "
     "e.message }",
     "RangeError: Invalid string length."},
    {"try { new Array(-1); } catch (e) { e.name }", "RangeError"},
};
INSTANTIATE_TEST_SUITE_P(Hostile, JsArrayBuiltins, ::testing::ValuesIn(kHostile));

const js_script_case_t kCatalogue[] = {
    {"var d = Object.getOwnPropertyDescriptor(Array.prototype, 'push');"
     " [Array.prototype.push.length, d.writable, d.enumerable, d.configurable].join()",
     "1,true,false,true"},
    {"var d = Object.getOwnPropertyDescriptor(Array.prototype.push, 'length'); d.writable",
     "false"},
    {"[].splice.length + ',' + [].reduce.length + ',' + Array.isArray.length", "2,1,1"},
    {"delete Array.prototype.map; typeof [].map", "undefined"},
    // Every name is listed once, before any was read.
    {"var n = Object.getOwnPropertyNames(Array.prototype); n.length + ',' +"
     " n.filter(function (x) { return x === 'length'; }).length + ',' + (n.indexOf('reduceRight') "
     ">= 0)",
     "23,1,true"},
    {"Object.getOwnPropertyNames(String.prototype).filter(function (x) { return x === 'length'; })"
     ".length + ',' + String.prototype.length",
     "1,0"},
};
INSTANTIATE_TEST_SUITE_P(Catalogue, JsArrayBuiltins, ::testing::ValuesIn(kCatalogue));

} // namespace
