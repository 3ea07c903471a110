// The value types of the markup: one row per type with its size, special values and error text,
// and one parser and one formatter per type.
#include "toolkit/svgml/parse_attribute_value.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/svgml_glue.h"
#include "util/ovutil_string.h"

namespace {

// Special values by size.
const uint8_t kUnset8 = kSvgmlUnset8, kInherit8 = kSvgmlInherit8, kNone8 = kSvgmlNone8;
// The type rows below hold pointers to these patterns, and code copies or compares them with
// memcpy and memcmp. Each therefore has to be a real object of the width its row declares.
const uint16_t kUnset16 = kSvgmlUnset16, kInherit16 = kSvgmlInherit16, kNone16 = kSvgmlNone16;
const uint32_t kUnset32 = kSvgmlUnset32, kInherit32 = kSvgmlInherit32, kNone32 = kSvgmlNone32;
// A length marks inheritance with its own pattern, not kInherit32. Translate values are three
// lengths, so they repeat it, while rotate and scale slots use the plain 32-bit pattern.
const uint32_t kLengthInherit = (uint32_t)kSvgmlLengthInherit;
// Works as a marker text, not as the stored bytes of a value: a value of this type is a pointer,
// and value_is_unset looks for a 0 byte followed by a 1 in the text it points to. A plain
// comparison of the stored bytes with this row would compare a pointer with text, so callers
// handle the type before they reach that test.
const uint8_t kValueUnset[8] = {0, 1};
// An empty event set followed by an unset offset; prv_trigger writes the two words in the same
// order.
const uint32_t kTriggerUnset[2] = {0, kSvgmlUnset32};
const uint32_t kTranslateUnset[3] = {kUnset32, kUnset32, kUnset32};
const uint32_t kTranslateInherit[3] = {kLengthInherit, kLengthInherit, kLengthInherit};
const uint32_t kRotateUnset[4] = {kUnset32, kUnset32, kUnset32, kUnset32};
const uint32_t kRotateInherit[4] = {kInherit32, kInherit32, kInherit32, kInherit32};
const uint32_t kScaleInherit[3] = {kInherit32, kInherit32, kInherit32};
// Ten 32-bit slots: 0 to 2 hold translate, 3 to 6 rotate and 7 to 9 scale. A part that the markup
// leaves out keeps its unset slots, and the formatter uses that to skip it.
const uint32_t kTransformUnset[10] = {kUnset32, kUnset32, kUnset32, kUnset32, kUnset32,
                                      kUnset32, kUnset32, kUnset32, kUnset32, kUnset32};
// The first three slots are lengths and take the length pattern; the other seven are fixed numbers
// and take kInherit32.
const uint32_t kTransformInherit[10] = {kLengthInherit, kLengthInherit, kLengthInherit, kInherit32,
                                        kInherit32,     kInherit32,     kInherit32,     kInherit32,
                                        kInherit32,     kInherit32};
const uint16_t kEasingUnset[4] = {kUnset16, kUnset16, kUnset16, kUnset16};

// Indexed by type number, so the row order has to match the kGravuType values and s_parsers. A row
// gives the size in bytes, the unset, inherit and none patterns, and the message for a bad value.
// A null pattern means the type has no such value; the five types from enum to colour must keep a
// none pattern, because parse_attribute_value copies it without a null test.
const SvgmlValueType s_types[kGravuTypeCount] = {
    {8, nullptr, nullptr, nullptr, "Invalid int value"},
    {1, &kUnset8, &kInherit8, &kNone8, "Invalid enum value"},
    {2, &kUnset16, &kInherit16, &kNone16, "Invalid short value"},
    {4, &kUnset32, &kInherit32, &kNone32, "Invalid int value"},
    {4, &kUnset32, &kInherit32, &kNone32, "Invalid event value"},
    {4, &kUnset32, &kInherit32, &kNone32, "Invalid color value"},
    {4, &kUnset32, &kInherit32, nullptr, "Invalid fixed value"},
    {4, &kUnset32, &kLengthInherit, nullptr, "Invalid length value"},
    {2, nullptr, nullptr, nullptr, "Invalid name value"},
    {8, kValueUnset, nullptr, nullptr, "Invalid value"},
    {4, &kUnset32, nullptr, nullptr, "Invalid duration value"},
    {4, nullptr, nullptr, nullptr, "Invalid value"},
    {2, &kUnset16, &kInherit16, nullptr, "Invalid keycode value"},
    {12, kTranslateUnset, kTranslateInherit, nullptr, "Invalid translate value"},
    {16, kRotateUnset, kRotateInherit, nullptr, "Invalid rotate value"},
    {12, kTranslateUnset, kScaleInherit, nullptr, "Invalid scale value"},
    {40, kTransformUnset, kTransformInherit, nullptr, "Invalid transform value"},
    {8, kEasingUnset, nullptr, nullptr, "Invalid easing value"},
    {2, &kUnset16, &kInherit16, nullptr, "Invalid shortfixed value"},
    {8, kTriggerUnset, nullptr, nullptr, "Invalid animation trigger value"},
    {2, nullptr, nullptr, nullptr, "Invalid type value"},
};
// Name references and widget types are unset when 0.
const uint16_t kZero16 = 0;

// Where a value's messages go: the view and the element's `id`.
struct Context {
    // Null makes parsing silent: prv_report then only passes the status through. An element_name
    // of 0 gives a message without a location.
    svgml *view;
    uint16_t element_name;
};

// Gives the status back unchanged, so a parser can report and return in one statement. Passing
// kGravuOk turns the message into a warning, which does not mark the document as failed.
int prv_report(const Context &c, int status, const char *message, const char *detail, int length) {
    if (!c.view) return status;
    return report_attribute_error(c.view, c.element_name, status, message, detail, length);
}

// Compares plain character ranges, so the locale has no influence and bytes above 127 are simply
// not digits.
bool prv_digit(char c) {
    return c >= '0' && c <= '9';
}
bool prv_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Narrows the caller's view of the text from both ends without writing to it, so it also works on
// a slice in the middle of a longer string. Text made only of spaces ends with length 0.
void prv_trim(const char *&text, int &length) {
    while (length > 0 && value_is_space(text[0])) {
        text++;
        length--;
    }
    while (length > 0 && value_is_space(text[length - 1])) length--;
}

// Case matters and the whole text must match. The lengths are compared first, which keeps memcmp
// inside both strings; the text itself needs no terminator.
bool prv_equals(const char *text, int length, const char *word) {
    return (int)strlen(word) == length && memcmp(text, word, (size_t)length) == 0;
}

// A whole signed decimal number; digits that overflow 32 bits make it invalid.
bool prv_integer(const char *text, int length, int64_t *out) {
    // At most one sign is taken, and the next test refuses an empty text or a sign on its own.
    // Spaces are not skipped, so callers trim first where they want to allow them.
    int at = 0;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= length) return false;
    int64_t value = 0;
    for (; at < length; at++) {
        if (!prv_digit(text[at])) return false;
        value = value * 10 + (text[at] - '0');
        // Tested after each digit, so the next multiplication starts from at most 0xffffffff and
        // cannot overflow 64 bits however long the text is. Callers still apply the narrower range
        // of their own type.
        if (value > 0xffffffffLL) return false;
    }
    *out = negative ? -value : value;
    return true;
}

// [sign] digits [ "." digits ], the fraction counted to `places` digits (further ones are read
// and ignored): the value scaled by `scale`, truncated.
bool prv_decimal(const char *text, int length, int places, int64_t scale, int64_t *out) {
    // Works on the magnitude and applies the sign last, so truncation goes toward zero for
    // negative numbers too.
    int at = 0;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t whole = 0;
    int digits = 0;
    for (; at < length && prv_digit(text[at]); at++, digits++) {
        whole = whole * 10 + (text[at] - '0');
        if (whole > 0xffffffffLL) return false;
    }
    // A digit is needed before the point, so ".5" is refused; the matching test below refuses "1."
    // for having none after it.
    if (digits == 0) return false;
    int64_t fraction = 0, divisor = 1;
    if (at < length && text[at] == '.') {
        at++;
        int counted = 0, fraction_digits = 0;
        for (; at < length && prv_digit(text[at]); at++, fraction_digits++) {
            // Digits past `places` still have to be consumed, or the end-of-text test would refuse
            // the number, but they no longer enlarge the fraction or the divisor.
            if (counted < places) {
                fraction = fraction * 10 + (text[at] - '0');
                divisor *= 10;
                counted++;
            }
        }
        if (fraction_digits == 0) return false;
    }
    // Anything left over, such as a unit or a space, makes the number invalid. prv_duration
    // therefore cuts its unit off before calling.
    if (at != length) return false;
    // With scale 65536, "1.5" has whole 1, fraction 5 and divisor 10, which gives 15 * 65536 / 10
    // = 98304. Multiplying before dividing keeps the precision of the fraction.
    int64_t value = (whole * divisor + fraction) * scale / divisor;
    *out = negative ? -value : value;
    return true;
}

