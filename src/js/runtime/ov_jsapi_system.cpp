// Module "system": the app's view of its memory, the memory-pressure monitor with its events,
// and launchApp for starting another app by UUID.
#include "js/runtime/ov_jsapi_system_private.h"

#include <cstdio>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_timer.h"

namespace {

enum : uint32_t { kLevelNormal = 0, kLevelHigh = 1, kLevelCritical = 2 };

// Levels by whole percent of use: into high at 86, stay high from 80, leave critical below 90.
constexpr uint32_t kEnterHighPercent = 86;
constexpr uint32_t kStayHighPercent = 80;
constexpr uint32_t kStayCriticalPercent = 90;
// The first polls after loading or after a change do not count, so a level holds a little.
constexpr uint32_t kPollsIgnored = 2;
// A UUID text of 36 characters and its terminator; the launch argument's JSON text.
constexpr size_t kArgumentsText = 128;
constexpr size_t kErrorText = 100;

struct SystemState {
    quoll_value_t module;
    qmem_free_unused_memory_callback_t previous;
    uint32_t level;
    uint32_t polls;
    uint8_t busy;
    uint32_t timer_id;
};

const char *const kPressureNames[] = {"normal", "high", "critical"};

SystemState *prv_state() {
    return (SystemState *)Ov_JsAPI_StateGet(kOvJsStateSystem);
}

quoll_value_t prv_js_total(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    quoll_heap_stats_t stats = {};
    quoll_get_memory_stats(&stats);
    return quoll_create_number((double)stats.size);
}

quoll_value_t prv_js_used(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                          const uint32_t) {
    quoll_heap_stats_t stats = {};
    quoll_get_memory_stats(&stats);
    return quoll_create_number((double)stats.allocated_bytes);
}

quoll_value_t prv_js_peak(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                          const uint32_t) {
    quoll_heap_stats_t stats = {};
    quoll_get_memory_stats(&stats);
    return quoll_create_number((double)stats.peak_allocated_bytes);
}

// The desktop has no native heap of the watch's kind: a total of 1 and nothing used.
quoll_value_t prv_native_total(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    return quoll_create_number(1);
}

quoll_value_t prv_native_zero(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                              const uint32_t) {
    return quoll_create_number(0);
}

quoll_value_t prv_pressure(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    uint32_t level = prv_state()->level;
    if (level > kLevelCritical) return quoll_create_undefined();
    return Ov_JsAPI_String(kPressureNames[level]);
}

quoll_value_t prv_no_constructor(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                 const uint32_t) {
    return quoll_create_undefined();
}

// The text of the launch argument: JSON of the value, refused when it needs 128 bytes or more.
quoll_value_t prv_arguments_text(quoll_value_t arguments, char *out) {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t json = Ov_JsAPI_GetNamed(global, "JSON");
    quoll_value_t stringify = Ov_JsAPI_GetNamed(json, "stringify");
    quoll_value_t text = quoll_call_function(stringify, json, &arguments, 1);
    quoll_release_value(stringify);
    quoll_release_value(json);
    quoll_release_value(global);
    if (quoll_value_is_error(text)) return text;
    quoll_value_t result = quoll_create_undefined();
    if (quoll_value_is_string(text)) {
        uint32_t size = quoll_get_utf8_string_size(text);
        if (size >= kArgumentsText) {
            result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Arguments are too large");
        } else {
            quoll_string_to_utf8_char_buffer(text, (uint8_t *)out, kArgumentsText - 1);
            out[size] = '\0';
        }
    }
    quoll_release_value(text);
    return result;
}

// Starts another installed app by UUID. No app permission guards this: none of them covers
// starting an app, and the launcher treats the request as a launch from the switcher (no force,
// so an app it refuses to start stays unstarted).
quoll_value_t prv_launch_app(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                             const uint32_t count) {
    char uuid_text[kOvUuidTextSize] = {};
    quoll_value_t arguments = quoll_create_undefined();
    tOvJsArgSpec arg_descs[] = {{uuid_text, kOvJsArgStringBuffer, 0, {}},
                                {&arguments, kOvJsArgAny, 1, {}}};
    arg_descs[0].extra.size = sizeof uuid_text;
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, arg_descs, 2, 0);
    if (quoll_value_is_error(bound)) return bound;
    char json[kArgumentsText] = {};
    bool has_arguments = !quoll_value_is_undefined(arguments);
    if (has_arguments) {
        quoll_value_t refused = prv_arguments_text(arguments, json);
        if (quoll_value_is_error(refused)) return refused;
    }
    OvUuid uuid;
    bool launched = false;
    if (OvUtil_Uuid_FromString(uuid_text, &uuid)) {
        const char *argv[] = {json, nullptr};
        eOvStatus status =
            Ov_Gui_Launcher_LaunchAppByUuid(uuid_text, has_arguments ? argv : nullptr, false);
        if (status == kov_ok) {
            launched = true;
        } else {
            OV_LOGE("Failed to launch app: %d", (int)status);
        }
    }
    if (launched) return quoll_create_undefined();
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Unable to launch app with uuid: \"%s\"",
                                 uuid_text);
}

