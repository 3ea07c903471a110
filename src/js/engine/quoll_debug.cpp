// Frame introspection of the public interface: resource names of scripts, the source position of
// every running frame, and the frames an error object recorded when it was made.
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/quoll.h"
#include "js/engine/vm.h"

#include <cstring>

namespace {

const vm_frame_ctx_t *prv_top_frame() {
    return (const vm_frame_ctx_t *)QUOLL_CONTEXT(vm_top_context_p);
}

// Copies the string's UTF-8 text, cut to size - 1 bytes, NUL-terminated.
void prv_copy_name(const ecma_string_t *name, char *out, size_t size) {
    out[0] = '\0';
    if (name == nullptr || size == 0) return;
    lit_utf8_size_t length = ecma_string_get_utf8_size(name);
    if (length < size) {
        lit_utf8_size_t n = ecma_string_copy_to_utf8_buffer(name, (lit_utf8_byte_t *)out, length);
        out[n] = '\0';
        return;
    }
    lit_utf8_byte_t *whole = (lit_utf8_byte_t *)qmem_heap_alloc_block_null_on_error(length);
    if (whole == nullptr) return;
    ecma_string_copy_to_utf8_buffer(name, whole, length);
    memcpy(out, whole, size - 1);
    out[size - 1] = '\0';
    qmem_heap_free_block(whole, length);
}

// Reads "name:line:column" from the end of one backtrace line (the name may hold colons).
bool prv_parse_frame(const char *text, size_t length, quoll_frame_location_t *out) {
    size_t at = length;
    uint32_t numbers[2] = {0, 0};
    for (int k = 1; k >= 0; k--) {
        size_t end = at;
        while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') at--;
        if (at == end || at == 0 || text[at - 1] != ':') return false;
        uint32_t value = 0;
        for (size_t i = at; i < end; i++) value = value * 10u + (uint32_t)(text[i] - '0');
        numbers[k] = value;
        at--;
    }
    size_t name_length = at < sizeof out->name ? at : sizeof out->name - 1;
    memcpy(out->name, text, name_length);
    out->name[name_length] = '\0';
    out->line = numbers[0];
    out->column = numbers[1];
    return true;
}

} // namespace

bool quoll_set_resource_name(const quoll_value_t func_val, const uint8_t *name_p, size_t size) {
    if (!ecma_is_value_object(func_val) || name_p == nullptr) return false;
    ecma_object_t *func = ecma_get_object_from_value(func_val);
    if (ecma_get_object_type(func) != ECMA_OBJECT_TYPE_FUNCTION || ecma_get_object_is_builtin(func))
        return false;
    return ecma_op_function_set_resource_name(func, name_p, (uint32_t)size) != nullptr;
}

uint32_t quoll_get_frame_count(void) {
    return vm_get_frame_count();
}

bool quoll_get_frame_location(uint32_t depth, quoll_frame_location_t *out_p) {
    if (out_p == nullptr) return false;
    const vm_frame_ctx_t *f = prv_top_frame();
    for (uint32_t i = 0; f != nullptr && i < depth; i++) f = f->prev_context_p;
    if (f == nullptr) return false;
    vm_frame_get_location(f, &out_p->line, &out_p->column);
    prv_copy_name(f->bytecode_header_p->resource_name_p, out_p->name, sizeof out_p->name);
    return true;
}

uint32_t quoll_get_error_backtrace(const quoll_value_t error_val, quoll_frame_location_t *frames_p,
                                   uint32_t max_frames) {
    ecma_value_t value = error_val;
    if (quoll_value_is_error(error_val)) value = quoll_get_value_from_error(error_val, false);
    uint32_t count = 0;
    if (ecma_is_value_object(value)) {
        ecma_value_t text = ecma_error_backtrace_to_text(ecma_get_object_from_value(value));
        if (ecma_is_value_string(text)) {
            ecma_string_t *str = ecma_get_string_from_value(text);
            lit_utf8_size_t size = ecma_string_get_utf8_size(str);
            char *buf = (char *)qmem_heap_alloc_block_null_on_error(size + 1);
            if (buf != nullptr) {
                lit_utf8_size_t n =
                    ecma_string_copy_to_utf8_buffer(str, (lit_utf8_byte_t *)buf, size);
                buf[n] = '\0';
                // One "  at name:line:column" line per frame, joined by line feeds.
                const char *line = buf;
                while (*line != '\0' && count < max_frames) {
                    const char *end = strchr(line, '\n');
                    size_t length = end ? (size_t)(end - line) : strlen(line);
                    if (length > 5 && memcmp(line, "  at ", 5) == 0 &&
                        prv_parse_frame(line + 5, length - 5, &frames_p[count]))
                        count++;
                    if (end == nullptr) break;
                    line = end + 1;
                }
                qmem_heap_free_block(buf, size + 1);
            }
        }
        ecma_free_value(text);
    }
    if (value != error_val) quoll_release_value(value);
    return count;
}

quoll_value_t quoll_delete_property(const quoll_value_t obj_val,
                                    const quoll_value_t prop_name_val) {
    if (!ecma_is_value_object(obj_val) || !ecma_is_value_string(prop_name_val)) {
        ecma_raise_type_error("wrong type of argument");
        return ecma_create_error_reference_from_context();
    }
    ecma_value_t result = ecma_op_object_delete(ecma_get_object_from_value(obj_val),
                                                ecma_get_string_from_value(prop_name_val), false);
    if (ecma_is_value_error(result)) return ecma_create_error_reference_from_context();
    return result;
}
