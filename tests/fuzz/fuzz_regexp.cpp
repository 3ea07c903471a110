// Fuzzes the regular-expression compiler and matcher: pattern and subject from the input, the
// match bounded by a step budget.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/lit_strings.h"
#include "js/engine/quoll.h"
#include "js/engine/re_compiler.h"
#include "js/engine/re_matcher.h"

#include "fuzz_js_port.h"

namespace {

// Enough for every ordinary pattern; a catastrophic one ends with its RangeError.
constexpr uint64_t kStepBudget = 200000;

// The pattern as an engine string: UTF-8 text as it is, any other bytes one character each.
ecma_string_t *prv_pattern_string(const uint8_t *data, size_t size) {
    if (lit_is_valid_utf8_string(data, (lit_utf8_size_t)size))
        return ecma_new_ecma_string_from_utf8_converted_to_cesu8(data, (lit_utf8_size_t)size);
    std::vector<lit_utf8_byte_t> cesu8;
    for (size_t i = 0; i < size; i++) {
        lit_utf8_byte_t buffer[3];
        lit_utf8_size_t length = lit_code_unit_to_utf8(data[i], buffer);
        cesu8.insert(cesu8.end(), buffer, buffer + length);
    }
    return ecma_new_ecma_string_from_utf8(cesu8.data(), (lit_utf8_size_t)cesu8.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_js_open_context();

    // The first byte holds the flags, the pattern runs to the first NUL byte and the subject is
    // the rest, one character per byte, a 0x01 byte followed by two bytes giving any character.
    if (size == 0) return 0;
    uint16_t flags = data[0] & (RE_FLAG_GLOBAL | RE_FLAG_IGNORE_CASE | RE_FLAG_MULTILINE);
    data++;
    size--;
    const uint8_t *nul = (const uint8_t *)memchr(data, 0, size);
    size_t pattern_size = nul != nullptr ? (size_t)(nul - data) : size;
    std::vector<ecma_char_t> subject;
    for (size_t i = pattern_size + 1; i < size; i++) {
        if (data[i] == 0x01 && i + 2 < size) {
            subject.push_back((ecma_char_t)(data[i + 1] << 8 | data[i + 2]));
            i += 2;
        } else {
            subject.push_back(data[i]);
        }
    }

    std::jmp_buf target;
    g_fuzz_js_fatal_target = &target;
    if (setjmp(target) != 0) {
        fuzz_js_drop_context();
        return 0;
    }
    ecma_string_t *pattern_p = prv_pattern_string(data, pattern_size);
    const re_compiled_code_t *code_p = nullptr;
    ecma_value_t result = re_compile_bytecode(&code_p, pattern_p, flags);
    ecma_deref_ecma_string(pattern_p);
    if (ecma_is_value_error(result)) {
        ecma_free_pending_error();
    } else {
        std::vector<uint32_t> captures;
        result = re_exec_code_units(code_p, subject.data(), (uint32_t)subject.size(), 0, &captures,
                                    kStepBudget);
        if (ecma_is_value_error(result)) {
            ecma_free_pending_error();
        } else if (ecma_is_value_true(result)) {
            // Every capture lies inside the subject, in order.
            for (size_t i = 0; i < captures.size(); i += 2) {
                if (captures[i] == RE_POSITION_UNSET || captures[i + 1] == RE_POSITION_UNSET)
                    continue;
                if (captures[i] > captures[i + 1] || captures[i + 1] > subject.size()) abort();
            }
            if (captures[0] == RE_POSITION_UNSET || captures[1] == RE_POSITION_UNSET) abort();
        }
        ecma_bytecode_deref((ecma_compiled_code_t *)&code_p->header);
    }
    g_fuzz_js_fatal_target = nullptr;
    return 0;
}