// Copies a text into a buffer of a given size, cut when it does not fit: 0 or 84.
int prv_emit(char *buffer, size_t size, const char *text) {
    // With no room even for the terminator nothing is written. In the other cases the buffer ends
    // in a 0 byte, also when the text is cut and the too-small status is returned.
    if (!buffer || size == 0) return kGravuBufferTooSmall;
    size_t length = strlen(text);
    size_t copied = length < size ? length : size - 1;
    memcpy(buffer, text, copied);
    buffer[copied] = 0;
    return length < size ? kGravuOk : kGravuBufferTooSmall;
}

// An array of entries separated by ",", each parsed by the element parser into `stride`-byte
// slots.
typedef int (*EntryParser)(const Context &c, const char *text, int length, void *out);

// Cuts the text at each comma, trims the piece and lets `parse` fill the slot at count * stride.
// Slots past the last entry are not touched, so a caller that accepts fewer than `max` entries
// must preset them or fill them in afterwards from the count. On failure earlier slots may already
// be written, which is why callers parse into a local array and copy it out only on success.
int prv_array(const Context &c, const char *text, int length, EntryParser parse,
              const SvgmlValueType &entry_type, uint32_t entry_type_number, size_t stride, int min,
              int max, void *out, int *out_count) {
    if (entry_type.inherit && prv_equals(text, length, "inherit")) {
        // A lone "inherit" stands for the whole array, so it fills all `max` slots and reports a
        // full count, which also satisfies callers that check the count.
        for (int i = 0; i < max; i++)
            memcpy((uint8_t *)out + i * stride, entry_type.inherit, entry_type.size);
        *out_count = max;
        return kGravuOk;
    }
    (void)entry_type_number;
    int count = 0, at = 0;
    // The test includes at == length so that empty text and the piece after a trailing comma count
    // as empty entries. "1,2," therefore reaches the entry parser a third time with length 0, and
    // the number and length parsers used here refuse that.
    while (at <= length) {
        // Checked before the entry is parsed, so nothing is written beyond `max` slots: with a
        // maximum of 3, "1,2,3,4" fails on reaching the fourth entry.
        if (count == max) {
            prv_report(c, kGravuInvalid, "Too many entries in array", text, length);
            return kGravuInvalid;
        }
        int end = at;
        while (end < length && text[end] != ',') end++;
        const char *entry = text + at;
        int entry_length = end - at;
        prv_trim(entry, entry_length);
        if (parse(c, entry, entry_length, (uint8_t *)out + count * stride) != kGravuOk) {
            prv_report(c, kGravuInvalid, entry_type.error, entry, entry_length);
            return kGravuInvalid;
        }
        count++;
        if (end >= length) break;
        at = end + 1;
    }
    if (count < min) {
        prv_report(c, kGravuInvalid, "Too few entries in array", text, length);
        return kGravuInvalid;
    }
    *out_count = count;
    return kGravuOk;
}

// ---- parsers

int prv_enum(const Context &, const char *text, int length, void *out) {
    // The value is stored in one signed byte, so keyword codes outside -127 to 127 are refused
    // even if the table knows them. -128 is left out although a byte could hold it.
    int64_t code = lookup_keyword_n(text, length);
    if (code == kKeywordMissing || code < -127 || code > 127) return kGravuInvalid;
    *(int8_t *)out = (int8_t)code;
    return kGravuOk;
}

int prv_short(const Context &, const char *text, int length, void *out) {
    int64_t value;
    // -32768 is refused as well, so the accepted range is symmetric. The result is stored with
    // memcpy, here and in the other parsers, so `out` needs no particular alignment.
    if (!prv_integer(text, length, &value) || value < -32767 || value > 32767) return kGravuInvalid;
    int16_t v = (int16_t)value;
    memcpy(out, &v, 2);
    return kGravuOk;
}

int prv_int(const Context &, const char *text, int length, void *out) {
    int64_t value;
    // The lower bound is exclusive: -2147483647 is the smallest number accepted, and INT32_MIN
    // itself is refused.
    if (!prv_integer(text, length, &value) || value <= INT32_MIN || value > INT32_MAX)
        return kGravuInvalid;
    int32_t v = (int32_t)value;
    memcpy(out, &v, 4);
    return kGravuOk;
}

// Takes only the DOM-like names, not the widget events that lookup_event_name also knows. The
// lookup signals a miss with the unset pattern, so that pattern cannot come back as a parsed
// event.
int prv_event(const Context &, const char *text, int length, void *out) {
    int32_t code = lookup_dom_event_n(text, length);
    if (code == (int32_t)kSvgmlUnset32) return kGravuInvalid;
    memcpy(out, &code, 4);
    return kGravuOk;
}

// Accepts "rgb(r,g,b)", "+" with four hex digits in 5-6-5 form, "#" with six hex digits, or a
// colour name. All of them end up with red in the low byte, green in the next and blue in the
// third, so "rgb(255,128,0)" and "#FF8000" both become 0x000080FF.
int prv_color(const Context &c, const char *text, int length, void *out) {
    uint32_t value;
    // The minimum of 5 covers "rgb()", so the bracket tests and the argument length of length - 5
    // stay in range. Text that passes this test is not looked up as a colour name later.
    if (length >= 5 && memcmp(text, "rgb", 3) == 0) {
        if (text[3] != '(') {
            prv_report(c, kGravuInvalid, "Missing '(' in value", text + 3, length - 3);
            return kGravuInvalid;
        }
        if (text[length - 1] != ')') {
            prv_report(c, kGravuInvalid, "Missing ')' in value", text, length);
            return kGravuInvalid;
        }
        int32_t channels[3];
        int count;
        if (prv_array(c, text + 4, length - 5, prv_int, s_types[kGravuTypeInt], kGravuTypeInt, 4, 3,
                      3, channels, &count) != kGravuOk)
            return kGravuInvalid;
        for (int32_t channel : channels) {
            // A channel must fit eight bits, or it would spill into its neighbour when the three
            // are combined below.
            if (channel < 0 || channel > 255) return kGravuInvalid;
        }
        value = (uint32_t)channels[0] | (uint32_t)channels[1] << 8 | (uint32_t)channels[2] << 16;
    } else if (length == 5 && text[0] == '+') {
        uint32_t rgb565 = 0;
        for (int i = 1; i < 5; i++) {
            int h = OvUtil_String_HexDigitValue(text[i]);
            if (h < 0) return kGravuInvalid;
            rgb565 = rgb565 << 4 | (uint32_t)h;
        }
        uint32_t r = rgb565 >> 11 & 0x1f, g = rgb565 >> 5 & 0x3f, b = rgb565 & 0x1f;
        // The top bits are repeated in the low ones so that full intensity stays full: a 5-bit 31
        // becomes 248 | 7 = 255 and 0 stays 0. A plain shift would stop at 248.
        r = r << 3 | r >> 2;
        g = g << 2 | g >> 4;
        b = b << 3 | b >> 2;
        value = r | g << 8 | b << 16;
    } else if (length == 7 && text[0] == '#') {
        uint32_t rgb = 0;
        for (int i = 1; i < 7; i++) {
            int h = OvUtil_String_HexDigitValue(text[i]);
            if (h < 0) return kGravuInvalid;
            rgb = rgb << 4 | (uint32_t)h;
        }
        // The text has red first while the stored value has red lowest, so red and blue change
        // places and green stays where it is.
        value = (rgb >> 16 & 0xff) | (rgb & 0xff00) | (rgb & 0xff) << 16;
    } else {
        value = lookup_colour_name_n(text, length);
        if (value == kSvgmlUnset32) return kGravuInvalid;
    }
    memcpy(out, &value, 4);
    return kGravuOk;
}

