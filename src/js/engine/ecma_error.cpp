// Standard error objects and raising exceptions into the context.
#include "js/engine/ecma_error.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/vm.h"

#include <cstdio>
#include <cstring>

namespace {

// The backtrace record: a header, then one entry per active frame.
struct ecma_backtrace_header_t {
    uint16_t size; // in 8-byte units
    uint8_t frame_count;
    // Pads the header to 8 bytes, so the entries that follow it start on an 8-byte boundary.
    uint8_t unused[5];
};
// One recorded frame. The entries lie innermost frame first, directly behind the header.
struct ecma_backtrace_entry_t {
    ecma_string_t *name_p; // one reference
    uint16_t line;
    uint16_t column;
    uint32_t unused;
};
// Entries of 16 bytes keep the record a multiple of 8, so the size in units converts back to the
// exact allocation size.
static_assert(sizeof(ecma_backtrace_entry_t) == 16, "backtrace entry layout");
// Frames recorded in a backtrace at most (the rest are left out).
constexpr uint32_t ECMA_BACKTRACE_MAX_FRAMES = 32;

// The returned name is borrowed: a caller that stores it must take a reference first.
ecma_string_t *prv_frame_name(const vm_frame_ctx_t *frame) {
    ecma_string_t *name = frame->bytecode_header_p->resource_name_p;
    return name != nullptr ? name : ecma_get_magic_string(LIT_MAGIC_STRING__ANONYMOUS);
}

// Stores the value word as it is, so the property takes over the caller's reference. The property
// is created without a lookup, which suits the newly made objects passed here.
void prv_define_value(ecma_object_t *obj, lit_magic_string_id_t id, ecma_value_t value) {
    ecma_value_t *slot = ecma_create_named_data_property(
        obj, ecma_get_magic_string(id), ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
    *slot = value;
}

// Location properties and the backtrace of the frames running when the error is made.
void prv_attach_location(ecma_object_t *obj) {
    const vm_frame_ctx_t *top = (const vm_frame_ctx_t *)QUOLL_CONTEXT(vm_top_context_p);
    // An error made while no frame is running gets neither location properties nor a backtrace.
    if (top == nullptr) return;
    uint32_t line, column;
    vm_frame_get_location(top, &line, &column);
    prv_define_value(obj, LIT_MAGIC_STRING_lineNumber, ecma_make_uint32_value(line));
    prv_define_value(obj, LIT_MAGIC_STRING_columnNumber, ecma_make_uint32_value(column));
    ecma_string_t *name = prv_frame_name(top);
    ecma_ref_ecma_string(name);
    prv_define_value(obj, LIT_MAGIC_STRING_fileName, ecma_make_string_value(name));

    uint32_t count = 0;
    // The first walk only counts, since the record is allocated in one piece. With 40 active
    // frames the count stops at 32 and the outermost 8 are left out.
    for (const vm_frame_ctx_t *f = top; f != nullptr && count < ECMA_BACKTRACE_MAX_FRAMES;
         f = f->prev_context_p)
        count++;
    // Three frames need 8 + 3 * 16 = 56 bytes, stored as size 7; the maximum of 32 frames gives
    // 520 bytes, size 65.
    size_t size = sizeof(ecma_backtrace_header_t) + count * sizeof(ecma_backtrace_entry_t);
    ecma_backtrace_header_t *record = (ecma_backtrace_header_t *)qmem_heap_alloc_block(size);
    memset(record, 0, size);
    record->size = (uint16_t)(size / 8);
    record->frame_count = (uint8_t)count;
    ecma_backtrace_entry_t *entries = (ecma_backtrace_entry_t *)(record + 1);
    uint32_t i = 0;
    // The count bounds this second walk over the same chain, so it needs no null test.
    for (const vm_frame_ctx_t *f = top; i < count; f = f->prev_context_p, i++) {
        vm_frame_get_location(f, &line, &column);
        entries[i].name_p = prv_frame_name(f);
        // Each entry holds its own reference, which keeps the name valid after the frame and its
        // compiled code are gone.
        ecma_ref_ecma_string(entries[i].name_p);
        entries[i].line = (uint16_t)line;
        entries[i].column = (uint16_t)column;
    }
    // The record is held as its compressed pointer in an integer word, which no release of
    // property values touches; the collector frees it through ecma_error_free_backtrace.
    ecma_value_t *slot = ecma_create_named_data_property(
        obj, ecma_get_magic_string(LIT_INTERNAL_MAGIC_STRING_ERROR_BACKTRACE), 0, nullptr);
    *slot = ecma_make_integer_value(qmem_compress_pointer(record));
}

// Maps by distance from the common error, so the prototype ids must follow the same order as the
// error kinds, without gaps. QUOLL_ERROR_NONE has no prototype and must not be passed.
ecma_builtin_id_t prv_prototype_of(quoll_error_t kind) {
    return (ecma_builtin_id_t)(ECMA_BUILTIN_ID_ERROR_PROTOTYPE + (kind - QUOLL_ERROR_COMMON));
}

} // namespace

// Builds the object first and attaches the location last, so the recorded position is that of the
// frames running at this call. The caller receives the object's reference.
ecma_object_t *ecma_new_standard_error(quoll_error_t kind) {
    ecma_object_t *proto = ecma_builtin_get(prv_prototype_of(kind));
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    // Drops the reference obtained from ecma_builtin_get, once the new object has been created
    // with this prototype.
    ecma_deref_object(proto);
    ecma_class_object_t *cls = (ecma_class_object_t *)obj;
    cls->class_id = LIT_MAGIC_STRING_Error;
    cls->extra_info = 0;
    cls->value = ECMA_VALUE_UNDEFINED;
    prv_attach_location(obj);
    return obj;
}

// The message must not be null. The property takes its own reference, so the caller still has to
// release the one it holds.
ecma_object_t *ecma_new_standard_error_with_message(quoll_error_t kind, ecma_string_t *message_p) {
    ecma_object_t *obj = ecma_new_standard_error(kind);
    ecma_value_t *value_p =
        ecma_create_named_data_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_message),
                                        ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
    ecma_ref_ecma_string(message_p);
    *value_p = ecma_make_string_value(message_p);
    return obj;
}

