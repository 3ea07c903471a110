// Module "display": whether the display is on, its idle switch-off, a brightness override, a
// poke that wakes it and the always-on display of apps, with "change" events; and the display
// port over the display service, the settings and the window manager.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_wm.h"
#include "host/ovpub_developer_bridge.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "services/ov_service_display.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Backlight levels of the named overrides, and the system's own brightness.
constexpr uint8_t kLevelDim = 1;
constexpr uint8_t kLevelNormal = 40;
constexpr uint8_t kLevelMax = 100;
// Lies outside the 0 to 100 range of the overrides, so it cannot be mistaken for a level an app
// asked for.
constexpr uint8_t kSystemBrightness = 255;
constexpr uint32_t kLevelCount = 3;
// Runs parallel to kLevels: the same index gives the name and its backlight value, and
// DisplayState::level stores that index. Change both tables and kLevelCount together.
const char *const kLevelNames[kLevelCount] = {"dim", "normal", "max"};
const uint8_t kLevels[kLevelCount] = {kLevelDim, kLevelNormal, kLevelMax};
// The longest level name and its NUL.
constexpr size_t kLevelText = 8;
// The state of the developer bridge when a host is connected.
constexpr uint32_t kBridgeConnected = 4;

// What the script side remembers between calls. The always-on flags are copies, refreshed at init
// and by the two OnAod callbacks, so getters read them without asking the services.
struct DisplayState {
    quoll_value_t module;
    // The clamped fraction from 0 to 1, kept for apps below API 5.0.0. Newer apps use level
    // instead.
    double brightness;
    int32_t level;
    // Tells whether an override is in force. While it is 0, brightness and level hold old or
    // initial values and must not be reported.
    uint8_t override_set;
    uint8_t aod_active;
    // What the app asked for, kept even while prv_apply_aod_request holds the request back.
    uint8_t app_aod_allowed;
    // The user's setting for the whole watch, as opposed to the app's own wish.
    uint8_t aod_enabled;
};

// Handle of the display service listener, 0 when there is none. It lives outside DisplayState and
// so is not lost when that state is freed.
int32_t s_listener;

DisplayState *prv_state() {
    return (DisplayState *)Ov_JsAPI_StateGet(kOvJsStateDisplay);
}

// Setting 37 (the app's always-on display request) through the app's settings client.
uint32_t prv_read_app_aod(int32_t *out_handle) {
    // The app's own settings handle is borrowed and must stay open. Without an app, or with a
    // handle of 0 or below, a temporary one is opened and closed again.
    AppCommon *app = Ov_Tolvaport_GetApp();
    int32_t handle = app ? Ov_Gui_App_GetSettingsHandle(app) : 0;
    bool own = handle <= 0;
    if (own) handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    OV_ASSERT_FATAL(handle > 0);
    uint32_t value = 0;
    uint16_t length = 0;
    eOvStatus status = Ov_SettingsMgr_Get(handle, kov_system_setting_aod_app_available, &value,
                                          sizeof value, &length);
    OV_ASSERT_FATAL(status == kov_ok);
    if (own) {
        (void)Ov_SettingsMgr_Close(handle);
        // Tells the caller that there is no open handle to reuse; the temporary one is already
        // closed. Ov_Tolvaport_Display_SetAppAod depends on this.
        handle = 0;
    }
    if (out_handle) *out_handle = handle;
    return value;
}

// ---- members

quoll_value_t prv_get_on(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                         const uint32_t) {
    // Gives the app's view of the display, so it can read true while the service reports it off,
    // even right after the script has set "on" to false.
    return quoll_create_boolean(Ov_JsAPI_Display_IsOnForApp());
}

// A missing argument counts as false, and other types are converted instead of being refused.
bool prv_bool_arg(const quoll_value_t args[], uint32_t count) {
    return count >= 1 && quoll_value_to_boolean(args[0]);
}

quoll_value_t prv_set_on(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    (void)Ov_ServiceDisplay_SetDisplay(prv_bool_arg(args, count));
    return quoll_create_undefined();
}

quoll_value_t prv_get_auto_off(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    // The service stores the opposite sense: keep-on true means autoOff false. The setter inverts
    // in the same way.
    return quoll_create_boolean(!Ov_ServiceDisplay_GetKeepOn());
}

