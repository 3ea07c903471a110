// The Number, Math and Boolean built-ins through scripts: exact formatting in every radix and
// notation, rounding, and the Math routines' special values.
#include "js_builtin_suite.h"

namespace {

// Checks number formatting, the Number and Boolean objects and the Math routines by running
// scripts and comparing their printed results. Each table pairs scripts with expected text and is
// handed to the same parameterized suite, so a new row becomes a test of its own without further
// code. Scripts that expect an error catch it themselves and leave its name or message as their
// result. Signed zeros print alike, so some rows divide 1 by the result to tell them apart.
JS_BUILTIN_SUITE(JsNumberBuiltins)

const js_script_case_t kRadix[] = {
    {"(255).toString(16) + ',' + (0.5).toString(2) + ',' + (-255).toString(36) + ',' +"
     " (100).toString(16)",
     "ff,0.1,-73,64"},
    {"NaN.toString(99) + ',' + (0).toString(99) + ',' + (-0).toString(2) + ',' +"
     " Infinity.toString(1)",
     "NaN,0,0,Infinity"},
    {"(1).toString(10.5) + ',' + (1.5).toString(undefined) + ',' + (3.25).toString(2)",
     "1,1.5,11.01"},
    // Fractions print the shortest digits that read back as the same double.
    {"[(0.1).toString(3), (1 / 3).toString(3), (-255.5).toString(16), (2.5).toString(36),"
     " (123.456).toString(8)].join()",
     "0.0022002200220022002200220022002201,0.1,-ff.8,2.i,173.3513615237574734"},
    {"(0.1).toString(2) + ',' + (0.9999999999999999).toString(2).length",
     "0.0001100110011001100110011001100110011001100110011001101,55"},
    {"try { (1).toString(99); } catch (e) { e.name + ': ' + e.message }",
     "RangeError: Radix must be between 2 and 36."},
    {"try { (1).toString(1); } catch (e) { e.name }", "RangeError"},
    {"(1e21).toString(36) + ',' + (Math.PI).toString(16)", "5v1j4f4ds79m9s,3.243f6a8885a3"},
    {"(1.7976931348623157e308).toString(2).length + ',' + (5e-324).toString(2).length",
     "1024,1076"},
    {"(4294967296).toString(2) + ',' + (-0.0001).toString(36).slice(0, 10)",
     "100000000000000000000000000000000,-0.004nym8"},
};
// NaN, zero and Infinity are answered before the radix is checked, which is why NaN.toString(99)
// prints while (1).toString(99) throws. A fractional radix is truncated, 10.5 to 10. The lengths
// follow from the binary form: 5e-324 is 2^-1074, so "0." and 1074 digits make 1076 characters,
// and the largest double has 1024 integer bits.
INSTANTIATE_TEST_SUITE_P(Radix, JsNumberBuiltins, ::testing::ValuesIn(kRadix));

// toFixed rounds the exact stored value, not the decimal as written, and sends true ties away from
// zero: 2.5 gives 3 and -1.5 gives -2. 1.005 is stored slightly below itself and gives 1.00, while
// 8.345 is stored slightly above and gives 8.35. From 1e21 up the digit count is ignored and the
// ordinary notation is used.
const js_script_case_t kFixed[] = {
    {"[(12.5).toFixed(0), (2.5).toFixed(0), (1e21).toFixed(2), (0).toFixed(2), (-0).toFixed(1)]"
     ".join()",
     "13,3,1e+21,0.00,0.0"},
    {"[(1.005).toFixed(2), (-1.5).toFixed(0), (0.5).toFixed(0), (1e-10).toFixed(3), "
     "(9.995).toFixed(2)]"
     ".join()",
     "1.00,-2,1,0.000,9.99"},
    {"[(123.456).toFixed(10), (0.1).toFixed(20), (99.99).toFixed(1), NaN.toFixed(2), "
     "(-Infinity).toFixed()]"
     ".join()",
     "123.4560000000,0.10000000000000000555,100.0,NaN,-Infinity"},
    {"(5e-324).toFixed(20) + ',' + (1e20).toFixed(2) + ',' + (1.45).toFixed(NaN)",
     "0.00000000000000000000,100000000000000000000.00,1"},
    // Integer parts below and at 2^64, fractions with their binary point far right (tiny
    // values) and near, and roundings that carry: the digits are exact either way.
    {"[(18446744073709551616).toFixed(2), (18446744073709549568).toFixed(1),"
     " (123.456).toFixed(20), (2.5e-300).toFixed(20), (8.345).toFixed(2), (99.995).toFixed(2),"
     " (4.35).toFixed(1), (1234.5678).toFixed(0)].join()",
     "18446744073709551616.00,18446744073709549568.0,123.45600000000000306954,"
     "0.00000000000000000000,8.35,100.00,4.3,1235"},
    {"try { (1).toFixed(21); } catch (e) { e.message }",
     "Fraction digits must be between 0 and 20."},
    {"try { (1).toFixed(-1); } catch (e) { e.name }", "RangeError"},
};
// 18446744073709551616 is 2^64 and 18446744073709549568 is the next double below it, 2048 less, so
// the pair sits on both sides of the 64-bit limit. A NaN digit count acts as 0, negative zero
// loses its sign, and a carry may lengthen the integer part, as 99.99 to one digit gives 100.0.
INSTANTIATE_TEST_SUITE_P(Fixed, JsNumberBuiltins, ::testing::ValuesIn(kFixed));

// toPrecision switches to exponential notation when the decimal exponent is below -6 or not less
// than the precision: 0.000001 stays fixed, 0.0000001 does not, and 123 at precision 2 becomes
// 1.2e+2. The exponent is taken after rounding, so 99.99 at precision 3 is 100 and not 10.0.
const js_script_case_t kExponentialPrecision[] = {
    {"[(1.45).toExponential(1), (1000).toExponential(0), (0).toExponential(), "
     "(123456).toExponential()]"
     ".join()",
     "1.4e+0,1e+3,0e+0,1.23456e+5"},
    {"[(-1e-7).toExponential(2), (9.99).toExponential(1), (5e-324).toExponential(),"
     " (1.7976931348623157e308).toExponential(20)].join()",
     "-1.00e-7,1.0e+1,5e-324,1.79769313486231570815e+308"},
    // With a digit count the exact value is rounded: 1.45 is stored as 1.4499999999999999556
    // and 0.35 as 0.34999999999999997780, while 1.25 is a true tie and goes up.
    {"[(1.25).toExponential(1), (0.35).toPrecision(1), (2.5).toPrecision(1), "
     "(5e-324).toPrecision(3),"
     " (0.1).toPrecision(21), (5e-324).toExponential(3)].join()",
     "1.3e+0,0.3,3,4.94e-324,0.100000000000000005551,4.941e-324"},
    {"try { NaN.toExponential(50); } catch (e) { e.name }", "RangeError"},
    {"NaN.toExponential() + ',' + Infinity.toExponential(3)", "NaN,Infinity"},
    {"[(0.000001).toPrecision(2), (0.0000001).toPrecision(2), (123).toPrecision(2),"
     " (99.99).toPrecision(3)].join()",
     "0.0000010,1.0e-7,1.2e+2,100"},
    {"[(0).toPrecision(3), (1e21).toPrecision(3), (123.456).toPrecision(21), (-1.5).toPrecision(1),"
     " (1.5).toPrecision()].join()",
     "0.00,1.00e+21,123.456000000000003070,-2,1.5"},
    {"try { (1).toPrecision(22); } catch (e) { e.message }", "Precision must be between 1 and 21."},
    {"try { (1).toPrecision(0); } catch (e) { e.name }", "RangeError"},
};
// Without a digit count the shortest digits that identify the double are printed, so 5e-324 stays
// 5e-324, while three digits bring out its exact value, 4.941e-324. toExponential checks its range
// even for NaN, unlike toString with its radix.
INSTANTIATE_TEST_SUITE_P(ExponentialPrecision, JsNumberBuiltins,
                         ::testing::ValuesIn(kExponentialPrecision));

// The constants can be neither overwritten nor deleted, and outside strict mode both attempts pass
// silently. The prototype methods do not convert their receiver: the string '1' is refused by
// Number's toString and the number 1 by Boolean's valueOf. Boolean.prototype itself holds false,
// so its toString works.
const js_script_case_t kNumberObject[] = {
    {"Number.MIN_VALUE + ',' + Number.MAX_VALUE + ',' + Number.POSITIVE_INFINITY + ',' +"
     " Number.NEGATIVE_INFINITY + ',' + Number.NaN",
     "5e-324,1.7976931348623157e+308,Infinity,-Infinity,NaN"},
    {"new Number(5).toFixed(1) + ',' + Number.prototype.valueOf.call(new Number(7)) + ',' +"
     " (3).toLocaleString()",
     "5.0,7,3"},
    {"try { Number.prototype.toString.call('1'); } catch (e) { e.message }",
     "Argument 'this' is not a Number or a Number object."},
    {"Number.MAX_VALUE = 1; delete Number.NaN; Number.MAX_VALUE + ',' + Number.NaN",
     "1.7976931348623157e+308,NaN"},
    {"true.toString() + new Boolean(false).valueOf() + Boolean.prototype.toString()",
     "truefalsefalse"},
    {"try { Boolean.prototype.valueOf.call(1); } catch (e) { e.message }",
     "Argument 'this' is not a Boolean object."},
};
INSTANTIATE_TEST_SUITE_P(NumberObject, JsNumberBuiltins, ::testing::ValuesIn(kNumberObject));

// Math.round sends halves upward, so -2.5 gives -2, and it keeps the sign of a zero result.
// 0.49999999999999994 must give 0, though adding 0.5 and flooring would give 1 because the sum
// rounds up. Math.max is expected to stop converting once it meets NaN, so n is still 0.
// Math.pow(1, Infinity) must be NaN, where C's pow returns 1.
const js_script_case_t kMath[] = {
    {"Math.round(2.5) + ',' + Math.round(-2.5) + ',' + 1 / Math.round(-0.2) + ',' +"
     " Math.round(0.49999999999999994)",
     "3,-2,-Infinity,0"},
    {"Math.max() + ',' + Math.min() + ',' + 1 / Math.min(0, -0) + ',' + 1 / Math.max(-0, 0)",
     "-Infinity,Infinity,-Infinity,Infinity"},
    {"var n = 0; var v = {valueOf: function () { n++; return 1; }};"
     " Math.max(1, NaN, v) + ',' + n + ',' + Math.min(v, 2) + ',' + n",
     "NaN,0,1,1"},
    {"Math.pow(1, Infinity) + ',' + Math.pow(NaN, 0) + ',' + Math.pow(-1, -Infinity) + ',' +"
     " Math.pow(2, 10)",
     "NaN,1,NaN,1024"},
    {"Math.abs(-0) + ',' + Math.floor(-1.5) + ',' + Math.ceil(1.2) + ',' + Math.sqrt(-1) + ',' +"
     " Math.abs()",
     "0,-2,2,NaN,NaN"},
    {"Math.atan2(1, 1) === Math.PI / 4", "true"},
    {"var ok = true; for (var i = 0; i < 100; i++) { var r = Math.random(); if (r < 0 || r >= 1)"
     " ok = false; } ok",
     "true"},
    {"Math.PI + ',' + Math.E + ',' + Math.SQRT1_2 + ',' + Math.LN2 + ',' + Math.LOG10E",
     "3.141592653589793,2.718281828459045,0.7071067811865476,0.6931471805599453,0."
     "4342944819032518"},
    {"delete Math.abs; typeof Math.abs + ',' + delete Math.PI + ',' + Math.PI",
     "undefined,false,3.141592653589793"},
    {"Object.getOwnPropertyNames(Math).length + ',' + Math.max.length + ',' + Math.random.length",
     "26,2,0"},
    {"try { Math.floor({valueOf: function () { throw 'no'; }}); } catch (e) { e }", "no"},
    // A routine called on numbers runs on the interpreter's short path, and through call on the
    // general one: every result must be the same (sign of zero and NaN included), and a number
    // argument whose block the short path reuses must leave the caller's variable alone.
    {"var vals = [0, -0, 1, -1, 0.5, -0.5, 2.5, -2.5, 1e300, -1e-300, NaN, Infinity, -Infinity,"
     " 134217727.5, 3];"
     " var one = ['abs', 'acos', 'asin', 'atan', 'ceil', 'cos', 'exp', 'floor', 'log', 'round',"
     " 'sin', 'sqrt', 'tan'], two = ['atan2', 'pow', 'max', 'min'];"
     " function same(a, b) { return a === b ? a !== 0 || 1 / a === 1 / b : a !== a && b !== b; }"
     " var bad = [];"
     " for (var i = 0; i < vals.length; i++) {"
     "   for (var k = 0; k < one.length; k++)"
     "     if (!same(Math[one[k]](vals[i]), Math[one[k]].call(Math, vals[i]))) bad.push(one[k]);"
     "   for (var j = 0; j < vals.length; j++) for (k = 0; k < two.length; k++)"
     "     if (!same(Math[two[k]](vals[i], vals[j]), Math[two[k]].call(Math, vals[i], vals[j])))"
     "       bad.push(two[k]);"
     " }"
     " var x = 0.25, s = Math.sqrt(x), m = Math.max(x, 0.5, 0.125);"
     " bad.length + ',' + [x, s, m, Math.max(1, 2.5, 3), Math.min(), Math.sqrt('4')].join()",
     "0,0.25,0.5,0.5,3,Infinity,2"},
    // Results kept in objects while collections run (each step leaves garbage) keep their
    // values, whichever block they were made in.
    {"var pts = []; for (var i = 0; i < 3000; i++) {"
     " pts.push({x: Math.cos(i + 0.5), y: Math.sqrt(i + 0.25), z: Math.max(i * 0.5, 0.25)});"
     " for (var junk = [], j = 0; j < 10; j++) junk.push({j: j * 0.5}); }"
     " var ok = true; for (i = 0; i < pts.length; i++) { var p = pts[i];"
     " if (p.x !== Math.cos(i + 0.5) || p.y !== Math.sqrt(i + 0.25) ||"
     " p.z !== Math.max(i * 0.5, 0.25)) ok = false; } ok",
     "true"},
};
// The 26 names are 8 constants and 18 routines, so adding a routine to Math means changing that
// row. In the comparison of the two call paths, same() divides 1 by zeros to see their sign and
// uses a !== a to accept a pair of NaNs. Printing x after Math.sqrt(x) shows that the caller's
// 0.25 was not overwritten by 0.5.
INSTANTIATE_TEST_SUITE_P(Math, JsNumberBuiltins, ::testing::ValuesIn(kMath));

} // namespace
