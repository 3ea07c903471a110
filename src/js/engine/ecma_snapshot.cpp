// Byte-code snapshots: a script's compiled-code records, their line tables and the top record's
// resource name in one flat buffer with its literal area, and loading them back. A snapshot is
// outside input (a cache file): loading checks every offset, length and value it reads, walks
// the byte code of every record before any of it can run, and a checksum in the header padding
// catches damaged files.
#include "js/engine/cbc_opcode.h"
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/ecma_literal_storage.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_string.h"
#include "js/engine/parser.h"
#include "js/engine/parser_internal.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/quoll.h"
#include "js/engine/re_compiler.h"
#include "js/engine/vm.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x4C4C4F51u; // "QOLL"
constexpr uint32_t kVersion = 19;
constexpr size_t kHeaderSize = 28;
constexpr size_t kFirstRecord = 32;
constexpr size_t kChecksumAt = 28;
constexpr uint32_t kFlagRegExp = 1u, kFlagClass = 2u;
constexpr uint32_t kGenStatic = 1u, kGenStrict = 2u;
constexpr uint32_t kExecCopy = 1u, kExecAllowStatic = 2u;
constexpr uint16_t kLoadedFromSnapshot = 0x0100;
constexpr size_t kMaxSnapshot = 0x80000000u;
// Records nest at most this deep when loaded (each sub-function lies after its parent).
constexpr uint32_t kMaxDepth = 256;

struct Writer {
    uint8_t *buf;
    size_t size;
    size_t off;
    uint32_t flags;
    const char *error; // RangeError text, or null
};

size_t prv_align8(size_t n) {
    return (n + 7u) & ~(size_t)7u;
}

uint32_t prv_checksum(const uint8_t *data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++) {
        if (i >= kChecksumAt && i < kChecksumAt + 4) continue;
        hash = (hash ^ data[i]) * 16777619u;
    }
    return hash;
}

bool prv_room(Writer *w, size_t n) {
    if (w->off + n > w->size) {
        if (!w->error) w->error = "Snapshot buffer too small.";
        return false;
    }
    return true;
}

