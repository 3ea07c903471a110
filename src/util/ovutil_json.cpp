// JSON text helpers: getters that copy one value out of a text, a walker over large arrays, and
// all-or-nothing writers that append to a fixed buffer.
#include "util/ovutil_json.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/ovutil_utf8.h"
#include "vos/ov_debug_log.h"

// Containers nested deeper than this are refused as malformed; the bracket check keeps one bit
// per open level.
static constexpr uint32_t kJsonMaxDepth = 1024;
// Pretty-printed log lines, indentation included, stay within this many characters.
static constexpr size_t kJsonLogLineMax = 198;
// A 32-bit integer or a "%g" double as text, with room to spare.
static constexpr size_t kJsonNumberText = 32;

static bool prv_json_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static const char *prv_json_skip_space(const char *p) {
    while (prv_json_is_space(*p)) p++;
    return p;
}

static bool prv_json_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// p at '"': the position after the closing quote, or null when the text ends first. A backslash
// always escapes the character after it, so \\" ends the string and \" does not.
static const char *prv_json_skip_string(const char *p) {
    // Runs of plain characters are passed by the library's vectorised scan: a Base64 chunk of
    // several kilobytes is one run.
    for (p++;;) {
        p += strcspn(p, "\"\\");
        if (!*p) return nullptr;
        if (*p == '"') return p + 1;
        if (!*++p) return nullptr;
        p++;
    }
}

// p at '{' or '[': the position after the matching close, or null for a text that ends first, a
// close of the wrong kind or nesting beyond the limit. Brackets inside strings do not count.
static const char *prv_json_skip_container(const char *p) {
    uint8_t kinds[kJsonMaxDepth / 8] = {}; // bit set: the open level is an object
    uint32_t depth = 0;
    while (*p) {
        char c = *p;
        if (c == '"') {
            p = prv_json_skip_string(p);
            if (!p) return nullptr;
            continue;
        }
        if (c == '{' || c == '[') {
            if (depth == kJsonMaxDepth) return nullptr;
            if (c == '{')
                kinds[depth / 8] |= (uint8_t)(1u << (depth % 8));
            else
                kinds[depth / 8] &= (uint8_t) ~(1u << (depth % 8));
            depth++;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return nullptr;
            depth--;
            bool object = (kinds[depth / 8] >> (depth % 8) & 1u) != 0;
            if (object != (c == '}')) return nullptr;
            if (depth == 0) return p + 1;
        }
        p++;
    }
    return nullptr;
}

// The length of the token at p: true, false, null, or a number (optional sign, digits, groups
// of "." and digits, an optional exponent); 0 for no token.
static size_t prv_json_token_length(const char *p) {
    if (strncmp(p, "true", 4) == 0 || strncmp(p, "null", 4) == 0) return 4;
    if (strncmp(p, "false", 5) == 0) return 5;
    const char *q = p;
    if ((*q == '-' || *q == '+') && (prv_json_is_digit(q[1]) || q[1] == '.')) q++;
    while (prv_json_is_digit(*q)) q++;
    while (*q == '.') {
        q++;
        while (prv_json_is_digit(*q)) q++;
    }
    if (q > p && (*q == 'e' || *q == 'E')) {
        const char *e = q + 1;
        if (*e == '-' || *e == '+') e++;
        if (prv_json_is_digit(*e)) {
            while (prv_json_is_digit(*e)) e++;
            q = e;
        }
    }
    return (size_t)(q - p);
}

// Skips one value of an array walk or a member walk; null when it is malformed.
static const char *prv_json_skip_value(const char *p) {
    if (*p == '{' || *p == '[') return prv_json_skip_container(p);
    if (*p == '"') return prv_json_skip_string(p);
    const char *q = p;
    while (*q && !prv_json_is_space(*q) && *q != ',' && *q != ']' && *q != '}') q++;
    return q == p ? nullptr : q;
}