int prv_fixed(const Context &, const char *text, int length, void *out) {
    int64_t value;
    // Stores 16.16 fixed point from up to five decimals. "32767" fits, but "32768" scales to
    // 2147483648 and is refused, and so is "-32768", which lands exactly on INT32_MIN.
    if (!prv_decimal(text, length, 5, 65536, &value) || value <= INT32_MIN || value > INT32_MAX)
        return kGravuInvalid;
    int32_t v = (int32_t)value;
    memcpy(out, &v, 4);
    return kGravuOk;
}

// Validity is tested before the flag is read. prv_length uses this to decide whether a fractional
// term gets a warning or is refused outright.
bool prv_script_instance(const Context &c) {
    return c.view && gravu_instance_valid(c.view->instance) &&
           test_instance_flag(c.view->instance, kGravuFlagScript);
}

// Adds up a list of signed terms, where a term is a pixel count, a percentage or "$", and packs
// the sums into one word. "50% - 10" gives percent 50 and pixels -10, stored as 0x0032FFF6. The
// number terms may come in any order and may repeat, since they are only summed.
int prv_length(const Context &c, const char *text, int length, void *out) {
    // Keeps the text as it was before trimming, for the truncation warning below.
    const char *whole = text;
    int whole_length = length;
    prv_trim(text, length);
    if (length == 0) return kGravuInvalid;
    int64_t pixels = 0, percent = 0;
    bool relative = false, first = true;
    int at = 0;
    while (at < length) {
        // Signs and spaces may be mixed before a term, and each minus flips the sign, so "- -5"
        // counts as +5.
        int sign = 1, signs = 0;
        while (at < length && (value_is_space(text[at]) || text[at] == '+' || text[at] == '-')) {
            if (text[at] == '-') {
                sign = -sign;
                signs++;
            } else if (text[at] == '+') {
                signs++;
            }
            at++;
        }
        if (at >= length) return kGravuInvalid; // a sign with no term after it
        // Only the first term may come without a sign; "10 20" is refused instead of being read as
        // a sum.
        if (!first && signs == 0) return kGravuInvalid;
        first = false;
        char ch = text[at];
        if (prv_digit(ch)) {
            int64_t value = 0;
            while (at < length && prv_digit(text[at])) {
                value = value * 10 + (text[at++] - '0');
                // Limits each single term. The limits of the packed fields are applied to the sums
                // after the loop, so "40000 - 10000" is valid and gives 30000.
                if (value > 0xffffffffLL) return kGravuInvalid;
            }
            if (at < length && text[at] == '%') {
                percent += sign * value;
                at++;
            } else {
                pixels += sign * value;
            }
        } else if (ch == '$') {
            // Sets a flag and adds nothing to the sums. With several "$" terms the last one
            // decides, and a negative one clears the flag.
            relative = sign > 0;
            at++;
        } else if (ch == '.' && at + 1 < length && prv_digit(text[at + 1])) {
            if (!prv_script_instance(c)) return kGravuInvalid;
            prv_report(c, kGravuInvalid, "Warning: fractional values truncated in ", whole,
                       whole_length);
            at++;
            while (at < length && prv_digit(text[at])) at++;
        } else {
            return kGravuInvalid;
        }
    }
    // Keeps the sums inside their fields: 16 signed bits for pixels and 12 signed bits for the
    // percentage. Beyond these limits the masks below would silently change the number.
    if (pixels < -32767 || pixels > 32767 || percent < -2047 || percent > 2047)
        return kGravuInvalid;
    // Pixels take bits 0 to 15 and the percentage bits 16 to 27, both in two's complement, with
    // the relative flag added separately. format_length_value takes the word apart in the same
    // way, so the two must change together.
    uint32_t value = ((uint32_t)percent << 16 & 0x0fff0000u) | ((uint32_t)pixels & 0xffffu) |
                     (relative ? (uint32_t)kSvgmlLengthRelative : 0u);
    memcpy(out, &value, 4);
    return kGravuOk;
}

int prv_name(const Context &c, const char *text, int length, void *out) {
    // add_name receives no length, so the text has to end exactly at `length`. The test reads the
    // byte at that position, which means the caller must pass a text where it is readable; a slice
    // of a longer string is turned away here.
    if (text[length] != 0) return kGravuNotSupported;
    uint16_t reference = 0;
    // Empty text skips the name table and stores 0, the unset value of a name. A 0 returned by
    // add_name itself counts as a failure.
    if (length > 0) {
        reference = add_name(c.view, text);
        if (reference == 0) return kGravuInvalid;
    }
    memcpy(out, &reference, 2);
    return kGravuOk;
}

// Stores the pointer, not the characters, so the text must live as long as the stored value. The
// length is ignored, and readers rely on the terminator of the text.
int prv_value(const Context &, const char *text, int, void *out) {
    memcpy(out, &text, sizeof text);
    return kGravuOk;
}

// Stores milliseconds. Searching back to the last digit separates the number from its unit: "1.5s"
// splits into "1.5" and "s" and gives 1500. A number without a unit counts as seconds, so "2"
// gives 2000.
int prv_duration(const Context &, const char *text, int length, void *out) {
    int last = length - 1;
    while (last >= 0 && !prv_digit(text[last])) last--;
    if (last < 0) return kGravuInvalid;
    const char *unit = text + last + 1;
    int unit_length = length - last - 1;
    int64_t value;
    // The number is scaled as seconds first, whatever the unit. For "250ms" that gives 250000,
    // which the division by 1000 then brings back to 250.
    if (!prv_decimal(text, last + 1, 3, 1000, &value)) return kGravuInvalid;
    if (prv_equals(unit, unit_length, "ms"))
        value /= 1000;
    else if (unit_length != 0 && !prv_equals(unit, unit_length, "s"))
        return kGravuInvalid;
    // A minus sign passes prv_decimal, so negative durations have to be stopped here; the upper
    // limit is what a signed 32-bit millisecond count can hold.
    if (value < 0 || value > INT32_MAX) return kGravuInvalid;
    int32_t v = (int32_t)value;
    memcpy(out, &v, 4);
    return kGravuOk;
}

// Packs names separated by ";" into one 32-bit set. Empty pieces are skipped, so empty text or a
// trailing ";" is no error, and text without any name gives 0, the unset set.
int prv_event_set(const Context &c, const char *text, int length, void *out) {
    uint32_t set = 0;
    int at = 0;
    while (at < length) {
        int end = at;
        while (end < length && text[end] != ';') end++;
        const char *name = text + at;
        int name_length = end - at;
        prv_trim(name, name_length);
        if (name_length > 0) {
            int32_t code = lookup_dom_event_n(name, name_length);
            if (code == (int32_t)kSvgmlUnset32) {
                prv_report(c, kGravuInvalid, "Invalid event value", name, name_length);
                return kGravuInvalid;
            }
            // A repeated name is skipped before the add, so duplicates take up no room in the set.
            // An add that fails means the set cannot take another event.
            if (!event_set_contains(set, (uint32_t)code) &&
                event_set_add(&set, (uint32_t)code) != kGravuOk) {
                prv_report(c, kGravuInvalid, "Too many events in eventset", text, length);
                return kGravuInvalid;
            }
        }
        at = end + 1;
    }
    memcpy(out, &set, 4);
    return kGravuOk;
}

// Accepts "#" with one to four hex digits, a single letter or digit, or a key name. "#1B" gives 27
// and "A" gives its character code 65; case is kept, so "a" gives 97. A lone "#" is too short for
// the hex form and is tried as a key name.
int prv_keycode(const Context &, const char *text, int length, void *out) {
    uint32_t code;
    if (length >= 2 && length <= 5 && text[0] == '#') {
        code = 0;
        for (int i = 1; i < length; i++) {
            int h = OvUtil_String_HexDigitValue(text[i]);
            if (h < 0) return kGravuInvalid;
            code = code << 4 | (uint32_t)h;
        }
    } else if (length == 1 && (prv_letter(text[0]) || prv_digit(text[0]))) {
        code = (uint8_t)text[0];
    } else {
        code = lookup_key_name_n(text, length);
        if (code == kSvgmlUnset16) return kGravuInvalid;
    }
    uint16_t v = (uint16_t)code;
    memcpy(out, &v, 2);
    return kGravuOk;
}

