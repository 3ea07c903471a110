// The markup writer: one element per line indented by depth, attributes in a fixed order per
// attribute group, only those that hold a value, long lists wrapped under the first attribute;
// output through a 256-byte line buffer to a file or a string.
#include "toolkit/svgml/write_svgml_private.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Turns a range of element records back into markup text. An entry point fills a SvgmlWriter and
// hands it to write_svgml_range, which settles the offsets, lends the document the writer's
// scratch buffer and calls write_element. From there write_element, prv_write_one and
// prv_write_children call each other down the tree, passing element offsets. Attribute text comes
// from format_attribute_value or prv_write_text, goes through prv_put into the line buffer and
// leaves in prv_flush. The state shared on the way is the writer's line_fill and on_line, and the
// document's scratch text, which the next formatted value overwrites.
constexpr int kForcedBreak = 1000;
// The event bits of a trigger set; the two top bits are its options.
constexpr uint32_t kTriggerSetMask = 0x3fffffff;
// The largest piece one prv_put call can add; a longer formatted string is cut here. It must stay
// no larger than kWriterLineSize - 1, because after a flush prv_put copies the whole piece into
// the empty line without checking again.
constexpr size_t kPieceLimit = 255;

// Empties the line buffer into the file or, without a file, into the target string. With neither,
// the bytes are dropped. The line is reset in each case, so prv_put can count on an empty buffer
// afterwards.
void prv_flush(SvgmlWriter *w) {
    if (w->line_fill == 0) return;
    if (w->file) {
        svgml_file_write(w->instance, w->file, w->line, w->line_fill);
    } else if (w->target && w->target_size) {
        // One byte of the target is kept for the closing zero, so target_fill never passes
        // target_size - 1. With a size of 10 and 7 bytes filled, room is 2: a longer line is cut
        // to 2 bytes, and later flushes copy nothing.
        size_t room = w->target_size - 1 - w->target_fill;
        size_t count = w->line_fill < room ? w->line_fill : room;
        memcpy(w->target + w->target_fill, w->line, count);
        w->target_fill += count;
        w->target[w->target_fill] = 0;
    }
    w->line_fill = 0;
}

void prv_put(SvgmlWriter *w, const char *format, ...) __attribute__((format(printf, 2, 3)));
void prv_put(SvgmlWriter *w, const char *format, ...) {
    char piece[kPieceLimit + 1];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had, not what it stored, so the count
    // is limited to what is really in the piece.
    size_t length = (size_t)n < kPieceLimit ? (size_t)n : kPieceLimit;
    // Flushes before the copy, never after it, so the last text stays in the buffer until someone
    // calls prv_flush; write_svgml_range does that at the end.
    if (w->line_fill >= kWriterFlushAt || w->line_fill + length > kWriterLineSize - 1) prv_flush(w);
    memcpy(w->line + w->line_fill, piece, length);
    w->line_fill += length;
}

void prv_indent(SvgmlWriter *w, int depth) {
    for (int i = 0; i < depth; i++) prv_put(w, "  ");
}

// Breaks the line after three attributes (always for a forced break), lining the next one up.
void prv_wrap(SvgmlWriter *w, int depth, const char *name, int count) {
    // The count is the caller's: normally w->on_line, or kForcedBreak, which passes this test
    // whatever the line holds.
    if (count < 3) return;
    prv_put(w, "\n");
    prv_indent(w, depth);
    // Pads by the width of "<" plus the tag name; attributes bring their own leading space. For a
    // rect at depth 1 that is 2 spaces of indent and 5 of padding, so the next name starts in the
    // same column as the first attribute.
    prv_put(w, "%*s", (int)strlen(name) + 1, "");
    w->on_line = 0;
}

// Copies a text into the scratch buffer the document currently has, cutting it to the buffer's
// size. The result holds until the next call for the same document, so a caller needing two values
// at once must copy the first. The copy also lets format_attribute_value pass local arrays and
// temporary strings. Outside write_svgml_range the document has no scratch buffer, and a
// per-thread one takes its place.
const char *prv_scratch(svgml *view, const char *text) {
    svgmlumem *doc = view->doc;
    static thread_local char s_fallback[kWriterScratchSize];
    char *out = doc->writer_scratch ? doc->writer_scratch : s_fallback;
    size_t size = doc->writer_scratch ? doc->writer_scratch_size : sizeof s_fallback;
    snprintf(out, size, "%s", text);
    return out;
}

// The scale is the stored integer that means 1: callers pass 65536 for fixed values, 256 for short
// fixed values and 1000 for milliseconds shown as seconds. A stored 98304 at scale 65536 is thus
// 1.5.
std::string prv_decimals(int64_t value, int64_t scale, int decimals) {
    char text[48];
    format_decimal(text, sizeof text, value, scale, decimals);
    return text;
}

bool prv_text_kind_value(GravuAttributeCode code) {
    return code_type(code) == kGravuTypeValue;
}