quoll_value_t prv_set_auto_off(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                               const uint32_t count) {
    bool on = prv_bool_arg(args, count);
    if (!Ov_ServiceDisplay_IsAodCapable()) {
        (void)Ov_ServiceDisplay_SetKeepOn(!on);
        return quoll_create_undefined();
    }
    // An always-on display keeps its own idle behaviour: the request is only reported.
    OvDevBridgeState bridge = {};
    // The warning is sent only with a connected host. Otherwise the request is dropped silently,
    // and a script sees that only by reading autoOff back.
    if (Ovpub_DeveloperBridge_GetState(&bridge) == kov_ok && (uint32_t)bridge == kBridgeConnected) {
        OvDevBridgeConsoleMessage message = {};
        message.from_host = 1;
        message.kind = kOvDevBridgeConsoleWarn;
        message.message = (char *)"Device display type does not support disabling \"autoOff\"\n";
        (void)Ovpub_DeveloperBridge_SendConsoleMessage(&message);
    }
    return quoll_create_undefined();
}

// Reports the override in the form the setter took it: a number below API 5.0.0, a level name from
// there on. Both must test the same version, or the getter would read the field that the setter
// did not write.
quoll_value_t prv_get_brightness(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                 const uint32_t) {
    DisplayState *state = prv_state();
    if (!state->override_set) return quoll_create_undefined();
    if (!Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0))
        return quoll_create_number(state->brightness);
    if (state->level < 0 || state->level >= (int32_t)kLevelCount)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "display brightness value is invalid");
    return Ov_JsAPI_String(kLevelNames[state->level]);
}

quoll_value_t prv_set_brightness(const quoll_value_t, const quoll_value_t,
                                 const quoll_value_t args[], const uint32_t count) {
    DisplayState *state = prv_state();
    quoll_value_t value = count >= 1 ? args[0] : quoll_create_undefined();
    // Assigning undefined ends the override and hands the backlight back to the system.
    if (quoll_value_is_undefined(value)) {
        state->override_set = 0;
        Ovpub_Backlight_SetBrightness(kSystemBrightness);
        return quoll_create_undefined();
    }
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0)) {
        char name[kLevelText] = {};
        // Only strings of at most 7 bytes are copied, and the zeroed buffer keeps its last byte as
        // the NUL. Other values leave the name empty, which matches no level and so ends in the
        // error below.
        if (quoll_value_is_string(value) && quoll_get_utf8_string_size(value) < sizeof name)
            quoll_string_to_utf8_char_buffer(value, (uint8_t *)name, sizeof name - 1);
        for (uint32_t level = 0; level < kLevelCount; level++) {
            if (strcmp(name, kLevelNames[level]) != 0) continue;
            state->level = (int32_t)level;
            state->override_set = 1;
            Ov_Tolvaport_Display_SetBrightnessLevel(level);
            return quoll_create_undefined();
        }
        // Nothing has been changed by this point, so an earlier override stays in force after a
        // bad name.
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "display brightness value is invalid");
    }
    if (!quoll_value_is_number(value))
        return Ov_JsAPI_Error_SetUnexpectedType(value, "Number or undefined");
    double fraction = quoll_get_number_value(value);
    // NaN would pass through the clamp below, as both of its comparisons are false, and converting
    // it to an integer later would be undefined.
    if (std::isnan(fraction)) fraction = 0;
    // Values out of range are clamped without an error: 1.7 becomes 1 and -0.2 becomes 0.
    fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    // Keeps the requested fraction, not the level the port picks. On an always-on display 0.3 sets
    // the backlight to 40, yet the script reads back 0.3.
    state->brightness = fraction;
    state->override_set = 1;
    Ov_Tolvaport_Display_SetBrightness(fraction);
    return quoll_create_undefined();
}

quoll_value_t prv_poke(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                       const uint32_t) {
    Ov_ServiceDisplay_Poke();
    return quoll_create_undefined();
}

quoll_value_t prv_get_aod_active(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                 const uint32_t) {
    DisplayState *state = prv_state();
    // The system being in always-on mode is not enough: the app must have asked to take part as
    // well.
    return quoll_create_boolean(state->aod_active && state->app_aod_allowed);
}

quoll_value_t prv_get_aod_allowed(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                  const uint32_t) {
    return quoll_create_boolean(prv_state()->app_aod_allowed != 0);
}