int prv_translate(const Context &c, const char *text, int length, void *out) {
    // Missing entries stay 0, so "10,20" becomes 10, 20, 0. format_value relies on the same rule
    // when it leaves out trailing zeros.
    int32_t values[3] = {0, 0, 0};
    int count;
    if (prv_array(c, text, length, prv_length, s_types[kGravuTypeLength], kGravuTypeLength, 4, 1, 3,
                  values, &count) != kGravuOk)
        return kGravuInvalid;
    memcpy(out, values, sizeof values);
    return kGravuOk;
}

int prv_rotate(const Context &c, const char *text, int length, void *out) {
    // Slot 0 is the angle and the other three the axis, preset to 0, 0, 1.0 in 16.16. "90"
    // therefore becomes 5898240, 0, 0, 0x10000.
    int32_t values[4] = {0, 0, 0, 0x10000};
    int count;
    if (prv_array(c, text, length, prv_fixed, s_types[kGravuTypeFixed], kGravuTypeFixed, 4, 1, 4,
                  values, &count) != kGravuOk)
        return kGravuInvalid;
    // The array accepts one to four entries, but an axis is only usable whole, so two or three are
    // refused here. "inherit" fills all four slots and passes.
    if (count != 1 && count != 4) return kGravuInvalid;
    if (count == 1) {
        values[1] = 0;
        values[2] = 0;
        values[3] = 0x10000;
    }
    memcpy(out, values, sizeof values);
    return kGravuOk;
}

int prv_scale(const Context &c, const char *text, int length, void *out) {
    int32_t values[3];
    int count;
    if (prv_array(c, text, length, prv_fixed, s_types[kGravuTypeFixed], kGravuTypeFixed, 4, 1, 3,
                  values, &count) != kGravuOk)
        return kGravuInvalid;
    // One factor applies to all three axes, while two leave the third at 1.0: "2" gives 0x20000
    // three times and "2,3" gives 0x20000, 0x30000, 0x10000. The array starts uninitialised, so
    // these two lines must cover each count below three.
    if (count == 1) values[1] = values[2] = values[0];
    if (count == 2) values[2] = 0x10000;
    memcpy(out, values, sizeof values);
    return kGravuOk;
}

// Reads a sequence of translate, rotate and scale calls into the ten slots. "translate(10,20)
// scale(2)" sets slots 0 to 2 to 10, 20, 0 and slots 7 to 9 to 0x20000, while 3 to 6 stay unset.
// The result is built in a local copy, so a failure leaves `out` unchanged.
int prv_transform(const Context &c, const char *text, int length, void *out) {
    prv_trim(text, length);
    if (length == 0) return kGravuInvalid;
    uint32_t value[10];
    // Needed here as well as in parse_attribute_value, because parse_transform_value calls this
    // parser directly and because surrounding spaces have only now been trimmed.
    if (prv_equals(text, length, "inherit")) {
        memcpy(out, kTransformInherit, sizeof value);
        return kGravuOk;
    }
    memcpy(value, kTransformUnset, sizeof value);
    int at = 0, last_part = -1;
    bool seen[3] = {false, false, false};
    while (at < length) {
        while (at < length && text[at] == ' ') at++;
        if (at >= length) break;
        int open = at;
        while (open < length && text[open] != '(') open++;
        if (open >= length) {
            prv_report(c, kGravuInvalid, "Missing '(' in value", text + at, length - at);
            return kGravuInvalid;
        }
        int close = open + 1;
        while (close < length && text[close] != ')') close++;
        if (close >= length) {
            prv_report(c, kGravuInvalid, "Missing ')' in value", text + at, length - at);
            return kGravuInvalid;
        }
        // The name runs right up to the bracket, so a space between them, as in "rotate (90)",
        // becomes part of the name and makes it invalid.
        const char *name = text + at;
        int name_length = open - at;
        int part;
        if (prv_equals(name, name_length, "translate"))
            part = 0;
        else if (prv_equals(name, name_length, "rotate"))
            part = 1;
        else if (prv_equals(name, name_length, "scale"))
            part = 2;
        else {
            prv_report(c, kGravuInvalid, "Invalid transform type", name, name_length);
            return kGravuInvalid;
        }
        // Both messages carry kGravuOk and are only warnings. Parsing goes on, a duplicate
        // overwrites the slots of the earlier one, and the order in the text is not stored,
        // because each part has fixed slots.
        if (seen[part])
            prv_report(c, kGravuOk, "Duplicate transform", name, name_length);
        else if (part < last_part)
            prv_report(c, kGravuOk, "Invalid transform order", name, name_length);
        seen[part] = true;
        // Keeps the highest part seen so far, so each later part is compared with that and not
        // just with its direct predecessor.
        if (part > last_part) last_part = part;
        const char *arguments = text + open + 1;
        int arguments_length = close - open - 1;
        static const EntryParser kParsers[3] = {prv_translate, prv_rotate, prv_scale};
        static const uint32_t kTypes[3] = {kGravuTypeTranslate, kGravuTypeRotate, kGravuTypeScale};
        // First slot and slot count per part. format_value has the same two tables, and
        // kTransformInherit follows the same layout.
        static const int kSlots[3] = {0, 3, 7};
        static const int kCounts[3] = {3, 4, 3};
        uint32_t parsed[4];
        int status = kParsers[part](c, arguments, arguments_length, parsed);
        if (status != kGravuOk) {
            prv_report(c, status, s_types[kTypes[part]].error, arguments, arguments_length);
            return status;
        }
        memcpy(value + kSlots[part], parsed, (size_t)kCounts[part] * 4);
        at = close + 1;
        while (at < length && text[at] == ' ') at++;
        // One comma may follow a call, with spaces around it. A second comma would be read as the
        // start of the next name and fail there.
        if (at < length && text[at] == ',') at++;
    }
    memcpy(out, value, sizeof value);
    return kGravuOk;
}

int prv_shortfixed(const Context &, const char *text, int length, void *out) {
    int64_t value;
    // Stores 8.8 fixed point from up to three decimals: "0.25" gives 64. "128" scales to 32768 and
    // is refused.
    if (!prv_decimal(text, length, 3, 256, &value) || value < -32767 || value > 32767)
        return kGravuInvalid;
    int16_t v = (int16_t)value;
    memcpy(out, &v, 2);
    return kGravuOk;
}

int prv_easing(const Context &c, const char *text, int length, void *out) {
    int16_t values[4];
    const SvgmlEasingRow *row = lookup_easing_n(text, length);
    if (row) {
        // The cast truncates toward zero, as prv_decimal does for written numbers.
        values[0] = (int16_t)(row->x1 * 256);
        values[1] = (int16_t)(row->y1 * 256);
        values[2] = (int16_t)(row->x2 * 256);
        values[3] = (int16_t)(row->y2 * 256);
        memcpy(out, values, sizeof values);
        return kGravuOk;
    }
    constexpr int kPrefix = 12; // "cubic-bezier"
    // The shortest text with both brackets has 14 characters, so the reads below stay in range. An
    // unknown curve name shorter than that also ends here and gets the message about the bracket.
    if (length < kPrefix + 2) {
        prv_report(c, kGravuInvalid, "Missing '(' in value", text, length);
        return kGravuInvalid;
    }
    if (memcmp(text, "cubic-bezier", kPrefix) != 0) return kGravuInvalid;
    if (text[kPrefix] != '(') {
        prv_report(c, kGravuInvalid, "Missing '(' in value", text + kPrefix, length - kPrefix);
        return kGravuInvalid;
    }
    if (text[length - 1] != ')') {
        prv_report(c, kGravuInvalid, "Missing ')' in value", text, length);
        return kGravuInvalid;
    }
    int count;
    // Minimum and maximum are both 4, so exactly four entries pass. "inherit" in the brackets
    // fills all four with the 16-bit inherit pattern, which parse_easing later translates.
    if (prv_array(c, text + kPrefix + 1, length - kPrefix - 2, prv_shortfixed,
                  s_types[kGravuTypeShortFixed], kGravuTypeShortFixed, 2, 4, 4, values,
                  &count) != kGravuOk)
        return kGravuInvalid;
    memcpy(out, values, sizeof values);
    return kGravuOk;
}