// Adds a record and its sub-records; answers the record's offset minus the header size.
uint32_t prv_add(Writer *w, const ecma_compiled_code_t *code) {
    if (w->error) return 0;
    if (w->off >= kMaxSnapshot) {
        w->error = "Maximum snapshot size reached.";
        return 0;
    }
    size_t start = w->off;
    if (code->status_flags & CBC_CODE_FLAGS_CLASS_CONSTRUCTOR) w->flags |= kFlagClass;
    if (!(code->status_flags & CBC_CODE_FLAGS_FUNCTION)) {
        const re_compiled_code_t *re = (const re_compiled_code_t *)code;
        ecma_string_t *pattern = ecma_get_string_from_value(re->pattern);
        lit_utf8_size_t length = ecma_string_get_utf8_size(pattern);
        if (!prv_room(w, sizeof(ecma_compiled_code_t) + length)) return 0;
        ecma_compiled_code_t *copy = (ecma_compiled_code_t *)(w->buf + start);
        memset(copy, 0, sizeof *copy);
        ecma_string_copy_to_utf8_buffer(pattern, w->buf + start + sizeof *copy, length);
        copy->size = (uint16_t)((length + 47u) / 8u);
        copy->refs = (uint16_t)length;
        copy->status_flags = code->status_flags;
        w->flags |= kFlagRegExp;
        w->off = prv_align8(start + sizeof *copy + length);
        return (uint32_t)(start - kHeaderSize);
    }
    size_t record = (size_t)code->size << 3;
    if (!prv_room(w, record)) return 0;
    memcpy(w->buf + start, code, record);
    w->off += record;
    ecma_compiled_code_t *copy = (ecma_compiled_code_t *)(w->buf + start);
    copy->refs = 1;
    uint64_t table_size = 0;
    if (code->line_info_count != 0) {
        table_size = prv_align8(code->line_info_count * sizeof(sOvLineInfoEntry));
        if (w->off + table_size > w->size) {
            w->error = "Maximum snapshot size reached.";
            return 0;
        }
        memset(w->buf + w->off, 0, table_size);
        memcpy(w->buf + w->off, code->line_info_p,
               code->line_info_count * sizeof(sOvLineInfoEntry));
        copy->line_info_p = (sOvLineInfoEntry *)(uintptr_t)w->off;
        w->off += table_size;
    } else {
        copy->line_info_p = nullptr;
    }
    copy->line_info_size = table_size;
    copy->resource_name_p = nullptr;
    if (code->resource_name_p != nullptr) {
        lit_utf8_size_t length = ecma_string_get_utf8_size(code->resource_name_p);
        if (!prv_room(w, length + 1)) return 0;
        ecma_string_copy_to_utf8_buffer(code->resource_name_p, w->buf + w->off, length);
        w->buf[w->off + length] = 0;
        copy->resource_name_p = (ecma_string_t *)(uintptr_t)w->off;
        w->off += length + 1;
    }
    size_t end = prv_align8(w->off);
    if (end > w->size) {
        w->error = "Snapshot buffer too small.";
        return 0;
    }
    memset(w->buf + w->off, 0, end - w->off);
    w->off = end;

    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(code, &args);
    const ecma_value_t *table = ecma_compiled_code_literal_table(code);
    uint32_t self = (uint32_t)(start - kHeaderSize);
    for (uint32_t i = args.const_literal_end; i < args.literal_end; i++) {
        uint32_t slot = i - args.register_end;
        const ecma_compiled_code_t *child =
            qmem_get_pointer<const ecma_compiled_code_t>((qmem_cpointer_t)table[slot]);
        uint32_t distance = 0;
        if (child != nullptr && child != code) distance = prv_add(w, child) - self;
        // The copy may not be addressed through a pointer kept across the recursion: the
        // buffer does not move, but re-derive it for clarity.
        ecma_value_t *copy_table =
            ecma_compiled_code_literal_table((ecma_compiled_code_t *)(w->buf + start));
        copy_table[slot] = distance;
    }
    return self;
}

ecma_value_t prv_map(const lit_mem_to_snapshot_id_map_entry_t *map, uint32_t count,
                     ecma_value_t value) {
    for (uint32_t i = 0; i < count; i++)
        if (map[i].literal_id == value) return map[i].literal_offset;
    return value;
}

// The length of the trailing data of a record in a generated buffer.
size_t prv_record_span(const ecma_compiled_code_t *r, const uint8_t *base) {
    size_t span = (size_t)r->size << 3;
    if (!(r->status_flags & CBC_CODE_FLAGS_FUNCTION)) return span;
    if (r->line_info_count != 0) span += (size_t)r->line_info_size;
    if (r->resource_name_p != nullptr)
        span += strlen((const char *)base + (uintptr_t)r->resource_name_p) + 1;
    return prv_align8(span);
}

void prv_replace_literals(uint8_t *base, size_t from, size_t to,
                          const lit_mem_to_snapshot_id_map_entry_t *map, uint32_t count) {
    size_t at = from;
    while (at < to) {
        ecma_compiled_code_t *r = (ecma_compiled_code_t *)(base + at);
        if (r->status_flags & CBC_CODE_FLAGS_FUNCTION) {
            cbc_arguments_t args;
            ecma_compiled_code_get_arguments(r, &args);
            ecma_value_t *table = ecma_compiled_code_literal_table(r);
            for (uint32_t i = 0; i < (uint32_t)(args.const_literal_end - args.register_end); i++)
                table[i] = prv_map(map, count, table[i]);
            if ((r->status_flags & CBC_CODE_FLAGS_ARGUMENTS_NEEDED) &&
                !(r->status_flags & CBC_CODE_FLAGS_STRICT_MODE)) {
                ecma_value_t *names =
                    (ecma_value_t *)((uint8_t *)r + ((size_t)r->size << 3)) - args.argument_end;
                for (uint32_t i = 0; i < args.argument_end; i++)
                    names[i] = prv_map(map, count, names[i]);
            }
        }
        at += prv_record_span(r, base);
    }
}