// Text attributes: each code point as itself, by its entity name, or as a hex reference.
void prv_write_text(SvgmlWriter *w, const char *name, const char *text, size_t length) {
    prv_put(w, " %s='", name);
    // Decodes one code point per round: the lead byte tells how many bytes follow and gives the
    // top bits. The bytes E2 82 AC start with 2, become 0x82 after the second byte and 0x20AC
    // after the third. Each code point is its own prv_put call, so the limit on one piece does not
    // limit the length of the text.
    for (size_t i = 0; i < length;) {
        uint8_t lead = (uint8_t)text[i];
        uint32_t code;
        int extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            code = lead & 0x1f;
            extra = 1;
        } else if ((lead & 0xf0) == 0xe0) {
            code = lead & 0x0f;
            extra = 2;
        } else if ((lead & 0xf8) == 0xf0) {
            code = lead & 0x07;
            extra = 3;
        } else if ((lead & 0xfc) == 0xf8) {
            code = lead & 0x03;
            extra = 4;
        } else {
            code = lead & 0x01;
            extra = 5;
        }
        i++;
        // The second condition keeps a sequence that is cut off at the end of the text from
        // reading past its length; the code point is then made of the bits collected so far.
        for (int k = 0; k < extra && i < length; k++, i++)
            code = code << 6 | ((uint8_t)text[i] & 0x3f);
        // The value stands between single quotes, so a quote in the text would end it early, and a
        // bare "&" would read as the start of an entity. A line feed is written as it is; other
        // control characters take the entity branch.
        if (code == '\n' ||
            (code >= 32 && code <= 127 && code != '&' && code != '\'' && code != '"')) {
            prv_put(w, "%c", (char)code);
        } else {
            const char *entity = entity_name(code, nullptr);
            if (entity)
                prv_put(w, "&%s;", entity);
            else
                prv_put(w, "&#x%X;", code);
        }
    }
    prv_put(w, "'");
    w->on_line++;
}

// Returns 1 when the attribute was written and 0 when the element lacks it or it holds no value.
// Filter, href and the text buffer are picked out by id because their values are not formatted
// like the other ones.
int prv_write_id(SvgmlWriter *w, svgml *view, int32_t element, uint32_t id) {
    if (id == kAttrFilter) {
        uint8_t *record = get_element(view, element, 0);
        // The filter position means something else in records without the presentation group: in
        // an animation record, byte 38 lies inside the end time that starts at 32. Hence the group
        // bit is tested before the field is read.
        if (!record || !(element_code(record) & kGroupBitPresentation)) return 0;
        return write_flag_set(w, "filter", svgml_u16(record, kPosFilter));
    }
    if (id == kAttrHref || id == kAttrTextBuffer) return write_text_attribute(w, view, element, id);
    return write_attribute(w, view, element, attribute_code_by_id(id));
}

// Runs through a list that mixes attribute ids with the negative layout marks W and B. Attributes
// the element does not have, or has unset, write nothing and do not count towards a wrap, so one
// list can serve several element kinds.
void prv_write_ids(SvgmlWriter *w, svgml *view, int32_t element, int depth, const char *name,
                   std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id < 0) {
            prv_wrap(w, depth, name, id == -2 ? kForcedBreak : w->on_line);
            continue;
        }
        prv_write_id(w, view, element, (uint32_t)id);
    }
}

// Tells whether the element belongs to the group and at least one of the group's attributes has a
// value. prv_write_one asks this first because most group lists start with a wrap check, which
// could otherwise break the line for a group that then writes nothing.
bool prv_group_set(const uint8_t *record, uint32_t group) {
    const SvgmlGroupRow *row = group_row(group);
    if (!(element_code(record) & row->bit)) return false;
    for (int i = 0; i < row->count; i++) {
        GravuAttributeCode d = row->descriptors[i];
        // The attributeName field holds an attribute code, and 0 means that none was given, so it
        // is tested here and not with value_is_unset.
        if (code_id(d) == kAttrAttributeName) {
            if (svgml_u32(record, code_position(d)) != 0) return true;
            continue;
        }
        if (!value_is_unset(code_type(d), record + code_position(d))) return true;
    }
    return false;
}

// -1: a wrap check, -2: a forced line break.
constexpr int W = -1, B = -2;

void prv_write_transform(SvgmlWriter *w, const uint8_t *record) {
    const uint8_t *t = record + kPosTransform;
    bool any = false;
    // The transform is ten 32-bit slots: 0 to 2 translate, 3 to 6 rotate, 7 to 9 scale. From
    // position 60 they reach up to 100, where the group's mode begins. When all are unset, no
    // attribute is written.
    for (uint32_t i = 0; i < 10; i++) {
        if (svgml_u32(t, 4 * i) != kSvgmlUnset32) any = true;
    }
    if (!any) return;
    std::string text;
    // In the order the reader expects them (and applies them in): translate, rotate, scale.
    static const char *const kParts[3] = {"translate", "rotate", "scale"};
    static const uint32_t kSlots[3] = {0, 3, 7};
    static const uint32_t kCounts[3] = {3, 4, 3};
    for (int part = 0; part < 3; part++) {
        bool set = false;
        for (uint32_t i = 0; i < kCounts[part]; i++) {
            if (svgml_u32(t, 4 * (kSlots[part] + i)) != kSvgmlUnset32) set = true;
        }
        if (!set) continue;
        if (!text.empty()) text += ' ';
        text += kParts[part];
        text += '(';
        bool first = true;
        for (uint32_t i = 0; i < kCounts[part]; i++) {
            int32_t v = svgml_i32(t, 4 * (kSlots[part] + i));
            if ((uint32_t)v == kSvgmlUnset32) continue;
            if (!first) text += ',';
            first = false;
            // Translate slots are lengths and the others are fixed-point numbers, and the two
            // types mark "inherit" with different bit patterns: 0x40000000 and 0xc0000000. Testing
            // with the wrong one would print the mark as a number.
            bool inherit = part == 0 ? v == kSvgmlLengthInherit : (uint32_t)v == kSvgmlInherit32;
            if (inherit) {
                text += "inherit";
            } else if (part == 0) {
                char length[48];
                format_length_value(v, length, sizeof length);
                text += length;
            } else {
                text += prv_decimals(v, 65536, 2);
            }
        }
        text += ')';
    }
    prv_put(w, " transform='%s'", text.c_str());
    w->on_line++;
}

