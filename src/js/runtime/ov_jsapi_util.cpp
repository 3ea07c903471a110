// Value utilities and the reporting of errors and stacks in the console line format.
#include "js/runtime/ov_jsapi_util_private.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/ovsys_process_mgr.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr size_t kErrorTextSize = 100;
constexpr size_t kUnhandledSize = 128;
// Size that prv_unhandled_parts assumes for both of its output buffers; callers must provide at
// least this much.
constexpr size_t kPartSize = 256;
constexpr size_t kLogSize = 128;
constexpr uint32_t kMaxTraceFrames = 32;

// The first part of an unhandled error's text and the text after ": ".
void prv_unhandled_parts(quoll_value_t error, char *head, char *detail) {
    if (quoll_value_is_error(error)) {
        // The thrown value is a reference of its own, released at the end of this branch; the
        // error itself stays with the caller.
        quoll_value_t thrown = quoll_get_value_from_error(error, false);
        if (quoll_value_is_object(thrown) && !quoll_value_is_function(thrown)) {
            quoll_value_t name = Ov_JsAPI_GetNamed(thrown, "name");
            quoll_value_t message = Ov_JsAPI_GetNamed(thrown, "message");
            // Leaves room for the prefix: sizeof counts 10 characters and the terminator, so the
            // name gets 245 bytes and the joined text fits into head uncut.
            char name_text[kPartSize - sizeof "Unhandled "];
            Ov_JsAPI_ToStringEllipsis(name, name_text, sizeof name_text, false);
            snprintf(head, kPartSize, "Unhandled %s", name_text);
            Ov_JsAPI_ToStringEllipsis(message, detail, kPartSize, false);
            quoll_release_value(name);
            quoll_release_value(message);
        } else {
            snprintf(head, kPartSize, "Unhandled exception");
            Ov_JsAPI_ToStringEllipsis(thrown, detail, kPartSize, false);
        }
        quoll_release_value(thrown);
        return;
    }
    snprintf(head, kPartSize, "Unhandled exception");
    Ov_JsAPI_ToStringEllipsis(error, detail, kPartSize, false);
}

// Backing store for one trace. stack points into the arrays of the same record, so a filled record
// must not be copied or moved: the copy would still point at the old one.
struct StackRecord {
    tOvJsStack stack;
    char *sources[kMaxTraceFrames];
    uint32_t lines[kMaxTraceFrames];
    uint32_t columns[kMaxTraceFrames];
    char names[kMaxTraceFrames][sizeof(quoll_frame_location_t{}.name)];
};

// Copies the frames into the record and links stack to its arrays. count must not exceed
// kMaxTraceFrames, the size of those arrays.
void prv_fill(StackRecord *record, const quoll_frame_location_t *frames, uint32_t count) {
    record->stack.count = count;
    record->stack.sources = record->sources;
    record->stack.lines = record->lines;
    record->stack.columns = record->columns;
    for (uint32_t i = 0; i < count; i++) {
        memcpy(record->names[i], frames[i].name, sizeof record->names[i]);
        record->sources[i] = record->names[i];
        record->lines[i] = frames[i].line > 0 ? frames[i].line - 1 : 0;
        record->columns[i] = frames[i].column > 0 ? frames[i].column - 1 : 0;
    }
}

uint32_t prv_trace_kind(uint32_t level) {
    return level == kOvJsLevelError ? 2 : (level == kOvJsLevelLog ? 1 : 0);
}

} // namespace

// Writes value as terminated text and returns its length without the terminator. A value that
// cannot be turned into a string leaves an empty buffer and gives 0. With ellipsis set, a cut text
// ends in "...", provided the buffer holds more than 4 bytes.
size_t Ov_JsAPI_ToStringEllipsis(quoll_value_t value, char *buffer, size_t size, bool ellipsis) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    quoll_value_t text = quoll_value_is_error(value)
                             ? quoll_value_to_string(quoll_get_value_from_error(value, false))
                             : quoll_value_to_string(value);
    if (quoll_value_is_error(text)) {
        quoll_release_value(text);
        return 0;
    }
    uint32_t length = quoll_get_utf8_string_size(text);
    size_t n;
    if (length < size) {
        n = quoll_string_to_utf8_char_buffer(text, (uint8_t *)buffer, (uint32_t)size - 1);
    } else {
        // Reserves the terminator and, if wanted, the three dots. With size 8 and ellipsis, keep
        // is 4, so "abcdefghij" becomes "abcd...".
        size_t keep = ellipsis && size > 4 ? size - 4 : size - 1;
        uint32_t chars = quoll_get_utf8_string_length(text);
        // Whole characters only: take characters until the byte budget is reached.
        n = 0;
        // A character takes at least one byte, so no more than keep of them can fit. The end moves
        // back one character at a time until the piece fits the budget, which avoids splitting a
        // multi-byte character.
        for (uint32_t end = chars < keep ? chars : (uint32_t)keep; end > 0; end--) {
            n = quoll_substring_to_utf8_char_buffer(text, 0, end, (uint8_t *)buffer,
                                                    (uint32_t)keep);
            if (n > 0) break;
        }
        if (ellipsis && size > 4) {
            memcpy(buffer + n, "...", 3);
            n += 3;
        }
    }
    buffer[n] = '\0';
    quoll_release_value(text);
    return n;
}

// Gives null both for a value that is not a string and when memory runs out. The buffer comes from
// Ov_Tolvaport_Malloc and belongs to the caller.
char *Ov_JsAPI_ToAllocatedString(quoll_value_t value) {
    if (!quoll_value_is_string(value)) return nullptr;
    uint32_t size = quoll_get_utf8_string_size(value);
    char *out = (char *)Ov_Tolvaport_Malloc(size + 1);
    if (!out) return nullptr;
    uint32_t n = quoll_string_to_utf8_char_buffer(value, (uint8_t *)out, size);
    out[n] = '\0';
    return out;
}