ecma_value_t prv_error(quoll_error_t kind, const char *text) {
    ecma_raise_standard_error(kind, text);
    return ecma_create_error_reference_from_context();
}

// ---- loading

struct Reader {
    const uint8_t *base;
    size_t size;
    size_t first; // first function offset
    size_t literals;
};

uint16_t prv_u16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

uint32_t prv_u32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// A constant of a record: a literal offset into the area, an integer or a simple value.
bool prv_resolve(const Reader *rd, ecma_value_t *slot) {
    ecma_value_t v = *slot;
    if ((v & ECMA_VALUE_TYPE_MASK) == ECMA_SNAPSHOT_LITERAL_TAG) {
        size_t at = rd->literals + (v >> ECMA_SNAPSHOT_LITERAL_SHIFT);
        if (v & ECMA_SNAPSHOT_LITERAL_IS_NUMBER) {
            if (at + sizeof(double) > rd->size) return false;
        } else {
            if (at + 2 > rd->size) return false;
            uint16_t length = prv_u16(rd->base + at);
            if (at + 2 + length > rd->size ||
                !quoll_is_valid_cesu8_string(rd->base + at + 2, length))
                return false;
        }
        *slot = ecma_snapshot_get_literal(rd->base + rd->literals, v);
        return true;
    }
    if (ecma_is_value_integer_number(v)) return true;
    return v == ECMA_VALUE_UNDEFINED || v == ECMA_VALUE_NULL || v == ECMA_VALUE_TRUE ||
           v == ECMA_VALUE_FALSE || v == ECMA_VALUE_EMPTY;
}

// A literal-index operand read inside [*p, end); false when the operand is cut off.
bool prv_read_index(bool full, const uint8_t **p, const uint8_t *end, uint32_t *index) {
    if (*p >= end) return false;
    uint32_t limit = full ? CBC_FULL_LITERAL_ENCODING_LIMIT : CBC_SMALL_LITERAL_ENCODING_LIMIT;
    uint32_t delta = full ? CBC_FULL_LITERAL_ENCODING_DELTA : CBC_SMALL_LITERAL_ENCODING_DELTA;
    uint32_t value = *(*p)++;
    if (value >= limit) {
        if (*p >= end) return false;
        value = ((value << 8) | *(*p)++) - delta;
    }
    *index = value & 0xFFFFu;
    return true;
}

// Instructions after which execution never falls through to the next byte.
bool prv_ends_flow(uint16_t opcode, bool ext) {
    if (ext) return opcode == CBC_EXT_CONSTRUCTOR_RETURN;
    return (opcode >= CBC_RETURN && opcode <= CBC_RETURN_WITH_LITERAL) || opcode == CBC_THROW ||
           (opcode >= CBC_JUMP_FORWARD && opcode < CBC_JUMP_FORWARD + 3) ||
           (opcode >= CBC_JUMP_BACKWARD && opcode < CBC_JUMP_BACKWARD + 3);
}

