// JSON.parse and JSON.stringify, and the engine's own JSON helpers.
#include "js/engine/ecma_builtin_json.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_magic.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Converts JSON text to engine values and back. Parsing pulls one token at a time into a
// json_token_t and builds values by recursive descent; a syntax failure travels up as undefined,
// which no JSON text can produce, and an exhausted nesting bound as the error marker. A reviver,
// when given, walks the finished tree from the leaves up. Serialising runs prv_str and
// prv_serialise_object in mutual recursion over one shared state, which holds the output, the
// indentation and the stack of open objects. Values are reference counted, so each path frees what
// it took.
const char kParseError[] = "JSON string parse error.";

// ---- Parsing ----

enum json_token_kind_t : uint8_t {
    // Set before a token is read, so a lexer that gives up has only to return.
    JSON_TOKEN_INVALID = 0,
    JSON_TOKEN_END,
    JSON_TOKEN_NUMBER,
    JSON_TOKEN_STRING,
    JSON_TOKEN_NULL,
    JSON_TOKEN_TRUE,
    JSON_TOKEN_FALSE,
    JSON_TOKEN_LEFT_BRACE,
    JSON_TOKEN_RIGHT_BRACE,
    // The closing square bracket has no kind of its own: prv_read_value looks for that byte
    // directly, and prv_next_token reports it as invalid.
    JSON_TOKEN_LEFT_SQUARE,
    JSON_TOKEN_COMMA,
    JSON_TOKEN_COLON,
};

// Reading position and current token in one, passed by pointer through the whole descent.
struct json_token_t {
    json_token_kind_t kind;
    // The first unread byte, just past the current token; a token that fails to lex leaves it in
    // place.
    const lit_utf8_byte_t *pos;
    const lit_utf8_byte_t *end;
    // Owned by the token until prv_read_value moves it out or prv_drop_token frees it.
    ecma_value_t value; // the number or string of a number or string token
};

void prv_skip_space(json_token_t *t) {
    while (t->pos < t->end &&
           (*t->pos == ' ' || *t->pos == '\t' || *t->pos == '\n' || *t->pos == '\r'))
        t->pos++;
}

// Does not look at what follows the word: "nullx" matches null, and the x then fails as the next
// token.
bool prv_match_word(json_token_t *t, const char *word) {
    size_t n = strlen(word);
    if ((size_t)(t->end - t->pos) < n || memcmp(t->pos, word, n) != 0) return false;
    t->pos += n;
    return true;
}

// Works in two passes: the first finds the closing quotation mark and notes any backslash, the
// second decodes the escapes. An early return leaves the kind invalid and the position unmoved.
void prv_lex_string(json_token_t *t) {
    const lit_utf8_byte_t *p = t->pos + 1;
    bool escaped = false;
    const lit_utf8_byte_t *q = p;
    while (q < t->end && *q != '"') {
        // Raw control characters must be escaped in JSON.
        if (*q < 0x20) return;
        if (*q == '\\') {
            escaped = true;
            // Steps over the escaped byte, so that an escaped quotation mark does not end the
            // string. Whether the escape is a known one is left to the second pass.
            q++;
            if (q >= t->end) return;
        }
        q++;
    }
    if (q >= t->end) return;
    // Without escapes the bytes between the marks are already the string, and no builder is
    // needed.
    if (!escaped) {
        t->value =
            ecma_make_string_value(ecma_new_ecma_string_from_utf8(p, (lit_utf8_size_t)(q - p)));
        t->kind = JSON_TOKEN_STRING;
        t->pos = q + 1;
        return;
    }
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    while (p < q) {
        if (*p != '\\') {
            ecma_string_builder_append_bytes(&b, p, 1);
            p++;
            continue;
        }
        p++;
        // A byte is sure to follow: the first pass stepped over each backslash together with its
        // partner, so both lie before q.
        lit_utf8_byte_t c = *p++;
        const char *simple = nullptr;
        switch (c) {
        case '"':
            simple = "\"";
            break;
        case '/':
            simple = "/";
            break;
        case '\\':
            simple = "\\";
            break;
        case 'b':
            simple = "\b";
            break;
        case 'f':
            simple = "\f";
            break;
        case 'n':
            simple = "\n";
            break;
        case 'r':
            simple = "\r";
            break;
        case 't':
            simple = "\t";
            break;
        case 'u': {
            ecma_char_t unit;
            if (q - p < 4 || !lit_read_code_unit_from_hex(p, 4, &unit)) {
                ecma_string_builder_free(&b);
                return;
            }
            // Each escape gives one code unit, so a surrogate pair is appended in two steps and a
            // lone surrogate is accepted.
            ecma_string_builder_append_code_unit(&b, unit);
            p += 4;
            // Continues the outer loop, passing the append of the simple escapes.
            continue;
        }
        default:
            ecma_string_builder_free(&b);
            return;
        }
        ecma_string_builder_append_ascii(&b, simple);
    }
    ecma_value_t s = ecma_string_builder_finish(&b);
    if (ecma_is_value_error(s)) {
        t->kind = JSON_TOKEN_INVALID;
        // A string too large to build counts as an invalid token. The pending error is cleared
        // because undefined, the result of an invalid token, promises that none is pending.
        ecma_free_pending_error();
        return;
    }
    t->value = s;
    t->kind = JSON_TOKEN_STRING;
    t->pos = q + 1;
}