// Splits the text into event names and a time offset. The names end at the first character that is
// not a letter, a space or ";", so "500ms" has no names and becomes the load event with an offset
// of 500. An event name followed by "+0.5s" gives that event with 500.
int prv_trigger(const Context &c, const char *text, int length, void *out) {
    if (length == 0) {
        prv_report(c, kGravuInvalid, "Invalid value", text, length);
        return kGravuInvalid;
    }
    int run = 0;
    while (run < length && (prv_letter(text[run]) || value_is_space(text[run]) || text[run] == ';'))
        run++;
    uint32_t set = 0;
    if (prv_event_set(c, text, run, &set) != kGravuOk) return kGravuInvalid;
    bool named = set != 0;
    // An offset without a name counts from the load event. format_value depends on this when it
    // leaves the load name out.
    if (!named) set = kEventLoad;
    // After a name the offset needs a sign, otherwise "name 5s" would pass as a delay. A minus
    // gets past this test, but prv_duration then refuses any offset below zero.
    if (named && run < length && text[run] != '+' && text[run] != '-') {
        prv_report(c, kGravuInvalid, "Invalid value", text, length);
        return kGravuInvalid;
    }
    int32_t offset = 0;
    if (run < length && prv_duration(c, text + run, length - run, &offset) != kGravuOk) {
        prv_report(c, kGravuInvalid, "Invalid value", text, length);
        return kGravuInvalid;
    }
    uint32_t value[2] = {set, (uint32_t)offset};
    memcpy(out, value, sizeof value);
    return kGravuOk;
}

// While the view is being parsed, the name is added to the view's own table. Otherwise the
// instance's lookup is asked first and then the view's existing names, without adding anything.
// Empty text gives 0, the unset value.
int prv_type(const Context &c, const char *text, int length, void *out) {
    if (text[length] != 0) return kGravuNotSupported;
    uint16_t reference = 0;
    if (length > 0) {
        svgml *view = c.view;
        GravuInstance *instance = view ? view->instance : nullptr;
        bool reading = view && (view->state & kStateParsing);
        // Skipped during parsing, so that the stored reference comes from the view's name table
        // and not from the instance.
        if (!reading && gravu_instance_valid(instance) && instance->name_lookup)
            reference = instance->name_lookup(instance, text, nullptr);
        if (reference == 0) {
            if (reading) {
                reference = add_name(view, text);
                if (reference == 0) return kGravuInvalid;
            } else {
                reference = view ? find_name(view, text) : kNameNotFound;
                // An unknown name outside parsing is not an error: it is stored as 0xffff, which
                // format_value writes as empty text.
                if (reference == kNameNotFound) reference = 0xffff;
            }
        }
    }
    memcpy(out, &reference, 2);
    return kGravuOk;
}

typedef int (*TypeParser)(const Context &c, const char *text, int length, void *out);
// Same order as s_types. Type 0 has no parser, and parse_attribute_value tests for that before the
// call.
const TypeParser s_parsers[kGravuTypeCount] = {
    nullptr,    prv_enum,  prv_short,     prv_int,      prv_event,      prv_color,   prv_fixed,
    prv_length, prv_name,  prv_value,     prv_duration, prv_event_set,  prv_keycode, prv_translate,
    prv_rotate, prv_scale, prv_transform, prv_easing,   prv_shortfixed, prv_trigger, prv_type,
};

// Combines the named filters into a bit set, with names separated by spaces, commas or both. Since
// bits are joined with OR, repeating a name changes nothing, and text without any name gives 0.
int prv_filter(const Context &c, const char *text, int length, void *out) {
    uint16_t value = 0;
    if (prv_equals(text, length, "none")) {
        value = kSvgmlNone16;
    } else {
        int at = 0;
        while (at < length) {
            while (at < length && (text[at] == ' ' || text[at] == ',')) at++;
            int end = at;
            while (end < length && text[end] != ' ' && text[end] != ',') end++;
            if (end > at) {
                uint32_t bit = lookup_filter_name_n(text + at, end - at);
                if (bit == 0) {
                    prv_report(c, kGravuInvalid, "Invalid filter name", text + at, end - at);
                    // Unlike most parsers, this one leaves the unset pattern in `out` on failure.
                    // Two messages are given, first for the wrong name and then for the whole
                    // value.
                    uint16_t unset = kSvgmlUnset16;
                    memcpy(out, &unset, 2);
                    return prv_report(c, kGravuInvalid, "Invalid filter value", text, length);
                }
                value = (uint16_t)(value | bit);
            }
            at = end;
        }
    }
    memcpy(out, &value, 2);
    return kGravuOk;
}

int prv_repeat_count(const Context &c, const char *text, int length, void *out) {
    uint16_t value;
    int64_t number;
    if (prv_equals(text, length, "inherit")) {
        value = kSvgmlInherit16;
    } else if (prv_equals(text, length, "indefinite")) {
        // 0x7fff doubles as the mark for endless repetition. It is also the largest number
        // accepted below, so "32767" is stored the same way and is written back as "indefinite".
        value = 0x7fff;
    } else if (length > 0 && text[0] != '-' && prv_integer(text, length, &number) && number >= 0 &&
               number <= 32767) {
        value = (uint16_t)number;
    } else {
        uint16_t unset = kSvgmlUnset16;
        memcpy(out, &unset, 2);
        return prv_report(c, kGravuInvalid, "Invalid value", text, length);
    }
    memcpy(out, &value, 2);
    return kGravuOk;
}

// These four elements may only target an attribute whose type is transform; prv_attribute_name
// enforces that.
bool prv_transform_kind(GravuElementCode code) {
    return code == kElemAnimateTransform || code == kElemAnimateRotate ||
           code == kElemAnimateScale || code == kElemAnimateTranslate;
}

// `attributeName` names an attribute of the animation's parent (any attribute for a style).
int prv_attribute_name(const Context &c, int32_t element, const char *text, int length, void *out) {
    // The table lookups take a terminated string, while the text may be a slice of a longer one,
    // so it is copied.
    std::string name(text, (size_t)length);
    uint32_t value = 0;
    uint8_t *record = element ? get_element(c.view, element, 0) : nullptr;
    // Without an element, or inside a style, there is no parent to check against, so any name in
    // the attribute table is accepted.
    if (!record || element_code(record) == kElemStyle) {
        value = lookup_attribute_code(name.c_str(), length);
        if (value == 0) return prv_report(c, kGravuInvalid, "Unknown attribute", text, length);
    } else {
        int32_t parent = element_parent(record);
        bool transform = prv_transform_kind(element_code(record));
        if (parent == kSvgmlNone)
            return prv_report(c, kGravuInvalid, "Unknown attribute", text, length);
        // Resolved against the parent because the parent's attribute is the one being animated. A
        // name that exists in the vocabulary but not on that parent is therefore refused.
        value = lookup_attribute_for_element(c.view, parent, name.c_str());
        if (value == 0) return prv_report(c, kGravuInvalid, "Unknown attribute", text, length);
        if (transform && code_type(value) != kGravuTypeTransform)
            return prv_report(c, kGravuInvalid, "Cannot animate attribute", text, length);
    }
    // The code has 32 bits but eight bytes are written, so the whole slot is defined and `out`
    // needs room for eight.
    uint64_t wide = value;
    memcpy(out, &wide, 8);
    return kGravuOk;
}

int prv_attribute_type(const Context &c, const char *text, int length, void *out) {
    int64_t code = lookup_keyword_n(text, length);
    // Only these three keyword codes are valid for this attribute, so other known keywords fail
    // here although prv_enum might accept them. A lookup miss is caught by the same test.
    if (code != 0x67 && code != 0x68 && code != 0x69)
        return prv_report(c, kGravuInvalid, "Invalid transform type", text, length);
    *(int8_t *)out = (int8_t)code;
    return kGravuOk;
}

// ---- formatters

void prv_format(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The result is cut to the buffer without any notice, so callers pick local buffers large enough
// for their format.
void prv_format(char *buffer, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, size, format, args);
    va_end(args);
}

int prv_format_into(char *buffer, size_t size, const std::string &text) {
    return prv_emit(buffer, size, text.c_str());
}

std::string prv_number(int32_t value, int64_t scale, int decimals) {
    char text[48];
    format_trimmed(text, sizeof text, value, scale, decimals);
    return text;
}

std::string prv_length_text(int32_t value) {
    char text[48];
    format_length_value(value, text, sizeof text);
    return text;
}

} // namespace

