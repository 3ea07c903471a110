// The parser: byte code of small programs, literal tables, line-info tables, syntax errors
// with their messages and locations, and the parse entry's forms and limits.
#include "js_parser_helpers.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"

#include <vector>

namespace {

// Compiles small JavaScript programs and compares the parser's results, turned into text, with the
// exact text expected. One route dumps a successful compile section by section (header, literals,
// byte code, nested functions, line table); the other reads the message of the SyntaxError that a
// failed parse leaves pending in the engine context. Most expectations sit in tables of source and
// expected text, run through a loop that names the failing source. Compiled code obtained directly
// is reference counted and has to be released by the test, and a pending error has to be cleared
// before the next parse. Since operands and jump targets are compared literally, a change in
// literal order, instruction length or header size shows up here as a mismatch.
struct CodeCase {
    const char *source;
    const char *code;
};

// The engine context comes from the base fixture. The helpers reduce a parse to a string, so that
// a table row needs only a source and its expected text, and they keep ownership of code and error
// values out of the tests.
class JsParserTest : public JsEngineTest {
  protected:
    // The SyntaxError text of a failed parse (or "parsed").
    std::string SyntaxError(const std::string &source, uint32_t options = 0) {
        // Receives the compiled code on success only. The reference then belongs to this helper,
        // which drops it before returning "parsed", so looping over many sources does not fill the
        // heap.
        ecma_compiled_code_t *code = nullptr;
        // The source is passed with its explicit length, so the text need not end in a zero byte
        // and size() decides where parsing stops.
        ecma_value_t result = parser_parse_script(nullptr, 0, (const uint8_t *)source.data(),
                                                  source.size(), options, &code);
        // The returned value only signals that something failed. The error object itself is taken
        // from the context further down.
        if (!ecma_is_value_error(result)) {
            ecma_bytecode_deref(code);
            return "parsed";
        }
        // This text stays in place when the pending error is not an object or has another error
        // type. The comparison then fails with a readable text instead of looking for a message on
        // an unsuitable value.
        std::string text = "not a SyntaxError";
        // Read without taking ownership: the context keeps the reference until the pending error
        // is freed at the end, so the message has to be copied out before that call.
        ecma_value_t error = ctx_->error_value;
        if (ecma_is_value_object(error) &&
            ecma_get_error_type(ecma_get_object_from_value(error)) == QUOLL_ERROR_SYNTAX) {
            // The lookup returns a value that this helper has to free, separately from the error
            // object it came from.
            ecma_value_t message = ecma_op_object_get_by_magic_id(ecma_get_object_from_value(error),
                                                                  LIT_MAGIC_STRING_message);
            // The string is copied without relying on a terminating zero; the returned size sets
            // the length of the result. The buffer bounds the copy, so an expected message
            // together with its location suffix has to fit into 160 bytes.
            lit_utf8_byte_t buffer[160];
            lit_utf8_size_t size = ecma_string_copy_to_cesu8_buffer(
                ecma_get_string_from_value(message), buffer, sizeof(buffer));
            text.assign((const char *)buffer, size);
            ecma_free_value(message);
        }
        // Runs for an error of any type. Without it the error would still be pending when the next
        // source of a table is parsed.
        ecma_free_pending_error();
        return text;
    }
    // The dump of the first nested function of a script.
    std::string Child(const std::string &source, uint32_t sections = CBC_DUMP_CODE) {
        // The children section is always added, because the nested function's text is cut out of
        // the dump of the whole script. The sections argument decides what is printed for it: code
        // alone, or header and literals as well.
        return js_first_child(js_code(source, sections | CBC_DUMP_CHILDREN));
    }
};

// The _BLOCK forms store a value as the completion value of the script. An expression statement
// such as a = 'str' therefore ends in a _BLOCK instruction, while var a = 1, which has no
// completion value, uses plain ASSIGN_SET_IDENT. RETURN_WITH_BLOCK at the end hands the stored
// value back.
TEST_F(JsParserTest, ScriptByteCode) {
    // Inline numbers are stored less one: 1 is POS_BYTE 0, 256 is POS_BYTE 255, -5 is NEG_BYTE 4.
    // 257 no longer fits and -0 has no inline form, so both become literals. Identifiers are
    // numbered before constants: with x, y, z, w, v at 0 to 4, -0 is 5 and 257 is 6. Jump targets
    // count bytes from the start of the compiled code. In the if/else case three 4-byte literals
    // follow a 48-byte header, so code starts at 60, and mark, push, branch, mark, push, call and
    // jump take 11 bytes: the else part is at 71.
    const CodeCase cases[] = {
        // Script variables live in the environment; small integers are pushed inline.
        {"var a = 1;", "DEFINE_VARS 0\nSTATEMENT_MARK_B\nPUSH_NUMBER_POS_BYTE 0\n"
                       "ASSIGN_SET_IDENT 0\nRETURN_WITH_BLOCK\n"},
        {"a = 'str'; b = 3.5;", "STATEMENT_MARK_B\nASSIGN_LITERAL_SET_IDENT_BLOCK 2 0\n"
                                "STATEMENT_MARK_B\nASSIGN_LITERAL_SET_IDENT_BLOCK 3 1\n"
                                "RETURN_WITH_BLOCK\n"},
        {"x = -5; y = - -5; z = -0; w = 256; v = 257;",
         "STATEMENT_MARK_B\nPUSH_NUMBER_NEG_BYTE 4\nASSIGN_SET_IDENT_BLOCK 0\n"
         "STATEMENT_MARK_B\nPUSH_NUMBER_POS_BYTE 4\nASSIGN_SET_IDENT_BLOCK 1\n"
         "STATEMENT_MARK_B\nASSIGN_LITERAL_SET_IDENT_BLOCK 5 2\n"
         "STATEMENT_MARK_B\nPUSH_NUMBER_POS_BYTE 255\nASSIGN_SET_IDENT_BLOCK 3\n"
         "STATEMENT_MARK_B\nASSIGN_LITERAL_SET_IDENT_BLOCK 6 4\nRETURN_WITH_BLOCK\n"},
        {"if (a) b(); else c();",
         "STATEMENT_MARK_B\nPUSH_LITERAL 0\nBRANCH_IF_FALSE_FORWARD ->71\nSTATEMENT_MARK_B\n"
         "PUSH_LITERAL 1\nCALL0_BLOCK\nJUMP_FORWARD ->75\nSTATEMENT_MARK_B\nPUSH_LITERAL 2\n"
         "CALL0_BLOCK\nRETURN_WITH_BLOCK\n"},
        // A jump over an empty else part goes to the next instruction: it is dropped.
        {"if (a) b(); else {}", "STATEMENT_MARK_B\nPUSH_LITERAL 0\nBRANCH_IF_FALSE_FORWARD ->65\n"
                                "STATEMENT_MARK_B\nPUSH_LITERAL 1\nCALL0_BLOCK\n"
                                "RETURN_WITH_BLOCK\n"},
        // The condition of a while loop follows its body.
        {"while (i < 10) i++;",
         "STATEMENT_MARK_B\nJUMP_FORWARD ->62\nSTATEMENT_MARK_B\nPOST_INCR_IDENT_BLOCK 0\n"
         "LESS_TWO_LITERALS 0 1\nBRANCH_IF_TRUE_BACKWARD ->59\nRETURN_WITH_BLOCK\n"},
        {"do x--; while (!x);", "STATEMENT_MARK_B\nSTATEMENT_MARK_B\nPOST_DECR_IDENT_BLOCK 0\n"
                                "PUSH_LITERAL 0\nBRANCH_IF_FALSE_BACKWARD ->53\n"
                                "RETURN_WITH_BLOCK\n"},
        {"for (;;) break;", "STATEMENT_MARK_B\nJUMP_FORWARD ->54\nSTATEMENT_MARK_B\n"
                            "JUMP_FORWARD ->56\nJUMP_BACKWARD ->51\nRETURN_WITH_BLOCK\n"},
        {"for (k in o) g(k);",
         "STATEMENT_MARK_B\nPUSH_LITERAL 0\nFOR_IN_CREATE_CONTEXT ->78\nFOR_IN_GET_NEXT\n"
         "ASSIGN_SET_IDENT 1\nSTATEMENT_MARK_B\nPUSH_TWO_LITERALS 2 1\nCALL1_BLOCK\n"
         "BRANCH_IF_FOR_IN_HAS_NEXT ->66\nRETURN_WITH_BLOCK\n"},
        // The last case comparison consumes the switch value; a jump leads to the default.
        {"switch (x) { case 1: a(); break; case 2: b(); default: c(); }",
         "STATEMENT_MARK_B\nPUSH_LITERAL_PUSH_NUMBER_POS_BYTE 0 0\nBRANCH_IF_STRICT_EQUAL ->78\n"
         "PUSH_NUMBER_POS_BYTE 1\nSTRICT_EQUAL\nBRANCH_IF_TRUE_FORWARD ->85\nJUMP_FORWARD ->89\n"
         "STATEMENT_MARK_B\nPUSH_LITERAL 1\nCALL0_BLOCK\nSTATEMENT_MARK_B\nJUMP_FORWARD ->93\n"
         "STATEMENT_MARK_B\nPUSH_LITERAL 2\nCALL0_BLOCK\nSTATEMENT_MARK_B\nPUSH_LITERAL 3\n"
         "CALL0_BLOCK\nRETURN_WITH_BLOCK\n"},
        {"switch (x) {}", "STATEMENT_MARK_B\nPUSH_LITERAL 0\nPOP\nRETURN_WITH_BLOCK\n"},
        {"try { a(); } catch (e) { b(e); }",
         "STATEMENT_MARK_B\nTRY_CREATE_CONTEXT ->68\nSTATEMENT_MARK_B\nPUSH_LITERAL 0\n"
         "CALL0_BLOCK\nCATCH ->78\nASSIGN_SET_IDENT 1\nSTATEMENT_MARK_B\nPUSH_TWO_LITERALS 2 1\n"
         "CALL1_BLOCK\nCONTEXT_END\nRETURN_WITH_BLOCK\n"},
        {"try { a(); } finally { c(); }",
         "STATEMENT_MARK_B\nTRY_CREATE_CONTEXT ->64\nSTATEMENT_MARK_B\nPUSH_LITERAL 0\n"
         "CALL0_BLOCK\nFINALLY ->72\nSTATEMENT_MARK_B\nPUSH_LITERAL 1\nCALL0_BLOCK\n"
         "CONTEXT_END\nRETURN_WITH_BLOCK\n"},
        // Inside with, a call resolves the base object of its name.
        {"with (o) f();", "STATEMENT_MARK_B\nPUSH_LITERAL 0\nWITH_CREATE_CONTEXT ->67\n"
                          "STATEMENT_MARK_B\nPUSH_IDENT_REFERENCE 1\nCALL0_PROP_BLOCK\n"
                          "CONTEXT_END\nRETURN_WITH_BLOCK\n"},
        // A break out of for-in leaves its context; a continue stays in it.
        {"for (k in o) { if (k) continue; break; }",
         "STATEMENT_MARK_B\nPUSH_LITERAL 0\nFOR_IN_CREATE_CONTEXT ->80\nFOR_IN_GET_NEXT\n"
         "ASSIGN_SET_IDENT 1\nSTATEMENT_MARK_B\nPUSH_LITERAL 1\nBRANCH_IF_FALSE_FORWARD ->74\n"
         "STATEMENT_MARK_B\nJUMP_FORWARD ->77\nSTATEMENT_MARK_B\nJUMP_FORWARD_EXIT_CONTEXT ->80\n"
         "BRANCH_IF_FOR_IN_HAS_NEXT ->62\nRETURN_WITH_BLOCK\n"},
        {"o.p = v; o[k] = 1; this.q = 2; a.b.c = 3;",
         "STATEMENT_MARK_B\nPUSH_THREE_LITERALS 0 4 1\nASSIGN_BLOCK\nSTATEMENT_MARK_B\n"
         "PUSH_LITERAL 0\nPUSH_LITERAL_PUSH_NUMBER_POS_BYTE 2 0\nASSIGN_BLOCK\n"
         "STATEMENT_MARK_B\nPUSH_NUMBER_POS_BYTE 1\nASSIGN_PROP_THIS_LITERAL_BLOCK 5\n"
         "STATEMENT_MARK_B\nPUSH_PROP_LITERAL_LITERAL 3 6\nPUSH_NUMBER_POS_BYTE 2\n"
         "ASSIGN_PROP_LITERAL_BLOCK 7\nRETURN_WITH_BLOCK\n"},
        {"x += 1; o.p -= y; x++; ++o.p;",
         "STATEMENT_MARK_B\nPUSH_IDENT_REFERENCE 0\nADD_TO_REFERENCE_RIGHT_LITERAL_BLOCK 3\n"
         "STATEMENT_MARK_B\nPUSH_PROP_LITERAL_LITERAL_REFERENCE 1 4\n"
         "SUBTRACT_TO_REFERENCE_RIGHT_LITERAL_BLOCK 2\nSTATEMENT_MARK_B\n"
         "POST_INCR_IDENT_BLOCK 0\nSTATEMENT_MARK_B\nPUSH_TWO_LITERALS 1 4\nPRE_INCR_BLOCK\n"
         "RETURN_WITH_BLOCK\n"},
        {"delete o.p; delete x; typeof x; void 0; delete 1;",
         "STATEMENT_MARK_B\nPUSH_TWO_LITERALS 0 2\nDELETE_PUSH_RESULT\nPOP_BLOCK\n"
         "STATEMENT_MARK_B\nDELETE_IDENT_PUSH_RESULT 1\nPOP_BLOCK\nSTATEMENT_MARK_B\n"
         "TYPEOF_IDENT 1\nPOP_BLOCK\nSTATEMENT_MARK_B\nPUSH_NUMBER_0\nVOID\nPOP_BLOCK\n"
         "STATEMENT_MARK_B\nPUSH_NUMBER_POS_BYTE 0\nPUSH_UNDEFINED_BASE\nDELETE_PUSH_RESULT\n"
         "POP_BLOCK\nRETURN_WITH_BLOCK\n"},
        {"o.m(1, 2); new C(); new D(1, 2, 3); g(1, 2, 3);",
         "STATEMENT_MARK_B\nPUSH_PROP_LITERAL_LITERAL_REFERENCE 0 4\nPUSH_NUMBER_POS_BYTE 0\n"
         "PUSH_NUMBER_POS_BYTE 1\nCALL2_PROP_BLOCK\nSTATEMENT_MARK_B\nPUSH_LITERAL 1\nNEW0\n"
         "POP_BLOCK\nSTATEMENT_MARK_B\nPUSH_LITERAL_PUSH_NUMBER_POS_BYTE 2 0\n"
         "PUSH_NUMBER_POS_BYTE 1\nPUSH_NUMBER_POS_BYTE 2\nNEW 3\nPOP_BLOCK\nSTATEMENT_MARK_B\n"
         "PUSH_LITERAL_PUSH_NUMBER_POS_BYTE 3 0\nPUSH_NUMBER_POS_BYTE 1\nPUSH_NUMBER_POS_BYTE 2\n"
         "CALL_BLOCK 3\nRETURN_WITH_BLOCK\n"},
        {"r = a && b || c; s = d ? e : f;",
         "STATEMENT_MARK_B\nPUSH_LITERAL 1\nBRANCH_IF_LOGICAL_FALSE ->87\nPUSH_LITERAL 2\n"
         "BRANCH_IF_LOGICAL_TRUE ->91\nPUSH_LITERAL 3\nASSIGN_SET_IDENT_BLOCK 0\n"
         "STATEMENT_MARK_B\nPUSH_LITERAL 5\nBRANCH_IF_FALSE_FORWARD ->102\nPUSH_LITERAL 6\n"
         "JUMP_FORWARD ->104\nPUSH_LITERAL 7\nASSIGN_SET_IDENT_BLOCK 4\nRETURN_WITH_BLOCK\n"},
        {"a = [1, , x, ]; o = { p: 1, q: x, [k]: 2 };",
         "STATEMENT_MARK_B\nCREATE_ARRAY\nPUSH_NUMBER_POS_BYTE 0\nPUSH_ELISION\nPUSH_LITERAL 1\n"
         "ARRAY_APPEND 3\nASSIGN_SET_IDENT_BLOCK 0\nSTATEMENT_MARK_B\nCREATE_OBJECT\n"
         "PUSH_NUMBER_POS_BYTE 0\nSET_PROPERTY 4\nSET_LITERAL_PROPERTY 1 5\n"
         "PUSH_LITERAL_PUSH_NUMBER_POS_BYTE 3 1\nSET_COMPUTED_PROPERTY\nASSIGN_SET_IDENT_BLOCK 2\n"
         "RETURN_WITH_BLOCK\n"},
        // Templates are additions of their parts; with a substitution first the result is
        // still a string.
        {"t = `a${x}b`; u = `${n}`; v = `plain`;",
         "STATEMENT_MARK_B\nADD_TWO_LITERALS 5 1\nADD_RIGHT_LITERAL 6\nASSIGN_SET_IDENT_BLOCK 0\n"
         "STATEMENT_MARK_B\nADD_TWO_LITERALS 3 7\nASSIGN_SET_IDENT_BLOCK 2\nSTATEMENT_MARK_B\n"
         "ASSIGN_LITERAL_SET_IDENT_BLOCK 8 4\nRETURN_WITH_BLOCK\n"},
        // The last directive is the completion value; a string that is no directive starts
        // an expression statement.
        {"'use strict'; f();",
         "PUSH_LITERAL 1\nPOP_BLOCK\nSTATEMENT_MARK_B\nPUSH_LITERAL 0\nCALL0_BLOCK\n"
         "RETURN_WITH_BLOCK\n"},
        {"'use strict'; 'x'.length;",
         "STATEMENT_MARK_B\nPUSH_PROP_LITERAL_LITERAL 0 1\nPOP_BLOCK\nRETURN_WITH_BLOCK\n"},
        {"1 = 2; ++f();",
         "STATEMENT_MARK_B\nPUSH_NUMBER_POS_BYTE 0\nTHROW_REFERENCE_ERROR\nPUSH_NUMBER_POS_BYTE 1\n"
         "ASSIGN_BLOCK\nSTATEMENT_MARK_B\nPUSH_LITERAL 0\nCALL0_PUSH_RESULT\n"
         "THROW_REFERENCE_ERROR\nPRE_INCR_BLOCK\nRETURN_WITH_BLOCK\n"},
    };
    // A mismatch does not stop the loop, so one run shows the whole effect of a changed
    // instruction. The source is added to the failure text because the expected code alone hardly
    // identifies its program.
    for (const CodeCase &c : cases) EXPECT_EQ(js_code(c.source), c.code) << c.source;
}

// The header shows where names live. Functions that use arguments or eval, and a function whose
// arrow uses arguments, have flags 0x0011 where the plain ones have 0x0001. With a captured
// variable only that variable leaves the registers: in the second case parameter a stays at 0 with
// register_end=1, while b becomes identifier literal 1.
TEST_F(JsParserTest, FunctionByteCodeAndHeaders) {
    // The end values split one index space in rising order: arguments, other registers,
    // identifiers, constants, functions. In the first case a and b are 0 and 1, c is register 2
    // and the constant 2 is literal 3. Registers take no slot in the literal table, so the size is
    // 48 for the header, 4 for one literal and 11 for the code, 63 in all, rounded up to 64.
    const CodeCase cases[] = {
        // Parameters and locals are registers; the result of the last return needs no
        // final return.
        {"function f(a, b) { var c = a * 2; return c + b; }",
         "code size=64 flags=0x0001 stack_limit=1 argument_end=2 register_end=3 ident_end=3 "
         "const_literal_end=4 literal_end=4\nliteral 3 const 2\nSTATEMENT_MARK_B\n"
         "MULTIPLY_TWO_LITERALS 0 3\nASSIGN_SET_IDENT 2\nSTATEMENT_MARK_B\n"
         "ADD_TWO_LITERALS 2 1\nRETURN\n"},
        // A variable captured by an inner function moves to the environment.
        {"function f(a) { var b = a; return function() { return b; }; }",
         "code size=72 flags=0x0001 stack_limit=0 argument_end=1 register_end=1 ident_end=2 "
         "const_literal_end=2 literal_end=3\nliteral 1 ident \"b\"\nliteral 2 function\n"
         "DEFINE_VARS 1\nSTATEMENT_MARK_B\nASSIGN_LITERAL_SET_IDENT 0 1\nSTATEMENT_MARK_B\n"
         "RETURN_WITH_LITERAL 2\n"},
        // A mapped arguments object copies the parameters into the environment.
        {"function f(a, b) { arguments[0] = b; return a; }",
         "code size=88 flags=0x0011 stack_limit=3 argument_end=2 register_end=2 ident_end=5 "
         "const_literal_end=6 literal_end=6\nliteral 2 ident \"a\"\nliteral 3 ident \"b\"\n"
         "literal 4 ident \"arguments\"\nliteral 5 const 0\nINITIALIZE_VARS 2 3 0 1\n"
         "STATEMENT_MARK_B\nPUSH_THREE_LITERALS 4 5 3\nASSIGN\nSTATEMENT_MARK_B\n"
         "RETURN_WITH_LITERAL 2\n"},
        // A named function expression names itself through the first function slot.
        {"var f = function g(n) { return g(n - 1); };",
         "code size=72 flags=0x0001 stack_limit=2 argument_end=1 register_end=1 ident_end=2 "
         "const_literal_end=3 literal_end=4\nliteral 1 ident \"g\"\nliteral 2 const 1\n"
         "literal 3 self\nINITIALIZE_VARS 1 1 3\nSTATEMENT_MARK_B\nPUSH_LITERAL 1\n"
         "SUBTRACT_TWO_LITERALS 0 2\nCALL1_PUSH_RESULT\nRETURN\n"},
        // The later of two equal parameters wins; a function declaration in a register.
        {"function f(a, a) { function g() {} return a + g; }",
         "code size=64 flags=0x0001 stack_limit=1 argument_end=2 register_end=3 ident_end=3 "
         "const_literal_end=3 literal_end=4\nliteral 3 function\nINITIALIZE_VAR 2 3\n"
         "STATEMENT_MARK_B\nADD_TWO_LITERALS 1 2\nRETURN\n"},
        // eval keeps everything in the environment and needs an arguments object.
        {"function f() { var y; eval('y'); }",
         "code size=72 flags=0x0011 stack_limit=2 argument_end=0 register_end=0 ident_end=2 "
         "const_literal_end=3 literal_end=3\nliteral 0 ident \"y\"\nliteral 1 ident \"eval\"\n"
         "literal 2 const \"y\"\nDEFINE_VARS 0\nSTATEMENT_MARK_B\nPUSH_TWO_LITERALS 1 2\nEVAL\n"
         "CALL1\nRETURN_WITH_BLOCK\n"},
        // Default values apply when a parameter is undefined.
        {"function f(a = 1, b) { return b; }",
         "code size=64 flags=0x0001 stack_limit=2 argument_end=2 register_end=2 ident_end=2 "
         "const_literal_end=2 literal_end=2\nPUSH_LITERAL 0\nPUSH_UNDEFINED\nSTRICT_EQUAL\n"
         "BRANCH_IF_FALSE_FORWARD ->58\nPUSH_NUMBER_POS_BYTE 0\nASSIGN_SET_IDENT 0\n"
         "STATEMENT_MARK_B\nRETURN_WITH_LITERAL 1\n"},
        // A branch target at the end of the code still needs the final return.
        {"function f(a) { if (a) return 1; }",
         "code size=64 flags=0x0001 stack_limit=1 argument_end=1 register_end=1 ident_end=1 "
         "const_literal_end=1 literal_end=1\nSTATEMENT_MARK_B\nPUSH_LITERAL 0\n"
         "BRANCH_IF_FALSE_FORWARD ->57\nSTATEMENT_MARK_B\nPUSH_NUMBER_POS_BYTE 0\nRETURN\n"
         "RETURN_WITH_BLOCK\n"},
        // Arrow functions with an expression body need no lexical environment.
        {"f = (a, b) => a + b;",
         "code size=56 flags=0x0061 stack_limit=1 argument_end=2 register_end=2 ident_end=2 "
         "const_literal_end=2 literal_end=2\nADD_TWO_LITERALS 0 1\nRETURN\n"},
        {"g = x => x;", "code size=56 flags=0x0061 stack_limit=0 argument_end=1 register_end=1 "
                        "ident_end=1 const_literal_end=1 literal_end=1\nRETURN_WITH_LITERAL 0\n"},
        // An arrow function has no arguments object: its parent provides one.
        {"function f() { return () => arguments; }",
         "code size=56 flags=0x0011 stack_limit=0 argument_end=0 register_end=0 ident_end=0 "
         "const_literal_end=0 literal_end=1\nliteral 0 function\nSTATEMENT_MARK_B\n"
         "RETURN_WITH_LITERAL 0\n"},
    };
    for (const CodeCase &c : cases) {
        // The nested function is dumped, not the script around it, because the declaring script
        // has a header and literals of its own that would hide the values of interest.
        EXPECT_EQ(Child(c.source, CBC_DUMP_HEADER | CBC_DUMP_LITERALS | CBC_DUMP_CODE), c.code)
            << c.source;
    }
}

TEST_F(JsParserTest, ClassesAndSuper) {
    // The class is compiled once with its children, and the checks below take different parts of
    // the same text: the script's own code before the first child, the first child, and a method
    // found by searching. The constructor is the first child because function literals follow the
    // other literals in order and it gets the lowest one, 6.
    std::string dump = js_code("class A extends B { constructor(x) { super(x); this.y = 1; } "
                               "m() { return super.m(); } static s() {} get g() { return 1; } }",
                               CBC_DUMP_CODE | CBC_DUMP_CHILDREN);
    // The class body: implicit constructor and prototype, members, heritage set-up, the
    // prototype property and the binding, inside the heritage context.
    EXPECT_EQ(
        dump.substr(0, dump.find("{ literal")),
        "DEFINE_VARS 0\nSTATEMENT_MARK_B\nPUSH_LITERAL 1\nSUPER_CLASS_CREATE_CONTEXT ->120\n"
        "PUSH_IMPLICIT_CONSTRUCTOR\nCREATE_OBJECT\nSET_CLASS_CONSTRUCTOR 6\n"
        "SET_LITERAL_PROPERTY 7 2\nSET_STATIC_PROPERTY_LITERAL 8 3\nSET_GETTER 4 9\n"
        "INHERIT_CLASS\nSET_PROPERTY 5\nASSIGN_SET_IDENT 0\nCONTEXT_END\nRETURN_WITH_BLOCK\n");
    // The derived constructor: super call, the derived this, and this returned at the end.
    EXPECT_EQ(js_first_child(dump),
              "STATEMENT_MARK_B\nPUSH_SUPER_CONSTRUCTOR\nPUSH_LITERAL 0\nSUPER_CALL 1\n"
              "STATEMENT_MARK_B\nPUSH_CONSTRUCTOR_THIS\nPUSH_NUMBER_POS_BYTE 0\n"
              "ASSIGN_PROP_LITERAL 1\nPUSH_CONSTRUCTOR_THIS\nRETURN\n");
    // Searched for in the whole dump, because the method is not the first child. A super method
    // call looks up the property on the parent's prototype but has to run with the current this;
    // SUPER_CALL_RECEIVER stands between the lookup and the call for that reason.
    EXPECT_NE(dump.find("PUSH_SUPER_PROTOTYPE\nPUSH_PROP_LITERAL_REFERENCE 0\n"
                        "SUPER_CALL_RECEIVER\nCALL0_PROP_PUSH_RESULT\nRETURN\n"),
              std::string::npos)
        << dump;

    // Class code is strict and flagged; a class without heritage has no context.
    EXPECT_NE(Child("class A { constructor() {} }", CBC_DUMP_HEADER).find("flags=0x0209"),
              std::string::npos);
    // An empty class still gets a constructor and a prototype object, joined by SET_PROPERTY 1. As
    // no context was opened, the class value can be assigned straight from the stack.
    EXPECT_EQ(js_code("x = class {};"),
              "STATEMENT_MARK_B\nPUSH_IMPLICIT_CONSTRUCTOR\nCREATE_OBJECT\nSET_PROPERTY 1\n"
              "ASSIGN_SET_IDENT_BLOCK 0\nRETURN_WITH_BLOCK\n");
    // Without a written constructor INHERIT_IMPLICIT_CONSTRUCTOR appears, where the class
    // declaration above has SET_CLASS_CONSTRUCTOR. The order at the end differs too: a declaration
    // binds its name before CONTEXT_END, but the value of a class expression is still needed
    // afterwards, so CLASS_EXPR_CONTEXT_END closes the context and the assignment follows.
    EXPECT_EQ(js_code("x = class extends B {};"),
              "STATEMENT_MARK_B\nPUSH_LITERAL 1\nSUPER_CLASS_CREATE_CONTEXT ->77\n"
              "PUSH_IMPLICIT_CONSTRUCTOR\nCREATE_OBJECT\nINHERIT_IMPLICIT_CONSTRUCTOR\n"
              "INHERIT_CLASS\nSET_PROPERTY 2\nCLASS_EXPR_CONTEXT_END\nASSIGN_SET_IDENT_BLOCK 0\n"
              "RETURN_WITH_BLOCK\n");
}

// Lines and columns count from 1. The location depends on when a mistake is noticed: a forbidden
// newline is reported at the newline itself (column 9 after x = 'abc), an unterminated string at
// its opening quote, a stray break at the token after it, and a stray return at the keyword.
TEST_F(JsParserTest, SyntaxErrorsCarryMessageLineAndColumn) {
    // The message includes the location suffix, so moving a check to an earlier or later token
    // fails here even if the wording stays the same. The strict parameter check shows this: in
    // function g(a, a) { 'use strict'; } it is reported at column 32, the semicolon after the
    // directive, because only the directive makes the duplicate names illegal.
    struct Case {
        const char *source;
        const char *message;
    } cases[] = {
        {"x = 'abc\n", "Newline is not allowed in strings or regexps. [line: 1, column: 9]"},
        {"var x;\n    'open", "Unterminated string literal. [line: 2, column: 5]"},
        {"a\nb c", "Expected ';' token. [line: 2, column: 3]"},
        {"if (a) }", "Statement expected. [line: 1, column: 8]"},
        {"a: a: ;", "Duplicated label. [line: 1, column: 4]"},
        {"break;", "Break statement must be inside a loop or switch. [line: 1, column: 6]"},
        {"x: while (1) { break y; }",
         "Labeled statement targeted by a break not found. [line: 1, column: 22]"},
        {"continue;", "Continue statement must be inside a loop. [line: 1, column: 9]"},
        {"x: { while (1) continue x; }",
         "Labeled statement targeted by a continue not found. [line: 1, column: 25]"},
        {"return 1;", "Return statement must be inside a function body. [line: 1, column: 1]"},
        {"}", "Unexpected '}' token. [line: 1, column: 1]"},
        {"switch (x) { default: default: }",
         "Multiple default cases are not allowed. [line: 1, column: 23]"},
        {"switch (x) { x; }", "Invalid switch body. [line: 1, column: 14]"},
        {"case 1:", "Case statement must be in a switch block. [line: 1, column: 1]"},
        {"default:", "Default statement must be in a switch block. [line: 1, column: 1]"},
        {"function f(a, a = 1) {}",
         "Duplicated function argument names are not allowed here. [line: 1, column: 17]"},
        {"'use strict'; function g(eval) {}",
         "Non-strict argument definition. [line: 1, column: 33]"},
        {"function g(a, a) { 'use strict'; }",
         "Non-strict argument definition. [line: 1, column: 32]"},
        {"'use strict'; with (o) {}",
         "With statement not allowed in strict mode. [line: 1, column: 15]"},
        {"'use strict'; delete x;",
         "Deleting identifier is not allowed in strict mode. [line: 1, column: 23]"},
        {"'use strict'; eval = 1;",
         "Eval cannot be assigned to in strict mode. [line: 1, column: 20]"},
        {"'use strict'; arguments++;",
         "Arguments cannot be assigned to in strict mode. [line: 1, column: 24]"},
        {"'use strict'; var eval;",
         "Eval is not allowed to be used here in strict mode. [line: 1, column: 19]"},
        {"class A { get constructor() {} }",
         "Class constructor may not be an accessor. [line: 1, column: 15]"},
        {"class A { static prototype() {} }",
         "Classes may not have a static property called 'prototype'. [line: 1, column: 18]"},
        {"class A { constructor() {} constructor() {} }",
         "Multiple constructors are not allowed. [line: 1, column: 28]"},
        {"class A extends B { get x() { return super.y; } }",
         "Super is not allowed to be used here. [line: 1, column: 38]"},
        {"super.x", "Super is not allowed to be used here. [line: 1, column: 1]"},
        {"for (a b in c) ;", "Expected 'in' token. [line: 1, column: 8]"},
        {"for (a; b) ;", "Invalid expression. [line: 1, column: 10]"},
        {"for (a b; c) ;", "Expected ';' token. [line: 1, column: 8]"},
        {"do x; until (y);", "While expected for do-while loop. [line: 1, column: 7]"},
        {"try {}", "Catch or finally block expected. [line: 1, column: 7]"},
        {"throw\n1", "Expression expected. [line: 2, column: 1]"},
        {"x = (1, ;", "Primary expression expected. [line: 1, column: 9]"},
        {"x = a ? b;", "Expected ':' token for ?: conditional expression. [line: 1, column: 10]"},
        {"x = [1 2];", "Expected ',' or ']' after an array item. [line: 1, column: 8]"},
        {"x = a[1;", "Expected ']' token. [line: 1, column: 8]"},
        {"x = f(1;", "Expected ')' token. [line: 1, column: 8]"},
        {"x = `a${b;`", "Expected '}' token. [line: 1, column: 10]"},
        {"if x", "Expected '(' token. [line: 1, column: 4]"},
        {"try x", "Expected '{' token. [line: 1, column: 5]"},
        {"function (", "Identifier expected. [line: 1, column: 10]"},
        {"function f {}", "Expected argument list. [line: 1, column: 12]"},
        {"while () ;", "Primary expression expected. [line: 1, column: 8]"},
        {"while (a b) ;", "Invalid expression. [line: 1, column: 10]"},
        {"var x = 1; x =", "Primary expression expected. [line: 1, column: 15]"},
        {"{", "Statement expected. [line: 1, column: 2]"},
        {"x = /a/gg;", "Duplicated regexp flag. [line: 1, column: 5]"},
        {"o = { , };", "Property identifier expected. [line: 1, column: 7]"},
        {"@", "Invalid (unexpected) character. [line: 1, column: 1]"},
        // An arrow function is no operand of new.
        {"x = new a => 1;", "Primary expression expected. [line: 1, column: 9]"},
        {"x = new (a) => 1;", "Primary expression expected. [line: 1, column: 9]"},
    };
    // The helper clears the pending error after each source, so a row does not depend on the rows
    // before it and they can be reordered or extended freely.
    for (const Case &c : cases) EXPECT_EQ(SyntaxError(c.source), c.message) << c.source;
    // Codes 0 and 76 give the same text, so a caller cannot tell success from a number without a
    // message by the text alone.
    EXPECT_STREQ(parser_error_to_string(0), "No error.");
    EXPECT_STREQ(parser_error_to_string(76), "No error.");
    // Looked up directly, which tests the text without having to exhaust the heap during a parse.
    EXPECT_STREQ(parser_error_to_string(PARSER_ERR_OUT_OF_MEMORY), "Out of memory.");
}

// Several sources turn on how the next token is read. In a, newline, ++b the line break keeps ++
// from being postfix, so two statements result. A slash after the ) of an if starts a regular
// expression, while one after the closing brace of a function expression divides. Both (a, b) =>
// and (a, 1) begin alike, so the parser has to tell an arrow's parameters from a parenthesised
// expression.
TEST_F(JsParserTest, AcceptedOddities) {
    // Each of these is valid: redefined properties, sloppy duplicates, ASI, labels on blocks,
    // regular expressions after ) of a statement, let and static as names in sloppy code.
    const char *sources[] = {
        "({ a: 1, a: 2 });",
        "function f(a, a) {}",
        "var a = 1\nvar b = 2\na\n++b",
        "l: { break l; }",
        "if (x) /re/.test(y);",
        "var let = 1, static = 2, yield = let + static;",
        "switch (x) { case 1: { } /a/.exec(y); case 2: }",
        "while (a ? b : c) ;",
        "for (var i = 0, j = (a in b); i < j; i++) ;",
        "for (x.y in o) ;",
        "for (var k = 1 in o) ;",
        "x = { get: 1, set: 2, get y() { return 1; }, set y(v) {}, 1: 2, 'q': 3 };",
        "x = function () { return /[)]/; } / 2;",
        "do ; while (0) x = 1",
        "x = a => a, b => b;",
        "(a, b) => { return a; };",
        "x = (a, 1);",
        "'use strict'; x = 1;",
        "class A { 'constructor'() {} static constructor() {} static static() {} get() {} }",
    };
    // The sources are only compiled, not run, so undeclared names such as x, y or o do no harm. On
    // a failure the actual error message appears in place of "parsed".
    for (const char *source : sources) EXPECT_EQ(SyntaxError(source), "parsed") << source;
}

// An entry pairs the byte offset of an instruction with a line and column of the source.
// Statements that produce no code get none, which is why var z; and empty blocks are missing from
// the tables.
TEST_F(JsParserTest, LineInfoPerStatementAndPerLine) {
    // In the var case three literals put the start at 60 and DEFINE_VARS takes 2 bytes, so x is at
    // 62. Mark, push and assignment take 5 more, giving 67 for y. The positions are those of the
    // declared names, columns 5 and 12, not of the var keyword.
    struct Case {
        const char *source;
        const char *lines;
    } cases[] = {
        {"a(); b();", "line 56 1:1\nline 60 1:6\n"},
        {"var x = 1, y = 2;\nvar z;", "line 62 1:5\nline 67 1:12\n"},
        {"{ } ; { ; }", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(js_code(c.source, CBC_DUMP_LINE_INFO), c.lines);

    // A function of blocks and empty statements has no table at all.
    ecma_compiled_code_t *code = js_parse("function f() { { } ; }");
    // Checked first so that the empty table expected below belongs to a program that really
    // compiles.
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(Child("function f() { { } ; }", CBC_DUMP_LINE_INFO), "");
    ecma_bytecode_deref(code);

    // With one entry per line only the first statement of a line gets one.
    Close();
    // The line-info mode is an option of engine start-up, so the running engine has to be closed
    // and opened again. Compiled code from before has to be released by then, as it lives in the
    // old heap.
    Open(kHeapSize, QUOLL_INIT_LINE_INFO_PER_LINE);
    // The second statement loses its statement mark together with its entry. Code starts at 60,
    // a() takes 4 bytes with its mark and b() only 3 without one, so c() is at 67; with a mark for
    // b() it would be 68.
    EXPECT_EQ(js_code("a(); b();\nc();", CBC_DUMP_LINE_INFO), "line 60 1:1\nline 67 2:1\n");
}

// Besides the printed table this reads the raw entries, to show that an offset can be used
// directly as an index into the compiled code.
TEST_F(JsParserTest, LineInfoOffsetsPointAtStatementMarks) {
    std::string source = js_read_fixture("line_info.js");
    ecma_compiled_code_t *code = js_parse(source);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(js_dump(code, CBC_DUMP_LINE_INFO), "line 70 1:5\nline 75 8:1\nline 82 8:11\n");
    // Child compiles the source again on its own, so this line does not touch the code object that
    // is examined below and released at the end.
    EXPECT_EQ(Child(source, CBC_DUMP_LINE_INFO), "line 52 3:3\nline 57 4:5\nline 62 6:3\n");

    size_t header = ecma_compiled_code_header_size(code);
    cbc_arguments_t args;
    // Fills args with the register and literal limits, which are needed to find where the literal
    // table ends.
    ecma_compiled_code_get_arguments(code, &args);
    // Three entries give 3 * 6 = 18 bytes, and the next multiple of 8 is 24. The stored size is
    // the rounded one, so the number of entries has to come from line_info_count and not from a
    // division.
    EXPECT_EQ(code->line_info_size, 24u); // three entries of 6 bytes, rounded up to 8
    for (uint64_t i = 0; i < code->line_info_count; i++) {
        uint16_t offset = code->line_info_p[i].offset;
        // This is the lowest offset that code can have: the header, then 4 bytes for each literal.
        // Indexes below register_end are registers without a table slot, hence the subtraction. A
        // smaller offset would point into the header or the literals.
        EXPECT_GE(offset, header + 4u * (args.literal_end - args.register_end));
        // Offsets are measured from the start of the code object, header included, so the object
        // is indexed as plain bytes. The byte there has to be the mark itself, not an operand or
        // the instruction after it.
        EXPECT_EQ(((const uint8_t *)code)[offset], CBC_STATEMENT_MARK_B);
    }
    ecma_bytecode_deref(code);
}

// Runs whole source files through the parser, where the tables use single constructs. Only
// features of the dump are checked, so the exact byte code of the large file is not fixed here.
TEST_F(JsParserTest, SourceFixtures) {
    ecma_compiled_code_t *code = js_parse(js_read_fixture("clock_face.js"));
    ASSERT_NE(code, nullptr);
    // All sections are needed: the nested functions for the count, their headers for the flags and
    // the code for the instruction names.
    std::string dump = js_dump(code, CBC_DUMP_ALL);
    // The dump opens a nested function with "{ literal", so counting that text counts the
    // functions. Each search resumes one character after the last match, since starting at the
    // match itself would find it again without end.
    size_t functions = 0;
    for (size_t pos = dump.find("{ literal"); pos != std::string::npos;
         pos = dump.find("{ literal", pos + 1))
        functions++;
    // pad, the constructor, the getter, two methods and the arrow function.
    EXPECT_EQ(functions, 6u);
    EXPECT_NE(dump.find("flags=0x0209"), std::string::npos); // the class constructor
    EXPECT_NE(dump.find("TRY_CREATE_CONTEXT"), std::string::npos);
    ecma_bytecode_deref(code);

    // The error lies on the third line of the file, so this also covers line counting over
    // earlier, valid lines.
    EXPECT_EQ(SyntaxError(js_read_fixture("syntax_error.js")),
              "Newline is not allowed in strings or regexps. [line: 3, column: 25]");
}

// Here parameters and body arrive as two separate texts, as for the Function constructor, and the
// result is the function itself rather than a script that contains it.
TEST_F(JsParserTest, FunctionConstructorFormAndParseOptions) {
    // Written as arrays so that sizeof gives the length at compile time; one is subtracted for the
    // terminating zero, which is not part of the source.
    const char params[] = "a, b";
    const char body[] = "return a + b;";
    // This entry reports failure by a null result and fills in the location, instead of leaving an
    // error object pending in the context. The failing calls below therefore need no clean-up.
    parser_error_location_t location;
    ecma_compiled_code_t *code =
        parser_parse_source((const uint8_t *)params, sizeof(params) - 1, (const uint8_t *)body,
                            sizeof(body) - 1, 0, &location);
    ASSERT_NE(code, nullptr);
    // Both parameters are registers and there are no literals, so the code starts right after the
    // header, at 48. The position 1:1 shows that the body has its own line and column count, not
    // one that continues from the parameter text.
    EXPECT_EQ(js_dump(code, CBC_DUMP_HEADER | CBC_DUMP_CODE | CBC_DUMP_LINE_INFO),
              "code size=56 flags=0x0001 stack_limit=1 argument_end=2 register_end=2 ident_end=2 "
              "const_literal_end=2 literal_end=2\nSTATEMENT_MARK_B\nADD_TWO_LITERALS 0 1\n"
              "RETURN\nline 48 1:1\n");
    ecma_bytecode_deref(code);

    // The body is a statement list up to the end of its text.
    const char closing[] = "}";
    // With the two texts simply joined between braces, this brace would end the function early. It
    // has to be refused as an unexpected token instead.
    EXPECT_EQ(
        parser_parse_source((const uint8_t *)params, 4, (const uint8_t *)closing, 1, 0, &location),
        nullptr);
    EXPECT_EQ(location.error, (uint32_t)PARSER_ERR_INVALID_RIGHT_BRACE);
    const char bad_params[] = "a, 1";
    // The lengths 4 and 13 are those of "a, 1" and "return a + b;". The body is valid, so the
    // failure can only come from the parameter list.
    EXPECT_EQ(parser_parse_source((const uint8_t *)bad_params, 4, (const uint8_t *)body, 13, 0,
                                  &location),
              nullptr);
    EXPECT_EQ(location.error, (uint32_t)PARSER_ERR_IDENTIFIER_EXPECTED);
    // Counted within the parameter text, where the digit 1 is the fourth character. For this entry
    // a location is meaningful only together with knowing which of the two texts failed.
    EXPECT_EQ(location.column, 4u);

    // Strict mode by option; class options for code evaluated in a derived constructor.
    EXPECT_EQ(js_code("x = 010;", CBC_DUMP_CODE, PARSER_OPTION_STRICT_MODE), "ERROR 27 1:5");
    // In a derived constructor this exists only once super has returned, so it is read with
    // PUSH_CONSTRUCTOR_THIS, an instruction of its own. The options carry that knowledge into code
    // that has no class around it in its own text.
    EXPECT_EQ(js_code("this;", CBC_DUMP_CODE,
                      PARSER_OPTION_CLASS_CONSTRUCTOR | PARSER_OPTION_CLASS_HAS_SUPER),
              "STATEMENT_MARK_B\nPUSH_CONSTRUCTOR_THIS\nPOP_BLOCK\nRETURN_WITH_BLOCK\n");
    // A script without these options has no parent constructor to call, and super.x is rejected in
    // the error table above. As script code it keeps the completion value, hence SUPER_CALL_BLOCK
    // where the compiled constructor has SUPER_CALL.
    EXPECT_EQ(js_code("super(1);", CBC_DUMP_CODE,
                      PARSER_OPTION_CLASS_CONSTRUCTOR | PARSER_OPTION_CLASS_HAS_SUPER),
              "STATEMENT_MARK_B\nPUSH_SUPER_CONSTRUCTOR\nPUSH_NUMBER_POS_BYTE 0\n"
              "SUPER_CALL_BLOCK 1\nRETURN_WITH_BLOCK\n");
}

// The argument and parameter limits are tested from both sides, with the last accepted count and
// the first refused one, so that an off-by-one shift in either direction is noticed.
TEST_F(JsParserTest, ArgumentAndParameterLimits) {
    // Builds a comma-separated list with numbered names: list(3, "a") gives a0,a1,a2. The numbers
    // keep the names distinct, so duplicate parameters play no part in the result.
    auto list = [](int n, const char *item) {
        std::string text;
        for (int i = 0; i < n; i++) text += (i ? "," : "") + std::string(item) + std::to_string(i);
        return text;
    };
    EXPECT_EQ(SyntaxError("f(" + list(255, "a") + ");"), "parsed");
    // Only the first 45 characters are compared, exactly the message. The location after it
    // depends on the length of the generated list and says nothing about the limit.
    EXPECT_EQ(SyntaxError("f(" + list(256, "a") + ");").substr(0, 45),
              "Maximum number of function arguments reached.");
    EXPECT_EQ(SyntaxError("function f(" + list(255, "p") + ") {}"), "parsed");
    // Parameters occupy registers, so too many of them are reported as a lack of registers and not
    // with the message for call arguments.
    EXPECT_EQ(SyntaxError("function f(" + list(256, "p") + ") {}").substr(0, 39),
              "Maximum number of registers is reached.");

    // 1100 values wait on the stack for their additions: above the 1024-slot limit.
    std::string deep = "x = ";
    // Each round leaves its left operand waiting until the inner parenthesis has been evaluated.
    // Two rounds would give a+(a+(a)), where two values wait; without the parentheses each sum
    // would be formed at once and the stack would stay shallow.
    for (int i = 0; i < 1100; i++) deep += "a+(";
    // Supplies the innermost operand and closes exactly as many parentheses as were opened, so the
    // text is valid apart from its depth and the stack limit is the one thing left to fail.
    deep += "a" + std::string(1100, ')') + ";";
    EXPECT_EQ(SyntaxError(deep).substr(0, 36), "Maximum function stack size reached.");
}

} // namespace