// Looks only at the direct prototype and compares it with the built-in one of each kind. An object
// whose prototype is a script-made object derived from a built-in error prototype therefore gives
// QUOLL_ERROR_NONE.
quoll_error_t ecma_get_error_type(ecma_object_t *obj) {
    ecma_object_t *proto = ecma_get_object_prototype(obj);
    if (proto == nullptr) return QUOLL_ERROR_NONE;
    for (uint32_t kind = QUOLL_ERROR_COMMON; kind <= QUOLL_ERROR_URI; kind++) {
        if (ecma_builtin_is(proto, prv_prototype_of((quoll_error_t)kind)))
            return (quoll_error_t)kind;
    }
    return QUOLL_ERROR_NONE;
}

// Takes over the caller's reference to the value. The former error_value is overwritten without a
// release, so a pending error has to be taken or freed beforehand. The constant result lets a
// caller raise and return in one statement.
ecma_value_t ecma_raise_value(ecma_value_t value, bool is_exception) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ctx->error_value = value;
    // Both branches write the flag, so the state left by an earlier raise does not carry over to
    // this value.
    if (is_exception)
        ctx->status_flags |= ECMA_STATUS_EXCEPTION;
    else
        ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
    return ECMA_VALUE_ERROR;
}

ecma_value_t ecma_raise_standard_error(quoll_error_t kind, const char *message) {
    ecma_object_t *obj;
    // A null or empty message leaves the object without a message property of its own.
    if (message == nullptr || message[0] == '\0') {
        obj = ecma_new_standard_error(kind);
    } else {
        ecma_string_t *msg = ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)message,
                                                            (lit_utf8_size_t)strlen(message));
        obj = ecma_new_standard_error_with_message(kind, msg);
        // The error object holds its own reference by now, so the one from creating the string is
        // dropped.
        ecma_deref_ecma_string(msg);
    }
    return ecma_raise_value(ecma_make_object_value(obj), true);
}

