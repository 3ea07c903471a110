// The system log: one prefixed line per call on standard output, and plain console prints.
#include "vos/ov_debug_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/time.h>

#include "vos/ov_assert.h"

namespace {

constexpr size_t kPrefixSize = 40;
constexpr uint32_t kDefaultThreshold = kov_log_debug;
// Lines from level 20 up are offered to the forwarding hook.
constexpr uint32_t kForwardFromLevel = kov_log_info;

uint32_t s_threshold = kDefaultThreshold;
tOvDebugLogForwardHook s_forward_hook = nullptr;
bool s_lock_on = false;
pthread_mutex_t s_serial_logs;

char prv_level_letter(uint32_t level) {
    switch (level) {
    case kov_log_verbose: return 'V';
    case kov_log_debug: return 'D';
    case kov_log_info: return 'I';
    case kov_log_warning: return 'W';
    case kov_log_error: return 'E';
    case kov_log_always: return 'A';
    default: return '?';
    }
}

// "[L][hh:mm:ss.mmm][thread] ": the local time of day of the current UTC time with its
// milliseconds; the desktop's threads have no name, so the column stays empty.
void prv_format_prefix(uint32_t level, char prefix[kPrefixSize]) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    const char *thread_name = "";
    int name_length = 0;
    snprintf(prefix, kPrefixSize, "[%c][%02u:%02u:%02u.%03u][%-*s] ", prv_level_letter(level),
             (unsigned)local.tm_hour, (unsigned)local.tm_min, (unsigned)local.tm_sec,
             (unsigned)(now.tv_usec / 1000), name_length, thread_name);
}

void prv_write_line(const char *prefix, const char *format, va_list args) {
    if (s_lock_on) pthread_mutex_lock(&s_serial_logs);
    // The stream's own lock keeps each line whole even while the log lock is off.
    flockfile(stdout);
    fputs(prefix, stdout);
    vfprintf(stdout, format, args);
    fputs("\r\n", stdout);
    fflush(stdout);
    funlockfile(stdout);
    if (s_lock_on) pthread_mutex_unlock(&s_serial_logs);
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

uint32_t Ov_DebugLog_GetLevel() { return s_threshold; }

void Ov_DebugLog_Init() {
    pthread_mutexattr_t attributes;
    OV_ASSERT_FATAL(pthread_mutexattr_init(&attributes) == 0);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    OV_ASSERT_FATAL(pthread_mutex_init(&s_serial_logs, &attributes) == 0);
    pthread_mutexattr_destroy(&attributes);
    s_lock_on = true;
}

void Ov_DebugLog_SetForwardHook(tOvDebugLogForwardHook hook) { s_forward_hook = hook; }

void Ov_DebugLog_PrintText(const char *text) { fputs(text ? text : "[NULL]", stdout); }

void Ov_DebugLog_PrintNewline() { fputs("\r\n", stdout); }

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