// Writes value / scale with a fixed number of decimals using integers only. For 98304 at scale
// 65536 with 3 decimals, the rounded number is 1500, which splits into 1 and 500 and gives
// "1.500".
void format_decimal(char *out, size_t size, int64_t value, int64_t scale, int decimals) {
    bool negative = value < 0;
    uint64_t magnitude = negative ? (uint64_t)(-value) : (uint64_t)value;
    uint64_t power = 1;
    for (int i = 0; i < decimals; i++) power *= 10;
    // Half-up rounding at the last decimal written.
    uint64_t rounded = (magnitude * power * 2 + (uint64_t)scale) / ((uint64_t)scale * 2);
    uint64_t whole = rounded / power, fraction = rounded % power;
    // Zero-filled, so the digits are already terminated and stay empty when no decimals are
    // wanted.
    char digits[24] = {};
    // Filled from the right so that leading zeros survive: a fraction of 5 with three decimals
    // becomes "005".
    for (int i = decimals - 1; i >= 0; i--) {
        digits[i] = (char)('0' + fraction % 10);
        fraction /= 10;
    }
    // The sign depends on the rounded number too, so a tiny negative value is written as "0.000"
    // and not "-0.000".
    snprintf(out, size, "%s%llu%s%s", negative && rounded ? "-" : "", (unsigned long long)whole,
             decimals > 0 ? "." : "", digits);
}

void format_trimmed(char *out, size_t size, int64_t value, int64_t scale, int decimals) {
    format_decimal(out, size, value, scale, decimals);
    char *dot = strchr(out, '.');
    // Without a point the zeros belong to the whole number and must stay, or "100" would shrink to
    // "1".
    if (!dot) return;
    char *end = out + strlen(out);
    while (end > dot + 1 && end[-1] == '0') *--end = 0;
    // When all decimals were zeros the point goes too: "2.000" becomes "2", while "1.500" has
    // already become "1.5".
    if (end == dot + 1) *dot = 0;
}

int format_length_value(int32_t length, char *buffer, size_t size) {
    // The special patterns must be recognised before the word is split, because the fields below
    // would read them as ordinary numbers.
    if ((uint32_t)length == kSvgmlUnset32) return prv_emit(buffer, size, "undefined");
    if (length == kSvgmlLengthInherit) return prv_emit(buffer, size, "inherit");
    int32_t pixels = (int16_t)(length & 0xffff);
    // Moves the top four bits out and lets the right shift extend the sign of the 12-bit field:
    // 0x0032FFF6 gives 50 and 0x0FFB0000 gives -5. The pixel field gets its sign from the cast to
    // int16_t.
    int32_t percent = (int32_t)((uint32_t)length << 4) >> 20;
    bool relative = (length & kSvgmlLengthRelative) != 0;
    char text[64];
    const char *pixel_sign = pixels < 0 ? "-" : "+";
    int pixel_magnitude = pixels < 0 ? -pixels : pixels;
    // A leading percentage needs no plus, but one that follows "$" does, because prv_length
    // requires a sign before each term after the first.
    const char *percent_sign = percent < 0 ? "-" : (relative ? "+" : "");
    int percent_magnitude = percent < 0 ? -percent : percent;
    if (relative) {
        if (percent && pixels)
            prv_format(text, sizeof text, "$ %s %d%% %s %d", percent_sign, percent_magnitude,
                       pixel_sign, pixel_magnitude);
        else if (percent)
            prv_format(text, sizeof text, "$ %s %d%%", percent_sign, percent_magnitude);
        else if (pixels)
            prv_format(text, sizeof text, "$ %s %d", pixel_sign, pixel_magnitude);
        else
            prv_format(text, sizeof text, "$");
    } else if (percent && pixels) {
        // Writes text such as "50% - 10", which prv_length reads back to the same word.
        prv_format(text, sizeof text, "%s%d%% %s %d", percent_sign, percent_magnitude, pixel_sign,
                   pixel_magnitude);
    } else if (percent) {
        prv_format(text, sizeof text, "%s%d%%", percent_sign, percent_magnitude);
    } else {
        prv_format(text, sizeof text, "%d", pixels);
    }
    return prv_emit(buffer, size, text);
}

int format_event_set_value(uint32_t set, char *buffer, size_t size) {
    std::string text;
    uint32_t cursor;
    // Code 0 ends the walk, so an empty set gives empty text.
    for (uint32_t code = event_set_begin(set, &cursor); code; code = event_set_next(set, &cursor)) {
        if (!text.empty()) text += ';';
        const char *name = event_name((int32_t)code, nullptr);
        if (name) {
            text += name;
        } else {
            char hex[8];
            prv_format(hex, sizeof hex, "0x%02X", code);
            text += hex;
        }
    }
    return prv_format_into(buffer, size, text);
}

