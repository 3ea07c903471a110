// The system log: one prefixed line per call on standard output, and plain console prints.
#pragma once

#include <cstdarg>
#include <cstdint>

enum eOvLogLevel : uint32_t {
    kov_log_verbose = 0,
    kov_log_debug = 10,
    kov_log_info = 20,
    kov_log_warning = 30,
    kov_log_error = 40,
    kov_log_always = 100,
};

// One log line: "[L][hh:mm:ss.mmm][thread] message\r\n". Lines below the threshold (10 at
// start) are dropped; level 100 is always written.
void Ov_DebugLog_Log(uint32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Ov_DebugLog_LogV(uint32_t level, const char *format, va_list args);
void Ov_DebugLog_LogText(uint8_t level, const char *text);
void Ov_DebugLog_SetLevel(uint32_t level);
uint32_t Ov_DebugLog_GetLevel();
// Creates the "serial_logs" mutex and serialises whole lines from then on.
void Ov_DebugLog_Init();

// A hook that may forward every line of level 20 and above elsewhere; it answers 0 when it
// forwarded the line. Without a hook nothing is forwarded.
typedef int (*tOvDebugLogForwardHook)(const char *prefix, const char *format, va_list args);
void Ov_DebugLog_SetForwardHook(tOvDebugLogForwardHook hook);

// Plain prints on standard output: no prefix, no lock.
void Ov_DebugLog_PrintText(const char *text);
void Ov_DebugLog_PrintNewline();
void Ov_DebugLog_PrintDec(const char *label, int32_t value, uint8_t is_unsigned);
void Ov_DebugLog_PrintHex(const char *label, uint32_t value, uint8_t width_bytes);
void Ov_DebugLog_PrintFloat(const char *label, uint32_t decimals, float value);
void Ov_DebugLog_PrintHexBytes(const void *data, uint32_t length);
void Ov_DebugLog_HexDump(uintptr_t start_address, const void *data, uint32_t length);

#define OV_LOG(level, ...) Ov_DebugLog_Log((level), __VA_ARGS__)
#define OV_LOGV(...) Ov_DebugLog_Log(kov_log_verbose, __VA_ARGS__)
#define OV_LOGD(...) Ov_DebugLog_Log(kov_log_debug, __VA_ARGS__)
#define OV_LOGI(...) Ov_DebugLog_Log(kov_log_info, __VA_ARGS__)
#define OV_LOGW(...) Ov_DebugLog_Log(kov_log_warning, __VA_ARGS__)
#define OV_LOGE(...) Ov_DebugLog_Log(kov_log_error, __VA_ARGS__)
#define OV_LOGA(...) Ov_DebugLog_Log(kov_log_always, __VA_ARGS__)
