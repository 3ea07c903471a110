// Fuzzes the JavaScript parser: source text to compiled code or a SyntaxError, then the dump.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "js/engine/cbc_dump.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_value.h"
#include "js/engine/parser.h"
#include "js/engine/quoll.h"

namespace {

// The heap of an app's context.
constexpr uint32_t kHeapSize = 262144;

quoll_context_t *g_context = nullptr;
std::jmp_buf *g_fatal_target = nullptr;

void prv_open_context() {
    g_context = quoll_create_context(
        kHeapSize, [](size_t size, void *) { return malloc(size); }, nullptr);
    if (g_context == nullptr) abort();
    quoll_init(0);
}

void prv_ignore_line(void *, const char *) {}

} // namespace

quoll_context_t *quoll_port_get_current_context(void) {
    return g_context;
}

void quoll_port_fatal(uint32_t code) {
    // Running out of the engine heap is an outcome the engine allows; anything else is a bug.
    if (code == ERR_OUT_OF_MEMORY && g_fatal_target != nullptr) std::longjmp(*g_fatal_target, 1);
    fprintf(stderr, "fatal engine error %u\n", code);
    abort();
}

double quoll_port_get_current_time(void) {
    return 0.0;
}

double quoll_port_get_local_time_zone_adjustment(double, bool) {
    return 0.0;
}

void quoll_port_job_queue_not_empty(void) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_context == nullptr) prv_open_context();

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
    g_fatal_target = &target;
    if (setjmp(target) != 0) {
        // The context was left mid-operation: it is dropped and a new one made.
        free(g_context);
        g_context = nullptr;
        g_fatal_target = nullptr;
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
    g_fatal_target = nullptr;
    return 0;
}