// Walks the byte code of a loaded record (offsets from the record's start) before it can run:
// every opcode is one the interpreter knows, every operand lies inside the code, every literal
// index inside the literal table (identifier operands among the registers and identifiers),
// every branch lands on an instruction of the same code, and the code cannot run off its end.
// A jump to an absolute address is never part of a stored record.
bool prv_verify_byte_code(const ecma_compiled_code_t *code, const cbc_arguments_t &args,
                          size_t code_end) {
    const uint8_t *record = (const uint8_t *)code;
    const uint8_t *start = ecma_compiled_code_byte_code(code);
    const uint8_t *end = record + code_end;
    if (start >= end) return false;
    const bool full = (code->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING) != 0;
    std::vector<bool> starts((size_t)(end - record), false);
    std::vector<size_t> targets;
    const uint8_t *p = start;
    bool falls_through = true;
    while (p < end) {
        // Zero bytes behind an instruction that ends the flow are the record's padding.
        if (!falls_through) {
            const uint8_t *q = p;
            while (q < end && *q == 0) q++;
            if (q == end) break;
        }
        const uint8_t *instr = p;
        starts[(size_t)(instr - record)] = true;
        bool ext = *p == CBC_EXT_OPCODE;
        if (ext && ++p >= end) return false;
        uint16_t opcode = *p++;
        if (ext ? (opcode >= CBC_EXT_OPCODE_COUNT || opcode == CBC_EXT_END)
                : (opcode >= CBC_OPCODE_COUNT || opcode == CBC_END ||
                   opcode == CBC_SET_BYTECODE_PTR))
            return false;
        uint8_t flags = ext ? cbc_ext_flags[opcode] : cbc_flags[opcode];
        uint32_t index = 0;
        if (!ext && (opcode == CBC_INITIALIZE_VARS || opcode == CBC_INITIALIZE_VAR ||
                     opcode == CBC_DEFINE_VARS)) {
            // The declaration prologue: names are registers or identifiers, values any literal.
            uint32_t first = 0, last = 0;
            if (!prv_read_index(full, &p, end, &first)) return false;
            last = first;
            if (opcode == CBC_INITIALIZE_VARS && !prv_read_index(full, &p, end, &last))
                return false;
            if (first > last || last >= args.ident_end) return false;
            if (opcode != CBC_DEFINE_VARS) {
                for (uint32_t i = first; i <= last; i++)
                    if (!prv_read_index(full, &p, end, &index) || index >= args.literal_end)
                        return false;
            }
        } else {
            uint32_t literals = cbc_literal_operand_count(flags);
            for (uint32_t i = 0; i < literals; i++)
                if (!prv_read_index(full, &p, end, &index) || index >= args.literal_end)
                    return false;
            if (flags & CBC_HAS_BYTE_ARG) {
                if (p >= end) return false;
                p++;
            }
            if (flags & CBC_HAS_BRANCH_ARG) {
                uint32_t length = cbc_branch_offset_length(opcode);
                if (length == 0 || (size_t)(end - p) < length) return false;
                size_t offset = 0;
                for (uint32_t i = 0; i < length; i++) offset = (offset << 8) | *p++;
                size_t here = (size_t)(instr - record);
                size_t first = (size_t)(start - record);
                if (cbc_branch_is_forward(flags) ? offset > code_end - here
                                                 : offset > here || here - offset < first)
                    return false;
                targets.push_back(cbc_branch_is_forward(flags) ? here + offset : here - offset);
            }
        }
        falls_through = !prv_ends_flow(opcode, ext);
    }
    if (falls_through) return false;
    for (size_t target : targets)
        if (target >= starts.size() || !starts[target]) return false;
    return true;
}

ecma_compiled_code_t *prv_load(const Reader *rd, size_t at, uint32_t depth);

ecma_compiled_code_t *prv_load_regexp(const Reader *rd, size_t at, const ecma_compiled_code_t *h) {
    size_t length = h->refs;
    if (sizeof *h + length > ((size_t)h->size << 3)) return nullptr;
    const uint8_t *text = rd->base + at + sizeof *h;
    if (!quoll_is_valid_utf8_string(text, length)) return nullptr;
    ecma_string_t *pattern = ecma_new_ecma_string_from_utf8(text, (lit_utf8_size_t)length);
    const re_compiled_code_t *re = nullptr;
    ecma_value_t status = re_compile_bytecode(&re, pattern, h->status_flags);
    ecma_deref_ecma_string(pattern);
    if (ecma_is_value_error(status)) {
        ecma_free_pending_error();
        return nullptr;
    }
    return (ecma_compiled_code_t *)re;
}

