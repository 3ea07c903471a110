// The typed-array built-ins and typed-array element access, run through scripts.
#include "js_builtin_cases.h"

namespace {

// Runs scripts against the typed-array constructors, their prototype methods and plain element
// reads and writes. Each test passes one list of pairs to js_expect_cases: a script and the text
// its result must give, where a text starting with "throws" names the error and message that must
// escape the script. Conversions are observed by storing numbers and reading them back as text, so
// a row covers both the store and the load. The rows build their own arrays and buffers, and where
// sharing matters they write through one view and read through another.
class JsBuiltinsTypedArrayTest : public JsEngineTest {};

// Integer kinds keep the low bits, so 200 becomes 200 - 256 = -56 in an Int8Array and 4294967301
// becomes 5 in an Int32Array. The clamped kind limits to 0..255 instead and rounds halves to the
// even neighbour: 1.5 and 2.5 both give 2, and 254.5 gives 254.
TEST_F(JsBuiltinsTypedArrayTest, ElementConversions) {
    // A write past the end is dropped without creating a property or changing the length. When the
    // stored object cannot be converted, strict code gets a TypeError, while sloppy code goes on
    // and the element keeps its 0.
    js_expect_cases({
        {"'' + new Uint8ClampedArray([1.5, 2.5, -3, 300, NaN, 0.5, 254.5])", "2,2,0,255,0,0,254"},
        {"'' + new Int8Array([200, -129, 1.9, -1.9])", "-56,127,1,-1"},
        {"'' + new Uint16Array([-1, 65536, Infinity])", "65535,0,0"},
        {"'' + new Int32Array([4294967301, 2147483648])", "5,-2147483648"},
        {"'' + new Uint32Array([-1])", "4294967295"},
        {"'' + new Float32Array([0.1])[0]", "0.10000000149011612"},
        {"var a = new Float64Array(2); a[0] = '2.5'; a[1] = {}; a[0] + ',' + a[1]", "2.5,NaN"},
        {"var a = [1]; a[3] = 4; '' + new Float32Array(a)", "1,0,0,4"},
        {"var a = new Int8Array(2); a[5] = 1; a[5] + ',' + a.length", "undefined,2"},
        {"'use strict'; var a = new Int8Array(1); a[0] = {valueOf: function () { throw 1; }}",
         "throws TypeError: Invalid argument type."},
        {"var a = new Int8Array(1); a[0] = {valueOf: function () { throw 1; }}; a[0]", "0"},
        {"Object.keys(new Int16Array(3)) + ''", "0,1,2"},
        {"Object.prototype.toString.call(new Float64Array(1))", "[object Float64Array]"},
    });
}

// The length 536870911 is chosen for overflow: times 8 bytes it is 4294967288, and with the offset
// 8 exactly 2^32, which wraps to 0 in 32 bits. A bounds check on the wrapped sum would accept a
// view far beyond the 16-byte buffer.
TEST_F(JsBuiltinsTypedArrayTest, ConstructorsAndLimits) {
    // For two-byte elements a 5-byte buffer fails on its length and a start at byte 1 on its
    // offset. A view of two elements from byte 2 covers 4 bytes, while its buffer still reports
    // all 8. Int16Array.of stores 70000 as 70000 - 65536 = 4464.
    js_expect_cases({
        {"Int8Array(4)", "throws TypeError: Int8Array cannot be directly called"},
        {"Uint8ClampedArray()", "throws TypeError: Uint8ClampedArray cannot be directly called"},
        {"var T = Object.getPrototypeOf(Int8Array); new T()",
         "throws TypeError: TypedArray intrinstic cannot be called by a 'new' expression"},
        {"Object.getPrototypeOf(Int8Array)()",
         "throws TypeError: TypedArray intrinstic cannot be directly called"},
        {"new Uint8Array(undefined)", "throws TypeError: length argument is undefined"},
        {"new Uint8Array(-1)", "throws RangeError: Invalid typedarray length."},
        {"new Float64Array(new ArrayBuffer(16), 8, 536870911)",
         "throws RangeError: Invalid length."},
        {"new Int16Array(new ArrayBuffer(5))", "throws RangeError: Invalid length."},
        {"new Int16Array(new ArrayBuffer(6), 1)", "throws RangeError: Invalid offset."},
        {"var a = new Int16Array(new ArrayBuffer(8), 2, 2); a.length + ',' + a.byteOffset + ','"
         " + a.byteLength + ',' + a.buffer.byteLength",
         "2,2,4,8"},
        {"Float64Array.BYTES_PER_ELEMENT + new Int16Array(1).BYTES_PER_ELEMENT", "10"},
        {"'' + new Int8Array(new Float32Array([1.5, -200]))", "1,56"},
        {"'' + Uint8Array.from({length: 2, 0: 7})", "7,0"},
        {"'' + Int16Array.from([1, 2], function (v, i) { return v * 10 + i; })", "10,21"},
        {"function S() {} Uint8Array.from.call(S, [1])",
         "throws TypeError: 'this' is not a typedarray constructor"},
        {"Uint8Array.from.call({}, [1])", "throws TypeError: 'this' is not a constructor."},
        {"Uint8Array.from()", "throws TypeError: no source argument"},
        {"Uint8Array.from([1], 5)", "throws TypeError: mapfn argument is not callable"},
        {"var a = Int16Array.of(1, 70000, 3); a + '|' + (a instanceof Int16Array)",
         "1,4464,3|true"},
    });
}

// Copying a view onto its own buffer must act as if the source were read first: moving 1,2,3 up by
// one gives 1,1,2,3, where a plain forward copy would spread the first 1 over the rest. A nested
// subarray counts from its parent view, so (1, 3) and then (1) lands on element 2.
TEST_F(JsBuiltinsTypedArrayTest, PrototypeRoutines) {
    // Default sort compares numbers and puts NaN last. set checks the whole range, so two elements
    // at offset 2 do not fit in three. map stores into the same kind of array, which turns 200
    // into -56. The forEach sum is (1 * 0 + 2) + (2 * 1 + 2) = 6.
    js_expect_cases({
        {"'' + new Float64Array([3, NaN, -1, 0]).sort()", "-1,0,3,NaN"},
        {"'' + new Int8Array([1, 3, 2]).sort(function (a, b) { return b - a; })", "3,2,1"},
        {"new Int8Array(2).sort(1)", "throws TypeError: Compare function is not callable."},
        {"var a = new Uint8Array([1, 2, 3]); var s = a.subarray(-2); s[0] = 9;"
         " a + '|' + s + '|' + (s.buffer === a.buffer)",
         "1,9,3|9,3|true"},
        {"'' + new Uint8Array([1, 2, 3, 4]).subarray(1, 3).subarray(1)", "3"},
        {"'' + new Int16Array(3).fill(7, 1)", "0,7,7"},
        {"'' + new Int16Array(3).fill(1, -1)", "0,0,1"},
        {"var a = new Int16Array(3); a.set([1, 2], 2)",
         "throws RangeError: Invalid range of index"},
        {"var a = new Int16Array(3); a.set([1], -1)", "throws RangeError: Invalid offset"},
        {"var a = new Int16Array(4); a.set([5, 6], 2); a.set(new Int8Array([-1]), 1); '' + a",
         "0,-1,5,6"},
        {"var a = new Uint8Array([1, 2, 3]); a.set(a); '' + a", "1,2,3"},
        {"var a = new Uint8Array([1, 2, 3, 4]); a.set(a.subarray(0, 3), 1); '' + a", "1,1,2,3"},
        {"new Uint8Array(0).reduce(function () {})",
         "throws TypeError: Initial value cannot be undefined."},
        {"new Uint8Array([5]).reduce(function () { throw 1; }, undefined)", "5"},
        {"new Uint8Array([1, 2, 3]).reduce(function (a, v) { return a + v; }, 10)", "16"},
        {"new Uint8Array([1, 2, 3]).reduceRight(function (a, v) { return a + '' + v; })", "321"},
        {"'' + new Uint8Array([1, 2, 3, 4]).filter(function (v) { return v & 1; })", "1,3"},
        {"'' + new Int8Array([1, 2]).map(function (v) { return v * 100; })", "100,-56"},
        {"'' + new Int8Array([1, 2, 3]).reverse()", "3,2,1"},
        {"new Int8Array([1, 2]).every(function (v) { return v > 0; }) + ',' +"
         " new Int8Array([1, 2]).some(function (v) { return v > 1; })",
         "true,true"},
        {"var s = 0; new Int8Array([1, 2]).forEach(function (v, i, a) { s += v * i + a.length; });"
         " s",
         "6"},
        {"new Int8Array(1).forEach(1)", "throws TypeError: Callback function is not callable."},
        {"new Int8Array([1, 2]).join('-') + new Int8Array(0).join()", "1-2"},
        {"Int8Array.prototype.fill.call([1], 0)",
         "throws TypeError: Argument 'this' is not a TypedArray."},
    });
}

} // namespace
