// Style rules: selectors compiled into 16-bit words inside `style` records, declarations kept
// at the record's end, matching right to left through the parents, and the application of the
// matching rules to unset attributes only. Also the effective text style of an element.
#include "toolkit/svgml/apply_styles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/i18n/next_line_length_private.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Builds a rule in steps: parse_selector writes the selector words, add_style_declaration opens a
// slot, and set_style_declaration_value fills the slot opened last. apply_styles then walks the
// rule lists of the view and of eligible views below it, ranks the matches and sets their
// declarations strongest first, so that a weaker one finds the attribute already taken. The
// builders share one record that can move when it grows, which is why they fetch it again after a
// step that may resize it. The text getters read inherited style through the parents and feed
// get_text_metrics and get_text_layout.
constexpr uint32_t kStyleSlack = 128;
// Bounds the matches collected for one element; when one more turns up, apply_styles reports it
// and works with those it already has.
constexpr int kMaxMatches = 10;
// A simple word keeps the start of its name in the low 8 bits, so a name must begin within the
// first 256 characters of the trimmed selector.
constexpr uint32_t kMaxSimpleStart = 255;
// The length of a name has 7 bits, because bit 15 of the word tells a class from an id.
constexpr uint32_t kMaxSimpleName = 127;
// Both combinator bits lie above the 8-bit count and below the row, which starts at bit 10, so one
// word can hold all three.
constexpr uint16_t kCombinatorChild = 0x100;
constexpr uint16_t kCombinatorDescendant = 0x200;

uint32_t prv_round8(uint32_t value) {
    return (value + 7) & ~7u;
}

uint32_t prv_words(const uint8_t *s) {
    return svgml_u16(s, kStyleWordBytes);
}
uint32_t prv_strings(const uint8_t *s) {
    return svgml_u16(s, kStyleStringBytes);
}
uint32_t prv_slots(const uint8_t *s) {
    return svgml_u8(s, kStyleDeclarations);
}
// Bytes in use: header, words, strings and slots. The gap between the strings and the slots is not
// counted, so this is also the smallest size the record can shrink to.
uint32_t prv_used(const uint8_t *s) {
    return kStyleArea + prv_words(s) + prv_strings(s) + 8 * prv_slots(s);
}
// Slots grow downwards from the record's end: slot 0 is the last 8 bytes, slot 1 the 8 before it.
// An address therefore depends on the record's current size and is stale after a resize.
uint8_t *prv_slot(uint8_t *s, uint32_t index) {
    return s + element_record_size(s) - 8 * (index + 1);
}
const uint8_t *prv_slot(const uint8_t *s, uint32_t index) {
    return s + element_record_size(s) - 8 * (index + 1);
}
// A text of the string area; null for a position outside it (a slot that never got a value).
const char *prv_string(const uint8_t *s, uint32_t position) {
    if (position >= prv_strings(s)) return nullptr;
    return (const char *)s + kStyleArea + prv_words(s) + position;
}

bool prv_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Answers 0 for a record outside the named group, since only that group is read as having an id at
// kPosId.
uint16_t prv_element_name(const uint8_t *record) {
    return (element_code(record) & kGroupBitNamed) ? svgml_u16(record, kPosId) : 0;
}

// Resizes a style record, keeping its declaration slots at the end.
int prv_resize(svgml *view, int32_t style, uint32_t new_size) {
    uint8_t *s = get_element(view, style, kElemStyle);
    if (!s) return kGravuInvalid;
    uint32_t old_size = element_record_size(s);
    if (new_size == old_size) return kGravuOk;
    uint32_t slot_bytes = 8 * prv_slots(s);
    // The slots are saved first because their place is tied to the old end; after the resize they
    // would no longer be where prv_slot looks for them.
    std::vector<uint8_t> slots(s + old_size - slot_bytes, s + old_size);
    if (resize_element_at(view, style, new_size) != kGravuOk) return kGravuInvalid;
    s = get_element(view, style, kElemStyle);
    // Everything behind the strings is cleared before the slots go back, so no old slot bytes stay
    // in the gap. This needs a new size of at least prv_used; prv_room only grows and
    // size_style_record rounds the used size up.
    uint32_t free_from = kStyleArea + prv_words(s) + prv_strings(s);
    memset(s + free_from, 0, new_size - free_from);
    if (slot_bytes) memcpy(s + new_size - slot_bytes, slots.data(), slot_bytes);
    return kGravuOk;
}

// Makes sure that extra bytes fit into the gap. Success may mean that the record was resized, so
// pointers taken before the call must be fetched again.
int prv_room(svgml *view, int32_t style, uint32_t extra) {
    uint8_t *s = get_element(view, style, kElemStyle);
    if (!s) return kGravuInvalid;
    uint32_t needed = prv_used(s) + extra;
    if (needed <= element_record_size(s)) return kGravuOk;
    // The slack spares a resize for each small addition: with 130 bytes needed in a 128-byte
    // record the new size is 136 + 128 = 264.
    uint32_t size = prv_round8(needed) + kStyleSlack;
    if (size > kSvgmlMaxRecord) return kGravuInvalid;
    return prv_resize(view, style, size);
}