ecma_compiled_code_t *prv_load(const Reader *rd, size_t at, uint32_t depth) {
    if (depth > kMaxDepth || at < rd->first || ((at - rd->first) & 7u) != 0 ||
        at + sizeof(ecma_compiled_code_t) > rd->literals)
        return nullptr;
    ecma_compiled_code_t header;
    memcpy(&header, rd->base + at, sizeof header);
    size_t record = (size_t)header.size << 3;
    if (record < sizeof header || at + record > rd->literals) return nullptr;
    if (!(header.status_flags & CBC_CODE_FLAGS_FUNCTION)) return prv_load_regexp(rd, at, &header);
    if (header.status_flags & CBC_CODE_FLAGS_STATIC_FUNCTION) return nullptr;

    size_t head = (header.status_flags & CBC_CODE_FLAGS_UINT16_ARGUMENTS)
                      ? sizeof(cbc_uint16_arguments_t)
                      : sizeof(cbc_uint8_arguments_t);
    if (record < head) return nullptr;
    // The argument header is read from an aligned copy: records inside a cache buffer need not
    // be aligned for the header's 8-byte fields.
    union {
        cbc_uint8_arguments_t narrow;
        cbc_uint16_arguments_t wide;
    } aligned;
    memcpy(&aligned, rd->base + at, head);
    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(&aligned.narrow.header, &args);
    if (args.argument_end > args.register_end || args.register_end > args.ident_end ||
        args.ident_end > args.const_literal_end || args.const_literal_end > args.literal_end)
        return nullptr;
    size_t literal_bytes = (size_t)(args.literal_end - args.register_end) * sizeof(ecma_value_t);
    bool has_names = (header.status_flags & CBC_CODE_FLAGS_ARGUMENTS_NEEDED) &&
                     !(header.status_flags & CBC_CODE_FLAGS_STRICT_MODE);
    size_t name_bytes = has_names ? (size_t)args.argument_end * sizeof(ecma_value_t) : 0;
    if (head + literal_bytes + name_bytes > record) return nullptr;
    // Line table and resource name, both checked inside the buffer.
    uint64_t count = header.line_info_count;
    size_t table_at = (size_t)(uintptr_t)header.line_info_p;
    if (count != 0 && (count > 0xFFFFu || table_at < rd->first || table_at > rd->size ||
                       count * sizeof(sOvLineInfoEntry) > rd->size - table_at))
        return nullptr;
    size_t name_at = (size_t)(uintptr_t)header.resource_name_p;
    size_t name_length = 0;
    if (name_at != 0) {
        if (name_at < rd->first || name_at >= rd->size) return nullptr;
        const void *nul = memchr(rd->base + name_at, 0, rd->size - name_at);
        if (nul == nullptr) return nullptr;
        name_length = (size_t)((const uint8_t *)nul - (rd->base + name_at));
        if (!quoll_is_valid_utf8_string(rd->base + name_at, name_length)) return nullptr;
    }

    ecma_compiled_code_t *code = (ecma_compiled_code_t *)qmem_heap_alloc_block(record);
    qmem_stats_allocate(QMEM_STATS_BYTE_CODE, record);
    memcpy(code, rd->base + at, record);
    code->refs = 1;
    code->status_flags |= kLoadedFromSnapshot;
    code->line_info_p = nullptr;
    code->line_info_count = 0;
    code->line_info_size = 0;
    code->resource_name_p = nullptr;
    ecma_value_t *table = ecma_compiled_code_literal_table(code);
    uint32_t const_count = (uint32_t)(args.const_literal_end - args.register_end);
    uint32_t all = (uint32_t)(args.literal_end - args.register_end);
    // The sub-record distances as written, read from the snapshot (the copy's slots are reused).
    const uint8_t *stored = rd->base + at + head;
    for (uint32_t i = const_count; i < all; i++) table[i] = 0;
    bool ok = true;
    // Identifier slots name bindings: the interpreter reads them as strings.
    uint32_t ident_count = (uint32_t)(args.ident_end - args.register_end);
    for (uint32_t i = 0; ok && i < const_count; i++)
        ok = prv_resolve(rd, &table[i]) && (i >= ident_count || ecma_is_value_string(table[i]));
    if (ok && has_names) {
        ecma_value_t *names = (ecma_value_t *)((uint8_t *)code + record) - args.argument_end;
        for (uint32_t i = 0; ok && i < args.argument_end; i++) {
            ok = prv_resolve(rd, &names[i]);
            if (ok && !ecma_is_value_string(names[i])) ok = false;
        }
    }
    if (ok) ok = prv_verify_byte_code(code, args, record - name_bytes);
    if (!ok) {
        // No child is linked yet: the record's own block is all there is to free.
        qmem_stats_free(QMEM_STATS_BYTE_CODE, record);
        qmem_heap_free_block(code, record);
        return nullptr;
    }
    if (count != 0) {
        // An allocation that may not fail (the table is bounded by the snapshot's size); the
        // collector's free of the record hands it back with this size.
        size_t size = qmem_align((size_t)count * sizeof(sOvLineInfoEntry));
        sOvLineInfoEntry *lines = (sOvLineInfoEntry *)qmem_heap_alloc_block(size);
        memcpy(lines, rd->base + table_at, count * sizeof(sOvLineInfoEntry));
        code->line_info_p = lines;
        code->line_info_count = count;
        code->line_info_size = size;
    }
    if (name_at != 0)
        code->resource_name_p =
            ecma_new_ecma_string_from_utf8(rd->base + name_at, (lit_utf8_size_t)name_length);
    for (uint32_t i = const_count; i < all; i++) {
        uint32_t distance = prv_u32(stored + (size_t)i * sizeof(ecma_value_t));
        if (distance == 0) {
            table[i] = qmem_compress_pointer(code);
            continue;
        }
        // Sub-records always follow their parent, so loading moves strictly forward.
        ecma_compiled_code_t *child = prv_load(rd, at + distance, depth + 1);
        if (child == nullptr) {
            ecma_bytecode_deref(code);
            return nullptr;
        }
        table[i] = qmem_compress_pointer(child);
    }
    return code;
}

} // namespace