// Checks the JSON grammar before converting, since that is stricter than a script's numbers: "01",
// "1." and "-" return early and stay invalid. The number ends at the first byte that does not fit,
// so "12a" lexes as 12 and the rest fails later.
void prv_lex_number(json_token_t *t) {
    const lit_utf8_byte_t *start = t->pos, *p = t->pos, *end = t->end;
    auto digits = [&]() {
        const lit_utf8_byte_t *from = p;
        while (p < end && *p >= '0' && *p <= '9') p++;
        return p > from;
    };
    if (p < end && *p == '-') p++;
    if (p < end && *p == '0') {
        p++;
        if (p < end && *p >= '0' && *p <= '9') return;
    } else if (!digits()) {
        return;
    }
    if (p < end && *p == '.') {
        p++;
        if (!digits()) return;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        p++;
        if (p < end && (*p == '+' || *p == '-')) p++;
        if (!digits()) return;
    }
    t->value =
        ecma_make_number_value(ecma_utf8_string_to_number(start, (lit_utf8_size_t)(p - start)));
    t->kind = JSON_TOKEN_NUMBER;
    t->pos = p;
}

// Reads the next token; a quotation mark starts a string only where strings are allowed.
void prv_next_token(json_token_t *t, bool string_allowed) {
    // Overwrites the value without freeing it, so a value from the previous token must have been
    // taken or dropped before.
    t->kind = JSON_TOKEN_INVALID;
    t->value = ECMA_VALUE_UNDEFINED;
    prv_skip_space(t);
    if (t->pos >= t->end) {
        t->kind = JSON_TOKEN_END;
        return;
    }
    switch (*t->pos) {
    case '"':
        if (string_allowed) prv_lex_string(t);
        return;
    case ',':
        t->kind = JSON_TOKEN_COMMA;
        break;
    case ':':
        t->kind = JSON_TOKEN_COLON;
        break;
    case '[':
        t->kind = JSON_TOKEN_LEFT_SQUARE;
        break;
    case '{':
        t->kind = JSON_TOKEN_LEFT_BRACE;
        break;
    case '}':
        t->kind = JSON_TOKEN_RIGHT_BRACE;
        break;
    case 'f':
        if (prv_match_word(t, "false")) t->kind = JSON_TOKEN_FALSE;
        return;
    case 'n':
        if (prv_match_word(t, "null")) t->kind = JSON_TOKEN_NULL;
        return;
    case 't':
        if (prv_match_word(t, "true")) t->kind = JSON_TOKEN_TRUE;
        return;
    default:
        if (*t->pos == '-' || (*t->pos >= '0' && *t->pos <= '9')) prv_lex_number(t);
        return;
    }
    // Only the one-byte tokens get here; words, strings and numbers have moved the position
    // themselves.
    t->pos++;
}

// Defines the member instead of putting it, so inherited setters do not run and a repeated name
// replaces the earlier value: {"a":1,"a":2} ends with 2. Name and value stay with the caller, who
// frees them.
ecma_value_t prv_define_member(ecma_object_t *obj, ecma_string_t *name, ecma_value_t value) {
    ecma_property_descriptor_t desc = ecma_make_empty_property_descriptor();
    desc.flags = (uint16_t)(ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED |
                            ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE_DEFINED |
                            ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE_DEFINED |
                            ECMA_PROP_IS_CONFIGURABLE);
    desc.value = value;
    ecma_value_t r = ecma_op_object_define_own_property(obj, name, &desc, false);
    if (ecma_is_value_error(r)) return r;
    ecma_free_value(r);
    return ECMA_VALUE_EMPTY;
}

