// Colour values of the script API: CSS and system palette names and "#hex" texts, parsed into
// 0xAARRGGBB, and colours written back as "#hex" texts.
#include "js/runtime/ov_jsapi_color_private.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jsapi_util_private.h"
#include "util/ovutil_string.h"

namespace {

// Turns script colour values into 32-bit colours with alpha in the top byte, and writes such
// colours back as text. A value enters through Ov_JsAPI_Color_FromValue: a number is wrapped to 32
// bits and taken as it stands, while a string is copied to a stack buffer and goes on to
// Ov_JsAPI_Color_Parse. The parser tries the two constant name tables first and the hex reader
// last, and the output is written only when one of them succeeds. Ov_JsAPI_Color_ToValue goes the
// other way and knows no names, so its result is a hex text. Nothing here keeps state between
// calls.
struct ColorName {
    const char *name;
    // Alpha is 0xFF in both tables except for transparent and clear, which are 0, and inherit. The
    // value of inherit is an ordinary bit pattern: the text "#000000c0" gives 0xC0000000 as well,
    // so a caller that treats it specially cannot tell the two apart.
    uint32_t argb;
};

// The named colours of CSS (level 4), opaque, and the names for no colour and for inheriting.
const ColorName kCssColors[] = {
    {"aliceblue", 0xFFF0F8FF},
    {"antiquewhite", 0xFFFAEBD7},
    {"aqua", 0xFF00FFFF},
    {"aquamarine", 0xFF7FFFD4},
    {"azure", 0xFFF0FFFF},
    {"beige", 0xFFF5F5DC},
    {"bisque", 0xFFFFE4C4},
    {"black", 0xFF000000},
    {"blanchedalmond", 0xFFFFEBCD},
    {"blue", 0xFF0000FF},
    {"blueviolet", 0xFF8A2BE2},
    {"brown", 0xFFA52A2A},
    {"burlywood", 0xFFDEB887},
    {"cadetblue", 0xFF5F9EA0},
    {"chartreuse", 0xFF7FFF00},
    {"chocolate", 0xFFD2691E},
    {"coral", 0xFFFF7F50},
    {"cornflowerblue", 0xFF6495ED},
    {"cornsilk", 0xFFFFF8DC},
    {"crimson", 0xFFDC143C},
    {"cyan", 0xFF00FFFF},
    {"darkblue", 0xFF00008B},
    {"darkcyan", 0xFF008B8B},
    {"darkgoldenrod", 0xFFB8860B},
    {"darkgray", 0xFFA9A9A9},
    {"darkgreen", 0xFF006400},
    {"darkgrey", 0xFFA9A9A9},
    {"darkkhaki", 0xFFBDB76B},
    {"darkmagenta", 0xFF8B008B},
    {"darkolivegreen", 0xFF556B2F},
    {"darkorange", 0xFFFF8C00},
    {"darkorchid", 0xFF9932CC},
    {"darkred", 0xFF8B0000},
    {"darksalmon", 0xFFE9967A},
    {"darkseagreen", 0xFF8FBC8F},
    {"darkslateblue", 0xFF483D8B},
    {"darkslategray", 0xFF2F4F4F},
    {"darkslategrey", 0xFF2F4F4F},
    {"darkturquoise", 0xFF00CED1},
    {"darkviolet", 0xFF9400D3},
    {"deeppink", 0xFFFF1493},
    {"deepskyblue", 0xFF00BFFF},
    {"dimgray", 0xFF696969},
    {"dimgrey", 0xFF696969},
    {"dodgerblue", 0xFF1E90FF},
    {"firebrick", 0xFFB22222},
    {"floralwhite", 0xFFFFFAF0},
    {"forestgreen", 0xFF228B22},
    {"fuchsia", 0xFFFF00FF},
    {"gainsboro", 0xFFDCDCDC},
    {"ghostwhite", 0xFFF8F8FF},
    {"gold", 0xFFFFD700},
    {"goldenrod", 0xFFDAA520},
    {"gray", 0xFF808080},
    {"green", 0xFF008000},
    {"greenyellow", 0xFFADFF2F},
    {"grey", 0xFF808080},
    {"honeydew", 0xFFF0FFF0},
    {"hotpink", 0xFFFF69B4},
    {"indianred", 0xFFCD5C5C},
    {"indigo", 0xFF4B0082},
    {"ivory", 0xFFFFFFF0},
    {"khaki", 0xFFF0E68C},
    {"lavender", 0xFFE6E6FA},
    {"lavenderblush", 0xFFFFF0F5},
    {"lawngreen", 0xFF7CFC00},
    {"lemonchiffon", 0xFFFFFACD},
    {"lightblue", 0xFFADD8E6},
    {"lightcoral", 0xFFF08080},
    {"lightcyan", 0xFFE0FFFF},
    {"lightgoldenrodyellow", 0xFFFAFAD2},
    {"lightgray", 0xFFD3D3D3},
    {"lightgreen", 0xFF90EE90},
    {"lightgrey", 0xFFD3D3D3},
    {"lightpink", 0xFFFFB6C1},
    {"lightsalmon", 0xFFFFA07A},
    {"lightseagreen", 0xFF20B2AA},
    {"lightskyblue", 0xFF87CEFA},
    {"lightslategray", 0xFF778899},
    {"lightslategrey", 0xFF778899},
    {"lightsteelblue", 0xFFB0C4DE},
    {"lightyellow", 0xFFFFFFE0},
    {"lime", 0xFF00FF00},
    {"limegreen", 0xFF32CD32},
    {"linen", 0xFFFAF0E6},
    {"magenta", 0xFFFF00FF},
    {"maroon", 0xFF800000},
    {"mediumaquamarine", 0xFF66CDAA},
    {"mediumblue", 0xFF0000CD},
    {"mediumorchid", 0xFFBA55D3},
    {"mediumpurple", 0xFF9370DB},
    {"mediumseagreen", 0xFF3CB371},
    {"mediumslateblue", 0xFF7B68EE},
    {"mediumspringgreen", 0xFF00FA9A},
    {"mediumturquoise", 0xFF48D1CC},
    {"mediumvioletred", 0xFFC71585},
    {"midnightblue", 0xFF191970},
    {"mintcream", 0xFFF5FFFA},
    {"mistyrose", 0xFFFFE4E1},
    {"moccasin", 0xFFFFE4B5},
    {"navajowhite", 0xFFFFDEAD},
    {"navy", 0xFF000080},
    {"oldlace", 0xFFFDF5E6},
    {"olive", 0xFF808000},
    {"olivedrab", 0xFF6B8E23},
    {"orange", 0xFFFFA500},
    {"orangered", 0xFFFF4500},
    {"orchid", 0xFFDA70D6},
    {"palegoldenrod", 0xFFEEE8AA},
    {"palegreen", 0xFF98FB98},
    {"paleturquoise", 0xFFAFEEEE},
    {"palevioletred", 0xFFDB7093},
    {"papayawhip", 0xFFFFEFD5},
    {"peachpuff", 0xFFFFDAB9},
    {"peru", 0xFFCD853F},
    {"pink", 0xFFFFC0CB},
    {"plum", 0xFFDDA0DD},
    {"powderblue", 0xFFB0E0E6},
    {"purple", 0xFF800080},
    {"rebeccapurple", 0xFF663399},
    {"red", 0xFFFF0000},
    {"rosybrown", 0xFFBC8F8F},
    {"royalblue", 0xFF4169E1},
    {"saddlebrown", 0xFF8B4513},
    {"salmon", 0xFFFA8072},
    {"sandybrown", 0xFFF4A460},
    {"seagreen", 0xFF2E8B57},
    {"seashell", 0xFFFFF5EE},
    {"sienna", 0xFFA0522D},
    {"silver", 0xFFC0C0C0},
    {"skyblue", 0xFF87CEEB},
    {"slateblue", 0xFF6A5ACD},
    {"slategray", 0xFF708090},
    {"slategrey", 0xFF708090},
    {"snow", 0xFFFFFAFA},
    {"springgreen", 0xFF00FF7F},
    {"steelblue", 0xFF4682B4},
    {"tan", 0xFFD2B48C},
    {"teal", 0xFF008080},
    {"thistle", 0xFFD8BFD8},
    {"tomato", 0xFFFF6347},
    {"turquoise", 0xFF40E0D0},
    {"violet", 0xFFEE82EE},
    {"wheat", 0xFFF5DEB3},
    {"white", 0xFFFFFFFF},
    {"whitesmoke", 0xFFF5F5F5},
    {"yellow", 0xFFFFFF00},
    {"yellowgreen", 0xFF9ACD32},
    {"transparent", 0x00000000},
    {"clear", 0x00000000},
    {"inherit", 0xC0000000},
};

// The system palette: the device accent colours and the system's own, opaque.
const ColorName kPaletteColors[] = {
    {"device-blue", 0xFF61C2F2},
    {"device-blue-sec", 0xFF134080},
    {"device-green", 0xFF6CD99A},
    {"device-green-sec", 0xFF00664D},
    {"device-orange", 0xFFFFA666},
    {"device-orange-sec", 0xFF661A0A},
    {"device-pink", 0xFFFF78B7},
    {"device-pink-sec", 0xFF660000},
    {"device-purple", 0xFFC585F2},
    {"device-purple-sec", 0xFF3F388C},
    {"device-red", 0xFFFF5967},
    {"device-red-sec", 0xFF59002D},
    {"device-teal", 0xFF41D9CC},
    {"device-teal-sec", 0xFF004A80},
    {"device-white", 0xFFFFFFFF},
    {"device-white-sec", 0xFF505050},
    {"device-yellow", 0xFFFFE873},
    {"device-yellow-sec", 0xFF803B19},
    {"ov-aqua", 0xFF3BF7DE},
    {"ov-black", 0xFF000000},
    {"ov-blue", 0xFF3182DE},
    {"ov-cerulean", 0xFF8080FF},
    {"ov-cyan", 0xFF14D3F5},
    {"ov-dark-gray", 0xFF505050},
    {"ov-extra-dark-gray", 0xFF303030},
    {"ov-gray", 0xFF808080},
    {"ov-green", 0xFF00A629},
    {"ov-green-press", 0xFF134022},
    {"ov-indigo", 0xFF5B4CFF},
    {"ov-lavender", 0xFFBCD8F8},
    {"ov-light-gray", 0xFFA0A0A0},
    {"ov-lime", 0xFFB8FC68},
    {"ov-magenta", 0xFFF80070},
    {"ov-medium-gray", 0xFF808080},
    {"ov-mint", 0xFF5BE37D},
    {"ov-orange", 0xFFFC6B3A},
    {"ov-peach", 0xFFFFCC33},
    {"ov-pink", 0xFFF83478},
    {"ov-plum", 0xFFA51E7C},
    {"ov-purple", 0xFFBD4EFC},
    {"ov-red", 0xFFF83C40},
    {"ov-slate", 0xFF7090B5},
    {"ov-slate-press", 0xFF1B2C40},
    {"ov-violet", 0xFFD828B8},
    {"ov-white", 0xFFFFFFFF},
    {"ov-yellow", 0xFFE4FA3C},
    {"ov-yellow-press", 0xFF394003},
};

// A string value's text is read up to this many bytes: no colour text is longer.
constexpr uint32_t kColorTextMax = 49;

// A number's bits as an unsigned 32-bit integer, as the script's own conversion gives them.
uint32_t prv_to_uint32(double d) {
    // NaN and the infinities become 0, as in ECMAScript. They must leave here, because fmod would
    // turn an infinity into NaN, and casting NaN to an integer is undefined in C++.
    if (!std::isfinite(d)) return 0;
    // The fraction is dropped first, then the value is reduced modulo 2 to the power 32. fmod
    // keeps the sign of its first operand, so the result can still be negative here.
    double wrapped = std::fmod(std::trunc(d), 4294967296.0);
    // Moves a negative remainder into the unsigned range, which the cast below needs. For example,
    // -1 stays -1 after fmod and becomes 4294967295, that is 0xFFFFFFFF, opaque white.
    if (wrapped < 0) wrapped += 4294967296.0;
    return (uint32_t)wrapped;
}

// Scans the table from the start and stops at the first match. The row count is deduced from the
// array type, so the tables need no end marker, but a plain pointer cannot be passed. On a miss
// the output keeps its old value, which lets the caller try the next table.
template <size_t N> bool prv_lookup(const ColorName (&table)[N], const char *text, uint32_t *out) {
    for (const ColorName &row : table) {
        // The comparison is exact, and the table names are in lower case, so "Red" is not found.
        if (strcmp(row.name, text) != 0) continue;
        *out = row.argb;
        return true;
    }
    return false;
}

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa"; a colour whose alpha is 0 is 0 as a whole.
bool prv_parse_hex(const char *text, uint32_t *out) {
    size_t length = strlen(text);
    // The lengths include the "#". An empty text fails on its first character, which is then the
    // terminator.
    if (text[0] != '#' || (length != 4 && length != 5 && length != 7 && length != 9)) return false;
    // Red, green, blue, alpha, in the order of the text. Alpha starts at 0xFF, so a text without
    // alpha digits is opaque.
    uint32_t channels[4] = {0, 0, 0, 0xFF};
    // In the short forms one digit stands for both halves of a channel: "#f80" has count 3, gives
    // 0xFF, 0x88 and 0x00, and ends as 0xFFFF8800. In the long forms each channel takes two
    // digits: "#ff880080" has count 4 and ends as 0x80FF8800.
    bool doubled = length <= 5;
    size_t count = doubled ? length - 1 : (length - 1) / 2;
    for (size_t i = 0; i < count; i++) {
        int high = OvUtil_String_HexDigitValue(text[1 + (doubled ? i : 2 * i)]);
        int low = doubled ? high : OvUtil_String_HexDigitValue(text[2 + 2 * i]);
        // A negative digit value marks a character that is no hex digit. The test has to come
        // before the shift, and the output is still untouched at this point.
        if (high < 0 || low < 0) return false;
        channels[i] = (uint32_t)(high << 4 | low);
    }
    uint32_t alpha = channels[3];
    *out = alpha == 0 ? 0 : alpha << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
    return true;
}

} // namespace

