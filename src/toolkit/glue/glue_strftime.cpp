// Localised date and time formatting: the conversions of strftime with names from the system
// string table, hours by the user's clock, name cuts and case suffixes; and the local time.
#include "toolkit/glue/glue_strftime.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_utf8.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_time.h"

namespace {

// Names and separators are read into buffers of this size before they are copied out.
constexpr size_t kNameSize = 64;
// The time separator takes at most 4 bytes.
constexpr size_t kSeparatorSize = 5;

// Indexed by tm_mon, so January is entry 0. No id in these tables has its top bit set, which
// leaves -1 free to mean "no such name".
const int32_t kMonthIds[12] = {0x0117FC04, 0x0517FD04, 0x0917FE04, 0x0D17FF04,
                               0x11170005, 0x15170105, 0x19170205, 0x1D170305,
                               0x21170405, 0x3D1CFB05, 0x011CFC05, 0x051CFD05};
const int32_t kShortMonthIds[12] = {0x03D1FB85, 0x07D1FC85, 0x0BD1FD85, 0x0FD1FE85,
                                    0x13D1FF85, 0x17D10086, 0x1BD10186, 0x1FD10286,
                                    0x23D10386, 0x3FD6FA86, 0x03D6FB86, 0x07D6FC86};
// Indexed by tm_wday, so entry 0 belongs to Sunday.
const int32_t kWeekdayIds[7] = {0x349414D2, 0x389415D2, 0x3C9416D2, 0x009417D2,
                                0x049418D2, 0x089419D2, 0x0C941AD2};
const int32_t kShortWeekdayIds[7] = {0x050EB1B5, 0x090EB2B5, 0x0D0EB3B5, 0x110EB4B5,
                                     0x150EB5B5, 0x190EB6B5, 0x1D0EB7B5};
// Entry 0 serves hours 0 to 11 and entry 1 hours 12 to 23; callers pass hour > 11 as the index.
const int32_t kAmPmIds[2] = {0x145792B8, 0x3958A1B8};
const int32_t kAmPmShortIds[2] = {0x1D7293BA, 0x0273A2BA};
constexpr int32_t kTimeSeparatorId = 0x179588C8;

// The table length is deduced from the argument, so one check serves the 12, 7 and 2 entry tables.
// An index outside the table gives -1, which prv_name turns into no text.
template <size_t N> int32_t prv_id(const int32_t (&table)[N], int32_t index) {
    return index >= 0 && (size_t)index < N ? table[index] : -1;
}

// Hours 0 and 12 both show as 12, and 13 shows as 1.
int prv_dial_hour(int hour) {
    int h = hour % 12;
    return h == 0 ? 12 : h;
}

// Writes formatted text when it fits the room (terminator included); else nothing.
size_t prv_put(char *out, size_t room, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The text is built in a local buffer first, so a piece that does not fit leaves the output
// untouched instead of cut short. "%02d/%02d/%02d" with two-digit values makes 8 bytes and needs a
// room of 9.
size_t prv_put(char *out, size_t room, const char *format, ...) {
    if (room == 0) return 0;
    char text[kNameSize];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so this also catches text cut off
    // by the local buffer.
    if (length < 0 || (size_t)length >= room || (size_t)length >= sizeof text) return 0;
    memcpy(out, text, (size_t)length + 1);
    return (size_t)length;
}

// Keeps the first n UTF-8 characters of the name and zero-fills the rest; a byte that starts
// no sequence leaves the name uncut.
void prv_cut_characters(char *name, size_t size, int characters) {
    // The position counts bytes while the loop counts characters: cutting "Sábado" to 2 steps over
    // 1 byte and then 2, and clears from byte 3 on, leaving "Sá". A name shorter than the cut
    // returns early unchanged.
    size_t position = 0;
    for (int i = 0; i < characters; i++) {
        if (name[position] == 0) return;
        uint32_t length = uifwk_utf8_sequence_length((uint8_t)name[position]);
        if (length == 0) return;
        position += length;
        if (position >= size) return;
    }
    memset(name + position, 0, size - position);
}

// Looks up the name, cuts it to modifier characters (0 keeps it whole) and copies it with its
// terminator only if all of it fits. A negative id, an empty lookup or too little room gives 0 and
// leaves the output alone.
size_t prv_name(int32_t id, char *out, size_t room, int modifier) {
    char name[kNameSize] = {};
    uint32_t length = id < 0 ? 0 : Ov_Gui_Glue_SysTextById((uint32_t)id, name, sizeof name);
    if (length == 0) return 0;
    if (modifier) {
        prv_cut_characters(name, sizeof name, modifier);
        // The cut shortens the text, so the length from the lookup no longer holds and is measured
        // again.
        length = (uint32_t)strlen(name);
    }
    if (length >= room) return 0;
    memcpy(out, name, length + 1);
    return length;
}

// Callers ignore the length and use the buffer as a string, which is why they zero it first.
size_t prv_separator(char *separator) {
    return Ov_Gui_Glue_SysTextById((uint32_t)kTimeSeparatorId, separator, kSeparatorSize);
}

} // namespace

int32_t Ov_Gui_Glue_MonthTextId(int32_t index) {
    return prv_id(kMonthIds, index);
}
int32_t Ov_Gui_Glue_ShortMonthTextId(int32_t index) {
    return prv_id(kShortMonthIds, index);
}
int32_t Ov_Gui_Glue_WeekdayTextId(int32_t index) {
    return prv_id(kWeekdayIds, index);
}
int32_t Ov_Gui_Glue_ShortWeekdayTextId(int32_t index) {
    return prv_id(kShortWeekdayIds, index);
}
int32_t Ov_Gui_Glue_AmPmTextId(int32_t index) {
    return prv_id(kAmPmIds, index);
}
int32_t Ov_Gui_Glue_AmPmShortTextId(int32_t index) {
    return prv_id(kAmPmShortIds, index);
}
int32_t Ov_Gui_Glue_TimeSeparatorTextId() {
    return kTimeSeparatorId;
}

// Falls back to 0, the 12-hour clock, when there are no hooks, no clock callback, or the callback
// reports a failure.
uint32_t Ov_Gui_Glue_Is24HourClock() {
    const sOvGuiGlueHooks *hooks = Ov_Gui_Glue_GetHooks();
    uint32_t value = 0, length = 0;
    if (!hooks || !hooks->get_clock_type) return 0;
    if (hooks->get_clock_type(&value, sizeof value, &length) != 0) return 0;
    return value;
}

// Parses optional modifier digits, the conversion letter and an optional case suffix, moves the
// format position past them, and only then writes. The position is therefore correct even when
// nothing is written.
size_t _formatConversion(GravuInstance *, char *out, size_t room, const char **format,
                         const struct tm *time) {
    const char *p = *format;
    int modifier = 0;
    bool misuse = false;
    // Takes in the whole run of digits, so a misused "%12A" is skipped as one piece rather than
    // leaving "2A" behind as literal text.
    while (*p == '1' || *p == '2') {
        if (modifier) misuse = true;
        modifier = *p - '0';
        p++;
    }
    char conversion = *p;
    // Must come before the suffix test: strchr also finds the terminating zero of its string, and
    // p++ would step past the end of the format.
    if (conversion == 0) {
        *format = p;
        return 0;
    }
    p++;
    // Case suffixes follow the name conversions.
    char suffix = 0;
    // The suffix is taken only after these letters: in "%du" the u is printed as ordinary text,
    // while in "%au" it asks for an upper-case first letter.
    if (strchr("aAbBh", conversion) && (*p == 'U' || *p == 'u')) suffix = *p++;
    *format = p;
    if (misuse) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, "_formatConversion", "0");
        return 0;
    }

    int hour = time->tm_hour, year = time->tm_year + 1900;
    char separator[kSeparatorSize] = {};
    size_t written = 0;
    switch (conversion) {
    case '%':
        written = prv_put(out, room, "%%");
        break;
    case 'n':
        written = prv_put(out, room, "\n");
        break;
    case 't':
        written = prv_put(out, room, "\t");
        break;
    case 'a':
        written = prv_name(Ov_Gui_Glue_ShortWeekdayTextId(time->tm_wday), out, room, modifier);
        break;
    case 'A':
        written = prv_name(Ov_Gui_Glue_WeekdayTextId(time->tm_wday), out, room, modifier);
        break;
    case 'b':
    case 'h':
        written = prv_name(Ov_Gui_Glue_ShortMonthTextId(time->tm_mon), out, room, 0);
        break;
    case 'B':
        written = prv_name(Ov_Gui_Glue_MonthTextId(time->tm_mon), out, room, 0);
        break;
    case 'C':
        // For 2024 tm_year is 124, and 124 / 100 + 19 gives 20.
        written = prv_put(out, room, "%02d", time->tm_year / 100 + 19);
        break;
    case 'd':
        written = prv_put(out, room, "%02d", time->tm_mday);
        break;
    case 'D':
        written = prv_put(out, room, "%02d/%02d/%02d", time->tm_mon + 1, time->tm_mday, year % 100);
        break;
    case 'e':
        // Day 5 gives " 5", or "5" with the modifier 1, which drops the padding.
        written = prv_put(out, room, modifier == 1 ? "%d" : "%2d", time->tm_mday);
        break;
    case 'F':
        written = prv_put(out, room, "%4d-%02d-%02d", year, time->tm_mon + 1, time->tm_mday);
        break;
    case 'H':
        written = prv_put(out, room, "%02d", hour);
        break;
    case 'I':
        written = prv_put(out, room, "%02d", prv_dial_hour(hour));
        break;
    case 'k':
        written = prv_put(out, room, modifier == 1 ? "%d" : "%2d", hour);
        break;
    case 'l':
        written = prv_put(out, room, modifier == 1 ? "%d" : "%2d", prv_dial_hour(hour));
        break;
    case 'm':
        written = prv_put(out, room, "%02d", time->tm_mon + 1);
        break;
    case 'M':
        written = prv_put(out, room, "%02d", time->tm_min);
        break;
    case 'p':
        written = prv_name(Ov_Gui_Glue_AmPmShortTextId(hour > 11), out, room, 0);
        break;
    case 'P':
        written = prv_name(Ov_Gui_Glue_AmPmTextId(hour > 11), out, room, 0);
        break;
    case 'q':
        // Under the 24-hour clock this writes nothing, so one format string can serve both clock
        // settings; 'p' and 'P' write the marker regardless.
        if (!Ov_Gui_Glue_Is24HourClock())
            written = prv_name(Ov_Gui_Glue_AmPmShortTextId(hour > 11), out, room, 0);
        break;
    case 'Q':
        if (!Ov_Gui_Glue_Is24HourClock())
            written = prv_name(Ov_Gui_Glue_AmPmTextId(hour > 11), out, room, 0);
        break;
    case 'r': {
        prv_separator(separator);
        written = prv_put(out, room, "%02d%s%02d%s%02d ", prv_dial_hour(hour), separator,
                          time->tm_min, separator, time->tm_sec);
        // The marker goes after the time only if the time was written. If the marker itself does
        // not fit, the time and its trailing space remain.
        if (written)
            written +=
                prv_name(Ov_Gui_Glue_AmPmShortTextId(hour > 11), out + written, room - written, 0);
        break;
    }
    case 'R':
        prv_separator(separator);
        written = prv_put(out, room, "(%02d%s%02d)", hour, separator, time->tm_min);
        break;
    case 'S':
        written = prv_put(out, room, "%02d", time->tm_sec);
        break;
    case 'T':
        prv_separator(separator);
        written = prv_put(out, room, "(%02d%s%02d%s%02d)", hour, separator, time->tm_min, separator,
                          time->tm_sec);
        break;
    case 'u':
        // Counts Monday as 1 and Sunday as 7, where 'w' keeps Sunday as 0.
        written = prv_put(out, room, "%d", time->tm_wday == 0 ? 7 : time->tm_wday);
        break;
    case 'w':
        written = prv_put(out, room, "%d", time->tm_wday);
        break;
    case 'x':
    case 'X': {
        // At 15 hours on the 12-hour clock 'x' gives " 3", 'X' gives "03", and either with
        // modifier 1 gives "3"; on the 24-hour clock all of them give "15".
        int clock_hour = Ov_Gui_Glue_Is24HourClock() ? hour : prv_dial_hour(hour);
        const char *form = modifier == 1 ? "%d" : (conversion == 'x' ? "%2d" : "%02d");
        written = prv_put(out, room, form, clock_hour);
        break;
    }
    case 'y':
        written = prv_put(out, room, "%02d", year % 100);
        break;
    case 'Y':
        written = prv_put(out, room, "%4d", year);
        break;
    // An unknown letter is consumed and leaves no trace in the output.
    default:
        break;
    }
    if (written && suffix == 'U') uifwk_utf8_upper(out, (uint16_t)written);
    if (written && suffix == 'u') uifwk_utf8_upper_first(out);
    return written;
}

