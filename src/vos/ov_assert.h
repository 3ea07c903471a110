// Assertion reports: fatal ones print a block and abort, ASSERT_Log reports and goes on.
#pragma once

#include <cstdint>

// Prints "Calling OV_Assert_Fatal:" with file, line, function, message and return address,
// then aborts the process.
[[noreturn]] void OV_Assert_Fatal(const char *file, uint32_t line, const char *func,
                                  const char *msg, uint32_t return_address);
[[noreturn]] void OV_Assert_FatalWithData(const char *file, uint32_t line, const char *func,
                                          const char *msg, uint32_t return_address,
                                          const void *data);
// One line "ASSERT_Log: Type: %d func_addr: 0x%08x lr: 0x%08x, file: %s, line: %d, func: %s,
// expr: %s"; the program goes on. The type names the reporting module (11 the timer thread,
// 50 the handle tables, ...).
void ASSERT_Log(uint32_t type, const void *func_addr, const char *file, uint32_t line,
                const char *func, const char *expr);
void ASSERT_Log_Data(uint32_t type, const void *func_addr, const char *file, uint32_t line,
                     const char *func, const char *expr, const void *data, uint32_t length);
void ASSERT_Log_Brief(uint32_t type, const void *func_addr);
void ASSERT_Log_LowPriority(uint32_t type, const void *func_addr);
void ASSERT_Print(const char *file, uint32_t line, const char *func, const char *msg);
uint8_t OV_Assert_StartupQuery();

// An address inside the calling function, reported as the function's address.
#define OV_HERE()                                                                                  \
    ({                                                                                             \
        __label__ ov_here_;                                                                        \
    ov_here_:                                                                                      \
        (const void *)&&ov_here_;                                                                  \
    })

// Ends the program when the condition does not hold (programming errors, impossible POSIX
// failures). Function, message and return address stay empty, as every fatal report does.
#define OV_ASSERT_FATAL(cond)                                                                      \
    do {                                                                                           \
        if (!(cond)) OV_Assert_Fatal(__FILE__, __LINE__, nullptr, nullptr, 0);                     \
    } while (0)

// Reports a broken invariant with the module's type code and the failed expression, then goes on.
#define OV_ASSERT_LOG(type, cond)                                                                  \
    do {                                                                                           \
        if (!(cond)) ASSERT_Log((type), OV_HERE(), __FILE__, __LINE__, __func__, #cond);           \
    } while (0)

// Reports unconditionally with a given expression text (for "false", "kov_ok == rc", ...).
#define OV_ASSERT_REPORT(type, expr_text)                                                          \
    ASSERT_Log((type), OV_HERE(), __FILE__, __LINE__, __func__, (expr_text))