// value at a value; selects element index of an array (index -1 or a non-array: the value).
static int prv_json_select(const char *value, int32_t index, const char **out_value) {
    value = prv_json_skip_space(value);
    if (!*value) return kov_json_malformed;
    if (index < 0 || *value != '[') {
        *out_value = value;
        return kov_json_ok;
    }
    const char *p = value + 1;
    int32_t count = 0;
    while (true) {
        p = prv_json_skip_space(p);
        if (count == index) {
            if (*p == ']') return kov_json_index_past;
            if (!*p) return kov_json_malformed;
            *out_value = p;
            return kov_json_ok;
        }
        switch (*p) {
        case '\0':
            return kov_json_malformed;
        case ']':
            return kov_json_index_past;
        case ',':
            count++;
            p++;
            break;
        default:
            p = prv_json_skip_value(p);
            if (!p) return kov_json_malformed;
            break;
        }
    }
}

int OvUtil_Json_FindValue(const char *text, const char *key, int32_t index,
                          const char **out_value) {
    if (!out_value) return kov_json_no_room;
    if (!text) return kov_json_malformed;
    if (!key) return prv_json_select(text, index, out_value);
    if (!*text) return kov_json_key_missing;
    size_t key_length = strlen(key);
    // An empty key matches at every position, the terminator included: stop there.
    for (const char *hit = strstr(text, key); hit && *hit; hit = strstr(hit + 1, key)) {
        if (hit == text || hit[-1] != '"' || hit[key_length] != '"') continue;
        const char *colon = prv_json_skip_space(hit + key_length + 1);
        if (*colon == ':') return prv_json_select(colon + 1, index, out_value);
    }
    return kov_json_key_missing;
}

int OvUtil_Json_FindTopValue(const char *text, const char *key, int32_t index,
                             const char **out_value) {
    if (!out_value) return kov_json_no_room;
    if (!text) return kov_json_malformed;
    if (!key) return prv_json_select(text, index, out_value);
    const char *p = prv_json_skip_space(text);
    if (*p != '{') return kov_json_key_missing;
    size_t key_length = strlen(key);
    p++;
    while (true) {
        p = prv_json_skip_space(p);
        if (*p == '}') return kov_json_key_missing;
        if (*p != '"') return kov_json_malformed;
        const char *name = p + 1;
        const char *after = prv_json_skip_string(p);
        if (!after) return kov_json_malformed;
        size_t name_length = (size_t)(after - 1 - name);
        p = prv_json_skip_space(after);
        if (*p != ':') return kov_json_malformed;
        p = prv_json_skip_space(p + 1);
        if (!*p) return kov_json_malformed;
        if (name_length == key_length && memcmp(name, key, key_length) == 0)
            return prv_json_select(p, index, out_value);
        p = prv_json_skip_value(p);
        if (!p) return kov_json_malformed;
        p = prv_json_skip_space(p);
        if (*p == ',') {
            p++;
        } else if (*p == '}') {
            return kov_json_key_missing;
        } else {
            return kov_json_malformed;
        }
    }
}

// Four hexadecimal digits at p; a character that is no digit counts as 0. -1 when the text ends.
static int32_t prv_json_hex4(const char *p) {
    int32_t value = 0;
    for (int i = 0; i < 4; i++) {
        char c = p[i];
        if (!c) return -1;
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        value = value << 4 | digit;
    }
    return value;
}

