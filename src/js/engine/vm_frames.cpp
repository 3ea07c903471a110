// Frame introspection: how many script frames run, and where each of them is in its source.
#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/vm.h"

namespace {

const vm_frame_ctx_t *prv_innermost(void) {
    return (const vm_frame_ctx_t *)QUOLL_CONTEXT(vm_top_context_p);
}

} // namespace

bool vm_code_find_location(const ecma_compiled_code_t *code_p, uint32_t offset, uint32_t *line_p,
                           uint32_t *column_p) {
    if (code_p->line_info_p == nullptr || code_p->line_info_count == 0) return false;
    // Entries follow the statements in the order they were parsed, so every entry is looked at.
    const sOvLineInfoEntry *chosen = nullptr;
    for (uint64_t i = 0; i < code_p->line_info_count; i++) {
        const sOvLineInfoEntry *entry = &code_p->line_info_p[i];
        if (entry->offset <= offset && (chosen == nullptr || entry->offset > chosen->offset))
            chosen = entry;
    }
    if (chosen == nullptr) chosen = &code_p->line_info_p[0];
    if (line_p != nullptr) *line_p = chosen->line;
    if (column_p != nullptr) *column_p = chosen->column;
    return true;
}

uint32_t vm_get_frame_count(void) {
    uint32_t count = 0;
    for (const vm_frame_ctx_t *f = prv_innermost(); f != nullptr; f = f->prev_context_p) count++;
    return count;
}

bool vm_get_frame_location(int32_t index, ecma_string_t **name_pp, uint32_t *line_p,
                           uint32_t *column_p) {
    if (index < 0) return false;
    const vm_frame_ctx_t *frame = prv_innermost();
    for (int32_t i = 0; frame != nullptr && i < index; i++) frame = frame->prev_context_p;
    if (frame == nullptr) return false;
    const ecma_compiled_code_t *code_p = frame->bytecode_header_p;
    uint32_t offset = (uint32_t)(frame->byte_code_p - (const uint8_t *)code_p);
    if (!vm_code_find_location(code_p, offset, line_p, column_p)) return false;
    if (name_pp != nullptr) {
        ecma_string_t *name = nullptr;
        for (const vm_frame_ctx_t *f = frame; f != nullptr && name == nullptr;
             f = f->prev_context_p)
            name = f->bytecode_header_p->resource_name_p;
        if (name == nullptr) name = ecma_get_magic_string(LIT_MAGIC_STRING__ANONYMOUS);
        ecma_ref_ecma_string(name);
        *name_pp = name;
    }
    return true;
}

bool quoll_get_frame_location(int32_t index, quoll_value_t *name_p, uint32_t *line_p,
                              uint32_t *column_p) {
    ecma_string_t *name = nullptr;
    if (!vm_get_frame_location(index, name_p != nullptr ? &name : nullptr, line_p, column_p))
        return false;
    if (name_p != nullptr) *name_p = ecma_make_string_value(name);
    return true;
}
