// The URI coding and Annex B escape routines of the global object.
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_strings.h"

#include <cstring>
#include <vector>

namespace {

// Turns a value into a string and runs one of six text codings over it: URI decoding and encoding,
// whole or by component, and the percent escapes of escape and unescape. The dispatcher at the end
// flattens the string into 16-bit code units, and the routine chosen by the id walks them once,
// writing into a string builder. The URI routines go through UTF-8 and join or split surrogate
// pairs, while escape and unescape treat each unit alone. Malformed input ends a URI routine in a
// URIError with the builder freed first; escape and unescape have no such failure.
enum : uint16_t {
    GLOBAL_DECODE_URI = 64,
    GLOBAL_DECODE_URI_COMPONENT,
    GLOBAL_ENCODE_URI,
    GLOBAL_ENCODE_URI_COMPONENT,
    // Jumps over 68: the URI ids run from 64 to 67, and the escape pair takes 69 and 70.
    GLOBAL_ESCAPE = 69,
    GLOBAL_UNESCAPE,
};

const char kHexUpper[] = "0123456789ABCDEF";

bool prv_is_alnum(ecma_char_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Both guards protect the strchr call. It would find the terminator for a zero unit, and the cast
// to char would cut a wide unit down to a false match: 0x0121 would become 0x21, the exclamation
// mark.
bool prv_in_set(ecma_char_t c, const char *set) {
    return c != 0 && c < 0x80 && (prv_is_alnum(c) || strchr(set, (char)c) != nullptr);
}

const char kUriComponentSet[] = "!'()*-._~";
const char kUriSet[] = "!#$&'()*+,-./:;=?@_~";
// The characters that decodeURI keeps escaped: its own set less the component's.
const char kUriReserved[] = "#$&+,/:;=?@";

std::vector<ecma_char_t> prv_units(const ecma_string_t *s) {
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    // The characters may lie in tmp, so they are decoded into the vector before this function
    // returns.
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    const lit_utf8_byte_t *end = chars + size;
    std::vector<ecma_char_t> units;
    while (chars < end) units.push_back(lit_utf8_read_next(&chars));
    return units;
}

int prv_hex(ecma_char_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte of a %XX escape at i, or -1.
int prv_escape_byte(const std::vector<ecma_char_t> &u, size_t i) {
    // Both digits must exist: for "%41" at 0 the size 3 just passes, and the result is 4 * 16 + 1
    // = 65.
    if (i + 2 >= u.size() || u[i] != '%') return -1;
    int h = prv_hex(u[i + 1]), l = prv_hex(u[i + 2]);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

void prv_append_percent(ecma_string_builder_t *b, uint32_t byte) {
    char text[4] = {'%', kHexUpper[byte >> 4], kHexUpper[byte & 0xf], 0};
    ecma_string_builder_append_ascii(b, text);
}

// Units in the set are copied as they are, and the rest become one %XX per UTF-8 byte, so 0xE9
// gives "%C3%A9" and 0x20AC gives "%E2%82%AC". A surrogate without its partner has no UTF-8 form
// and raises the URIError.
ecma_value_t prv_encode(const std::vector<ecma_char_t> &u, const char *set) {
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    for (size_t i = 0; i < u.size(); i++) {
        uint32_t cp = u[i];
        if (prv_in_set((ecma_char_t)cp, set)) {
            ecma_string_builder_append_code_unit(&b, (ecma_char_t)cp);
            continue;
        }
        // A low half is consumed together with its high half below, so one met here stands alone.
        if (cp >= 0xdc00 && cp <= 0xdfff) {
            ecma_string_builder_free(&b);
            return ecma_raise_uri_error("Unicode surrogate pair missing.");
        }
        if (cp >= 0xd800 && cp <= 0xdbff) {
            if (i + 1 >= u.size() || u[i + 1] < 0xdc00 || u[i + 1] > 0xdfff) {
                ecma_string_builder_free(&b);
                return ecma_raise_uri_error("Unicode surrogate pair missing.");
            }
            // Joins the halves: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i then passes over the low half.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (u[i + 1] - 0xdc00);
            i++;
        }
        if (cp < 0x80) {
            prv_append_percent(&b, cp);
        } else if (cp < 0x800) {
            prv_append_percent(&b, 0xc0 | (cp >> 6));
            prv_append_percent(&b, 0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            prv_append_percent(&b, 0xe0 | (cp >> 12));
            prv_append_percent(&b, 0x80 | ((cp >> 6) & 0x3f));
            prv_append_percent(&b, 0x80 | (cp & 0x3f));
        } else {
            prv_append_percent(&b, 0xf0 | (cp >> 18));
            prv_append_percent(&b, 0x80 | ((cp >> 12) & 0x3f));
            prv_append_percent(&b, 0x80 | ((cp >> 6) & 0x3f));
            prv_append_percent(&b, 0x80 | (cp & 0x3f));
        }
    }
    return ecma_string_builder_finish(&b);
}

ecma_value_t prv_decode(const std::vector<ecma_char_t> &u, bool component) {
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    const char *error = nullptr;
    for (size_t i = 0; i < u.size() && error == nullptr; i++) {
        if (u[i] != '%') {
            ecma_string_builder_append_code_unit(&b, u[i]);
            continue;
        }
        int byte = prv_escape_byte(u, i);
        if (byte < 0) {
            error = "Invalid hexadecimal value.";
            break;
        }
        if (byte < 0x80) {
            // decodeURI leaves a reserved character escaped by copying its three units, so "%2f"
            // keeps its lower-case digit. The test against zero is needed because strchr also
            // matches the terminator; "%00" decodes to a zero unit.
            if (!component && strchr(kUriReserved, byte) != nullptr && byte != 0) {
                for (size_t k = 0; k < 3; k++) ecma_string_builder_append_code_unit(&b, u[i + k]);
            } else {
                ecma_string_builder_append_code_unit(&b, (ecma_char_t)byte);
            }
            i += 2;
            continue;
        }
        uint32_t extra, cp, min;
        // The lead byte tells how many continuation bytes follow, its own payload bits, and the
        // smallest code point that needs this length. Bytes 0x80 to 0xBF and 0xF8 to 0xFF cannot
        // lead.
        if ((byte & 0xe0) == 0xc0) {
            extra = 1, cp = byte & 0x1f, min = 0x80;
        } else if ((byte & 0xf0) == 0xe0) {
            extra = 2, cp = byte & 0x0f, min = 0x800;
        } else if ((byte & 0xf8) == 0xf0) {
            extra = 3, cp = byte & 0x07, min = 0x10000;
        } else {
            error = "Invalid UTF8 character.";
            break;
        }
        // Puts i on the last digit of the lead escape, so the next one must start at i + 1. For
        // "%C3%A9" i goes from 2 to 5, cp from 3 to 0xE9, and the outer loop steps on to 6.
        i += 2;
        for (uint32_t k = 0; k < extra; k++) {
            int next = prv_escape_byte(u, i + 1);
            if (next < 0 || (next & 0xc0) != 0x80) {
                error = "Invalid UTF8 string.";
                break;
            }
            cp = (cp << 6) | (uint32_t)(next & 0x3f);
            i += 3;
        }
        // The break above left only the inner loop.
        if (error != nullptr) break;
        // Refuses overlong forms, such as "%C0%AF" for 0x2F, and values past the Unicode range,
        // which three continuation bytes could still spell.
        if (cp < min || cp > 0x10ffff) {
            error = "Invalid UTF8 string.";
        } else if (cp >= 0xd800 && cp <= 0xdfff) {
            error = "Invalid UTF8 codepoint.";
        } else if (cp >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
            cp -= 0x10000;
            ecma_string_builder_append_code_unit(&b, (ecma_char_t)(0xd800 + (cp >> 10)));
            ecma_string_builder_append_code_unit(&b, (ecma_char_t)(0xdc00 + (cp & 0x3ff)));
        } else {
            ecma_string_builder_append_code_unit(&b, (ecma_char_t)cp);
        }
    }
    if (error != nullptr) {
        ecma_string_builder_free(&b);
        return ecma_raise_uri_error(error);
    }
    return ecma_string_builder_finish(&b);
}

// Works by unit, not by code point: 0xE9 gives "%E9", 0x20AC gives "%u20AC", and a surrogate pair
// gives two %u escapes.
ecma_value_t prv_escape(const std::vector<ecma_char_t> &u) {
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    for (ecma_char_t c : u) {
        if (prv_in_set(c, "@*_+-./")) {
            ecma_string_builder_append_code_unit(&b, c);
        } else if (c > 255) {
            char text[7] = {'%',
                            'u',
                            kHexUpper[c >> 12],
                            kHexUpper[(c >> 8) & 0xf],
                            kHexUpper[(c >> 4) & 0xf],
                            kHexUpper[c & 0xf],
                            0};
            ecma_string_builder_append_ascii(&b, text);
        } else {
            prv_append_percent(&b, c);
        }
    }
    return ecma_string_builder_finish(&b);
}

// An escape that does not parse is no error: its percent sign is copied and the scan goes on with
// the next unit.
ecma_value_t prv_unescape(const std::vector<ecma_char_t> &u) {
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    for (size_t i = 0; i < u.size(); i++) {
        if (u[i] == '%') {
            if (i + 5 < u.size() && u[i + 1] == 'u') {
                int d[4] = {prv_hex(u[i + 2]), prv_hex(u[i + 3]), prv_hex(u[i + 4]),
                            prv_hex(u[i + 5])};
                if (d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0) {
                    ecma_string_builder_append_code_unit(
                        &b, (ecma_char_t)((d[0] << 12) | (d[1] << 8) | (d[2] << 4) | d[3]));
                    // Five here and one from the loop pass the six units of "%u0041".
                    i += 5;
                    continue;
                }
            }
            int byte = prv_escape_byte(u, i);
            if (byte >= 0) {
                ecma_string_builder_append_code_unit(&b, (ecma_char_t)byte);
                i += 2;
                continue;
            }
        }
        ecma_string_builder_append_code_unit(&b, u[i]);
    }
    return ecma_string_builder_finish(&b);
}

} // namespace

ecma_value_t ecma_builtin_global_uri_dispatch(uint16_t id, ecma_value_t arg) {
    ecma_value_t s = ecma_op_to_string(arg);
    if (ecma_is_value_error(s)) return s;
    std::vector<ecma_char_t> u = prv_units(ecma_get_string_from_value(s));
    // The units are a copy, so the string can be released before the coding runs.
    ecma_free_value(s);
    switch (id) {
    case GLOBAL_DECODE_URI:
    case GLOBAL_DECODE_URI_COMPONENT:
        return prv_decode(u, id == GLOBAL_DECODE_URI_COMPONENT);
    case GLOBAL_ENCODE_URI:
        return prv_encode(u, kUriSet);
    case GLOBAL_ENCODE_URI_COMPONENT:
        return prv_encode(u, kUriComponentSet);
    case GLOBAL_ESCAPE:
        return prv_escape(u);
    default:
        return prv_unescape(u);
    }
}