// value at '"': unescapes into buffer up to the closing quote.
static int prv_json_copy_string(const char *value, uint32_t *out_consumed, char *buffer,
                                uint32_t size, uint32_t *out_written) {
    const char *p = value + 1;
    uint32_t written = 0;
    int result = kov_json_ok;
    while (true) {
        char c = *p;
        if (!c) {
            result = kov_json_malformed;
            break;
        }
        if (c == '"') {
            p++;
            break;
        }
        if (c != '\\') {
            // A run of plain characters is copied at once, as far as the buffer has room.
            size_t run = strcspn(p, "\"\\");
            uint32_t room = size - 1 - written;
            size_t taken = run < room ? run : room;
            memcpy(buffer + written, p, taken);
            written += (uint32_t)taken;
            p += taken;
            if (taken < run) {
                result = kov_json_no_room;
                break;
            }
            continue;
        }
        // An escape.
        char single = c;
        char e = p[1];
        if (e == 'u') {
            int32_t code = prv_json_hex4(p + 2);
            if (code < 0) {
                result = kov_json_malformed;
                break;
            }
            p += 6;
            if (code >= 0xD800 && code <= 0xDBFF) {
                // A high surrogate must be followed by an escaped low one.
                int32_t low = p[0] == '\\' && p[1] == 'u' ? prv_json_hex4(p + 2) : -1;
                if (low < 0xDC00 || low > 0xDFFF) {
                    result = kov_json_malformed;
                    break;
                }
                p += 6;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                result = kov_json_malformed; // a low surrogate with no high one before it
                break;
            }
            uint32_t room = size - 1 - written;
            uint8_t length = OvUtil_Utf8_Encode((uint32_t)code, buffer + written,
                                                (uint8_t)(room < 255 ? room : 255));
            if (length == 0) {
                result = kov_json_no_room;
                break;
            }
            written += length;
            continue;
        }
        switch (e) {
        case 'b':
            single = 8;
            break;
        case 'f':
            single = 12;
            break;
        case 'n':
            single = 10;
            break;
        case 'r':
            single = 13;
            break;
        case 't':
            single = 9;
            break;
        default:
            // Any other character stands for itself, but not a control character, a byte
            // beyond ASCII or the end of the text.
            if ((uint8_t)e < 32 || (uint8_t)e >= 0x80) {
                result = kov_json_malformed;
                break;
            }
            single = e;
            break;
        }
        if (result != kov_json_ok) break;
        p += 2;
        if (written + 1 >= size) {
            result = kov_json_no_room;
            break;
        }
        buffer[written++] = single;
    }
    buffer[written] = '\0';
    if (out_written) *out_written = written;
    if (out_consumed) *out_consumed = (uint32_t)(p - value);
    return result;
}

int OvUtil_Json_CopyValue(const char *value, uint32_t *out_consumed, char *buffer, uint32_t size,
                          uint32_t *out_written) {
    if (out_written) *out_written = 0;
    if (out_consumed) *out_consumed = 0;
    if (!buffer || size == 0) return kov_json_no_room;
    buffer[0] = '\0';
    if (!value) return kov_json_malformed;
    if (*value == '"') return prv_json_copy_string(value, out_consumed, buffer, size, out_written);
    size_t length;
    if (*value == '{' || *value == '[') {
        const char *end = prv_json_skip_container(value);
        if (!end) return kov_json_malformed;
        length = (size_t)(end - value);
    } else {
        length = prv_json_token_length(value);
        const char *next = prv_json_skip_space(value + length);
        if (*next && *next != ',' && *next != '}' && *next != ']') return kov_json_malformed;
    }
    if (length >= size) return kov_json_no_room;
    memcpy(buffer, value, length);
    buffer[length] = '\0';
    if (out_written) *out_written = (uint32_t)length;
    if (out_consumed) *out_consumed = (uint32_t)length;
    return kov_json_ok;
}

int OvUtil_Json_GetValue(const char *text, const char *key, int32_t index, char *buffer,
                         uint32_t size) {
    if (!buffer || size == 0) return kov_json_no_room;
    const char *value = nullptr;
    int result = OvUtil_Json_FindValue(text, key, index, &value);
    if (result != kov_json_ok) return result;
    return OvUtil_Json_CopyValue(value, nullptr, buffer, size, nullptr);
}