// Appends a zero-terminated text to the string area: its position, or -1.
int32_t prv_add_string(svgml *view, int32_t style, const char *text, size_t length) {
    if (prv_room(view, style, (uint32_t)length + 1) != kGravuOk) return -1;
    uint8_t *s = get_element(view, style, kElemStyle);
    // The position counts from the start of the string area, not of the record, so positions kept
    // in slots stay valid when prv_set_words shifts the area.
    uint32_t position = prv_strings(s);
    uint8_t *at = s + kStyleArea + prv_words(s) + position;
    memcpy(at, text, length);
    at[length] = 0;
    svgml_set_u16(s, kStyleStringBytes, (uint16_t)(position + length + 1));
    return (int32_t)position;
}

// Replaces the selector words, moving the string area behind them.
int prv_set_words(svgml *view, int32_t style, const std::vector<uint16_t> &words) {
    uint8_t *s = get_element(view, style, kElemStyle);
    uint32_t old_bytes = prv_words(s), new_bytes = (uint32_t)words.size() * 2;
    // Only growth needs room. It has to be secured before the strings move up, or they could run
    // into the slots.
    if (new_bytes > old_bytes && prv_room(view, style, new_bytes - old_bytes) != kGravuOk)
        return kGravuInvalid;
    s = get_element(view, style, kElemStyle);
    uint32_t strings = prv_strings(s);
    // The strings move before the words are written, since longer words would overwrite them. With
    // 4 old bytes, 8 new ones and 10 bytes of strings, offsets 4 to 13 of the area go to 8 to 17;
    // the ranges overlap, hence memmove.
    memmove(s + kStyleArea + new_bytes, s + kStyleArea + old_bytes, strings);
    if (new_bytes < old_bytes)
        memset(s + kStyleArea + new_bytes + strings, 0, old_bytes - new_bytes);
    for (size_t i = 0; i < words.size(); i++)
        svgml_set_u16(s, kStyleArea + (uint32_t)i * 2, words[i]);
    svgml_set_u16(s, kStyleWordBytes, (uint16_t)new_bytes);
    return kGravuOk;
}

// One element test of a selector, such as "text.a#b": the simple words it covers, the row its
// element must have, and how it relates to the compound on its left.
struct Compound {
    uint32_t first; // index of its first simple word
    uint32_t count;
    // 0 for the leftmost compound, otherwise the child or descendant bit that joins it to the
    // compound before it.
    uint32_t combinator;
    // Element row to compare with the element code; 0 accepts every element.
    uint32_t row;
};

// Decodes the words back into compounds, left to right.
bool prv_compounds(const uint8_t *s, std::vector<Compound> &out) {
    // Decoding runs from the end because a compound's closing word, which holds the count, comes
    // after its simple words. For ".a.b" the words are 0x8101, 0x8103 and 0x0002: the last one
    // says that the two before it belong to it.
    int32_t n = (int32_t)prv_words(s) / 2;
    std::vector<Compound> reversed;
    for (int32_t at = n - 1; at >= 0;) {
        uint16_t word = svgml_u16(s, kStyleArea + (uint32_t)at * 2);
        uint32_t count = word & 0xff;
        // A count reaching before the first word means the words are not well formed; the rule
        // then matches nothing.
        if ((int32_t)count > at) return false;
        reversed.push_back(
            {(uint32_t)(at - (int32_t)count), count, word & 0x300u, (uint32_t)word >> 10});
        at -= (int32_t)count + 1;
    }
    out.assign(reversed.rbegin(), reversed.rend());
    // A rule without words, as a failed parse_selector leaves it, answers false here and so
    // matches nothing. Callers may rely on at least one compound after true.
    return !out.empty();
}

// Looks for the name as a whole word in a list separated by spaces: "btn" is found in "big btn"
// but not in "btn-big". The name is not zero-terminated, so its length is compared first.
bool prv_has_class(const char *classes, const char *name, size_t length) {
    for (const char *p = classes; *p;) {
        while (*p == ' ') p++;
        const char *end = p;
        while (*end && *end != ' ') end++;
        if ((size_t)(end - p) == length && memcmp(p, name, length) == 0) return true;
        p = end;
    }
    return false;
}

bool prv_compound_matches(svgml *style_view, const uint8_t *s, const char *selector,
                          const Compound &c, svgml *view, const uint8_t *record) {
    if (c.row != 0 && c.row != (element_code(record) & kElemRowMask)) return false;
    bool named = (element_code(record) & kGroupBitNamed) != 0;
    // A record outside the named group counts as having an empty id and no classes; it can still
    // match a compound that tests only the element or is "*".
    const char *id = named ? get_name_string(view, svgml_u16(record, kPosId)) : "";
    const char *classes = named ? get_name_string(view, svgml_u16(record, kPosClass)) : "";
    (void)style_view;
    for (uint32_t i = 0; i < c.count; i++) {
        uint16_t word = svgml_u16(s, kStyleArea + (c.first + i) * 2);
        size_t position = word & 0xff, length = word >> 8 & 0x7f;
        // The words hold only offsets into the selector text, so they are checked against its
        // length before the text is read.
        if (position + length > strlen(selector)) return false;
        const char *name = selector + position;
        if (word & 0x8000) {
            // All simple words of a compound must hold; the first that fails settles it.
            if (!prv_has_class(classes, name, length)) return false;
        } else if (strlen(id) != length || memcmp(id, name, length) != 0) {
            return false;
        }
    }
    return true;
}