// A clock face whose always-on display is switched off in the settings asks for none.
void prv_apply_aod_request() {
    DisplayState *state = prv_state();
    bool request = state->app_aod_allowed != 0;
    if (Ov_Tolvaport_IsClockFace() && !state->aod_enabled) request = false;
    Ov_Tolvaport_Display_SetAppAod(request);
}

quoll_value_t prv_set_aod_allowed(const quoll_value_t, const quoll_value_t,
                                  const quoll_value_t args[], const uint32_t count) {
    // Without the permission the assignment is logged and ignored: the script gets no exception,
    // and aodAllowed keeps its old value.
    if (!Ov_Tolvaport_HasPermission(kOvJsPermAod)) {
        Ov_JsAPI_LogAtCurrentLocation(
            kOvJsLevelError, "Cannot enable app AOD mode since permission was not granted");
        return quoll_create_undefined();
    }
    // Stored first, because prv_apply_aod_request reads the flag from the state.
    prv_state()->app_aod_allowed = prv_bool_arg(args, count) ? 1 : 0;
    prv_apply_aod_request();
    return quoll_create_undefined();
}

quoll_value_t prv_get_aod_available(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                    const uint32_t) {
    return quoll_create_boolean(Ov_ServiceDisplay_IsAodCapable());
}

quoll_value_t prv_get_aod_enabled(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                  const uint32_t) {
    return quoll_create_boolean(prv_state()->aod_enabled != 0);
}

// Has nothing to set up; it exists so that the class can be registered and constructed by name.
quoll_value_t prv_display_constructor(const quoll_value_t, const quoll_value_t,
                                      const quoll_value_t[], const uint32_t) {
    return quoll_create_undefined();
}

// Runs when Ov_JsAPI_Display_Get constructs "DisplayModule". It creates the one Display object
// and, from API 2.0.0, offers the same object as "default" too.
quoll_value_t prv_module_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t[], const uint32_t) {
    quoll_value_t display = Ov_JsAPI_ConstructRegistryClass("Display", nullptr, 0);
    // Handing the error back makes the module's construction fail, so Ov_JsAPI_Display_Get does
    // not cache a module without a display.
    if (quoll_value_is_error(display)) return display;
    Ov_JsAPI_DefineReadOnly(self, "display", display);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_DefineReadOnly(self, "default", display);
    quoll_release_value(display);
    return quoll_create_undefined();
}

void prv_raise_change() {
    DisplayState *state = prv_state();
    // As long as the module has not been created, no script has obtained the display from it, so
    // there is nobody to tell.
    if (state == nullptr || quoll_value_is_undefined(state->module)) return;
    quoll_value_t display = Ov_JsAPI_GetNamed(state->module, "display");
    if (quoll_value_is_object(display)) {
        // The onchange property is served before the listeners for "change", and neither receives
        // a value.
        Ov_JsAPI_CallOnHandler(display, "onchange", quoll_create_undefined());
        Ov_JsAPI_Events_DispatchByName(display, quoll_create_undefined(), "change");
    }
    quoll_release_value(display);
}

} // namespace

void Ov_JsAPI_Display_Init() {
    // Withdraws a request still stored in the settings, so that an app starts without one. It must
    // come before app_aod_allowed is read below, or the old request would count as this app's
    // wish.
    Ov_Tolvaport_Display_SetAppAod(false);
    DisplayState *state =
        (DisplayState *)Ov_JsAPI_StateAlloc(kOvJsStateDisplay, sizeof(DisplayState));
    state->module = quoll_create_undefined();
    state->brightness = 0;
    state->level = 0;
    state->override_set = 0;
    state->aod_active = Ov_Tolvaport_Display_IsAodActive() ? 1 : 0;
    state->app_aod_allowed = Ov_Tolvaport_Display_GetAppAod() ? 1 : 0;
    state->aod_enabled = Ov_Tolvaport_Display_IsAodEnabled() ? 1 : 0;

    quoll_value_t module_proto =
        Ov_JsAPI_DefineRegistryClass("DisplayModule", prv_module_constructor);
    // The class is found again by its registered name, so the local reference is not needed.
    quoll_release_value(module_proto);
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass("Display", prv_display_constructor);
    Ov_JsAPI_DefineAccessor(proto, "on", prv_get_on, prv_set_on);
    Ov_JsAPI_DefineAccessor(proto, "autoOff", prv_get_auto_off, prv_set_auto_off);
    Ov_JsAPI_DefineAccessor(proto, "brightnessOverride", prv_get_brightness, prv_set_brightness);
    Ov_JsAPI_DefineFunction(proto, "poke", prv_poke);
    // Older apps do not see these properties, though the state behind them is filled and updated
    // all the same.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_1_0)) {
        Ov_JsAPI_DefineAccessor(proto, "aodActive", prv_get_aod_active, nullptr);
        Ov_JsAPI_DefineAccessor(proto, "aodAllowed", prv_get_aod_allowed, prv_set_aod_allowed);
        Ov_JsAPI_DefineAccessor(proto, "aodAvailable", prv_get_aod_available, nullptr);
        Ov_JsAPI_DefineAccessor(proto, "aodEnabled", prv_get_aod_enabled, nullptr);
    }
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    // Display objects inherit the event methods this way, which is what lets scripts listen for
    // "change".
    Ov_JsAPI_SetPrototype(proto, events);
    quoll_release_value(events);
    quoll_release_value(proto);
    // Comes last, when the state that the change callbacks use is complete.
    Ov_Tolvaport_Display_Register();
}

