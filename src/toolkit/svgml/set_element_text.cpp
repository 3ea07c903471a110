// Element texts of `text` and `textArea` records: storage inside the record, cutting at a
// character boundary, growth while the view may be edited, localisation and entity decoding.
#include "toolkit/svgml/set_element_text.h"

#include <cstring>
#include <string>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Capacities are kept in the signed 16-bit field that text_capacity reads, so anything larger
// would read back as negative.
constexpr int32_t kMaxTextCapacity = 32767;
// A decoded entity is at most 8 characters between "&" and ";".
constexpr int kEntityWindow = 7;

// Rounds up to a multiple of the second argument, which must not be 0: 100 rounded to 8 gives 107
// / 8 * 8 = 104.
uint32_t prv_round(uint32_t value, uint32_t to) {
    return (value + to - 1) / to * to;
}

// The line table follows the character buffer at a 4-byte boundary, so its place depends on the
// capacity and moves whenever the capacity changes. Counting at least 2 buffer bytes keeps the
// table clear of the two-byte unset mark.
uint32_t prv_line_table_position(const uint8_t *record) {
    int32_t capacity = text_capacity(record);
    return prv_round(kPosAreaBuffer + (uint32_t)(capacity < 2 ? 2 : capacity), 4);
}

// In these states set_element_text may grow a record and translate keys; otherwise the record
// keeps its size and a text that is too long is cut.
bool prv_editable(svgml *view) {
    return (view->state & (kStateParsing | kStateLoading)) != 0;
}

// Reports straight to the glue's reporter, also outside reading.
int prv_report(svgml *view, uint16_t element_name, int status, const char *message,
               const char *detail) {
    // An element name of 0, or one that resolves to an empty string, is reported without a
    // location.
    const char *location = element_name ? get_name_string(view, element_name) : nullptr;
    svgml_format_error(view->doc->path, current_parse_line(view), status, message, detail,
                       location && *location ? location : nullptr);
    return status;
}

} // namespace

bool is_text_kind(GravuElementCode code) {
    code &= kElemCodeMask;
    return code == kElemText || code == kElemTextArea;
}

uint32_t text_buffer_position(GravuElementCode code) {
    return (code & kElemCodeMask) == kElemTextArea ? kPosAreaBuffer : kPosTextBuffer;
}

// The capacity counts the terminating zero, so a stored text has at most capacity - 1 bytes.
int16_t text_capacity(const uint8_t *record) {
    return svgml_i16(record, kPosTextCapacity);
}
int16_t text_length(const uint8_t *record) {
    return svgml_i16(record, kPosStoredLength);
}
char *text_buffer(uint8_t *record) {
    return (char *)record + text_buffer_position(element_code(record));
}
// An unset text holds 0 and then 1. Code that reads it as a C string sees an empty text, and only
// the second byte tells the two apart.
bool text_is_unset(const uint8_t *record) {
    const uint8_t *buffer = record + text_buffer_position(element_code(record));
    return buffer[0] == 0 && buffer[1] == 1;
}

uint32_t text_record_size(const uint8_t *record, int32_t capacity) {
    if (element_code(record) == kElemText) {
        // A text record never goes below 104 bytes: a smaller sum is raised to 100, which then
        // rounds up to a multiple of 8.
        uint32_t size = kPosTextBuffer + (uint32_t)capacity;
        return prv_round(size < 100 ? 100 : size, 8);
    }
    uint32_t position = prv_round(kPosAreaBuffer + (uint32_t)(capacity < 2 ? 2 : capacity), 4);
    // The row count comes from the record, so it must already be set there when the size is
    // computed.
    int16_t rows = svgml_i16(record, kPosAreaCachedRows);
    return prv_round(position + svgml_line_table_size(rows), 8);
}

// Returns an offset from the start of the record, not a pointer. 0 means there is no table, which
// is unambiguous because a table lies behind the buffer.
uint32_t line_table_address(const uint8_t *record) {
    if (element_code(record) != kElemTextArea) return 0;
    if (!(svgml_u8(record, kPosTextFlags) & kTextFlagLineTable)) return 0;
    return prv_line_table_position(record);
}