// Starts with the rightmost compound at the element itself and climbs. For ".a .b" an element of
// class b satisfies compound 1, then its ancestors are tried until one has class a.
bool prv_rule_matches(svgml *style_view, const uint8_t *s, svgml *view, int32_t element) {
    std::vector<Compound> compounds;
    if (!prv_compounds(s, compounds)) return false;
    const char *selector = get_name_string(style_view, svgml_u16(s, kStyleSelector));
    int32_t index = (int32_t)compounds.size() - 1;
    int32_t at = element;
    uint32_t led_by = 0; // the combinator that led to the current compound
    while (at != kSvgmlNone) {
        uint8_t *record = get_element(view, at, 0);
        if (!record) return false;
        if (prv_compound_matches(style_view, s, selector, compounds[(size_t)index], view, record)) {
            if (index == 0) return true;
            // The combinator is stored with the right-hand compound, so it is the one just matched
            // that tells how far up its left neighbour may be.
            led_by = compounds[(size_t)index].combinator;
            index--;
            at = element_parent(record);
            continue;
        }
        // Only a descendant combinator lets the walk pass over an element that does not match.
        // After a child combinator the direct parent must match, and while led_by is still 0 the
        // element itself must.
        if (led_by != kCombinatorDescendant) return false;
        at = element_parent(record);
    }
    return false;
}

struct Match {
    // Sort key: specificity above, order of discovery below; the larger key is applied first.
    uint64_t key;
    svgml *view;
    int32_t style;
};

// Sets one declaration of a rule on the element: 0, 1 when the rest of the rule is to be
// skipped.
int prv_apply_declaration(svgml *view, int32_t element, svgml *style_view, const uint8_t *s,
                          uint32_t index) {
    const uint8_t *slot = prv_slot(s, index);
    uint32_t code = svgml_u32(slot, 0), value = svgml_u32(slot, 4);
    GravuAttributeCode descriptor;
    const char *name;
    bool named = (code & kStyleNamedSlot) != 0;
    if (named) {
        // A named slot holds the position of the attribute's name instead of a table code; the
        // name is looked up against the element's own attributes.
        name = prv_string(s, code & ~kStyleNamedSlot);
        if (!name) return 0;
        descriptor = lookup_attribute_for_element(view, element, name);
    } else {
        name = attribute_name_by_index(code_id(code) - 1, "");
        uint8_t *record = get_element(view, element, 0);
        descriptor = record ? lookup_element_attribute(record, code) : 0;
    }
    // Only an unset attribute is touched. This keeps values given on the element itself and makes
    // the first rule applied win over later ones.
    if (!descriptor || attribute_is_unset(view, element, descriptor) != 1) return 0;
    uint32_t type = code_type(descriptor);
    // The same type test stands in set_style_declaration_value and get_style_declaration. The
    // three must agree, because it decides whether the value is a string position or the value's
    // own bits. A named slot is text since its type is not known when the rule is built.
    bool as_text =
        named || type == 0 || type == 9 || type == 11 || (type >= 13 && type <= 17) || type == 19;
    int status;
    if (as_text) {
        const char *text = prv_string(s, value);
        if (!text) return 0;
        status = set_attribute_text(view, element, descriptor, text, (int)strlen(text));
    } else {
        // Name references are numbers of the view that owns them, so one from another view is
        // added to this view by its text. Zero and values from 0xff00 up are passed on unchanged.
        if ((type == kGravuTypeName || type == kGravuTypeType) && style_view != view &&
            value != 0 && value < 0xff00) {
            uint16_t reference = add_name(view, get_name_string(style_view, value));
            // When the name cannot be added, the rest of this rule is given up; apply_styles goes
            // on with the next rule.
            if (reference == 0) return 1;
            value = reference;
        }
        uint8_t buffer[8] = {};
        memcpy(buffer, &value, 4);
        status = set_attribute(view, element, descriptor, buffer);
    }
    // Fetched again, because setting the attribute may have moved the record.
    uint8_t *record = get_element(view, element, 0);
    if (status != kGravuOk) {
        // A declaration that cannot be set is reported and skipped, and the rule's other
        // declarations still get their turn.
        report_attribute_error(view, record ? prv_element_name(record) : 0, status,
                               "Failed to set styled attribute", name, -1);
        return 0;
    }
    // Marked only after success, so that a failed declaration leaves the attribute unmarked.
    mark_attribute_styled(view, element, descriptor);
    return 0;
}

} // namespace

const char *style_selector_text(svgml *view, const uint8_t *style) {
    return get_name_string(view, svgml_u16(style, kStyleSelector));
}