void prv_write_style(SvgmlWriter *w, svgml *view, const uint8_t *record) {
    prv_put(w, " selector='%s'", style_selector_text(view, record));
    w->on_line++;
    int count = svgml_u8(record, kStyleDeclarations);
    for (int i = 0; i < count; i++) {
        const char *name, *text;
        uint32_t type, value;
        if (get_style_declaration(record, i, &name, &type, &value, &text) != kGravuOk) continue;
        // A filter declaration without a text holds flag bits, which need write_flag_set to become
        // names; that function also counts the attribute on the line.
        if (strcmp(name, "filter") == 0 && !text) {
            write_flag_set(w, "filter", (uint16_t)value);
            continue;
        }
        const char *shown = text;
        std::string formatted;
        if (!shown) {
            // The formatter reads a value from record bytes, so the 32-bit value is laid out in
            // memory first. Records are little-endian, so one-byte and two-byte types find their
            // value in the first bytes.
            uint8_t buffer[8] = {};
            memcpy(buffer, &value, 4);
            // A declaration has a value type but no attribute code, so a code with just the type
            // bits (8 to 12) is built. Its id is 0, and the value is formatted by type alone.
            const char *f = format_attribute_value(view, (uint32_t)type << 8, buffer);
            // The returned text lies in the shared scratch buffer, so it is copied into a string
            // of its own before it is used.
            formatted = f ? f : "unprintable";
            shown = formatted.c_str();
        }
        prv_put(w, " %s='%s'", name, shown);
        w->on_line++;
    }
}

// Writes what is special to animations: the kind of a rotate, scale or translate animation, and
// the from, to and by values. Those three kinds store several numbers in one value and are put
// together here; the values of other animations go through write_attribute.
void prv_write_animation(SvgmlWriter *w, svgml *view, int32_t element, const uint8_t *record) {
    GravuElementCode code = element_code(record);
    bool three =
        code == kElemAnimateRotate || code == kElemAnimateScale || code == kElemAnimateTranslate;
    if (three) {
        const char *kind = code == kElemAnimateRotate  ? "rotate"
                           : code == kElemAnimateScale ? "scale"
                                                       : "translate";
        prv_put(w, " attributeType='%s'", kind);
        w->on_line++;
    }
    for (uint32_t id : {kAttrFrom, kAttrTo, kAttrBy}) {
        GravuAttributeCode d = lookup_element_attribute(record, id);
        if (!d) continue;
        const uint8_t *value = record + code_position(d);
        uint32_t type = code_type(d);
        if (value_is_unset(type, value)) continue;
        if (!three) {
            write_attribute(w, view, element, d);
            continue;
        }
        std::string text;
        // A rotate value is a single fixed-point number. Scale and translate have three 32-bit
        // numbers in a row, fixed-point for scale and lengths for translate, and are written with
        // commas between them.
        uint32_t count = code == kElemAnimateRotate ? 1 : 3;
        for (uint32_t i = 0; i < count; i++) {
            if (i) text += ',';
            int32_t v = svgml_i32(value, 4 * i);
            if (code == kElemAnimateTranslate) {
                char length[48];
                format_length_value(v, length, sizeof length);
                text += length;
            } else {
                text += prv_decimals(v, 65536, 2);
            }
        }
        // Attribute ids count from 1 and the name table from 0, hence the id - 1 here and at the
        // other name lookups.
        prv_put(w, " %s='%s'", attribute_name_by_index(id - 1, ""), text.c_str());
        w->on_line++;
    }
}

// Writes the attributes that belong to the element kind itself; the attributes of shared groups
// were written by prv_write_one before. An element kind without a case here writes nothing, unless
// it is an animation.
void prv_write_own(SvgmlWriter *w, svgml *view, int32_t element, const uint8_t *record, int depth,
                   const char *name) {
    GravuElementCode code = element_code(record);
    switch (code) {
    case kElemSvg:
    case kElemCanvas:
    case kElemUse:
    case kElemMask:
    case kElemSymbol:
    case kElemUseMask:
        prv_write_ids(w, view, element, depth, name,
                      {kAttrViewportFill, kAttrViewportOrientation, W, kAttrX, kAttrY, kAttrWidth,
                       kAttrHeight, kAttrRenderingHint, kAttrOverflow, kAttrMode, kAttrValue,
                       kAttrDataBinding});
        break;
    case kElemG:
        prv_write_transform(w, record);
        prv_write_ids(w, view, element, depth, name, {kAttrMode, kAttrValue});
        break;
    case kElemText:
    case kElemTextArea:
        // The forced break puts the text on a line of its own after the layout attributes. It is
        // written even when the text is unset.
        prv_write_ids(w, view, element, depth, name,
                      {kAttrX, kAttrY, kAttrWidth, kAttrHeight, kAttrTextOverflow, kAttrTextAnchor,
                       kAttrDisplayAlign, kAttrWritingMode, kAttrLetterSpacing, kAttrBaseline,
                       kAttrRows, kAttrTextLength, kAttrCachedRows, B, kAttrTextBuffer});
        break;
    case kElemGradientRect:
        // Starts a new line after the gradient attributes, then falls through to write the same
        // geometry list as the plain shape.
        prv_wrap(w, depth, name, kForcedBreak);
        [[fallthrough]];
    case kElemRect:
    case kElemSection:
        prv_write_ids(w, view, element, depth, name, {kAttrX, kAttrY, kAttrWidth, kAttrHeight});
        break;
    case kElemGradientArc:
        prv_wrap(w, depth, name, kForcedBreak);
        [[fallthrough]];
    case kElemArc:
        prv_write_ids(w, view, element, depth, name,
                      {kAttrX, kAttrY, kAttrWidth, kAttrHeight, W, kAttrArcWidth, kAttrStartAngle,
                       kAttrSweepAngle});
        break;
    case kElemCircle:
        prv_write_ids(w, view, element, depth, name, {kAttrCx, kAttrCy, kAttrR});
        break;
    case kElemLine:
        prv_write_ids(w, view, element, depth, name, {kAttrX1, kAttrY1, kAttrX2, kAttrY2});
        break;
    case kElemImage:
        prv_write_ids(w, view, element, depth, name,
                      {kAttrX, kAttrY, kAttrWidth, kAttrHeight, kAttrLoad, kAttrHref});
        break;
    case kElemA:
        prv_write_ids(w, view, element, depth, name, {kAttrActuate, kAttrTarget, kAttrHref});
        break;
    case kElemAudio:
        prv_write_ids(w, view, element, depth, name, {kAttrHref});
        break;
    case kElemKeymap:
        prv_write_ids(w, view, element, depth, name, {kAttrKey, kAttrCode});
        break;
    case kElemVar:
        prv_write_ids(w, view, element, depth, name, {kAttrValue});
        break;
    case kElemTref: {
        // A tref stores the offset of its target, which means nothing outside this view, so the
        // target's name is written instead. Without a target, or when no record is found there,
        // the attribute is left out.
        int32_t target = svgml_i32(record, kPosTrefTarget);
        uint8_t *text = target != kSvgmlNone ? get_element(view, target, 0) : nullptr;
        if (text) {
            prv_put(w, " id='%s'", element_lookup_name(view, text));
            w->on_line++;
        }
        break;
    }
    case kElemStyle:
        prv_write_style(w, view, record);
        break;
    default:
        if (code & kKindBitAnimation) prv_write_animation(w, view, element, record);
        break;
    }
}

