// Module "power": the battery's charge level and the charger, with "change" events from the
// battery and charger services.
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_debug_log.h"

namespace {

// The charger service tells both of its notices (subtypes 0 and 1).
constexpr uint32_t kChargerEvents = kOvChargerEventSubtype0 | kOvChargerEventSubtype1;

// Lives in the module's state slot from Init to Deinit. The prototypes exist from the start, but
// module stays undefined until the first Get, and that is also the sign that nothing is subscribed
// yet.
struct PowerState {
    quoll_value_t module;
    quoll_value_t charger_proto;
    quoll_value_t battery_proto;
    // Above zero while the charger subscription is held. It also decides whether the battery
    // subscription is given back.
    int32_t charger_id;
};

PowerState *prv_state() {
    return (PowerState *)Ov_JsAPI_StateGet(kOvJsStatePower);
}

// Backs both "connected" and "powerIsGood", which therefore always agree.
quoll_value_t prv_power_good(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                             const uint32_t) {
    return quoll_create_boolean(Ov_Charger_IsPowerGood() != 0);
}

quoll_value_t prv_charge_level(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    return quoll_create_number(Ov_Battery_GetLevel());
}

quoll_value_t prv_charging(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    return quoll_create_boolean(Ov_Charger_IsCharging());
}

void prv_register(PowerState *state) {
    AppCommon *app = Ov_Tolvaport_GetApp();
    // Without a running app the queue is 0, and the service decides whether to accept it.
    int32_t queue = app ? (int32_t)app->queue : 0;
    int32_t id = Ov_Charger_RegisterClient(queue, kChargerEvents);
    // If the charger refuses, the battery is not tried either. The module then gets no change
    // events, though its properties still read live values.
    if (id <= 0) {
        state->charger_id = 0;
        OV_LOGE("Failed to register for Battery Percentage Events [Invalid Handle]");
        return;
    }
    state->charger_id = id;
    // A failure here leaves charger_id set, so the charger events go on and prv_unregister still
    // runs for both services.
    eOvStatus status = Ov_Battery_RegisterClient(queue);
    if (status != kov_ok)
        OV_LOGE("Failed to register for Battery Percentage Events [%d]", (int)status);
}

// Unsubscribes once: the id is cleared, so a second call (teardown after collection) does
// nothing and cannot take another app's subscription that reused the id.
void prv_unregister(PowerState *state) {
    if (state->charger_id <= 0) return;
    eOvStatus status = Ov_Charger_UnregisterClient(state->charger_id);
    state->charger_id = 0;
    if (status != kov_ok) OV_LOGE("Failed to unregister for Charger Events [%d]", (int)status);
    // The battery service knows its client by the queue, not by an id, so the same queue must be
    // passed as at registration.
    AppCommon *app = Ov_Tolvaport_GetApp();
    status = Ov_Battery_UnregisterClient(app ? (int32_t)app->queue : 0);
    if (status != kov_ok)
        OV_LOGE("Failed to unregister for Battery Percentage Events [%d]", (int)status);
}

void prv_changed(const char *member) {
    PowerState *state = prv_state();
    // A notice can come after teardown or before the app has required the module; there is no
    // object to notify then.
    if (state == nullptr || quoll_value_is_undefined(state->module)) return;
    quoll_value_t target = Ov_JsAPI_GetNamed(state->module, member);
    if (quoll_value_is_object(target)) {
        quoll_value_t none = quoll_create_undefined();
        // The onchange handler runs before the listeners added for "change". Both get undefined
        // instead of an event, so a script has to read the properties for the new values.
        Ov_JsAPI_CallOnHandler(target, "onchange", none);
        Ov_JsAPI_Events_DispatchByName(target, none, "change");
    }
    quoll_release_value(target);
}

} // namespace

void Ov_JsAPI_Power_Init() {
    PowerState *state = (PowerState *)Ov_JsAPI_StateAlloc(kOvJsStatePower, sizeof(PowerState));
    // Set by hand because both Get and prv_changed test for undefined to tell whether the module
    // was built.
    state->module = quoll_create_undefined();
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    state->charger_proto = quoll_create_object();
    Ov_JsAPI_SetPrototype(state->charger_proto, events);
    Ov_JsAPI_DefineAccessor(state->charger_proto, "connected", prv_power_good, nullptr);
    Ov_JsAPI_DefineAccessor(state->charger_proto, "powerIsGood", prv_power_good, nullptr);
    state->battery_proto = quoll_create_object();
    Ov_JsAPI_SetPrototype(state->battery_proto, events);
    quoll_release_value(events);
    Ov_JsAPI_DefineAccessor(state->battery_proto, "chargeLevel", prv_charge_level, nullptr);
    Ov_JsAPI_DefineAccessor(state->battery_proto, "charging", prv_charging, nullptr);
}

void Ov_JsAPI_Power_Deinit() {
    PowerState *state = prv_state();
    if (state == nullptr) return;
    // Must come before the state is freed, since the subscription id is kept there.
    prv_unregister(state);
    quoll_release_value(state->module);
    quoll_release_value(state->charger_proto);
    quoll_release_value(state->battery_proto);
    Ov_JsAPI_StateFree(kOvJsStatePower);
}

quoll_value_t Ov_JsAPI_Power_Get() {
    PowerState *state = prv_state();
    // The first require builds the module and subscribes; later calls return the same object, so
    // listeners added through one are seen by all. Init must have run before.
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = quoll_create_object();
        quoll_value_t charger = Ov_JsAPI_CreateWithPrototype(state->charger_proto);
        quoll_value_t battery = Ov_JsAPI_CreateWithPrototype(state->battery_proto);
        Ov_JsAPI_DefineReadOnly(module, "charger", charger);
        Ov_JsAPI_DefineReadOnly(module, "battery", battery);
        quoll_release_value(charger);
        quoll_release_value(battery);
        // The state takes over the creating reference, which Deinit releases. It is stored before
        // subscribing so that a notice finds the module in place.
        state->module = module;
        prv_register(state);
    }
    // The caller receives a reference of its own, to release separately from the one in the state.
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_Power_OnChargerChanged() {
    prv_changed("charger");
}

void Ov_JsAPI_Power_OnBatteryChanged() {
    prv_changed("battery");
}
