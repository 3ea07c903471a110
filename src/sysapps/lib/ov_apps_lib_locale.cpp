// Locale formatting: numbers, distances, speeds, paces, durations and ages as display texts.
#include "sysapps/lib/ov_apps_lib_locale.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "appmgmt/ovpub_settings.h"
#include "services/ov_i18n.h"
#include "sysapps/lib/ov_apps_lib_units.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "util/ovutil_utf8.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// A space separator is always the narrow no-break space, so numbers never wrap inside.
constexpr char kNarrowNoBreakSpace[] = "\xE2\x80\xAF";
constexpr uint32_t kTimeSeparatorTextId = 395675848;
// Enough for one UTF-8 character of any length. Buffers that receive the separator are declared
// one byte larger, for the NUL.
constexpr uint32_t kTimeSeparatorMaxBytes = 4;
constexpr char kDefaultTimeSeparator[] = ":";
constexpr uint32_t kAssertTypeLocale = 1;
// A longer number text is not formatted: nothing shown has more than 19 digits.
constexpr size_t kMaxNumberText = 19;
// A pace of this many minutes per unit or more is shown as dashes.
constexpr uint32_t kPaceUnlimitedMinutes = 100;

// Lengths are in bytes without the NUL. Four bytes hold the longest separator, the three-byte
// narrow no-break space, and its NUL.
struct sSeparators {
    char decimal[4];
    uint32_t decimal_length;
    char group[4];
    uint32_t group_length;
    uint16_t group_size;
};

// Needs four bytes at out. A zero character means no separator and gives an empty text of length
// 0.
uint32_t prv_separator_text(char c, char *out) {
    if (c == '\0') {
        out[0] = '\0';
        return 0;
    }
    if (c == ' ') {
        memcpy(out, kNarrowNoBreakSpace, sizeof kNarrowNoBreakSpace);
        return 3;
    }
    out[0] = c;
    out[1] = '\0';
    return 1;
}

// The number-format settings, read afresh on every call so a settings change shows at once.
sSeparators prv_read_separators() {
    sSeparators s{};
    char c = 0;
    uint32_t length = 0;
    OV_ASSERT_FATAL(Ovpub_Settings_GetDecimalSeparatorChar(&c, 1, &length) == kov_ok &&
                    length == 1);
    s.decimal_length = prv_separator_text(c, s.decimal);
    OV_ASSERT_FATAL(Ovpub_Settings_GetGroupSeparatorChar(&c, 1, &length) == kov_ok && length == 1);
    s.group_length = prv_separator_text(c, s.group);
    OV_ASSERT_FATAL(Ovpub_Settings_GetGroupSize(&s.group_size, sizeof s.group_size, &length) ==
                        kov_ok &&
                    length == sizeof s.group_size);
    return s;
}

// The time separator of the system language; ":" (with a log line) when the text is missing or
// longer than a separator may be, so a damaged language table never stops a clock.
uint32_t prv_time_separator(char *out) {
    // Starts negative so that a length the call does not set is rejected below, before the cast to
    // unsigned could turn it into a huge number.
    int32_t length = -1;
    eOvStatus rc =
        Ov_I18n_SysLocaleGetText(kTimeSeparatorTextId, out, kTimeSeparatorMaxBytes + 1, &length);
    if (rc != kov_ok || length < 0 || static_cast<uint32_t>(length) > kTimeSeparatorMaxBytes) {
        OV_LOGW("Locale: no usable time separator text (status %d, length %d); using \":\"",
                (int)rc, (int)length);
        memcpy(out, kDefaultTimeSeparator, sizeof kDefaultTimeSeparator);
        return sizeof kDefaultTimeSeparator - 1;
    }
    out[length] = '\0';
    return static_cast<uint32_t>(length);
}

// Appends text when it fits with its NUL; false (and nothing written) when it does not.
bool prv_append(char *buffer, size_t size, size_t *pos, const char *text, size_t length) {
    // The extra byte is for the NUL, which keeps the buffer terminated after a successful append.
    // Five characters at position 0 need a size of 6.
    if (*pos + length + 1 > size) return false;
    memcpy(buffer + *pos, text, length);
    *pos += length;
    buffer[*pos] = '\0';
    return true;
}

