// The Map and ArrayBuffer built-ins, run through scripts.
#include "js_builtin_cases.h"

namespace {

// Runs short scripts in the engine and compares the text of each result with an expected string,
// covering how a Map compares, replaces and refuses keys and how an ArrayBuffer is sized, sliced
// and type-checked. A row whose expected text begins with "throws" wants the script to end in that
// error, with name and message both matching. One longer script holds a Map against a plain object
// under heavy garbage, so it covers storage as well as results.
class JsBuiltinsMapTest : public JsEngineTest {};

TEST_F(JsBuiltinsMapTest, MapKeysAndRoutines) {
    // Keys match by value and type: NaN finds itself, -0 and +0 are one key, '1' and 1 are two,
    // and objects match by identity only. A repeated key in the constructor's list overwrites, so
    // 1 ends as 'c' and the size is 2. Array-likes are accepted, even the empty string, but 'ab'
    // fails because its entries are not objects.
    js_expect_cases({
        {"var m = new Map(); m.set(NaN, 'n'); m.get(NaN) + m.has(NaN) + m.size", "ntrue1"},
        {"var m = new Map(); m.set(-0, 'z'); m.get(0) + m.has(+0)", "ztrue"},
        {"var m = new Map(), a = {}, b = {}; m.set(a, 1); m.set(b, 2); m.get(a) + ',' + m.get(b) + "
         "',' +"
         " m.has({})",
         "1,2,false"},
        {"var m = new Map(); m.set('1', 's'); m.set(1, 'n'); m.get('1') + m.get(1) + m.size",
         "sn2"},
        {"var m = new Map(); m.set('a', 1) === m", "true"},
        {"var m = new Map(); m.set('a', 1); m.set('a', 2); m.size + ',' + m.get('a')", "1,2"},
        {"new Map().get('x')", "undefined"},
        {"var m = new Map(); m.set(1, 1); m.delete(1) + ',' + m.delete(1) + ',' + m.size",
         "true,false,0"},
        {"var m = new Map(); m.set(1, 1); m.set(2, 2); m.clear(); m.size + ',' + m.has(1)",
         "0,false"},
        {"var m = new Map([[1, 'a'], ['k', 'b'], [1, 'c']]); m.size + m.get(1) + m.get('k')",
         "2cb"},
        {"new Map().size + ',' + new Map(undefined).size + ',' + new Map(null).size + ',' +"
         " new Map([]).size + ',' + new Map('').size",
         "0,0,0,0,0"},
        {"var m = new Map({length: 2, 0: ['x', 1], 1: ['y', 2]}); m.get('x') + m.get('y')", "3"},
        {"var m = new Map([[{}, 1], [[], 2]]); m.size", "2"},
        {"new Map([1])", "throws TypeError: Iterator value is not an entry object."},
        {"new Map('ab')", "throws TypeError: Iterator value is not an entry object."},
        {"new Map(5)", "throws TypeError: Argument is not iterable."},
        {"new Map([[1, 1], 2])", "throws TypeError: Iterator value is not an entry object."},
        {"Map()", "throws TypeError: Constructor Map requires 'new'."},
        {"Object.getOwnPropertyDescriptor(Map.prototype, 'size').get.call({})",
         "throws TypeError: Expected a Map object."},
        {"Map.prototype.get.call([], 1)", "throws TypeError: Expected a Map object."},
        {"Map.prototype.name + Map.length", "Map0"},
    });
}

// A Map of a thousand string keys, with sets, deletes and sets again while collections run
// (each step leaves garbage behind), agrees with a plain object keyed the same way: every key it
// should hold is found with its object value, no other key is, and the sizes match.
TEST_F(JsBuiltinsMapTest, ALargeMapAgreesWithAnObjectThroughDeletesAndCollections) {
    // 7919 shares no factor with 1000, so each run of 1000 steps visits each key once. Since 1000
    // % 3 is 1, a key's three visits fall on different remainders: two sets and one delete. Keys
    // deleted on their last visit are i = 2000, 2003 up to 2999, which is 334, leaving 666.
    js_expect_cases({
        {"var m = new Map(), o = {}, ok = true;"
         " for (var i = 0; i < 3000; i++) {"
         "   var k = 'k' + (i * 7919 % 1000);"
         "   if (i % 3 === 2) { if (m.delete(k) !== (k in o)) ok = false; delete o[k]; }"
         "   else { m.set(k, {n: i}); o[k] = i; }"
         "   for (var junk = [], j = 0; j < 20; j++) junk.push({j: j});"
         " }"
         " var count = 0;"
         " for (i = 0; i < 1000; i++) {"
         "   var key = 'k' + i;"
         "   if (m.has(key) !== key in o) ok = false;"
         "   if (key in o && (count++, m.get(key).n !== o[key])) ok = false;"
         " }"
         " ok + ',' + (count === m.size) + ',' + m.size",
         "true,true,666"},
    });
}

TEST_F(JsBuiltinsMapTest, ArrayBufferRoutines) {
    // A negative slice start counts from the end, so -3 of 8 bytes copies 5, 6 and 7, and an end
    // below the start gives an empty buffer. Writing 9 into a slice must leave the source at 0,
    // which shows that slice copies.
    js_expect_cases({
        {"new ArrayBuffer(8).byteLength + ',' + new ArrayBuffer().byteLength", "8,0"},
        {"var b = new ArrayBuffer(8); var u = new Uint8Array(b); for (var i = 0; i < 8; i++)"
         " u[i] = i; var s = b.slice(-3); s.byteLength + ':' + new Uint8Array(s)",
         "3:5,6,7"},
        {"new ArrayBuffer(8).slice(5, 2).byteLength", "0"},
        {"var b = new ArrayBuffer(4); var s = b.slice(0); new Uint8Array(s)[0] = 9;"
         " new Uint8Array(b)[0]",
         "0"},
        {"[ArrayBuffer.isView(new Uint8Array(1)), ArrayBuffer.isView(new Float64Array(2)),"
         " ArrayBuffer.isView(new Int16Array(new ArrayBuffer(4), 2)), ArrayBuffer.isView(1),"
         " ArrayBuffer.isView(new ArrayBuffer(1)), ArrayBuffer.isView([]), ArrayBuffer.isView()]"
         ".join()",
         "true,true,true,false,false,false,false"},
        {"ArrayBuffer(1)", "throws TypeError: Constructor ArrayBuffer requires 'new'"},
        {"new ArrayBuffer(-1)", "throws RangeError: Invalid ArrayBuffer length."},
        {"ArrayBuffer.prototype.slice.call(1)", "throws TypeError: Argument 'this' is not object."},
        {"ArrayBuffer.prototype.slice.call({})",
         "throws TypeError: Argument 'this' is not an ArrayBuffer object."},
        {"Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get.call({})",
         "throws TypeError: Argument 'this' is not a ArrayBuffer object."},
    });
}

} // namespace