// With extra bytes it makes room for them; with 0 it trims the record to its used size, rounded up
// to 8, which drops the slack. Any failure becomes kGravuInvalid.
int size_style_record(svgml *view, int32_t style, uint32_t extra) {
    uint8_t *s = get_element(view, style, kElemStyle);
    if (!s) return kGravuInvalid;
    if (extra) return prv_room(view, style, extra) == kGravuOk ? kGravuOk : kGravuInvalid;
    return prv_resize(view, style, prv_round8(prv_used(s))) == kGravuOk ? kGravuOk : kGravuInvalid;
}

// Compiles the selector into words and sums its specificity. The old words are dropped before
// parsing starts, so on a syntax error the rule matches nothing instead of keeping its former
// selector. A negative length means zero-terminated text.
int parse_selector(svgml *view, int32_t style, const char *text, int length) {
    uint8_t *s = get_element(view, style, kElemStyle);
    if (!s || !text) return kGravuInvalid;
    uint16_t element_name = prv_element_name(s);
    if (length < 0) length = (int)strlen(text);
    while (length > 0 && value_is_space(text[0])) {
        text++;
        length--;
    }
    while (length > 0 && value_is_space(text[length - 1])) length--;
    std::vector<uint16_t> none;
    if (length == 0) {
        prv_set_words(view, style, none);
        return kGravuInvalid;
    }
    std::string selector(text, (size_t)length);
    // The trimmed text is stored as a name, and the words' offsets count from its first character.
    // Trimming must therefore come first, or every offset would be shifted.
    uint16_t reference = add_name(view, selector.c_str());
    s = get_element(view, style, kElemStyle);
    svgml_set_u16(s, kStyleSelector, reference);
    svgml_set_u16(s, kStyleSpecificity, 0);
    prv_set_words(view, style, none);

    // Clears the words, reports the message with the selector and yields the status to return.
    auto fail = [&](const char *message) {
        prv_set_words(view, style, none);
        return report_attribute_error(view, element_name, kGravuInvalid, message, selector.c_str(),
                                      -1);
    };
    std::vector<uint16_t> words;
    uint32_t specificity = 0, combinator = 0;
    int at = 0;
    while (true) {
        uint32_t simple = 0, row = 0;
        bool any = false;
        while (at < length && !value_is_space(text[at]) && text[at] != '>' && text[at] != '+') {
            char c = text[at];
            if (c == '#' || c == '.') {
                int start = ++at;
                while (at < length && prv_name_char(text[at])) at++;
                if (at == start) return fail("Empty simple selector");
                if ((uint32_t)start > kMaxSimpleStart || (uint32_t)(at - start) > kMaxSimpleName)
                    return fail("Length of style selector or simple selector exceeds supported "
                                "maximum");
                // Packs start, length and the class bit. In "text > .a" the name "a" starts at 8
                // with length 1, which gives 0x8108.
                words.push_back((uint16_t)((uint32_t)start | (uint32_t)(at - start) << 8 |
                                           (c == '.' ? 0x8000u : 0u)));
                simple++;
                // Weights add up over the whole selector: an id counts 1000, a class 10, an
                // element or "*" 1. So "text#b.a" has 1 + 1000 + 10 = 1011.
                specificity += c == '#' ? 1000 : 10;
                any = true;
            } else if (c == '*' || prv_name_char(c)) {
                if (c == '*') at++;
                int start = at;
                while (at < length && prv_name_char(text[at])) at++;
                // A bare "*" leaves the row at 0 and accepts every element; a name directly after
                // it still selects that element.
                if (at > start) {
                    GravuElementCode code = lookup_element_name(text + start, at - start);
                    if (code == kSvgmlUnset32) return fail("Unknown element");
                    row = code & kElemRowMask;
                }
                specificity += 1;
                any = true;
            } else {
                return fail("Selector has illegal character");
            }
        }
        // Reached when a compound has no content, for example when the selector begins with ">".
        if (!any) return fail("Selector has illegal character");
        // Closes the compound with its count, the combinator on its left and its row. For "text >
        // .a" the second closing word is 1 | 0x100 = 0x0101.
        words.push_back((uint16_t)(simple | combinator | row << 10));
        if (at >= length) break;
        int children = 0;
        // Takes the whole run between two compounds: spaces alone mean descendant, a single ">"
        // among them means child, and a second ">" or any "+" is refused.
        while (at < length && (value_is_space(text[at]) || text[at] == '>' || text[at] == '+')) {
            if (text[at] == '+') return fail("Unsupported selector combinator");
            if (text[at] == '>' && ++children > 1)
                return fail("Multiple combinators between selectors");
            at++;
        }
        // Trailing spaces were trimmed, so the end can be reached here only after a dangling ">".
        if (at >= length) return fail("Missing simple selector after combinator");
        combinator = children ? kCombinatorChild : kCombinatorDescendant;
    }
    if (prv_set_words(view, style, words) != kGravuOk) return fail("Too big string");
    s = get_element(view, style, kElemStyle);
    svgml_set_u16(s, kStyleSpecificity, (uint16_t)specificity);
    return kGravuOk;
}