// ---- use elements
//
// A `use` holds copies of its symbol's attributes and content, but not the reference that
// brought them: reading it back needs that reference, and the copies must not be written a
// second time. The writer finds the symbol again: one the reference resolves to from here whose
// content has the shape of the use's leading content and whose set attributes the use has too.

struct SymbolMatch {
    std::string href;      // the reference that finds the symbol from the use's view
    int32_t content = 0;   // bytes of the use's content that are copies of the symbol's
    int16_t data_size = 0; // the symbol's data-size
};

// Whether the use (U in view) could be an instance of the symbol (S in source): its leading
// records repeat the symbol's content record by record (kind, size, extent and name), and every
// attribute set in the symbol is set in the use.
bool prv_instance_of(svgml *view, int32_t use, svgml *source, int32_t symbol, int32_t *content) {
    uint8_t *u = get_element(view, use, 0);
    uint8_t *s = get_element(source, symbol, 0);
    if (!u || !s) return false;
    // An attribute that is set in the symbol but not in the use rules the match out. The reverse
    // is allowed, and the values are not compared, so a use may carry values that differ from the
    // symbol's.
    std::vector<uint32_t> fields(kSymbolFields, kSymbolFields + kSymbolFieldCount);
    fields.push_back(kAttrType);
    for (uint32_t id : fields) {
        GravuAttributeCode su = lookup_element_attribute(s, id);
        GravuAttributeCode uu = lookup_element_attribute(u, id);
        if (!su || !uu) continue;
        // Name and type fields are 16-bit values in which 0 means "not set", so they are compared
        // with 0 directly.
        bool s_unset = code_type(su) == kGravuTypeName || code_type(su) == kGravuTypeType
                           ? svgml_u16(s, code_position(su)) == 0
                           : value_is_unset(code_type(su), s + code_position(su));
        bool u_unset = code_type(uu) == kGravuTypeName || code_type(uu) == kGravuTypeType
                           ? svgml_u16(u, code_position(uu)) == 0
                           : value_is_unset(code_type(uu), u + code_position(uu));
        if (!s_unset && u_unset) return false;
    }
    int32_t length = (int32_t)element_subtree(s) - (int32_t)element_record_size(s);
    int32_t room = (int32_t)element_subtree(u) - (int32_t)element_record_size(u);
    // The use may hold more than the symbol's content, never less. With 300 bytes in the symbol
    // and 420 in the use, the first 300 are compared and the other 120 remain the use's own
    // children.
    if (length > room) return false;
    int32_t u_start = use + (int32_t)element_record_size(u);
    int32_t s_start = symbol + (int32_t)element_record_size(s);
    // Steps by record size and not by subtree, so nested elements are compared too. Equal record
    // sizes keep both sides in step, which is why one offset serves both views. A record size of 0
    // would never advance and ends the comparison.
    for (int32_t at = 0; at < length;) {
        uint8_t *a = get_element(view, u_start + at, 0);
        uint8_t *b = get_element(source, s_start + at, 0);
        if (!a || !b || element_record_size(b) == 0) return false;
        if (element_code(a) != element_code(b) ||
            element_record_size(a) != element_record_size(b) ||
            element_subtree(a) != element_subtree(b))
            return false;
        // Names are compared as strings because each view's document has its own name buffers, so
        // equal names can have different references.
        if (strcmp(element_lookup_name(view, a), element_lookup_name(source, b)) != 0) return false;
        at += (int32_t)element_record_size(b);
    }
    *content = length;
    return true;
}

