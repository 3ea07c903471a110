// Result records of the console: one line of field names and values for a test station.
#include "console/ovsys_mftest_data_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ovsys_mftest.h"
#include "util/ovutil_string.h"

namespace {

// Turns a variadic description of named values into one text line and prints it.
// Ovsys_MftestData_PrintRecordV takes and checks the arguments into an array of sPrvField, then
// walks that array twice, once for the names and once for the values, appending to an sPrvLine
// that grows on the heap. The line goes out through a single Ovsys_Mftest_Printf.
// Ovsys_MftestData_ReportRecord follows the record with PASS or FAIL, which also sets the console
// core's last-result flag. No state is kept between calls.
constexpr uint32_t kKindMask = 0x3FFFFFFFu;

// Holds pointers only: names, texts and array elements stay the caller's and must live until the
// record is printed.
struct sPrvField {
    const char *name;
    uint32_t type;
    uint64_t count; // 1 for a plain field
    uint64_t value; // the plain value, or the element pointer of an array
};

// The fields of one record; the printer takes at most this many (no command prints more).
constexpr uint64_t kMaxFields = 32;

// One record line, built in memory and written with one call so that no other output lands
// inside it.
struct sPrvLine {
    // Null until the first append allocates it; from then on length stays below size, which leaves
    // room for the terminator that length does not count.
    char *text;
    size_t length;
    size_t size;
    // Sticky: once set, later appends do nothing, so a caller may chain appends and test it once
    // at the end.
    bool failed;
};

void prv_append(sPrvLine *line, const char *format, ...) __attribute__((format(printf, 2, 3)));
void prv_append(sPrvLine *line, const char *format, ...) {
    if (line->failed) return;
    for (;;) {
        // vsnprintf uses up the argument list, so each pass has to start it afresh.
        va_list args;
        va_start(args, format);
        size_t room = line->size - line->length;
        int needed =
            vsnprintf(line->text ? line->text + line->length : nullptr, room, format, args);
        va_end(args);
        if (needed < 0) {
            line->failed = true;
            return;
        }
        // Strictly less, because needed leaves out the terminator: 8 characters do not fit in a
        // room of 8.
        if ((size_t)needed < room) {
            line->length += (size_t)needed;
            return;
        }
        // The first append of "*hdr" finds size 0 and needs 4, so it allocates 0 * 2 + 4 + 64 = 68
        // bytes and the second pass fits. Adding needed makes one growth enough however long the
        // text is.
        size_t size = line->size * 2 + (size_t)needed + 64;
        char *grown = static_cast<char *>(realloc(line->text, size));
        if (!grown) {
            line->failed = true;
            return;
        }
        line->text = grown;
        line->size = size;
    }
}

// Writes what the line holds and frees it.
void prv_flush(sPrvLine *line) {
    // Also prints a line that broke off early, up to where it got. The text goes in as an
    // argument, so a percent sign in a value is not taken as a format. Nothing may be appended
    // afterwards, since length and size are not reset.
    if (line->text && line->length) Ovsys_Mftest_Printf("%s", line->text);
    free(line->text);
    line->text = nullptr;
}

// Returns 0 when the text was handed to the line, 1 for a null text, 2 when memory ran out, or
// else the status of the quoting routine. The quoted copy is temporary and freed on both outcomes.
uint32_t prv_append_csv(sPrvLine *line, const char *text) {
    if (!text) return 1;
    if (!OvUtil_String_NeedsCsvQuote(text)) {
        prv_append(line, "%s", text);
        return line->failed ? 2 : 0;
    }
    size_t size = OvUtil_String_CsvQuotedLength(text);
    char *quoted = static_cast<char *>(malloc(size));
    if (!quoted) return 2;
    uint32_t status = OvUtil_String_CsvQuote(text, quoted, size);
    if (status == 0) prv_append(line, "%s", quoted);
    free(quoted);
    return status;
}

// Element size in bytes, used to step through an array; a text element is a pointer.
uint32_t prv_width(uint32_t kind) {
    switch (kind) {
    case kOvMftestS8:
    case kOvMftestU8:
        return 1;
    case kOvMftestS16:
    case kOvMftestU16:
        return 2;
    case kOvMftestS32:
    case kOvMftestU32:
        return 4;
    default:
        return sizeof(const char *);
    }
}

// Copies the bytes instead of dereferencing, so the element needs no alignment. T decides the
// extension: the byte 0xFF gives -1 as int8_t and 255 as uint8_t.
template <typename T> int64_t prv_read(const uint8_t *at) {
    T value;
    memcpy(&value, at, sizeof value);
    return value;
}

// The element at an index of an array field, sign- or zero-extended to 64 bits.
int64_t prv_element(const sPrvField &field, uint64_t index) {
    const uint8_t *base = reinterpret_cast<const uint8_t *>((uintptr_t)field.value);
    uint32_t kind = field.type & kKindMask;
    const uint8_t *at = base + index * prv_width(kind);
    switch (kind) {
    case kOvMftestS8:
        return prv_read<int8_t>(at);
    case kOvMftestS16:
        return prv_read<int16_t>(at);
    case kOvMftestS32:
        return prv_read<int32_t>(at);
    case kOvMftestU8:
        return prv_read<uint8_t>(at);
    case kOvMftestU16:
        return prv_read<uint16_t>(at);
    case kOvMftestU32:
        return prv_read<uint32_t>(at);
    default:
        // Text elements end up here; the printer fetches their pointers itself and ignores this
        // number.
        return 0;
    }
}

// Appends a comma and one value. Only the argument that matches the kind is used: text for
// kOvMftestText, number for the rest.
bool prv_print_value(sPrvLine *line, uint32_t type, int64_t number, const char *text) {
    uint32_t kind = type & kKindMask;
    if (kind == kOvMftestText) {
        prv_append(line, ",");
        return prv_append_csv(line, text) == 0;
    }
    // Relies on the enum's order: signed kinds are 0 to 2, unsigned kinds 3 to 5.
    if (kind <= kOvMftestS32) {
        prv_append(line, ",%d", (int32_t)number);
    } else if (type & kOvMftestHex) {
        prv_append(line, ",0x%X", (uint32_t)number);
    } else {
        prv_append(line, ",%u", (uint32_t)number);
    }
    return !line->failed;
}

} // namespace