int OvUtil_Json_GetRawValue(const char *text, uint32_t length, const char *key, int32_t index,
                            char *buffer, uint32_t size, uint32_t *out_length) {
    if (out_length) *out_length = 0;
    if (!text || text[length] != '\0') return kov_json_unterminated;
    if (!buffer || size == 0) return kov_json_no_room;
    const char *value = nullptr;
    int result = OvUtil_Json_FindTopValue(text, key, index, &value);
    if (result != kov_json_ok) return result;
    uint32_t written = 0;
    result = OvUtil_Json_CopyValue(value, nullptr, buffer, size, &written);
    if (result == kov_json_ok && out_length) *out_length = written;
    return result;
}

bool OvUtil_Json_MemberIsString(const char *text, const char *key) {
    const char *value = nullptr;
    return key && OvUtil_Json_FindTopValue(text, key, -1, &value) == kov_json_ok && *value == '"';
}

int OvUtil_Json_GetKeyName(const char *text, uint32_t n, char *buffer, uint32_t size) {
    if (!text) return kov_json_malformed;
    if (!buffer || size == 0) return kov_json_no_room;
    int32_t objects = 0, arrays = 0;
    const char *last = nullptr;
    size_t last_length = 0;
    for (const char *p = text; *p;) {
        char c = *p;
        if (c == '"') {
            const char *end = prv_json_skip_string(p);
            if (!end) return kov_json_malformed;
            last = p + 1;
            last_length = (size_t)(end - 1 - last);
            p = end;
            continue;
        }
        if (c == '{')
            objects++;
        else if (c == '[')
            arrays++;
        else if (c == '}' && --objects < 0)
            return kov_json_malformed;
        else if (c == ']' && --arrays < 0)
            return kov_json_malformed;
        else if (c == ':' && objects == 1 && arrays == 0 && last) {
            if (n == 0) {
                size_t count = last_length < size - 1 ? last_length : size - 1;
                memcpy(buffer, last, count);
                buffer[count] = '\0';
                return count < last_length ? kov_json_no_room : kov_json_ok;
            }
            n--;
        }
        p++;
    }
    return kov_json_index_past;
}

// Reads until the buffer holds usable bytes or the reader has no more; false when it had none.
static bool prv_json_fill(char *buffer, uint32_t usable, uint32_t *filled, tOvJsonReadCallback read,
                          void *context, bool *eof) {
    uint32_t before = *filled;
    while (!*eof && *filled < usable) {
        int32_t got = read ? read(context, buffer + *filled, usable - *filled) : 0;
        if (got <= 0) {
            *eof = true;
            break;
        }
        *filled += (uint32_t)got > usable - *filled ? usable - *filled : (uint32_t)got;
    }
    buffer[*filled] = '\0';
    return *filled > before;
}

int OvUtil_Json_ForEachArrayElement(char *buffer, uint32_t buffer_size, uint32_t filled,
                                    char *element, uint32_t element_size, uint32_t start_offset,
                                    tOvJsonReadCallback read, void *read_context,
                                    tOvJsonElementCallback on_element, void *element_context) {
    if (!buffer || buffer_size < 3 || !element || element_size == 0) return kov_json_malformed;
    uint32_t usable = (buffer_size - 1) & ~1u; // the even part, with a byte for the terminator
    uint32_t half = usable / 2;
    if (filled > usable || start_offset > filled) return kov_json_malformed;
    bool eof = false;
    prv_json_fill(buffer, usable, &filled, read, read_context, &eof);
    uint32_t pos = start_offset;
    while (true) {
        while (pos < filled && (prv_json_is_space(buffer[pos]) || buffer[pos] == ',')) pos++;
        bool need_more = pos >= filled;
        uint32_t consumed = 0, written = 0;
        if (!need_more) {
            if (buffer[pos] == ']') return kov_json_ok;
            int result =
                OvUtil_Json_CopyValue(buffer + pos, &consumed, element, element_size, &written);
            // A token that reaches the end of the buffered text may go on in the next read.
            need_more = result == kov_json_malformed ||
                        (result == kov_json_ok && !eof && pos + consumed >= filled);
            if (!need_more && result != kov_json_ok) return result;
        }
        if (need_more) {
            if (pos < half) return kov_json_malformed; // longer than half the buffer, or cut off
            memmove(buffer, buffer + half, filled - half);
            filled -= half;
            pos -= half;
            if (!prv_json_fill(buffer, usable, &filled, read, read_context, &eof))
                return kov_json_malformed;
            continue;
        }
        if (on_element && !on_element(element_context, element, written)) return kov_json_ok;
        pos += consumed;
    }
}

