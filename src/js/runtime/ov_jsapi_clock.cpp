// Module "clock": "tick" events every second, minute or hour, aligned to the wall clock, from
// one periodic wall-clock timer on the app's queue.
#include <cstring>
#include <ctime>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/glue/glue_strftime.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

enum : uint32_t { kOff = 0, kSeconds = 1, kMinutes = 2, kHours = 3 };

const char *const kGranularityNames[] = {"off", "seconds", "minutes", "hours"};
// The longest name and its NUL: a longer text is no granularity.
constexpr size_t kGranularityText = 8;

struct ClockState {
    quoll_value_t module;
    uint32_t granularity;
    uint32_t last_tick;
    quoll_value_t clock_proto;
    uint32_t timer_id;
};

ClockState *prv_state() {
    return (ClockState *)Ov_JsAPI_StateGet(kOvJsStateClock);
}

void prv_timer_stop(ClockState *state) {
    if (state->timer_id == 0) return;
    OV_ASSERT_FATAL(Ov_Vos_TimerDisable(state->timer_id) == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_TimerDelete(state->timer_id) == kov_ok);
    state->timer_id = 0;
}

void prv_timer_set(ClockState *state, uint32_t granularity) {
    if (state->timer_id == 0) {
        AppCommon *app = Ov_Tolvaport_GetApp();
        OV_ASSERT_FATAL(app != nullptr);
        OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&state->timer_id, (int32_t)app->queue,
                                           kov_msg_js_clock_tick) == kov_ok);
    }
    if (granularity == kOff) {
        prv_timer_stop(state);
        return;
    }
    uint8_t kind = granularity == kHours     ? kov_Hour
                   : granularity == kMinutes ? kov_Minute
                                             : kov_Sec;
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelClock(state->timer_id, kind) == kov_ok);
}

// The timer's period in milliseconds for the granularity.
int64_t prv_period_ms(uint32_t granularity) {
    return granularity == kHours ? 3600000 : granularity == kMinutes ? 60000 : 1000;
}

// The UTC second of the boundary the timer last expired at: the timer is now armed for the next
// one, a period later. The expiry can reach the app a moment before its boundary (the timer
// thread fires what is due within a millisecond) or well after it (a busy queue): the time read
// when the message is handled would then name the second before, which is the last tick again,
// or skip one.
uint32_t prv_expired_second(const ClockState *state) {
    uint64_t now = Ov_Vos_TimeGetMs64(nullptr);
    uint32_t next = Ov_Vos_TimerGetExpiry(state->timer_id);
    int64_t next_ms = (int64_t)now + (int32_t)(next - (uint32_t)now);
    int64_t boundary_ms = next_ms - prv_period_ms(state->granularity);
    return (uint32_t)((boundary_ms + 500) / 1000);
}

quoll_value_t prv_get_granularity(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                  const uint32_t) {
    return Ov_JsAPI_String(kGranularityNames[prv_state()->granularity]);
}

quoll_value_t prv_set_granularity(const quoll_value_t, const quoll_value_t,
                                  const quoll_value_t args[], const uint32_t count) {
    char name[kGranularityText] = {};
    tOvJsArgSpec desc = {name, kOvJsArgStringBuffer, 0, {}};
    desc.extra.size = sizeof name;
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &desc, 1, kOvJsBindSetter);
    if (quoll_value_is_error(bound)) return bound;
    for (uint32_t g = 0; g < 4; g++) {
        if (strcmp(name, kGranularityNames[g]) != 0) continue;
        ClockState *state = prv_state();
        state->granularity = g;
        prv_timer_set(state, g);
        return quoll_create_undefined();
    }
    return Ov_JsAPI_Error_SetInvalidValue(args[0], "Unknown tick granularity");
}

bool prv_module_is_wrapper() {
    return Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0);
}

} // namespace

void Ov_JsAPI_Clock_Init() {
    ClockState *state = (ClockState *)Ov_JsAPI_StateAlloc(kOvJsStateClock, sizeof(ClockState));
    state->module = quoll_create_undefined();
    state->clock_proto = quoll_create_object();
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    Ov_JsAPI_SetPrototype(state->clock_proto, events);
    quoll_release_value(events);
    Ov_JsAPI_DefineAccessor(state->clock_proto, "granularity", prv_get_granularity,
                            prv_set_granularity);
    // Display changes reach the app while the clock is loaded.
    Ov_Tolvaport_Display_Register();
}

void Ov_JsAPI_Clock_Deinit() {
    ClockState *state = prv_state();
    if (state == nullptr) return;
    prv_timer_stop(state);
    Ov_Tolvaport_Display_Unregister();
    quoll_release_value(state->module);
    quoll_release_value(state->clock_proto);
    Ov_JsAPI_StateFree(kOvJsStateClock);
}

quoll_value_t Ov_JsAPI_Clock_Get() {
    ClockState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t clock = Ov_JsAPI_CreateWithPrototype(state->clock_proto);
        state->module =
            prv_module_is_wrapper() ? Ov_JsAPI_CreateModuleObject("clock", clock) : clock;
    }
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_Clock_OnTimer() {
    ClockState *state = prv_state();
    if (state == nullptr || state->granularity == kOff || state->timer_id == 0) return;
    Ov_JsAPI_Clock_Tick(prv_expired_second(state), false);
}

void Ov_JsAPI_Clock_Tick(uint32_t second, bool force) {
    ClockState *state = prv_state();
    if (state == nullptr || state->granularity == kOff) return;
    if (quoll_value_is_undefined(state->module)) return;
    // Timer ticks are raised only while the display is on for the app.
    if (!force && !Ov_JsAPI_Display_IsOnForApp()) return;
    if (second <= state->last_tick) return;
    state->last_tick = second;

    // The date is the second truncated to the granularity in local time.
    struct tm local = {};
    OvGui_Lattix_Localtime_r(&second, &local);
    uint32_t cut = 0;
    if (state->granularity == kMinutes) cut = (uint32_t)local.tm_sec;
    if (state->granularity == kHours) cut = (uint32_t)(local.tm_min * 60 + local.tm_sec);
    quoll_value_t date = Ov_JsAPI_CreateDate(((double)second - cut) * 1000.0);
    quoll_value_t event = quoll_create_object();
    Ov_JsAPI_DefineReadOnly(event, "date", date);
    quoll_value_t type = Ov_JsAPI_String("tick");
    Ov_JsAPI_SetNamed(event, "type", type);
    quoll_release_value(type);
    quoll_release_value(date);

    quoll_value_t target = prv_module_is_wrapper() ? Ov_JsAPI_GetNamed(state->module, "clock")
                                                   : quoll_acquire_value(state->module);
    Ov_JsAPI_CallOnHandler(target, "ontick", event);
    if (Ov_JsAPI_Events_HasListeners(target, "tick"))
        Ov_JsAPI_Events_DispatchByName(target, event, "tick");
    quoll_release_value(target);
    quoll_release_value(event);
}