// Appends a printf-formatted field when it fits whole; false when it does not.
template <typename... Args>
bool prv_append_format(char *buffer, size_t size, size_t *pos, const char *format, Args... args) {
    char field[32];
    int n = snprintf(field, sizeof field, format, args...);
    // snprintf reports the length it wanted, so 32 or more means a truncated field, which is
    // rejected instead of being shown in part.
    if (n < 0 || static_cast<size_t>(n) >= sizeof field) return false;
    return prv_append(buffer, size, pos, field, static_cast<size_t>(n));
}

// Ends a text that did not fit: whatever was written stays, terminated at the last byte at most.
uint32_t prv_cut(char *buffer, size_t size, size_t pos) {
    // The returned 0 tells of the cut, while the buffer may still hold part of the text. A pos
    // equal to size is allowed; a size of 0 is not.
    buffer[pos < size ? pos : size - 1] = '\0';
    return 0;
}

// "-" (when negative) and the decimal digits of a magnitude.
size_t prv_integer_text(char *out, size_t out_size, bool negative, uint64_t magnitude) {
    int n = snprintf(out, out_size, "%s%llu", negative ? "-" : "",
                     static_cast<unsigned long long>(magnitude));
    return n < 0 ? 0 : static_cast<size_t>(n);
}

// The grouped integer text, the decimal separator and a fraction text, with the digit mode;
// 0 when the whole does not fit.
uint32_t prv_format_with_fraction(char *buffer, size_t size, bool negative, uint64_t integer_part,
                                  const char *fraction, int digit_mode) {
    // The integer part is grouped with digit mode 0, and the caller's mode is applied at the end,
    // in one pass over integer part, separator and fraction.
    if (!buffer || size == 0) return 0;
    char text[24];
    size_t length = prv_integer_text(text, sizeof text, negative, integer_part);
    size_t pos = Ovapps_Lib_LocaleGroupDigits(text, length, 0, buffer, size, 0);
    if (pos == 0) return 0;
    if (fraction) {
        sSeparators s = prv_read_separators();
        if (!prv_append(buffer, size, &pos, s.decimal, s.decimal_length) ||
            !prv_append(buffer, size, &pos, fraction, strlen(fraction)))
            return prv_cut(buffer, size, pos);
    }
    Ovapps_Lib_LocaleDigitGlyphs(buffer, size, digit_mode);
    return static_cast<uint32_t>(pos);
}

// Hundredths of a unit, rounded half up: (mm x 100 + half a unit) / unit.
int64_t prv_distance_hundredths(int32_t distance_mm, uint32_t unit) {
    // 64 bits are needed because the product leaves the 32-bit range at about 21.5 km. In
    // kilometres 1,235,000 mm gives (123,500,000 + 500,000) / 1,000,000 = 124, shown as 1.24.
    int64_t unit_mm = unit == kOvLibLocaleUnitKm ? kOvLibUnitsMmPerKm : kOvLibUnitsMmPerMile;
    int64_t half = unit == kOvLibLocaleUnitKm ? 500000 : 804672;
    return (static_cast<int64_t>(distance_mm) * 100 + half) / unit_mm;
}

// Hundredths of a Q7 value, rounded: value x 100 / 128.
int64_t prv_q7_hundredths(int32_t value_q7) {
    // Scaling by 200 / 256 instead of 100 / 128 makes the rounding half a whole number. The value
    // 1.5 is stored as 192, and (38,400 + 128) >> 8 = 150.
    return (static_cast<int64_t>(value_q7) * 200 + 128) >> 8;
}

// Tenths from hundredths, rounded: a fifth hundredth or more rounds up.
uint32_t prv_round_tenths(uint32_t hundredths) {
    // For inputs below 100 the result runs from 0 to 10: 95 to 99 give 10, a carry the caller has
    // to move into the integer part.
    return hundredths / 10 + (hundredths % 10 > 4 ? 1 : 0);
}