quoll_value_t prv_system_constructor(const quoll_value_t, const quoll_value_t this_value,
                                     const quoll_value_t[], const uint32_t) {
    quoll_value_t memory = Ov_JsAPI_ConstructRegistryClass("Memory", nullptr, 0);
    if (quoll_value_is_error(memory)) return memory;
    Ov_JsAPI_DefineReadOnly(this_value, "memory", memory);
    quoll_release_value(memory);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0)) {
        quoll_value_t launch = quoll_create_external_function(prv_launch_app);
        Ov_JsAPI_SetNamed(this_value, "launchApp", launch);
        quoll_release_value(launch);
    }
    return quoll_create_undefined();
}

quoll_value_t prv_memory_constructor(const quoll_value_t, const quoll_value_t this_value,
                                     const quoll_value_t[], const uint32_t) {
    const char *const members[][2] = {
        {"js", "JSMemory"}, {"native", "NativeMemory"}, {"monitor", "MemoryPressureMonitor"}};
    for (const auto &member : members) {
        quoll_value_t part = Ov_JsAPI_ConstructRegistryClass(member[1], nullptr, 0);
        if (quoll_value_is_error(part)) return part;
        Ov_JsAPI_DefineReadOnly(this_value, member[0], part);
        quoll_release_value(part);
    }
    return quoll_create_undefined();
}

void prv_define_getters(const char *name, quoll_external_handler_t total,
                        quoll_external_handler_t used, quoll_external_handler_t peak) {
    quoll_value_t prototype = Ov_JsAPI_DefineRegistryClass(name, prv_no_constructor);
    Ov_JsAPI_DefineAccessor(prototype, "total", total, nullptr);
    Ov_JsAPI_DefineAccessor(prototype, "used", used, nullptr);
    Ov_JsAPI_DefineAccessor(prototype, "peak", peak, nullptr);
    quoll_release_value(prototype);
}

void prv_notify_listeners(SystemState *state) {
    if (quoll_value_is_undefined(state->module)) return;
    quoll_value_t memory = Ov_JsAPI_GetNamed(state->module, "memory");
    quoll_value_t monitor = Ov_JsAPI_GetNamed(memory, "monitor");
    quoll_value_t none = quoll_create_undefined();
    Ov_JsAPI_CallOnHandler(monitor, "onmemorypressurechange", none);
    Ov_JsAPI_Events_DispatchByName(monitor, none, "memorypressurechange");
    quoll_release_value(monitor);
    quoll_release_value(memory);
}

void prv_poll_timer_start(SystemState *state) {
    AppCommon *app = Ov_Tolvaport_GetApp();
    OV_ASSERT_FATAL(app != nullptr);
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&state->timer_id, (int32_t)app->queue,
                                       kov_msg_poll_memory_pressure) == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelClock(state->timer_id, kov_Sec) == kov_ok);
}

