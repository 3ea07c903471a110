// Clocks and times: the clock widget (hands, digit texts, world clock, stopwatch and countdown
// through its reference time), the clock indicator, the timer widget, time-text and date-text.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/glue_strftime.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace {

// Size a container's data block must have for the functions here to accept it. They use two words
// of it: the flags at offset 0 and the reference time at offset 4.
constexpr int16_t kClockDataSize = 16;
// Update periods in milliseconds. prv_update starts from the minute and lowers the period whenever
// it meets a part that needs faster updates, so the fastest part sets the pace of the whole clock.
constexpr int32_t kMinutePeriod = 60000;
constexpr int32_t kSecondPeriod = 1000;
constexpr int32_t kSweepPeriod = 40;
constexpr size_t kTextSize = 64;

// Presence bits of the clock's parts (bytes 0-2 of its data block).
enum : uint32_t {
    kTickArmed = 1u << 0,
    kHasDate = 1u << 1,
    kHasHour = 1u << 2,
    kHasHourTens = 1u << 3,
    kHasHourOnes = 1u << 4,
    kHasMinute = 1u << 5,
    kHasMinuteTens = 1u << 6,
    kHasMinuteOnes = 1u << 7,
    kHasSecond = 1u << 8,
    kHasSecondTens = 1u << 9,
    kHasSecondOnes = 1u << 10,
    kHasHourHand = 1u << 11,
    kHasMinuteHand = 1u << 12,
    kHasSecondHand = 1u << 13,
    kHasThirdHand = 1u << 14,
    kHasFourthHand = 1u << 15,
    kHasFifthHand = 1u << 16,
    kHasHourLine = 1u << 17,
    kHasAmPm = 1u << 18,
};

// Ties an element id to its presence bit. Plain and sweep variants of a hand share one bit.
struct PartName {
    const char *id;
    uint32_t bit;
};
// prv_init also uses this table to choose the hands whose value it repacks. A "-hand" id not
// listed here, such as "oval-clock-hand", keeps its value untouched.
const PartName kParts[] = {
    {"date-text", kHasDate},
    {"hour-text", kHasHour},
    {"hour-text-tens", kHasHourTens},
    {"hour-text-ones", kHasHourOnes},
    {"minute-text", kHasMinute},
    {"minute-text-tens", kHasMinuteTens},
    {"minute-text-ones", kHasMinuteOnes},
    {"second-text", kHasSecond},
    {"second-text-tens", kHasSecondTens},
    {"second-text-ones", kHasSecondOnes},
    {"hour-hand", kHasHourHand},
    {"minute-hand", kHasMinuteHand},
    {"sweep-minute-hand", kHasMinuteHand},
    {"second-hand", kHasSecondHand},
    {"sweep-second-hand", kHasSecondHand},
    {"third-hand", kHasThirdHand},
    {"fourth-hand", kHasFourthHand},
    {"fifth-hand", kHasFifthHand},
    {"hour-line", kHasHourLine},
    {"ampm-text", kHasAmPm},
};

// Returns a pointer into the element's own record, or null when there is no record, the element is
// not a container, or its data block has another size. Callers have to test for null before they
// read the flags or the reference.
uint8_t *prv_block(svgml *view, int32_t element) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || !ev_is_container(view, element) || svgml_i16(rec, kPosDataSize) != kClockDataSize)
        return nullptr;
    return rec + kPosDataBlock;
}

// kSvgmlUnset32 stands for two cases: no block at all, or a block that prv_init has not filled
// yet. Callers that must tell them apart check prv_block first, as clock_widget_event does.
uint32_t prv_flags(svgml *view, int32_t element) {
    uint8_t *b = prv_block(view, element);
    return b ? svgml_u32(b, 0) : kSvgmlUnset32;
}

void prv_set_flags(svgml *view, int32_t element, uint32_t flags) {
    uint8_t *b = prv_block(view, element);
    if (b) svgml_set_u32(b, 0, flags);
}

// Reads one decimal digit of the mode, place 0 being the units. Mode 215 gives 5, 1 and 2 for
// places 0, 1 and 2. A missing mode reads as 10, and the sign is ignored.
int32_t prv_digit(int32_t mode, int place) {
    if (mode == kSvgmlNone) return place == 1 ? 1 : 0;
    if (mode < 0) mode = -mode;
    for (int i = 0; i < place; i++) mode /= 10;
    return mode % 10;
}

// The tens digit picks the hour style; 0 and 6 to 9 fall back to 1. Styles 1 and 2 pad the hour to
// two digits, 3 to 5 do not. Styles 2, 4 and 5 count twelve hours, 2 and 4 also fill the am/pm
// text, and 5 enables the pattern-driven time-text.
int32_t prv_hour_style(int32_t mode) {
    int32_t style = prv_digit(mode, 1);
    return (style == 0 || style > 5) ? 1 : style;
}