// Appends a system text by id; false when it is missing or does not fit.
bool prv_append_text(char *buffer, size_t size, size_t *pos, uint32_t id) {
    if (*pos + 1 >= size) return false;
    int32_t length = -1;
    eOvStatus rc =
        Ov_I18n_SysLocaleGetText(id, buffer + *pos, static_cast<uint32_t>(size - *pos), &length);
    // The text is fetched straight into the buffer, so a failed fetch may have left bytes there;
    // putting the NUL back at the old position drops them.
    if (rc != kov_ok || length < 0 || static_cast<size_t>(length) >= size - *pos) {
        buffer[*pos] = '\0';
        return false;
    }
    *pos += static_cast<size_t>(length);
    buffer[*pos] = '\0';
    return true;
}

// A row gives a leading text and, when its count is not 0, the count and a trailing text. A
// nonzero divisor takes precedence over the fixed count.
struct sAgeRow {
    uint32_t below_s; // the row holds ages below this
    uint32_t leading_id;
    uint32_t fixed_count;   // a count that does not depend on the age (0: none)
    uint32_t count_divisor; // else the count is age / divisor (0: no count)
    uint32_t trailing_id;
};

// Rows must stay in ascending order, since the first one whose limit lies above the age is taken.
// An age of 7,199 s uses the fixed count 1, and 7,200 s gives 7,200 / 3,600 = 2. Rows without a
// count have trailing id 0, which is not looked up.
constexpr sAgeRow kAgeRows[] = {
    {120, 745353770, 0, 0, 0},          {3600, 77923729, 0, 60, 471960968},
    {7200, 521903791, 1, 0, 611167265}, {86400, 316646174, 0, 3600, 286071590},
    {172800, 372276328, 0, 0, 0},       {UINT32_MAX, 445357730, 0, 86400, 342662945},
};

} // namespace

// The result is in bytes. A narrow no-break space counts as 3 and needs a size of 4; a buffer that
// is too small gets an empty text.
uint32_t Ovapps_Lib_LocaleDecimalSeparatorText(char *buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    sSeparators s = prv_read_separators();
    if (s.decimal_length + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    memcpy(buffer, s.decimal, s.decimal_length + 1);
    return s.decimal_length;
}

uint32_t Ovapps_Lib_LocaleTimeSeparatorText(char *buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    char separator[kTimeSeparatorMaxBytes + 1];
    uint32_t length = prv_time_separator(separator);
    // Unlike with the decimal separator, a buffer that is too small is left untouched, so the
    // caller has to go by the returned 0.
    if (size <= length) return 0;
    memcpy(buffer, separator, length + 1);
    return length;
}

// Moves ASCII digits to the codes 0x10 to 0x19 in place, 7 becoming 0x17, so the byte length stays
// the same. The result is the number of bytes walked, but 0 in plain mode even when the buffer
// holds text.
uint32_t Ovapps_Lib_LocaleDigitGlyphs(char *buffer, size_t size, int digit_mode) {
    if (!buffer || size == 0 || digit_mode == kOvLibLocaleDigitsPlain) return 0;
    size_t i = 0;
    if (digit_mode == kOvLibLocaleDigitsAlternativeKeepLeadingOne && buffer[0] == '1') i = 1;
    while (i < size && buffer[i] != '\0') {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c >= '0' && c <= '9') buffer[i] = static_cast<char>(c - 0x20);
        // A sequence length of 0 still advances by one byte, so that the loop makes progress on
        // malformed text.
        uint8_t step = OvUtil_Utf8_SequenceLength(c);
        i += step ? step : 1;
    }
    // A sequence cut off by the end of the buffer can carry the index past size.
    return static_cast<uint32_t>(i < size ? i : size);
}