// Opens a slot without a value; set_style_declaration_value has to follow before another
// declaration is added, because it fills only the last slot.
int add_style_declaration(svgml *view, int32_t style, const char *name) {
    GravuAttributeCode table = lookup_attribute_code(name, -1) & 0x1fff;
    uint32_t code = table;
    // A name that has no table code is kept as text in the string area, and the slot stores its
    // position with the named bit set.
    if (table == 0) {
        int32_t position = prv_add_string(view, style, name, strlen(name));
        if (position < 0) return kGravuInvalid;
        code = kStyleNamedSlot | (uint32_t)position;
    }
    // The room for the slot is asked for after the name was added, since the name takes from the
    // same gap.
    if (prv_room(view, style, 8) != kGravuOk) return kGravuInvalid;
    uint8_t *s = get_element(view, style, kElemStyle);
    uint32_t index = prv_slots(s);
    uint8_t *slot = prv_slot(s, index);
    svgml_set_u32(slot, 0, code);
    svgml_set_u32(slot, 4, kSvgmlUnset32);
    // The count is raised last, when the slot's code and value are already written.
    svgml_set_u8(s, kStyleDeclarations, (uint8_t)(index + 1));
    return kGravuOk;
}

int set_style_declaration_value(svgml *view, int32_t style, const char *text, int length) {
    uint8_t *s = get_element(view, style, kElemStyle);
    if (!s || prv_slots(s) == 0) return kGravuInvalid;
    if (length < 0) length = (int)strlen(text);
    // The slot last opened by add_style_declaration; earlier slots are not reachable here.
    uint32_t index = prv_slots(s) - 1;
    uint32_t code = svgml_u32(prv_slot(s, index), 0);
    uint32_t type = code_type(code);
    bool as_text = (code & kStyleNamedSlot) || type == 0 || type == 9 || type == 11 ||
                   (type >= 13 && type <= 17) || type == 19;
    uint32_t value;
    if (as_text) {
        int32_t position = prv_add_string(view, style, text, (size_t)length);
        if (position < 0) {
            // A rule that has no room for the text keeps no declaration without a value.
            s = get_element(view, style, kElemStyle);
            svgml_set_u8(s, kStyleDeclarations, (uint8_t)index);
            return kGravuInvalid;
        }
        value = (uint32_t)position;
    } else {
        uint8_t buffer[kSvgmlValueBufferSize] = {};
        std::string copy(text, (size_t)length);
        int status =
            parse_attribute_value(view, 0, code, copy.c_str(), length, buffer, sizeof buffer);
        if (status != kGravuOk) {
            // A value that does not parse leaves no declaration behind.
            s = get_element(view, style, kElemStyle);
            svgml_set_u8(s, kStyleDeclarations, (uint8_t)index);
            return status;
        }
        value = 0;
        // Copies at most 4 bytes, the size of a slot's value. For a 2-byte type the other two stay
        // 0 from the line above.
        memcpy(&value, buffer, value_type_size(type) < 4 ? value_type_size(type) : 4);
    }
    // Fetched again, because adding the text may have resized the record, and with it moved the
    // slot.
    s = get_element(view, style, kElemStyle);
    svgml_set_u32(prv_slot(s, index), 4, value);
    return kGravuOk;
}

// Every out pointer may be null. The text, and the name of a named slot, point into the record
// itself, so they last only until it is changed or moved. A text slot that never got its value
// answers kGravuInvalid.
int get_style_declaration(const uint8_t *style, int index, const char **out_name,
                          uint32_t *out_type, uint32_t *out_value, const char **out_text) {
    if (!style || index < 0 || (uint32_t)index >= prv_slots(style)) return kGravuInvalid;
    const uint8_t *slot = prv_slot(style, (uint32_t)index);
    uint32_t code = svgml_u32(slot, 0), value = svgml_u32(slot, 4);
    uint32_t type = code_type(code);
    bool named = (code & kStyleNamedSlot) != 0;
    bool as_text =
        named || type == 0 || type == 9 || type == 11 || (type >= 13 && type <= 17) || type == 19;
    const char *name = named ? prv_string(style, code & ~kStyleNamedSlot)
                             : attribute_name_by_index(code_id(code) - 1, "");
    const char *text = as_text ? prv_string(style, value) : nullptr;
    if (!name || (as_text && !text)) return kGravuInvalid;
    if (out_name) *out_name = name;
    // All types kept as text are reported as kGravuTypeValue, whatever their own type is.
    if (out_type) *out_type = as_text ? (uint32_t)kGravuTypeValue : type;
    if (out_value) *out_value = value;
    if (out_text) *out_text = text;
    return kGravuOk;
}

