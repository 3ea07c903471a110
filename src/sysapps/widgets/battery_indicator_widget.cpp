// The battery indicator: the watch's battery level as a percentage, a fill bar and charging or
// low-battery visuals, kept up to date as a client of the battery library while loaded.
#include <cstdio>
#include <cstring>

#include "gui/ov_gui.h"
#include "host/sim/ov_sim_battery.h"
#include "sysapps/lib/ov_apps_lib_battery.h"
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "vos/ov_assert.h"

namespace {

constexpr int32_t kBatteryDataSize = 36;

// The data area, in its stored order (packed to its 36 bytes).
#pragma pack(push, 4)
struct BatteryData {
    // Doubles as the in-use mark: load fills the area when this differs from the loading view, and
    // unload sets it back to null.
    svgml *view;
    int32_t element;
    int32_t percent;
    // The three visual states, this one, container_state and sprite_state, hold the last highlight
    // or unhighlight code, so that prv_state can tell a change from a repeat.
    int32_t bars_state;
    int32_t charge_state;
    int32_t container_state;
    int32_t sprite_state;
    uint8_t low_display;
    uint8_t spare[3];
};
#pragma pack(pop)
// With a 64-bit pointer the sum is 8 + 6 * 4 + 4 = 36; without the packing, pointer alignment
// would round it up to 40.
static_assert(sizeof(BatteryData) == kBatteryDataSize, "the markup declares 36 bytes");

// The numbers leave this code: prv_update hands them to the sprite as the last argument of its
// setvalue.
enum : int32_t { kLow = 0, kNormal = 1, kCharging = 2, kCharged = 3 };
constexpr int32_t kNone = -1;
constexpr int32_t kLowLevel = 16;      // at or below, without charger, the battery is low
constexpr int32_t kSpriteLowLevel = 8; // at or below, the sprite shows the low-battery look
constexpr int32_t kBarDivisor = 4;     // the bar is 25 pixels at 100 %
constexpr int32_t kBarMinimum = 2;
constexpr uint32_t kModeHideNormal = 1;
constexpr uint32_t kModeLowDisplayOff = 2;
constexpr uint32_t kAtOnceSilent = 3;

BatteryData *prv_data(svgml *view, int32_t element) {
    return (BatteryData *)(void *)sw_data(view, element, kBatteryDataSize);
}

// Turns a battery library callback into a setvalue event for the widget, so that the drawing is
// changed only in the event handler. The charger state travels as the second argument.
void prv_notify(uint8_t level_percent, uint32_t charger_state, void *user_data) {
    BatteryData *data = (BatteryData *)user_data;
    OV_ASSERT_FATAL(data && data->view);
    send_event(data->view, data->element, data->element, event_time_now(data->view->instance),
               kEvSetValue, level_percent & 0xff, (intptr_t)charger_state, 0);
}

// Animates a child only when its state changes. The new state is stored even if the child is
// absent, so markup may leave out any of these visuals.
void prv_state(svgml *view, int32_t child, int64_t time, int32_t *stored, int32_t state) {
    if (*stored == state) return;
    *stored = state;
    if (child != kSvgmlNone) ev_animate(view, child, time, state, 0);
}

void prv_update(svgml *view, int32_t element, int64_t time, BatteryData *data, int32_t percent,
                int32_t charge) {
    int32_t sprite = sw_child(view, element, "sprite-image", kElemUse);
    if (charge != data->charge_state) {
        // In this mode the widget is disabled while the charge is normal. The first reading does
        // so at once; later changes animate. Going from unknown to low or charging sends nothing,
        // as only leaving normal enables it again.
        if (sw_mode(view, element) & kModeHideNormal) {
            if (charge == kNormal)
                ev_animate(view, element, time, kEvDisable,
                           data->charge_state == kNone ? kAtOnceSilent : 0);
            else if (data->charge_state == kNormal)
                ev_animate(view, element, time, kEvEnable, 0);
        }
        data->charge_state = charge;
        if (sprite != kSvgmlNone)
            send_event(view, element, sprite, time, kEvSetValue, 0, 0, charge);
    }
    if (percent != data->percent) {
        data->percent = percent;
        // Just holds the longest expected text, "100%" and its terminator.
        char text[5];
        snprintf(text, sizeof text, "%d%%", percent);
        widget_set_text(view, element, element, time, text, (intptr_t)kEvUnset, false);
        int32_t bar = sw_child(view, element, "sprite-container", kElemSvg);
        // A percentage out of range changes the text but leaves the bar as it was. In range, 50
        // gives 12 pixels, while 7 gives 1 and is raised to 2.
        if (bar != kSvgmlNone && percent >= 0 && percent <= 100) {
            int32_t width = percent / kBarDivisor;
            set_attribute_length(view, bar, kAttrWidth, width < kBarMinimum ? kBarMinimum : width);
        }
    }
    bool charging = charge == kCharging || charge == kCharged;
    prv_state(view, sw_child(view, element, "container-image", kElemImage), time,
              &data->container_state, charging ? kEvHighlight : kEvUnhighlight);
    prv_state(view, sw_child(view, element, "charging-bars-container", kElemSvg), time,
              &data->bars_state, charging && data->low_display ? kEvHighlight : kEvUnhighlight);
    // Stricter than the low charge state: at 12 % without a charger the state is kLow, yet the
    // sprite keeps its ordinary look until 8 %.
    bool low = percent <= kSpriteLowLevel && data->low_display && !charging;
    prv_state(view, sprite, time, &data->sprite_state, low ? kEvHighlight : kEvUnhighlight);
}

} // namespace