// Whether the reference, looked up from the view as the reader looks it up, names the symbol.
bool prv_resolves_to(svgml *view, const std::string &href, svgml *source, int32_t symbol) {
    svgml *found_view = nullptr;
    GravuHandle found = 0;
    if (find_symbol(view, kElemSymbol, href.c_str(), &found_view, &found) != kGravuOk) return false;
    // Finding some symbol is not enough: another one with the same name may be found first. The
    // view and the offset must both be those of the candidate.
    bool same = found_view == source && get_handle_element_offset(found_view, found) == symbol;
    // A successful find_symbol hands over an element handle, which must be given back on both
    // outcomes; the slots are shared by all views of the instance.
    release_element_handle(found_view, found);
    return same;
}

// Looks through one view for a symbol that fits the use and can be reached by a reference. The
// first candidate that passes both tests wins and fills the match; otherwise the match is left as
// it was.
bool prv_match_in(svgml *view, int32_t use, svgml *source, SymbolMatch *match) {
    std::string file = source->doc->path;
    // Reduces the view's path to its bare file name for the reference: a "#" and what follows it
    // are dropped, then the folders. A path such as "views/main.svg#top" becomes "main.svg".
    size_t cut = file.find('#');
    if (cut != std::string::npos) file.resize(cut);
    size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file = file.substr(slash + 1);
    // Goes from record to record, not from subtree to subtree, so symbols nested inside other
    // elements are found as well.
    for (int32_t at = source->first; at < source->end;) {
        uint8_t *record = get_element(source, at, 0);
        if (!record || element_record_size(record) == 0) return false;
        if (element_code(record) == kElemSymbol) {
            const char *name = element_lookup_name(source, record);
            int32_t content = 0;
            if (*name && prv_instance_of(view, use, source, at, &content)) {
                // The short form "#name" is tried first. The form with the file name is used when
                // the short one does not lead back to this symbol, as when a nearer view has a
                // symbol of that name.
                for (const std::string &href : {"#" + std::string(name), file + "#" + name}) {
                    if (!prv_resolves_to(view, href, source, at)) continue;
                    match->href = href;
                    match->content = content;
                    match->data_size = svgml_i16(get_element(source, at, 0), kPosDataSize);
                    return true;
                }
            }
        }
        at += (int32_t)element_record_size(record);
    }
    return false;
}

// The symbol a use was made from: its own view first, then the views below it.
bool prv_find_use_symbol(svgml *view, int32_t use, SymbolMatch *match) {
    if (prv_match_in(view, use, view, match)) return true;
    for (svgml *v = view->below; v; v = v->below) {
        if (prv_match_in(view, use, v, match)) return true;
    }
    return false;
}

const char *prv_element_tag(GravuElementCode code) {
    if (code == kElemUseMask) return "usemask";
    const char *name = element_name(code);
    return name ? name : "UNKNOWN";
}

// The element kinds whose record has a data-size field. Other kinds use the same bytes
// differently: in a `g`, position 100 holds the mode, so prv_write_one must ask here before it
// reads the field.
bool prv_container(GravuElementCode code) {
    return code == kElemSvg || code == kElemCanvas || code == kElemUse || code == kElemMask ||
           code == kElemSymbol || code == kElemUseMask;
}

// Declared ahead because the walk is mutually recursive: prv_write_one calls these two, and
// prv_write_children leads back to prv_write_one through write_element.
bool prv_children_to_write(svgml *view, int32_t from, int32_t to);
int prv_write_children(SvgmlWriter *w, svgml *view, int32_t from, int32_t to, int depth);