// A hundreds digit of 2 turns the reference time from a start moment into an end moment.
bool prv_countdown(int32_t mode) {
    return prv_digit(mode, 2) == 2;
}

// Rotations are stored as 16.16 fixed point, so 90 degrees becomes 90 * 65536 = 5898240. Whole
// degrees are read back elsewhere with a shift by 16.
int32_t prv_angle_fixed(double degrees) {
    return (int32_t)lround(degrees * 65536.0);
}

// Degrees of one turn and the offset of a hand, from its value after the first load.
void prv_hand_turn(svgml *view, int32_t hand, int32_t *turn, int32_t *offset) {
    int32_t value = ev_value(view, hand);
    // A hand without a value makes one full turn with no offset: 360 has an empty upper half.
    if (value == kSvgmlNone) value = 360;
    *turn = (int16_t)(value & 0xffff);
    // Both halves are read as signed 16-bit numbers, so a negative turn runs the hand backwards. A
    // turn of zero would freeze the hand and is taken as 360.
    if (*turn == 0) *turn = 360;
    *offset = (int16_t)((uint32_t)value >> 16);
}

// Returns true only when the stored rotation really changes. prv_update relies on this to skip the
// redraw when no hand has moved.
bool prv_set_rotation(svgml *view, int32_t hand, int32_t fixed) {
    uint8_t *rec = ev_record(view, hand);
    if (!rec || element_code(rec) != kElemG) return false;
    if (svgml_i32(rec, kPosTransform + 12) == fixed) return false;
    svgml_set_u32(rec, kPosTransform + 12, (uint32_t)fixed);
    return true;
}

// Scans the subtree once, collects the presence bits and repacks each listed hand. It must not run
// twice on the same element, because the second run would take the packed value for an offset;
// clock_widget_event guards this by checking for unset flags.
void prv_init(svgml *view, int32_t element) {
    uint32_t flags = 0;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, false)) {
        const char *id = ev_id(view, at);
        if (!*id) continue;
        for (const PartName &part : kParts) {
            if (strcmp(id, part.id) != 0) continue;
            flags |= part.bit;
            if (strstr(id, "-hand") && ev_code(view, at) == kElemG) {
                // Before this step the authored rotation holds the degrees of one turn and the
                // value holds the offset. Both are packed into the value, turn low and offset
                // high, since the rotation is about to be overwritten with live angles. A turn of
                // 360 with offset 3 becomes 3 * 65536 + 360 = 196968, which prv_hand_turn splits
                // again.
                uint8_t *rec = ev_record(view, at);
                int32_t rotation = svgml_i32(rec, kPosTransform + 12);
                int32_t turn = rotation == kSvgmlNone ? 0 : rotation >> 16;
                if (turn == 0) turn = 360;
                int32_t offset = ev_value(view, at);
                if (offset == kSvgmlNone) offset = 0;
                ev_set_value(view, at,
                             (int32_t)((uint32_t)(uint16_t)turn | (uint32_t)offset << 16));
            }
        }
    }
    // Writing the flags also marks the block as initialised, with no tick armed.
    prv_set_flags(view, element, flags);
}

// True when the view is drawn and no view above it is both drawn and opaque. The size of the upper
// view is not considered, so a small opaque one also counts as covering.
bool prv_view_uncovered(svgml *view) {
    if (!(view->state & kStateDrawn)) return false;
    for (svgml *v = view->above; v; v = v->above) {
        if ((v->state & kStateDrawn) && (v->state & kStateOpaque)) return false;
    }
    return true;
}

// Arms the next tick, with kTickArmed ensuring that one is pending at a time. A load or timer
// event clears the flag first; any other event leaves a pending tick alone, so repeated value or
// mode changes do not keep pushing it back.
void prv_schedule(svgml *view, int32_t element, int32_t code, int64_t time, int32_t period) {
    uint32_t flags = prv_flags(view, element);
    if (flags == kSvgmlUnset32) return;
    if (code == kEvLoad || code == kEvTimer)
        flags &= ~kTickArmed;
    else if (flags & kTickArmed)
        return;
    // A covered or undrawn clock stops ticking: the cleared flag is stored and no timer is set. A
    // later update with the view uncovered arms it again.
    if (!prv_view_uncovered(view)) {
        prv_set_flags(view, element, flags);
        return;
    }
    // The millisecond part of the event time is used to aim half a second past the next boundary,
    // so a slightly early timer does not show the old value again.
    int64_t c = time % 1000;
    int64_t delay;
    if (period >= kMinutePeriod) {
        int64_t now = widget_wall_seconds();
        // At second 20 with c = 300 this gives 60500 - 300 - 20000 = 40200 ms, which ends at half
        // a second into the next minute.
        delay = 60500 - c - 1000 * (now % 60);
    } else if (period >= kSecondPeriod) {
        // With c = 300 the delay is 1000 + 500 - 300 = 1200 ms, the middle of the next second.
        delay = period + 500 - c;
    } else {
        delay = period;
    }
    if (delay < 0) delay = 0;
    prv_set_flags(view, element, flags | kTickArmed);
    set_element_timer(view, element, delay, 0);
}