// Releases a token's value that nobody took.
void prv_drop_token(json_token_t *t) {
    ecma_free_value(t->value);
    // Makes a repeated drop harmless, as every enclosing level drops again when a failure travels
    // up.
    t->value = ECMA_VALUE_UNDEFINED;
}

// Reads one value starting at the current token; undefined on a syntax failure, the error
// marker when the nesting bound was hit (a RangeError is pending).
ecma_value_t prv_read_value(json_token_t *t) {
    switch (t->kind) {
    case JSON_TOKEN_NUMBER:
    case JSON_TOKEN_STRING: {
        ecma_value_t v = t->value;
        // Ownership moves to the caller, and a later drop then finds nothing to free.
        t->value = ECMA_VALUE_UNDEFINED;
        return v;
    }
    case JSON_TOKEN_NULL:
        return ECMA_VALUE_NULL;
    case JSON_TOKEN_TRUE:
        return ECMA_VALUE_TRUE;
    case JSON_TOKEN_FALSE:
        return ECMA_VALUE_FALSE;
    case JSON_TOKEN_LEFT_BRACE:
    case JSON_TOKEN_LEFT_SQUARE:
        break;
    default:
        // The end of the text, an invalid token or misplaced punctuation cannot start a value.
        return ECMA_VALUE_UNDEFINED;
    }
    // Each nesting level recurses once: the native depth bound turns a hostile depth into a
    // RangeError.
    if (!ecma_op_enter_native_call()) return ECMA_VALUE_ERROR;
    // Stays undefined unless the object or array is completed, so each break below reports a
    // syntax failure by itself.
    ecma_value_t result = ECMA_VALUE_UNDEFINED;
    if (t->kind == JSON_TOKEN_LEFT_BRACE) {
        ecma_object_t *obj = ecma_op_create_object_object_noarg();
        prv_next_token(t, true);
        bool ok = t->kind == JSON_TOKEN_RIGHT_BRACE;
        // A name is required at the start and after each comma, so the brace in {"a":1,} ends the
        // loop with ok still false.
        while (!ok && t->kind == JSON_TOKEN_STRING) {
            ecma_value_t name = t->value;
            // The name leaves the token before the next read overwrites the value there.
            t->value = ECMA_VALUE_UNDEFINED;
            prv_next_token(t, false);
            if (t->kind != JSON_TOKEN_COLON) {
                ecma_free_value(name);
                break;
            }
            prv_next_token(t, true);
            ecma_value_t v = prv_read_value(t);
            if (ecma_is_value_undefined(v) || ecma_is_value_error(v)) {
                ecma_free_value(name);
                // Hands on undefined or the error marker unchanged, so the callers can tell bad
                // syntax from too deep a nesting.
                result = v;
                break;
            }
            prv_define_member(obj, ecma_get_string_from_value(name), v);
            ecma_free_value(name);
            ecma_free_value(v);
            prv_next_token(t, false);
            if (t->kind == JSON_TOKEN_RIGHT_BRACE) {
                ok = true;
            } else if (t->kind == JSON_TOKEN_COMMA) {
                prv_next_token(t, true);
            } else {
                break;
            }
        }
        if (ok) {
            result = ecma_make_object_value(obj);
        } else {
            // The token that broke the syntax may carry a value, such as the number in {"a" 1}.
            prv_drop_token(t);
            ecma_deref_object(obj);
        }
    } else {
        ecma_value_t a_value = ecma_builtin_helper_new_array();
        ecma_object_t *a = ecma_get_object_from_value(a_value);
        uint32_t n = 0;
        // Looks for the closing bracket in the bytes, before any token is read, to accept an empty
        // array. After a comma there is no such check, so "[1,]" fails on a missing value.
        prv_skip_space(t);
        bool ok = false;
        if (t->pos < t->end && *t->pos == ']') {
            t->pos++;
            ok = true;
        }
        while (!ok) {
            prv_next_token(t, true);
            ecma_value_t v = prv_read_value(t);
            if (ecma_is_value_undefined(v) || ecma_is_value_error(v)) {
                result = v;
                break;
            }
            // The array holds the element after this, so the local reference can go.
            ecma_builtin_helper_define_index(a, n++, v);
            ecma_free_value(v);
            prv_skip_space(t);
            if (t->pos < t->end && *t->pos == ']') {
                t->pos++;
                ok = true;
            } else if (t->pos < t->end && *t->pos == ',') {
                t->pos++;
            } else {
                break;
            }
        }
        if (ok) {
            result = a_value;
        } else {
            prv_drop_token(t);
            ecma_deref_object(a);
        }
    }
    // Pairs with the enter above. The branches leave their loops by break, never by return, so
    // that the depth count is restored on failure too.
    ecma_op_leave_native_call();
    return result;
}