// The text is an optional minus and the digits, bounded by length and not by a NUL.
// fraction_length counts the bytes at its end, decimal point included, that are copied without
// grouping.
uint32_t Ovapps_Lib_LocaleGroupDigits(const char *text, size_t length, size_t fraction_length,
                                      char *buffer, size_t size, int digit_mode) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (size == 1 || !text) return 0;
    size_t pos = 0, i = 0;
    if (length > 0 && text[0] == '-') {
        buffer[pos++] = '-';
        buffer[pos] = '\0';
        i = 1;
    }
    size_t digits = length - i;
    // Keeps the subtraction that gives integer_digits from wrapping below zero.
    if (fraction_length > digits) fraction_length = digits;
    sSeparators s = prv_read_separators();
    if (s.group_length == 0 || s.group_size == 0 || s.group_size >= digits) {
        if (!prv_append(buffer, size, &pos, text + i, digits)) return static_cast<uint32_t>(pos);
        Ovapps_Lib_LocaleDigitGlyphs(buffer, size, digit_mode);
        return static_cast<uint32_t>(pos);
    }
    size_t integer_digits = digits - fraction_length;
    for (size_t k = 0; k < integer_digits; ++k) {
        if (!prv_append(buffer, size, &pos, text + i + k, 1)) return prv_cut(buffer, size, pos);
        // Groups are counted from the right. In 1234567 with group size 3 a separator follows when
        // 6 and when 3 digits are still to come, giving 1, 234 and 567; none follows the last
        // digit.
        size_t still_to_come = integer_digits - 1 - k;
        if (still_to_come != 0 && still_to_come % s.group_size == 0 &&
            !prv_append(buffer, size, &pos, s.group, s.group_length)) {
            ASSERT_Log_Brief(kAssertTypeLocale, OV_HERE());
            return prv_cut(buffer, size, pos);
        }
    }
    if (!prv_append(buffer, size, &pos, text + i + integer_digits, fraction_length))
        return prv_cut(buffer, size, pos);
    Ovapps_Lib_LocaleDigitGlyphs(buffer, size, digit_mode);
    return static_cast<uint32_t>(pos);
}

uint32_t Ovapps_Lib_LocaleFormatInt(char *buffer, size_t size, int32_t value, int digit_mode) {
    char text[16];
    // Negating in unsigned arithmetic also works for the lowest int32_t, whose magnitude
    // 2,147,483,648 does not fit the signed type.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    size_t length = prv_integer_text(text, sizeof text, value < 0, magnitude);
    return Ovapps_Lib_LocaleGroupDigits(text, length, 0, buffer, size, digit_mode);
}

uint32_t Ovapps_Lib_LocaleFormatUint(char *buffer, size_t size, uint32_t value, int digit_mode) {
    char text[16];
    size_t length = prv_integer_text(text, sizeof text, false, value);
    return Ovapps_Lib_LocaleGroupDigits(text, length, 0, buffer, size, digit_mode);
}

// Rounds to three decimals and drops trailing zeros. For 2.5 the text is first 2.500, then 2.5,
// and it is passed on with a fraction length of 2, the point and one digit.
uint32_t Ovapps_Lib_LocaleFormatDecimal(char *buffer, size_t size, int digit_mode, double value) {
    if (!buffer || size == 0) return 0;
    // Beyond 19 digits (and for NaN) there is nothing to show.
    if (!(std::fabs(value) < 1e19)) return 0;
    bool negative = value < 0;
    double integer_part = std::trunc(value);
    uint64_t magnitude = static_cast<uint64_t>(std::fabs(integer_part));
    uint64_t thousandths =
        static_cast<uint64_t>(std::llround(std::fabs(value - integer_part) * 1000));
    // Rounding can fill up a whole unit: 1.9996 gives 1,000 thousandths, so the integer part
    // becomes 2 and no fraction remains.
    if (thousandths >= 1000) {
        ++magnitude;
        thousandths = 0;
    }
    char text[32];
    size_t length, fraction_length = 0;
    if (thousandths == 0) {
        // A negative value that rounds to zero loses its sign, so -0.0004 is shown as 0.
        length = prv_integer_text(text, sizeof text, negative && magnitude != 0, magnitude);
    } else {
        length = static_cast<size_t>(snprintf(text, sizeof text, "%s%llu.%03u", negative ? "-" : "",
                                              static_cast<unsigned long long>(magnitude),
                                              static_cast<unsigned>(thousandths)));
        // One of the three decimals is not 0 here, so dropping at most two cannot reach the point.
        for (int dropped = 0; dropped < 2 && text[length - 1] == '0'; ++dropped)
            text[--length] = '\0';
        fraction_length = static_cast<size_t>(text + length - strchr(text, '.'));
    }
    // The length includes the minus sign, the point and the decimals, so this is tighter than the
    // check of the value above.
    if (length > kMaxNumberText) return 0;
    return Ovapps_Lib_LocaleGroupDigits(text, length, fraction_length, buffer, size, digit_mode);
}