int prv_write_one(SvgmlWriter *w, svgml *view, int32_t element, int depth) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return kGravuInvalid;
    GravuElementCode code = element_code(record);
    // Code 0 is let through and gets the tag UNKNOWN; another code without a row in the element
    // table stops the writing with an error.
    if (code != 0 && !element_row(code)) return kGravuInvalid;
    const char *name = prv_element_tag(code);
    if (depth > 0) prv_put(w, "\n");
    prv_indent(w, depth);
    prv_put(w, "<%s", name);
    w->on_line = 0;
    uint32_t mode = element_apply_style(record);
    int32_t parent = element_parent(record);
    uint8_t *parent_record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
    uint32_t parent_mode = parent_record ? element_apply_style(parent_record) : 0;
    // The mode is written only where it differs from the parent's. An element without a parent
    // record is compared with at-parse (0), so at-parse is not written there. Excluding
    // kApplyNotGiven (3) also keeps the index inside the three names.
    if (mode != kApplyNotGiven && mode != parent_mode) {
        static const char *const kModes[3] = {"at-parse", "at-use", "at-load"};
        prv_put(w, " apply-style='%s'", kModes[mode]);
        w->on_line++;
    }
    if (prv_group_set(record, 0))
        prv_write_ids(w, view, element, depth, name, {kAttrId, kAttrNs, kAttrClass});
    if (prv_group_set(record, 2))
        prv_write_ids(w, view, element, depth, name,
                      {W, kAttrType, kAttrShortcut, W, kAttrFocusable, kAttrPointerEvents,
                       kAttrSystemEvents, kAttrScriptEvents, kAttrCursor});
    if (prv_group_set(record, 3))
        prv_write_ids(w, view, element, depth, name,
                      {W, kAttrMask, kAttrDisplay, kAttrVisibility, kAttrLayer, kAttrFilter,
                       kAttrBrightness, kAttrOpacity, kAttrFillOpacity, kAttrFill});
    if (prv_group_set(record, 4))
        prv_write_ids(w, view, element, depth, name,
                      {W, kAttrFontFamily, kAttrFontSize, kAttrFontWeight, kAttrTextDecoration,
                       kAttrMinFontSize, kAttrFontStepSize, kAttrLineIncrement});
    if (prv_group_set(record, 6))
        prv_write_ids(w, view, element, depth, name,
                      {W, kAttrGradientType, B, kAttrGradientX1, kAttrGradientY1, kAttrGradientX2,
                       kAttrGradientY2, W, kAttrGradientColor1, kAttrGradientOpacity1,
                       kAttrGradientColor2, kAttrGradientOpacity2, kAttrGradientColor3,
                       kAttrGradientOpacity3, kAttrGradientColor4, kAttrGradientOpacity4});
    if (prv_group_set(record, 1))
        prv_write_ids(w, view, element, depth, name,
                      {W, kAttrAttributeName, kAttrBegin, kAttrEnd, kAttrDur, kAttrFinal,
                       kAttrRepeatCount, kAttrRepeatDur});
    if ((code & kKindBitAnimation) && lookup_element_attribute(record, kAttrEasing)) {
        // Four signed 16-bit numbers with 256 as one: a stored 64 is 0.25.
        const uint8_t *easing = record + kPosEasing;
        if (!value_is_unset(kGravuTypeEasing, easing)) {
            std::string text;
            for (uint32_t i = 0; i < 4; i++) {
                if (i) text += ',';
                text += prv_decimals(svgml_i16(easing, 2 * i), 256, 2);
            }
            prv_put(w, " %s='(%s)'", "easing", text.c_str());
            w->on_line++;
        }
    }
    SymbolMatch match;
    // The search has to come before the rest of the tag because its result decides three things:
    // whether data-size is written, whether an href is added, and where the children start.
    // Without a match the use is written with its whole content and no href.
    bool instance = code == kElemUse && prv_find_use_symbol(view, element, &match);
    prv_write_own(w, view, element, get_element(view, element, 0), depth, name);
    record = get_element(view, element, 0);
    if (prv_container(code)) {
        // The widget data size, which the reader needs to make room for the data again; a use
        // that has its symbol's size gets it back from the symbol.
        int16_t data_size = svgml_i16(record, kPosDataSize);
        if (data_size > 0 && !(instance && data_size == match.data_size)) {
            prv_put(w, " data-size='%d'", data_size);
            w->on_line++;
        }
    }
    if (instance) {
        prv_wrap(w, depth, name, w->on_line);
        prv_write_text(w, "href", match.href.c_str(), match.href.size());
    }
    int32_t end = element + (int32_t)element_subtree(record);
    // Skips the element's own record and, in a matched use, the copies that the href brings back
    // on reading. For a use at 1000 with a record of 110 bytes and 300 copied bytes, its own
    // children start at 1410.
    int32_t start = element + (int32_t)element_record_size(record) + (instance ? match.content : 0);
    if (prv_children_to_write(view, start, end)) {
        prv_put(w, ">");
        int status = prv_write_children(w, view, start, end, depth + 1);
        if (status != kGravuOk) return status;
        prv_put(w, "\n");
        prv_indent(w, depth);
        prv_put(w, "</%s>", name);
    } else {
        prv_put(w, "/>");
    }
    return kGravuOk;
}

// A mask's private copy is made again from the element's `mask` when it is read back.
bool prv_children_to_write(svgml *view, int32_t from, int32_t to) {
    for (int32_t at = from; at < to && at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_subtree(record) == 0) return true; // let the walk report it
        // Must skip the same elements as prv_write_children. If the two differed, an element could
        // get an opening and a closing tag with nothing between them, or lose its children behind
        // "/>".
        if (element_code(record) != kElemUseMask) return true;
        at += (int32_t)element_subtree(record);
    }
    return false;
}

int prv_write_children(SvgmlWriter *w, svgml *view, int32_t from, int32_t to, int depth) {
    for (int32_t at = from; at < to && at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) return kGravuInvalid;
        // The range given to write_element ends where this child's subtree ends, so one child is
        // written per call and a mask copy between two children can be left out.
        int32_t next = at + (int32_t)element_subtree(record);
        if (element_code(record) != kElemUseMask) {
            int status = write_element(w, view, at, next, depth);
            if (status != kGravuOk) return status;
        }
        at = next;
    }
    return kGravuOk;
}

} // namespace