// Parses the whole text: the value, undefined for a syntax failure, or the error marker.
ecma_value_t prv_parse(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    json_token_t t;
    t.pos = bytes;
    t.end = bytes + size;
    prv_next_token(&t, true);
    ecma_value_t v = prv_read_value(&t);
    if (ecma_is_value_undefined(v) || ecma_is_value_error(v)) {
        prv_drop_token(&t);
        return v;
    }
    // Only white space may follow the value. In "1 2" the second number is a token with a value of
    // its own, which has to be dropped as well.
    prv_next_token(&t, false);
    if (t.kind != JSON_TOKEN_END) {
        prv_drop_token(&t);
        ecma_free_value(v);
        return ECMA_VALUE_UNDEFINED;
    }
    return v;
}

// Visits the members first and calls the reviver on the value last: for {"a":[1]} the names come
// in the order "0", "a" and the empty name. The result belongs to the caller.
ecma_value_t prv_walk(ecma_object_t *holder, ecma_string_t *name, ecma_value_t reviver) {
    ecma_value_t value = ecma_op_object_get(holder, name);
    if (ecma_is_value_error(value)) return value;
    if (ecma_is_value_object(value)) {
        if (!ecma_op_enter_native_call()) {
            ecma_free_value(value);
            return ECMA_VALUE_ERROR;
        }
        ecma_object_t *obj = ecma_get_object_from_value(value);
        // The names are gathered before any member is visited, so members that the reviver adds to
        // this object meanwhile are not walked.
        ecma_collection_header_t *names =
            ecma_op_object_get_property_names(obj, ECMA_LIST_ENUMERABLE);
        ecma_value_t status = ECMA_VALUE_EMPTY;
        for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
             item = ecma_collection_iterator_next(item)) {
            ecma_string_t *key = ecma_get_string_from_value(*item);
            ecma_value_t r = prv_walk(obj, key, reviver);
            if (ecma_is_value_error(r)) {
                status = r;
                break;
            }
            if (ecma_is_value_undefined(r)) {
                // An undefined result from the reviver removes the member; anything else replaces
                // it.
                ecma_value_t d = ecma_op_object_delete(obj, key, false);
                if (ecma_is_value_error(d)) status = d;
                ecma_free_value(d);
            } else {
                status = prv_define_member(obj, key, r);
                ecma_free_value(r);
            }
            if (ecma_is_value_error(status)) break;
        }
        // Released before the status is tested, so names and native level are given back on both
        // paths.
        ecma_free_values_collection(names, 0);
        ecma_op_leave_native_call();
        if (ecma_is_value_error(status)) {
            ecma_free_value(value);
            return status;
        }
    }
    ecma_value_t args[2] = {ecma_make_string_value(name), value};
    ecma_value_t r = ecma_builtin_helper_call(reviver, ecma_make_object_value(holder), args, 2);
    // The arguments only borrow the name and the holder; the value fetched at the top is the one
    // reference to give up here.
    ecma_free_value(value);
    return r;
}

// ---- Serialising ----

struct json_stringify_state_t {
    // Holds owned references without duplicates, in the order of first appearance, released by
    // prv_state_free.
    std::vector<ecma_value_t> property_list; // strings; empty without an array replacer
    // Borrowed pointers for the current path only, used to detect cycles.
    std::vector<ecma_object_t *> stack;      // objects being serialised
    // The indentation at the current depth: one gap is added on entering an object and removed on
    // leaving it.
    std::vector<lit_utf8_byte_t> indent;
    // The indentation of one level, at most ten characters; empty means compact output.
    std::vector<lit_utf8_byte_t> gap;
    // Borrowed from the caller's arguments, so prv_state_free does not release it.
    ecma_value_t replacer; // a callable, or undefined
    ecma_string_builder_t out;
};

