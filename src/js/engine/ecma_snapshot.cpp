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
#include "js/engine/lit_char.h"
#include "js/engine/lit_magic.h"
#include "js/engine/parser.h"
#include "js/engine/parser_internal.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/quoll.h"
#include "js/engine/re_compiler.h"
#include "js/engine/vm.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x4C4C4F51u; // "QOLL"
constexpr uint32_t kVersion = 19;
// The fixed header is seven 32-bit words in native byte order: magic, version, flags, offset of
// the literal area, function count, offset of the first record, and the number prv_add returned
// for the top record. In a merged snapshot the words from byte 20 on are an array of function
// offsets instead.
constexpr size_t kHeaderSize = 28;
// With the checksum in bytes 28 to 31, the first record starts on a multiple of 8.
// prv_load_snapshot also tells a generated snapshot from a merged one by this value, so a change
// here changes which files get the checksum test.
constexpr size_t kFirstRecord = 32;
constexpr size_t kChecksumAt = 28;
// Bits of the header's flags word. Readers refuse a value above 3, so a new bit needs that limit
// raised in prv_load_snapshot and in prv_header_ok.
constexpr uint32_t kFlagRegExp = 1u, kFlagClass = 2u;
// Option bits of the generate calls; prv_generate refuses 4 and above, so a third option must
// raise that limit too.
constexpr uint32_t kGenStatic = 1u, kGenStrict = 2u;
// kExecCopy only affects which error a static record gets: other function records are copied to
// the heap by prv_load whether it is set or not.
constexpr uint32_t kExecCopy = 1u, kExecAllowStatic = 2u;
// Status bit that prv_load adds to each function record it copies into the heap.
constexpr uint16_t kLoadedFromSnapshot = 0x0100;
constexpr size_t kMaxSnapshot = 0x80000000u;
// Records nest at most this deep when loaded (each sub-function lies after its parent).
constexpr uint32_t kMaxDepth = 256;

struct Writer {
    uint8_t *buf;
    size_t size;
    // Next free byte of buf, counted from the start of the buffer. It is a multiple of 8 whenever
    // a record begins, because each record pads its tail.
    size_t off;
    uint32_t flags;
    // The first error sticks: once it is set, prv_add returns at once, so a deep recursion unwinds
    // without writing more.
    const char *error; // RangeError text, or null
};

// Rounds up to a multiple of 8: 13 becomes 20, and clearing the low three bits gives 16. A
// multiple of 8 stays as it is.
size_t prv_align8(size_t n) {
    return (n + 7u) & ~(size_t)7u;
}

// 32-bit FNV-1a over the whole snapshot. The four checksum bytes are skipped, so the same sum
// comes out before and after it is stored and the loader need not blank the field first.
uint32_t prv_checksum(const uint8_t *data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++) {
        if (i >= kChecksumAt && i < kChecksumAt + 4) continue;
        hash = (hash ^ data[i]) * 16777619u;
    }
    return hash;
}

// Tells whether n more bytes fit, and records an error if they do not. It does not advance the
// write offset; the caller does that after writing.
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
    // Kept for the whole call, since the literal table of this record is filled in after its
    // children have moved w->off on.
    size_t start = w->off;
    if (code->status_flags & CBC_CODE_FLAGS_CLASS_CONSTRUCTOR) w->flags |= kFlagClass;
    // Anything that is not a function is a regular expression. Only its pattern text and flags are
    // stored; prv_load_regexp compiles it again at load.
    if (!(code->status_flags & CBC_CODE_FLAGS_FUNCTION)) {
        const re_compiled_code_t *re = (const re_compiled_code_t *)code;
        ecma_string_t *pattern = ecma_get_string_from_value(re->pattern);
        lit_utf8_size_t length = ecma_string_get_utf8_size(pattern);
        if (!prv_room(w, sizeof(ecma_compiled_code_t) + length)) return 0;
        ecma_compiled_code_t *copy = (ecma_compiled_code_t *)(w->buf + start);
        memset(copy, 0, sizeof *copy);
        ecma_string_copy_to_utf8_buffer(pattern, w->buf + start + sizeof *copy, length);
        // size counts units of 8 bytes, rounded up: a pattern of 5 bytes gives 52 / 8 = 6, so 48
        // bytes for header and text.
        copy->size = (uint16_t)((length + 47u) / 8u);
        // The reference count means nothing in a file, so this field carries the pattern's length
        // in bytes; prv_load_regexp reads it back from here.
        copy->refs = (uint16_t)length;
        copy->status_flags = code->status_flags;
        w->flags |= kFlagRegExp;
        w->off = prv_align8(start + sizeof *copy + length);
        return (uint32_t)(start - kHeaderSize);
    }
    size_t record = (size_t)code->size << 3;
    if (!prv_room(w, record)) return 0;
    // The record is copied whole, byte code included. The fields that hold live pointers or counts
    // are then overwritten below, and the literal slots are still in-memory values until
    // prv_replace_literals runs.
    memcpy(w->buf + start, code, record);
    w->off += record;
    ecma_compiled_code_t *copy = (ecma_compiled_code_t *)(w->buf + start);
    copy->refs = 1;
    uint64_t table_size = 0;
    if (code->line_info_count != 0) {
        // The size is rounded up so that the name, or the next record, starts right behind the
        // padded table.
        table_size = prv_align8(code->line_info_count * sizeof(sOvLineInfoEntry));
        if (w->off + table_size > w->size) {
            w->error = "Maximum snapshot size reached.";
            return 0;
        }
        memset(w->buf + w->off, 0, table_size);
        memcpy(w->buf + w->off, code->line_info_p,
               code->line_info_count * sizeof(sOvLineInfoEntry));
        // In a stored record the pointer fields hold offsets from the start of the snapshot, not
        // from the record. Merging therefore has to move them, and loading has to turn them back
        // into real pointers.
        copy->line_info_p = (sOvLineInfoEntry *)(uintptr_t)w->off;
        w->off += table_size;
    } else {
        copy->line_info_p = nullptr;
    }
    // The padded size, not the exact one: prv_record_span and prv_area_record add it to step over
    // the table.
    copy->line_info_size = table_size;
    copy->resource_name_p = nullptr;
    // The name must come directly behind the line table and end in a zero byte, because
    // prv_area_record searches for that byte from the table's end.
    if (code->resource_name_p != nullptr) {
        lit_utf8_size_t length = ecma_string_get_utf8_size(code->resource_name_p);
        if (!prv_room(w, length + 1)) return 0;
        ecma_string_copy_to_utf8_buffer(code->resource_name_p, w->buf + w->off, length);
        w->buf[w->off + length] = 0;
        copy->resource_name_p = (ecma_string_t *)(uintptr_t)w->off;
        w->off += length + 1;
    }
    // Padding up to 8 keeps the next record at a multiple of 8 from the first one, which prv_load
    // demands of every record offset.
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
    // The last part of the literal range holds sub-records: functions and regular expressions.
    // Registers have no slot in the table, so the slot is the literal index less register_end.
    for (uint32_t i = args.const_literal_end; i < args.literal_end; i++) {
        uint32_t slot = i - args.register_end;
        const ecma_compiled_code_t *child =
            qmem_get_pointer<const ecma_compiled_code_t>((qmem_cpointer_t)table[slot]);
        uint32_t distance = 0;
        // A child is stored as its distance from the parent. Both numbers lack the header size, so
        // it cancels out: a parent at 32 and a child at 232 give 204 - 4 = 200. Zero stands for
        // the record itself, or for an empty slot. A child used by two slots is written twice.
        if (child != nullptr && child != code) distance = prv_add(w, child) - self;
        // The copy may not be addressed through a pointer kept across the recursion: the
        // buffer does not move, but re-derive it for clarity.
        ecma_value_t *copy_table =
            ecma_compiled_code_literal_table((ecma_compiled_code_t *)(w->buf + start));
        copy_table[slot] = distance;
    }
    return self;
}