// The time to show, broken into fields, whether it came from a clock or from a span of seconds.
struct ClockTime {
    struct tm tm;
    bool duration;
};

// The shown time: the local clock, a world clock at a minute offset, or a duration.
ClockTime prv_clock_time(svgml *view, int32_t element, int32_t minute_offset) {
    ClockTime out{};
    uint8_t *b = prv_block(view, element);
    int32_t reference = b ? svgml_i32(b, 4) : kSvgmlNone;
    int64_t now = widget_wall_seconds();
    int32_t mode = ev_mode(view, element);
    // A running reference wins over the minute offset, and the offset wins over local time. The
    // reference is widened through uint32_t so that values with the top bit set still count as
    // later moments, not negative ones.
    if (reference != kSvgmlNone && reference != 0) {
        int64_t span = prv_countdown(mode) ? (int64_t)(uint32_t)reference - now
                                           : now - (int64_t)(uint32_t)reference;
        // Clamping holds a finished countdown at zero instead of letting it run below.
        if (span < 0) span = 0;
        // The span is broken down as if it were seconds since the epoch, so 3725 gives hour 1,
        // minute 2, second 5. The hour field therefore wraps after a day: 25 hours show as 1.
        utc_from_epoch(&span, &out.tm);
        out.duration = true;
    } else if (minute_offset != kSvgmlNone) {
        // The offset counts minutes from UTC: 330 adds 19800 seconds. Zero is a valid offset and
        // shows UTC itself, while kSvgmlNone selects local time.
        int64_t shifted = now + (int64_t)minute_offset * 60;
        utc_from_epoch(&shifted, &out.tm);
    } else {
        uint32_t seconds = (uint32_t)now;
        OvGui_Lattix_Localtime_r(&seconds, &out.tm);
    }
    return out;
}

// Collects over one pass whether some text differed, so that prv_update can ask for a single
// redraw at the end.
struct TextJob {
    bool changed = false;
};

// Reads the target's present text and stops if it is equal. Most ticks change few of the parts, so
// this avoids needless text events and redraws.
void prv_text(svgml *view, int32_t source, int32_t target, int64_t time, const char *text,
              intptr_t a2, bool send, TextJob &job) {
    char current[kTextSize] = {0};
    int32_t length = 0;
    default_widget_event(view, kEvApplication, target, time, kEvGetText, kTextSize,
                         (intptr_t)&length, (intptr_t)current);
    if (strcmp(current, text) == 0) return;
    widget_set_text(view, source, target, time, text, a2, send);
    job.changed = true;
}

