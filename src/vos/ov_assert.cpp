// Assertion reports, printed line by line through the toolkit's log printer.
#include "vos/ov_assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "toolkit/gravulib/gravulib.h"

namespace {

uint32_t prv_low32(const void *address) {
    return (uint32_t)(uintptr_t)address;
}

// One line of a fatal report. The log printer writes to standard error only when it is a
// terminal and to the system log otherwise; a program that ends here under a service manager, a
// pipe or a test's capture would leave nothing where its user looks, so the line goes to standard
// error as well.
void __attribute__((format(printf, 1, 2))) prv_fatal_line(const char *format, ...) {
    va_list args;
    va_start(args, format);
    log_vprintf(format, args);
    va_end(args);
    if (isatty(STDERR_FILENO)) return;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputs("\r\n", stderr);
    fflush(stderr);
}

} // namespace

void OV_Assert_Fatal(const char *file, uint32_t line, const char *func, const char *msg,
                     uint32_t return_address) {
    prv_fatal_line("Calling OV_Assert_Fatal:");
    prv_fatal_line("  file: %s", file);
    prv_fatal_line("  line: %d", (int)line);
    prv_fatal_line("  func: %s", func);
    prv_fatal_line("  msg : %s", msg);
    prv_fatal_line("  LR  : 0x%08x", return_address);
    abort();
}

void OV_Assert_FatalWithData(const char *file, uint32_t line, const char *func, const char *msg,
                             uint32_t return_address, const void *) {
    OV_Assert_Fatal(file, line, func, msg, return_address);
}

void ASSERT_Log(uint32_t type, const void *func_addr, const char *file, uint32_t line,
                const char *func, const char *expr) {
    log_printf("ASSERT_Log: Type: %d func_addr: 0x%08x lr: 0x%08x, file: %s, line: %d, func: %s, "
               "expr: %s",
               (int)type, prv_low32(func_addr), 0u, file, (int)line, func, expr);
}

void ASSERT_Log_Data(uint32_t type, const void *func_addr, const char *file, uint32_t line,
                     const char *func, const char *expr, const void *data, uint32_t length) {
    ASSERT_Log(type, func_addr, file, line, func, expr);
    if (!data || !length) return;
    log_printf("data: ");
    const unsigned char *bytes = (const unsigned char *)data;
    for (uint32_t i = 0; i < length; i++) log_printf("%hhu", bytes[i]);
}

void ASSERT_Log_Brief(uint32_t type, const void *func_addr) {
    log_printf("ASSERT_Log: Type: %d func_addr: 0x%08x", (int)type, prv_low32(func_addr));
}

void ASSERT_Log_LowPriority(uint32_t type, const void *func_addr) {
    log_printf("ASSERT_Log_LowPriority: Type: %d func_addr: 0x%08x", (int)type,
               prv_low32(func_addr));
}

void ASSERT_Print(const char *file, uint32_t line, const char *func, const char *msg) {
    log_printf("ASSERT: %s:%d", file, (int)line);
    if (func) log_printf(" func: %s", func);
    if (msg) log_printf(" msg:  %s", msg);
}

uint8_t OV_Assert_StartupQuery() {
    return 0;
}