// Formats the plain content of a value and does not recognise the unset, inherit and none patterns
// in general; attribute_value_to_text sorts those out first. `value` must point to as many bytes
// as the type's row declares.
int format_value(svgml *view, uint32_t type, const void *value, char *buffer, size_t size) {
    char text[96];
    std::string out;
    switch (type) {
    case kGravuTypeEnum: {
        int8_t code = *(const int8_t *)value;
        const char *name = keyword_name(code, nullptr);
        if (name) return prv_emit(buffer, size, name);
        prv_format(text, sizeof text, "%d", code);
        return prv_emit(buffer, size, text);
    }
    case kGravuTypeShort:
        prv_format(text, sizeof text, "%d", (int16_t)svgml_u16((const uint8_t *)value, 0));
        return prv_emit(buffer, size, text);
    case kGravuTypeInt:
        prv_format(text, sizeof text, "%d", svgml_i32((const uint8_t *)value, 0));
        return prv_emit(buffer, size, text);
    case kGravuTypeEvent: {
        int32_t code = svgml_i32((const uint8_t *)value, 0);
        const char *name = event_name(code, nullptr);
        if (name) return prv_emit(buffer, size, name);
        prv_format(text, sizeof text, "0x%02X", (unsigned)code);
        return prv_emit(buffer, size, text);
    }
    case kGravuTypeColor: {
        uint32_t colour = svgml_u32((const uint8_t *)value, 0);
        const char *name = colour_name(colour, nullptr);
        if (name) return prv_emit(buffer, size, name);
        // Red is taken from the low byte, so 0x000080FF is written as "#FF8000", the form
        // prv_color turns back into the same value.
        prv_format(text, sizeof text, "#%02X%02X%02X", colour & 0xff, colour >> 8 & 0xff,
                   colour >> 16 & 0xff);
        return prv_emit(buffer, size, text);
    }
    case kGravuTypeFixed:
        // Three decimals are coarser than the stored 1/65536 steps, so reading the text back may
        // give a slightly different number: a stored 1 is written as "0".
        return prv_format_into(buffer, size,
                               prv_number(svgml_i32((const uint8_t *)value, 0), 65536, 3));
    case kGravuTypeLength:
        return format_length_value(svgml_i32((const uint8_t *)value, 0), buffer, size);
    case kGravuTypeName: {
        uint16_t reference = svgml_u16((const uint8_t *)value, 0);
        if (reference == 0) return prv_emit(buffer, size, "");
        // A bad reference returns without writing to the buffer, so callers must check the status
        // before using the text.
        if (!name_ref_valid(view, reference)) return kGravuInvalid;
        return prv_emit(buffer, size, get_name_string(view, reference));
    }
    case kGravuTypeValue: {
        const char *string;
        memcpy(&string, value, sizeof string);
        return prv_emit(buffer, size, string ? string : "");
    }
    case kGravuTypeDuration:
        return prv_format_into(buffer, size,
                               prv_number(svgml_i32((const uint8_t *)value, 0), 1000, 3));
    case kGravuTypeEventSet:
        return format_event_set_value(svgml_u32((const uint8_t *)value, 0), buffer, size);
    case kGravuTypeKeycode: {
        uint16_t code = svgml_u16((const uint8_t *)value, 0);
        const char *name = key_name(code, nullptr);
        if (name) return prv_emit(buffer, size, name);
        // Follows the forms prv_keycode accepts: a letter or digit stands for itself and any other
        // unnamed code is written in hex after "#".
        if (code < 128 && (prv_letter((char)code) || prv_digit((char)code)))
            prv_format(text, sizeof text, "%c", code);
        else
            prv_format(text, sizeof text, "#%x", code);
        return prv_emit(buffer, size, text);
    }
    case kGravuTypeTranslate: {
        const uint8_t *v = (const uint8_t *)value;
        // Drops trailing zeros, which prv_translate fills in again: 10, 0, 0 is written as "10",
        // but 0, 0, 5 needs all three entries.
        int count = svgml_i32(v, 8) != 0 ? 3 : (svgml_i32(v, 4) != 0 ? 2 : 1);
        for (int i = 0; i < count; i++) {
            if (i) out += ',';
            out += prv_length_text(svgml_i32(v, (uint32_t)i * 4));
        }
        return prv_format_into(buffer, size, out);
    }
    case kGravuTypeRotate: {
        const uint8_t *v = (const uint8_t *)value;
        // The axis is left out only when it equals the default 0, 0, 1.0 that prv_rotate supplies
        // for a single entry.
        bool axis = svgml_i32(v, 4) != 0 || svgml_i32(v, 8) != 0 || svgml_i32(v, 12) != 0x10000;
        for (int i = 0; i < (axis ? 4 : 1); i++) {
            if (i) out += ',';
            out += prv_number(svgml_i32(v, (uint32_t)i * 4), 65536, 3);
        }
        return prv_format_into(buffer, size, out);
    }
    case kGravuTypeScale: {
        const uint8_t *v = (const uint8_t *)value;
        // Equal factors shrink to one number. Otherwise all three are written, even when the last
        // is 1.0.
        bool same = svgml_i32(v, 0) == svgml_i32(v, 4) && svgml_i32(v, 4) == svgml_i32(v, 8);
        for (int i = 0; i < (same ? 1 : 3); i++) {
            if (i) out += ',';
            out += prv_number(svgml_i32(v, (uint32_t)i * 4), 65536, 3);
        }
        return prv_format_into(buffer, size, out);
    }
    case kGravuTypeTransform: {
        const uint8_t *v = (const uint8_t *)value;
        static const char *const kNames[3] = {"translate", "rotate", "scale"};
        static const uint32_t kTypes[3] = {kGravuTypeTranslate, kGravuTypeRotate, kGravuTypeScale};
        static const int kSlots[3] = {0, 3, 7};
        static const int kCounts[3] = {3, 4, 3};
        for (int part = 0; part < 3; part++) {
            // A part is skipped only if all its slots are unset; a single set slot is enough to
            // write it. A transform with no part at all gives empty text.
            bool all_unset = true;
            for (int i = 0; i < kCounts[part]; i++) {
                if (svgml_u32(v, (uint32_t)(kSlots[part] + i) * 4) != kSvgmlUnset32)
                    all_unset = false;
            }
            if (all_unset) continue;
            char arguments[96];
            // Calls this function again with the part's own type, so the arguments follow the same
            // shortening rules as separate values.
            format_value(view, kTypes[part], v + kSlots[part] * 4, arguments, sizeof arguments);
            if (!out.empty()) out += ' ';
            out += kNames[part];
            out += '(';
            out += arguments;
            out += ')';
        }
        return prv_format_into(buffer, size, out);
    }
    case kGravuTypeEasing: {
        const uint8_t *v = (const uint8_t *)value;
        out = "cubic-bezier(";
        for (int i = 0; i < 4; i++) {
            if (i) out += ',';
            out += prv_number(svgml_i16(v, (uint32_t)i * 2), 256, 2);
        }
        out += ')';
        return prv_format_into(buffer, size, out);
    }
    case kGravuTypeShortFixed:
        return prv_format_into(buffer, size,
                               prv_number(svgml_i16((const uint8_t *)value, 0), 256, 2));
    case kGravuTypeTrigger: {
        const uint8_t *v = (const uint8_t *)value;
        uint32_t set = svgml_u32(v, 0);
        int32_t offset = svgml_i32(v, 4);
        // An unset offset counts as none, just like 0.
        bool has_offset = offset != 0 && offset != kSvgmlNone;
        // The load event is left out when an offset follows, since prv_trigger assumes it: load
        // with 1500 is written as "1.5". Without an offset the name must stay, or the text would
        // be empty.
        if (!(set == (uint32_t)kEventLoad && has_offset)) {
            char names[96];
            format_event_set_value(set, names, sizeof names);
            out = names;
        }
        if (has_offset) {
            // prv_trigger requires a sign between names and offset, so the plus appears only when
            // names were written.
            if (!out.empty()) out += '+';
            out += prv_number(offset, 1000, 3);
        }
        return prv_format_into(buffer, size, out);
    }
    case kGravuTypeType: {
        uint16_t reference = svgml_u16((const uint8_t *)value, 0);
        if (reference == 0 || reference == 0xffff) return prv_emit(buffer, size, "");
        // References above this bound are resolved by the instance, the rest by the view's name
        // table. Without a valid instance or lookup function the text is empty and no error is
        // returned.
        if (reference > kNameRefInstance) {
            GravuInstance *instance = view ? view->instance : nullptr;
            const char *name = gravu_instance_valid(instance) && instance->text_lookup
                                   ? instance->text_lookup(instance, reference)
                                   : nullptr;
            return prv_emit(buffer, size, name ? name : "");
        }
        return prv_emit(buffer, size, get_name_string(view, reference));
    }
    default:
        return kGravuInvalid;
    }
}

const SvgmlValueType *value_type_row(uint32_t type) {
    return type < kGravuTypeCount ? &s_types[type] : nullptr;
}

uint32_t value_type_size(uint32_t type) {
    return type < kGravuTypeCount ? s_types[type].size : 0;
}

bool value_is_unset(uint32_t type, const void *value) {
    if (type >= kGravuTypeCount) return false;
    // Names and types have no unset pattern in their rows, because reference 0 plays that part.
    if (type == kGravuTypeName || type == kGravuTypeType) return memcmp(value, &kZero16, 2) == 0;
    if (type == kGravuTypeValue) {
        const char *text;
        memcpy(&text, value, sizeof text);
        // The second byte is read only when the first is 0. It tells the unset marker apart from
        // an ordinary empty text, which counts as a set value.
        return !text || (text[0] == 0 && text[1] == 1);
    }
    if (type == kGravuTypeEventSet) return svgml_u32((const uint8_t *)value, 0) == 0;
    const SvgmlValueType &row = s_types[type];
    // Of the rows without an unset pattern only type 0 gets this far, and it is never reported as
    // unset.
    return row.unset && memcmp(value, row.unset, row.size) == 0;
}

void value_set_unset(uint32_t type, void *value) {
    if (type >= kGravuTypeCount) return;
    const SvgmlValueType &row = s_types[type];
    if (type == kGravuTypeValue) {
        // Writes a null pointer and not the row's pattern, whose bytes would later be followed as
        // an address.
        const char *none = nullptr;
        memcpy(value, &none, sizeof none);
    } else if (row.unset) {
        memcpy(value, row.unset, row.size);
    } else {
        // Covers names, types and event sets, for which value_is_unset tests for zero.
        memset(value, 0, row.size);
    }
}

int report_attribute_error(svgml *view, uint16_t element_name, int status, const char *message,
                           const char *detail, int detail_length) {
    // Messages are given only while a view with a document is being parsed; at other times just
    // the status is returned.
    if (!view || !view->doc || !(view->state & kStateParsing)) return status;
    // The first failure stays on record for the document. Later ones are still printed, and
    // warnings with status 0 do not touch it.
    if (status != 0 && view->doc->read_error == 0) view->doc->read_error = status;
    // The detail is copied so that it ends where its length says (at most 511 bytes).
    char text[512] = {};
    if (detail) {
        size_t length = detail_length < 0 ? strlen(detail) : (size_t)detail_length;
        if (length > sizeof text - 1) length = sizeof text - 1;
        memcpy(text, detail, length);
    }
    const char *location = element_name ? get_name_string(view, element_name) : nullptr;
    // An empty name is treated like a missing one, so the message carries no blank location.
    if (location && !*location) location = nullptr;
    svgml_format_error(view->doc->path, current_parse_line(view), status, message,
                       detail ? text : nullptr, location);
    return status;
}

