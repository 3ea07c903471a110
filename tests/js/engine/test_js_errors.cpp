// Errors raised by scripts: location properties, backtrace texts, the bound on native recursion.
#include "js_script_helpers.h"

#include <gtest/gtest.h>

namespace {

class JsErrorsTest : public JsEngineTest {
  protected:
    void SetUp() override {
        JsEngineTest::SetUp();
        js_define_array_text();
    }
};

// Errors carry the line and column of the statement that raised them and one backtrace line per
// active frame, innermost first.
TEST_F(JsErrorsTest, LocationAndBacktrace) {
    EXPECT_EQ(js_run("var e;\n"
                     "function inner() {\n"
                     "  e = new Error('x');\n"
                     "}\n"
                     "function outer() { inner(); }\n"
                     "outer();\n"
                     "[e.lineNumber, e.columnNumber, e.fileName].join()"),
              "3,3,<anonymous>");
    EXPECT_EQ(js_run("var e;\n"
                     "function inner() {\n"
                     "  e = new Error('x');\n"
                     "}\n"
                     "function outer() { inner(); }\n"
                     "outer();\n"
                     "e.stack"),
              "  at <anonymous>:3:3\n  at <anonymous>:5:20\n  at <anonymous>:6:1");
    EXPECT_EQ(js_run("try {\n  null.x;\n} catch (e) { e.lineNumber + ':' + e.stack }"),
              "2:  at <anonymous>:2:3");
    // An object that only inherits from Error.prototype has no backtrace.
    EXPECT_EQ(js_run("typeof Object.create(Error.prototype).stack"), "undefined");
}

// Deep recursion raises a RangeError instead of exhausting the native stack, whether it goes
// straight through calls, through getters or through toString conversions.
TEST_F(JsErrorsTest, RecursionIsBounded) {
    const char *cases[] = {
        "function f() { return f(); } f()",
        "var o = {get a() { return this.b; }, get b() { return this.a; }}; o.a",
        "var o = {toString: function () { return String(this); }}; String(o)",
        "var o = {}; o.valueOf = function () { return this + 1; }; o + 1",
        "function g() { return new g(); } g()",
        "function h() { return h.call(null); } h()",
        "function e() { return eval('e()'); } e()",
    };
    for (const char *source : cases) {
        EXPECT_EQ(js_run(source), "throws RangeError: Maximum call stack size exceeded.") << source;
        // The context stays usable afterwards.
        EXPECT_EQ(js_run("1 + 1"), "2");
    }
    EXPECT_EQ(js_run("function f(n) { return n ? f(n - 1) + 1 : 0; } f(250)"), "250");
}

// A syntax error reports its position in the message.
TEST_F(JsErrorsTest, SyntaxErrorsFromEvalAndFunction) {
    EXPECT_EQ(js_run("try { eval('var 1') } catch (e) { e.name }"), "SyntaxError");
    EXPECT_EQ(js_run("try { Function('a', '}') } catch (e) { e.name }"), "SyntaxError");
    EXPECT_EQ(js_run("1 +"),
              "throws SyntaxError: Primary expression expected. [line: 1, column: 4]");
}

} // namespace