void reset_text_line_table(uint8_t *record) {
    if (element_code(record) != kElemTextArea) return;
    int16_t rows = svgml_i16(record, kPosAreaCachedRows);
    uint8_t flags = svgml_u8(record, kPosTextFlags);
    uint32_t position = prv_line_table_position(record);
    // The flag is set only when the table has a size and fits in the record as it is now.
    // Otherwise it is cleared, so that line_table_address returns 0 and nobody writes past the
    // record.
    if (svgml_line_table_size(rows) != 0 &&
        position + svgml_line_table_size(rows) <= element_record_size(record)) {
        svgml_set_u8(record, kPosTextFlags, flags | kTextFlagLineTable);
        svgml_reset_line_table(record + position, rows);
    } else {
        svgml_set_u8(record, kPosTextFlags, flags & (uint8_t)~kTextFlagLineTable);
    }
}

// The cached measurements and line table describe the old characters, so they must be invalidated
// after the text changes. Other record kinds are left alone.
void drop_text_layout(uint8_t *record) {
    if (element_code(record) == kElemText) {
        svgml_set_u16(record, kPosTextInkWidth, kSvgmlUnset16);
        svgml_set_u16(record, kPosTextAdvance, kSvgmlUnset16);
    } else if (element_code(record) == kElemTextArea) {
        svgml_set_u16(record, kPosAreaCachedValue, kSvgmlUnset16);
        uint32_t table = line_table_address(record);
        if (table) svgml_reset_line_table(record + table, svgml_i16(record, kPosAreaCachedRows));
    }
}

// Cuts the text to capacity - 1 bytes without leaving half a UTF-8 character at the end,
// terminates it in place and writes the new length back. Only the last character is examined. A
// negative length is left untouched and counts as success.
int fit_text_length(svgml *view, char *text, int32_t *length, int32_t capacity,
                    uint16_t element_name) {
    int32_t total = *length;
    if (total < 0) return kGravuOk;
    int32_t cut = total < capacity - 1 ? total : capacity - 1;
    int32_t old_cut = cut;
    bool broken = false;
    // A last byte with the high bit set belongs to a multi-byte character, so step back over the
    // continuation bytes to its lead byte. With capacity 6 and "abcd" plus a two-byte character,
    // cut starts at 5, the lead is found at 4 and needs 2 bytes, and cut becomes 4.
    if (cut > 0 && ((uint8_t)text[cut - 1] & 0x80)) {
        int32_t start = cut - 1;
        while (start > 0 && ((uint8_t)text[start] & 0xc0) == 0x80) start--;
        uint8_t lead = (uint8_t)text[start];
        int32_t needed = (lead & 0xe0) == 0xc0   ? 2
                         : (lead & 0xf0) == 0xe0 ? 3
                         : (lead & 0xf8) == 0xf0 ? 4
                                                 : 0;
        // No valid lead byte was found, so the sequence is dropped whole and reported as bad
        // encoding rather than as lack of space.
        if (needed == 0) {
            broken = true;
            cut = start;
        } else if (start + needed > cut || start + needed > total) {
            cut = start;
        }
    }
    // Clears the removed tail as well as the terminator, from the new cut up to and including the
    // old one. The report below can then print the text as a C string.
    if (capacity > 0) memset(text + cut, 0, (size_t)(old_cut - cut + 1));
    *length = cut;
    if (cut == total) return kGravuOk;
    if (broken)
        return prv_report(view, element_name, kGravuInvalid, "Bad encoding, string truncated to",
                          text);
    return prv_report(view, element_name, kGravuBufferTooSmall,
                      "Not enough space, string truncated to", text);
}

