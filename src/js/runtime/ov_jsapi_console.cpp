// The global console object: one console line per argument at the calling script location.
#include <cstring>

#include "js/runtime/ov_jsapi.h"
#include "js/runtime/ov_jsapi_util.h"
#include "js/runtime/ov_tolvaport.h"
#include "vos/ov_assert.h"

namespace {

constexpr size_t kMessageSize = 250;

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
