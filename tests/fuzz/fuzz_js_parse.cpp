// Fuzzes the JavaScript parser: source text to compiled code or a SyntaxError, then the dump.
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "js/engine/cbc_dump.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_value.h"
#include "js/engine/parser.h"
#include "js/engine/quoll.h"

#include "fuzz_js_port.h"

namespace {

void prv_ignore_line(void *, const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_js_open_context();

    // The first byte picks strict mode and the Function-constructor form (parameters up to the
    // first NUL byte); the rest is the source.
    uint32_t options = 0;
    const uint8_t *args = nullptr;
    size_t args_size = 0;
    if (size > 0) {
        options = data[0] & PARSER_OPTION_STRICT_MODE;
        bool with_args = (data[0] & 0x2) != 0;
        data++;
        size--;
        if (with_args) {
            const uint8_t *nul = (const uint8_t *)memchr(data, 0, size);
            if (nul != nullptr) {
                args = data;
                args_size = (size_t)(nul - data);
                size -= args_size + 1;
                data = nul + 1;
            }
        }
    }

    std::jmp_buf target;
    g_fuzz_js_fatal_target = &target;
    if (setjmp(target) != 0) {
        fuzz_js_drop_context();
        return 0;
    }
    ecma_compiled_code_t *code = nullptr;
    ecma_value_t result = parser_parse_script(args, args_size, data, size, options, &code);
    if (ecma_is_value_error(result)) {
        ecma_free_pending_error();
    } else {
        cbc_dump_compiled_code(code, CBC_DUMP_ALL, prv_ignore_line, nullptr);
        ecma_bytecode_deref(code);
    }
    g_fuzz_js_fatal_target = nullptr;
    return 0;
}