// Changes the capacity of a text, resizing the record where needed. Pointers into the record that
// were taken before the call must be fetched again afterwards.
int resize_text_buffer(svgml *view, int32_t element, int32_t capacity) {
    uint8_t *record = get_element(view, element, 0);
    if (!record || !is_text_kind(element_code(record))) return svgml_fail(kGravuInvalid);
    if (capacity < 1 || capacity > kMaxTextCapacity) return svgml_fail(kGravuInvalid);
    uint16_t name = svgml_u16(record, kPosId);
    int32_t length = text_length(record);
    int32_t old_capacity = text_capacity(record);
    // This is only a message, with an OK status; the status for the cut itself comes from
    // fit_text_length below.
    if (length >= capacity)
        report_attribute_error(view, name, kGravuOk, "Too long string", text_buffer(record), -1);
    bool was_unset = text_is_unset(record);
    uint32_t old_size = element_record_size(record);
    // The record size follows the capacity as it will be.
    svgml_set_u16(record, kPosTextCapacity, (uint16_t)capacity);
    uint32_t new_size = text_record_size(record, capacity);
    svgml_set_u16(record, kPosTextCapacity, (uint16_t)old_capacity);
    // The record shrinks only when the capacity shrinks too. If the computed size is smaller for
    // another reason, the record keeps its present size.
    if (new_size > old_size || (new_size < old_size && capacity < old_capacity)) {
        int status = resize_element_at(view, element, new_size);
        if (status != kGravuOk) return svgml_fail(kGravuInvalid);
        record = get_element(view, element, 0);
        if (!record) return kGravuInvalid;
    }
    char *buffer = text_buffer(record);
    int status = kGravuOk;
    // The gained bytes are zeroed, which can wipe the unset mark: growing from capacity 1 to 5
    // clears bytes 1 to 4, so byte 1 has to be set again.
    if (capacity > old_capacity) {
        memset(buffer + old_capacity, 0, (size_t)(capacity - old_capacity));
        if (was_unset) buffer[1] = 1;
        svgml_set_u16(record, kPosTextCapacity, (uint16_t)capacity);
    } else {
        svgml_set_u16(record, kPosTextCapacity, (uint16_t)capacity);
        if (!was_unset) {
            int32_t fitted = length;
            status = fit_text_length(view, buffer, &fitted, capacity, name);
            svgml_set_u16(record, kPosStoredLength, (uint16_t)fitted);
        }
    }
    // The table position follows from the capacity, so this has to come after the new capacity is
    // stored.
    reset_text_line_table(record);
    return status;
}

namespace {

// Localises in place; *failed tells whether the translation itself failed.
int prv_localise(svgml *view, int32_t element, bool *failed) {
    *failed = false;
    uint8_t *record = get_element(view, element, 0);
    if (!record || !is_text_kind(element_code(record))) return svgml_fail(kGravuInvalid);
    char *buffer = text_buffer(record);
    int32_t capacity = text_capacity(record);
    uint16_t name = svgml_u16(record, kPosId);
    int32_t length = text_length(record);
    // The buffer is both input and output, and the result is the new length, or negative on
    // failure.
    int32_t result = svgml_view_text(view, length, (uint64_t)capacity, buffer);
    int status = kGravuOk;
    if (result < 0) {
        *failed = true;
        // A failed translation still returns OK. The caller learns of it only through the flag and
        // decides whether the remaining text is acceptable.
        prv_report(view, name, kGravuOk, "Localization returned error, text remains as", buffer);
        return kGravuOk;
    }
    // The result must leave room for the terminator. After the clamp fit_text_length may still
    // shorten it to a whole character, but the status set here takes precedence.
    if (result >= capacity) {
        result = capacity - 1;
        buffer[result] = 0;
        status = prv_report(view, name, kGravuBufferTooSmall,
                            "Localization output didn't fit, text truncated to", buffer);
    }
    int fit = fit_text_length(view, buffer, &result, capacity, name);
    svgml_set_u16(record, kPosStoredLength, (uint16_t)result);
    return status != kGravuOk ? status : fit;
}

} // namespace

int localise_element_text(svgml *view, int32_t element) {
    bool failed;
    return prv_localise(view, element, &failed);
}

