// Text dump of compiled-code records: header, literal table, byte code and line-info table.
#include "js/engine/cbc_dump.h"

#include "js/engine/cbc_opcode.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/re_compiler.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Lines are short: an opcode name and a few operands, or a literal cut to this length.
constexpr size_t CBC_DUMP_LINE_SIZE = 256;
// Counts bytes, not characters, and applies before escaping.
constexpr size_t CBC_DUMP_TEXT_LIMIT = 64;

// One line under construction. The length stays at most 255, which keeps room for the terminator.
struct prv_line_t {
    char text[CBC_DUMP_LINE_SIZE];
    size_t length;
};

void prv_append(prv_line_t *line, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Adds formatted text at the end of the line and cuts whatever does not fit, so callers need not
// check the space left.
void prv_append(prv_line_t *line, const char *format, ...) {
    if (line->length >= sizeof(line->text) - 1) return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line->text + line->length, sizeof(line->text) - line->length, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had. With 250 characters present and
    // 20 to add, the length becomes 270 and the next line brings it back to 255.
    if (n > 0) line->length += (size_t)n;
    if (line->length > sizeof(line->text) - 1) line->length = sizeof(line->text) - 1;
}

// Prints a string in quotes, with quotes, backslashes and bytes outside printable ASCII as \xNN. A
// two-byte UTF-8 character therefore appears as two escapes. The text may contain zero bytes, so
// the loop runs by size.
void prv_append_string(prv_line_t *line, ecma_string_t *string_p) {
    // Room for the digits of a string that is stored as a number; chars may point into it, so it
    // has to live as long as the loop.
    lit_utf8_byte_t buffer[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    lit_utf8_size_t size;
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(string_p, &size, buffer);
    prv_append(line, "\"");
    for (lit_utf8_size_t i = 0; i < size && i < CBC_DUMP_TEXT_LIMIT; i++) {
        uint8_t c = chars[i];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            prv_append(line, "%c", c);
        else
            prv_append(line, "\\x%02x", c);
    }
    // Exactly 64 bytes end with a plain quote, 65 or more with dots as well. If all 64 bytes are
    // escaped they need 256 characters, and the line's own limit cuts the end.
    prv_append(line, size > CBC_DUMP_TEXT_LIMIT ? "...\"" : "\"");
}

void prv_append_value(prv_line_t *line, ecma_value_t value) {
    if (ecma_is_value_string(value)) {
        prv_append_string(line, ecma_get_string_from_value(value));
    } else if (ecma_is_value_integer_number(value)) {
        prv_append(line, "%" PRId32, ecma_get_integer_from_value(value));
    } else if (ecma_is_value_float_number(value)) {
        // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 shows as
        // 0.10000000000000001.
        prv_append(line, "%.17g", ecma_get_float_from_value(value));
    } else {
        prv_append(line, "value 0x%08" PRIx32, value);
    }
}

// Hands the line to the writer and empties it for reuse. The text is only good during the call; a
// writer that wants to keep it must copy it.
void prv_emit(prv_line_t *line, cbc_dump_writer_t writer, void *user_p) {
    line->text[line->length] = '\0';
    writer(user_p, line->text);
    line->length = 0;
}

// The two opcode sets use overlapping numbers, so the ext flag decides which comparison applies.
bool prv_is_return(uint16_t opcode, bool ext) {
    if (ext) return opcode == CBC_EXT_CONSTRUCTOR_RETURN;
    return opcode >= CBC_RETURN && opcode <= CBC_RETURN_WITH_LITERAL;
}

// Walks the byte code one instruction at a time. Each operand read moves p, so operands must be
// read in their stored order and in full, or the next opcode would be taken from the middle of
// this instruction.
void prv_dump_code(const ecma_compiled_code_t *code_p, uint32_t sections, cbc_dump_writer_t writer,
                   void *user_p) {
    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(code_p, &args);
    const uint8_t *record_p = (const uint8_t *)code_p;
    const uint8_t *p = ecma_compiled_code_byte_code(code_p);
    const uint8_t *end_p = record_p + ((size_t)code_p->size << QMEM_ALIGNMENT_LOG);
    // Non-strict functions that need an arguments object have argument_end values stored at the
    // end of the record. They are not byte code, so the end is moved in front of them.
    if ((code_p->status_flags & CBC_CODE_FLAGS_ARGUMENTS_NEEDED) &&
        !(code_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE))
        end_p -= (size_t)args.argument_end * sizeof(ecma_value_t);

    prv_line_t line = {{0}, 0};
    while (p < end_p) {
        const uint8_t *instruction_p = p;
        bool ext = *p == CBC_EXT_OPCODE;
        if (ext) p++;
        if (p >= end_p) break;
        uint16_t opcode = *p++;
        // Checked before the flag and name tables are indexed. The dump stops here because the
        // length of an unknown instruction, and so the start of the next one, cannot be known.
        if (ext ? opcode >= CBC_EXT_OPCODE_COUNT : opcode >= CBC_OPCODE_COUNT) {
            prv_append(&line, "BAD_OPCODE %u", opcode);
            prv_emit(&line, writer, user_p);
            return;
        }
        uint8_t flags = ext ? cbc_ext_flags[opcode] : cbc_flags[opcode];
        if (sections & CBC_DUMP_OFFSETS)
            prv_append(&line, "%4u ", (unsigned)(instruction_p - record_p));
        prv_append(&line, "%s", ext ? cbc_ext_names[opcode] : cbc_names[opcode]);

        if (!ext && opcode == CBC_INITIALIZE_VARS) {
            uint16_t first = ecma_compiled_code_read_literal_index(code_p, &p);
            uint16_t last = ecma_compiled_code_read_literal_index(code_p, &p);
            prv_append(&line, " %u %u", first, last);
            // The 32-bit counter lets the loop end even when last is 65535, where a 16-bit one
            // would wrap to 0.
            for (uint32_t i = first; i <= last && p < end_p; i++)
                prv_append(&line, " %u", ecma_compiled_code_read_literal_index(code_p, &p));
        } else if (!ext && opcode == CBC_SET_BYTECODE_PTR) {
            uint64_t address;
            // The address sits in the byte stream without alignment, so it is copied out and not
            // read through a cast pointer.
            memcpy(&address, p, sizeof(address));
            p += sizeof(address);
            prv_append(&line, " 0x%" PRIx64, address);
        } else {
            uint32_t literals = cbc_literal_operand_count(flags);
            for (uint32_t i = 0; i < literals; i++)
                prv_append(&line, " %u", ecma_compiled_code_read_literal_index(code_p, &p));
            if (flags & CBC_HAS_BYTE_ARG) prv_append(&line, " %u", *p++);
            if (flags & CBC_HAS_BRANCH_ARG) {
                uint32_t length = cbc_branch_offset_length(opcode);
                uint32_t offset = 0;
                // The offset is stored with its highest byte first: the bytes 01 02 give 258.
                for (uint32_t i = 0; i < length; i++) offset = (offset << 8) | *p++;
                size_t start = (size_t)(instruction_p - record_p);
                // Branches count from the first byte of their own instruction, including an
                // extension prefix. From offset 300, a distance of 258 leads to 558 forwards or to
                // 42 backwards.
                size_t target = cbc_branch_is_forward(flags) ? start + offset : start - offset;
                prv_append(&line, " ->%zu", target);
            }
        }
        prv_emit(&line, writer, user_p);

        // After a return only the zero padding may be left.
        if (prv_is_return(opcode, ext)) {
            // A return may also stand in the middle of a function, so the dump ends only if all
            // remaining bytes are zero. Without this check the padding would be decoded as
            // instructions.
            const uint8_t *q = p;
            while (q < end_p && *q == 0) q++;
            if (q == end_p) return;
        }
    }
}

// Writes the chosen sections of one record, then calls itself for the records nested in it.
void prv_dump(const ecma_compiled_code_t *code_p, uint32_t sections, cbc_dump_writer_t writer,
              void *user_p) {
    prv_line_t line = {{0}, 0};
    // Regular expressions have a different layout without the argument fields and literal table
    // read below. They get their single line whatever sections were asked for.
    if (!(code_p->status_flags & CBC_CODE_FLAGS_FUNCTION)) {
        const re_compiled_code_t *re_p = (const re_compiled_code_t *)code_p;
        prv_append(&line, "regexp flags=0x%04x pattern=", code_p->status_flags);
        prv_append_value(&line, re_p->pattern);
        prv_emit(&line, writer, user_p);
        return;
    }

    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(code_p, &args);
    const ecma_value_t *table = ecma_compiled_code_literal_table(code_p);

    if (sections & CBC_DUMP_HEADER) {
        prv_append(&line,
                   "code size=%u flags=0x%04x stack_limit=%u argument_end=%u register_end=%u "
                   "ident_end=%u const_literal_end=%u literal_end=%u",
                   (unsigned)code_p->size * 8, code_p->status_flags, args.stack_limit,
                   args.argument_end, args.register_end, args.ident_end, args.const_literal_end,
                   args.literal_end);
        prv_emit(&line, writer, user_p);
    }
    if (sections & CBC_DUMP_LITERALS) {
        for (uint32_t i = args.register_end; i < args.literal_end; i++) {
            // Registers share the numbering with literals but have no table entry. With
            // register_end 3, literal 5 is table[2].
            ecma_value_t entry = table[i - args.register_end];
            prv_append(&line, "literal %u ", i);
            if (i < args.ident_end) {
                prv_append(&line, "ident ");
                prv_append_value(&line, entry);
            } else if (i < args.const_literal_end) {
                prv_append(&line, "const ");
                prv_append_value(&line, entry);
            } else {
                // Entries from const_literal_end on are compressed pointers to compiled code and
                // not values, so they must not go to prv_append_value.
                const ecma_compiled_code_t *child_p =
                    qmem_get_pointer<const ecma_compiled_code_t>((qmem_cpointer_t)entry);
                if (child_p == code_p)
                    prv_append(&line, "self");
                else if (child_p->status_flags & CBC_CODE_FLAGS_FUNCTION)
                    prv_append(&line, "function");
                else
                    prv_append(&line, "regexp");
            }
            prv_emit(&line, writer, user_p);
        }
    }
    if (sections & CBC_DUMP_CODE) prv_dump_code(code_p, sections, writer, user_p);
    if (sections & CBC_DUMP_LINE_INFO) {
        for (uint64_t i = 0; i < code_p->line_info_count; i++) {
            const sOvLineInfoEntry *entry = &code_p->line_info_p[i];
            prv_append(&line, "line %u %u:%u", entry->offset, entry->line, entry->column);
            prv_emit(&line, writer, user_p);
        }
    }
    if (sections & CBC_DUMP_CHILDREN) {
        for (uint32_t i = args.const_literal_end; i < args.literal_end; i++) {
            const ecma_compiled_code_t *child_p = qmem_get_pointer<const ecma_compiled_code_t>(
                (qmem_cpointer_t)table[i - args.register_end]);
            // A function can list itself among its literals; following that entry would recurse
            // without end.
            if (child_p == code_p) continue;
            prv_append(&line, "{ literal %u", i);
            prv_emit(&line, writer, user_p);
            // The line was emitted just before, so it is empty here, and the nested call builds
            // its text in a buffer of its own. The braces around it show where each nested record
            // begins and ends.
            prv_dump(child_p, sections, writer, user_p);
            prv_append(&line, "}");
            prv_emit(&line, writer, user_p);
        }
    }
}

} // namespace

// Sections is a set of CBC_DUMP bits, and the same set applies to nested records. The writer is
// called once per line, without a newline in the text, and user_p is passed through to it
// untouched.
void cbc_dump_compiled_code(const ecma_compiled_code_t *code_p, uint32_t sections,
                            cbc_dump_writer_t writer, void *user_p) {
    prv_dump(code_p, sections, writer, user_p);
}