// Writers. A piece is produced twice by the same code: once to measure it, once to write it,
// so that a piece that does not fit changes nothing.

struct sJsonSink {
    char *dst; // null while measuring
    size_t length;
};

static void prv_json_put(sJsonSink *out, const char *text, size_t length) {
    if (out->dst) memcpy(out->dst + out->length, text, length);
    out->length += length;
}

static void prv_json_put_text(sJsonSink *out, const char *text) {
    prv_json_put(out, text, strlen(text));
}

// The escaped form of one source byte: its length and, in unit, its bytes.
static size_t prv_json_escape_unit(uint8_t c, char unit[7]) {
    switch (c) {
    case '"':
        memcpy(unit, "\\\"", 2);
        return 2;
    case '\\':
        memcpy(unit, "\\\\", 2);
        return 2;
    case 8:
        memcpy(unit, "\\b", 2);
        return 2;
    case 9:
        memcpy(unit, "\\t", 2);
        return 2;
    case 10:
        memcpy(unit, "\\n", 2);
        return 2;
    case 12:
        memcpy(unit, "\\f", 2);
        return 2;
    case 13:
        memcpy(unit, "\\r", 2);
        return 2;
    default:
        if (c < 32) {
            snprintf(unit, 7, "\\u%04x", c);
            return 6;
        }
        unit[0] = (char)c;
        return 1;
    }
}

// Writes the escaped text; with a budget, only whole escapes and whole UTF-8 sequences that fit
// in it. Answers whether the whole text was written.
static bool prv_json_put_escaped(sJsonSink *out, const char *text, size_t budget = SIZE_MAX) {
    const uint8_t *p = (const uint8_t *)text;
    size_t used = 0;
    while (*p) {
        char unit[7];
        size_t unit_length;
        size_t source_length = 1;
        uint8_t sequence = OvUtil_Utf8_SequenceLength(*p);
        if (sequence > 1) {
            // A sequence is kept whole; bytes that form no sequence go one by one.
            size_t present = 1;
            while (present < sequence && (p[present] & 0xC0) == 0x80) present++;
            source_length = present == sequence ? sequence : 1;
        }
        if (source_length > 1) {
            memcpy(unit, p, source_length);
            unit_length = source_length;
        } else {
            unit_length = prv_json_escape_unit(*p, unit);
        }
        if (used + unit_length > budget) return false;
        prv_json_put(out, unit, unit_length);
        used += unit_length;
        p += source_length;
    }
    return true;
}

static void prv_json_put_name(sJsonSink *out, const char *name, bool comma) {
    if (comma) prv_json_put(out, ",", 1);
    if (!name) return;
    prv_json_put(out, "\"", 1);
    prv_json_put_escaped(out, name);
    prv_json_put(out, "\":", 2);
}

static void prv_json_put_quoted(sJsonSink *out, const char *value) {
    if (!value) {
        prv_json_put(out, "null", 4);
        return;
    }
    prv_json_put(out, "\"", 1);
    prv_json_put_escaped(out, value);
    prv_json_put(out, "\"", 1);
}

