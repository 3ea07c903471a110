// Stands in for the regular-expression compiler: a record holding the pattern, with no program.
#include "js/engine/re_compiler.h"

#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"

#include <cstring>

namespace {

// The program is a single end-of-code byte; the record is padded to 8 bytes.
constexpr size_t RE_STANDIN_RECORD_SIZE = sizeof(re_compiled_code_t) + 8;

} // namespace

ecma_value_t re_compile_bytecode(const re_compiled_code_t **out_p, ecma_string_t *pattern_p,
                                 uint16_t flags) {
    re_compiled_code_t *code_p =
        (re_compiled_code_t *)qmem_heap_alloc_block(RE_STANDIN_RECORD_SIZE);
    memset(code_p, 0, RE_STANDIN_RECORD_SIZE);
    code_p->header.size = (uint16_t)(RE_STANDIN_RECORD_SIZE >> QMEM_ALIGNMENT_LOG);
    code_p->header.refs = 1;
    code_p->header.status_flags = flags;
    ecma_ref_ecma_string(pattern_p);
    code_p->pattern = ecma_make_string_value(pattern_p);
    code_p->captures_count = 2;
    qmem_stats_allocate_byte_code_bytes(RE_STANDIN_RECORD_SIZE);
    *out_p = code_p;
    return ECMA_VALUE_EMPTY;
}
