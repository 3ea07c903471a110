// The system log: one prefixed line per call on standard output, and plain console prints.
#include "vos/ov_debug_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "vos/ov_assert.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr size_t kPrefixSize = 40;
constexpr uint32_t kDefaultThreshold = kov_log_debug;
// Lines from level 20 up are offered to the forwarding hook.
constexpr uint32_t kForwardFromLevel = kov_log_info;

uint32_t s_threshold = kDefaultThreshold;
tOvDebugLogForwardHook s_forward_hook = nullptr;
bool s_lock_on = false;
sOvVosMutex s_serial_logs;

char prv_level_letter(uint32_t level) {
    switch (level) {
    case kov_log_verbose:
        return 'V';
    case kov_log_debug:
        return 'D';
    case kov_log_info:
        return 'I';
    case kov_log_warning:
        return 'W';
    case kov_log_error:
        return 'E';
    case kov_log_always:
        return 'A';
    default:
        return '?';
    }
}

// "[L][hh:mm:ss.mmm][thread] ": the local time of day of the current UTC time with its
// milliseconds, and the thread's name (empty on the desktop, so the column reads "[]").
void prv_format_prefix(uint32_t level, char prefix[kPrefixSize]) {
    uint16_t milliseconds = 0;
    time_t seconds = (time_t)Ov_Vos_TimeGetUtc(&milliseconds);
    struct tm local;
    localtime_r(&seconds, &local);
    const char *thread_name = "";
    uint32_t name_length = 0;
    Ov_Vos_ThreadGetCurrentName(&thread_name, &name_length);
    snprintf(prefix, kPrefixSize, "[%c][%02u:%02u:%02u.%03u][%-*s] ", prv_level_letter(level),
             (unsigned)local.tm_hour, (unsigned)local.tm_min, (unsigned)local.tm_sec,
             (unsigned)milliseconds, (int)name_length, thread_name ? thread_name : "");
}

void prv_write_line(const char *prefix, const char *format, va_list args) {
    if (s_lock_on) Ov_Vos_MutexLock(&s_serial_logs, kOvVosWaitForever);
    // The stream's own lock keeps each line whole even while the log lock is off.
    flockfile(stdout);
    fputs(prefix, stdout);
    vfprintf(stdout, format, args);
    fputs("\r\n", stdout);
    fflush(stdout);
    funlockfile(stdout);
    if (s_lock_on) Ov_Vos_MutexUnlock(&s_serial_logs);
}

} // namespace

void Ov_DebugLog_LogV(uint32_t level, const char *format, va_list args) {
    char prefix[kPrefixSize];
    bool have_prefix = false;
    if (level >= kForwardFromLevel && s_forward_hook) {
        prv_format_prefix(level, prefix);
        have_prefix = true;
        va_list copy;
        va_copy(copy, args);
        s_forward_hook(prefix, format, copy);
        va_end(copy);
    }
    if (level != kov_log_always && level < s_threshold) return;
    if (!have_prefix) prv_format_prefix(level, prefix);
    prv_write_line(prefix, format, args);
}

void Ov_DebugLog_Log(uint32_t level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    Ov_DebugLog_LogV(level, format, args);
    va_end(args);
}

void Ov_DebugLog_LogText(uint8_t level, const char *text) {
    if (!text) {
        fputs("[NULL]\r\n", stdout);
        fflush(stdout);
        return;
    }
    Ov_DebugLog_Log(level, "%s", text);
}

void Ov_DebugLog_SetLevel(uint32_t level) {
    s_threshold = level;
    if (level < kov_log_always) {
        Ov_DebugLog_Log(kov_log_debug, "Hurray! All norelease *_LOGs enabled of level >= %d!",
                        (int)level);
    }
}

uint32_t Ov_DebugLog_GetLevel() {
    return s_threshold;
}

void Ov_DebugLog_Init() {
    // A failure to create the mutex is fatal inside the create call.
    Ov_Vos_MutexCreate(&s_serial_logs, "serial_logs");
    s_lock_on = true;
}

void Ov_DebugLog_SetForwardHook(tOvDebugLogForwardHook hook) {
    s_forward_hook = hook;
}

// Written through at once, like the log lines: on a pipe stdout is fully buffered, and a quiet
// system would otherwise hold an app's last console line back until something else logs.
void Ov_DebugLog_PrintText(const char *text) {
    fputs(text ? text : "[NULL]", stdout);
    fflush(stdout);
}

void Ov_DebugLog_PrintNewline() {
    fputs("\r\n", stdout);
    fflush(stdout);
}

void Ov_DebugLog_PrintDec(const char *label, int32_t value, uint8_t is_unsigned) {
    if (is_unsigned) {
        printf("%s%u", label ? label : "", (uint32_t)value);
    } else {
        printf("%s%d", label ? label : "", value);
    }
}

void Ov_DebugLog_PrintHex(const char *label, uint32_t value, uint8_t width_bytes) {
    if (width_bytes) {
        printf("%s%0*X", label ? label : "", 2 * width_bytes, value);
    } else {
        printf("%s%X", label ? label : "", value);
    }
}

void Ov_DebugLog_PrintFloat(const char *label, uint32_t decimals, float value) {
    int32_t whole = (int32_t)value;
    float fraction = value - (float)whole;
    if (fraction < 0) fraction = -fraction;
    uint32_t scale = 1;
    for (uint32_t i = 0; i < decimals && scale < 1000000000u; i++) scale *= 10;
    // A value between -1 and 0 has no sign in its integer part, so it is printed here.
    const char *sign = (value < 0 && value > -1) ? "-" : "";
    printf("%s%s%d.", label ? label : "", sign, whole);
    if (decimals) printf("%0*u", (int)decimals, (uint32_t)(fraction * (float)scale));
}

void Ov_DebugLog_PrintHexBytes(const void *data, uint32_t length) {
    uint32_t count = length & 0xffff;
    const unsigned char *bytes = (const unsigned char *)data;
    for (uint32_t i = 0; i < count; i++) {
        printf(" %02X", bytes[i]);
        if ((i + 1) % 16 == 0 || i + 1 == count) fputs("\r\n", stdout);
    }
}

void Ov_DebugLog_HexDump(uintptr_t start_address, const void *data, uint32_t length) {
    const unsigned char *bytes = (const unsigned char *)data;
    for (uint32_t line = 0; line < length; line += 16) {
        printf("%08lX ", (unsigned long)(start_address + line));
        for (uint32_t i = line; i < line + 16; i++) {
            if (i < length) {
                printf("%02X ", bytes[i]);
            } else {
                fputs("   ", stdout);
            }
        }
        fputc('\t', stdout);
        for (uint32_t i = line; i < line + 16 && i < length; i++) {
            fputc(bytes[i] >= ' ' && bytes[i] <= '~' ? bytes[i] : '.', stdout);
        }
        fputs("\r\n", stdout);
    }
}
