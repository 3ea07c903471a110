// The "i18n", "resources" and "util" modules and Number.prototype.toLocaleString without an app
// language table: lookups that miss, template interpolation and the number formats.
#include <string>

#include "js_script_fixture.h"

namespace {

// Each case is one JavaScript expression whose result, or thrown error, is compared as one line of
// text.
class JsI18n : public JsScriptTest {
  protected:
    // String() makes undefined and null printable, and the catch turns a thrown error into "name:
    // message". The expression is pasted in unescaped, so a syntax error in it stops the whole
    // script before the try can act.
    std::string Eval(const std::string &expression) {
        return Run("try { console.log(String(" + expression +
                   ")); } catch (e) { console.log(e.name + ': ' + e.message); }\n");
    }
};

TEST_F(JsI18n, TemplatesTakeTheFirstContextThatHasTheKey) {
    // A key whose value is undefined counts as missing: {x: undefined} is passed over, as is the
    // undefined context, and x comes from the third one, giving "X2". The four backslashes reach
    // the template as one, which keeps {x} literal.
    const struct {
        const char *expression, *expected;
    } cases[] = {
        {"require('util').interpolateTemplate('a{x}b', {x: 1})", "a1b"},
        {"require('util').interpolateTemplate('a{x}b', {y: 1})", "ab"},
        {"require('util').interpolateTemplate('a\\\\{x}b', {x: 1})", "a{x}b"},
        {"require('util').interpolateTemplate('{x}{y}', {x: undefined}, undefined, {x: 'X', y: 2})",
         "X2"},
        {"require('util').interpolateTemplate('open {x and more', {x: 1})", "open {x and more"},
        {"require('util').interpolateTemplate('x')", "TypeError: Not enough arguments"},
        {"require('util').interpolateTemplate(5, {})",
         "TypeError: Argument at index 0 is invalid: Expected string for template"},
        {"require('i18n').gettext('missing_key')", "missing_key"},
        {"require('i18n').gettext(42)", "42"},
    };
    for (const auto &c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST_F(JsI18n, ResourcesBelongToOlderAppsAndI18nToNewerOnes) {
    EXPECT_EQ(Eval("require('resources')"), "Error: Cannot find module 'resources'");
    Reopen(kOvJsApiVersion_5_0_0);
    EXPECT_EQ(Eval("require('i18n')"), "Error: Cannot find module 'i18n'");
    // join() renders null and undefined as nothing, so three lookups without a result leave just
    // the two commas.
    EXPECT_EQ(
        Eval("[require('resources').getResource('image', 'k'),\n"
             " require('resources').getResource('text', 'k', {interpolationContext: {n: 3}}),\n"
             " require('resources').getResource('textual', 'k')].join()"),
        ",,");
}

TEST_F(JsI18n, NumbersFormatInTheLocaleAndOptionsNeedTwoArguments) {
    // A lone {style: 'distance'} sits in the locale's place and changes nothing; an unknown style
    // also leaves the plain number.
    const struct {
        const char *expression, *expected;
    } cases[] = {
        {"(987.5).toLocaleString()", "987.5"},
        {"(12).toLocaleString()", "12"},
        {"(5).toLocaleString({style: 'distance'})", "5"},
        {"(2.25).toLocaleString('en', {style: 'kilometres'})", "2.25"},
    };
    for (const auto &c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    // A distance comes out in the user's units as a number with two decimals.
    std::string distance = Eval("(1609).toLocaleString('en', {style: 'distance'})");
    // The test sets no unit, so both are accepted: 1609 metres is 1.61 kilometres or, rounded,
    // 1.00 miles.
    EXPECT_TRUE(distance == "1.61" || distance == "1.00") << distance;
}

} // namespace