// Linear search for the snapshot offset of an in-memory literal. A value that is not in the map,
// such as a small integer or undefined, comes back unchanged, which is how such values are stored.
ecma_value_t prv_map(const lit_mem_to_snapshot_id_map_entry_t *map, uint32_t count,
                     ecma_value_t value) {
    for (uint32_t i = 0; i < count; i++)
        if (map[i].literal_id == value) return map[i].literal_offset;
    return value;
}

// The length of the trailing data of a record in a generated buffer.
size_t prv_record_span(const ecma_compiled_code_t *r, const uint8_t *base) {
    // Example: a size of 10 gives 80 bytes, a line table of 24 makes 104, and the name "a.js" with
    // its zero byte makes 109, which rounds up to 112. The name is found through its stored
    // offset, so this works only on records prv_add has finished.
    size_t span = (size_t)r->size << 3;
    if (!(r->status_flags & CBC_CODE_FLAGS_FUNCTION)) return span;
    if (r->line_info_count != 0) span += (size_t)r->line_info_size;
    if (r->resource_name_p != nullptr)
        span += strlen((const char *)base + (uintptr_t)r->resource_name_p) + 1;
    return prv_align8(span);
}

void prv_replace_literals(uint8_t *base, size_t from, size_t to,
                          const lit_mem_to_snapshot_id_map_entry_t *map, uint32_t count) {
    // Walks the records in the order they were written, children included, so no recursion is
    // needed. The step relies on each record being followed at once by its table, name and
    // padding.
    size_t at = from;
    while (at < to) {
        ecma_compiled_code_t *r = (ecma_compiled_code_t *)(base + at);
        if (r->status_flags & CBC_CODE_FLAGS_FUNCTION) {
            cbc_arguments_t args;
            ecma_compiled_code_get_arguments(r, &args);
            ecma_value_t *table = ecma_compiled_code_literal_table(r);
            // Stops at const_literal_end: the slots beyond it hold sub-record distances, and a
            // distance that happened to equal a literal's value would be replaced by mistake.
            for (uint32_t i = 0; i < (uint32_t)(args.const_literal_end - args.register_end); i++)
                table[i] = prv_map(map, count, table[i]);
            // Non-strict functions that need an arguments object keep one name slot per argument
            // at the very end of the record, behind the byte code. These are literal values too
            // and need the same mapping.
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

// Raises the error and at once takes it back out of the context as an error reference, the form in
// which the public calls report failure.
ecma_value_t prv_error(quoll_error_t kind, const char *text) {
    ecma_raise_standard_error(kind, text);
    return ecma_create_error_reference_from_context();
}

// ---- loading

struct Reader {
    // The snapshot is only read. Function records lie in [first, literals) and literal texts and
    // numbers from literals up to size; all offsets count from base.
    const uint8_t *base;
    size_t size;
    size_t first; // first function offset
    size_t literals;
};

// memcpy is used because the address need not be aligned; the bytes are taken in native order,
// just as the writer stored them.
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
    // Every bound is checked before the literal is fetched, and the slot is overwritten only on
    // success. A number takes 8 bytes; a string is a 2-byte length followed by that many bytes of
    // CESU-8 text.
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
    // What is not a literal offset must be a plain value. Any other bit pattern would be read by
    // the engine as a pointer into its heap, so it is refused.
    if (ecma_is_value_integer_number(v)) return true;
    return v == ECMA_VALUE_UNDEFINED || v == ECMA_VALUE_NULL || v == ECMA_VALUE_TRUE ||
           v == ECMA_VALUE_FALSE || v == ECMA_VALUE_EMPTY;
}

// A literal-index operand read inside [*p, end); false when the operand is cut off.
bool prv_read_index(bool full, const uint8_t **p, const uint8_t *end, uint32_t *index) {
    if (*p >= end) return false;
    // An index below the limit takes one byte. From the limit on, a second byte follows and the
    // two are joined, high byte first, less the delta. Records with the full encoding use another
    // limit and delta, so reading with the wrong pair would misplace all later operands.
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
    // The list must stay exact: an instruction wrongly named here would let execution run on into
    // the padding, while one left out would make a valid record fail to load.
    if (ext) return opcode == CBC_EXT_CONSTRUCTOR_RETURN;
    // Each unconditional jump owns three consecutive opcodes, hence the ranges.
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
    // code_end excludes the argument names at the end of the record, which would otherwise be
    // decoded as instructions.
    const uint8_t *end = record + code_end;
    if (start >= end) return false;
    const bool full = (code->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING) != 0;
    // One flag per byte of the record, set where an instruction begins. Targets are collected
    // during the walk and compared at the end, since a forward branch points at code not yet
    // decoded.
    std::vector<bool> starts((size_t)(end - record), false);
    std::vector<size_t> targets;
    const uint8_t *p = start;
    bool falls_through = true;
    while (p < end) {
        // Zero bytes behind an instruction that ends the flow are the record's padding.
        if (!falls_through) {
            // The rest is taken as padding only if all of it is zero; a single other byte means
            // the walk decodes on from p. Padding is not marked as an instruction start, so a
            // branch into it fails later.
            const uint8_t *q = p;
            while (q < end && *q == 0) q++;
            if (q == end) break;
        }
        const uint8_t *instr = p;
        starts[(size_t)(instr - record)] = true;
        bool ext = *p == CBC_EXT_OPCODE;
        // An extended instruction is a prefix byte plus an opcode from a second table. A prefix as
        // the last byte of the code is refused before the opcode is read.
        if (ext && ++p >= end) return false;
        uint16_t opcode = *p++;
        if (ext ? (opcode >= CBC_EXT_OPCODE_COUNT || opcode == CBC_EXT_END)
                : (opcode >= CBC_OPCODE_COUNT || opcode == CBC_END ||
                   opcode == CBC_SET_BYTECODE_PTR))
            return false;
        // The flags of the opcode give its operand layout: first the literal indexes, then one
        // byte argument, then the branch offset. The order of the reads below has to match it.
        uint8_t flags = ext ? cbc_ext_flags[opcode] : cbc_flags[opcode];
        uint32_t index = 0;
        if (!ext && (opcode == CBC_INITIALIZE_VARS || opcode == CBC_INITIALIZE_VAR ||
                     opcode == CBC_DEFINE_VARS)) {
            // The declaration prologue: names are registers or identifiers, values any literal.
            uint32_t first = 0, last = 0;
            if (!prv_read_index(full, &p, end, &first)) return false;
            last = first;
            // Only CBC_INITIALIZE_VARS carries a second index; for the other two the range is a
            // single name.
            if (opcode == CBC_INITIALIZE_VARS && !prv_read_index(full, &p, end, &last))
                return false;
            if (first > last || last >= args.ident_end) return false;
            if (opcode != CBC_DEFINE_VARS) {
                // One value index follows for each name of the range: first 3 and last 5 means
                // three values. CBC_DEFINE_VARS has no values.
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
                // The offset is stored high byte first: the bytes 1 and 44 give 1 * 256 + 44 =
                // 300.
                for (uint32_t i = 0; i < length; i++) offset = (offset << 8) | *p++;
                size_t here = (size_t)(instr - record);
                size_t first = (size_t)(start - record);
                // Offsets count from the first byte of the instruction, prefix included. Comparing
                // before subtracting keeps here - offset from wrapping. Example: code starting at
                // 90 and a branch at 100 may go back 10 but not 12, as 88 lies in the literal
                // table.
                if (cbc_branch_is_forward(flags) ? offset > code_end - here
                                                 : offset > here || here - offset < first)
                    return false;
                targets.push_back(cbc_branch_is_forward(flags) ? here + offset : here - offset);
            }
        }
        falls_through = !prv_ends_flow(opcode, ext);
    }
    // The last instruction must return, throw or jump. Otherwise the interpreter would step past
    // the code into whatever follows it.
    if (falls_through) return false;
    // A target inside an instruction would make the interpreter read operands as opcodes. A
    // forward branch to the exact end of the code passed the range check above and is caught here
    // by the size test.
    for (size_t target : targets)
        if (target >= starts.size() || !starts[target]) return false;
    return true;
}

ecma_compiled_code_t *prv_load(const Reader *rd, size_t at, uint32_t depth);

ecma_compiled_code_t *prv_load_regexp(const Reader *rd, size_t at, const ecma_compiled_code_t *h) {
    // prv_add put the pattern's length into refs. The size check keeps the text inside the record,
    // whose own bounds prv_load has already checked.
    size_t length = h->refs;
    if (sizeof *h + length > ((size_t)h->size << 3)) return nullptr;
    const uint8_t *text = rd->base + at + sizeof *h;
    if (!quoll_is_valid_utf8_string(text, length)) return nullptr;
    ecma_string_t *pattern = ecma_new_ecma_string_from_utf8(text, (lit_utf8_size_t)length);
    const re_compiled_code_t *re = nullptr;
    // Compiling from the text means no regular expression byte code is ever taken from the
    // snapshot.
    ecma_value_t status = re_compile_bytecode(&re, pattern, h->status_flags);
    // Gives back this function's own reference to the pattern, on success and failure alike.
    ecma_deref_ecma_string(pattern);
    if (ecma_is_value_error(status)) {
        // A pattern that does not compile counts as a damaged snapshot, so the pending error is
        // cleared and the caller reports its own.
        ecma_free_pending_error();
        return nullptr;
    }
    return (ecma_compiled_code_t *)re;
}

ecma_compiled_code_t *prv_load(const Reader *rd, size_t at, uint32_t depth) {
    // A record must start inside the record area and at a multiple of 8 from its first record,
    // with room for the fixed header. Depths 0 to 256 are accepted.
    if (depth > kMaxDepth || at < rd->first || ((at - rd->first) & 7u) != 0 ||
        at + sizeof(ecma_compiled_code_t) > rd->literals)
        return nullptr;
    ecma_compiled_code_t header;
    memcpy(&header, rd->base + at, sizeof header);
    size_t record = (size_t)header.size << 3;
    if (record < sizeof header || at + record > rd->literals) return nullptr;
    if (!(header.status_flags & CBC_CODE_FLAGS_FUNCTION)) return prv_load_regexp(rd, at, &header);
    // The top record was tested for this by prv_load_snapshot; here the test also reaches every
    // nested function.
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
    // The limits must rise in this order, or the unsigned subtractions below would wrap. With
    // limits of 3, 5, 8 and 10, indexes 0 to 2 are registers, 3 and 4 identifiers, 5 to 7
    // constants, 8 and 9 sub-records, and the table has 7 slots.
    if (args.argument_end > args.register_end || args.register_end > args.ident_end ||
        args.ident_end > args.const_literal_end || args.const_literal_end > args.literal_end)
        return nullptr;
    size_t literal_bytes = (size_t)(args.literal_end - args.register_end) * sizeof(ecma_value_t);
    bool has_names = (header.status_flags & CBC_CODE_FLAGS_ARGUMENTS_NEEDED) &&
                     !(header.status_flags & CBC_CODE_FLAGS_STRICT_MODE);
    size_t name_bytes = has_names ? (size_t)args.argument_end * sizeof(ecma_value_t) : 0;
    // Argument header, literal table and argument names must all fit in the record; the byte code
    // takes the space between the last two.
    if (head + literal_bytes + name_bytes > record) return nullptr;
    // Line table and resource name, both checked inside the buffer.
    uint64_t count = header.line_info_count;
    size_t table_at = (size_t)(uintptr_t)header.line_info_p;
    // table_at is compared with the size first, so rd->size - table_at cannot wrap, and the limit
    // on count keeps the multiplication small.
    if (count != 0 && (count > 0xFFFFu || table_at < rd->first || table_at > rd->size ||
                       count * sizeof(sOvLineInfoEntry) > rd->size - table_at))
        return nullptr;
    size_t name_at = (size_t)(uintptr_t)header.resource_name_p;
    size_t name_length = 0;
    if (name_at != 0) {
        if (name_at < rd->first || name_at >= rd->size) return nullptr;
        // The search is bounded by the snapshot's end, so a name without its zero byte makes the
        // load fail instead of reading on.
        const void *nul = memchr(rd->base + name_at, 0, rd->size - name_at);
        if (nul == nullptr) return nullptr;
        name_length = (size_t)((const uint8_t *)nul - (rd->base + name_at));
        if (!quoll_is_valid_utf8_string(rd->base + name_at, name_length)) return nullptr;
    }

    ecma_compiled_code_t *code = (ecma_compiled_code_t *)qmem_heap_alloc_block(record);
    qmem_stats_allocate(QMEM_STATS_BYTE_CODE, record);
    memcpy(code, rd->base + at, record);
    // This single reference belongs to the caller, which must drop it with ecma_bytecode_deref.
    code->refs = 1;
    code->status_flags |= kLoadedFromSnapshot;
    // These fields still hold file offsets. They are cleared before anything can fail, so that
    // giving up on the record later never treats an offset as a pointer; they are set again once
    // the real blocks exist.
    code->line_info_p = nullptr;
    code->line_info_count = 0;
    code->line_info_size = 0;
    code->resource_name_p = nullptr;
    ecma_value_t *table = ecma_compiled_code_literal_table(code);
    uint32_t const_count = (uint32_t)(args.const_literal_end - args.register_end);
    uint32_t all = (uint32_t)(args.literal_end - args.register_end);
    // The sub-record distances as written, read from the snapshot (the copy's slots are reused).
    const uint8_t *stored = rd->base + at + head;
    // The copied distances are wiped so that at any moment a sub-record slot holds either zero or
    // a finished child. The loop that loads the children reads the distances from the snapshot
    // itself.
    for (uint32_t i = const_count; i < all; i++) table[i] = 0;
    bool ok = true;
    // Identifier slots name bindings: the interpreter reads them as strings.
    uint32_t ident_count = (uint32_t)(args.ident_end - args.register_end);
    // Identifiers come first in the table, so slots below ident_count must resolve to strings
    // while later ones may hold any constant.
    for (uint32_t i = 0; ok && i < const_count; i++)
        ok = prv_resolve(rd, &table[i]) && (i >= ident_count || ecma_is_value_string(table[i]));
    if (ok && has_names) {
        // The name slots are the last argument_end words of the record, the same place
        // prv_replace_literals wrote them.
        ecma_value_t *names = (ecma_value_t *)((uint8_t *)code + record) - args.argument_end;
        for (uint32_t i = 0; ok && i < args.argument_end; i++) {
            ok = prv_resolve(rd, &names[i]);
            if (ok && !ecma_is_value_string(names[i])) ok = false;
        }
    }
    // Runs after the literals are resolved and before any child is loaded, so a bad parent is
    // dropped while it is still a single block.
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
            // Distance zero is a reference to the function itself. The slot gets the record's own
            // address and the reference count stays as it is.
            table[i] = qmem_compress_pointer(code);
            continue;
        }
        // Sub-records always follow their parent, so loading moves strictly forward.
        ecma_compiled_code_t *child = prv_load(rd, at + distance, depth + 1);
        if (child == nullptr) {
            // By now a line table, a name and earlier children may hang off the record, so it is
            // released through its reference count and not as a bare block.
            ecma_bytecode_deref(code);
            return nullptr;
        }
        table[i] = qmem_compress_pointer(child);
    }
    return code;
}

} // namespace

