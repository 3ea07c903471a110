// The elapsed time value: a duration in ms shown as seconds, minutes:seconds or hours:minutes,
// with optional tenths, in the layout that fits its size and the locale's separators.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sysapps/lib/ov_apps_lib_locale.h"
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"

namespace {

// Mode bits.
constexpr uint32_t kShowTenths = 1u << 0;
// Durations under a minute then use the minutes form: 5000 ms shows 0:05 instead of 5.
constexpr uint32_t kNoSecondsForm = 1u << 1;
// Keeps the minutes form past the hour: 75 minutes show as 75:00 instead of 1:15.
constexpr uint32_t kHoursAt100Minutes = 1u << 2;
constexpr uint32_t kNoUnitLabel = 1u << 3;
// This bit and the next are worked out from the content; what a setmode passes in them is
// overwritten.
constexpr uint32_t kHoldsMedium = 1u << 16;
constexpr uint32_t kHoldsLarge = 1u << 17;

constexpr int64_t kSecondMs = 1000;
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kHourMs = 3600000;
constexpr int64_t kLongestSecondsForm = 59999;
constexpr int64_t kHoursThreshold = 3600000;
constexpr int64_t kHoursThresholdLong = 6000000; // 100 minutes
// One ms short of 10 hours, the last duration for the one-digit hours layout.
constexpr int64_t kLongestOneDigitHours = 35999999;
// One ms short of 24 hours; longer durations show a plain 0.
constexpr int64_t kLongestDay = 86399999;
constexpr int64_t kShortest = 100; // below this every field shows 0
constexpr int kDigitGlyphMode = 1;
// The system text a nested "large-value" shows as its label.
constexpr uint32_t kUnitLabelText = 517077088;

// The text is split because its two parts go to separate elements. second starts with its
// separator and holds the tenths in the shorter forms and the seconds in the hours form.
struct Texts {
    char main[16];
    char second[8];
    bool has_second;
};

// Notes which nested value class the widget holds in bits 16 and 17 of its mode.
uint32_t prv_find_nested(svgml *view, int32_t element, uint32_t mode) {
    // Both bits are cleared first so that an earlier scan or the caller's mode cannot leave one
    // behind.
    mode &= ~(kHoldsMedium | kHoldsLarge);
    bool large = false, medium = false;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (sw_is_widget(view, at)) {
            const char *type = ev_type_name(view, at);
            large |= strcmp(type, "large-value") == 0;
            medium |= strcmp(type, "medium-value") == 0;
            at = ev_next(view, at, true);
        } else {
            at = ev_next(view, at, false);
        }
    }
    // A large value wins when both classes are present, so at most one of the two bits is set.
    if (large)
        mode |= kHoldsLarge;
    else if (medium)
        mode |= kHoldsMedium;
    return mode;
}

// Picks the form by duration, then fills the texts and names the matching layout. With tenths on,
// 754321 ms gives 12:34 and .3 in layout-m, given a colon and a point as separators.
void prv_format(int32_t value, uint32_t mode, Texts *out, const char **layout) {
    const char *sign = value < 0 ? "-" : "";
    // Widened before the sign is dropped, since the lowest int32_t has no positive counterpart in
    // 32 bits.
    int64_t d = llabs((int64_t)value);
    // Rounded to the second when the hundredths would show 100.
    if (d % kSecondMs >= 995) d += kSecondMs - d % kSecondMs;
    // The fields are cut, not rounded. Together with the step above, 1994 ms shows 1.9 and 1995 ms
    // shows 2.0.
    int64_t tenths = 0, seconds = 0, minutes = 0, hours = 0;
    if (d >= kShortest) {
        tenths = (d % kSecondMs) / 100;
        seconds = (d % kMinuteMs) / kSecondMs;
        minutes = (d % kHourMs) / kMinuteMs;
        hours = d / kHourMs;
    }
    int64_t threshold = (mode & kHoursAt100Minutes) ? kHoursThresholdLong : kHoursThreshold;
    // Tests the rounded duration, so 59995 ms has become 60000 and shows 1:00, never 60 seconds.
    bool seconds_form = !(mode & kNoSecondsForm) && d <= kLongestSecondsForm;
    char decimal[5] = "", time_separator[5] = "";
    Ovapps_Lib_LocaleDecimalSeparatorText(decimal, sizeof decimal);
    Ovapps_Lib_LocaleTimeSeparatorText(time_separator, sizeof time_separator);
    out->has_second = false;
    if (seconds_form) {
        *layout = "layout-s";
        snprintf(out->main, sizeof out->main, "%s%d", sign, (int)seconds);
        if (mode & kShowTenths) {
            snprintf(out->second, sizeof out->second, "%s%01d", decimal, (int)tenths);
            out->has_second = true;
        }
    } else if (d < threshold) {
        *layout = "layout-m";
        // Hours are folded back into minutes for the 100 minute threshold: 5400000 ms is 1 hour
        // and 30 minutes and shows 90:00.
        snprintf(out->main, sizeof out->main, "%s%d%s%02d", sign, (int)(hours * 60 + minutes),
                 time_separator, (int)seconds);
        if (mode & kShowTenths) {
            snprintf(out->second, sizeof out->second, "%s%01d", decimal, (int)tenths);
            out->has_second = true;
        }
    } else if (d <= kLongestDay) {
        *layout = d <= kLongestOneDigitHours ? "layout-h" : "layout-hh";
        snprintf(out->main, sizeof out->main, "%s%d%s%02d", sign, (int)hours, time_separator,
                 (int)minutes);
        // The seconds take the second text here, so kShowTenths has no effect: 3723400 ms gives
        // 1:02 and :03.
        snprintf(out->second, sizeof out->second, "%s%02d", time_separator, (int)seconds);
        out->has_second = true;
    } else {
        *layout = (mode & kNoSecondsForm) ? "layout-m" : "layout-s";
        snprintf(out->main, sizeof out->main, "0");
    }
    // Done last and in place, because snprintf writes plain digits.
    Ovapps_Lib_LocaleDigitGlyphs(out->main, sizeof out->main, kDigitGlyphMode);
    if (out->has_second)
        Ovapps_Lib_LocaleDigitGlyphs(out->second, sizeof out->second, kDigitGlyphMode);
}