void prv_poll_timer_stop(SystemState *state) {
    if (state->timer_id == 0) return;
    OV_ASSERT_FATAL(Ov_Vos_TimerDisable(state->timer_id) == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_TimerDelete(state->timer_id) == kov_ok);
    state->timer_id = 0;
}

uint32_t prv_next_level(uint32_t level, uint32_t js, uint32_t native) {
    switch (level) {
    case kLevelNormal:
        return js >= kEnterHighPercent || native >= kEnterHighPercent ? kLevelHigh : kLevelNormal;
    case kLevelHigh:
        return js >= kStayHighPercent || native >= kStayHighPercent ? kLevelHigh : kLevelNormal;
    default:
        return js < kStayHighPercent       ? kLevelNormal
               : js < kStayCriticalPercent ? kLevelHigh
                                           : kLevelCritical;
    }
}

} // namespace

void Ov_JsAPI_System_Init() {
    SystemState *state = (SystemState *)Ov_JsAPI_StateAlloc(kOvJsStateSystem, sizeof(SystemState));
    state->module = quoll_create_undefined();
    quoll_release_value(Ov_JsAPI_DefineRegistryClass("System", prv_system_constructor));
    quoll_release_value(Ov_JsAPI_DefineRegistryClass("Memory", prv_memory_constructor));
    prv_define_getters("JSMemory", prv_js_total, prv_js_used, prv_js_peak);
    prv_define_getters("NativeMemory", prv_native_total, prv_native_zero, prv_native_zero);
    quoll_value_t monitor =
        Ov_JsAPI_DefineRegistryClass("MemoryPressureMonitor", prv_no_constructor);
    Ov_JsAPI_DefineAccessor(monitor, "pressure", prv_pressure, nullptr);
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    Ov_JsAPI_SetPrototype(monitor, events);
    quoll_release_value(events);
    quoll_release_value(monitor);
}

quoll_value_t Ov_JsAPI_System_Get() {
    SystemState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("System", nullptr, 0);
        if (quoll_value_is_error(module)) return module;
        state->module = module;
        state->previous =
            qmem_register_free_unused_memory_callback(Ov_JsAPI_System_OnFreeUnusedMemory);
        prv_poll_timer_start(state);
    }
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_System_Deinit() {
    SystemState *state = prv_state();
    if (state == nullptr) return;
    if (!quoll_value_is_undefined(state->module)) {
        qmem_free_unused_memory_callback_t ours =
            qmem_register_free_unused_memory_callback(state->previous);
        OV_ASSERT_FATAL(ours == Ov_JsAPI_System_OnFreeUnusedMemory);
        prv_poll_timer_stop(state);
        quoll_release_value(state->module);
    }
    Ov_JsAPI_StateFree(kOvJsStateSystem);
}

void Ov_JsAPI_System_SetPressure(uint32_t level) {
    SystemState *state = prv_state();
    if (state == nullptr) return;
    state->level = level;
    state->polls = 0;
    // A listener that allocates can bring on another change: it only moves the level.
    if (state->busy) return;
    state->busy = 1;
    prv_notify_listeners(state);
    state->busy = 0;
}

void Ov_JsAPI_System_PollMemoryPressure() {
    SystemState *state = prv_state();
    if (state == nullptr) return;
    if (state->polls++ < kPollsIgnored) return;
    quoll_heap_stats_t stats = {};
    quoll_get_memory_stats(&stats);
    uint32_t js = stats.size ? (uint32_t)(stats.allocated_bytes * 100 / stats.size) : 0;
    uint32_t native = 0;
    uint32_t next = prv_next_level(state->level, js, native);
    if (next != state->level) Ov_JsAPI_System_SetPressure(next);
}

void Ov_JsAPI_System_OnFreeUnusedMemory(qmem_free_unused_memory_severity_t severity) {
    SystemState *state = prv_state();
    qmem_free_unused_memory_callback_t previous = state ? state->previous : nullptr;
    if (previous) previous(severity);
    if (severity != QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW) {
        Ov_JsAPI_System_SetPressure(kLevelCritical);
        if (previous) previous(severity);
    }
}