// Answers null for an unset value, which callers take as "write no attribute". Other results lie
// in the scratch buffer and hold until the next call. The "unset", "none" and "inherit" marks are
// tested before the number is formatted, or they would be printed as large or negative numbers.
const char *format_attribute_value(svgml *view, GravuAttributeCode code, const uint8_t *value) {
    char text[96];
    uint32_t type = code_type(code);
    uint32_t id = code_id(code);
    // The value is itself an attribute code; the id in its low bits gives the name to write.
    if (id == kAttrAttributeName) {
        uint32_t named = svgml_u32(value, 0);
        if (named == 0) return nullptr;
        return prv_scratch(view, attribute_name_by_index(code_id(named) - 1, ""));
    }
    // Durations are picked out by id before the switch on type: they are stored in milliseconds
    // and written in seconds, so 1500 is written as one and a half.
    if (id == kAttrDur || id == kAttrRepeatDur) {
        int32_t ms = svgml_i32(value, 0);
        if ((uint32_t)ms == kSvgmlUnset32) return nullptr;
        return prv_scratch(view, prv_decimals(ms, 1000, 3).c_str());
    }
    switch (type) {
    case kGravuTypeEnum: {
        uint8_t v = value[0];
        if (v == kSvgmlUnset8) return nullptr;
        if (v == kSvgmlNone8) return prv_scratch(view, "none");
        if (v == kSvgmlInherit8) return prv_scratch(view, "inherit");
        return prv_scratch(view, keyword_name((int8_t)v, "UNKNOWN"));
    }
    case kGravuTypeShort: {
        uint16_t v = svgml_u16(value, 0);
        if (v == kSvgmlUnset16) return nullptr;
        if (v == kSvgmlNone16) return prv_scratch(view, "none");
        if (v == kSvgmlInherit16) return prv_scratch(view, "inherit");
        // 0x7fff means "indefinite" for repeatCount alone; in other short attributes it is the
        // number 32767.
        if (id == kAttrRepeatCount && v == 0x7fff) return prv_scratch(view, "indefinite");
        // The cast brings the sign back: a stored 0xffff is written as -1.
        snprintf(text, sizeof text, "%d", (int16_t)v);
        return prv_scratch(view, text);
    }
    case kGravuTypeInt: {
        uint32_t v = svgml_u32(value, 0);
        if (v == kSvgmlUnset32) return nullptr;
        if (v == kSvgmlNone32) return prv_scratch(view, "none");
        if (v == kSvgmlInherit32) return prv_scratch(view, "inherit");
        snprintf(text, sizeof text, "%d", (int32_t)v);
        return prv_scratch(view, text);
    }
    case kGravuTypeEvent: {
        int32_t v = svgml_i32(value, 0);
        if ((uint32_t)v == kSvgmlUnset32) return nullptr;
        return prv_scratch(view, event_name(v, "UNKNOWN"));
    }
    case kGravuTypeColor: {
        uint32_t v = svgml_u32(value, 0);
        if (v == kSvgmlUnset32) return nullptr;
        if (v == kSvgmlNone32) return prv_scratch(view, "none");
        if (v == kSvgmlInherit32) return prv_scratch(view, "inherit");
        const char *name = colour_name(v, nullptr);
        if (name) return prv_scratch(view, name);
        // Red is in the lowest byte, so the bytes are taken from the bottom up: 0x000080FF gives
        // #FF8000. The top byte is not written.
        snprintf(text, sizeof text, "#%02X%02X%02X", v & 0xff, v >> 8 & 0xff, v >> 16 & 0xff);
        return prv_scratch(view, text);
    }
    case kGravuTypeFixed: {
        uint32_t v = svgml_u32(value, 0);
        if (v == kSvgmlUnset32) return nullptr;
        if (v == kSvgmlInherit32) return prv_scratch(view, "inherit");
        return prv_scratch(view, prv_decimals((int32_t)v, 65536, 2).c_str());
    }
    case kGravuTypeLength: {
        int32_t v = svgml_i32(value, 0);
        if ((uint32_t)v == kSvgmlUnset32) return nullptr;
        format_length_value(v, text, sizeof text);
        return prv_scratch(view, text);
    }
    case kGravuTypeName: {
        uint16_t v = svgml_u16(value, 0);
        if (v == 0) return nullptr;
        return prv_scratch(view, get_name_string(view, v));
    }
    case kGravuTypeKeycode: {
        uint16_t v = svgml_u16(value, 0);
        if (v == kSvgmlUnset16) return nullptr;
        if (v == kSvgmlInherit16) return prv_scratch(view, "inherit");
        const char *name = key_name(v, nullptr);
        if (name) return prv_scratch(view, name);
        // Other codes in hex, the form the reader takes after "#" (decimal would read back
        // as another key).
        if ((v >= '0' && v <= '9') || (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z'))
            snprintf(text, sizeof text, "%c", (char)v);
        else
            snprintf(text, sizeof text, "#%x", v);
        return prv_scratch(view, text);
    }
    case kGravuTypeShortFixed: {
        uint16_t v = svgml_u16(value, 0);
        if (v == kSvgmlUnset16) return nullptr;
        if (v == kSvgmlInherit16) return prv_scratch(view, "inherit");
        return prv_scratch(view, prv_decimals((int16_t)v, 256, 2).c_str());
    }
    case kGravuTypeType: {
        uint16_t v = svgml_u16(value, 0);
        if (v == 0) return nullptr;
        if (format_value(view, kGravuTypeType, value, text, sizeof text) != kGravuOk)
            return nullptr;
        return prv_scratch(view, text);
    }
    case kGravuTypeTrigger: {
        // Bits 30 and 31 are options and not events, so a set with nothing but options counts as
        // empty.
        if ((svgml_u32(value, 0) & kTriggerSetMask) == 0) return nullptr;
        format_value(view, kGravuTypeTrigger, value, text, sizeof text);
        return prv_scratch(view, text);
    }
    default:
        // A type without a text form is reported, but null makes the caller leave the attribute
        // out, so the rest of the element is still written.
        svgml_error(kGravuInvalid);
        return nullptr;
    }
}

namespace {

// " name='text'" of an attribute the element has, when its value has a text.
int prv_write_formatted(SvgmlWriter *w, svgml *view, const uint8_t *record, GravuAttributeCode d) {
    const char *text = format_attribute_value(view, d, record + code_position(d));
    if (!text) return 0;
    prv_put(w, " %s='%s'", attribute_name_by_index(code_id(d) - 1, ""), text);
    w->on_line++;
    return 1;
}

} // namespace

// Writes a text that is stored inside the record, with its special characters escaped. Returns 1
// when something was written, and 0 for a missing attribute or an unset or empty text.
int write_text_attribute(SvgmlWriter *w, svgml *view, int32_t element, uint32_t id) {
    uint8_t *record = get_element(view, element, 0);
    GravuAttributeCode d = record ? lookup_element_attribute(record, id) : 0;
    if (!d) return 0;
    const char *text;
    size_t length;
    if (id == kAttrTextBuffer) {
        if (text_is_unset(record)) return 0;
        text = text_buffer(record);
        // A `textArea` is written by its stored length, a `text` up to its closing zero.
        length = element_code(record) == kElemTextArea ? (size_t)text_length(record) : strlen(text);
    } else {
        text = (const char *)record + code_position(d);
        if (text[0] == 0) return 0;
        length = strlen(text);
    }
    if (length == 0) return 0;
    std::string copy(text, length);
    prv_write_text(w, attribute_name_by_index(id - 1, ""), copy.c_str(), length);
    return 1;
}

int write_flag_set(SvgmlWriter *w, const char *name, uint16_t bits) {
    // Without bit 15 nothing is left in an empty or unset value (0 and 0x8000), so no attribute is
    // written. "None" (0xe000) has further bits and passes; it must be caught before the loop,
    // which would list it as three single flags.
    if (!(bits & 0x7fff) || bits == kSvgmlUnset16) return 0;
    std::string text;
    if (bits == kSvgmlNone16) {
        text = "none";
    } else {
        // Names the flags from the lowest bit up: a value of 5 becomes the names for 1 and 4 with
        // a comma between them.
        for (uint32_t bit = 0; bit < 16; bit++) {
            if (!(bits & (1u << bit))) continue;
            if (!text.empty()) text += ", ";
            text += filter_name(1u << bit, "unprintable");
        }
    }
    prv_put(w, " %s='%s'", name, text.c_str());
    w->on_line++;
    return 1;
}

int write_keyword_attribute(SvgmlWriter *w, svgml *view, int32_t element, GravuAttributeCode code) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return 0;
    GravuAttributeCode d = lookup_element_attribute(record, code);
    if (!d || record[code_position(d)] == kSvgmlUnset8) return 0;
    return prv_write_formatted(w, view, record, d);
}

int write_event_set(SvgmlWriter *w, svgml *view, int32_t element, GravuAttributeCode code) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return 0;
    GravuAttributeCode d = lookup_element_attribute(record, code);
    // An empty set (no trigger) has no text of its own.
    if (!d || (svgml_u32(record, code_position(d)) & kTriggerSetMask) == 0) return 0;
    return prv_write_formatted(w, view, record, d);
}