quoll_value_t Ov_JsAPI_String(const char *text) {
    return quoll_create_string_from_utf8((const uint8_t *)text);
}

// The result is a reference the caller must release, and it may be an error value if the read
// throws.
quoll_value_t Ov_JsAPI_GetNamed(quoll_value_t object, const char *name) {
    quoll_value_t key = Ov_JsAPI_String(name);
    quoll_value_t value = quoll_get_property(object, key);
    quoll_release_value(key);
    return value;
}

void Ov_JsAPI_SetNamed(quoll_value_t object, const char *name, quoll_value_t value) {
    quoll_value_t key = Ov_JsAPI_String(name);
    quoll_release_value(quoll_set_property(object, key, value));
    quoll_release_value(key);
}

// Leaves an existing property alone and answers false. The read also finds inherited names, so
// these count as existing too.
bool Ov_JsAPI_DefineFunction(quoll_value_t target, const char *name,
                             quoll_external_handler_t handler) {
    quoll_value_t existing = Ov_JsAPI_GetNamed(target, name);
    bool absent = quoll_value_is_undefined(existing);
    quoll_release_value(existing);
    if (!absent) return false;
    quoll_value_t function = quoll_create_external_function(handler);
    Ov_JsAPI_SetNamed(target, name, function);
    quoll_release_value(function);
    return true;
}

// The message is cut to 99 bytes, including the text that the arguments add.
quoll_value_t Ov_JsAPI_Error_Create(quoll_error_t type, const char *format, ...) {
    char text[kErrorTextSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return quoll_create_error(type, (const uint8_t *)text);
}

quoll_value_t Ov_JsAPI_Error_OutOfMemory(const char *what) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE, "Out of memory: %s", what);
}

void Ov_JsAPI_LogAtCurrentLocation(uint32_t level, const char *text) {
    quoll_frame_location_t frame;
    // A frame can be asked for only while a context exists, hence the order of the tests. Without
    // a frame the line is logged with no source and position 0.
    if (quoll_port_get_current_context() != nullptr && quoll_get_frame_location(0, &frame)) {
        Ov_Tolvaport_ConsoleLog(level, frame.name, frame.line > 0 ? frame.line - 1 : 0,
                                frame.column > 0 ? frame.column - 1 : 0, true, text);
        return;
    }
    Ov_Tolvaport_ConsoleLog(level, nullptr, 0, 0, true, text);
}

// Writes "head: detail" into buffer, which must hold kUnhandledSize bytes.
void Ov_JsAPI_UnhandledText(quoll_value_t error, char *buffer) {
    char head[kPartSize], detail[kPartSize];
    prv_unhandled_parts(error, head, detail);
    size_t length = strnlen(head, kUnhandledSize - 1);
    memcpy(buffer, head, length);
    buffer[length] = '\0';
    // ": detail" only as far as it fits within the 128 bytes.
    if (length + 2 < kUnhandledSize - 1) {
        memcpy(buffer + length, ": ", 2);
        length += 2;
        size_t rest = strnlen(detail, kUnhandledSize - 1 - length);
        memcpy(buffer + length, detail, rest);
        buffer[length + rest] = '\0';
    }
}

void Ov_JsAPI_PrintUnhandled(quoll_value_t error) {
    // An app the launcher has ended is being stopped: the stop is not the app's error.
    if (Ovsys_ProcessMgr_IsCurrentLaunchAbandoned()) return;
    char text[kUnhandledSize];
    Ov_JsAPI_UnhandledText(error, text);
    static quoll_frame_location_t frames[kMaxTraceFrames];
    uint32_t count = quoll_get_error_backtrace(error, frames, kMaxTraceFrames);
    // An error without a recorded backtrace is logged at the place where the engine stands now.
    if (count == 0) {
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelError, text);
        return;
    }
    // Static, like frames above, because of its size; the next call overwrites it, so the trace is
    // valid only until then.
    static StackRecord record;
    prv_fill(&record, frames, count);
    Ov_Tolvaport_ConsoleTrace(2, &record.stack, true, text);
}

void Ov_JsAPI_PrintUnhandledPlain(quoll_value_t error) {
    char text[kUnhandledSize];
    Ov_JsAPI_UnhandledText(error, text);
    quoll_port_log(0, "%s\n", text);
}

void Ov_JsAPI_PrintValue(quoll_value_t value) {
    if (quoll_value_is_error(value)) {
        Ov_JsAPI_PrintUnhandledPlain(value);
        return;
    }
    char text[kPartSize];
    Ov_JsAPI_ToStringEllipsis(value, text, sizeof text, false);
    quoll_port_log(0, "%s\n", text);
}

// Prints text with the current call stack, innermost frame first. The walk ends at the first frame
// the engine does not have, or after 32.
void Ov_JsAPI_PrintStack(uint32_t level, const char *text) {
    static quoll_frame_location_t frames[kMaxTraceFrames];
    uint32_t count = 0;
    while (count < kMaxTraceFrames && quoll_get_frame_location(count, &frames[count])) count++;
    static StackRecord record;
    prv_fill(&record, frames, count);
    Ov_Tolvaport_ConsoleTrace(prv_trace_kind(level), &record.stack, true, text);
}

// The engine's print hook, also used by the plain printers above. A formatted message is cut to
// 127 bytes.
void quoll_port_log(uint32_t, const char *format, ...) {
    char text[kLogSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Ov_DebugLog_PrintText(text);
}
