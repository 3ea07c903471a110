// The "scientific" and "scientific/signal" modules: element-wise operations, reductions,
// stride and range, and LinearFilter blocks, with their argument errors.
#include <string>

#include "js_script_fixture.h"

namespace {

class JsScientific : public JsScriptTest {
  protected:
    // Each expression's value (arrays as [a,b]) or the name and message of what it threw.
    std::string Eval(const std::string &prelude, const std::string &expression) {
        return Run(prelude +
                   "function show(v) {\n"
                   "  if (v instanceof Float32Array) { var a = [];\n"
                   "    for (var i = 0; i < v.length; i++) a.push(v[i]);\n"
                   "    return '[' + a.join(',') + ']'; }\n"
                   "  return String(v); }\n"
                   "try { console.log(show(" +
                   expression + ")); } catch (e) { console.log(e.name + ': ' + e.message); }\n");
    }
};

TEST_F(JsScientific, OperationsReductionsAndTheirErrors) {
    const std::string s = "var s = require('scientific'), F = Float32Array;\n";
    const struct {
        const char *expression, *expected;
    } cases[] = {
        {"s.add(new F([1, 2]), 1)", "[2,3]"},
        {"s.sub(1, new F([1, 2]))", "[0,-1]"},
        {"s.mul(new F([1.5, 2]), new F([2, 0.5]))", "[3,1]"},
        {"s.div(new F([1]), 3)", "[0.3333333432674408]"},
        {"s.add(1, 2)", "TypeError: Invalid argument: Both arguments cannot be numbers"},
        {"s.add(new F(3), new F(2))",
         "TypeError: Invalid argument: Both array arguments must have the same length"},
        {"s.add('1', new F(2))", "TypeError: Argument is not a Float32Array or number"},
        {"s.add(new F(2))", "TypeError: Invalid argument: Expected exactly 2 arguments"},
        {"s.abs(new F([-1, -0, 2]))", "[1,0,2]"},
        {"1 / s.abs(new F([-0]))[0]", "-Infinity"},
        {"s.square(new F([3, -2]))", "[9,4]"},
        {"s.sqrt(new F([4, -1]))", "[2,NaN]"},
        {"s.abs([1])", "TypeError: Argument is not a Float32Array"},
        {"s.mean(new F(1), new F(1))", "TypeError: Invalid argument: Expected exactly 1 argument"},
        {"[s.mean(new F(0)), s.sum(new F(0)), s.min(new F(0)), s.max(new F(0)), "
         "s.argmin(new F(0))].join()",
         "NaN,0,Infinity,-Infinity,NaN"},
        {"[s.min(new F([3, NaN, 1])), s.argmin(new F([3, NaN, 1])), s.argmax(new F([2, 5, 5])), "
         "s.max(new F([2, 5, 5]))].join()",
         "NaN,1,1,5"},
        {"[s.variance(new F([1, 2, 3, 4])), s.std(new F([1, 2, 3, 4])) === Math.sqrt(1.25), "
         "'var' in s].join()",
         "1.25,true,false"},
        {"s.mean(new F([1, 2, 4]))", "2.3333333333333335"},
        {"s.stride(new F([0, 1, 2, 3, 4]), 2)", "[0,2,4]"},
        {"s.stride(new F([0, 1, 2, 3, 4]), -2)", "[4,2,0]"},
        {"s.stride(new F([0, 1, 2, 3, 4]), Infinity)", "[0]"},
        {"s.stride(new F([0, 1, 2, 3, 4]))", "[0,1,2,3,4]"},
        {"s.stride(new F([0, 1, 2, 3, 4]), 0.5)",
         "TypeError: Argument at index 1 is invalid: Stride value is invalid."},
        {"s.stride(new F([0, 1]), NaN)",
         "TypeError: Argument at index 1 is invalid: Stride value is invalid."},
        {"s.stride(new F([0, 1]), '2')", "TypeError: Argument at index 1 is not a Number"},
        {"s.stride([0, 1], 2)", "TypeError: Argument at index 0 is not a Float32Array"},
        {"s.range(3)", "[0,1,2]"},
        {"s.range(0, 1, 0.3)", "[0,0.30000001192092896,0.6000000238418579,0.8999999761581421]"},
        {"s.range(5, 5).length + ',' + s.range(0, -3).length", "0,0"},
        {"s.range(3, 0, -1)", "[3,2,1]"},
        {"s.range(0, 1, 0)", "TypeError: Argument at index 2 is invalid: Step argument must not "
                             "be zero"},
        {"s.range(0, Infinity)", "TypeError: Invalid argument: Cannot compute length"},
    };
    for (const auto &c : cases) EXPECT_EQ(Eval(s, c.expression), c.expected) << c.expression;
}

TEST_F(JsScientific, VarianceIsVarBeforeItsFullName) {
    Reopen(kOvJsApiVersion_5_0_0);
    EXPECT_EQ(Eval("var s = require('scientific');\n",
                   "['var' in s, 'variance' in s, s.var(new Float32Array([1, 2, 3, 4]))].join()"),
              "true,false,1.25");
    Reopen(kOvJsApiVersion_3_0_0);
    EXPECT_EQ(Eval("", "require('scientific')"), "Error: Cannot find module 'scientific'");
}

TEST_F(JsScientific, LinearFilterKeepsItsStateAcrossBlocks) {
    const std::string p = "var L = require('scientific/signal').LinearFilter, F = Float32Array;\n";
    const struct {
        const char *expression, *expected;
    } cases[] = {
        {"(function () { var f = new L(new F([0.5, 0.5]), new F([1]));\n"
         "  return show(f.update(new F([2, 4, 6]))) + show(f.z) + show(f.update(new F([8]))); })()",
         "[1,3,5][3][7]"},
        {"new L(new F([1]), new F([1, -0.5])).update(new F([1, 0, 0]))", "[1,0.5,0.25]"},
        {"(function () { var f = new L(new F([2, 4]), new F([2])); return show(f.a) + show(f.b); "
         "})()",
         "[1,0][1,2]"},
        {"new L(new F([3]), new F([2])).update(new F([1, 2]))", "[1.5,3]"},
        {"new L(new F([1, 1]), new F([1]), new F([5])).update(new F([0]))", "[5]"},
        {"new L(new F([1]), new F(0))",
         "TypeError: Argument at index 1 is invalid: a[0] cannot be zero or empty"},
        {"new L(new F([1]), new F([0]))",
         "TypeError: Argument at index 1 is invalid: a[0] cannot be zero or empty"},
        {"new L(new F([1]), new F([Infinity]))",
         "TypeError: Argument at index 1 is invalid: a[0] must be finite"},
        {"new L(new F([1]), new F([NaN]))",
         "TypeError: Argument at index 1 is invalid: a[0] must be finite"},
        {"new L([1], new F([1]))", "TypeError: Argument at index 0 is not a Float32Array"},
        {"new L(new F([1, 2]), new F([1]), new F(2))",
         "TypeError: Argument at index 2 is invalid: zi has incorrect length"},
        {"new L(new F([1]), new F([1])).update()", "TypeError: Not enough arguments"},
        {"new L(new F([1]), new F([1])).update.call({}, new F(1))",
         "TypeError: Argument is not a LinearFilter"},
        {"new L(new F([1]), new F([1])).update([1])",
         "TypeError: Argument at index 0 is not a Float32Array"},
    };
    for (const auto &c : cases) EXPECT_EQ(Eval(p, c.expression), c.expected) << c.expression;
}

TEST_F(JsScientific, AFilterWhoseConstructionFailedRefusesUseWithoutFailing) {
    EXPECT_EQ(Eval("var L = require('scientific/signal').LinearFilter, F = Float32Array, f;\n"
                   "try { f = new L(new F([1]), new F([0])); } catch (e) {}\n"
                   "f = Object.create(L.prototype);\n"
                   "try { L.call(f, new F([1]), new F([0])); } catch (e) {}\n",
                   "(function () { var r = []; ['a', 'b', 'z'].forEach(function (k) {\n"
                   "  try { f[k]; r.push('no error'); } catch (e) { r.push(e.message); } });\n"
                   "  try { f.update(new F(1)); } catch (e) { r.push(e.message); }\n"
                   "  return r.length + ' ' + r.filter(function (m) {\n"
                   "    return m === 'Argument is not a LinearFilter'; }).length; })()"),
              "4 4");
}

TEST_F(JsScientific, BlocksFilterLikeTheWholeSignal) {
    EXPECT_EQ(Eval("var L = require('scientific/signal').LinearFilter, F = Float32Array;\n"
                   "var b = new F([0.2, 0.3, 0.1]), a = new F([1, -0.4, 0.2]);\n"
                   "var x = new F(40); for (var i = 0; i < 40; i++) x[i] = Math.sin(i / 3);\n"
                   "var whole = new L(b, a).update(x), f = new L(b, a), parts = [];\n"
                   "[[0, 7], [7, 8], [8, 30], [30, 40]].forEach(function (r) {\n"
                   "  var y = f.update(x.subarray(r[0], r[1]));\n"
                   "  for (var i = 0; i < y.length; i++) parts.push(y[i]); });\n",
                   "(function () { for (var i = 0; i < 40; i++) if (parts[i] !== whole[i]) "
                   "return 'differs at ' + i; return 'same'; })()"),
              "same");
}

} // namespace