quoll_value_t quoll_generate_snapshot(const uint8_t *resource_name_p, size_t resource_name_length,
                                      const uint8_t *source_p, size_t source_size, uint32_t flags,
                                      uint32_t *buffer_p, size_t buffer_size) {
    if (flags >= 4)
        return prv_error(QUOLL_ERROR_RANGE, "Unsupported generate snapshot flags specified.");
    ecma_compiled_code_t *code = nullptr;
    ecma_value_t status =
        parser_parse_script(nullptr, 0, source_p, source_size,
                            (flags & kGenStrict) ? (uint32_t)PARSER_OPTION_STRICT_MODE : 0u, &code);
    if (ecma_is_value_error(status)) return ecma_create_error_reference_from_context();
    if (resource_name_p != nullptr) {
        if (code->resource_name_p != nullptr) ecma_deref_ecma_string(code->resource_name_p);
        ecma_compiled_code_set_resource_name(code, resource_name_p,
                                             (lit_utf8_size_t)resource_name_length);
    }
    Writer w = {(uint8_t *)buffer_p, buffer_size, kFirstRecord, 0, nullptr};
    if (buffer_size < kFirstRecord) w.error = "Snapshot buffer too small.";
    uint32_t top = 0;
    if (!(flags & kGenStatic)) top = prv_add(&w, code);
    if (w.error) {
        ecma_bytecode_deref(code);
        return prv_error(QUOLL_ERROR_RANGE, w.error);
    }
    size_t records_end = w.off;
    size_t literal_at = w.off;
    lit_mem_to_snapshot_id_map_entry_t *map = nullptr;
    uint32_t map_count = 0;
    if (!(flags & kGenStatic)) {
        ecma_collection_header_t *pool = ecma_new_values_collection();
        ecma_save_literals_add_compiled_code(code, pool);
        if (!ecma_save_literals_for_snapshot(pool, buffer_p, buffer_size, &w.off, &map,
                                             &map_count)) {
            ecma_bytecode_deref(code);
            return prv_error(QUOLL_ERROR_COMMON, "Cannot allocate memory for literals.");
        }
        literal_at = records_end;
        // The area starts 4-byte aligned at the write offset the records left.
        prv_replace_literals(w.buf, kFirstRecord, records_end, map, map_count);
    }
    uint32_t header[7] = {
        kMagic, kVersion, w.flags, (uint32_t)literal_at, 1, (uint32_t)kFirstRecord, top};
    memcpy(w.buf, header, sizeof header);
    if (map) qmem_heap_free_block(map, map_count * sizeof *map);
    ecma_bytecode_deref(code);
    uint32_t sum = prv_checksum(w.buf, w.off);
    memcpy(w.buf + kChecksumAt, &sum, 4);
    return ecma_make_number_value((double)w.off);
}