// The parts must arrive rounded, because nothing is carried here: tenths of 10 would be printed as
// two digits. One decimal takes the tenths; two or more take the hundredths padded to two digits,
// so 5 is written as 05.
uint32_t Ovapps_Lib_LocaleFormatFixed(char *buffer, size_t size, uint32_t integer_part,
                                      uint32_t tenths, uint32_t hundredths, uint8_t decimals,
                                      int digit_mode) {
    char fraction[16];
    if (decimals != 0) {
        int width = decimals > 2 ? 2 : decimals;
        snprintf(fraction, sizeof fraction, "%0*u", width, decimals == 1 ? tenths : hundredths);
    }
    return prv_format_with_fraction(buffer, size, false, integer_part,
                                    decimals != 0 ? fraction : nullptr, digit_mode);
}

// Shows two decimals. The sign comes from the rounded value, so -1 mm does not appear as minus
// zero.
uint32_t Ovapps_Lib_LocaleFormatDistance(char *buffer, size_t size, int32_t distance_mm,
                                         int digit_mode, uint32_t unit) {
    int64_t h = prv_distance_hundredths(distance_mm, unit);
    uint64_t magnitude = static_cast<uint64_t>(h < 0 ? -h : h);
    char fraction[4];
    snprintf(fraction, sizeof fraction, "%02u", static_cast<unsigned>(magnitude % 100));
    return prv_format_with_fraction(buffer, size, h < 0, magnitude / 100, fraction, digit_mode);
}

// The input is metres with 7 fractional bits. For zero or one decimal it is rounded twice, first
// to metres and then to the shown unit. With one decimal, 1,960 m gives 1 km and 960 thousandths;
// the tenths become 10, which carries to 2 and 0. Two decimals are cut: 1,239 m gives 23
// hundredths.
uint32_t Ovapps_Lib_LocaleFormatDistanceQ7(char *buffer, size_t size, int32_t distance_q7,
                                           uint8_t decimals, uint32_t unit, int digit_mode) {
    int64_t centimetres = prv_q7_hundredths(distance_q7);
    int64_t metres = centimetres / 100;
    uint32_t rest = static_cast<uint32_t>(centimetres % 100);
    if (decimals == 0) {
        metres += rest >= 50 ? 1 : 0;
        rest = 0;
    } else if (decimals == 1) {
        metres += prv_round_tenths(rest) == 10 ? 1 : 0;
        rest = 0;
    }
    // Metres are already thousandths of a kilometre. For miles the centimetres are multiplied by
    // 1,000 and divided by the 160,934 in a mile, so 1,609.34 m gives 1,000.
    int64_t thousandths =
        unit == kOvLibLocaleUnitKm ? metres : (metres * 100 + rest) * 1000 / 160934;
    uint32_t integer_part = static_cast<uint32_t>(thousandths / 1000);
    uint32_t rest_of_unit = static_cast<uint32_t>(thousandths % 1000);
    uint32_t tenths = rest_of_unit / 100 + ((rest_of_unit / 10) % 10 > 4 ? 1 : 0);
    uint32_t hundredths = 0;
    if (decimals == 0) {
        integer_part += rest_of_unit > 499 ? 1 : 0;
    } else if (decimals == 1 && tenths == 10) {
        tenths = 0;
        ++integer_part;
    } else if (decimals >= 2) {
        hundredths = rest_of_unit / 10;
    }
    return Ovapps_Lib_LocaleFormatFixed(buffer, size, integer_part, tenths, hundredths, decimals,
                                        digit_mode);
}