// Finds the element's own descriptor for the attribute, which holds the position in this kind of
// record, and picks the writer that fits its type. An element without the attribute gives 0, which
// lets prv_write_ids try ids that an element kind may not have.
int write_attribute(SvgmlWriter *w, svgml *view, int32_t element, GravuAttributeCode code) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return 0;
    GravuAttributeCode d = lookup_element_attribute(record, code);
    if (!d) return 0;
    if (code_id(d) == kAttrAttributeType) return write_keyword_attribute(w, view, element, d);
    if (code_type(d) == kGravuTypeTrigger) return write_event_set(w, view, element, d);
    if (prv_text_kind_value(d)) return write_text_attribute(w, view, element, code_id(d));
    return prv_write_formatted(w, view, record, d);
}

// Writes the elements that start in the range one after another, each with its whole subtree. A
// failure ends the walk and is reported again at each level of nesting it passes on the way up.
int write_element(SvgmlWriter *w, svgml *view, int32_t from, int32_t to, int depth) {
    for (int32_t at = from; at < to && at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) return svgml_fail(kGravuInvalid);
        int status = prv_write_one(w, view, at, depth);
        if (status != kGravuOk) return svgml_fail(status);
        record = get_element(view, at, 0);
        at += (int32_t)element_subtree(record);
    }
    return kGravuOk;
}

int write_svgml_range(SvgmlWriter *w, svgml *view, int32_t from, int32_t to, int depth) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    // An empty or read-only view counts as success and produces no output, not even the final line
    // break.
    if (view->end <= view->first || (view->open_flags & kOpenReadOnly)) return kGravuOk;
    // An offset of 0 stands for "not given": content offsets start at 4. Without a start, the
    // range begins at the view's first element, and without an end too it covers the whole view. A
    // start without an end means that one element with its subtree.
    if (from == 0) {
        from = view->first;
        if (to == 0) to = view->end;
    }
    uint8_t *record = get_element(view, from, 0);
    if (!record) return svgml_fail(kGravuInvalid);
    if (to == 0) to = from + (int32_t)element_subtree(record);
    svgmlumem *doc = view->doc;
    // Lends the writer's scratch buffer to the document for the length of the walk. The writer is
    // a local variable of the entry points, so the pointer must be cleared before returning or
    // later formatting would write to dead stack memory.
    doc->writer_scratch = w->scratch;
    doc->writer_scratch_size = sizeof w->scratch;
    int status = write_element(w, view, from, to, depth);
    if (depth == 0) prv_put(w, "\n");
    // Runs after a failed walk too, so the output holds what was written up to the error, and the
    // text still in the line buffer is not lost.
    prv_flush(w);
    doc->writer_scratch = nullptr;
    doc->writer_scratch_size = 0;
    return status;
}

// Writes to a file that the caller opened and closes. A null view is passed on, and
// write_svgml_range reports it.
int write_svgml(FILE *file, svgml *view, int32_t from, int32_t to, int depth) {
    SvgmlWriter w = {};
    w.instance = view ? view->instance : nullptr;
    w.file = file;
    return write_svgml_range(&w, view, from, to, depth);
}

// Writes into the caller's buffer, which ends with a zero. A text that does not fit is cut to size
// - 1 bytes and the result is still the walk's status, so the return value does not tell that the
// buffer was too small.
int write_svgml_to_string(char *buffer, size_t size, svgml *view, int32_t from, int32_t to,
                          int depth) {
    if (!buffer || size == 0) return svgml_fail(kGravuInvalid);
    // Makes the result an empty string for the paths that return before anything is flushed, such
    // as a read-only view.
    buffer[0] = 0;
    SvgmlWriter w = {};
    w.instance = view ? view->instance : nullptr;
    w.target = buffer;
    w.target_size = size;
    return write_svgml_range(&w, view, from, to, depth);
}