// Takes a handle rather than an offset because setting attributes can move the element; its offset
// is asked for again before each declaration.
int apply_styles(svgml *view, GravuHandle handle) {
    int32_t element;
    uint8_t *record = get_handle_element(view, handle, &element);
    if (!record) return svgml_fail(kGravuInvalid);
    // The pending request is cleared before the work starts, so it is also gone when the call ends
    // early.
    if (element_apply_style(record) != kApplyNotGiven)
        svgml_set_u32(record, kPosKind, element_kind(record) & ~kKindApplyStyleMask);
    std::vector<Match> matches;
    bool overflow = false;
    uint16_t element_name = prv_element_name(record);
    for (svgml *v = view; v && !overflow; v = v->below) {
        // The view itself always takes part; a view below it contributes its rules only if it was
        // opened with kOpenDefinitions.
        if (v != view && !(v->open_flags & kOpenDefinitions)) continue;
        // Follows the document's chain of style records and stops at an offset outside the view's
        // own range or at a record that is not a style.
        for (int32_t at = v->doc->style_head; at != kSvgmlNone && at >= v->first && at < v->end;) {
            uint8_t *s = get_element_address(v, at);
            if (!s || element_code(s) != kElemStyle) break;
            if (prv_rule_matches(v, s, view, element)) {
                if (matches.size() == kMaxMatches) {
                    report_attribute_error(view, element_name, kGravuInvalid,
                                           "Too many matching styles", nullptr, -1);
                    for (const Match &m : matches) {
                        uint8_t *ms = get_element_address(m.view, m.style);
                        report_attribute_error(view, element_name, kGravuInvalid,
                                               "Info: matched style with selector",
                                               ms ? style_selector_text(m.view, ms) : "", -1);
                    }
                    // Ends the search through all views, but the ten matches already found are
                    // still sorted and applied.
                    overflow = true;
                    break;
                }
                // Puts earlier matches first within one specificity: for 20, the second match gets
                // 20 * 65536 + 65534 and the third 20 * 65536 + 65533. At most ten matches keep
                // the lower part from running into the specificity.
                uint64_t key =
                    (uint64_t)svgml_u16(s, kStyleSpecificity) * 65536 + (65535 - matches.size());
                matches.push_back({key, v, at});
            }
            at = svgml_i32(s, kStyleNext);
        }
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match &a, const Match &b) { return a.key > b.key; });
    for (const Match &m : matches) {
        uint8_t *s = get_element_address(m.view, m.style);
        if (!s) continue;
        // The style record may move while attributes of this view are set: work on a copy.
        std::vector<uint8_t> copy(s, s + element_record_size(s));
        // Goes from the last declaration to the first. As only unset attributes are set, a later
        // duplicate within a rule wins over an earlier one.
        for (int32_t i = (int32_t)prv_slots(copy.data()) - 1; i >= 0; i--) {
            // Setting an attribute can make the element disappear; the work then stops, and what
            // was applied before stays.
            if (get_handle_element_offset(view, handle) == kSvgmlNone) return kGravuInvalid;
            element = get_handle_element_offset(view, handle);
            if (prv_apply_declaration(view, element, m.view, copy.data(), (uint32_t)i)) break;
        }
    }
    return kGravuOk;
}

namespace {

// Walks from an element up through the elements that carry a text style while the field is
// unset or inherit; the value found, or the last marker seen.
uint8_t *prv_text_style_record(svgml *view, int32_t element) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return nullptr;
    // Null when the element itself carries no text style, even if its parents do; the getters turn
    // this into kGravuInvalid or a null family.
    return (element_code(record) & kGroupBitTextStyle) ? record : nullptr;
}

// Both markers send the walk on to the parent, and parents without text style are passed over. If
// nothing is found, the marker of the topmost text style element decides: inherit can be handed
// back as it is, otherwise the result is top_unset.
int32_t prv_inherited16(svgml *view, int32_t element, uint32_t position, int32_t top_unset,
                        bool keep_inherit) {
    uint8_t *record = prv_text_style_record(view, element);
    if (!record) return kGravuInvalid;
    uint16_t value = kSvgmlUnset16;
    while (record) {
        if (element_code(record) & kGroupBitTextStyle) {
            value = svgml_u16(record, position);
            if (value != kSvgmlUnset16 && value != kSvgmlInherit16) return (int16_t)value;
        }
        int32_t parent = element_parent(record);
        record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
    }
    if (value == kSvgmlInherit16 && keep_inherit) return kSvgmlInherit16;
    return top_unset;
}

// Unlike the 16-bit walk it never hands back a marker: unset and inherit both end in the given top
// value.
int32_t prv_inherited8(svgml *view, int32_t element, uint32_t position, int32_t top) {
    uint8_t *record = prv_text_style_record(view, element);
    if (!record) return kGravuInvalid;
    while (record) {
        if (element_code(record) & kGroupBitTextStyle) {
            uint8_t value = svgml_u8(record, position);
            if (value != kSvgmlUnset8 && value != kSvgmlInherit8) return (int8_t)value;
        }
        int32_t parent = element_parent(record);
        record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
    }
    return top;
}

} // namespace

// Null means the element has no text style, an empty string that no family is set on it or above
// it. An empty family name counts as unset and sends the walk on.
const char *get_font_family(svgml *view, int32_t element) {
    uint8_t *record = prv_text_style_record(view, element);
    if (!record) return nullptr;
    while (record) {
        if (element_code(record) & kGroupBitTextStyle) {
            const char *family = get_name_string(view, svgml_u16(record, kPosFontFamily));
            if (*family) return family;
        }
        int32_t parent = element_parent(record);
        record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
    }
    return "";
}