namespace {

// Compiles a script, or a function body with its parameter text, into a snapshot.
quoll_value_t prv_generate(const uint8_t *resource_name_p, size_t resource_name_length,
                           const uint8_t *source_p, size_t source_size, const uint8_t *args_p,
                           size_t args_size, uint32_t flags, uint32_t *buffer_p,
                           size_t buffer_size) {
    if (flags >= 4)
        return prv_error(QUOLL_ERROR_RANGE, "Unsupported generate snapshot flags specified.");
    ecma_compiled_code_t *code = nullptr;
    // With args_p null the source is parsed as a script; with any other pointer it is the body of
    // a function.
    ecma_value_t status =
        parser_parse_script(args_p, args_size, source_p, source_size,
                            (flags & kGenStrict) ? (uint32_t)PARSER_OPTION_STRICT_MODE : 0u, &code);
    if (ecma_is_value_error(status)) return ecma_create_error_reference_from_context();
    if (resource_name_p != nullptr) {
        // A name the parser already set is given back first, since the next call overwrites the
        // field.
        if (code->resource_name_p != nullptr) ecma_deref_ecma_string(code->resource_name_p);
        ecma_compiled_code_set_resource_name(code, resource_name_p,
                                             (lit_utf8_size_t)resource_name_length);
    }
    Writer w = {(uint8_t *)buffer_p, buffer_size, kFirstRecord, 0, nullptr};
    if (buffer_size < kFirstRecord) w.error = "Snapshot buffer too small.";
    uint32_t top = 0;
    // With kGenStatic no record is written and the result is only the header with its checksum.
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
        // Collects the literals of the compiled code. The records must be complete by now, because
        // the literal area is written directly behind them and w.off then moves past it.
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
    // Written last because the flags and the offset of the literal area are known only after all
    // records are out. The count is 1 and the first record is always at 32.
    uint32_t header[7] = {
        kMagic, kVersion, w.flags, (uint32_t)literal_at, 1, (uint32_t)kFirstRecord, top};
    memcpy(w.buf, header, sizeof header);
    if (map) qmem_heap_free_block(map, map_count * sizeof *map);
    ecma_bytecode_deref(code);
    // The sum covers exactly w.off bytes. The loader sums over the size it is given, so a caller
    // must pass the size returned here and not that of the whole buffer.
    uint32_t sum = prv_checksum(w.buf, w.off);
    memcpy(w.buf + kChecksumAt, &sum, 4);
    return ecma_make_number_value((double)w.off);
}

} // namespace