namespace {

// The checks of the header and the load of the top record: the record, or null with the error
// reference in *out_error.
ecma_compiled_code_t *prv_load_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                        size_t func_index, uint32_t exec_flags,
                                        quoll_value_t *out_error) {
    if (exec_flags & ~(kExecCopy | kExecAllowStatic)) {
        *out_error = prv_error(QUOLL_ERROR_RANGE, "Unsupported exec snapshot flags specified.");
        return nullptr;
    }
    const uint8_t *base = (const uint8_t *)snapshot_p;
    if (snapshot_p == nullptr || snapshot_size <= kHeaderSize) {
        *out_error = prv_error(QUOLL_ERROR_TYPE, "Invalid snapshot format");
        return nullptr;
    }
    uint32_t literal_at = prv_u32(base + 12);
    if (prv_u32(base) != kMagic || prv_u32(base + 4) != kVersion || prv_u32(base + 8) > 3 ||
        literal_at > snapshot_size) {
        *out_error =
            prv_error(QUOLL_ERROR_TYPE, "Invalid snapshot version or unsupported features present");
        return nullptr;
    }
    uint32_t count = prv_u32(base + 16);
    if (func_index >= count) {
        *out_error = prv_error(QUOLL_ERROR_RANGE, "Function index is higher than maximum");
        return nullptr;
    }
    // Only the generated form (one function at 32) is loaded: its offsets and checksum are
    // known; a merged snapshot is refused as a damaged one.
    uint32_t at = prv_u32(base + 20);
    ecma_compiled_code_t *code = nullptr;
    if (count == 1 && at == kFirstRecord && snapshot_size >= kFirstRecord &&
        prv_u32(base + kChecksumAt) == prv_checksum(base, snapshot_size)) {
        Reader rd = {base, snapshot_size, kFirstRecord, literal_at};
        code = prv_load(&rd, at, 0);
    }
    if (code != nullptr && !(code->status_flags & CBC_CODE_FLAGS_FUNCTION)) {
        ecma_bytecode_deref(code);
        code = nullptr;
    }
    if (code == nullptr) *out_error = prv_error(QUOLL_ERROR_TYPE, "Invalid snapshot format");
    return code;
}

} // namespace

quoll_value_t quoll_exec_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                  size_t func_index, uint32_t exec_flags) {
    quoll_value_t error = ECMA_VALUE_UNDEFINED;
    ecma_compiled_code_t *code =
        prv_load_snapshot(snapshot_p, snapshot_size, func_index, exec_flags, &error);
    if (code == nullptr) return error;
    ecma_value_t result = vm_run_global(code);
    ecma_bytecode_deref(code);
    if (ecma_is_value_error(result)) return ecma_create_error_reference_from_context();
    return result;
}

quoll_value_t quoll_load_function_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                           size_t func_index, uint32_t exec_flags) {
    quoll_value_t error = ECMA_VALUE_UNDEFINED;
    ecma_compiled_code_t *code =
        prv_load_snapshot(snapshot_p, snapshot_size, func_index, exec_flags, &error);
    if (code == nullptr) return error;
    ecma_object_t *func = ecma_op_create_function_object(ecma_get_global_environment(), code);
    ecma_bytecode_deref(code);
    return ecma_make_object_value(func);
}