// Hundredths are already rounded, and showing fewer decimals can carry. The value 252 becomes 197
// hundredths; with one decimal the 97 rounds to 10 tenths, so 2 and 0 are shown.
uint32_t Ovapps_Lib_LocaleFormatQ7(char *buffer, size_t size, int32_t value_q7, uint8_t decimals,
                                   int digit_mode) {
    int64_t e = prv_q7_hundredths(value_q7);
    uint32_t integer_part = static_cast<uint32_t>(e / 100);
    uint32_t hundredths = static_cast<uint32_t>(e % 100);
    uint32_t tenths = 0;
    if (decimals == 0) {
        integer_part += hundredths >= 50 ? 1 : 0;
    } else if (decimals == 1) {
        tenths = prv_round_tenths(hundredths);
        if (tenths == 10) {
            tenths = 0;
            ++integer_part;
        }
    }
    return Ovapps_Lib_LocaleFormatFixed(buffer, size, integer_part, tenths, hundredths, decimals,
                                        digit_mode);
}

uint32_t Ovapps_Lib_LocaleFormatSpeed(char *buffer, size_t size, int32_t speed_mm_s, int digit_mode,
                                      uint32_t unit) {
    if (!buffer || size == 0) return 0;
    // The product is formed in 32 bits, as the watch always has; it wraps only for speeds no
    // one runs.
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(speed_mm_s) * 36000u);
    // Millimetres per second times 36,000 over the unit gives tenths of a unit per hour, cut
    // toward zero: 2,778 mm/s is 100,008,000 / 1,000,000 = 100, shown as 10 and 0. The cast keeps
    // the division signed for negative speeds.
    int32_t tenths =
        product / static_cast<int32_t>(unit == kOvLibLocaleUnitKm ? kOvLibUnitsMmPerKm
                                                                  : kOvLibUnitsMmPerMile);
    uint32_t magnitude =
        tenths < 0 ? 0u - static_cast<uint32_t>(tenths) : static_cast<uint32_t>(tenths);
    sSeparators s = prv_read_separators();
    size_t pos = 0;
    buffer[0] = '\0';
    if (!prv_append_format(buffer, size, &pos, "%s%u", tenths < 0 ? "-" : "", magnitude / 10) ||
        !prv_append(buffer, size, &pos, s.decimal, s.decimal_length) ||
        !prv_append_format(buffer, size, &pos, "%u", magnitude % 10))
        return prv_cut(buffer, size, pos);
    Ovapps_Lib_LocaleDigitGlyphs(buffer, size, digit_mode);
    return static_cast<uint32_t>(pos);
}

// In kilometres 3,000 mm/s gives 1,000,000 / 180,000 = 5 minutes and 333 % 60 = 33 seconds. A
// speed of 0 leaves both at 0, so it is shown as zero minutes and seconds, not as dashes.
uint32_t Ovapps_Lib_LocaleFormatPace(char *buffer, size_t size, uint32_t speed_mm_s, int digit_mode,
                                     uint32_t unit, uint32_t rounding_step) {
    if (!buffer || size == 0) return 0;
    uint32_t unit_mm = static_cast<uint32_t>(unit == kOvLibLocaleUnitKm ? kOvLibUnitsMmPerKm
                                                                        : kOvLibUnitsMmPerMile);
    uint32_t minutes = 0, seconds = 0;
    if (speed_mm_s != 0) {
        uint32_t per_minute = speed_mm_s * 60u;
        // The 32-bit product can wrap to 0, for example at a speed of 2^30, and must not reach the
        // division then.
        minutes = per_minute ? unit_mm / per_minute : 0;
        seconds = (unit_mm / speed_mm_s) % 60u;
    }
    // Rounds the seconds to the nearest step; a step outside 2 to 60 is ignored. With step 5, 33
    // becomes 35, while 58 becomes 60 and carries into the minutes.
    if (rounding_step >= 2 && rounding_step <= 60 && seconds != 0) {
        uint32_t v = seconds + rounding_step / 2;
        v -= v % rounding_step;
        minutes += v / 60;
        seconds = v % 60;
    }
    // Tested after the rounding, so 99 minutes 58 seconds with step 5 reaches 100 and shows
    // dashes.
    int n = minutes >= kPaceUnlimitedMinutes
                ? snprintf(buffer, size, "--")
                : snprintf(buffer, size, "%u'%02u\"", minutes, seconds);
    if (n < 0 || static_cast<size_t>(n) >= size) return prv_cut(buffer, size, size);
    Ovapps_Lib_LocaleDigitGlyphs(buffer, size, digit_mode);
    return static_cast<uint32_t>(n);
}

