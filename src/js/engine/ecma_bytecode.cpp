// Compiled-code records: layout, argument header, literal table, reference counts, resource name.
#include "js/engine/ecma_bytecode.h"

#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/parser.h"
#include "js/engine/qmem_heap.h"

// Decodes one literal index and moves the cursor past it. A first byte below the limit is the
// index itself. Otherwise it becomes the high byte of a two-byte number from which delta is
// subtracted, so bytes f and s give f * 256 + s - delta. The limit and delta depend on the
// record's flag, so code_p must be the record the bytes belong to.
uint16_t ecma_compiled_code_read_literal_index(const ecma_compiled_code_t *code_p,
                                               const uint8_t **cursor_p) {
    const uint8_t *p = *cursor_p;
    uint32_t limit = CBC_SMALL_LITERAL_ENCODING_LIMIT;
    uint32_t delta = CBC_SMALL_LITERAL_ENCODING_DELTA;
    if (code_p->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING) {
        limit = CBC_FULL_LITERAL_ENCODING_LIMIT;
        delta = CBC_FULL_LITERAL_ENCODING_DELTA;
    }
    uint32_t index = *p++;
    if (index >= limit) index = ((index << 8) | *p++) - delta;
    *cursor_p = p;
    return (uint16_t)index;
}

void ecma_bytecode_ref(ecma_compiled_code_t *code_p) {
    // Stops the engine instead of letting the count wrap, which would free a record still in use.
    if (code_p->refs >= CBC_MAXIMUM_REF_COUNT) quoll_fatal(ERR_REF_COUNT_LIMIT);
    code_p->refs++;
}

void ecma_bytecode_deref(ecma_compiled_code_t *code_p) {
    // The last reference is not counted down; it falls through and destroys the record.
    if (code_p->refs > 1) {
        code_p->refs--;
        return;
    }
    if (code_p->status_flags & CBC_CODE_FLAGS_FUNCTION) {
        cbc_arguments_t args;
        ecma_compiled_code_get_arguments(code_p, &args);
        ecma_value_t *table = ecma_compiled_code_literal_table(code_p);
        // Function and regular-expression literals hold one reference each on their records;
        // a named function expression's own slot names this record and holds none.
        for (uint32_t i = args.const_literal_end; i < args.literal_end; i++) {
            // The table leaves out the registers: with register_end 4, literal 6 is table[2].
            ecma_compiled_code_t *child_p = qmem_get_pointer<ecma_compiled_code_t>(
                (qmem_cpointer_t)table[i - args.register_end]);
            // Following the record's own slot would recurse without end, as its count is still 1.
            if (child_p != nullptr && child_p != code_p) ecma_bytecode_deref(child_p);
        }
    } else {
        // A compiled regular expression keeps its pattern string right after the header.
        ecma_value_t pattern = *(ecma_value_t *)(code_p + 1);
        ecma_free_value(pattern);
    }
    // What the record points to goes first, since those pointers lie inside the block freed last.
    if (code_p->line_info_p != nullptr)
        parser_line_info_free_table(code_p->line_info_p, (size_t)code_p->line_info_size);
    if (code_p->resource_name_p != nullptr) ecma_deref_ecma_string(code_p->resource_name_p);
    // The size is stored in alignment units: with a log of 3, a stored 5 means 40 bytes.
    size_t size = (size_t)code_p->size << QMEM_ALIGNMENT_LOG;
    qmem_stats_free(QMEM_STATS_BYTE_CODE, size);
    qmem_heap_free_block(code_p, size);
}

ecma_string_t *ecma_compiled_code_get_resource_name(const ecma_compiled_code_t *code_p) {
    return code_p->resource_name_p;
}

ecma_string_t *ecma_compiled_code_set_resource_name(ecma_compiled_code_t *code_p,
                                                    const lit_utf8_byte_t *name_p,
                                                    lit_utf8_size_t length) {
    ecma_string_t *name = ecma_new_ecma_string_from_utf8(name_p, length);
    // The record keeps the new string's reference until its final deref; the returned pointer is
    // borrowed.
    code_p->resource_name_p = name;
    return name;
}