// Returns the number of bytes used in the buffer, or an error reference. A null resource name
// keeps the one the parser chose.
quoll_value_t quoll_generate_snapshot(const uint8_t *resource_name_p, size_t resource_name_length,
                                      const uint8_t *source_p, size_t source_size, uint32_t flags,
                                      uint32_t *buffer_p, size_t buffer_size) {
    return prv_generate(resource_name_p, resource_name_length, source_p, source_size, nullptr, 0,
                        flags, buffer_p, buffer_size);
}

quoll_value_t quoll_generate_function_snapshot(const uint8_t *resource_name_p,
                                               size_t resource_name_length, const uint8_t *source_p,
                                               size_t source_size, const uint8_t *args_p,
                                               size_t args_size, uint32_t flags, uint32_t *buffer_p,
                                               size_t buffer_size) {
    // An empty parameter list is still a function: the parser takes a non-null text as one.
    static const uint8_t kNoArguments[1] = {0};
    return prv_generate(resource_name_p, resource_name_length, source_p, source_size,
                        args_p ? args_p : kNoArguments, args_p ? args_size : 0, flags, buffer_p,
                        buffer_size);
}

namespace {

// The checks of the header and the load of the top record: the record, or null with the error
// reference in *out_error.
ecma_compiled_code_t *prv_load_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                        size_t func_index, uint32_t exec_flags,
                                        quoll_value_t *out_error) {
    // Any bit beyond the two known ones is refused, before the snapshot is touched.
    if (exec_flags & ~(kExecCopy | kExecAllowStatic)) {
        *out_error = prv_error(QUOLL_ERROR_RANGE, "Unsupported exec snapshot flags specified.");
        return nullptr;
    }
    const uint8_t *base = (const uint8_t *)snapshot_p;
    // Fewer than 29 bytes cannot hold more than the header; past this check the fixed header words
    // may be read freely.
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
    // A generated snapshot (one function at 32) carries a checksum in its header padding; a
    // merged one has its offset array there and rests on the structural checks alone.
    size_t first = prv_u32(base + 20);
    bool sound;
    // In a merged snapshot the array of function offsets starts at byte 20 with 4 bytes per
    // function, and its first entry is also the start of the record area. Three functions thus
    // need first to be at least 20 + 12 = 32, which keeps the array clear of the records.
    if (count == 1 && first == kFirstRecord)
        sound = snapshot_size >= kFirstRecord &&
                prv_u32(base + kChecksumAt) == prv_checksum(base, snapshot_size);
    else
        sound = count >= 2 && first >= 20 + (size_t)count * 4 && first <= literal_at;
    ecma_compiled_code_t *code = nullptr;
    if (sound) {
        size_t at = prv_u32(base + 20 + func_index * 4);
        // Static functions would run from the buffer with the engine addresses they hold;
        // none is ever generated here and a stored one is never run.
        uint16_t status = at + sizeof(ecma_compiled_code_t) <= literal_at
                              ? prv_u16(base + at + offsetof(ecma_compiled_code_t, status_flags))
                              : 0;
        if ((status & CBC_CODE_FLAGS_FUNCTION) && (status & CBC_CODE_FLAGS_STATIC_FUNCTION)) {
            if (!(exec_flags & kExecAllowStatic))
                *out_error = prv_error(QUOLL_ERROR_COMMON, "Static snapshots not allowed");
            else if (exec_flags & kExecCopy)
                *out_error =
                    prv_error(QUOLL_ERROR_COMMON, "Static snapshots cannot be copied into memory");
            else
                *out_error = prv_error(QUOLL_ERROR_TYPE, "Invalid snapshot format");
            return nullptr;
        }
        Reader rd = {base, snapshot_size, first, literal_at};
        code = prv_load(&rd, at, 0);
    }
    // Only a function can be run or wrapped in an object, so a regular expression as the top
    // record is dropped and reported as an invalid format.
    if (code != nullptr && !(code->status_flags & CBC_CODE_FLAGS_FUNCTION)) {
        ecma_bytecode_deref(code);
        code = nullptr;
    }
    if (code == nullptr) *out_error = prv_error(QUOLL_ERROR_TYPE, "Invalid snapshot format");
    return code;
}

} // namespace

