// The API initialisation chain of an app's context and developer evaluation.
#include "js/runtime/ov_jsapi_private.h"

#include <cstring>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_i18n_private.h"
#include "js/runtime/ov_jsapi_magicstr_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_promises_private.h"
#include "js/runtime/ov_jsapi_timers_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"

namespace {

constexpr size_t kEvalResultSize = 256;

// State slot 17: the class registry and the app's declared version.
struct UtilState {
    quoll_value_t registry;
    tOvJsApiVersion version;
};

bool s_initialized;

} // namespace

// The order below matters. The class registry and the app's version are in place first, because
// Ov_JsAPI_GetRegistry asserts on the util slot and modules choose their properties by the app's
// version while they define their classes.
void Ov_JsAPI_Init(const tOvJsApiVersion *app_version) {
    tOvJsApiVersion current = Ov_JsAPI_Version_GetCurrent();
    // The app host refuses apps of other versions before it creates their context.
    OV_ASSERT_FATAL(Ov_JsAPI_Version_IsSupportedBy(app_version, &current));
    UtilState *util = (UtilState *)Ov_JsAPI_StateAlloc(kOvJsStateUtil, sizeof(UtilState));
    util->registry = quoll_create_object();
    util->version = *app_version;
    Ov_JsAPI_Version_SetApp(app_version);
    Ov_JsAPI_MagicStr_Register();
    Ov_JsAPI_Promises_Init();
    Ov_JsAPI_Console_Init();
    Ov_JsAPI_Events_Init();
    Ov_JsAPI_Svg_Init();
    Ov_JsAPI_Timers_Init();
    Ov_JsAPI_AnimationFrame_Init();
    Ov_JsAPI_NumberFormat_Install();
    Ov_JsAPI_Require_Init();
    s_initialized = true;
}

void Ov_JsAPI_Deinit() {
    // A second call, or one after Ov_JsAPI_Abandon, does nothing.
    if (!s_initialized) return;
    // Cleared before any app code runs, so a nested call from an unload handler returns at once.
    s_initialized = false;
    // The unload handlers are JavaScript, so they run while events, timers, helpers and the
    // registry still exist.
    Ov_JsAPI_Appbit_OnUnload();
    Ov_JsAPI_Require_Deinit();
    Ov_JsAPI_AnimationFrame_Deinit();
    Ov_JsAPI_Timers_Deinit();
    Ov_JsAPI_Svg_Deinit();
    Ov_JsAPI_Events_Deinit();
    Ov_JsAPI_Bind_Deinit();
    Ov_JsAPI_Promises_Deinit();
    UtilState *util = (UtilState *)Ov_JsAPI_StateGet(kOvJsStateUtil);
    if (util) quoll_release_value(util->registry);
    Ov_JsAPI_StateFree(kOvJsStateUtil);
    Ov_JsAPI_Version_SetApp(nullptr);
}

// For an engine that has failed: no engine value is released here, only native bookkeeping is
// reset, and no unload handler runs.
void Ov_JsAPI_Abandon() {
    s_initialized = false;
    Ov_JsAPI_Bind_Abandon();
    Ov_JsAPI_Svg_Abandon();
    Ov_JsAPI_Timers_Abandon();
    Ov_JsAPI_Version_SetApp(nullptr);
}

// The value is borrowed: no reference is added, so callers must not release it.
quoll_value_t Ov_JsAPI_GetRegistry() {
    UtilState *util = (UtilState *)Ov_JsAPI_StateGet(kOvJsStateUtil);
    OV_ASSERT_FATAL(util != nullptr && "state");
    return util->registry;
}

bool Ov_JsAPI_IsInitialized() {
    return s_initialized;
}

void Ov_JsAPI_EvalCommand(const char *text, const void *request) {
    // The result is owned here and released once at the end, whichever branch reports it.
    quoll_value_t result = quoll_eval((const uint8_t *)text, strlen(text), 0);
    if (request == nullptr) {
        // The console's prompt: the error is printed as any unhandled one is, the value on a
        // line of its own.
        if (quoll_value_is_error(result)) {
            Ov_JsAPI_PrintUnhandled(result);
        } else {
            // The two extra bytes take the line end: with at most 255 characters of text, the
            // three bytes copied below (CR, LF and the terminator) end exactly at byte 258.
            char line[kEvalResultSize + 2];
            size_t n = Ov_JsAPI_Console_FormatValue(result, line, kEvalResultSize);
            memcpy(line + n, "\r\n", 3);
            Ov_Tolvaport_PrintText(line);
        }
    } else if (quoll_value_is_error(result)) {
        Ov_Tolvaport_SendEvalResult(false, request, nullptr);
        Ov_JsAPI_PrintUnhandled(result);
    } else {
        char buffer[kEvalResultSize] = {};
        quoll_value_t str = quoll_value_to_string(result);
        // Text of up to 255 bytes is sent whole. Longer text, or a failed conversion, leaves the
        // zeroed buffer, so the reply still reports success but with an empty string.
        if (!quoll_value_is_error(str) && quoll_get_utf8_string_size(str) < sizeof buffer)
            quoll_string_to_utf8_char_buffer(str, (uint8_t *)buffer, sizeof buffer - 1);
        quoll_release_value(str);
        Ov_Tolvaport_SendEvalResult(true, request, buffer);
    }
    quoll_release_value(result);
}