// Measures the piece, and appends it when it fits with its terminator. With a null buffer it
// only measures.
template <typename Emit> static uint32_t prv_json_append(char *buffer, size_t size, Emit emit) {
    sJsonSink measure = {nullptr, 0};
    emit(&measure);
    if (!buffer) return (uint32_t)measure.length;
    size_t end = strnlen(buffer, size);
    if (end >= size || end + measure.length + 1 > size) return 0;
    sJsonSink out = {buffer + end, 0};
    emit(&out);
    buffer[end + out.length] = '\0';
    return (uint32_t)out.length;
}

uint32_t OvUtil_Json_AppendRaw(char *buffer, size_t size, const char *name, const char *text,
                               bool comma) {
    if (!buffer || !name) return 0;
    return prv_json_append(buffer, size, [&](sJsonSink *out) {
        prv_json_put_name(out, name, comma);
        prv_json_put_text(out, text ? text : "null");
    });
}

static uint32_t prv_json_append_number(char *buffer, size_t size, const char *name,
                                       const char *number, bool comma) {
    if (!buffer || !name) return 0;
    return prv_json_append(buffer, size, [&](sJsonSink *out) {
        prv_json_put_name(out, name, comma);
        prv_json_put_text(out, number);
    });
}

uint32_t OvUtil_Json_AppendInt(char *buffer, size_t size, const char *name, int32_t value,
                               bool comma) {
    char number[kJsonNumberText];
    snprintf(number, sizeof number, "%d", value);
    return prv_json_append_number(buffer, size, name, number, comma);
}

uint32_t OvUtil_Json_AppendUint(char *buffer, size_t size, const char *name, uint32_t value,
                                bool comma) {
    char number[kJsonNumberText];
    snprintf(number, sizeof number, "%u", value);
    return prv_json_append_number(buffer, size, name, number, comma);
}

uint32_t OvUtil_Json_AppendDouble(char *buffer, size_t size, const char *name, bool comma,
                                  double value) {
    char number[kJsonNumberText];
    if (std::isfinite(value))
        snprintf(number, sizeof number, "%g", value);
    else
        snprintf(number, sizeof number, "null");
    return prv_json_append_number(buffer, size, name, number, comma);
}

uint32_t OvUtil_Json_AppendBool(char *buffer, size_t size, const char *name, bool value,
                                bool comma) {
    return prv_json_append_number(buffer, size, name, value ? "true" : "false", comma);
}

uint32_t OvUtil_Json_AppendString(char *buffer, size_t size, const char *name, const char *value,
                                  bool comma) {
    if (!buffer || !name) return 0;
    return prv_json_append(buffer, size, [&](sJsonSink *out) {
        prv_json_put_name(out, name, comma);
        prv_json_put_quoted(out, value);
    });
}

uint32_t OvUtil_Json_AppendArrayString(char *buffer, size_t size, const char *value, bool comma) {
    if (!buffer) return 0;
    return prv_json_append(buffer, size, [&](sJsonSink *out) {
        if (comma) prv_json_put(out, ",", 1);
        prv_json_put_quoted(out, value);
    });
}

uint32_t OvUtil_Json_AppendArrayStringTrunc(char *buffer, size_t size, const char *value,
                                            bool comma) {
    if (!buffer || size == 0) return 0;
    uint32_t whole = OvUtil_Json_AppendArrayString(buffer, size, value, comma);
    if (whole || !value) return whole;
    size_t end = strnlen(buffer, size);
    if (end >= size) return 0;
    size_t room = size - 1 - end; // characters that fit before the terminator
    size_t frame = (comma ? 1 : 0) + 2;
    if (room < frame) return 0;
    sJsonSink out = {buffer + end, 0};
    if (comma) prv_json_put(&out, ",", 1);
    prv_json_put(&out, "\"", 1);
    prv_json_put_escaped(&out, value, room - frame);
    prv_json_put(&out, "\"", 1);
    buffer[end + out.length] = '\0';
    return (uint32_t)out.length;
}

uint32_t OvUtil_Json_AppendEscaped(char *buffer, size_t size, const char *text) {
    if (!buffer || !text) return 0;
    return prv_json_append(buffer, size, [&](sJsonSink *out) { prv_json_put_escaped(out, text); });
}