// Loads the chosen function, runs it as global code and drops the loader's reference. An error
// thrown by the script is returned as an error reference, like a load failure.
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
    // The function is created in the global environment but not called; the loader's reference is
    // dropped only after the object exists.
    ecma_object_t *func = ecma_op_create_function_object(ecma_get_global_environment(), code);
    ecma_bytecode_deref(code);
    return ecma_make_object_value(func);
}

namespace {

// ---- function areas read as outside input: the literal listing and merging

// One record of a function area: where it starts, its argument header and the length up to the
// next record.
struct AreaRecord {
    // Offset of the record from the base passed to prv_area_record.
    size_t at;
    // Bytes up to the next record: the record, its line table, its name and the padding.
    size_t span;
    // Bytes of the record alone; the argument names, if kept, end here.
    size_t record;
    bool function;
    bool has_names;
    // Size of the argument header, which is also where the literal table starts. It is zero for a
    // regular expression.
    size_t head;
    cbc_arguments_t args;
};

// Reads the record at `at`, checked to lie with its trailing table and name inside [at, end).
bool prv_area_record(const uint8_t *base, size_t at, size_t end, AreaRecord *r) {
    if (at + sizeof(ecma_compiled_code_t) > end) return false;
    ecma_compiled_code_t header;
    memcpy(&header, base + at, sizeof header);
    r->at = at;
    r->record = (size_t)header.size << 3;
    if (r->record < sizeof header || r->record > end - at) return false;
    r->function = (header.status_flags & CBC_CODE_FLAGS_FUNCTION) != 0;
    r->span = r->record;
    r->has_names = false;
    r->head = 0;
    r->args = {};
    // A regular expression has nothing behind it: its text is inside the record, whose size is
    // already a multiple of 8.
    if (!r->function) return true;
    r->head = (header.status_flags & CBC_CODE_FLAGS_UINT16_ARGUMENTS)
                  ? sizeof(cbc_uint16_arguments_t)
                  : sizeof(cbc_uint8_arguments_t);
    if (r->record < r->head) return false;
    union {
        cbc_uint8_arguments_t narrow;
        cbc_uint16_arguments_t wide;
    } aligned;
    memcpy(&aligned, base + at, r->head);
    ecma_compiled_code_get_arguments(&aligned.narrow.header, &r->args);
    const cbc_arguments_t &a = r->args;
    if (a.argument_end > a.register_end || a.register_end > a.ident_end ||
        a.ident_end > a.const_literal_end || a.const_literal_end > a.literal_end)
        return false;
    r->has_names = (header.status_flags & CBC_CODE_FLAGS_ARGUMENTS_NEEDED) &&
                   !(header.status_flags & CBC_CODE_FLAGS_STRICT_MODE);
    size_t names = r->has_names ? (size_t)a.argument_end * sizeof(ecma_value_t) : 0;
    if (r->head + (size_t)(a.literal_end - a.register_end) * sizeof(ecma_value_t) + names >
        r->record)
        return false;
    // The table and name are taken to lie directly behind the record, as prv_add lays them out.
    // Their stored offsets are not used, which lets merging walk a copied area whose offsets are
    // still those of the input.
    if (header.line_info_count != 0) {
        if (header.line_info_size > end - at - r->span) return false;
        r->span += (size_t)header.line_info_size;
    }
    if (header.resource_name_p != nullptr) {
        const void *nul = memchr(base + at + r->span, 0, end - at - r->span);
        if (nul == nullptr) return false;
        // The span now ends just past the zero byte, measured from the start of the record.
        r->span = (size_t)((const uint8_t *)nul - (base + at)) + 1;
    }
    // Rounding up may pass the end of the area, so the span is compared with it once more
    // afterwards.
    r->span = prv_align8(r->span);
    return r->span <= end - at;
}

// Calls visit(slot) for every literal-offset word of the records in [from, end): constant
// literals and the argument names of functions that keep them. False when a record does not
// fit; on_record(record) is called first for each record.
template <typename OnRecord, typename Visit>
bool prv_each_literal_slot(uint8_t *base, size_t from, size_t end, OnRecord on_record,
                           Visit visit) {
    // The span is at least the size of the fixed header, so each round moves forward and the loop
    // ends.
    for (size_t at = from; at < end;) {
        AreaRecord r;
        if (!prv_area_record(base, at, end, &r)) return false;
        // r is filled before this call, so on_record may rewrite the record's offsets without
        // disturbing the walk.
        if (!on_record(r)) return false;
        if (r.function) {
            uint8_t *slots = base + at + r.head;
            uint32_t consts = (uint32_t)(r.args.const_literal_end - r.args.register_end);
            // Slots are handed over as byte pointers that may be unaligned; a visitor has to read
            // and write them through memcpy.
            for (uint32_t i = 0; i < consts; i++)
                if (!visit(slots + (size_t)i * sizeof(ecma_value_t))) return false;
            if (r.has_names) {
                uint8_t *names = base + at + r.record - (size_t)r.args.argument_end * 4;
                for (uint32_t i = 0; i < r.args.argument_end; i++)
                    if (!visit(names + (size_t)i * sizeof(ecma_value_t))) return false;
            }
        }
        at += r.span;
    }
    return true;
}

bool prv_is_literal_offset(ecma_value_t v) {
    return (v & ECMA_VALUE_TYPE_MASK) == ECMA_SNAPSHOT_LITERAL_TAG;
}

// The header checks every reader makes; the first function offset and the literal table in
// *first and *literals.
bool prv_header_ok(const uint8_t *base, size_t size, size_t *first, size_t *literals) {
    if (base == nullptr || size <= kHeaderSize) return false;
    if (prv_u32(base) != kMagic || prv_u32(base + 4) != kVersion || prv_u32(base + 8) > 3)
        return false;
    *literals = prv_u32(base + 12);
    *first = prv_u32(base + 20);
    uint32_t count = prv_u32(base + 16);
    // The offset array must end before the first record: one function needs first to be at least
    // 24, two need 28.
    return count >= 1 && *literals <= size && *first >= 20 + (size_t)count * 4 &&
           *first <= *literals;
}

// A string literal of the area: its text, checked inside the snapshot.
bool prv_literal_text(const Reader *rd, ecma_value_t v, const uint8_t **text, uint16_t *length) {
    // Numbers and plain values give false. On success the text points into the snapshot and lives
    // only as long as that buffer.
    if (!prv_is_literal_offset(v) || (v & ECMA_SNAPSHOT_LITERAL_IS_NUMBER)) return false;
    size_t at = rd->literals + (v >> ECMA_SNAPSHOT_LITERAL_SHIFT);
    if (at + 2 > rd->size) return false;
    *length = prv_u16(rd->base + at);
    if (at + 2 + *length > rd->size) return false;
    *text = rd->base + at + 2;
    return quoll_is_valid_cesu8_string(*text, *length);
}

// The lead byte gives the length: 0xC3 & 0xE0 is 0xC0, so two bytes. The text must have been
// validated before, since nothing is checked here.
size_t prv_char_size(uint8_t first) {
    if (first < 0x80) return 1;
    if ((first & 0xE0) == 0xC0) return 2;
    if ((first & 0xF0) == 0xE0) return 3;
    return 4;
}

bool prv_is_identifier(const uint8_t *text, uint16_t length) {
    if (length == 0 || !lit_char_is_identifier_start(text)) return false;
    // Steps by whole characters, so the identifier test never sees a continuation byte as a start.
    // An empty text is no identifier.
    for (size_t at = prv_char_size(text[0]); at < length; at += prv_char_size(text[at]))
        if (!lit_char_is_identifier_part(text + at)) return false;
    return true;
}

// Text appended to a fixed buffer; `ok` turns false once something did not fit.
struct TextOut {
    uint8_t *buf;
    size_t size;
    size_t used;
    // Once false it stays false and nothing more is written, so a long run of puts needs only one
    // check at the end.
    bool ok;
};

void prv_put(TextOut *out, const void *bytes, size_t length) {
    // used never exceeds size, so the subtraction cannot wrap, whereas adding length to used
    // might.
    if (!out->ok || length > out->size - out->used) {
        out->ok = false;
        return;
    }
    memcpy(out->buf + out->used, bytes, length);
    out->used += length;
}

void prv_put_text(TextOut *out, const char *text) {
    prv_put(out, text, strlen(text));
}

void prv_put_number(TextOut *out, size_t n) {
    char digits[24];
    int length = snprintf(digits, sizeof digits, "%zu", n);
    prv_put(out, digits, (size_t)length);
}

} // namespace