// Adds no line end, and a null text prints nothing.
uint32_t Ovsys_MftestData_PrintCsvString(const char *text) {
    sPrvLine line = {nullptr, 0, 0, false};
    uint32_t status = prv_append_csv(&line, text);
    prv_flush(&line);
    return status;
}

// Reads the arguments strictly in order, so a type word that does not match what was passed shifts
// every later field. Example: 2 fields, "result" text "FAIL" and "error_code" S16 5, give
// "*hdr,result,error_code|*dat,FAIL,5" and the line end. A count of 0 prints nothing and succeeds.
bool Ovsys_MftestData_PrintRecordV(uint64_t field_count, va_list args) {
    if (field_count == 0) return true;
    if (field_count > kMaxFields) return false;
    sPrvField fields[kMaxFields];
    // Take and check every field before anything is printed.
    for (uint64_t i = 0; i < field_count; i++) {
        sPrvField &field = fields[i];
        field.name = va_arg(args, const char *);
        field.type = va_arg(args, uint32_t);
        uint32_t kind = field.type & kKindMask;
        if (kind > kOvMftestText) return false;
        if ((field.type & kOvMftestHex) && (kind <= kOvMftestS32 || kind == kOvMftestText)) {
            return false;
        }
        if (field.type & kOvMftestArray) {
            // Read as 64 bits, and variadic arguments are not converted: a caller has to pass a
            // uint64_t here, not a plain int literal.
            field.count = va_arg(args, uint64_t);
            if (field.count == 0 || field.count > kOvMftestMaxArray) return false;
            field.value = (uint64_t)(uintptr_t)va_arg(args, const void *);
        } else {
            field.count = 1;
            field.value = kind == kOvMftestText ? (uint64_t)(uintptr_t)va_arg(args, const char *)
                                                : (uint64_t)(uint32_t)va_arg(args, uint32_t);
        }
    }
    sPrvLine line = {nullptr, 0, 0, false};
    prv_append(&line, "*hdr");
    for (uint64_t i = 0; i < field_count; i++) {
        const sPrvField &field = fields[i];
        if (!(field.type & kOvMftestArray)) {
            prv_append(&line, ",%s", field.name ? field.name : "");
            continue;
        }
        // Each element gets its own column: "v" with 3 elements becomes v_0,v_1,v_2, which keeps
        // names and values equal in number.
        for (uint64_t e = 0; e < field.count; e++) {
            prv_append(&line, ",%s_%llu", field.name ? field.name : "", (unsigned long long)e);
        }
    }
    prv_append(&line, "|*dat");
    for (uint64_t i = 0; i < field_count; i++) {
        const sPrvField &field = fields[i];
        uint32_t kind = field.type & kKindMask;
        if (!(field.type & kOvMftestArray)) {
            const char *text = reinterpret_cast<const char *>((uintptr_t)field.value);
            // The value was stored as 32 unsigned bits: 0xFFFFFFFB becomes -5 for a signed kind
            // and 4294967291 for an unsigned one.
            int64_t number = kind <= kOvMftestS32 ? (int64_t)(int32_t)(uint32_t)field.value
                                                  : (int64_t)(uint32_t)field.value;
            // A null text is found only here, after the header was built, so the part made so far
            // is printed without its line end.
            if (!prv_print_value(&line, field.type, number, text)) {
                prv_flush(&line);
                return false;
            }
            continue;
        }
        for (uint64_t e = 0; e < field.count; e++) {
            const char *text = nullptr;
            if (kind == kOvMftestText) {
                const char *const *texts =
                    reinterpret_cast<const char *const *>((uintptr_t)field.value);
                text = texts[e];
            }
            if (!prv_print_value(&line, field.type, prv_element(field, e), text)) {
                prv_flush(&line);
                return false;
            }
        }
    }
    prv_append(&line, "\r\n");
    // Read before the flush; it catches appends that failed without an earlier return.
    bool complete = !line.failed;
    prv_flush(&line);
    return complete;
}

bool Ovsys_MftestData_PrintRecord(uint64_t field_count, ...) {
    va_list args;
    va_start(args, field_count);
    bool printed = Ovsys_MftestData_PrintRecordV(field_count, args);
    va_end(args);
    return printed;
}

// Every path ends in a PASS or FAIL record, so a handler that calls this needs no further result
// of its own.
bool Ovsys_MftestData_ReportRecord(int32_t status, uint64_t field_count, ...) {
    if (status != 0) {
        Ovsys_Mftest_ReportFail((int16_t)status);
        return false;
    }
    va_list args;
    va_start(args, field_count);
    bool printed = Ovsys_MftestData_PrintRecordV(field_count, args);
    va_end(args);
    if (!printed) {
        Ovsys_Mftest_ReportFail(0);
        return false;
    }
    Ovsys_Mftest_ReportPass();
    return true;
}
