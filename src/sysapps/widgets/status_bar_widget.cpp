// The status bar: mode icons and the battery level packed by its owner into one status word.
#include <cstdio>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/ov_gui_glue.h"

namespace {

// Turns one packed status word into animations on the icons, percentage and battery images inside
// a status bar element. A set-value event from outside the widget goes to prv_set_status, which
// unpacks the word, compares each half with the copy in the 16-byte data area and redraws only a
// half that changed. The first load pass clears that copy and the second draws the icons from it,
// so loading must come before the first word.
constexpr int32_t kStatusBarDataSize = 16;
// Data area fields.
constexpr uint32_t kIconBits = 0;
constexpr uint32_t kPercent = 4;
constexpr uint32_t kChargeState = 8;
// Taken from bit 0 of the element's mode at load; while it is 0 the battery half of a word is
// ignored.
constexpr uint32_t kBatteryShown = 12;

// Status word fields.
constexpr uint32_t kIconsValid = 1u << 0;
constexpr uint32_t kBatteryValid = 1u << 1;
constexpr uint32_t kChargingState = 1;
// At and above this level a charger-less battery shows as full instead of the gauge.
constexpr int32_t kFullPercent = 95;

// The icons in the order of their bits.
constexpr const char *kIcons[] = {"icon-dnd", "icon-sleep", "icon-theatre", "icon-one-notif",
                                  "icon-notifs"};

// Bit i of `bits` drives kIcons[i], so bits 0b00101 enable "icon-dnd" and "icon-theatre" and
// disable the other three. The container gets its set-size event last, when the icon animations
// have been started.
int prv_apply_icons(svgml *view, int32_t element, int64_t time, uint32_t bits) {
    for (uint32_t i = 0; i < sizeof kIcons / sizeof kIcons[0]; i++) {
        int32_t icon = sw_child(view, element, kIcons[i], kElemImage);
        if (icon == kSvgmlNone) return sw_fail(kGravuInvalid);
        ev_animate(view, icon, time, (bits >> i) & 1 ? kEvEnable : kEvDisable, 0);
    }
    int32_t container = sw_child(view, element, "icon-container", kElemUse);
    if (container == kSvgmlNone) return sw_fail(kGravuInvalid);
    return send_event(view, element, container, time, kEvSetSize, 0, 0, 0);
}

// Finds all four elements before changing one, so a missing element leaves the display as it was.
// Exactly one of gauge, full and charging is enabled: charge 1 picks charging at any level,
// otherwise 94 picks the gauge and 95 the full image.
int prv_show_battery(svgml *view, int32_t element, int64_t time, int32_t percent, uint32_t charge) {
    int32_t gauge = sw_child(view, element, "battery-indicator", kElemSvg);
    int32_t full = sw_child(view, element, "battery-full", kElemImage);
    int32_t charging = sw_child(view, element, "battery-charging", kElemImage);
    int32_t text = sw_child(view, element, "percent", kElemText);
    if (gauge == kSvgmlNone || full == kSvgmlNone || charging == kSvgmlNone || text == kSvgmlNone)
        return sw_fail(kGravuInvalid);
    // Holds three digits, the percent sign and the final zero; the level comes from an 8-bit
    // field, so "255%" is the longest text.
    char label[5];
    snprintf(label, sizeof label, "%d%%", percent);
    sw_set_text(view, element, text, time, label);
    ev_animate(view, text, time, kEvEnable, 0);
    bool is_charging = charge == kChargingState;
    bool gauge_shown = !is_charging && percent < kFullPercent;
    ev_animate(view, gauge, time, gauge_shown ? kEvEnable : kEvDisable, 0);
    ev_animate(view, full, time, !is_charging && !gauge_shown ? kEvEnable : kEvDisable, 0);
    ev_animate(view, charging, time, is_charging ? kEvEnable : kEvDisable, 0);
    if (gauge_shown) return send_event(view, element, gauge, time, kEvSetValue, 0, 0, percent);
    return kGravuOk;
}

// Layout: bits 2 to 9 icons, 10 to 13 charge, 14 to 21 percent. For example 0x140417 has both
// valid bits set, icons 5, charge 1 and percent 80.
int prv_set_status(svgml *view, int32_t element, int64_t time, uint8_t *data, uint32_t word) {
    // Both valid bits are clear in this value, so without the check it would pass as a word with
    // nothing to do.
    if (word == 0x80000000u) return sw_fail(kGravuInvalid);
    int status = kGravuOk;
    if (word & kIconsValid) {
        uint32_t bits = (word >> 2) & 0xff;
        if (bits != svgml_u32(data, kIconBits)) {
            svgml_set_u32(data, kIconBits, bits);
            status = prv_apply_icons(view, element, time, bits);
        }
    }
    if ((word & kBatteryValid) && svgml_u8(data, kBatteryShown)) {
        int32_t percent = (int32_t)((word >> 14) & 0xff);
        uint32_t charge = (word >> 10) & 0xf;
        // Stands before the change test, so each battery word at 100 expands the date again. A
        // missing date is reported but does not stop the battery update.
        if (percent == 100) {
            int32_t date = sw_child(view, element, "date-text", kElemSvg);
            if (date == kSvgmlNone)
                sw_fail(kGravuInvalid);
            else
                ev_animate(view, date, time, kEvExpand, 0);
        }
        if (percent != svgml_i32(data, kPercent) || charge != svgml_u32(data, kChargeState)) {
            svgml_set_u32(data, kPercent, (uint32_t)percent);
            svgml_set_u32(data, kChargeState, charge);
            int battery = prv_show_battery(view, element, time, percent, charge);
            // An icon error wins over a battery error, yet the battery is still drawn.
            if (status == kGravuOk) status = battery;
        }
    }
    return status;
}

} // namespace

GRAVU_WIDGET(status_bar_event) {
    if (code == kEvMouseMove) return kGravuOk;
    // Null unless the markup declares exactly 16 bytes; every offset used below depends on that.
    uint8_t *data = sw_data(view, element, kStatusBarDataSize);
    if (!sw_is_widget(view, element) || !data) return kGravuInvalid;
    if (code == kEvLoad && a3 == 1) {
        int32_t mode = ev_mode(view, element);
        svgml_set_u8(data, kBatteryShown, mode != kSvgmlNone && (mode & 1) ? 1 : 0);
        svgml_set_u32(data, kIconBits, 0);
        svgml_set_u32(data, kPercent, 0);
        svgml_set_u32(data, kChargeState, 0);
    } else if ((code == kEvLoad || code == kEvReload) && a3 == 2) {
        int status = prv_apply_icons(view, element, time, svgml_u32(data, kIconBits));
        if (status != kGravuOk) return status;
    } else if (code == kEvSetValue && !sw_from_inside(view, source, element)) {
        int status = prv_set_status(view, element, time, data, (uint32_t)a3);
        if (status != kGravuOk) return status;
        // A word already applied goes on as kEvNull, so the default handler does not see a second
        // set-value event.
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int StatusBarWidget_Register(GravuInstance *instance) {
    int status = sw_register_direct(instance, "status-bar", status_bar_event);
    if (status != kGravuOk) sw_fail(status);
    return status;
}