// No name in the CSS table has a hyphen and each palette name has one, so the order of the two
// lookups does not change a result. A new name that breaks this would be hidden by the CSS table.
bool Ov_JsAPI_Color_Parse(const char *text, uint32_t *out) {
    if (text == nullptr || out == nullptr) return false;
    if (prv_lookup(kCssColors, text, out) || prv_lookup(kPaletteColors, text, out)) return true;
    return prv_parse_hex(text, out);
}

// A number skips the parser and with it the rule that zero alpha clears the colour: the number
// 0x00FF0000 stays as it is, while the text "#ff000000" gives 0. NaN counts as a number and
// succeeds with 0.
bool Ov_JsAPI_Color_FromValue(quoll_value_t value, uint32_t *out) {
    if (quoll_value_is_number(value)) {
        *out = prv_to_uint32(quoll_get_number_value(value));
        return true;
    }
    // The size is checked before copying, so a longer string is refused as a whole and not cut
    // down to something that might match.
    if (!quoll_value_is_string(value) || quoll_get_utf8_string_size(value) > kColorTextMax)
        return false;
    // One byte more than the copy limit, so the terminator written at text[length] fits even for a
    // text of 49 bytes.
    char text[kColorTextMax + 1] = {};
    uint32_t length = quoll_string_to_utf8_char_buffer(value, (uint8_t *)text, kColorTextMax);
    text[length] = 0;
    return Ov_JsAPI_Color_Parse(text, out);
}

quoll_value_t Ov_JsAPI_Color_ToValue(uint32_t argb) {
    // The longest result, "#RRGGBBAA", needs 9 characters and a terminator.
    char text[16];
    uint32_t alpha = argb >> 24;
    // Alpha moves from the top byte to the end of the text: 0x80FF8800 becomes "#FF880080", while
    // 0xFF61C2F2 becomes "#61C2F2". Zero padding keeps the digit count fixed, so 0 is written as
    // "#00000000".
    if (alpha == 0xFF)
        snprintf(text, sizeof text, "#%06X", (unsigned)(argb & 0xFFFFFF));
    else
        snprintf(text, sizeof text, "#%06X%02X", (unsigned)(argb & 0xFFFFFF), (unsigned)alpha);
    return Ov_JsAPI_String(text);
}
