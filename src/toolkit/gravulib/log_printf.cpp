// The toolkit's log printer: the one path by which toolkit messages and assertion reports
// reach the desktop (standard error on a terminal, the system log otherwise).
#include "toolkit/gravulib/gravulib.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr size_t kLogBufferSize = 1024;

int s_log_enabled = 1;
char s_log_buffer[kLogBufferSize];
// Guards the shared buffer so that formatting and writing one line is atomic.
std::mutex s_log_lock;
GravuGlueErrorHook s_glue_error_hook = nullptr;

// Writes one finished text: a terminal gets the text and a line end, anything else (a pipe, a
// file, no stderr at all) gets one system-log entry.
void prv_write_text(const char *text) {
    if (isatty(STDERR_FILENO)) {
        fputs(text, stderr);
        fputs("\r\n", stderr);
        fflush(stderr);
    } else {
        system_log_write(text);
    }
}

} // namespace

void set_glue_error_hook(GravuGlueErrorHook hook) {
    s_glue_error_hook = hook;
}

void glue_error(int error, uint32_t caller_tag, GravuCaller where) {
    GravuGlueErrorHook hook = s_glue_error_hook;
    if (hook) hook(error, caller_tag, where);
}

int set_log_enabled(int enabled) {
    int previous = s_log_enabled;
    s_log_enabled = enabled;
    return previous;
}

void log_vprintf(const char *format, va_list args) {
    if (!s_log_enabled) return;
    std::lock_guard<std::mutex> guard(s_log_lock);
    // vsnprintf cuts longer output to 1023 characters and terminates it.
    vsnprintf(s_log_buffer, kLogBufferSize, format, args);
    prv_write_text(s_log_buffer);
}

void log_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    log_vprintf(format, args);
    va_end(args);
}

void log_puts(const char *text) {
    prv_write_text(text ? text : "(null)");
}

void system_log_write(const char *text) {
    syslog(LOG_NOTICE, "%s", text);
}

void system_log_vformat(const char *format, va_list args) {
    vsyslog(LOG_NOTICE, format, args);
}