// Computes the time once, then walks the subtree in document order and sets each part it
// recognises by id. Afterwards it requests a redraw if something changed, and either ends a
// finished countdown or schedules the next tick.
int prv_update(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,
               intptr_t a2, int32_t minute_offset) {
    uint8_t *b = prv_block(view, element);
    if (!b) return widget_fail(kGravuInvalid);
    int32_t reference = svgml_i32(b, 4);
    // Reference 0 means stopped: the parts keep what they last showed and no new tick is set. The
    // armed flag is cleared only on load or timer, because with other events an earlier timer may
    // still be pending.
    if (reference == 0) {
        if (code == kEvTimer || code == kEvLoad)
            prv_set_flags(view, element, prv_flags(view, element) & ~kTickArmed);
        return kGravuOk;
    }
    // Without an offset from the caller, the clock element's own value serves as the world clock
    // offset.
    if (minute_offset == kSvgmlNone) minute_offset = ev_value(view, element);
    ClockTime t = prv_clock_time(view, element, minute_offset);
    int32_t mode = ev_mode(view, element);
    int32_t style = prv_hour_style(mode);
    bool send = prv_digit(mode, 0) == 1;
    bool twelve = style == 2 || style == 4 || style == 5;
    int32_t hour = t.tm.tm_hour;
    // In twelve-hour styles both 0 and 12 show as 12, and 13 shows as 1.
    int32_t shown_hour = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    const char *hour_format = (style == 1 || style == 2) ? "%02d" : "%d";
    int32_t period = kMinutePeriod;
    // Carries the angle of the last hand visited to an oval-clock-hand, which therefore has to
    // come after its hand in document order.
    double last_angle = -90.0;
    bool moved = false;
    TextJob job;
    char text[kTextSize];
    int64_t now_ms = event_time_now(view->instance);
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, false)) {
        const char *id = ev_id(view, at);
        if (!*id) continue;
        GravuElementCode kind = ev_code(view, at);
        int32_t turn = 360, offset = 0;
        if (kind == kElemG) prv_hand_turn(view, at, &turn, &offset);
        if (strcmp(id, "hour-hand") == 0 && kind == kElemG) {
            int32_t h = hour + offset;
            // Folds the offset hour back to the dial. At 15:30 with no offset h is 3, and the
            // angle is 360 * (3 * 60 + 30) / 720 = 105 degrees.
            h = h >= 24 ? h - 24 : h >= 12 ? h - 12 : h;
            double angle = turn * (h * 60.0 + t.tm.tm_min) / 720.0;
            moved |= prv_set_rotation(view, at, prv_angle_fixed(angle));
            last_angle = angle;
        } else if ((strcmp(id, "minute-hand") == 0 || strcmp(id, "sweep-minute-hand") == 0) &&
                   kind == kElemG) {
            int32_t m = t.tm.tm_min + offset;
            if (m >= 60) m -= 60;
            double angle = turn * m / 60.0;
            // The first letter tells the sweep variant apart. It adds a tenth of a degree per
            // second, which matches the 6 degrees per minute of a 360 turn: at 15 minutes 30
            // seconds the angle is 90 + 3 = 93.
            if (id[0] == 's') {
                angle = t.tm.tm_sec / 10.0 + angle;
                if (period > kSweepPeriod) period = kSweepPeriod;
            }
            moved |= prv_set_rotation(view, at, prv_angle_fixed(angle));
            last_angle = angle;
        } else if (strcmp(id, "second-hand") == 0 && kind == kElemG) {
            int32_t s = t.tm.tm_sec + offset;
            if (s >= 60) s -= 60;
            double angle = turn * s / 60.0;
            moved |= prv_set_rotation(view, at, prv_angle_fixed(angle));
            last_angle = angle;
            if (period > kSecondPeriod) period = kSecondPeriod;
        } else if (strcmp(id, "sweep-second-hand") == 0 && kind == kElemG) {
            // This hand uses the millisecond clock, so its offset is in milliseconds, whereas that
            // of second-hand is in seconds. At 15000 ms into the minute a full turn gives 90
            // degrees.
            double angle = ((now_ms % 60000) + offset) * (double)turn / 60000.0;
            moved |= prv_set_rotation(view, at, prv_angle_fixed(angle));
            last_angle = angle;
            if (period > kSweepPeriod) period = kSweepPeriod;
        } else if (strcmp(id, "oval-clock-hand") == 0 && ev_is_container(view, at)) {
            int32_t width = 0, height = 0;
            get_element_size(view, at, &width, &height);
            // Half width and half height are the axes of an ellipse. Subtracting 90 converts from
            // a hand angle, where 0 points up, to one measured from the horizontal axis.
            double a = width / 2.0, bb = height / 2.0, angle = last_angle - 90.0;
            double r;
            // The two axis directions are handled apart: the tangent has no finite value at 90
            // degrees, and at 0 the radius is simply half the width.
            double normal = fmod(fabs(angle), 180.0);
            if (normal == 90.0)
                r = bb;
            else if (normal == 0.0)
                r = a;
            else {
                // Radius of the ellipse in the hand's direction, rounded to a whole number. For a
                // 200 by 100 box and a hand at 45 degrees, r is about 63.2, giving 63.
                double tn = tan(angle * M_PI / 180.0);
                r = (double)(int32_t)(a * bb * sqrt((1 + tn * tn) / (bb * bb + a * a * tn * tn)) +
                                      0.5);
            }
            uint8_t *rec = ev_record(view, at);
            // Shifts the box by the difference between half height and radius. In the 200 by 100
            // box that is 0 for a hand pointing up, -13 at 45 degrees and -50 at 90 degrees.
            svgml_set_u32(rec, kPosBoxY, (uint32_t)(uint16_t)(int16_t)(bb - r));
            moved = true;
        } else if (strcmp(id, "hour-text") == 0) {
            snprintf(text, sizeof text, hour_format, shown_hour);
            prv_text(view, source, at, time, text, a2, send, job);
        } else if (strcmp(id, "hour-text-tens") == 0 || strcmp(id, "hour-text-ones") == 0) {
            // Index 10 is the first letter after "hour-text-", so 't' means tens. A single-digit
            // hour gives "0" for the tens. The minute and second branches test index 12 in the
            // same way.
            snprintf(text, sizeof text, "%d", id[10] == 't' ? shown_hour / 10 : shown_hour % 10);
            prv_text(view, source, at, time, text, a2, send, job);
        } else if (strcmp(id, "minute-text") == 0) {
            snprintf(text, sizeof text, "%02d", t.tm.tm_min);
            prv_text(view, source, at, time, text, a2, send, job);
        } else if (strcmp(id, "minute-text-tens") == 0 || strcmp(id, "minute-text-ones") == 0) {
            snprintf(text, sizeof text, "%d", id[12] == 't' ? t.tm.tm_min / 10 : t.tm.tm_min % 10);
            prv_text(view, source, at, time, text, a2, send, job);
        } else if (strcmp(id, "second-text") == 0) {
            snprintf(text, sizeof text, "%02d", t.tm.tm_sec);
            prv_text(view, source, at, time, text, a2, send, job);
            if (period > kSecondPeriod) period = kSecondPeriod;
        } else if (strcmp(id, "second-text-tens") == 0 || strcmp(id, "second-text-ones") == 0) {
            snprintf(text, sizeof text, "%d", id[12] == 't' ? t.tm.tm_sec / 10 : t.tm.tm_sec % 10);
            prv_text(view, source, at, time, text, a2, send, job);
            if (period > kSecondPeriod) period = kSecondPeriod;
        } else if (strcmp(id, "hour-line") == 0 && kind == kElemG) {
            // The element's value is the distance per hour. With 20, half past six puts the line
            // at 20 * 6 + 20 * 30 / 60 = 130.
            int32_t v = ev_value(view, at);
            if (v == kSvgmlNone) v = 0;
            uint8_t *rec = ev_record(view, at);
            int32_t x = (int32_t)(v * hour + v * t.tm.tm_min / 60.0);
            if (svgml_i32(rec, kPosTransform) != x) {
                svgml_set_u32(rec, kPosTransform, (uint32_t)x);
                moved = true;
            }
        } else if (strcmp(id, "date-text") == 0 && ev_is_container(view, at) &&
                   !ev_has_type(view, at)) {
            // A date-text that has a type is left alone by this branch. struct tm counts months
            // from 0 and years from 1900, hence the corrections.
            snprintf(text, sizeof text, "%d.%d.%d", t.tm.tm_mday, t.tm.tm_mon + 1,
                     t.tm.tm_year + 1900);
            prv_text(view, source, at, time, text, a2, false, job);
        } else if (strcmp(id, "ampm-text") == 0) {
            // Starting from an empty string clears the marker in the styles that show none,
            // including the twelve-hour style 5.
            text[0] = 0;
            if (style == 2 || style == 4)
                strftime_localized(view->instance, text, sizeof text, "%p", &t.tm);
            prv_text(view, source, at, time, text, a2, send, job);
        } else if (strcmp(id, "time-text") == 0 && style == 5 && ev_is_container(view, at)) {
            // The pattern comes from the text of a "format" element. With no pattern, or when
            // formatting yields nothing, the text becomes "--", so the uninitialised buffer is
            // never shown.
            int32_t format = ev_find(view, at, "format", false, true);
            char pattern[kTextSize] = {0};
            int32_t length = 0;
            if (format != kSvgmlNone)
                default_widget_event(view, kEvApplication, format, time, kEvGetText, kTextSize,
                                     (intptr_t)&length, (intptr_t)pattern);
            if (!pattern[0] ||
                strftime_localized(view->instance, text, kTextSize - 1, pattern, &t.tm) == 0)
                snprintf(text, sizeof text, "--");
            prv_text(view, source, at, time, text, a2, send, job);
        }
    }
    if ((moved || job.changed) && (view->state & kStateDrawn))
        Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    int64_t now = widget_wall_seconds();
    // The block is looked up again after the text updates, and a missing one counts as no
    // reference.
    b = prv_block(view, element);
    reference = b ? svgml_i32(b, 4) : kSvgmlNone;
    // Once the end moment is reached the clock posts kEvHighlight to itself and returns before
    // prv_schedule, so a finished countdown does not keep ticking.
    if (prv_countdown(mode) && reference != kSvgmlNone && reference != 0 &&
        now >= (int64_t)(uint32_t)reference) {
        post_event(view, source, element, time, kEvHighlight, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        prv_set_flags(view, element, prv_flags(view, element) & ~kTickArmed);
        return kGravuOk;
    }
    prv_schedule(view, element, code, time, period);
    return kGravuOk;
}

} // namespace