// Shares its rounding with FormatDistance, so the answer agrees with the shown text. In kilometres
// 4,999 mm still counts as zero and 5,000 mm does not.
bool Ovapps_Lib_LocaleIsDistanceZero(int32_t distance_mm, uint32_t unit) {
    return prv_distance_hundredths(distance_mm, unit) == 0;
}

// In kilometres this holds from 995,000 to 1,004,999 mm, the range shown as 1.00.
bool Ovapps_Lib_LocaleIsDistanceOneUnit(int32_t distance_mm, uint32_t unit) {
    return prv_distance_hundredths(distance_mm, unit) == 100;
}

// The first field by the caller's format and the time separator after it; false (with the
// short report) when the buffer is not larger than `min_size`.
static bool prv_time_head(char *buffer, size_t size, size_t min_size, const char *first_format,
                          int32_t first, size_t *pos) {
    if (!buffer || size <= min_size || !first_format) {
        ASSERT_Log_Brief(kAssertTypeLocale, OV_HERE());
        return false;
    }
    char separator[kTimeSeparatorMaxBytes + 1];
    uint32_t separator_length = prv_time_separator(separator);
    *pos = 0;
    buffer[0] = '\0';
    // The caller's format must consume one int. The append results are not checked: a part that
    // does not fit is left out, and pos stays behind what was written.
    prv_append_format(buffer, size, pos, first_format, first);
    prv_append(buffer, size, pos, separator, separator_length);
    return true;
}

uint32_t Ovapps_Lib_LocaleFormatTime2(char *buffer, size_t size, const char *first_format,
                                      int32_t first, int32_t second) {
    size_t pos;
    // The 5 counts two digits, a one-byte separator and two digits; the head wants at least one
    // byte more for the NUL. A longer first field or separator needs a larger buffer.
    if (!prv_time_head(buffer, size, 5, first_format, first, &pos)) return 0;
    prv_append_format(buffer, size, &pos, "%02d", second);
    return static_cast<uint32_t>(pos);
}

uint32_t Ovapps_Lib_LocaleFormatTime3(char *buffer, size_t size, const char *first_format,
                                      int32_t first, int32_t second, int32_t third) {
    size_t pos;
    if (!prv_time_head(buffer, size, 8, first_format, first, &pos)) return 0;
    // Time2 checks the rest of the buffer again. Of 9 bytes, two hour digits and a one-byte
    // separator leave 6, just enough for it.
    return static_cast<uint32_t>(pos) +
           Ovapps_Lib_LocaleFormatTime2(buffer + pos, size - pos, "%02d", second, third);
}

uint32_t Ovapps_Lib_LocaleFormatDuration(char *buffer, size_t size, uint32_t seconds) {
    if (!buffer || size == 0) return 0;
    // The time formatters return without writing when the buffer is too small, so clearing it
    // first leaves an empty text in that case.
    memset(buffer, 0, size);
    int32_t minutes = static_cast<int32_t>((seconds / 60) % 60);
    int32_t secs = static_cast<int32_t>(seconds % 60);
    // 3,725 s gives hours 1, minutes 02 and seconds 05, while 125 s gives 2 and 05. The hours
    // start again from 0 at 65,536.
    if (seconds >= 3600) {
        int32_t hours = static_cast<int32_t>((seconds / 3600) % 65536);
        return Ovapps_Lib_LocaleFormatTime3(buffer, size, "%d", hours, minutes, secs);
    }
    return Ovapps_Lib_LocaleFormatTime2(buffer, size, "%d", static_cast<int32_t>(seconds / 60),
                                        secs);
}