// 32 applies when neither the element nor its parents give a size.
int32_t get_font_size(svgml *view, int32_t element) {
    return prv_inherited16(view, element, kPosFontSize, 32, true);
}

int32_t get_min_font_size(svgml *view, int32_t element) {
    int32_t value = prv_inherited16(view, element, kPosMinFontSize, kSvgmlUnset16, true);
    return value;
}

int32_t get_font_step_size(svgml *view, int32_t element) {
    return prv_inherited16(view, element, kPosFontStepSize, kSvgmlUnset16, true);
}

int32_t get_line_increment(svgml *view, int32_t element) {
    return prv_inherited16(view, element, kPosLineIncrement, kSvgmlUnset16, true);
}

int32_t get_font_weight(svgml *view, int32_t element) {
    return prv_inherited8(view, element, kPosFontWeight, 0x4c);
}

// Combines inherited weight and decoration into the flag bits that the font calls take. Weight is
// a single value, so bits 1 and 2 are never set together.
int32_t get_text_style_flags(svgml *view, int32_t element) {
    uint8_t *record = prv_text_style_record(view, element);
    if (!record) return kGravuInvalid;
    int32_t flags = 0;
    int32_t weight = get_font_weight(view, element);
    if (weight == 0x4d) flags |= 1;
    if (weight == 0x4e) flags |= 2;
    if (prv_inherited8(view, element, kPosTextDecoration, 0) == 0x4f) flags |= 8;
    record = get_element(view, element, 0);
    GravuElementCode code = element_code(record);
    // Writing mode is read from the element alone and only for the two text elements, as other
    // records are not read at that position.
    if ((code == kElemText || code == kElemTextArea) && svgml_u8(record, kPosWritingMode) == 0x51)
        flags |= 16;
    return flags;
}

// Differs from the font getters: an unset value means 0 at once, and only inherit looks upwards.
// With inherit on the element, unset on its parent text and 3 above that, the result is 3.
int32_t get_letter_spacing(svgml *view, int32_t element) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return kGravuInvalid;
    GravuElementCode code = element_code(record);
    if (code != kElemText && code != kElemTextArea) return kGravuInvalid;
    uint16_t value = svgml_u16(record, kPosLetterSpacing);
    if (value == kSvgmlUnset16) return 0;
    if (value != kSvgmlInherit16) return (int16_t)value;
    for (int32_t parent = element_parent(record); parent != kSvgmlNone;) {
        uint8_t *p = get_element(view, parent, 0);
        if (!p) break;
        GravuElementCode pc = element_code(p);
        if (pc == kElemText || pc == kElemTextArea) {
            uint16_t v = svgml_u16(p, kPosLetterSpacing);
            if (v != kSvgmlUnset16 && v != kSvgmlInherit16) return (int16_t)v;
        }
        parent = element_parent(p);
    }
    return 0;
}

namespace {

// The largest value of a signed 16-bit field, used for a missing width limit and a missing row
// limit.
constexpr int32_t kUnbounded = 32767;
constexpr uint8_t kOverflowEllipsis = 0x53, kOverflowClip = 0x52;

// A length of the element resolved against the parent's size (unset: the fallback).
int32_t prv_box_length(svgml *view, const uint8_t *record, uint32_t position, bool horizontal,
                       int32_t fallback) {
    int32_t length = svgml_i32(record, position);
    if ((uint32_t)length == kSvgmlUnset32) return fallback;
    // Low 16 bits: signed pixels. The 12 bits above them: signed percent, brought to the top by
    // the left shift so that the right shift extends the sign. 0x0032fff6 gives -10 pixels and 50
    // percent, which in a parent 200 wide is -10 + 100 = 90.
    int32_t pixels = (int16_t)(length & 0xffff);
    int32_t percent = (int32_t)((uint32_t)length << 4) >> 20;
    if (percent == 0) return pixels;
    int32_t width = 0, height = 0;
    int32_t parent = element_parent(record);
    // The root element has no parent and measures against the document's size.
    if (parent == kSvgmlNone) {
        width = view->doc->width;
        height = view->doc->height;
    } else {
        get_element_size(view, parent, &width, &height);
    }
    return pixels + percent * (horizontal ? width : height) / 100;
}

// Compares only the low 16 bits, so a marker is recognised whether or not the value was
// sign-extended on its way into 32 bits.
int16_t prv_unset_to(int32_t value, int16_t fallback) {
    uint16_t v = (uint16_t)value;
    return v == kSvgmlUnset16 || v == kSvgmlInherit16 ? fallback : (int16_t)value;
}

} // namespace