// Returns the bytes written. Zero covers every other outcome: a bad header, a broken record, no
// literal to list, or a buffer that is too small.
size_t quoll_get_literals_from_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                        uint8_t *out_p, size_t out_size, bool is_c_format) {
    const uint8_t *base = (const uint8_t *)snapshot_p;
    size_t first = 0, literals = 0;
    if (out_p == nullptr || !prv_header_ok(base, snapshot_size, &first, &literals)) return 0;
    Reader rd = {base, snapshot_size, first, literals};
    struct Literal {
        const uint8_t *text;
        uint16_t length;
    };
    std::vector<Literal> found;
    std::vector<ecma_value_t> seen;
    // The cast drops const only to fit the shared walker; neither callback writes.
    bool walked = prv_each_literal_slot(
        const_cast<uint8_t *>(base), first, literals, [](const AreaRecord &) { return true; },
        [&](uint8_t *slot) {
            ecma_value_t v = prv_u32(slot);
            Literal literal;
            if (!prv_literal_text(&rd, v, &literal.text, &literal.length)) return true;
            // Equal offset words mean the same stored literal, which many functions may share; it
            // is examined once.
            if (std::find(seen.begin(), seen.end(), v) != seen.end()) return true;
            seen.push_back(v);
            // Strings the engine already has built in are left out of the list.
            if (lit_is_utf8_string_magic(literal.text, literal.length) != LIT_MAGIC_STRING__NONE)
                return true;
            // The C output puts the text unescaped between quotes and inside a comment. Limiting
            // it to identifiers keeps out quotes, line breaks and comment ends.
            if (is_c_format && !prv_is_identifier(literal.text, literal.length)) return true;
            found.push_back(literal);
            return true;
        });
    if (!walked || found.empty()) return 0;
    // Shorter texts come first and equal lengths go by bytes: "b", "aa", "a" become "a", "b",
    // "aa". The order also puts equal texts side by side, which std::unique needs.
    std::sort(found.begin(), found.end(), [](const Literal &a, const Literal &b) {
        if (a.length != b.length) return a.length < b.length;
        return memcmp(a.text, b.text, a.length) < 0;
    });
    // Equal texts at two offsets (a hand-made area) are listed once.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Literal &a, const Literal &b) {
                                return a.length == b.length &&
                                       memcmp(a.text, b.text, a.length) == 0;
                            }),
                found.end());
    TextOut out = {out_p, out_size, 0, true};
    size_t count = found.size();
    // The plain format is one line per literal, length first: "foo" gives "3 foo". The length lets
    // a reader take texts that contain line breaks.
    if (!is_c_format) {
        for (const Literal &literal : found) {
            prv_put_number(&out, literal.length);
            prv_put_text(&out, " ");
            prv_put(&out, literal.text, literal.length);
            prv_put_text(&out, "\n");
        }
    } else {
        prv_put_text(&out, "quoll_length_t literal_count = ");
        prv_put_number(&out, count);
        prv_put_text(&out, ";\n\nquoll_char_t *literals[");
        prv_put_number(&out, count);
        prv_put_text(&out, "] =\n{\n");
        for (size_t i = 0; i < count; i++) {
            prv_put_text(&out, "  \"");
            prv_put(&out, found[i].text, found[i].length);
            // Only the last entry goes without a comma.
            prv_put_text(&out, i + 1 < count ? "\",\n" : "\"\n");
        }
        prv_put_text(&out, "};\n\nquoll_length_t literal_sizes[");
        prv_put_number(&out, count);
        prv_put_text(&out, "] =\n{\n");
        for (size_t i = 0; i < count; i++) {
            prv_put_text(&out, "  ");
            prv_put_number(&out, found[i].length);
            prv_put_text(&out, " /* ");
            prv_put(&out, found[i].text, found[i].length);
            prv_put_text(&out, i + 1 < count ? " */,\n" : " */\n");
        }
        prv_put_text(&out, "};\n");
    }
    return out.ok ? out.used : 0;
}

