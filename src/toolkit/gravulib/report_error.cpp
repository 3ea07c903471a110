// The toolkit's error reporter: one "GRAVU:" line per error, choosing its form by which of
// message, name and location are present.
#include "toolkit/gravulib/gravulib.h"

#include <cstring>

namespace {

// Paths are printed without their leading directory: the last separator among the first eight
// characters ends what is skipped ("source/gravu/..." prints from "gravu/", "../../x" from "x").
constexpr size_t kPathSkipWindow = 8;

const char *prv_short_path(const char *path) {
    const char *start = path;
    size_t window = strnlen(path, kPathSkipWindow);
    for (size_t i = 0; i < window; i++) {
        if (path[i] == '/' || path[i] == '\\') start = path + i + 1;
    }
    return start;
}

} // namespace

int report_error(const char *source_path, int line, int error, const char *message,
                 const char *name, const char *location, int result) {
    if (!source_path) return 22;
    const char *path = prv_short_path(source_path);
    if (message && name && location) {
        log_printf("GRAVU: %s:%d: Error %d %s '%s' in %s", path, line, error, message, name,
                   location);
    } else if (message && name) {
        log_printf("GRAVU: %s:%d: Error %d %s '%s'", path, line, error, message, name);
    } else if (message && location) {
        log_printf("GRAVU: %s:%d: Error %d %s in %s", path, line, error, message, location);
    } else if (message) {
        log_printf("GRAVU: %s:%d: Error %d %s", path, line, error, message);
    } else if (name) {
        log_printf("GRAVU: %s:%d: Error %d '%s'", path, line, error, name);
    } else if (location) {
        log_printf("GRAVU: %s:%d: Error %d in %s", path, line, error, location);
    } else {
        log_printf("GRAVU: %s:%d: Error %d", path, line, error);
    }
    return result;
}