int get_text_metrics(svgml *view, int32_t element, int32_t *out_width, int32_t *out_advance,
                     int32_t *out_vertical_offset, int32_t *out_size, int32_t *out_bytes) {
    uint8_t *record = get_element(view, element, kElemText);
    GravuRenderer *renderer =
        view && gravu_instance_valid(view->instance) ? view->instance->renderer : nullptr;
    if (!record || !renderer) return kGravuInvalid;
    int32_t length = text_is_unset(record) ? 0 : text_length(record);
    // An unset text is measured as an empty one; width, advance and bytes then stay 0.
    std::string text(text_buffer(record), (size_t)length);
    const char *family = get_font_family(view, element);
    int32_t size = get_font_size(view, element);
    int32_t flags = get_text_style_flags(view, element);
    int32_t spacing = get_letter_spacing(view, element);
    int32_t width = 0, advance = 0, bytes = length, used = size;
    int32_t available = prv_box_length(view, record, kPosTextWidth, true, kUnbounded);
    // The cache counts only if both widths are set; otherwise the text is fitted anew.
    int16_t ink = svgml_i16(record, kPosTextInkWidth), pen = svgml_i16(record, kPosTextAdvance);
    if (length > 0 && (uint16_t)ink != kSvgmlUnset16 && (uint16_t)pen != kSvgmlUnset16) {
        // The fit the renderer cached: the font size and the width of the whole text in it.
        width = ink;
        advance = pen;
        used = prv_unset_to(svgml_i16(record, kPosFitSize), (int16_t)size);
    } else if (length > 0) {
        // The size passed as used can come back changed, and from here on it replaces the
        // requested size for cutting and for the font metrics.
        fit_text(renderer, &width, &advance, &used, available, family, size,
                 get_min_font_size(view, element), get_font_step_size(view, element), flags,
                 spacing, 0, length, length, text.c_str());
    }
    // Cached or not, a text still wider than its box is cut: what fits is told the same way.
    if (length > 0 && width > available) {
        // Any overflow value other than ellipsis is treated as clip. Only this call changes bytes;
        // without it the whole length is reported.
        uint8_t overflow = svgml_u8(record, kPosTextOverflow);
        fit_text_with_ellipsis(
            renderer->graphics, &width, &advance, &bytes, available, family, used, flags, spacing,
            (char)(overflow == kOverflowEllipsis ? kOverflowEllipsis : kOverflowClip), 0, length,
            length, text.c_str());
    }
    int32_t line = 0, ascender = 0, descender = 0;
    // Asked for after the fitting, so that the ascender belongs to the size really used.
    Ov_Gui_LattixFont_GetMetrics(renderer->graphics, family, used, flags, &line, &ascender,
                                 &descender);
    // Without a height of its own the text is offset by the ascender; a percentage counts against
    // the parent's height. A negative result is reported as 0.
    int32_t offset = prv_box_length(view, record, kPosTextHeight, false, ascender);
    if (out_width) *out_width = width;
    if (out_advance) *out_advance = advance;
    if (out_vertical_offset) *out_vertical_offset = offset < 0 ? 0 : offset;
    if (out_size) *out_size = used;
    if (out_bytes) *out_bytes = bytes;
    return kGravuOk;
}

// Answers the byte count that the line layout reports, or kGravuInvalid without a text area or a
// valid renderer. The flags argument has no effect.
int32_t get_text_layout(svgml *view, int32_t element, int32_t *out_line_height, int32_t *out_width,
                        int32_t *out_height, int32_t wrap_width, uint32_t flags) {
    uint8_t *record = get_element(view, element, kElemTextArea);
    GravuRenderer *renderer =
        view && gravu_instance_valid(view->instance) ? view->instance->renderer : nullptr;
    if (!record || !renderer) return kGravuInvalid;
    (void)flags;
    const char *family = get_font_family(view, element);
    int32_t size = get_font_size(view, element);
    int32_t style = get_text_style_flags(view, element);
    int32_t spacing = get_letter_spacing(view, element);
    int32_t line = 0, ascender = 0, descender = 0;
    Ov_Gui_LattixFont_GetMetrics(renderer->graphics, family, size, style, &line, &ascender,
                                 &descender);
    // Baseline and line increment set in the document win; the font's own metrics fill in for an
    // unset or inherit marker.
    int32_t baseline =
        prv_unset_to(svgml_i16(record, kPosAreaBaseline), (int16_t)(ascender - descender));
    int32_t increment = prv_unset_to(get_line_increment(view, element), (int16_t)line);
    int32_t width = 0, height = 0;
    get_element_size(view, element, &width, &height);
    // A given wrap width replaces the element's own width, and out_width then reports it too.
    if ((uint32_t)wrap_width != kSvgmlUnset32) width = wrap_width;
    int32_t length = text_is_unset(record) ? 0 : text_length(record);
    std::string text(text_buffer(record), (size_t)length);
    uint32_t table = line_table_address(record);
    int32_t block = 0, bytes = 0;
    // A nonzero line table address is handed over as a pointer into the record itself, so the
    // record must stay in place until the layout returns. An unset row count becomes 32767.
    layout_text_lines(renderer, &block, &bytes, width, height, family, size, style, spacing,
                      svgml_u8(record, kPosTextOverflow), baseline, descender, increment,
                      prv_unset_to(svgml_i16(record, kPosAreaRows), kUnbounded), length,
                      text.c_str(), table ? record + table : nullptr);
    if (out_line_height) *out_line_height = increment;
    if (out_width) *out_width = width;
    if (out_height) *out_height = block;
    return bytes;
}