size_t quoll_merge_snapshots(const uint32_t **inputs_p, size_t *input_sizes_p,
                             size_t number_of_snapshots, uint32_t *out_buffer_p,
                             size_t out_buffer_size, const char **error_p) {
    const char *ignored = nullptr;
    // A caller may pass null for the error; pointing it at a local lets the rest of the function
    // write and test *error_p freely.
    if (error_p == nullptr) error_p = &ignored;
    if (number_of_snapshots < 2 || inputs_p == nullptr || input_sizes_p == nullptr) {
        *error_p = "at least two snapshots must be passed";
        return 0;
    }
    struct Input {
        Reader rd;
        uint32_t count;
    };
    // Sized once and never grown, so the pointers taken to its elements during the first walk stay
    // valid.
    std::vector<Input> inputs(number_of_snapshots);
    ecma_collection_header_t *pool = ecma_new_values_collection();
    size_t total_functions = 0, total_area = 0;
    uint32_t flags = 0;
    for (size_t k = 0; k < number_of_snapshots; k++) {
        const uint8_t *base = (const uint8_t *)inputs_p[k];
        size_t size = input_sizes_p[k];
        size_t first = 0, literals = 0;
        if (base == nullptr || size < kHeaderSize) {
            *error_p = "invalid snapshot file";
        } else if (!prv_header_ok(base, size, &first, &literals)) {
            *error_p = "invalid snapshot version or unsupported features present";
        } else {
            inputs[k].rd = {base, size, first, literals};
            inputs[k].count = prv_u32(base + 16);
            const Reader *rd = &inputs[k].rd;
            bool ok = prv_each_literal_slot(
                const_cast<uint8_t *>(base), first, literals,
                [](const AreaRecord &) { return true; },
                [&](uint8_t *slot) {
                    ecma_value_t v = prv_u32(slot);
                    if (!prv_is_literal_offset(v)) return true;
                    // Resolves a local copy of the slot, so the input is not changed; the live
                    // value goes into the pool shared by all inputs.
                    if (!prv_resolve(rd, &v)) return false;
                    ecma_save_literals_append_value(v, pool);
                    return true;
                });
            // Every function offset must name a record of the area.
            for (uint32_t i = 0; ok && i < inputs[k].count; i++) {
                size_t at = prv_u32(base + 20 + (size_t)i * 4);
                ok = at >= first && at < literals && ((at - first) & 7u) == 0;
            }
            *error_p = ok ? nullptr : "invalid snapshot file";
            total_functions += inputs[k].count;
            total_area += literals - first;
            // The merged snapshot needs every feature that one of its parts needs.
            flags |= prv_u32(base + 8);
        }
        if (*error_p != nullptr) {
            ecma_free_values_collection(pool, ECMA_COLLECTION_NO_COPY);
            return 0;
        }
    }
    // Two areas of 200 and 120 bytes with three functions in all give 28 + 320 + 8 = 356, rounded
    // up to 360. The records then start at 360 - 320 = 40, behind the offset array that ends at
    // 32.
    size_t functions_size = prv_align8(kHeaderSize + total_area + (total_functions - 1) * 4);
    if (functions_size >= out_buffer_size || functions_size >= kMaxSnapshot) {
        *error_p = "output buffer is too small";
        ecma_free_values_collection(pool, ECMA_COLLECTION_NO_COPY);
        return 0;
    }
    uint8_t *out = (uint8_t *)out_buffer_p;
    // The merged literal area starts where the records will end. It is written before the records
    // are copied because rewriting their slots needs the map it produces; end then moves to the
    // total size.
    size_t end = functions_size;
    lit_mem_to_snapshot_id_map_entry_t *map = nullptr;
    uint32_t map_count = 0;
    // The pool is given back by the writer on both paths.
    if (!ecma_save_literals_for_snapshot(pool, out_buffer_p, out_buffer_size, &end, &map,
                                         &map_count)) {
        *error_p = "buffer is too small";
        return 0;
    }
    uint32_t header[5] = {kMagic, kVersion, flags, (uint32_t)functions_size,
                          (uint32_t)total_functions};
    memcpy(out, header, sizeof header);
    // The rounding goes in front of the records, not behind them, so the last record still ends
    // exactly at the literal area and a walk over it stops there.
    size_t area_at = functions_size - total_area;
    memset(out + 20 + total_functions * 4, 0, area_at - 20 - total_functions * 4);
    size_t offset_at = 20;
    // Copies each input's records unchanged, then patches what depends on position. Distances to
    // sub-records are relative to their parent, so they stay right after the move.
    for (const Input &input : inputs) {
        const Reader &rd = input.rd;
        size_t length = rd.literals - rd.first;
        memcpy(out + area_at, rd.base + rd.first, length);
        const size_t moved_to = area_at;
        for (uint32_t i = 0; i < input.count; i++) {
            // Each function offset moves with its area: an offset of 32 in an input whose first
            // record is at 32 becomes 232 if the area is copied to 232.
            uint32_t at = (uint32_t)(prv_u32(rd.base + 20 + (size_t)i * 4) - rd.first + moved_to);
            memcpy(out + offset_at, &at, 4);
            offset_at += 4;
        }
        // Literal offsets into the merged table; line tables and names where they now lie.
        prv_each_literal_slot(
            out, moved_to, moved_to + length,
            [&](const AreaRecord &r) {
                // A regular expression holds no offsets, so there is nothing to move.
                if (!r.function) return true;
                ecma_compiled_code_t header;
                memcpy(&header, out + r.at, sizeof header);
                if (header.line_info_count != 0)
                    header.line_info_p =
                        (sOvLineInfoEntry *)(uintptr_t)((uintptr_t)header.line_info_p - rd.first +
                                                        moved_to);
                if (header.resource_name_p != nullptr)
                    header.resource_name_p =
                        (ecma_string_t *)(uintptr_t)((uintptr_t)header.resource_name_p - rd.first +
                                                     moved_to);
                // The header is edited in a local copy and written back, since the record in the
                // output is reached only as bytes.
                memcpy(out + r.at, &header, sizeof header);
                return true;
            },
            [&](uint8_t *slot) {
                ecma_value_t v = prv_u32(slot);
                if (!prv_is_literal_offset(v)) return true;
                ecma_value_t value = v;
                // Resolves the literal again from the input to get the live value that is the
                // map's key. It must give the same value as in the first walk, or prv_map finds no
                // entry; that walk has already accepted the slot, so the result is not tested.
                prv_resolve(&rd, &value);
                v = prv_map(map, map_count, value);
                memcpy(slot, &v, 4);
                return true;
            });
        area_at += length;
    }
    if (map) qmem_heap_free_block(map, map_count * sizeof *map);
    *error_p = nullptr;
    // The size in bytes of the merged snapshot, literal area included.
    return end;
}