// Relies on the nested bits already stored in the mode. With a nested value the widget itself is
// filled; otherwise the layout child named by prv_format is, or the widget when no such child is
// found.
void prv_show(svgml *view, int32_t element, int64_t time) {
    int32_t value = ev_value(view, element);
    if (value == kSvgmlNone) value = 0;
    uint32_t mode = sw_mode(view, element);
    Texts texts{};
    const char *layout_id = "";
    prv_format(value, mode, &texts, &layout_id);
    int32_t target = element;
    if (!(mode & (kHoldsMedium | kHoldsLarge))) {
        int32_t layout = sw_child(view, element, layout_id);
        // A widget without the two-digit layout falls back to the one-digit one.
        if (layout == kSvgmlNone && strcmp(layout_id, "layout-hh") == 0)
            layout = sw_child(view, element, "layout-h");
        if (sw_is_widget(view, layout)) {
            // Only a layout with a class of its own takes the setvalue: a plain one would hand
            // it on up to this widget.
            if (ev_has_type(view, layout))
                send_event(view, element, layout, time, kEvSetValue, 0, 0, 1);
            target = layout;
        }
    }
    // Decides which of the last two arguments carries the second text; the other is null. A form
    // without a second text passes an empty string there instead.
    bool nested = (mode & (kHoldsMedium | kHoldsLarge)) != 0;
    const char *second = texts.has_second ? texts.second : "";
    // Static because the structures refer to each other by address.
    static const uint32_t kLabelIds[] = {kUnitLabelText};
    static const ValueUnitText kLabel = {kLabelIds, 1};
    static const ValueUnitTextPair kLabels = {&kLabel, nullptr};
    bool labelled = (mode & kHoldsLarge) && !(mode & kNoUnitLabel);
    prv_fill_value_layout(view, target, time, labelled ? &kLabels : nullptr, "text", "tenths",
                          texts.main, nested ? nullptr : second, nested ? second : nullptr);
}

} // namespace

GRAVU_WIDGET(elapsed_time_value_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return kGravuInvalid;
    // The nested bits must be stored before anything is shown, so they are found at the first load
    // pass and again whenever the mode is replaced.
    if (code == kEvSetMode || sw_first_pass(code, a3)) {
        uint32_t mode = code == kEvSetMode ? (uint32_t)a3 : sw_mode(view, element);
        mode = prv_find_nested(view, element, mode);
        ev_set_mode(view, element, (int32_t)mode);
        // Only a setmode on a widget with a nested value is drawn here and hidden from the default
        // handler. A load pass is drawn later, at pass 2.
        if (code != kEvSetMode || !(mode & (kHoldsMedium | kHoldsLarge)))
            return default_widget_event(view, source, element, time, code, a1, a2, a3);
        prv_show(view, element, time);
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    // A setvalue from inside is left to the default handler and does not change the duration.
    if (code == kEvSetValue && !sw_from_inside(view, source, element)) {
        int32_t previous = ev_value(view, element);
        if (previous == kSvgmlNone) previous = 0;
        // Stored before drawing, since prv_show reads the value back from the element. An unset
        // value counts as 0, so setting 0 first causes no redraw.
        ev_set_value(view, element, (int32_t)a3);
        if ((int32_t)a3 != previous) prv_show(view, element, time);
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    if (code == kEvLoad && a3 == 2) prv_show(view, element, time);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int ElapsedTimeValueWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "elapsed-time-value", elapsed_time_value_event);
}