void Ov_JsAPI_Display_Deinit() {
    DisplayState *state = prv_state();
    if (state == nullptr) return;
    // The listener goes before the state, the reverse of the order at init.
    Ov_Tolvaport_Display_Unregister();
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateDisplay);
}

quoll_value_t Ov_JsAPI_Display_Get() {
    DisplayState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("DisplayModule", nullptr, 0);
        // The error goes to the caller and is not cached: module stays undefined, so the next call
        // tries again.
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_Display_OnChange() {
    prv_raise_change();
}

void Ov_JsAPI_Display_OnAodTransition() {
    DisplayState *state = prv_state();
    if (state == nullptr) return;
    // Refreshed before the event is raised, so that a handler reading aodActive gets the new
    // value.
    state->aod_active = Ov_Tolvaport_Display_IsAodActive() ? 1 : 0;
    prv_raise_change();
}

void Ov_JsAPI_Display_OnAodSettingChanged() {
    DisplayState *state = prv_state();
    if (state == nullptr) return;
    // The order matters: the request is worked out from the new setting, and handlers run only
    // once both are up to date.
    state->aod_enabled = Ov_Tolvaport_Display_IsAodEnabled() ? 1 : 0;
    prv_apply_aod_request();
    prv_raise_change();
}

// An app that is allowed to stay visible in always-on mode, with the setting on, counts the
// display as on throughout. In other cases, and before the state exists, the service's answer
// decides.
bool Ov_JsAPI_Display_IsOnForApp() {
    DisplayState *state = prv_state();
    if (state != nullptr && state->app_aod_allowed && state->aod_enabled) return true;
    return Ov_ServiceDisplay_IsDisplayOn();
}

// ---- port

void Ov_Tolvaport_Display_Register() {
    // A context without an app (the runtime's own checks) has no queue to tell.
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app == nullptr) return;
    // A handle left from before is used again and only enabled, so there is no second
    // registration.
    if (s_listener <= 0) {
        s_listener = Ov_ServiceDisplay_RegisterListener(app->queue);
        OV_ASSERT_FATAL(s_listener > 0);
    }
    OV_ASSERT_FATAL(Ov_ServiceDisplay_EnableListener(s_listener) == kov_ok);
}

void Ov_Tolvaport_Display_Unregister() {
    if (s_listener <= 0) return;
    eOvStatus status = Ov_ServiceDisplay_UnregisterListener(s_listener);
    // On failure the handle is kept, so a later call can try again and
    // Ov_Tolvaport_Display_Register does not add another listener.
    if (status != kov_ok) {
        OV_LOGD("Failed to unregister from Display events [%d]", (int)status);
        return;
    }
    s_listener = 0;
}

bool Ov_Tolvaport_Display_IsOn() {
    return Ov_ServiceDisplay_IsDisplayOn();
}

void Ov_Tolvaport_Display_SetOn(bool on) {
    (void)Ov_ServiceDisplay_SetDisplay(on);
}

bool Ov_Tolvaport_Display_IsAutoOff() {
    return !Ov_ServiceDisplay_GetKeepOn();
}

void Ov_Tolvaport_Display_Poke() {
    Ov_ServiceDisplay_Poke();
}

