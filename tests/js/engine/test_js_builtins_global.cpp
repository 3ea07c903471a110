// The URI coding and escape routines of the global object through scripts.
#include "js_builtin_suite.h"

namespace {

// Checks the global text routines through scripts: URI coding, escape and unescape, and the white
// space that the number parsers skip. Each table pairs a script with its expected text, and
// failing calls are caught in the script so that the error's message can be compared.
JS_BUILTIN_SUITE(JsGlobalUriBuiltins)

const js_script_case_t kUri[] = {
    {"decodeURI('%23%41') + ',' + decodeURIComponent('%23%41')", "%23A,#A"},
    {"encodeURI(' #;/?') + ',' + encodeURIComponent(' #;/?') + ',' + "
     "encodeURIComponent(\"!'()*-._~\")",
     "%20#;/?,%20%23%3B%2F%3F,!'()*-._~"},
    {"encodeURIComponent('\\u00e9\\u0800\\ud83d\\ude00')", "%C3%A9%E0%A0%80%F0%9F%98%80"},
    {"decodeURIComponent('%F0%9F%98%80') === '\\ud83d\\ude00'", "true"},
    {"decodeURIComponent(encodeURIComponent('a\\u00ff\\uffff')) === 'a\\u00ff\\uffff'", "true"},
    {"try { decodeURIComponent('%E0%A4'); } catch (e) { e.name + ': ' + e.message }",
     "URIError: Invalid UTF8 string."},
    {"try { decodeURI('%zz'); } catch (e) { e.message }", "Invalid hexadecimal value."},
    {"try { decodeURI('%'); } catch (e) { e.message }", "Invalid hexadecimal value."},
    {"try { decodeURI('%80'); } catch (e) { e.message }", "Invalid UTF8 character."},
    {"try { decodeURI('%C0%80'); } catch (e) { e.message }", "Invalid UTF8 string."},
    {"try { decodeURI('%ED%A0%80'); } catch (e) { e.message }", "Invalid UTF8 codepoint."},
    {"try { encodeURIComponent('\\ud800'); } catch (e) { e.name + ': ' + e.message }",
     "URIError: Unicode surrogate pair missing."},
    {"try { encodeURI('\\udc00x'); } catch (e) { e.message }", "Unicode surrogate pair missing."},
};
// decodeURI keeps %23 as written because # is reserved in a URI, while %41 decodes to A. A
// surrogate pair is joined before encoding and gives four bytes; a lone half throws.
INSTANTIATE_TEST_SUITE_P(Uri, JsGlobalUriBuiltins, ::testing::ValuesIn(kUri));

// Codes below 256 take two hex digits and larger ones %u with four. unescape copies a malformed
// sequence unchanged and goes on, so '%4G%41' gives '%4GA'.
const js_script_case_t kEscape[] = {
    {"escape('\\u0100') + ',' + escape('a b+@*_-./\\u00e9~')", "%u0100,a%20b+@*_-./%E9%7E"},
    {"unescape('%u0041%41') + ',' + unescape('%4G%41') + ',' + unescape('%u004') + ',' +"
     " unescape('%')",
     "AA,%4GA,%u004,%"},
    {"unescape(escape('\\u4e2d\\u00ff x')) === '\\u4e2d\\u00ff x'", "true"},
};
INSTANTIATE_TEST_SUITE_P(Escape, JsGlobalUriBuiltins, ::testing::ValuesIn(kEscape));

// The number parsers skip every white-space and line-terminator character before the number.
const js_script_case_t kParseSpace[] = {
    {"[parseFloat('\\u00a01.5'), parseFloat('\\u2029\\u3000-2.5e1x'), parseFloat('\\ufeff.5'),"
     " parseFloat('\\u1680\\u180e 3'), parseFloat(' \\t\\n\\v\\f\\r4')].join()",
     "1.5,-25,0.5,3,4"},
    {"[parseInt('\\u20281'), parseInt('\\u00a0 7'), parseInt('\\u1680-8'), parseInt('\\ufeff0x1f'),"
     " parseInt('\\u2000\\u200a\\u202f\\u205f12', 8), parseInt('\\u2028\\u2029\\r\\n9')].join()",
     "1,7,-8,31,10,9"},
    {"[parseInt('\\u00a0'), parseFloat('\\u3000'), parseInt('\\u00a0\\u00e97'),"
     " parseFloat('\\u00851'), parseFloat('\\u200b1')].join()",
     "NaN,NaN,NaN,NaN,1"},
};
INSTANTIATE_TEST_SUITE_P(ParseSpace, JsGlobalUriBuiltins, ::testing::ValuesIn(kParseSpace));

} // namespace