// Copies stretches that need no escape in one piece and breaks them only at an escaped byte. Bytes
// from 0x80 up pass unchanged, which keeps multi-byte characters whole.
void prv_quote(ecma_string_builder_t *b, const ecma_string_t *s) {
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    ecma_string_builder_append_ascii(b, "\"");
    // Start of the bytes not yet written.
    const lit_utf8_byte_t *run = chars;
    for (const lit_utf8_byte_t *p = chars; p < chars + size; p++) {
        lit_utf8_byte_t c = *p;
        const char *esc = nullptr;
        char hex[7];
        switch (c) {
        case '"':
            esc = "\\\"";
            break;
        case '\\':
            esc = "\\\\";
            break;
        case '\b':
            esc = "\\b";
            break;
        case '\t':
            esc = "\\t";
            break;
        case '\n':
            esc = "\\n";
            break;
        case '\f':
            esc = "\\f";
            break;
        case '\r':
            esc = "\\r";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                static const char digits[] = "0123456789abcdef";
                hex[0] = '\\';
                hex[1] = 'u';
                hex[2] = '0';
                hex[3] = '0';
                hex[4] = digits[c >> 4];
                hex[5] = digits[c & 0xf];
                hex[6] = 0;
                esc = hex;
            }
            break;
        }
        if (esc == nullptr) continue;
        ecma_string_builder_append_bytes(b, run, (uint32_t)(p - run));
        ecma_string_builder_append_ascii(b, esc);
        run = p + 1;
    }
    // Writes the tail after the last escape, or the whole string when there was none.
    ecma_string_builder_append_bytes(b, run, (uint32_t)(chars + size - run));
    ecma_string_builder_append_ascii(b, "\"");
}

// Declared ahead because prv_str and prv_serialise_object call each other.
ecma_value_t prv_str(json_stringify_state_t *st, ecma_object_t *holder, ecma_string_t *key);

void prv_newline_indent(json_stringify_state_t *st) {
    ecma_string_builder_append_ascii(&st->out, "\n");
    ecma_string_builder_append_bytes(&st->out, st->indent.data(), (uint32_t)st->indent.size());
}

// JO and JA: EMPTY when written, or the error marker.
ecma_value_t prv_serialise_object(json_stringify_state_t *st, ecma_object_t *obj, bool is_array) {
    // Only objects still open count as a cycle, so one object used by two siblings is written
    // twice. The check precedes the native enter and the push, so its error has nothing to undo.
    for (ecma_object_t *on : st->stack)
        if (on == obj) return ecma_raise_type_error("The structure is cyclical.");
    // One native level per nesting level: deep structures end in a RangeError.
    if (!ecma_op_enter_native_call()) return ECMA_VALUE_ERROR;
    st->stack.push_back(obj);
    size_t stepback = st->indent.size();
    st->indent.insert(st->indent.end(), st->gap.begin(), st->gap.end());
    bool gap = !st->gap.empty();
    ecma_string_builder_append_ascii(&st->out, is_array ? "[" : "{");
    ecma_value_t status = ECMA_VALUE_EMPTY;
    uint32_t members = 0;
    if (is_array) {
        uint32_t len = 0;
        status = ecma_builtin_helper_get_length(obj, &len);
        // An overflowed output stops the loop early, as its text is lost anyway. The status stays
        // empty then, and the RangeError comes from finishing the builder.
        for (uint32_t i = 0; i < len && !ecma_is_value_error(status) && !st->out.overflow; i++) {
            if (i > 0) ecma_string_builder_append_ascii(&st->out, ",");
            if (gap) prv_newline_indent(st);
            ecma_string_t *key = ecma_new_ecma_string_from_uint32(i);
            ecma_value_t r = prv_str(st, obj, key);
            ecma_deref_ecma_string(key);
            if (ecma_is_value_error(r)) status = r;
            // An element without text still needs its place, so [undefined] gives [null].
            if (ecma_is_value_undefined(r)) ecma_string_builder_append_ascii(&st->out, "null");
            members++;
        }
    } else {
        ecma_collection_header_t *names = nullptr;
        std::vector<ecma_value_t> keys;
        if (!st->property_list.empty()) {
            // The property list sets both the choice of members and their order, at every depth.
            keys = st->property_list;
        } else {
            names = ecma_op_object_get_property_names(obj, ECMA_LIST_ENUMERABLE);
            for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
                 item = ecma_collection_iterator_next(item))
                keys.push_back(*item);
        }
        for (ecma_value_t k : keys) {
            if (ecma_is_value_error(status) || st->out.overflow) break;
            // The size before the comma, line break and name. If the value turns out to give no
            // text, going back to it removes all three, so {a: undefined, b: 1} gives {"b":1}.
            uint32_t mark = st->out.size;
            if (members > 0) ecma_string_builder_append_ascii(&st->out, ",");
            if (gap) prv_newline_indent(st);
            ecma_string_t *key = ecma_get_string_from_value(k);
            prv_quote(&st->out, key);
            ecma_string_builder_append_ascii(&st->out, gap ? ": " : ":");
            ecma_value_t r = prv_str(st, obj, key);
            if (ecma_is_value_error(r)) {
                status = r;
            } else if (ecma_is_value_undefined(r)) {
                if (!st->out.overflow) st->out.size = mark; // the member is left out
            } else {
                members++;
            }
        }
        // The keys borrow their strings from this collection, so it has to outlast the loop.
        if (names != nullptr) ecma_free_values_collection(names, 0);
    }
    // Shortened before the line break below, so the closing bracket lines up with the opening
    // level.
    st->indent.resize(stepback);
    // Without written members the brackets stay together, as "{}", even with a gap set.
    if (!ecma_is_value_error(status) && gap && members > 0) prv_newline_indent(st);
    ecma_string_builder_append_ascii(&st->out, is_array ? "]" : "}");
    st->stack.pop_back();
    ecma_op_leave_native_call();
    return status;
}