// Maps events to prv_update and then hands most of them to the default handler. Events coming from
// inside the clock go to its parent instead, so the text changes made here are not taken for the
// clock's own events.
GRAVU_WIDGET(clock_widget_event) {
    if (!prv_block(view, element)) return widget_fail(kGravuInvalid);
    if (source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    switch (code) {
    case kEvLoad:
        // Loading comes in two passes. The pass with a3 equal to 1 only prepares the flags and
        // hand values; the other draws the time and starts the ticking, and needs those values in
        // place.
        if (a3 == 1) {
            if (prv_flags(view, element) == kSvgmlUnset32) prv_init(view, element);
        } else {
            prv_update(view, source, element, time, code, 0, kSvgmlNone);
        }
        break;
    case kEvReload:
    case kEvTimer:
        if (a3 != 1 || code == kEvTimer)
            prv_update(view, source, element, time, code, 0, kSvgmlNone);
        break;
    case kEvSetValue:
        // Here a3 is a minute offset for this one update; later ticks pass kSvgmlNone and read the
        // element's value again.
        prv_update(view, source, element, time, code, a2, (int32_t)a3);
        break;
    case kEvPaint: {
        // Degrees added per paint event. These hands turn with the number of paints, not with the
        // time.
        static const struct {
            const char *id;
            int32_t step;
        } kTurning[] = {{"third-hand", 6}, {"fourth-hand", -4}, {"fifth-hand", 3}};
        bool turned = false;
        for (const auto &hand : kTurning) {
            int32_t at = ev_find(view, element, hand.id, false, false);
            uint8_t *rec = ev_record(view, at);
            if (!rec || element_code(rec) != kElemG) continue;
            int32_t angle = svgml_i32(rec, kPosTransform + 12);
            if (angle == kSvgmlNone) angle = 0;
            // Adding 360 keeps the remainder from going negative: 2 degrees with step -4 becomes
            // 358. The fraction of a degree is dropped.
            int32_t degrees = ((angle >> 16) + hand.step + 360) % 360;
            svgml_set_u32(rec, kPosTransform + 12, (uint32_t)(degrees << 16));
            turned = true;
        }
        // Posted only if a hand turned, so clocks without these hands cause no extra app events.
        if (turned) Ov_Gui_Glue_PostAppEvent(view->instance, 4);
        break;
    }
    case kEvSetMode: {
        int32_t mode = ev_mode(view, element);
        if (a3 == (intptr_t)kEvUnset) {
            ev_set_mode(view, element, kSvgmlNone);
        } else {
            // Merges the given digits into the current mode, starting from 12 if there is none. A
            // zero digit means keep the old one: mode 1112 with 205 becomes 1215. Digits above the
            // hundreds stay as they were.
            if (mode == kSvgmlNone) mode = 12;
            int32_t digits[3] = {mode % 10, mode / 10 % 10, mode / 100 % 10};
            int32_t given = (int32_t)a3;
            for (int i = 0; i < 3; i++, given /= 10) {
                if (given % 10) digits[i] = given % 10;
            }
            ev_set_mode(view, element,
                        mode / 1000 * 1000 + digits[2] * 100 + digits[1] * 10 + digits[0]);
        }
        prv_update(view, source, element, time, code, 3, kSvgmlNone);
        break;
    }
    case kEvGetMode:
        if (a3) *(int32_t *)a3 = ev_mode(view, element);
        return kGravuOk;
    default:
        break;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// Writes the local hour and minute into its own text on load and on each timer event. It ticks
// whether or not another view covers it.
GRAVU_WIDGET(clock_indicator_event) {
    if ((code == kEvLoad || code == kEvUnload || code == kEvReload) && a3 == 1)
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    if (code == kEvTimer || code == kEvLoad) {
        uint32_t seconds = (uint32_t)widget_wall_seconds();
        struct tm local;
        OvGui_Lattix_Localtime_r(&seconds, &local);
        char text[16];
        snprintf(text, sizeof text, "%d:%02d", local.tm_hour, local.tm_min);
        inline_text_event(view, source, element, time, kEvSetText, (intptr_t)strlen(text),
                          (intptr_t)kEvUnset, (intptr_t)text);
        // Each tick sets the next one for the coming minute: at second 20 the delay is 40000 ms.
        set_element_timer(view, element, 60000 - 1000 * (int64_t)local.tm_sec, 0);
        Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    }
    return inline_text_event(view, source, element, time, code, a1, a2, a3);
}

// Runs a stopwatch or countdown on top of the clock by managing the reference at offset 4: 0 is
// stopped, otherwise it is the start moment, or the end moment for a countdown. The reference must
// be stored before clock_widget_event is called, since prv_update reads it from the block.
GRAVU_WIDGET(timer_widget_event) {
    uint8_t *b = prv_block(view, element);
    if (!b) return widget_fail(kGravuInvalid);
    int32_t mode = ev_mode(view, element);
    bool countdown = prv_countdown(mode);
    int64_t now = widget_wall_seconds();
    int32_t before = svgml_i32(b, 4);
    int32_t start = before;
    bool refresh = false;
    if (code == kEvLoad && a3 == 1) {
        start = (int32_t)now;
    } else if ((code == kEvKeyPress && (int32_t)a1 == kKeySelect) || code == kEvClick) {
        if (code == kEvKeyPress && a3 && a3 != (intptr_t)kEvUnset) *(int32_t *)a3 = 0;
        // Select or click toggles: a running timer is set to 0, and a stopped or never started one
        // takes the present moment.
        if (start != 0 && start != kSvgmlNone) {
            start = 0;
        } else {
            start = (int32_t)now;
            refresh = true;
        }
    } else if (code == kEvSetValue) {
        // For a countdown a3 is the seconds left, with 0 meaning stop. For a stopwatch it is the
        // seconds already elapsed, so 90 places the start 90 seconds ago and the display begins at
        // 1:30.
        if (countdown)
            start = a3 == 0 ? 0 : (int32_t)(now + a3);
        else
            start = (int32_t)(now - a3);
        svgml_set_u32(b, 4, (uint32_t)start);
        // The seconds are not passed on, because the clock would read a3 as a minute offset. The
        // early return below keeps the original event from reaching it for the same reason.
        clock_widget_event(view, source, element, time, kEvSetValue, a1, a2, (intptr_t)kEvUnset);
        b = prv_block(view, element);
        if (b && (before == 0) != (start == 0))
            default_widget_event(view, source, element, time, start ? kEvSelect : kEvUnselect, 0, 0,
                                 0);
        return kGravuOk;
    } else if (code == kEvGetValue) {
        // Reports remaining or elapsed seconds, never below 0; a stopped timer reports 0.
        int64_t value = 0;
        if (start != 0 && start != kSvgmlNone) {
            value = countdown ? (int64_t)(uint32_t)start - now : now - (int64_t)(uint32_t)start;
            if (value < 0) value = 0;
        }
        if (a3) *(int32_t *)a3 = (int32_t)value;
        return kGravuOk;
    }
    svgml_set_u32(b, 4, (uint32_t)start);
    // The clock does not update on key or click events, so a start sends it a value event to show
    // the new time and arm the tick.
    if (refresh)
        clock_widget_event(view, source, element, time, kEvSetValue, a1, a2, (intptr_t)kEvUnset);
    int status = clock_widget_event(view, source, element, time, code, a1, a2, a3);
    // Select and unselect are sent only when the reference changes between zero and nonzero, and
    // not for the start made by the first load pass.
    if ((before == 0) != (start == 0) && !(code == kEvLoad && a3 == 1))
        default_widget_event(view, source, element, time, start ? kEvSelect : kEvUnselect, 0, 0, 0);
    return status;
}

// Shows a signed number of milliseconds, held in the element's value, through whichever unit,
// digit and sign elements exist below it. It sets no timer, so the texts change only on load,
// reload or a new value.
GRAVU_WIDGET(time_text_event) {
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if (source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    if ((code == kEvLoad || code == kEvUnload || code == kEvReload) && a3 == 1)
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    if (code == kEvSetValue) ev_set_value(view, element, (int32_t)a3);
    int32_t value = ev_value(view, element);
    if ((code == kEvLoad || code == kEvReload || code == kEvSetValue) && value != kSvgmlNone) {
        // Widening before the negation keeps the smallest 32-bit value from overflowing. The parts
        // are then taken from the magnitude: -3723456 gives 1 hour, 2 minutes, 3 seconds and 456
        // ms, with the sign handled apart.
        int64_t ms = value < 0 ? -(int64_t)value : value;
        int64_t hours = ms / 3600000, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60,
                millis = ms % 1000;
        const char *sign = value < 0 ? "-" : "";
        static const char *const kUnits[] = {"hour-text",        "minute-text",
                                             "second-text",      "decisecond-text",
                                             "centisecond-text", "millisecond-text"};
        // Finds the largest unit that is present and displayed. That unit carries the minus sign
        // and loses its zero padding: without an hour text, -123456 shows minutes "-2" and seconds
        // "03".
        int leading = -1;
        for (int u = 0; u < 6 && leading < 0; u++) {
            int32_t at = ev_find(view, element, kUnits[u], false, false);
            GravuElementCode kind = ev_code(view, at);
            if (at != kSvgmlNone && ev_displayed(view, at) &&
                (kind == kElemSvg || kind == kElemUse || kind == kElemText))
                leading = u;
        }
        // Layouts may contain just some of the parts, so a missing id or an element of another
        // kind is skipped silently.
        auto put = [&](const char *id, const char *text) {
            if (!*text) return;
            int32_t at = ev_find(view, element, id, false, false);
            GravuElementCode kind = ev_code(view, at);
            if (at == kSvgmlNone || !(kind == kElemSvg || kind == kElemUse || kind == kElemText))
                return;
            widget_set_text(view, element, at, time, text, 0, false);
        };
        char text[kTextSize];
        if (hours == 0)
            snprintf(text, sizeof text, "%s%d:%02d", sign, (int)minutes, (int)seconds);
        else
            snprintf(text, sizeof text, "%s%d:%02d:%02d", sign, (int)hours, (int)minutes,
                     (int)seconds);
        put("elapsed-time", text);
        put("minus-sign", value < 0 ? "-" : "");
        put("sign", value < 0 ? "-" : value > 0 ? "+" : "");
        snprintf(text, sizeof text, "%s%d", sign, (int)hours);
        put("hour-text", text);
        // The last three entries are the same fraction at different precision, not successive
        // digits: 456 ms gives 4, 45 and 456.
        const int64_t units[] = {hours, minutes, seconds, millis / 100, millis / 10, millis};
        const char *const formats[] = {"%s%d", "%s%02d", "%s%02d", "%s%d", "%s%02d", "%s%03d"};
        for (int u = 1; u < 6; u++) {
            bool lead = leading == u;
            snprintf(text, sizeof text, lead || u == 3 ? "%s%d" : formats[u], lead ? sign : "",
                     (int)units[u]);
            put(kUnits[u], text);
        }
        // Single digits without a sign, for layouts that place each digit on its own. Hours wrap
        // at a thousand here, since only three digits are taken.
        struct Digit {
            const char *id;
            int64_t value;
        } digits[] = {
            {"hour-text-hundreds", hours / 100 % 10},
            {"hour-text-tens", hours / 10 % 10},
            {"hour-text-ones", hours % 10},
            {"minute-text-tens", minutes / 10},
            {"minute-text-ones", minutes % 10},
            {"second-text-tens", seconds / 10},
            {"second-text-ones", seconds % 10},
            {"centisecond-text-tens", millis / 100},
            {"centisecond-text-ones", millis / 10 % 10},
            {"millisecond-text-hundreds", millis / 100},
            {"millisecond-text-tens", millis / 10 % 10},
            {"millisecond-text-ones", millis % 10},
        };
        for (const Digit &d : digits) {
            snprintf(text, sizeof text, "%d", (int)d.value);
            put(d.id, text);
        }
        if (view->state & kStateDrawn) Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// Formats a date into the element's own text, using the pattern of its "format" element. A value
// is taken as seconds since the epoch and shown in UTC; without one the present local time is
// shown and refreshed every minute.
GRAVU_WIDGET(date_text_event) {
    bool update = code == kEvLoad || code == kEvReload || code == kEvTimer || code == kEvSetValue;
    // A change of the format text below this element also renders the date again. Such an event
    // ends here after the update and does not reach the default handler.
    if (code == kEvChange && source_inside(view, source, element) &&
        strcmp(ev_id(view, source), "format") == 0)
        update = true;
    if ((code == kEvLoad || code == kEvReload) && a3 == 1) update = false;
    // The value is stored before the update reads it back, so the new date shows at once.
    if (code == kEvSetValue) ev_set_value(view, element, (int32_t)a3);
    if (update) {
        int32_t value = ev_value(view, element);
        struct tm tm;
        if (value != kSvgmlNone) {
            int64_t seconds = value;
            utc_from_epoch(&seconds, &tm);
        } else {
            uint32_t seconds = (uint32_t)widget_wall_seconds();
            OvGui_Lattix_Localtime_r(&seconds, &tm);
        }
        int32_t format = ev_find(view, element, "format", false, true);
        char pattern[kTextSize] = {0}, text[kTextSize];
        int32_t length = 0;
        if (format != kSvgmlNone)
            default_widget_event(view, kEvApplication, format, time, kEvGetText, kTextSize,
                                 (intptr_t)&length, (intptr_t)pattern);
        if (!pattern[0] ||
            strftime_localized(view->instance, text, kTextSize - 1, pattern, &tm) == 0)
            snprintf(text, sizeof text, "--");
        widget_set_text(view, element, element, time, text, 0, false);
        // Only a live date needs a timer; one with a fixed value stays the same. The delay aims
        // half a second past the next full minute, as in prv_schedule.
        if (value == kSvgmlNone && (view->state & kStateDrawn)) {
            int64_t delay = 60500 - time % 1000 - 1000 * (widget_wall_seconds() % 60);
            set_element_timer(view, element, delay < 0 ? 0 : delay, 0);
        }
        if (code == kEvChange) return kGravuOk;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}