static uint32_t prv_json_open(char *buffer, size_t size, const char *name, bool comma,
                              const char *bracket) {
    return prv_json_append(buffer, size, [&](sJsonSink *out) {
        prv_json_put_name(out, name, comma);
        prv_json_put(out, bracket, 1);
    });
}

uint32_t OvUtil_Json_ObjectBegin(char *buffer, size_t size, const char *name, bool comma) {
    return prv_json_open(buffer, size, name, comma, "{");
}

uint32_t OvUtil_Json_ObjectEnd(char *buffer, size_t size) {
    return prv_json_open(buffer, size, nullptr, false, "}");
}

uint32_t OvUtil_Json_ArrayBegin(char *buffer, size_t size, const char *name, bool comma) {
    return prv_json_open(buffer, size, name, comma, "[");
}

uint32_t OvUtil_Json_ArrayEnd(char *buffer, size_t size) {
    return prv_json_open(buffer, size, nullptr, false, "]");
}

size_t OvUtil_Json_EscapeString(char *dst, size_t size, const char *text, bool quoted) {
    if (!text) text = "";
    sJsonSink measure = {nullptr, 0};
    prv_json_put_escaped(&measure, text);
    size_t needed = measure.length + (quoted ? 2 : 0);
    if (!dst || size == 0) return needed;
    sJsonSink out = {dst, 0};
    if (needed < size) {
        if (quoted) prv_json_put(&out, "\"", 1);
        prv_json_put_escaped(&out, text);
        if (quoted) prv_json_put(&out, "\"", 1);
    } else {
        size_t frame = quoted ? 2 : 0;
        if (size - 1 >= frame) {
            if (quoted) prv_json_put(&out, "\"", 1);
            prv_json_put_escaped(&out, text, size - 1 - frame);
            if (quoted) prv_json_put(&out, "\"", 1);
        }
    }
    dst[out.length] = '\0';
    return needed;
}

// One line of the pretty log: indentation, then text.
struct sJsonLogLine {
    char text[kJsonLogLineMax + 1];
    size_t length;
    size_t indent;
};

static void prv_json_log_start(sJsonLogLine *line, uint32_t level) {
    // A deep nesting still leaves most of the line for text.
    line->indent = level < kJsonLogLineMax / 2 ? level : kJsonLogLineMax / 2;
    memset(line->text, ' ', line->indent);
    line->length = line->indent;
}

static void prv_json_log_flush(sJsonLogLine *line, uint32_t level) {
    if (line->length > line->indent) {
        line->text[line->length] = '\0';
        OV_LOGD("%s", line->text);
    }
    prv_json_log_start(line, level);
}

static void prv_json_log_put(sJsonLogLine *line, uint32_t level, char c) {
    if (line->length >= kJsonLogLineMax) prv_json_log_flush(line, level);
    line->text[line->length++] = c;
}

void OvUtil_Json_LogPretty(const char *text) {
    if (!text) return;
    sJsonLogLine line;
    uint32_t level = 0;
    prv_json_log_start(&line, level);
    bool in_string = false, escaped = false;
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (in_string) {
            prv_json_log_put(&line, level, c);
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            prv_json_log_put(&line, level, c);
            break;
        case '{':
        case '[':
            prv_json_log_put(&line, level, c);
            level++;
            prv_json_log_flush(&line, level);
            break;
        case '}':
        case ']':
            if (level > 0) level--;
            prv_json_log_flush(&line, level);
            prv_json_log_put(&line, level, c);
            break;
        case ',':
            prv_json_log_put(&line, level, c);
            prv_json_log_flush(&line, level);
            break;
        case '\n':
        case '\r':
            break; // the lines are ours
        default:
            prv_json_log_put(&line, level, c);
            break;
        }
    }
    prv_json_log_flush(&line, level);
}