// From one hour on the main text holds hours and minutes and the fraction text the seconds:
// 3,725,000 ms gives 1 and 02, then 05 after a time separator. Below an hour the main text holds
// minutes and seconds, or two-digit seconds alone under a minute. The result is the length of the
// fraction text, not of the main one.
uint32_t Ovapps_Lib_LocaleFormatStopwatch(char *main_buffer, size_t main_size,
                                          char *fraction_buffer, size_t fraction_size,
                                          bool two_fraction_digits, uint32_t milliseconds) {
    if (!main_buffer || main_size == 0 || !fraction_buffer || fraction_size == 0) return 0;
    int minutes = static_cast<int>((milliseconds / 60000) % 60);
    int seconds = static_cast<int>((milliseconds / 1000) % 60);
    int rest = static_cast<int>(milliseconds % 1000);
    char time_separator[kTimeSeparatorMaxBytes + 1];
    prv_time_separator(time_separator);
    char decimal[4];
    Ovapps_Lib_LocaleDecimalSeparatorText(decimal, sizeof decimal);
    int n;
    if (milliseconds >= 3600000) {
        int hours = static_cast<int>(milliseconds / 3600000);
        snprintf(main_buffer, main_size, hours < 10 ? "%01d%s%02d" : "%02d%s%02d", hours,
                 time_separator, minutes);
        n = snprintf(fraction_buffer, fraction_size, "%s%02d", time_separator, seconds);
    } else {
        if (minutes != 0)
            snprintf(main_buffer, main_size, "%d%s%02d", minutes, time_separator, seconds);
        else
            snprintf(main_buffer, main_size, "%02d", seconds);
        // From ten minutes on one fraction digit is shown, whatever the caller asked for. Digits
        // are cut, not rounded: a rest of 439 ms gives 43 or 4.
        if (minutes >= 10)
            n = snprintf(fraction_buffer, fraction_size, "%s%1d", decimal, rest / 100);
        else if (two_fraction_digits)
            n = snprintf(fraction_buffer, fraction_size, "%s%02d", decimal, rest / 10);
        else
            n = snprintf(fraction_buffer, fraction_size, "%s%01d", decimal, rest / 100);
    }
    if (n < 0) return 0;
    // snprintf returns the length it wanted, so the result is limited to what the buffer holds.
    return static_cast<uint32_t>(static_cast<size_t>(n) < fraction_size ? n : fraction_size - 1);
}

// On kov_fail the buffer can still hold the leading text and the count, so the status decides
// whether the text is complete.
eOvStatus Ovapps_Lib_LocaleFormatTimeAgo(uint32_t age_s, char *buffer, size_t size) {
    if (!buffer || size == 0) return kov_invalid_param;
    const sAgeRow *row = kAgeRows;
    while (row + 1 < std::end(kAgeRows) && age_s >= row->below_s) ++row;
    size_t pos = 0;
    buffer[0] = '\0';
    if (!prv_append_text(buffer, size, &pos, row->leading_id)) return kov_fail;
    // The division cuts, so 150 s gives 150 / 60 = 2. Rows with a divisor start at no less than
    // twice that divisor or at twice its value, so a count of 0 marks a row that is complete with
    // its leading text.
    uint32_t count = row->count_divisor ? age_s / row->count_divisor : row->fixed_count;
    if (count == 0) return kov_ok;
    if (!prv_append_format(buffer, size, &pos, "%u", count) ||
        !prv_append_text(buffer, size, &pos, row->trailing_id))
        return kov_fail;
    return kov_ok;
}