// Stores a text in the record, growing it or cutting the text as the view state allows. A null
// text marks the element unset, and a negative length means the text is zero-terminated.
int set_element_text(svgml *view, int32_t element, const char *text, int32_t length,
                     uint16_t element_name) {
    uint8_t *record = get_element(view, element, 0);
    if (!record || !is_text_kind(element_code(record))) return svgml_fail(kGravuInvalid);
    if (text && length < 0) length = (int32_t)strlen(text);
    if (length > kMaxTextCapacity) return svgml_fail(kGravuInvalid);
    char *buffer = text_buffer(record);
    if (!text) {
        buffer[0] = 0;
        buffer[1] = 1;
        svgml_set_u16(record, kPosStoredLength, 0);
        return kGravuOk;
    }
    svgml_set_u8(record, kPosTextFlags,
                 svgml_u8(record, kPosTextFlags) & (uint8_t)~kTextFlagCollected);
    bool key = false;
    int32_t needed = length + 1;
    // A double underscore escapes a literal one: "__abc" is stored as "_abc", needs 5 bytes and is
    // not translated.
    if (length >= 2 && text[0] == '_' && text[1] == '_') {
        text++;
        length--;
        // A single leading underscore marks a localisation key, but only while the view is
        // editable; otherwise it is stored as written. Room is reserved for the longer of the key
        // and its longest translation, since prv_localise works in place and does not grow the
        // buffer.
        needed = length + 1;
    } else if (length >= 2 && text[0] == '_' && prv_editable(view)) {
        key = true;
        int32_t longest = svgml_view_text_max(view, length, text);
        needed = (longest > length ? longest : length) + 1;
    }
    int status = kGravuOk;
    std::string copy; // the text may point into this record, which a resize moves
    if (text_capacity(record) < needed) {
        if (prv_editable(view)) {
            copy.assign(text, (size_t)length);
            text = copy.c_str();
            int grown = resize_text_buffer(view, element, needed);
            if (grown != kGravuOk) return svgml_fail(grown);
            record = get_element(view, element, 0);
            if (!record) return kGravuInvalid;
            buffer = text_buffer(record);
        } else {
            status = report_attribute_error(view, element_name, kGravuBufferTooSmall,
                                            "Too long string", text, length);
        }
    }
    int32_t capacity = text_capacity(record);
    int32_t copied = length < capacity ? length : capacity;
    // The source may overlap the buffer when it points into this same record, hence memmove.
    memmove(buffer, text, (size_t)copied);
    if (copied < capacity) buffer[copied] = 0;
    // When the text filled the whole buffer no terminator was written above. With capacity 8 and
    // length 10, 8 bytes are copied, and this call cuts to 7 and zeroes the last byte.
    int fit = fit_text_length(view, buffer, &copied, capacity, element_name);
    svgml_set_u16(record, kPosStoredLength, (uint16_t)copied);
    if (status == kGravuOk) status = fit;
    if (key) {
        bool failed = false;
        int localised = status == kGravuOk ? prv_localise(view, element, &failed) : status;
        record = get_element(view, element, 0);
        buffer = text_buffer(record);
        // After a failed translation, a buffer starting with exactly one tilde is discarded and
        // the text becomes empty. With any other content the text stays and the failure is not
        // returned.
        bool single_tilde = text_length(record) >= 2 && buffer[0] == '~' && buffer[1] != '~';
        if (status != kGravuOk || (failed && single_tilde)) {
            report_attribute_error(view, element_name, kGravuInvalid,
                                   "Text set to empty, bad localization input", buffer, -1);
            buffer[0] = 0;
            svgml_set_u16(record, kPosStoredLength, 0);
            status = kGravuInvalid;
        } else if (localised != kGravuOk) {
            status = localised;
        }
    }
    drop_text_layout(record);
    return status;
}

