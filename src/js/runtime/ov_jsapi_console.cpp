// The global console object: one console line per argument at the calling script location,
// and the text the console's prompt shows for a value.
#include <cstring>

#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"

namespace {

constexpr size_t kMessageSize = 250;
// Room for "[object Object]" and a little more: a text that long is no plain object's.
constexpr size_t kProbeSize = 32;

// A plain object is one whose text is still the default one: no toString of its own (or none
// at all, as for an object without a prototype).
bool prv_plain_object(quoll_value_t value) {
    if (quoll_value_is_array(value)) return true;
    if (!quoll_value_is_object(value) || quoll_value_is_function(value)) return false;
    char probe[kProbeSize];
    Ov_JsAPI_ToStringEllipsis(value, probe, sizeof probe, false);
    return probe[0] == '\0' || strcmp(probe, "[object Object]") == 0;
}

quoll_value_t prv_print(uint32_t level, const quoll_value_t args[], uint32_t count) {
    char text[kMessageSize];
    for (uint32_t i = 0; i < count; i++) {
        Ov_JsAPI_ToStringEllipsis(args[i], text, sizeof text, true);
        Ov_JsAPI_LogAtCurrentLocation(level, text);
    }
    return quoll_create_undefined();
}

quoll_value_t prv_log(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                      const uint32_t count) {
    return prv_print(kOvJsLevelLog, args, count);
}

quoll_value_t prv_info(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                       const uint32_t count) {
    return prv_print(kOvJsLevelInfo, args, count);
}

quoll_value_t prv_warn(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                       const uint32_t count) {
    return prv_print(kOvJsLevelWarn, args, count);
}

quoll_value_t prv_error(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                        const uint32_t count) {
    return prv_print(kOvJsLevelError, args, count);
}

// The arguments are ignored: only the stack lines are printed.
quoll_value_t prv_trace(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                        const uint32_t) {
    Ov_JsAPI_PrintStack(0, nullptr);
    return quoll_create_undefined();
}

} // namespace

size_t Ov_JsAPI_Console_FormatValue(quoll_value_t value, char *buffer, size_t size) {
    if (!quoll_value_is_error(value) && prv_plain_object(value)) {
        // A cycle or a member that cannot be written makes the JSON text fail: the value's own
        // text is shown then.
        quoll_value_t json = quoll_json_stringify(value);
        bool written = !quoll_value_is_error(json) && quoll_value_is_string(json);
        size_t n = written ? Ov_JsAPI_ToStringEllipsis(json, buffer, size, true) : 0;
        quoll_release_value(json);
        if (written) return n;
    }
    return Ov_JsAPI_ToStringEllipsis(value, buffer, size, true);
}

void Ov_JsAPI_Console_Init() {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t existing = Ov_JsAPI_GetNamed(global, "console");
    OV_ASSERT_FATAL(quoll_value_is_undefined(existing)); // "was_created"
    quoll_release_value(existing);
    quoll_value_t console = quoll_create_object();
    Ov_JsAPI_DefineFunction(console, "log", prv_log);
    Ov_JsAPI_DefineFunction(console, "info", prv_info);
    Ov_JsAPI_DefineFunction(console, "warn", prv_warn);
    Ov_JsAPI_DefineFunction(console, "error", prv_error);
    Ov_JsAPI_DefineFunction(console, "trace", prv_trace);
    Ov_JsAPI_SetNamed(global, "console", console);
    quoll_release_value(console);
    quoll_release_value(global);
}
