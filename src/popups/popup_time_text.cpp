// Times and days of alarms, reminders and timers as the popup views show them.
#include "popups/popup_time_text_private.h"

#include <cstdio>
#include <cstring>

#include "appmgmt/ovpub_settings.h"
#include "popups/popup_texts_private.h"
#include "toolkit/glue/glue_strftime.h"
#include "vos/ov_vos_time.h"

namespace {

// Turns clock values into the time and day texts of popup views. Times are broken down into
// calendar fields and formatted with a pattern from the language table, chosen by the clock
// setting unless the caller brings one. Day texts come from the repeat mask first, and only
// without a usable repeat from the distance between two calendar days. That distance is counted on
// local fields as if they were UTC, so both times must be broken down the same way.
constexpr uint32_t kText24Hour = 735056509;
constexpr uint32_t kText12Hour = 701370492;
constexpr uint32_t kTextEveryDay = 780952803;
constexpr uint32_t kTextWeekdays = 71040363;
constexpr uint32_t kTextWeekends = 562620792;
constexpr uint32_t kTextEveryWeekday = 845103540;
constexpr uint32_t kTextDate = 151421083;
constexpr uint32_t kTextTomorrow = 956793478;
constexpr uint32_t kTextToday = 353932554;
constexpr uint32_t kSecondsPerDay = 86400;

// The room is the real bound and must be below size, since the terminator goes right after the
// copied bytes. The text must not be null, which Popup_GetViewText ensures.
void prv_copy(char *buffer, size_t size, const char *text, size_t room) {
    if (!buffer || size == 0) return;
    size_t n = strnlen(text, room);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

// Seconds of a broken-down local time, as the clock counts them.
uint32_t prv_seconds(const struct tm *time) {
    // timegm may normalise the structure it is given, so it works on a copy.
    struct tm copy = *time;
    return (uint32_t)timegm(&copy);
}

} // namespace

// If the setting cannot be read, the 12-hour clock is used.
bool Popup_Is24Hour() {
    uint32_t clock_type = 0, length = 0;
    return Ovpub_Settings_GetClockType(&clock_type, sizeof clock_type, &length) == kov_ok &&
           clock_type == 1;
}

// A null time counts as 0, the epoch. With local set, the result counts the local fields as UTC:
// if local time is two hours ahead, 3600 returns 10800.
uint32_t Popup_TimeToTm(const uint32_t *time, struct tm *out, bool local) {
    uint32_t seconds = time ? *time : 0;
    if (local) {
        OvGui_Lattix_Localtime_r(&seconds, out);
    } else {
        time_t t = (time_t)seconds;
        gmtime_r(&t, out);
    }
    out->tm_isdst = -1;
    struct tm copy = *out;
    time_t normalised = timegm(&copy);
    return (uint32_t)normalised;
}

void Popup_GetLocalTm(struct tm *out) {
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    memset(out, 0, sizeof *out);
    OvGui_Lattix_Localtime_r(&now, out);
    out->tm_isdst = -1;
}

size_t Popup_FormatTimeText(svgml *view, const uint32_t *time, char *buffer, size_t size,
                            const char *format, bool local) {
    if (!buffer || size == 0) return 0;
    struct tm broken = {};
    Popup_TimeToTm(time, &broken, local);
    if (!format) format = Popup_GetViewText(view, Popup_Is24Hour() ? kText24Hour : kText12Hour);
    size_t length =
        strftime_localized(view ? view->instance : nullptr, buffer, size, format, &broken);
    // Keeps the terminator inside the buffer when the reported length reaches the size.
    if (length >= size) length = size - 1;
    buffer[length] = 0;
    return length;
}

void Popup_FormatDayText(svgml *view, const struct tm *when, const struct tm *now, uint8_t repeat,
                         char *buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    // Must come first, because 0xFF also satisfies the two masks below. Bit 7 marks a repeat, bits
    // 0 to 4 are the weekdays and bits 5 and 6 the weekend.
    if (repeat == 0xFF)
        return prv_copy(buffer, size, Popup_GetViewText(view, kTextEveryDay), size - 1);
    if ((repeat & 0x9F) == 0x9F)
        return prv_copy(buffer, size, Popup_GetViewText(view, kTextWeekdays), size - 1);
    if ((repeat & 0xE0) == 0xE0)
        return prv_copy(buffer, size, Popup_GetViewText(view, kTextWeekends), size - 1);
    // Other day sets name a single day, the one in when. Bit 7 without a day, or days without bit
    // 7, are treated as a one-time date.
    if ((repeat & 0x80) && (repeat & 0x7F)) {
        strftime_localized(view ? view->instance : nullptr, buffer, size,
                           Popup_GetViewText(view, kTextEveryWeekday), when);
        return;
    }
    struct tm day = *now;
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    uint32_t start = prv_seconds(&day);
    uint32_t at = prv_seconds(when);
    // With size 1 the subtraction of 2 below would wrap around; the buffer already holds an empty
    // text.
    if (size < 2) return;
    // Counted from today's midnight, not from now. With now at 15:00 on the 10th, 23:59 on the
    // 11th is 172740 seconds on and reads as tomorrow, while 00:30 on the 12th is 174600, past the
    // limit of 172800, and shows the date. An earlier hour of today still reads as today.
    if (at < start || at >= start + 2 * kSecondsPerDay) {
        strftime_localized(view ? view->instance : nullptr, buffer, size - 1,
                           Popup_GetViewText(view, kTextDate), when);
    } else if (at >= start + kSecondsPerDay) {
        prv_copy(buffer, size, Popup_GetViewText(view, kTextTomorrow), size - 2);
    } else {
        prv_copy(buffer, size, Popup_GetViewText(view, kTextToday), size - 2);
    }
}