GRAVU_WIDGET(battery_indicator_event) {
    if (!sw_is_widget(view, element)) {
        ASSERT_Log(kOvGuiAssertType, (const void *)battery_indicator_event, __FILE__, __LINE__,
                   __func__, "false");
        return kGravuInvalid;
    }
    BatteryData *data = prv_data(view, element);
    if (!data) {
        uint8_t expected = kBatteryDataSize;
        ASSERT_Log_Data(kOvGuiAssertType, (const void *)battery_indicator_event, __FILE__, __LINE__,
                        __func__, "false", &expected, 1);
        return kGravuInvalid;
    }
    if (code == kEvLoad) {
        // Load comes in more than one step, told apart by a3; only the first for this view resets
        // the fields. The -1 in charge_state matches no real state, so the first reading is
        // applied in full.
        if (data->view != view) {
            *data = BatteryData{view, element, kNone, 0, kNone, 0, 0, 0, {0, 0, 0}};
            data->low_display = (sw_mode(view, element) & kModeLowDisplayOff) ? 0 : 1;
        }
        // The library keeps a pointer to the data area, which therefore has to be filled in before
        // this and stay in place until unload.
        if (a3 == 2)
            Ovapps_Lib_BatteryRegisterCallback(view->instance, prv_notify, data,
                                               kOvLibBatteryEventLevel | kOvLibBatteryEventCharger,
                                               true);
    } else if (code == kEvUnload && data->view == view) {
        // Unregister before clearing the view: prv_notify asserts that it is set.
        Ovapps_Lib_BatteryUnregisterCallback(view->instance, prv_notify, data);
        data->element = kSvgmlNone;
        data->view = nullptr;
    } else if (data->view == view && code == kEvSetState &&
               (a3 == kEvHighlight || a3 == kEvUnhighlight)) {
        // Switches the low and charging-bar looks on or off, then redraws from the stored reading;
        // text and bar stay untouched because neither value changed.
        data->low_display = a3 == kEvHighlight ? 1 : 0;
        prv_update(view, element, time, data, data->percent, data->charge_state);
    } else if (data->view == view && code == kEvSetValue) {
        // The level is read afresh, not taken from a1; only the charger state comes from the
        // event. An unset a2 counts as no charger, and then 17 % is normal and 16 % low.
        int32_t level = Ov_Battery_GetLevel();
        int32_t charge;
        if (a2 != 0 && a2 != (intptr_t)kEvUnset)
            charge = level == 100 ? kCharged : kCharging;
        else
            charge = level > kLowLevel ? kNormal : kLow;
        prv_update(view, element, time, data, level, charge);
        // The value has been dealt with, so the default handling gets a null event in place of the
        // setvalue.
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int BatteryIndicatorWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "battery-indicator", battery_indicator_event);
}