// References strictly between kNameRefInstance and 0xffff are resolved by the instance's callback,
// 0xffff is empty, and the rest are looked up as names. A missing instance, callback or text gives
// an empty string.
const char *resolve_text_ref(svgml *view, uint32_t reference) {
    if (reference > kNameRefInstance && reference < 0xffff) {
        GravuInstance *instance = view ? view->instance : nullptr;
        const char *text = gravu_instance_valid(instance) && instance->text_lookup
                               ? instance->text_lookup(instance, (uint16_t)reference)
                               : nullptr;
        return text ? text : "";
    }
    if (reference == 0xffff) return "";
    return get_name_string(view, reference);
}

// Writes 1 to 6 bytes without a terminator and returns the count, so the output needs room for 6.
// Codes above the Unicode range are encoded too, in the older long forms.
int encode_utf8(uint32_t code, char *out) {
    if (code < 0x80) {
        out[0] = (char)code;
        return 1;
    }
    int count = code < 0x800       ? 2
                : code < 0x10000   ? 3
                : code < 0x200000  ? 4
                : code < 0x4000000 ? 5
                                   : 6;
    static const uint8_t kLead[7] = {0, 0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc};
    // Fills from the last byte backwards, six bits at a time. For 0x20AC the count is 3 and the
    // bytes are AC, then 82, then the lead E2.
    for (int i = count - 1; i > 0; i--) {
        out[i] = (char)(0x80 | (code & 0x3f));
        code >>= 6;
    }
    out[0] = (char)(kLead[count] | code);
    return count;
}

// Copies the text with its entities replaced and returns the length written, or -1 for bad
// arguments. Anything that is not a recognised entity is copied literally, ampersand included.
int32_t decode_entities(svgml *view, char *out, int32_t capacity, const char *text,
                        int32_t length) {
    if (length < 0 || capacity < 1 || !out || !text) {
        svgml_error(kGravuInvalid);
        return -1;
    }
    int32_t written = 0;
    bool full = false;
    auto put = [&](const char *bytes, int count) {
        // A character is written whole or not at all, and one byte stays free for the terminator.
        // Setting full ends the main loop.
        if (written + count > capacity - 1) {
            full = true;
            return;
        }
        memcpy(out + written, bytes, (size_t)count);
        written += count;
    };
    for (int32_t at = 0; at < length && text[at] && !full;) {
        if (text[at] == '&') {
            int32_t semi = -1;
            // The semicolon may stand at most 8 positions after the ampersand. That leaves at most
            // 7 characters of body, so the numeric value below cannot overflow.
            for (int32_t k = at + 1; k < length && k <= at + kEntityWindow + 1 && text[k]; k++) {
                if (text[k] == ';') {
                    semi = k;
                    break;
                }
            }
            int64_t value = -1;
            if (semi > at + 1) {
                const char *body = text + at + 1;
                int32_t body_length = semi - at - 1;
                if (body[0] == '#') {
                    bool hex = body_length > 1 && (body[1] == 'x' || body[1] == 'X');
                    int32_t from = hex ? 2 : 1;
                    if (from < body_length) {
                        value = 0;
                        // A bad digit makes the value negative and ends the loop. "&#x41;" starts
                        // at index 2 of "#x41" and gives 4 * 16 + 1 = 65, the letter A.
                        for (int32_t k = from; k < body_length && value >= 0; k++) {
                            char c = body[k];
                            int digit = (c >= '0' && c <= '9')        ? c - '0'
                                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                      : -1;
                            value = digit < 0 ? -1 : value * (hex ? 16 : 10) + digit;
                        }
                    }
                } else {
                    value = lookup_entity_n(body, body_length);
                }
            }
            if (value >= 0 && value <= 0x7fffffff) {
                char bytes[6];
                put(bytes, encode_utf8((uint32_t)value, bytes));
                at = semi + 1;
                continue;
            }
        }
        put(text + at, 1);
        at++;
    }
    // Without a view nothing is reported and the end is not trimmed to a whole character, though
    // the output is still terminated.
    if (full && view)
        svgml_format_error(view->doc->path, current_parse_line(view), kGravuTooBig,
                           "Too big string", "parse_svgml", nullptr);
    out[written] = 0;
    int32_t fitted = written;
    if (view) fit_text_length(view, out, &fitted, capacity, 0);
    return fitted;
}
