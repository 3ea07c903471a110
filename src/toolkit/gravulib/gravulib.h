// The toolkit's base library: log printer, error reporter, clocks, profiling, locks, bounded
// strings, the x131 hash, UTC calendar conversion and the image row-stride rule.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <pthread.h>

#include "toolkit/gravulib/gravu_status.h"

// Where a failure was reported: the file, line and function of the code that reported it. Taken
// as a default argument, it names the caller of the reporting function, so that every report
// says where it comes from; a helper that reports for its callers takes one the same way and
// hands it on.
struct GravuCaller {
    const char *file;
    uint32_t line;
    const char *function;
    static constexpr GravuCaller here(const char *file = __builtin_FILE(),
                                      uint32_t line = __builtin_LINE(),
                                      const char *function = __builtin_FUNCTION()) {
        return {file, line, function};
    }
};

// The platform glue registers the hook that every library failure is reported through (error
// number, the reporting caller's tag and where it was reported). Without one, failures are only
// returned.
typedef void (*GravuGlueErrorHook)(int error, uint32_t caller_tag, GravuCaller where);
void set_glue_error_hook(GravuGlueErrorHook hook);
void glue_error(int error, uint32_t caller_tag, GravuCaller where = GravuCaller::here());
// The caller tag of a report that names no caller.
constexpr uint32_t kGravuNoCallerTag = 0;

// Log printer: one line per call to standard error when that is a terminal, else one entry in
// the system log. Writes nothing while the log switch is 0.
void log_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_vprintf(const char *format, va_list args);
void log_puts(const char *text);
int set_log_enabled(int enabled);
void system_log_write(const char *text);
void system_log_vformat(const char *format, va_list args);

// Prints one "GRAVU: path:line: Error n ..." line and returns `result`, so a caller reports and
// returns in one step. Message, name and location are optional.
int report_error(const char *source_path, int line, int error, const char *message,
                 const char *name, const char *location, int result);

// Clocks and sleeping.
uint64_t time_ms();
int64_t time_us();
int sleep_ms(int64_t ms);
void divide_with_remainder(uint64_t a, uint64_t b, uint64_t *quotient, uint64_t *remainder);
bool ratio_round(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint32_t steps, uint32_t *whole,
                 uint32_t *fraction);

// Profiling.
int stack_depth_sample(int restart);
void profile_reset(int ignored);
void profile_print();

// Threads and locks; failures go to the glue's error hook and are returned.
enum { kGravuMutexWait = 1, kGravuMutexTry = 2 };
int mutex_create(pthread_mutex_t *mutex);
int mutex_lock(pthread_mutex_t *mutex, int mode);
int mutex_unlock(pthread_mutex_t *mutex);
int mutex_destroy(pthread_mutex_t *mutex);
int thread_start_detached(void *(*entry)(void *), void *argument);
void *autorelease_pool_push();
void autorelease_pool_pop(void *pool);

// Bounded strings.
size_t strlcat_checked(char *destination, const char *source, size_t size);
size_t strlcpy_checked(char *destination, const char *source, size_t size);
size_t strlcat_bounded(char *destination, const char *source, size_t size, size_t capacity);
size_t strlcpy_bounded(char *destination, const char *source, size_t size, size_t limit);
char *strlcpy_or_null(char *destination, const char *source, size_t size);
int format_text(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The x131 hash: state = state * 131 + value, wrapping at 32 bits.
void hash131_set(uint32_t *state, uint32_t value);
void hash131_add(uint32_t *state, uint32_t value);
uint32_t hash131_get(const uint32_t *state);
uint32_t hash131_bytes(const char *text, int length);

// Proleptic Gregorian UTC calendar from seconds since 1970.
struct tm *utc_from_epoch(const int64_t *seconds, struct tm *calendar);

// Padded size and 32-bit aligned row stride of an image of the given pixel format (bits per
// pixel in bits 16..23 of the format).
int compute_image_layout(uint32_t pixel_format, uint32_t border, uint32_t width, uint32_t height,
                         uint32_t *padded_width, uint32_t *padded_height, uint32_t *stride);
