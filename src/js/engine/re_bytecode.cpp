// Regular-expression byte code: the growing code buffer and the operand readers.
#include "js/engine/re_bytecode.h"

#include "js/engine/ecma_bytecode.h"
#include "js/engine/qmem_heap.h"

#include <cstring>

namespace {

// The finished record (header included) must fit the size field of a compiled-code record; the
// capacity grows in whole steps.
constexpr size_t RE_BYTECODE_MAX_CAPACITY =
    CBC_MAXIMUM_RECORD_SIZE / RE_BYTECODE_GROW_SIZE * RE_BYTECODE_GROW_SIZE;

// Makes room for `length` more bytes behind the write position, copying the code to a larger block
// when it no longer fits. With 254 of 256 bytes used, a u32 needs 258, so the new block has 512.
// The context changes only after the allocation succeeded, so a false return leaves the old buffer
// usable. After a true return the block may have moved: callers keep offsets, not pointers.
bool prv_reserve(re_bytecode_ctx_t *bc_p, size_t length) {
    size_t used = (size_t)(bc_p->current_p - bc_p->block_start_p);
    size_t capacity = (size_t)(bc_p->block_end_p - bc_p->block_start_p);
    if (used + length <= capacity) return true;
    size_t new_capacity = capacity + RE_BYTECODE_GROW_SIZE;
    while (new_capacity < used + length) new_capacity += RE_BYTECODE_GROW_SIZE;
    if (new_capacity > RE_BYTECODE_MAX_CAPACITY) return false;
    uint8_t *block_p = (uint8_t *)qmem_heap_alloc_block_null_on_error(new_capacity);
    if (block_p == nullptr) return false;
    if (bc_p->block_start_p != nullptr) {
        memcpy(block_p, bc_p->block_start_p, used);
        // The heap is told the size of the block it takes back, so block_end_p must always mark
        // the exact allocated end.
        qmem_heap_free_block(bc_p->block_start_p, capacity);
    }
    bc_p->block_start_p = block_p;
    bc_p->block_end_p = block_p + new_capacity;
    bc_p->current_p = block_p + used;
    return true;
}

bool prv_append(re_bytecode_ctx_t *bc_p, const void *bytes, size_t length) {
    if (!prv_reserve(bc_p, length)) return false;
    memcpy(bc_p->current_p, bytes, length);
    bc_p->current_p += length;
    return true;
}

} // namespace

bool re_append_opcode(re_bytecode_ctx_t *bc_p, re_opcode_t opcode) {
    uint8_t byte = (uint8_t)opcode;
    return prv_append(bc_p, &byte, 1);
}

bool re_append_u32(re_bytecode_ctx_t *bc_p, uint32_t value) {
    return prv_append(bc_p, &value, sizeof(value));
}

bool re_append_char(re_bytecode_ctx_t *bc_p, ecma_char_t c) {
    return prv_append(bc_p, &c, sizeof(c));
}

bool re_bytecode_insert(re_bytecode_ctx_t *bc_p, uint32_t offset, const void *bytes,
                        size_t length) {
    if (!prv_reserve(bc_p, length)) return false;
    // Taken after the reserve, which may have moved the block. The offset must not exceed the
    // current length; when equal to it, no bytes move and the insert acts as an append.
    uint8_t *at_p = bc_p->block_start_p + offset;
    // Source and target overlap whenever the tail is longer than the gap, hence memmove.
    memmove(at_p + length, at_p, (size_t)(bc_p->current_p - at_p));
    memcpy(at_p, bytes, length);
    bc_p->current_p += length;
    return true;
}

bool re_insert_opcode(re_bytecode_ctx_t *bc_p, uint32_t offset, re_opcode_t opcode) {
    uint8_t byte = (uint8_t)opcode;
    return re_bytecode_insert(bc_p, offset, &byte, 1);
}

bool re_insert_u32(re_bytecode_ctx_t *bc_p, uint32_t offset, uint32_t value) {
    return re_bytecode_insert(bc_p, offset, &value, sizeof(value));
}

void re_bytecode_shrink(re_bytecode_ctx_t *bc_p) {
    size_t used = (size_t)(bc_p->current_p - bc_p->block_start_p);
    size_t capacity = (size_t)(bc_p->block_end_p - bc_p->block_start_p);
    size_t fitted = qmem_align(used);
    // Nothing to do when the block already fits or the buffer is empty.
    if (fitted == capacity || fitted == 0) return;
    uint8_t *block_p = (uint8_t *)qmem_heap_alloc_block_null_on_error(fitted);
    if (block_p == nullptr) return;
    memcpy(block_p, bc_p->block_start_p, used);
    // Clears the up to one heap unit of padding, so that the record holds no leftover heap bytes.
    memset(block_p + used, 0, fitted - used);
    qmem_heap_free_block(bc_p->block_start_p, capacity);
    bc_p->block_start_p = block_p;
    bc_p->block_end_p = block_p + fitted;
    bc_p->current_p = block_p + used;
}

uint32_t re_bytecode_length(const re_bytecode_ctx_t *bc_p) {
    return (uint32_t)(bc_p->current_p - bc_p->block_start_p);
}

void re_bytecode_free(re_bytecode_ctx_t *bc_p) {
    if (bc_p->block_start_p != nullptr)
        qmem_heap_free_block(bc_p->block_start_p,
                             (size_t)(bc_p->block_end_p - bc_p->block_start_p));
    // Leaves an empty context, which may be freed again or appended to.
    bc_p->block_start_p = bc_p->block_end_p = bc_p->current_p = nullptr;
}