size_t strftime_localized(GravuInstance *instance, char *out, size_t size, const char *format,
                          const struct tm *time) {
    if (!out || size == 0) return 0;
    if (!format || !time) {
        out[0] = 0;
        return 1;
    }
    size_t written = 0;
    const char *p = format;
    // Stops one byte early to keep space for the terminator. A conversion that does not fit is
    // dropped and the loop goes on, so with size 4 and day 5 the format "%Y%d" gives "05": the
    // year needs 5 bytes, the day 3.
    while (*p && written < size - 1) {
        if (*p != '%') {
            out[written++] = *p++;
            continue;
        }
        p++;
        // A '%' (with or without modifiers) at the very end ends the formatting.
        const char *q = p;
        while (*q == '1' || *q == '2') q++;
        if (*q == 0) break;
        // The callee advances p by at least one character here, which keeps the loop moving even
        // when it writes nothing.
        written += _formatConversion(instance, out + written, size - written, &p, time);
    }
    out[written] = 0;
    return written;
}

struct tm *OvGui_Lattix_Localtime_r(const uint32_t *seconds, struct tm *time) {
    OV_ASSERT_FATAL(seconds && time);
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Ov_Vos_TimeToLocalDate(*seconds, &year, &month, &day, &hour, &minute, &second);
    memset(time, 0, sizeof *time);
    time->tm_sec = second;
    time->tm_min = minute;
    time->tm_hour = hour;
    time->tm_mday = day;
    // struct tm counts months from 0 and years from 1900, so March 2024 is stored as 2 and 124.
    time->tm_mon = month - 1;
    time->tm_year = year - 1900;
    // Shifts a week counted from Monday to the one of struct tm, which starts on Sunday: 0 becomes
    // 1, and 6 wraps to 0.
    time->tm_wday = (Ov_Vos_TimeDayOfWeek(year, month, day, nullptr) + 1) % 7;
    return time;
}