// With an always-on display only the three named levels exist: the fraction takes the nearest
// (ties go to the brighter one).
void Ov_Tolvaport_Display_SetBrightness(double fraction) {
    // The cast cuts off instead of rounding: 0.29 times 100 is slightly below 29 in a double and
    // gives 28.
    int32_t b = (int32_t)(fraction * 100);
    if (!Ov_ServiceDisplay_IsAodCapable()) {
        Ovpub_Backlight_SetBrightness((uint8_t)b);
        return;
    }
    uint8_t level;
    // In whole percent, 0 to 20 gives dim, 21 to 69 normal and 70 to 100 max. At 20 the distances
    // are 19 and 20, so dim wins; at 70 they are 30 and 30, and since the comparison is strict the
    // tie falls through to max.
    if (std::abs(b - kLevelDim) < std::abs(b - kLevelNormal))
        level = kLevelDim;
    else if (std::abs(b - kLevelNormal) < std::abs(b - kLevelMax))
        level = kLevelNormal;
    else
        level = kLevelMax;
    Ovpub_Backlight_SetBrightness(level);
}

void Ov_Tolvaport_Display_SetBrightnessLevel(uint32_t level) {
    // An index past the tables is logged and leaves the backlight as it was.
    if (level >= kLevelCount) {
        OV_LOGE("Invalid predefined brightness value.");
        return;
    }
    Ovpub_Backlight_SetBrightness(kLevels[level]);
}

// Touches the backlight alone: override_set in the script state stays as it is.
void Ov_Tolvaport_Display_ResetBrightness() {
    Ovpub_Backlight_SetBrightness(kSystemBrightness);
}

bool Ov_Tolvaport_Display_IsAodActive() {
    uint8_t active = 0;
    OV_ASSERT_FATAL(Ovpub_WM_GetAodState(&active) == kov_ok);
    return active != 0;
}

bool Ov_Tolvaport_Display_IsAodEnabled() {
    // A display that cannot be always on counts as disabled, whatever the settings hold.
    if (!Ov_ServiceDisplay_IsAodCapable()) return false;
    int32_t handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    OV_ASSERT_FATAL(handle > 0);
    OvSystemSettingAod aod = {};
    uint16_t length = 0;
    eOvStatus status =
        Ov_SettingsMgr_Get(handle, kov_system_setting_aod_enabled, &aod, sizeof aod, &length);
    (void)Ov_SettingsMgr_Close(handle);
    // Checked only after the handle has been closed.
    OV_ASSERT_FATAL(status == kov_ok);
    uint32_t first = 0;
    // Only the first four bytes of the setting decide, and just the value 1 means enabled. The
    // setting's type must therefore stay at least four bytes long, with the switch at its start.
    memcpy(&first, &aod, sizeof first);
    return first == 1;
}

bool Ov_Tolvaport_Display_IsAodAvailable() {
    return Ov_ServiceDisplay_IsAodCapable();
}

bool Ov_Tolvaport_Display_GetAppAod() {
    return prv_read_app_aod(nullptr) == 1;
}

void Ov_Tolvaport_Display_SetAppAod(bool request) {
    int32_t handle = 0;
    bool current = prv_read_app_aod(&handle) == 1;
    // An unchanged request writes nothing and, just as important, does not wake the display
    // through the poke below.
    if (current == request) return;
    // A handle of 0 means that the read used a temporary one, so the write opens its own and
    // closes it afterwards.
    bool own = handle <= 0;
    if (own) handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    OV_ASSERT_FATAL(handle > 0);
    uint32_t value = request ? 1 : 0;
    OV_ASSERT_FATAL(Ov_SettingsMgr_SetAodAppAvailable(handle, &value, sizeof value) == kov_ok);
    if (own) (void)Ov_SettingsMgr_Close(handle);
    Ov_ServiceDisplay_Poke();
}

void Ov_Tolvaport_Display_Invalidate() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app != nullptr) (void)Ov_WM_InvalidateWindow(app->window, nullptr, 0);
}

// Differs from Ov_Tolvaport_Display_Invalidate only in the last argument. Both do nothing in a
// context without an app.
void Ov_Tolvaport_Display_RequestFrame() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app != nullptr) (void)Ov_WM_InvalidateWindow(app->window, nullptr, 1);
}