ecma_value_t ecma_raise_type_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_TYPE, message);
}

ecma_value_t ecma_raise_range_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_RANGE, message);
}

ecma_value_t ecma_raise_reference_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_REFERENCE, message);
}

ecma_value_t ecma_raise_syntax_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_SYNTAX, message);
}

ecma_value_t ecma_raise_uri_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_URI, message);
}

// Releases the pending value and resets the state to undefined with no exception flag, so a
// repeated call finds nothing left to release.
void ecma_free_pending_error(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ecma_free_value(ctx->error_value);
    ctx->error_value = ECMA_VALUE_UNDEFINED;
    ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
}

void ecma_error_free_backtrace(ecma_value_t *slot_p) {
    // The slot holds an integer only while it owns a record. It becomes undefined at the end, so a
    // second call returns here instead of freeing the record twice.
    if (!ecma_is_value_integer_number(*slot_p)) return;
    ecma_backtrace_header_t *record = qmem_get_pointer<ecma_backtrace_header_t>(
        (qmem_cpointer_t)ecma_get_integer_from_value(*slot_p));
    if (record != nullptr) {
        ecma_backtrace_entry_t *entries = (ecma_backtrace_entry_t *)(record + 1);
        // The names are released while the record is still allocated, because the entries lie
        // inside it.
        for (uint32_t i = 0; i < record->frame_count; i++)
            ecma_deref_ecma_string(entries[i].name_p);
        // The heap needs the size the block was allocated with: size 7 gives back the 56 bytes of
        // a three-frame record.
        qmem_heap_free_block(record, (size_t)record->size * 8);
    }
    *slot_p = ECMA_VALUE_UNDEFINED;
}

// Formats the record without changing it, one line per frame, innermost first, such as "  at
// a.js:3:7". The result is a string value for the caller, or undefined when the object has no
// backtrace.
ecma_value_t ecma_error_backtrace_to_text(ecma_object_t *obj) {
    ecma_value_t *slot = ecma_get_named_data_property(
        obj, ecma_get_magic_string(LIT_INTERNAL_MAGIC_STRING_ERROR_BACKTRACE));
    if (slot == nullptr || !ecma_is_value_integer_number(*slot)) return ECMA_VALUE_UNDEFINED;
    ecma_backtrace_header_t *record = qmem_get_pointer<ecma_backtrace_header_t>(
        (qmem_cpointer_t)ecma_get_integer_from_value(*slot));
    ecma_backtrace_entry_t *entries = (ecma_backtrace_entry_t *)(record + 1);
    ecma_string_t *text = ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
    for (uint32_t i = 0; i < record->frame_count; i++) {
        // The line break goes before every entry but the first, so the text does not end with one.
        // The two numbers agree because the appended text is ASCII, one byte per character.
        if (i > 0) text = ecma_append_chars_to_string(text, (const lit_utf8_byte_t *)"\n", 1, 1);
        text = ecma_append_chars_to_string(text, (const lit_utf8_byte_t *)"  at ", 5, 5);
        text = ecma_concat_ecma_strings(text, entries[i].name_p);
        // Line and column are 16-bit, so the longest text is ":65535:65535", 12 characters, well
        // within the buffer.
        char buf[32];
        int n = snprintf(buf, sizeof(buf), ":%u:%u", (unsigned)entries[i].line,
                         (unsigned)entries[i].column);
        text = ecma_append_chars_to_string(text, (const lit_utf8_byte_t *)buf, (lit_utf8_size_t)n,
                                           (lit_utf8_size_t)n);
    }
    return ecma_make_string_value(text);
}