// Str: EMPTY when text was written, undefined when the value gives none, or the error marker.
ecma_value_t prv_str(json_stringify_state_t *st, ecma_object_t *holder, ecma_string_t *key) {
    ecma_value_t value = ecma_op_object_get(holder, key);
    if (ecma_is_value_error(value)) return value;
    if (ecma_is_value_object(value)) {
        ecma_value_t to_json = ecma_op_object_get_by_magic_id(ecma_get_object_from_value(value),
                                                              LIT_MAGIC_STRING_toJSON);
        if (ecma_is_value_error(to_json)) {
            ecma_free_value(value);
            return to_json;
        }
        if (ecma_op_is_callable(to_json)) {
            ecma_value_t arg = ecma_make_string_value(key);
            // The value is the this of the call and the key its only argument.
            ecma_value_t r = ecma_builtin_helper_call(to_json, value, &arg, 1);
            ecma_free_value(value);
            value = r;
        }
        // Freed before the error test, so a failed call does not keep the function alive.
        ecma_free_value(to_json);
        if (ecma_is_value_error(value)) return value;
    }
    // The replacer sees what toJSON returned, with the holder as its this.
    if (!ecma_is_value_undefined(st->replacer)) {
        ecma_value_t args[2] = {ecma_make_string_value(key), value};
        ecma_value_t r =
            ecma_builtin_helper_call(st->replacer, ecma_make_object_value(holder), args, 2);
        ecma_free_value(value);
        if (ecma_is_value_error(r)) return r;
        value = r;
    }
    if (ecma_is_value_object(value)) {
        ecma_object_t *obj = ecma_get_object_from_value(value);
        // Empty stands for an object that is no wrapper. Number and String objects go through the
        // conversions, which may run script and fail, while a Boolean object's stored value is
        // copied directly.
        ecma_value_t prim = ECMA_VALUE_EMPTY;
        if (ecma_object_class_is(obj, LIT_MAGIC_STRING_Number))
            prim = ecma_op_to_number(value);
        else if (ecma_object_class_is(obj, LIT_MAGIC_STRING_String))
            prim = ecma_op_to_string(value);
        else if (ecma_object_class_is(obj, LIT_MAGIC_STRING_Boolean))
            prim = ecma_copy_value(((ecma_class_object_t *)obj)->value);
        if (!ecma_is_value_empty(prim)) {
            ecma_free_value(value);
            if (ecma_is_value_error(prim)) return prim;
            value = prim;
        }
    }
    ecma_value_t result = ECMA_VALUE_EMPTY;
    if (ecma_is_value_null(value)) {
        ecma_string_builder_append_ascii(&st->out, "null");
    } else if (ecma_is_value_boolean(value)) {
        ecma_string_builder_append_ascii(&st->out, ecma_is_value_true(value) ? "true" : "false");
    } else if (ecma_is_value_string(value)) {
        prv_quote(&st->out, ecma_get_string_from_value(value));
    } else if (ecma_is_value_number(value)) {
        double n = ecma_get_number_from_value(value);
        // JSON has no spelling for NaN and the infinities.
        if (std::isnan(n) || std::isinf(n)) {
            ecma_string_builder_append_ascii(&st->out, "null");
        } else {
            ecma_string_t *s = ecma_new_ecma_string_from_number(n);
            ecma_string_builder_append_string(&st->out, s);
            ecma_deref_ecma_string(s);
        }
    } else if (ecma_is_value_object(value) && !ecma_op_is_callable(value)) {
        result = prv_serialise_object(st, ecma_get_object_from_value(value),
                                      ecma_builtin_helper_is_array(value));
    } else {
        // Undefined and callable values give no text; the caller decides whether that means null,
        // a left-out member or an undefined result.
        result = ECMA_VALUE_UNDEFINED;
    }
    // Released only after the recursion, since the stack of open objects holds a bare pointer to
    // it.
    ecma_free_value(value);
    return result;
}