bool value_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Resolves the attribute code to a type, checks the room in `out`, then tries attributes with
// their own rules, the shared words "inherit" and "none", and finally the parser of the type. A
// negative length means the text is terminated. On failure `out` may or may not have been written.
int parse_attribute_value(svgml *view, int32_t element, GravuAttributeCode code, const char *text,
                          int length, void *out, size_t capacity) {
    if (!text || !out) return kGravuInvalid;
    if (length < 0) length = (int)strlen(text);
    Context c{view, 0};
    if (element && view) {
        uint8_t *record = get_element(view, element, 0);
        if (!record) return kGravuInvalid;
        // The id field is read only if the element code says the record carries that group;
        // otherwise the bytes at that position must not be taken for a name.
        if (element_code(record) & kGroupBitNamed) c.element_name = svgml_u16(record, kPosId);
        // A bare attribute id has no type, so it is looked up on the element first. Without an
        // element it remains type 0, which has no general parser.
        if (!code_is_descriptor(code) && code_type(code) == 0) {
            code = lookup_element_attribute(record, code);
            if (code == 0) return kGravuNotFound;
        }
    }
    uint32_t type = code_type(code);
    if (type >= kGravuTypeCount) return kGravuInvalid;
    const SvgmlValueType &row = s_types[type];
    // Comes before any parser runs, since the parsers receive no size and write the full value.
    if (capacity < row.size) return kGravuBufferTooSmall;
    // These attributes are picked by id, ahead of the shared words, so their own parsers decide
    // what "inherit" or "none" means for them.
    switch (code_id(code)) {
    case kAttrAttributeName:
        return prv_attribute_name(c, element, text, length, out);
    case kAttrAttributeType:
        return prv_attribute_type(c, text, length, out);
    case kAttrFilter:
        return prv_filter(c, text, length, out);
    case kAttrRepeatCount:
        return prv_repeat_count(c, text, length, out);
    default:
        break;
    }
    if (row.inherit && prv_equals(text, length, "inherit")) {
        memcpy(out, row.inherit, row.size);
        return kGravuOk;
    }
    // Limited to the types whose rows have a none pattern, which makes the copy below valid
    // without a null test. Other types pass the word on to their parser.
    if (type >= kGravuTypeEnum && type <= kGravuTypeColor && prv_equals(text, length, "none")) {
        memcpy(out, row.none, row.size);
        return kGravuOk;
    }
    TypeParser parse = s_parsers[type];
    if (!parse) return prv_report(c, kGravuInvalid, row.error, text, length);
    int status = parse(c, text, length, out);
    // May follow a more precise message that the parser has already given, for instance about a
    // missing bracket.
    if (status != kGravuOk && row.error) prv_report(c, status, row.error, text, length);
    return status;
}

// The way back from parse_attribute_value: it resolves the code in the same manner, treats
// attributes with special values first, then writes "undefined", "inherit" or "none" for the
// patterns, and leaves the rest to format_value.
int attribute_value_to_text(svgml *view, int32_t element, GravuAttributeCode code,
                            const void *value, char *buffer, size_t size) {
    if (!value || !buffer) return kGravuInvalid;
    if (element && view && !code_is_descriptor(code) && code_type(code) == 0) {
        uint8_t *record = get_element(view, element, 0);
        if (!record) return kGravuInvalid;
        code = lookup_element_attribute(record, code);
        if (code == 0) return kGravuInvalid;
    }
    uint32_t type = code_type(code);
    if (type >= kGravuTypeCount) return kGravuInvalid;
    switch (code_id(code)) {
    case kAttrAttributeName: {
        uint32_t named = svgml_u32((const uint8_t *)value, 0);
        if (named == 0) return prv_emit(buffer, size, "undefined");
        // Attribute ids start at 1 while the name table is indexed from 0.
        const char *name = attribute_name_by_index(code_id(named) - 1, nullptr);
        return name ? prv_emit(buffer, size, name) : kGravuInvalid;
    }
    case kAttrRepeatCount:
        // Must come before the general path, which would write the mark as the number 32767.
        if (svgml_u16((const uint8_t *)value, 0) == 0x7fff)
            return prv_emit(buffer, size, "indefinite");
        break;
    case kAttrFilter: {
        uint16_t bits = svgml_u16((const uint8_t *)value, 0);
        // The special patterns are compared before the bit test, because they are whole-word marks
        // and not sets of filters.
        if (bits == kSvgmlNone16) return prv_emit(buffer, size, "none");
        if (bits == kSvgmlUnset16) return prv_emit(buffer, size, "undefined");
        // Bits 1 and 4 are the only ones this code can write as names, so a value with any other
        // bit is refused rather than written in part.
        if (bits & ~(uint16_t)5) return kGravuInvalid;
        std::string text;
        for (uint32_t bit : {1u, 4u}) {
            if (!(bits & bit)) continue;
            if (!text.empty()) text += ", ";
            text += filter_name(bit, "");
        }
        return prv_format_into(buffer, size, text);
    }
    default:
        break;
    }
    const SvgmlValueType &row = s_types[type];
    // Handled apart because the value is a pointer: the unset test has to look at the text, not at
    // the stored bytes.
    if (type == kGravuTypeValue) {
        const char *text;
        memcpy(&text, value, sizeof text);
        if (!text || (text[0] == 0 && text[1] == 1)) return prv_emit(buffer, size, "undefined");
        return prv_emit(buffer, size, text);
    }
    // These comparisons come before format_value, which would write a special pattern as an
    // ordinary number.
    if (row.unset && memcmp(value, row.unset, row.size) == 0)
        return prv_emit(buffer, size, "undefined");
    if (row.inherit && memcmp(value, row.inherit, row.size) == 0)
        return prv_emit(buffer, size, "inherit");
    if (row.none && memcmp(value, row.none, row.size) == 0) return prv_emit(buffer, size, "none");
    return format_value(view, type, value, buffer, size);
}

// Each wrapper runs one type parser without an element, so messages have no location. The steps of
// parse_attribute_value are bypassed: there is no size check, so `out` must hold the whole value,
// and "inherit" or "none" work only where the parser handles them itself.
#define PUBLIC_PARSER(name, parser)                                                                \
    int name(svgml *view, const char *text, int length, void *out) {                               \
        if (!text || !out) return kGravuInvalid;                                                   \
        return parser(Context{view, 0}, text, length < 0 ? (int)strlen(text) : length, out);       \
    }
PUBLIC_PARSER(parse_enum_value, prv_enum)
PUBLIC_PARSER(parse_short_value, prv_short)
PUBLIC_PARSER(parse_int_value, prv_int)
PUBLIC_PARSER(parse_event_value, prv_event)
PUBLIC_PARSER(parse_color_value, prv_color)
PUBLIC_PARSER(parse_fixed_value, prv_fixed)
PUBLIC_PARSER(parse_length_value, prv_length)
PUBLIC_PARSER(parse_name_value, prv_name)
PUBLIC_PARSER(parse_duration_value, prv_duration)
PUBLIC_PARSER(parse_event_set_value, prv_event_set)
PUBLIC_PARSER(parse_keycode_value, prv_keycode)
PUBLIC_PARSER(parse_translate_value, prv_translate)
PUBLIC_PARSER(parse_rotate_value, prv_rotate)
PUBLIC_PARSER(parse_scale_value, prv_scale)
PUBLIC_PARSER(parse_transform_value, prv_transform)
PUBLIC_PARSER(parse_easing_value, prv_easing)
PUBLIC_PARSER(parse_shortfixed_value, prv_shortfixed)
PUBLIC_PARSER(parse_trigger_value, prv_trigger)
PUBLIC_PARSER(parse_type_value, prv_type)
#undef PUBLIC_PARSER

int parse_easing(const char *text, int32_t *x1, int32_t *y1, int32_t *x2, int32_t *y2) {
    // Parses with no view, so errors are returned without a message. A null output pointer skips
    // that coordinate, and on failure none of the outputs is written.
    int16_t values[4];
    if (!text) return kGravuInvalid;
    int status = prv_easing(Context{nullptr, 0}, text, (int)strlen(text), values);
    if (status != kGravuOk) return status;
    int32_t *outs[4] = {x1, y1, x2, y2};
    for (int i = 0; i < 4; i++) {
        if (!outs[i]) continue;
        uint16_t raw = (uint16_t)values[i];
        // The 16-bit special patterns are mapped to their 32-bit counterparts, because scaling
        // them would turn them into ordinary numbers. Other values go from 8.8 to 16.16, so 64
        // becomes 16384, which is 0.25 in both.
        if (raw == kSvgmlUnset16)
            *outs[i] = (int32_t)kSvgmlUnset32;
        else if (raw == kSvgmlInherit16)
            *outs[i] = (int32_t)kSvgmlInherit32;
        else
            *outs[i] = (int32_t)values[i] * 256;
    }
    return kGravuOk;
}
