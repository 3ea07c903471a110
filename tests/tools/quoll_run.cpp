// quoll-run: runs JavaScript files in one engine context, for tests and benchmarks.
//
//   quoll-run [--heap BYTES] FILE...
//   quoll-run --help
//
// The files run in order in one global environment; print(...) and console.log(...) write their
// arguments joined by a space and a newline, and Date sees the host's clock and local time zone.
// An uncaught error prints "Uncaught <error as text>" on stderr and exits 1; a fatal engine error
// prints its text and exits 3, as does a script too big to parse in the heap. Pending promise
// jobs run after the files.
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_value.h"
#include "js/engine/quoll.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The heap an app's context gets.
constexpr uint32_t kDefaultHeapSize = 262144;

quoll_context_t *g_context = nullptr;

// The UTF-8 text of a value's string conversion.
std::string prv_text_of(quoll_value_t value) {
    quoll_value_t str = quoll_value_to_string(value);
    if (quoll_value_is_error(str)) {
        quoll_release_value(str);
        return "<unprintable>";
    }
    std::string text(quoll_get_utf8_string_size(str), '\0');
    quoll_string_to_utf8_char_buffer(str, (uint8_t *)text.data(), (uint32_t)text.size());
    quoll_release_value(str);
    return text;
}

quoll_value_t prv_print(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                        const uint32_t count) {
    std::string line;
    for (uint32_t i = 0; i < count; i++) {
        if (i > 0) line += ' ';
        line += prv_text_of(args[i]);
    }
    line += '\n';
    fwrite(line.data(), 1, line.size(), stdout);
    return quoll_create_undefined();
}

bool prv_read_file(const char *path, std::string *out) {
    FILE *file = fopen(path, "rb");
    if (file == nullptr) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), file)) > 0) out->append(buf, n);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

const char *prv_fatal_text(uint32_t code) {
    switch (code) {
    case ERR_OUT_OF_MEMORY:
        return "out of memory";
    case ERR_REF_COUNT_LIMIT:
        return "reference count limit reached";
    case ERR_DISABLED_BYTE_CODE:
        return "disabled byte code";
    case ERR_FAILED_INTERNAL_ASSERTION:
        return "internal assertion failed";
    default:
        return "unknown fatal error";
    }
}

// Local time minus UTC at a second since the epoch, straight from the C library.
bool prv_libc_offset_ms(time_t seconds, double *offset_p) {
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr) return false;
    *offset_p = (double)local.tm_gmtoff * 1000.0;
    return true;
}

// The offsets of the last UTC days asked about. localtime_r reads the zone's rules anew on each
// call (for times past the zone file's last transition it parses the rule text every time), and
// a script working with dates asks about the same few days again and again. A day whose first
// and last second have the offset of the second asked about is taken to have it throughout: no
// zone changes its offset and back within a day. A day with a change in it is asked about
// second by second. The C library takes the time zone once, so the offsets never change
// during a run.
constexpr time_t kSecondsPerDay = 86400;
constexpr uint32_t kZoneCacheSize = 16;
struct zone_cache_entry_t {
    time_t day;
    double offset_ms;
    bool used;
};
zone_cache_entry_t g_zone_cache[kZoneCacheSize];

// Local time minus UTC at an instant (milliseconds since the epoch), 0 when it is unknown.
double prv_zone_offset_ms(double unix_ms) {
    if (!std::isfinite(unix_ms)) return 0.0;
    time_t seconds = (time_t)std::floor(unix_ms / 1000.0);
    time_t day = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds - 1) / kSecondsPerDay) - 1;
    zone_cache_entry_t &entry = g_zone_cache[(uint64_t)day % kZoneCacheSize];
    if (entry.used && entry.day == day) return entry.offset_ms;
    double offset = 0.0, first = 0.0, last = 0.0;
    if (!prv_libc_offset_ms(seconds, &offset)) return 0.0;
    if (prv_libc_offset_ms(day * kSecondsPerDay, &first) &&
        prv_libc_offset_ms(day * kSecondsPerDay + kSecondsPerDay - 1, &last) && first == offset &&
        last == offset)
        entry = {day, offset, true};
    return offset;
}

// The parser reports running out of heap with a null exception, as it has no memory left to
// build an error object; no script code has run yet, so nothing else can have thrown null.
bool prv_is_parse_out_of_memory(quoll_value_t parsed) {
    if (!quoll_value_is_error(parsed)) return false;
    quoll_value_t error = quoll_get_value_from_error(parsed, false);
    bool is_null = quoll_value_is_null(error);
    quoll_release_value(error);
    return is_null;
}

// Sets a property of an object to a value, releasing the name.
void prv_set(quoll_value_t object, const char *name, quoll_value_t value) {
    quoll_value_t key = quoll_create_string((const uint8_t *)name);
    quoll_release_value(quoll_set_property(object, key, value));
    quoll_release_value(key);
}