// Also fits after the builder was finished, which leaves it empty.
void prv_state_free(json_stringify_state_t *st) {
    for (ecma_value_t v : st->property_list) ecma_free_value(v);
    st->property_list.clear();
    ecma_string_builder_free(&st->out);
}

// Wraps the value as the member with the empty name of a fresh object, so that prv_str can start
// with an ordinary property read and the replacer gets a holder at the top level too. Frees the
// state on both paths.
ecma_value_t prv_stringify(json_stringify_state_t *st, ecma_value_t value) {
    ecma_object_t *wrapper = ecma_op_create_object_object_noarg();
    ecma_string_t *empty = ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
    prv_define_member(wrapper, empty, value);
    ecma_value_t r = prv_str(st, wrapper, empty);
    ecma_deref_object(wrapper);
    // A top-level value without text gives undefined, not an empty string.
    if (ecma_is_value_error(r) || ecma_is_value_undefined(r)) {
        prv_state_free(st);
        return r;
    }
    ecma_value_t s = ecma_string_builder_finish(&st->out);
    prv_state_free(st);
    return s;
}

void prv_state_init(json_stringify_state_t *st) {
    st->replacer = ECMA_VALUE_UNDEFINED;
    ecma_string_builder_init(&st->out);
}

// Reads the replacer into the state: a function, or an array giving the property list.
ecma_value_t prv_read_replacer(json_stringify_state_t *st, ecma_value_t replacer) {
    if (ecma_op_is_callable(replacer)) {
        // No reference is taken, so the arguments must outlive the serialising.
        st->replacer = replacer;
        return ECMA_VALUE_EMPTY;
    }
    if (!ecma_builtin_helper_is_array(replacer)) return ECMA_VALUE_EMPTY;
    ecma_object_t *list = ecma_get_object_from_value(replacer);
    uint32_t len = 0;
    ecma_value_t status = ecma_builtin_helper_get_length(list, &len);
    for (uint32_t i = 0; i < len && !ecma_is_value_error(status); i++) {
        ecma_value_t v = ecma_builtin_helper_get_index(list, i);
        // Names gathered so far stay in the state, which the caller frees on an error.
        if (ecma_is_value_error(v)) return v;
        ecma_value_t item = ECMA_VALUE_UNDEFINED;
        if (ecma_is_value_string(v)) {
            item = ecma_copy_value(v);
        } else if (ecma_is_value_number(v) ||
                   (ecma_is_value_object(v) &&
                    (ecma_object_class_is(ecma_get_object_from_value(v), LIT_MAGIC_STRING_String) ||
                     ecma_object_class_is(ecma_get_object_from_value(v),
                                          LIT_MAGIC_STRING_Number)))) {
            // Numbers and the two wrapper classes become strings, so [1, "1"] lists a single name.
            item = ecma_op_to_string(v);
        }
        ecma_free_value(v);
        if (ecma_is_value_error(item)) return item;
        // Other kinds of element are passed over.
        if (ecma_is_value_undefined(item)) continue;
        bool seen = false;
        for (ecma_value_t have : st->property_list)
            if (ecma_compare_ecma_strings(ecma_get_string_from_value(have),
                                          ecma_get_string_from_value(item)))
                seen = true;
        if (seen)
            ecma_free_value(item);
        else
            st->property_list.push_back(item);
    }
    return status;
}

