// The Object and Function built-ins through scripts, as the other built-ins use them: accessor
// descriptors, frozen and sealed objects, strict-mode TypeErrors and the catalogue's rows.
#include "js_builtin_suite.h"

namespace {

// Checks through scripts how objects and functions define, protect and list their properties.
// Expected text is mostly a joined array, in which undefined prints as nothing, so an empty place
// between commas is a checked value. The tables feed one parameterized suite, a test per row. Rows
// on protected objects come in two kinds: outside strict mode a refused change is ignored and the
// state afterwards is compared, while under 'use strict' the same change must throw.
JS_BUILTIN_SUITE(JsObjectBuiltins)

const js_script_case_t kDescriptors[] = {
    {"var o = {}; Object.defineProperty(o, 'x', {get: function () { return 5; }, configurable: "
     "true});"
     " var d = Object.getOwnPropertyDescriptor(o, 'x');"
     " [o.x, typeof d.get, d.set, d.enumerable, d.configurable, 'value' in d].join()",
     "5,function,,false,true,false"},
    {"var o = {}, seen; Object.defineProperty(o, 'x', {set: function (v) { seen = v; }}); o.x = 3;"
     " [seen, o.x, Object.keys(o).length].join()",
     "3,,0"},
    {"var o = {}; Object.defineProperty(o, 'x', {value: 1}); var d = "
     "Object.getOwnPropertyDescriptor(o, 'x');"
     " [d.value, d.writable, d.enumerable, d.configurable].join()",
     "1,false,false,false"},
    {"var o = {}; Object.defineProperty(o, 'x', {value: 1});"
     " try { Object.defineProperty(o, 'x', {value: 2}); } catch (e) { e.name }",
     "TypeError"},
    {"try { Object.defineProperty({}, 'x', {get: 1}); } catch (e) { e.name }", "TypeError"},
    {"try { Object.defineProperty({}, 'x', {value: 1, get: function () {}}); } catch (e) { e.name "
     "}",
     "TypeError"},
    {"var a = [1, 2, 3]; Object.defineProperty(a, 'length', {value: 1}); a.length + ',' + (2 in a)",
     "1,false"},
    {"Object.getOwnPropertyDescriptor(Math, 'PI').writable + ',' +"
     " Object.getOwnPropertyDescriptor(Math, 'abs').enumerable",
     "false,false"},
};
// Attributes left out of a new definition are false, so a bare value is read-only, hidden from
// listings and fixed; giving it a different value through defineProperty throws even outside
// strict mode. A getter must be callable and cannot be combined with a value. Defining an array's
// length as 1 deletes the elements from index 1 up.
INSTANTIATE_TEST_SUITE_P(Descriptors, JsObjectBuiltins, ::testing::ValuesIn(kDescriptors));

// Sealing still allows writes to existing properties, freezing does not, and preventing extensions
// blocks only additions. In the third row deleting the sole property leaves a non-extensible
// object with nothing to change, so it counts as both sealed and frozen.
const js_script_case_t kFrozenSealed[] = {
    {"var o = Object.freeze({a: 1}); o.a = 2; o.b = 3; delete o.a;"
     " [o.a, o.b, Object.isFrozen(o), Object.isSealed(o), Object.isExtensible(o)].join()",
     "1,,true,true,false"},
    {"var o = Object.seal({a: 1}); o.a = 2; o.b = 3; delete o.a;"
     " [o.a, o.b, Object.isFrozen(o), Object.isSealed(o)].join()",
     "2,,false,true"},
    {"var o = Object.preventExtensions({a: 1}); o.b = 1; delete o.a;"
     " [o.a, 'b' in o, Object.isExtensible(o), Object.isSealed(o), Object.isFrozen(o)].join()",
     ",false,false,true,true"},
    {"'use strict'; var o = Object.freeze({a: 1}); try { o.a = 2; } catch (e) { e.name }",
     "TypeError"},
    {"'use strict'; var o = Object.seal({a: 1}); try { delete o.a; } catch (e) { e.name }",
     "TypeError"},
    {"'use strict'; var o = Object.preventExtensions({}); try { o.x = 1; } catch (e) { e.name }",
     "TypeError"},
    {"'use strict'; var a = Object.freeze([1]); try { a.push(2); } catch (e) { e.name + a.length }",
     "TypeError1"},
    {"'use strict'; var a = Object.freeze([3, 1, 2]); try { a.sort(); } catch (e) { e.name + a }",
     "TypeError3,1,2"},
    {"'use strict'; var o = {get x() { return 1; }}; try { o.x = 2; } catch (e) { e.name }",
     "TypeError"},
    {"Object.isFrozen(Object.freeze([])) + ',' + (function () { try { Object.isFrozen(1); }"
     " catch (e) { return e.name; } })()",
     "true,TypeError"},
};
// The array rows print the contents after the error, because push and sort must fail without
// leaving a partial change: the length stays 1 and the order stays 3,1,2. Object.isFrozen refuses
// a primitive with a TypeError instead of answering true.
INSTANTIATE_TEST_SUITE_P(FrozenSealed, JsObjectBuiltins, ::testing::ValuesIn(kFrozenSealed));

// Function.prototype is itself a function that returns undefined, yet it cannot be used with new.
// Inheriting from Array.prototype supplies push but does not make an object an array. In the
// Object.create row 1 + 2 is added first and then joined to the own key, giving 3q; the inherited
// p is not listed.
const js_script_case_t kCatalogue[] = {
    {"Object.getOwnPropertyNames(Math).indexOf('atan2') >= 0 && Math.atan2 !== undefined", "true"},
    {"typeof Function.prototype + ',' + Function.prototype() + ',' + Function.prototype.length",
     "function,undefined,0"},
    {"try { new Function.prototype(); } catch (e) { e.name }", "TypeError"},
    {"'TypedArray' in this", "false"},
    {"var o = Object.create({p: 1}, {q: {value: 2, enumerable: true}}); o.p + o.q +"
     " Object.keys(o).join()",
     "3q"},
    {"var o = Object.setPrototypeOf({}, Array.prototype); typeof o.push + ',' + Array.isArray(o)",
     "function,false"},
    {"Object.prototype.toString.call(new Date(0)) + Object.prototype.toString.call(JSON) +"
     " Object.prototype.toString.call(Math)",
     "[object Date][object JSON][object Math]"},
};
INSTANTIATE_TEST_SUITE_P(Catalogue, JsObjectBuiltins, ::testing::ValuesIn(kCatalogue));

// Every listing gives array indexes first, ascending, then the other names in creation order,
// then the names an object provides without storing them.
const js_script_case_t kListingOrder[] = {
    {"var o = {}; o.b = 1; o.a = 1; o[2] = 1; o[0] = 1; Object.keys(o).join()", "0,2,b,a"},
    {"var o = {}; o.b = 1; o.a = 1; o[2] = 1; o[0] = 1; var r = []; for (var k in o) r.push(k);"
     " r.join()",
     "0,2,b,a"},
    {"var o = {}; o.b = 1; o.a = 1; o[2] = 1; o[0] = 1; JSON.stringify(o)",
     "{\"0\":1,\"2\":1,\"b\":1,\"a\":1}"},
    {"var a = []; a.x = 1; a[1] = 1; a[0] = 1; Object.getOwnPropertyNames(a).join()",
     "0,1,x,length"},
    {"var a = []; a[5] = 1; a[1] = 1; a[3] = 1; var r = []; for (var k in a) r.push(k); r.join()",
     "1,3,5"},
    {"var o = {z: 1, 10: 1, y: 1, 9: 1, 4294967295: 1, 1: 1}; Object.keys(o).join()",
     "1,9,10,z,y,4294967295"},
    {"var o = {a: 1, b: 2, c: 3}; delete o.a; o.a = 4; Object.keys(o).join()", "b,c,a"},
    {"var p = {q: 1, p: 1}; var c = Object.create(p); c.r = 1; c[0] = 1;"
     " Object.defineProperty(c, 'q', {value: 2, enumerable: false});"
     " var r = []; for (var k in c) r.push(k); r.join()",
     "0,r,p"},
    {"var s = new String('ab'); s.x = 1; s[5] = 1; var r = []; for (var k in s) r.push(k);"
     " r.join() + '|' + Object.getOwnPropertyNames(s).join()",
     "0,1,5,x|0,1,5,x,length"},
    // Chains with more names than a walk through them answers for: each name once, at the
    // lowest object that has it, and none that a non-enumerable one lower down hides.
    {"var p = {}; for (var i = 0; i < 30; i++) p['n' + i] = i;"
     " var o = Object.create(p); for (var i = 0; i < 40; i += 2) o['n' + i] = -i;"
     " Object.defineProperty(o, 'n1', {value: 1, enumerable: false});"
     " var q = Object.create(o); q.z = 1; q.n3 = 3;"
     " var r = []; for (var k in q) r.push(k); r.length + ':' + r.slice(0, 5).join() + ':' +"
     " r.slice(22).join()",
     "35:z,n3,n0,n2,n4:n5,n7,n9,n11,n13,n15,n17,n19,n21,n23,n25,n27,n29"},
    {"var p = {}; for (var i = 0; i < 100; i++) p['k' + i] = i; var o = Object.create(p);"
     " for (var i = 0; i < 100; i++) Object.defineProperty(o, 'k' + i, {value: 0});"
     " var n = 0; for (var k in o) n++; n",
     "0"},
};
// 4294967295 is one past the largest array index, so it is listed among the ordinary names, in
// creation order. In the 35-name chain, q gives z and n3, o gives the 20 even names, and p gives
// 13 of its 15 odd ones, since n1 is hidden by a non-enumerable property and n3 was already given.
// Index 22 is therefore n5, the first name from p.
INSTANTIATE_TEST_SUITE_P(ListingOrder, JsObjectBuiltins, ::testing::ValuesIn(kListingOrder));

// A function's own names include the properties it creates on first use, listed once.
const js_script_case_t kFunctionOwnNames[] = {
    {"function f(a) {} f.x = 1; Object.getOwnPropertyNames(f).join()", "x,length,prototype"},
    {"Object.getOwnPropertyNames(function () { 'use strict'; }).join()",
     "length,prototype,caller,arguments"},
    {"var b = function () {}.bind(null); var before = Object.getOwnPropertyNames(b).join();"
     " b.length; Object.getOwnPropertyDescriptor(b, 'caller'); before + '|' + "
     "Object.getOwnPropertyNames(b).sort().join()",
     "length,name,caller,arguments|arguments,caller,length,name"},
    {"var b = function () {}.bind(null); Object.freeze(b); Object.isFrozen(b) + ',' +"
     " Object.getOwnPropertyDescriptor(b, 'name').configurable",
     "true,false"},
};
// The bound function is listed before and after some of its properties are touched. Touching may
// change the order, so the second list is sorted, and it must hold the same four names without
// loss or repeat. Freezing must also cover properties not used yet: name is first read after the
// freeze and must already be non-configurable.
INSTANTIATE_TEST_SUITE_P(FunctionOwnNames, JsObjectBuiltins,
                         ::testing::ValuesIn(kFunctionOwnNames));

} // namespace