// print(...) and console.log(...), so ordinary scripts and benchmark harnesses run unchanged.
void prv_install_globals(void) {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t print = quoll_create_external_function(prv_print);
    prv_set(global, "print", print);
    quoll_value_t console = quoll_create_object();
    prv_set(console, "log", print);
    prv_set(global, "console", console);
    quoll_release_value(console);
    quoll_release_value(print);
    quoll_release_value(global);
}

constexpr const char kUsage[] = "usage: quoll-run [--heap BYTES] FILE...\n";

int prv_usage(void) {
    fputs(kUsage, stderr);
    return 2;
}

int prv_help(void) {
    printf("%s"
           "Runs the JavaScript files in order in one engine context and one global environment.\n"
           "\n"
           "Options:\n"
           "  --heap BYTES  the engine's heap, 1 to 262144 bytes (default 262144, an app's)\n"
           "  -h, --help    print this help and exit\n"
           "\n"
           "print(...) and console.log(...) write their arguments on one line. Exit status: 0\n"
           "when every file ran, 1 after an uncaught error, 2 for a command line that cannot be\n"
           "used or a file that cannot be read, 3 for a fatal engine error.\n",
           kUsage);
    return 0;
}

} // namespace

quoll_context_t *quoll_port_get_current_context(void) {
    return g_context;
}

void quoll_port_fatal(uint32_t code) {
    fflush(stdout);
    fprintf(stderr, "fatal engine error %u: %s\n", code, prv_fatal_text(code));
    exit(3);
}

double quoll_port_get_current_time(void) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0.0;
    return (double)now.tv_sec * 1000.0 + (double)(now.tv_nsec / 1000000);
}

// The host's local time zone, daylight saving included, for the instant asked about. A local
// time is first read as UTC to find the offset that applies near it.
double quoll_port_get_local_time_zone_adjustment(double unix_ms, bool is_utc) {
    double offset = prv_zone_offset_ms(unix_ms);
    if (is_utc) return offset;
    return prv_zone_offset_ms(unix_ms - offset);
}

void quoll_port_job_queue_not_empty(void) {}

int main(int argc, char **argv) {
    uint32_t heap_size = kDefaultHeapSize;
    std::vector<const char *> files;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return prv_help();
        if (strcmp(argv[i], "--heap") == 0) {
            if (i + 1 >= argc) return prv_usage();
            errno = 0;
            char *end = nullptr;
            unsigned long value = strtoul(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || value == 0 || value > 262144) {
                fprintf(stderr, "quoll-run: the heap size must be 1 to 262144 bytes\n");
                return 2;
            }
            heap_size = (uint32_t)value;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "quoll-run: unknown option %s\n", argv[i]);
            return prv_usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) return prv_usage();

    g_context = quoll_create_context(
        heap_size, [](size_t size, void *) { return malloc(size); }, nullptr);
    if (g_context == nullptr) {
        fprintf(stderr, "quoll-run: no memory for the engine context\n");
        return 3;
    }
    quoll_init(0);
    prv_install_globals();

    int status = 0;
    for (const char *path : files) {
        std::string source;
        if (!prv_read_file(path, &source)) {
            fprintf(stderr, "quoll-run: cannot read %s\n", path);
            status = 2;
            break;
        }
        quoll_value_t func =
            quoll_parse(nullptr, 0, (const uint8_t *)source.data(), source.size(), 0);
        if (prv_is_parse_out_of_memory(func)) {
            fflush(stdout);
            fprintf(stderr, "quoll-run: %s: out of memory while parsing\n", path);
            quoll_release_value(func);
            status = 3;
            break;
        }
        quoll_value_t result = func;
        if (!quoll_value_is_error(func)) {
            // Backtraces name the file the code came from.
            const char *base = strrchr(path, '/');
            base = base != nullptr ? base + 1 : path;
            ecma_op_function_set_resource_name(ecma_get_object_from_value(func),
                                               (const uint8_t *)base, (uint32_t)strlen(base));
            result = quoll_run(func);
            quoll_release_value(func);
        }
        if (quoll_value_is_error(result)) {
            quoll_value_t error = quoll_get_value_from_error(result, true);
            std::string text = prv_text_of(error);
            quoll_release_value(error);
            fflush(stdout);
            fprintf(stderr, "Uncaught %s\n", text.c_str());
            status = 1;
            break;
        }
        quoll_release_value(result);
    }
    if (status == 0) {
        // Promise reactions run once the scripts are done, as an app's message loop runs them.
        quoll_value_t jobs = quoll_run_all_enqueued_jobs();
        if (quoll_value_is_error(jobs)) {
            quoll_value_t error = quoll_get_value_from_error(jobs, true);
            std::string text = prv_text_of(error);
            quoll_release_value(error);
            fflush(stdout);
            fprintf(stderr, "Uncaught %s\n", text.c_str());
            status = 1;
        } else {
            quoll_release_value(jobs);
        }
    }
    fflush(stdout);
    quoll_cleanup();
    free(g_context);
    return status;
}