// Turns the space argument into the gap; any value that is neither number nor string after
// unwrapping leaves it empty.
ecma_value_t prv_read_gap(json_stringify_state_t *st, ecma_value_t space) {
    // Taken as a copy, so that the argument and a converted value can be freed in the same way
    // below.
    ecma_value_t value = ecma_copy_value(space);
    if (ecma_is_value_object(space)) {
        ecma_object_t *obj = ecma_get_object_from_value(space);
        if (ecma_object_class_is(obj, LIT_MAGIC_STRING_Number)) {
            ecma_free_value(value);
            value = ecma_op_to_number(space);
        } else if (ecma_object_class_is(obj, LIT_MAGIC_STRING_String)) {
            ecma_free_value(value);
            value = ecma_op_to_string(space);
        }
        if (ecma_is_value_error(value)) return value;
    }
    if (ecma_is_value_number(value)) {
        int32_t n = ecma_number_to_int32(ecma_get_number_from_value(value));
        // Clamped to ten spaces: 4 gives four, 20 gives ten, and 0 or less leaves the output
        // compact.
        if (n >= 1) st->gap.assign((size_t)(n < 10 ? n : 10), ' ');
    } else if (ecma_is_value_string(value)) {
        ecma_string_t *s = ecma_get_string_from_value(value);
        ecma_string_t *cut = ecma_string_substr(s, 0, 10);
        lit_utf8_size_t size;
        lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
        const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(cut, &size, tmp);
        // Copies the bytes before the shortened string that may hold them is released.
        st->gap.assign(chars, chars + size);
        ecma_deref_ecma_string(cut);
    }
    ecma_free_value(value);
    return ECMA_VALUE_EMPTY;
}

} // namespace

ecma_value_t ecma_builtin_json_parse_helper(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    ecma_value_t v = prv_parse(bytes, size);
    if (ecma_is_value_error(v)) {
        // Callers get undefined for any failure and never a pending error. The JSON text null is
        // still told apart, as it gives the null value.
        ecma_free_pending_error();
        return ECMA_VALUE_UNDEFINED;
    }
    return v;
}

// With neither replacer nor gap set, the output is compact and holds all enumerable members.
// Unlike the parse helper, this hands errors on.
ecma_value_t ecma_builtin_json_stringify_helper(ecma_value_t value) {
    json_stringify_state_t st;
    prv_state_init(&st);
    return prv_stringify(&st, value);
}

ecma_value_t ecma_builtin_json_dispatch(uint16_t id, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count) {
    (void)this_arg;
    // The id 60 selects parsing; any other id is taken as stringify.
    if (id == 60) {
        ecma_value_t text = ecma_op_to_string(builtin_arg(args, count, 0));
        if (ecma_is_value_error(text)) return text;
        lit_utf8_size_t size;
        uint8_t flags = 0;
        const lit_utf8_byte_t *chars =
            ecma_string_get_chars(ecma_get_string_from_value(text), &size, &flags);
        ecma_value_t v = prv_parse(chars, size);
        // The text has to stay until the parse ends, because the token reads straight from its
        // bytes.
        ecma_string_free_chars(chars, size, flags);
        ecma_free_value(text);
        if (ecma_is_value_error(v)) return v;
        if (ecma_is_value_undefined(v)) return ecma_raise_syntax_error(kParseError);
        ecma_value_t reviver = builtin_arg(args, count, 1);
        if (!ecma_op_is_callable(reviver)) return v;
        ecma_object_t *root = ecma_op_create_object_object_noarg();
        ecma_string_t *empty = ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
        // Gives the reviver a holder for the top-level value, under the empty name.
        prv_define_member(root, empty, v);
        ecma_free_value(v);
        ecma_value_t r = prv_walk(root, empty, reviver);
        // The reviver's result has a reference of its own and is not tied to the root.
        ecma_deref_object(root);
        return r;
    }
    json_stringify_state_t st;
    prv_state_init(&st);
    // The replacer is read before the gap, and a failure there skips the gap. Names collected up
    // to an error are freed below.
    ecma_value_t status = prv_read_replacer(&st, builtin_arg(args, count, 1));
    if (!ecma_is_value_error(status)) status = prv_read_gap(&st, builtin_arg(args, count, 2));
    if (ecma_is_value_error(status)) {
        prv_state_free(&st);
        return status;
    }
    return prv_stringify(&st, builtin_arg(args, count, 0));
}
