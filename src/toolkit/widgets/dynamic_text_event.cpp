// Text, layout and container widgets: dynamic text that sizes its element, horizontal springs,
// aligned content, popup dialogs, pass-through and container classes, dynamic text areas,
// sprite images, inline text items and the mixed-text stack.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/event/register_widget_type.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace {

// A length packs two parts into 32 bits: signed pixels in the low 16 and a percentage in the 12
// above. The cast restores the sign, so 0x0064FFF6 reads as -10 pixels with 100 percent.
int32_t prv_pixels(int32_t length) {
    return (int16_t)(length & 0xffff);
}
int32_t prv_percent_part(int32_t length) {
    return (length >> 16) & 0xfff;
}
// Replaces the low half only, so the percentage and the flag bits above it survive. An unset
// length starts from 0, since the bits of the unset marker would otherwise be read as a
// percentage. The cast through uint16_t keeps a negative pixel count from filling the upper half
// with ones.
int32_t prv_with_pixels(int32_t length, int32_t pixels) {
    if (length == kSvgmlNone) length = 0;
    return (int32_t)(((uint32_t)length & 0xffff0000u) | (uint16_t)(int16_t)pixels);
}

bool prv_first_pass(int32_t code, intptr_t a3) {
    return (code == kEvLoad || code == kEvUnload || code == kEvReload) && a3 == 1;
}

// A missing record and an unset length both come back as kSvgmlNone, so callers need just one
// test.
int32_t prv_box(svgml *view, int32_t element, uint32_t position) {
    const uint8_t *rec = ev_record(view, element);
    return rec ? svgml_i32(rec, position) : kSvgmlNone;
}
void prv_set_box(svgml *view, int32_t element, uint32_t position, int32_t value) {
    uint8_t *rec = ev_record(view, element);
    if (rec) svgml_set_u32(rec, position, (uint32_t)value);
}

// The row an element belongs to (nearest ancestor with system-events all) and its items.
std::vector<int32_t> prv_row_items(svgml *view, int32_t element) {
    std::vector<int32_t> items;
    int32_t row = ev_parent(view, element);
    while (row != kSvgmlNone && !ev_system_events_all(view, row)) row = ev_parent(view, row);
    if (row == kSvgmlNone) return items;
    int32_t end = ev_subtree_end(view, row);
    for (int32_t at = ev_next(view, row, false); at < end && ev_in_view(view, at);) {
        const uint8_t *rec = ev_record(view, at);
        // An item is an interaction element that is itself marked all. Its subtree is skipped, so
        // items nested in it do not join this row. The list comes out in document order, and
        // callers depend on that to find the item before a given one.
        if (rec && (element_code(rec) & kGroupBitInteraction) &&
            svgml_u8(rec, kPosSystemEvents) == kKwAll) {
            items.push_back(at);
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
    return items;
}

// The width a text takes in its effective font (family, size, style and letter spacing).
int32_t prv_measure_text(svgml *view, int32_t text) {
    uint8_t *rec = ev_record(view, text);
    GravuGraphics *graphics = get_graphics(view->instance);
    // Callers store the result as a width without checking it, so an unset text or a missing
    // renderer gives 0 and not an error code.
    if (!rec || !graphics || text_is_unset(rec)) return 0;
    const char *family = get_font_family(view, text);
    int32_t advance = 0;
    return Ov_Gui_LattixFont_MeasureText(
        graphics, family ? family : "", get_font_size(view, text), get_text_style_flags(view, text),
        get_letter_spacing(view, text), text_length(rec), text_buffer(rec), &advance);
}

// Adds a move to the position fields that suit the element's kind, changing the pixel part only.
// The first_relative flag belongs to the caller's loop: it has to be true before the first element
// and is cleared by each element moved.
void prv_move(svgml *view, int32_t element, int32_t dx, int32_t dy, bool &first_relative) {
    uint8_t *rec = ev_record(view, element);
    if (!rec) return;
    GravuElementCode code = element_code(rec);
    auto shift = [&](uint32_t position, int32_t delta) {
        int32_t value = svgml_i32(rec, position);
        if (value == kSvgmlNone) value = 0;
        // A relative coordinate is shifted on the first moved element only. Those after it follow
        // from it, so shifting each of them would add the same move again. The flag is cleared at
        // the end of the function, which lets both axes of the first element shift.
        if ((value & kSvgmlLengthRelative) && !first_relative) return;
        svgml_set_u32(rec, position, (uint32_t)prv_with_pixels(value, prv_pixels(value) + delta));
    };
    switch (code) {
    case kElemG:
        // A group is moved through the two translation words of its transform, which carries its
        // content along; an unset word counts as 0.
        svgml_set_u32(rec, kPosTransform,
                      (uint32_t)((svgml_i32(rec, kPosTransform) == kSvgmlNone
                                      ? 0
                                      : svgml_i32(rec, kPosTransform)) +
                                 dx));
        svgml_set_u32(rec, kPosTransform + 4,
                      (uint32_t)((svgml_i32(rec, kPosTransform + 4) == kSvgmlNone
                                      ? 0
                                      : svgml_i32(rec, kPosTransform + 4)) +
                                 dy));
        break;
    case kElemText:
        shift(kPosTextX, dx);
        // An unset y stays unset, whereas an unset x is taken as 0 and written.
        if (svgml_i32(rec, kPosTextY) != kSvgmlNone) shift(kPosTextY, dy);
        break;
    default: {
        uint32_t x = attribute_position(view, element, kAttrX, nullptr);
        uint32_t y = attribute_position(view, element, kAttrY, nullptr);
        if (code == kElemCircle) {
            x = attribute_position(view, element, kAttrCx, nullptr);
            y = attribute_position(view, element, kAttrCy, nullptr);
        }
        // Position 0 is taken to mean that the element has no such attribute, and that axis is
        // then left alone.
        if (x) shift(x, dx);
        if (y) shift(y, dy);
        break;
    }
    }
    first_relative = false;
}

// The move along one axis for an alignment digit: 1 centre, 2 start, 3 end, else none.
double prv_align_shift(int32_t digit, int32_t size, int32_t start, int32_t length) {
    switch (digit) {
    case 1:
        return (size - length) / 2.0 - start;
    case 2:
        return -start;
    case 3:
        return size - (length + start);
    default:
        return 0;
    }
}

// The widget value holds two digits: units align horizontally, tens vertically, and 0 leaves the
// axis as it is. So 13 is the end horizontally and the centre vertically. The shift is worked out
// from the content's present bounds, so calling this again on aligned content moves nothing.
int prv_align(svgml *view, int32_t element) {
    int32_t value = ev_value(view, element);
    if (value == 0 || value == kSvgmlNone) return kGravuOk;
    int32_t w = 0, h = 0, bx = 0, by = 0, bw = 0, bh = 0;
    get_element_size(view, element, &w, &h);
    static const uint32_t kKinds[] = {kElemRect, kElemText, kElemImage, kElemCircle,  kElemArc,
                                      kElemLine, kElemSvg,  kElemUse,   kElemTextArea};
    if (compute_subtree_bounds(view, element, &bx, &by, &bw, &bh, 0, kKinds, 9) != 0)
        return kGravuOk;
    double dx = prv_align_shift(value % 10, w, bx, bw);
    double dy = prv_align_shift(value / 10 % 10, h, by, bh);
    // Half a pixel counts as aligned. Centring 50 in 101 puts the start at 25.5: from 25 the shift
    // is 0.5 and would round to 1, from 26 it is -0.5 and would round to -1, so without this
    // tolerance the content would jump back and forth on each call.
    int32_t ix = fabs(dx) <= 0.5 ? 0 : (int32_t)lround(dx);
    int32_t iy = fabs(dy) <= 0.5 ? 0 : (int32_t)lround(dy);
    if (!ix && !iy) return kGravuOk;
    bool first_relative = true;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        GravuElementCode code = ev_code(view, at);
        // Definitions, styles and variables take no place in the layout, so their subtrees are
        // passed over whole.
        if (ev_is_definition(code) || code == kElemStyle || code == kElemVar) {
            at = ev_subtree_end(view, at);
            continue;
        }
        // A link or a non-presentation element is not moved itself; the walk goes into it and
        // moves the content it holds.
        if (code == kElemA || !(code & kGroupBitPresentation)) {
            at = ev_next(view, at, false);
            continue;
        }
        // Only the outermost drawn element is shifted, because its content goes with it. Hidden
        // elements keep their position, and their subtrees are skipped as well.
        if (ev_displayed(view, at)) prv_move(view, at, ix, iy, first_relative);
        at = ev_subtree_end(view, at);
    }
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    return kGravuOk;
}

} // namespace

GRAVU_WIDGET(null_type_event) {
    (void)view, (void)source, (void)element, (void)time, (void)code, (void)a1, (void)a2, (void)a3;
    return kGravuOk;
}

GRAVU_WIDGET(application_widget_event) {
    (void)source;
    // The widget puts itself in place of the original source, so the application sees the widget
    // as the sender. The application's status becomes the result.
    return send_event(view, element, kEvApplication, time, code, a1, a2, a3);
}

// Works in two directions: an event from inside goes up to the parent, while one from elsewhere
// goes down to the outermost descendants that accept it. Codes outside the two ranges are refused
// with kGravuInvalid.
GRAVU_WIDGET(widget_container_event) {
    if (!((code >= 17 && code <= 41) || (code >= 52 && code <= 55))) return kGravuInvalid;
    if (source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (element_accepts_event(view, at, code)) {
            // The container is the source here. For the receiver that is not a source inside
            // itself, so it handles the event as its own and does not pass it up again. Its
            // subtree is skipped, as handing the event further down is its own business.
            post_event(view, element, at, time, code, a1, a2, a3);
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
    return kGravuOk;
}

// Keeps the element as wide as its text. The default handler runs first, because a kEvSetText
// changes the text there and the width has to be measured from the new one.
GRAVU_WIDGET(dynamic_text_event) {
    int32_t text =
        ev_is_container(view, element) ? ev_find(view, element, "text", false, true) : kSvgmlNone;
    GravuElementCode kind = ev_code(view, text);
    if (kind != kElemText && kind != kElemTextArea) return widget_fail(kGravuInvalid);
    if (code == kEvMouseMove || prv_first_pass(code, a3)) return kGravuOk;
    int32_t before = prv_box(view, element, kPosBoxWidth);
    int status = default_widget_event(view, source, element, time, code, a1, a2, a3);
    int32_t width = prv_measure_text(view, text);
    // The result is plain pixels without a percentage, and it is compared with the whole stored
    // length. An element with an unset or a percentage width is therefore given a pixel width the
    // first time.
    int32_t now = prv_with_pixels(kSvgmlNone, width) & 0xffff;
    // The parent is told only of a real change, so events that leave the text alone cause no new
    // layout.
    if (now != before) {
        prv_set_box(view, element, kPosBoxWidth, now);
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    }
    return status;
}

// Takes up the room the other items of its row leave free. Its width is 100 percent less the sum
// of theirs, kept as a mixed length: with neighbours of 30 pixels and 20 percent it becomes 80
// percent less 30 pixels. Its x follows from the item before it, which must have been placed
// earlier in the pass.
GRAVU_WIDGET(horizontal_spring_event) {
    if (ev_code(view, element) != kElemUse) return widget_fail(kGravuInvalid);
    if (code == kEvLoad || code == kEvReload) {
        if (prv_box(view, element, kPosBoxX) == kSvgmlNone) prv_set_box(view, element, kPosBoxX, 0);
        if (prv_box(view, element, kPosBoxY) == kSvgmlNone) prv_set_box(view, element, kPosBoxY, 0);
        int32_t percent = 100, pixels = 0, previous = kSvgmlNone;
        std::vector<int32_t> items = prv_row_items(view, element);
        for (int32_t item : items) {
            if (item == element) continue;
            int32_t width = prv_box(view, item, kPosBoxWidth);
            // An item without a width takes nothing from the spring.
            if (width == kSvgmlNone) continue;
            percent -= prv_percent_part(width);
            pixels -= prv_pixels(width);
        }
        // The items are in document order, so the last one seen before this element is its left
        // neighbour. The first item of a row has none and gets x 0.
        for (int32_t item : items) {
            if (item == element) break;
            previous = item;
        }
        prv_set_box(view, element, kPosBoxWidth,
                    (int32_t)((uint32_t)(percent & 0xfff) << 16 | (uint16_t)(int16_t)pixels));
        int32_t x = 0;
        if (previous != kSvgmlNone) {
            int32_t px = prv_box(view, previous, kPosBoxX),
                    pw = prv_box(view, previous, kPosBoxWidth);
            if (px == kSvgmlNone) px = 0;
            if (pw == kSvgmlNone) pw = 0;
            // Percentages and pixels are added separately: a neighbour at 10 pixels with a width
            // of 20 percent and 5 pixels gives 20 percent and 15 pixels. The mask and the 16-bit
            // cast keep either part from spilling into the other.
            x = (int32_t)((uint32_t)((prv_percent_part(px) + prv_percent_part(pw)) & 0xfff) << 16 |
                          (uint16_t)(int16_t)(prv_pixels(px) + prv_pixels(pw)));
        }
        prv_set_box(view, element, kPosBoxX, x);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(aligned_content_event) {
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if (code == kEvMouseMove) return kGravuOk;
    bool loading = (view->state & kStateLoading) != 0;
    if (source_inside(view, source, element)) {
        widget_container_event(view, source, element, time, code, a1, a2, a3);
        // While the view loads, content reports many changes; aligning for each would be wasted
        // work, as the later load pass aligns once for all of them.
        if ((code == kEvChange || code == kEvSetSize) && !loading) prv_align(view, element);
        return kGravuOk;
    }
    if ((code == kEvLoad || code == kEvReload) && a3 == 1) {
        // Without a value in the markup the content is aligned to the start on both axes. This
        // happens in the first pass, so the value is there when the later pass aligns.
        if (code == kEvLoad && ev_value(view, element) == kSvgmlNone)
            ev_set_value(view, element, 22);
        return kGravuOk;
    }
    switch (code) {
    case kEvSetSize:
        widget_container_event(view, source, element, time, code, a1, a2, a3);
        return prv_align(view, element);
    case kEvGetValue:
        if (a3) *(int32_t *)a3 = ev_value(view, element);
        return kGravuOk;
    case kEvSetValue:
        // Both digits must lie between 0 and 3: 33 is accepted, 25 is not. A refused value is
        // ignored and the call still reports success, so a caller that needs to know has to read
        // the value back.
        if (a3 >= 0 && a3 <= 39 && a3 % 10 <= 3 && a3 != ev_value(view, element)) {
            ev_set_value(view, element, (int32_t)a3);
            prv_align(view, element);
        }
        return kGravuOk;
    case kEvLoad:
    case kEvReload:
        widget_container_event(view, source, element, time, code, a1, a2, a3);
        return prv_align(view, element);
    case kEvUnload:
    case kEvNull:
        return kGravuOk;
    default:
        widget_container_event(view, source, element, time, code, a1, a2, a3);
        // The container handler only passes events on. The widget's own highlight animation and
        // its notice to the parent come from the default handler.
        if (code == kEvHighlight || code == kEvUnhighlight)
            return default_widget_event(view, source, element, time, code, a1, a2, a3);
        return kGravuOk;
    }
}

// Lets through just the events named here. Others end with success, so what happens in the dialog,
// such as a click, is not reported to the element around it.
GRAVU_WIDGET(popup_dialog_event) {
    if (prv_first_pass(code, a3))
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    if (code == kEvKeyPress) {
        int32_t key = (int32_t)a1;
        // a3 points to the sender's copy of the key. Setting it to 0 leaves the sender no key to
        // act on, so that only tab, backtab and select still have an effect while the dialog has
        // the keys.
        if (key != kKeyTab && key != kKeySelect && key != kKeyBacktab && a3 &&
            a3 != (intptr_t)kEvUnset)
            *(int32_t *)a3 = 0;
        return kGravuOk;
    }
    if (code == kEvActivate)
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    if ((code == kEvLoad || code == kEvReload) && a3 == 2) {
        // The dialog takes the focus only when no element of the view holds it, so a focus that
        // was set before this pass stays where it is.
        if (!ev_in_view(view, view->doc->remembered[kRememberFocus]))
            set_focus(view, element, true, false, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                      (intptr_t)kEvUnset);
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    }
    return kGravuOk;
}

namespace {

// A height large enough that only the row limit ends the layout of a text area.
constexpr int32_t kUnboundedAreaHeight = 32767;

// The height the text area's text takes in at most `rows` rows (unset: all of it).
int32_t prv_area_block_height(svgml *view, int32_t area, int16_t rows) {
    uint8_t *rec = ev_record(view, area);
    int32_t height = svgml_i32(rec, kPosTextHeight);
    // Measures by trial: the row limit and a huge height are written into the record, the text is
    // laid out, and the height is put back. The layout has to be dropped before, or the old one
    // would be measured, and again after, or the trial layout would be drawn.
    svgml_set_u16(rec, kPosAreaRows, (uint16_t)rows);
    svgml_set_u32(rec, kPosTextHeight, (uint32_t)kUnboundedAreaHeight);
    drop_text_layout(rec);
    int32_t block = 0;
    get_text_layout(view, area, nullptr, nullptr, &block, (int32_t)kSvgmlUnset32, 0);
    // The record is looked up again, so that no pointer is held across the layout call.
    rec = ev_record(view, area);
    svgml_set_u32(rec, kPosTextHeight, (uint32_t)height);
    // The row limit is left unset and not restored. A caller that wants a limit has to write it
    // afterwards, as the resize does at once or the end of the collapse animation does later.
    svgml_set_u16(rec, kPosAreaRows, kSvgmlUnset16);
    drop_text_layout(rec);
    return block;
}

// Whether an animation element is under way (started, running or started again).
bool prv_animation_running(svgml *view, int32_t animation) {
    const uint8_t *rec = ev_record(view, animation);
    if (!rec || !(element_code(rec) & kKindBitAnimation)) return false;
    uint8_t state = svgml_u8(rec, kPosRunState);
    return state == kRunStarted || state == kRunRunning || state == kRunRestart;
}

// Shows the whole text (expand) or the widget's row count (collapse): through the widget's
// "expand" or "collapse" animation when it has one (`flags` go to its trigger), else at once.
void prv_area_resize(svgml *view, int32_t element, int32_t area, int64_t time, bool expand,
                     uint32_t flags = 0) {
    int32_t value = ev_value(view, element);
    // The widget value is the row count when collapsed; unset, 0 or a negative value means no
    // limit. With value 3 a collapse aims at the height of 3 rows.
    int16_t limit = expand || value == kSvgmlNone || value <= 0 ? kSvgmlUnset16 : (int16_t)value;
    int32_t target = prv_area_block_height(view, area, limit);
    int32_t parent = widget_parent_or_app(view, element);
    // The parent hears of the start here. The matching kEvSetSize follows when the size has
    // settled: below when there is no animation, otherwise when the animation ends.
    post_event(view, element, parent, time, expand ? kEvExpand : kEvCollapse, (intptr_t)kEvUnset,
               (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    int32_t animation = ev_find(view, element, expand ? "expand" : "collapse", false, true);
    if (ev_in_view(view, animation) && (ev_code(view, animation) & kKindBitAnimation)) {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)target);
        // The target depends on the text, so it is written into the animation just before it is
        // triggered. The animation-end case resets the attribute.
        set_attribute_text(view, animation, kAttrTo, text, -1);
        ev_animate(view, element, time, expand ? kEvExpand : kEvCollapse, flags);
        return;
    }
    int32_t area_width = 0, area_height = 0, width = 0, height = 0;
    // Both sizes are read before either is written, since the new element height is worked out
    // from the old ones.
    get_element_size(view, area, &area_width, &area_height);
    get_element_size(view, element, &width, &height);
    prv_set_box(view, area, kPosTextHeight, (uint16_t)(int16_t)target);
    // The widget grows by as much as its text area, which keeps the space around the text: widget
    // 100, area 60 and target 90 give 130.
    prv_set_box(view, element, kPosBoxHeight, (uint16_t)(int16_t)(height + target - area_height));
    uint8_t *rec = ev_record(view, area);
    svgml_set_u16(rec, kPosAreaRows, (uint16_t)limit);
    drop_text_layout(rec);
    post_event(view, element, parent, time, kEvSetSize, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
               (intptr_t)kEvUnset);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

} // namespace

GRAVU_WIDGET(dynamic_textarea_event) {
    int32_t area = ev_find(view, element, "text", false, true);
    if (ev_code(view, area) != kElemTextArea) return widget_fail(kGravuInvalid);
    uint8_t *rec = ev_record(view, area);
    // The row limit in the record doubles as the state of the widget: no limit means expanded.
    // There is no separate flag to keep in step with it.
    bool shown_in_full = svgml_u16(rec, kPosAreaRows) == kSvgmlUnset16;
    switch (code) {
    case kEvLoad:
        // The row count from the markup is applied in the first pass, before anything is measured
        // or placed.
        if (a3 == 1 && ev_value(view, element) != kSvgmlNone)
            svgml_set_u16(rec, kPosAreaRows, (uint16_t)(int16_t)ev_value(view, element));
        drop_text_layout(ev_record(view, area));
        break;
    case kEvReload:
        drop_text_layout(rec);
        break;
    case kEvGetValue:
        if (a3) *(int32_t *)a3 = ev_value(view, element);
        return kGravuOk;
    case kEvSetValue:
        // An unchanged row count starts no resize, but the event still reaches the default handler
        // and its change notice.
        if ((int32_t)a3 == ev_value(view, element)) break;
        ev_set_value(view, element, (int32_t)a3);
        // The expansion ends at once before the collapse starts: both animations change the
        // same height, and running together the one later in the markup would win every step
        // (an expand after the collapse left the widget at full height around fewer rows).
        if (shown_in_full) prv_area_resize(view, element, area, time, true, kTriggerJumpToEnd);
        prv_area_resize(view, element, area, time, false);
        break;
    case kEvClick:
        prv_area_resize(view, element, area, time, !shown_in_full);
        break;
    case kEvSetState:
        // Handled in full by the resize, which posts its own notice; going on to the default
        // handler would report the state a second time.
        if (a3 == kEvExpand || a3 == kEvCollapse) {
            prv_area_resize(view, element, area, time, a3 == kEvExpand);
            return kGravuOk;
        }
        if (a3 == 6 || a3 == 7) return kGravuOk;
        break;
    case kEvAnimationEnd: {
        const char *name = ev_in_view(view, source) ? ev_id(view, source) : "";
        bool collapsed = strcmp(name, "collapse") == 0;
        // The source is the animation element. Only the two that change the height matter here;
        // the end of another one goes straight to the default handler.
        if (!collapsed && strcmp(name, "expand") != 0) break;
        // A run that was started again ends its old run first: the new run goes on to its
        // own target, so only the size notice is due.
        if (prv_animation_running(view, source)) {
            post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                       (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
            break;
        }
        if (collapsed) {
            // The row limit comes back only now, after the collapse has run. Set at its start, it
            // would remove the lower rows while the area was still tall.
            int32_t value = ev_value(view, element);
            rec = ev_record(view, area);
            svgml_set_u16(rec, kPosAreaRows,
                          value == kSvgmlNone || value <= 0 ? kSvgmlUnset16 : (uint16_t)value);
            drop_text_layout(rec);
        }
        reset_attribute(view, source, kAttrTo);
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        break;
    }
    case kEvAnimationIteration:
        // Tells the parent again while the height is still changing, so that it can keep its own
        // layout in step.
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        break;
    default:
        break;
    }
    int status = default_widget_event(view, source, element, time, code, a1, a2, a3);
    // The default handler has replaced the text, so a layout built for the old one must go.
    if (code == kEvSetText) drop_text_layout(ev_record(view, area));
    return status;
}

namespace {

constexpr const char *kSpriteSource = "source/gravu/libgravu/event/sprite_image_event";
// Delay of the element timer that asks for the next batch of frames while an animation runs.
constexpr int64_t kSpritePreloadDelayMs = 10;

// A number attribute of an animation (its from or to), none when unset.
int32_t prv_animation_number(svgml *view, int32_t animation, uint32_t attribute) {
    if (attribute_is_unset(view, animation, attribute)) return kSvgmlNone;
    char text[32] = {};
    if (get_attribute_text(view, animation, attribute, text, sizeof text) != kGravuOk)
        return kSvgmlNone;
    char *end = nullptr;
    double number = strtod(text, &end);
    return end == text ? kSvgmlNone : (int32_t)lround(number);
}

// The frame range an animation of the sprite runs through: false without an end frame.
bool prv_frame_range(svgml *view, int32_t element, int32_t animation, int32_t *from, int32_t *to) {
    if (!ev_in_view(view, animation) || !(ev_code(view, animation) & kKindBitAnimation))
        return false;
    *to = prv_animation_number(view, animation, kAttrTo);
    if (*to == kSvgmlNone) return false;
    *from = prv_animation_number(view, animation, kAttrFrom);
    // Without a start of its own the animation begins at the frame now shown, or before one is
    // shown at the widget value. If that is unset too, there is no range.
    if (*from == kSvgmlNone) *from = svgml_i32(ev_record(view, element), kPosDataBlock);
    if (*from == kSvgmlNone) *from = ev_value(view, element);
    return *from != kSvgmlNone;
}

// The frame after which preloading goes on: the last one preloaded, else the current one, else
// the one before the animation's first frame.
int32_t prv_preload_base(svgml *view, int32_t element, int32_t from, int32_t step) {
    const uint8_t *rec = ev_record(view, element);
    int32_t last = svgml_i32(rec, kPosDataBlock + 4);
    if (last != kSvgmlNone) return last;
    int32_t current = svgml_i32(rec, kPosDataBlock);
    if (current != kSvgmlNone) return current;
    // While loading no frame is shown yet: the one to be shown is drawn anyway.
    int32_t value = ev_value(view, element);
    return value != kSvgmlNone ? value : from - step;
}

// For a range of 1 to 10 with frame 6 preloaded there is more to load, with frame 10 there is not.
// A range that runs downwards is compared the other way round.
bool prv_frames_left(svgml *view, int32_t element, int32_t animation) {
    int32_t from = 0, to = 0;
    if (!prv_frame_range(view, element, animation, &from, &to)) return false;
    int32_t step = to >= from ? 1 : -1;
    int32_t base = prv_preload_base(view, element, from, step);
    return step > 0 ? base < to : base > to;
}

// Loads the next "mode" frames of the animation's direction into the asset cache for every
// image of the sprite, so that the frames are there when the animation reaches them.
void prv_preload_frames(svgml *view, int32_t element, int32_t animation) {
    int32_t count = ev_mode(view, element);
    GravuAssetCache *cache = get_cache(view->instance);
    int32_t from = 0, to = 0;
    if (count == kSvgmlNone || count <= 0 || !cache ||
        !prv_frame_range(view, element, animation, &from, &to))
        return;
    int32_t step = to >= from ? 1 : -1;
    int32_t frame = prv_preload_base(view, element, from, step);
    int32_t end = ev_subtree_end(view, element);
    for (int32_t n = 0; n < count; n++) {
        int32_t next = frame + step;
        if (step > 0 ? next > to : next < to) break;
        frame = next;
        for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
             at = ev_next(view, at, false)) {
            if (ev_code(view, at) != kElemImage) continue;
            const uint8_t *image = ev_record(view, at);
            char name[96];
            // The frame number is put into a copy; the image record has to go on naming the frame
            // that is shown.
            memcpy(name, image + kPosImageHref, sizeof name);
            name[sizeof name - 1] = 0;
            bool sync = svgml_u8(image, kPosImageLoad) == kGravuKwSync;
            if (sprite_frame_name(name, sizeof name, frame) == 0) {
                report_error(kSpriteSource, 236, kGravuInvalid, "Invalid file name syntax", name,
                             nullptr, 0);
                continue;
            }
            char path[96];
            if (resolve_path(view, name, path, (int)sizeof path) != kGravuOk || !path[0]) {
                report_error(kSpriteSource, 243, kGravuInvalid, "Invalid path", name, nullptr, 0);
                continue;
            }
            GravuCacheEntry *entry =
                acquire_cache_entry(cache, path, sync ? kGravuAcquireLoad : kGravuAcquireLoad1);
            // The entry is released at once: the point is to have the frame loaded into the cache,
            // and no reference is held for it.
            if (entry) release_cache_entry(cache, entry);
        }
    }
    // The position moves on even when a name or path failed, so the same failing frames are not
    // tried again with each batch.
    svgml_set_u32(ev_record(view, element), kPosDataBlock + 4, (uint32_t)frame);
}

} // namespace

GRAVU_WIDGET(sprite_image_event) {
    uint8_t *rec = ev_record(view, element);
    // The widget's data block holds two 32-bit words, the frame shown and the last one preloaded,
    // so it must have at least 8 bytes.
    if (!rec || !ev_is_container(view, element) || svgml_i16(rec, kPosDataSize) <= 7)
        return widget_fail(kGravuInvalid);
    if (code == kEvGetValue) {
        if (a3) *(int32_t *)a3 = ev_value(view, element);
        return kGravuOk;
    }
    if (code == kEvTimer) {
        // The timer argument is the animation element, given when the timer was set at the end of
        // this handler.
        prv_preload_frames(view, element, (int32_t)a3);
        return kGravuOk;
    }
    if (code == kEvSetValue) ev_set_value(view, element, (int32_t)a3);
    if ((code == kEvLoad || code == kEvReload) && a3 == 1) {
        // Both words are cleared on each load, so that the frame is set anew even if the value is
        // the same, and preloading starts from it.
        svgml_set_u32(rec, kPosDataBlock, kSvgmlUnset32);
        svgml_set_u32(rec, kPosDataBlock + 4, kSvgmlUnset32);
        if (ev_mode(view, element) != kSvgmlNone && ev_mode(view, element) < 0)
            ev_set_mode(view, element, 0);
        int32_t animation = ev_find(view, element, "sprite-animation", false, true);
        if (ev_in_view(view, animation)) prv_preload_frames(view, element, animation);
    }
    rec = ev_record(view, element);
    int32_t value = ev_value(view, element);
    int32_t current = svgml_i32(rec, kPosDataBlock);
    bool animating =
        code == kEvAnimationStart || code == kEvAnimationEnd || code == kEvAnimationIteration;
    // The comparison is made for each event that gets this far, not just for kEvSetValue. A value
    // that was changed in some other way is thus shown at the next event.
    if (value != kSvgmlNone && value != current) {
        int32_t end = ev_subtree_end(view, element);
        for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
             at = ev_next(view, at, false)) {
            if (ev_code(view, at) != kElemImage) continue;
            uint8_t *image = ev_record(view, at);
            char name[96];
            memcpy(name, image + kPosImageHref, sizeof name);
            name[95] = 0;
            if (sprite_frame_name(name, sizeof name, value) == 0) {
                report_error(kSpriteSource, 417, kGravuInvalid, "Invalid file name syntax", name,
                             nullptr, 0);
                continue;
            }
            // Clearing the field removes the tail of a longer old name. The reference is unset
            // because it belonged to the previous frame.
            memset(image + kPosImageHref, 0, 96);
            memcpy(image + kPosImageHref, name, strlen(name));
            svgml_set_u32(image, kPosImageRef, kSvgmlUnset32);
            // Inside an animation the next frame follows at once; the old texture is kept
            // until then instead of being dropped for every frame.
            if (!animating) release_subtree_textures(view, at);
        }
        rec = ev_record(view, element);
        // Stored even when an image name could not be changed, so that the same error is not
        // reported for each following event.
        svgml_set_u32(rec, kPosDataBlock, (uint32_t)value);
        Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    }
    // The source is the animation that started or repeated. Loading is left to a timer so that it
    // does not hold up this event, and no timer is set once the last frame of the range is loaded.
    if ((code == kEvAnimationStart || code == kEvAnimationIteration) &&
        ev_mode(view, element) != kSvgmlNone && ev_mode(view, element) > 0 &&
        prv_frames_left(view, element, source))
        set_element_timer(view, element, kSpritePreloadDelayMs, source);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// Places an inline item right after the item before it in its focus scope: its x becomes that
// item's x plus width, keeping its own percentage and relative parts.
void inline_text_flow(svgml *view, int32_t element) {
    int32_t previous = kSvgmlNone;
    for (int32_t item : prv_row_items(view, element)) {
        if (item == element) break;
        previous = item;
    }
    // The first item of a row has nothing to follow and keeps its x.
    if (previous == kSvgmlNone || !ev_is_container(view, previous)) return;
    int32_t px = prv_box(view, previous, kPosBoxX), pw = prv_box(view, previous, kPosBoxWidth);
    // Only the pixel parts are added: a neighbour at 40 that is 25 wide puts this item at 65. A
    // percentage in the neighbour's lengths is not carried over.
    int32_t pixels =
        (px == kSvgmlNone ? 0 : prv_pixels(px)) + (pw == kSvgmlNone ? 0 : prv_pixels(pw));
    prv_set_box(view, element, kPosBoxX, prv_with_pixels(prv_box(view, element, kPosBoxX), pixels));
}

namespace {

// The focus scope of an element: its nearest ancestor whose system-events is all.
int32_t prv_focus_scope(svgml *view, int32_t element) {
    int32_t scope = ev_parent(view, element);
    while (scope != kSvgmlNone && !ev_system_events_all(view, scope))
        scope = ev_parent(view, scope);
    return scope;
}

// Focus follows the pointer along a row: an item the pointer reaches takes the focus from the
// item that holds it, when both lie in the same focus scope. Without a focus nothing moves.
void prv_focus_follows_pointer(svgml *view, int32_t element) {
    int32_t focus = view->doc->remembered[kRememberFocus];
    if (!ev_in_view(view, focus) || focus == element) return;
    // Without this test, moving the pointer over one row would take the focus away from an item of
    // another.
    if (prv_focus_scope(view, focus) != prv_focus_scope(view, element)) return;
    set_focus(view, element, true, true, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
              (intptr_t)kEvUnset);
}

// The view below a link view, when it is still one of the instance's live views.
svgml *prv_link_owner(svgml *view) {
    svgml *owner = view && view->doc ? (svgml *)view->doc->client_data : nullptr;
    if (!owner) return nullptr;
    // The stored pointer may outlive the view it names. It is compared with the live views first
    // and dereferenced only after a match.
    for (svgml *v = view->instance->view_list; v; v = v->above)
        if (v == owner) return (owner->state & kStateFailed) || !owner->doc ? nullptr : owner;
    return nullptr;
}

// The item's link: its `a` child named "link", else "href", with a non-empty path.
int32_t prv_item_link(svgml *view, int32_t element) {
    // "link" is tried before "href", and one with an empty path counts as absent, so the second
    // name can still supply the link.
    for (const char *name : {"link", "href"}) {
        int32_t a = ev_find(view, element, name, false, true);
        if (ev_code(view, a) != kElemA) continue;
        char href[256] = {0};
        get_attribute_text(view, a, kAttrHref, href, sizeof href);
        if (href[0]) return a;
    }
    return kSvgmlNone;
}

// Opens the view of the item's link above its view, placed at the item's left and bottom edge;
// the opened view's events come back to this view through the link view callback.
void prv_follow_item_link(svgml *view, int32_t element) {
    int32_t a = prv_item_link(view, element);
    if (a == kSvgmlNone) return;
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (get_element_bounds(view, element, &x, &y, &width, &height) != 0) return;
    // The link fires whatever its own trigger is: pass it the code it answers to.
    int32_t actuate = get_attribute_event(view, a, kAttrActuate);
    // An item at 20, 100 with height 30 opens its view at 20, 130. The view given here becomes the
    // opened view's client data, from which the callback finds its owner again.
    activate_links(view, a, actuate == kSvgmlNone ? kEvClick : actuate, x, y + height, view,
                   inline_link_view_event, false);
}

// Unloads the view the item's link opened: the view directly above, when it is a link view of
// this view (a view above that something else opened stays).
void prv_unload_item_link_view(svgml *view) {
    svgml *above = view->above;
    // Both the callback and the client data must match, as another item view could stand above
    // with a different owner. The unloading test keeps a second focus-out from unloading the same
    // view twice.
    if (!above || !above->doc || above->doc->view_event != inline_link_view_event ||
        above->doc->client_data != view || (above->state & kStateUnloading))
        return;
    unload_view_now(above, 0);
}

} // namespace

// Text, keys, focus and placement of one item in a row. Keys are mapped first, clicks and
// activations go to the push button handler, focus opens or closes the link's view, and load,
// reload or a new text sizes and places the item.
GRAVU_WIDGET(inline_text_event) {
    GravuElementCode kind = ev_code(view, element);
    if (kind != kElemCanvas && kind != kElemSvg && kind != kElemUse)
        return widget_fail(kGravuInvalid);
    // The box is noted before anything is changed; the comparison near the end decides from it
    // whether the items after this one must be placed again.
    int32_t x0 = prv_box(view, element, kPosBoxX), y0 = prv_box(view, element, kPosBoxY);
    int32_t w0 = prv_box(view, element, kPosBoxWidth), h0 = prv_box(view, element, kPosBoxHeight);
    if (code == kEvKeyPress) {
        // Along a row, right and left step to the next and previous item.
        int32_t key = (int32_t)a1;
        if (key == kKeyRight)
            key = kKeyTab;
        else if (key == kKeyLeft)
            key = kKeyBacktab;
        // The key is replaced both in a1 and in the sender's word behind a3, so that whoever reads
        // either of them sees the same step along the row.
        a1 = key;
        if (a3 && a3 != (intptr_t)kEvUnset) {
            int32_t *word = (int32_t *)a3;
            if (*word == kKeyRight)
                *word = kKeyTab;
            else if (*word == kKeyLeft)
                *word = kKeyBacktab;
        }
        if (key == kKeyEnter || key == kKeySelect)
            return push_button_event(view, source, element, time, code, a1, a2, a3);
    }
    if (code == kEvClick || code == kEvActivate)
        return push_button_event(view, source, element, time, code, a1, a2, a3);
    if (code == kEvMouseMove || code == kEvMouseOver) prv_focus_follows_pointer(view, element);
    if (code == kEvFocusIn) prv_follow_item_link(view, element);
    if (code == kEvFocusOut) prv_unload_item_link_view(view);
    // Has to be taken before the code is rewritten below: a new text is handled like a load, but
    // it is not part of a pass over all items.
    bool pass = code == kEvLoad || code == kEvReload;
    // A text goes to the default widget first; the item is then sized and placed as at load.
    bool text_set = false;
    int text_status = kGravuOk;
    if (code == kEvSetText || code == kEvGetText) {
        text_status = default_widget_event(view, source, element, time, code, a1, a2, a3);
        if (code == kEvGetText) return text_status;
        text_set = true;
        // From here on the event counts as a load, which makes the item measure its new text and
        // flow again.
        code = kEvLoad;
    }
    if (code == kEvLoad || code == kEvReload) {
        if (x0 == kSvgmlNone) prv_set_box(view, element, kPosBoxX, 0);
        if (y0 == kSvgmlNone) prv_set_box(view, element, kPosBoxY, 0);
        int32_t text = ev_find(view, element, "text", false, true);
        if (text != kSvgmlNone) {
            int32_t tx = prv_box(view, text, kPosTextX);
            // The text's x serves as the margin on both sides: a text 80 wide at x 5 makes the
            // item 90 wide.
            int32_t margin = tx == kSvgmlNone ? 0 : prv_pixels(tx);
            prv_set_box(view, element, kPosBoxWidth,
                        (uint16_t)(int16_t)(prv_measure_text(view, text) + 2 * margin));
        }
        inline_text_flow(view, element);
    }
    bool moved = prv_box(view, element, kPosBoxX) != x0 || prv_box(view, element, kPosBoxY) != y0 ||
                 prv_box(view, element, kPosBoxWidth) != w0 ||
                 prv_box(view, element, kPosBoxHeight) != h0;
    // Items after this one flow from its new place: the view is laid out again. Load and reload
    // passes already go through the items in order, so they settle in the same pass.
    if (moved && !pass) {
        // The reload reaches this item again, but then it counts as a pass, so it does not start
        // another one.
        dispatch_view_event(view, view->first, time, kEvReload, view->doc->pointer_x,
                            view->doc->pointer_y);
    }
    if (moved) Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    // The default handler has already dealt with the text. Calling it again would give it a load
    // event that nobody sent.
    if (text_set) return text_status;
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// The event callback of a view an inline item's link opened: the pointer moving over it still
// moves the focus along the owner's row, right and left step through the row, and a click, back
// or an activation inside it ends the owner's focus (which unloads this view); the activation
// then goes on to the owner's own callback.
int inline_link_view_event(svgml *view, int32_t element, int32_t target, int64_t time, int32_t code,
                           intptr_t a1, intptr_t a2, intptr_t a3) {
    svgml *owner = prv_link_owner(view);
    // When the owner has gone, the event is dropped and reported as handled.
    if (!owner) return kGravuOk;
    const intptr_t unset = (intptr_t)kEvUnset;
    switch (code) {
    case kEvMouseMove:
        // A view that becomes the input view gets a mousemove at the last pointer position
        // although nothing moved; passed on, it would pull the focus back to the item under a
        // pointer that stands still (after right or left moved it on, for one).
        if (a1 == owner->doc->pointer_x && a2 == owner->doc->pointer_y) return kGravuOk;
        return dispatch_view_event(owner, owner->first, time, kEvMouseMove, a1, a2, a3, 0);
    case kEvKeyPress: {
        int32_t key = (int32_t)a1;
        // The owner's row steps with tab and backtab, so the arrow keys are translated before they
        // are passed down. The new focus then replaces this view with that of the next item.
        if (key == kKeyRight || key == kKeyLeft)
            return dispatch_view_event(owner, owner->first, time, kEvKeyPress,
                                       key == kKeyRight ? kKeyTab : kKeyBacktab, unset, unset, 0);
        if (key == kKeyBack) set_focus(owner, kSvgmlNone, false, false, unset, unset, unset);
        return kGravuOk;
    }
    case kEvClick:
        set_focus(owner, kSvgmlNone, false, false, unset, unset, unset);
        return kGravuOk;
    case kEvActivate: {
        set_focus(owner, kSvgmlNone, false, false, unset, unset, unset);
        // The owner's document is tested again, because the focus change above can run handlers.
        // The callback is read from the owner and not from this view, which may be unloading by
        // now.
        GravuViewEventCallback callback = owner->doc ? owner->doc->view_event : nullptr;
        return callback ? callback(owner, element, target, time, code, a1, a2, a3) : kGravuOk;
    }
    default:
        return kGravuOk;
    }
}

// ---- mixed text

namespace {

bool prv_stacked_kind(GravuElementCode code) {
    return code == kElemSvg || code == kElemUse;
}

// Collects the outermost blocks in document order, which becomes their order from top to bottom.
// Groups and definitions are left out with all they contain; other elements are searched for
// blocks inside them.
std::vector<int32_t> prv_stacked(svgml *view, int32_t element) {
    std::vector<int32_t> out;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        GravuElementCode code = ev_code(view, at);
        if (ev_is_definition(code) || code == kElemG) {
            at = ev_subtree_end(view, at);
            continue;
        }
        if (prv_stacked_kind(code)) {
            out.push_back(at);
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
    return out;
}

int32_t prv_child_height(svgml *view, int32_t child, int32_t widget_height) {
    int32_t h = prv_box(view, child, kPosBoxHeight);
    if (h == kSvgmlNone) return 0;
    // Both parts count: 25 percent and 10 pixels in a widget 200 high give 60.
    return prv_pixels(h) + prv_percent_part(h) * widget_height / 100;
}

int32_t prv_var_value(svgml *view, int32_t var) {
    const uint8_t *rec = ev_record(view, var);
    return rec ? svgml_i32(rec, kPosVarValue) : kSvgmlNone;
}

// A variable named with the prefix and a block's id holds two bytes: the low one is the font size,
// the next the line increment. 0x120E sets size 14 and increment 18. Returns whether a text really
// changed, which tells the layout if the measured heights still hold.
bool prv_font_steps(svgml *view, int32_t element, int64_t time, bool down) {
    const char *prefix = down ? "dfs_" : "ufs_";
    bool changed = false;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        GravuElementCode code = ev_code(view, at);
        if (ev_is_definition(code) || code == kElemG || code == kElemSvg || code == kElemUse) {
            at = ev_subtree_end(view, at);
            continue;
        }
        if (code == kElemVar) {
            int32_t value = prv_var_value(view, at);
            const char *name = ev_id(view, at);
            if (value != 0 && value != kSvgmlNone && strncmp(name, prefix, 4) == 0) {
                int32_t block = ev_find(view, element, name + 4, false, false);
                if (prv_stacked_kind(ev_code(view, block)) && ev_displayed(view, block)) {
                    int32_t text = ev_find(view, block, "text", false, false);
                    uint8_t *rec = ev_record(view, text);
                    // A text that already has this size does not count as changed. The next layout
                    // therefore gets past the font step and does not repeat it for ever.
                    if (rec &&
                        (element_code(rec) == kElemText || element_code(rec) == kElemTextArea) &&
                        svgml_i16(rec, kPosFontSize) != (int16_t)(value & 0xff)) {
                        svgml_set_u16(rec, kPosFontSize, (uint16_t)(value & 0xff));
                        // An increment of 0 leaves the line spacing as it is.
                        if ((value >> 8) & 0xff)
                            svgml_set_u16(rec, kPosLineIncrement, (uint16_t)((value >> 8) & 0xff));
                        // The block is told to reload so that it can lay out its text in the new
                        // size.
                        post_event(view, element, block, time, kEvReload, (intptr_t)kEvUnset,
                                   (intptr_t)kEvUnset, (intptr_t)kEvUnset);
                        changed = true;
                    }
                }
            }
        }
        at = ev_next(view, at, false);
    }
    return changed;
}

// Stacks the visible blocks from top to bottom. The widget first gets its minimum height; if the
// blocks do not fit, smaller fonts are tried, and only when those bring no change does the widget
// grow.
void prv_mixed_layout(svgml *view, int32_t element, int64_t time) {
    if (!prv_stacked_kind(ev_code(view, element))) {
        widget_fail(kGravuInvalid);
        return;
    }
    int32_t min_var = ev_find(view, element, "min-height", false, false);
    int32_t m = ev_code(view, min_var) == kElemVar ? prv_var_value(view, min_var) : kSvgmlNone;
    // The minimum is written before measuring, so a widget that grew for an earlier text shrinks
    // back when the text gets shorter.
    if (m != kSvgmlNone && m > 0) prv_set_box(view, element, kPosBoxHeight, (uint16_t)m);
    int32_t w = 0, height = 0;
    get_element_size(view, element, &w, &height);
    std::vector<int32_t> children = prv_stacked(view, element);
    int32_t sum = 0;
    for (int32_t c : children) {
        if (ev_displayed(view, c)) sum += prv_child_height(view, c, height);
    }
    // No visible block has a height, so there is nothing to place and the fonts stay as they are.
    if (sum == 0) return;
    if (m != kSvgmlNone && m > 0 && m != height) {
        widget_fail(kGravuInvalid);
        return;
    }
    // After a font step the heights summed above no longer hold, so nothing is placed now; a later
    // kEvSetSize or reload runs the layout again.
    if (sum > height && prv_font_steps(view, element, time, true)) return;
    // Only a widget with a minimum height may grow. Another keeps its height, and its blocks run
    // over the edge.
    if (m != kSvgmlNone && m > 0 && m < sum) {
        prv_set_box(view, element, kPosBoxHeight, (uint16_t)sum);
        height = sum;
    }
    int32_t align = ev_value(view, element);
    // With height 200 and blocks of 120 in all, value 1 starts at 40, value 2 at 80 and others at
    // 0. If the blocks are taller than the widget, the start is negative for 1 and 2.
    int32_t o = align == 1 ? (height - sum) / 2 : align == 2 ? height - sum : 0;
    bool changed = false;
    for (int32_t c : children) {
        if (!ev_displayed(view, c)) continue;
        int32_t y = prv_box(view, c, kPosBoxY);
        int32_t current = y == kSvgmlNone ? 0 : prv_pixels(y) + prv_percent_part(y) * height / 100;
        // A block that already stands in the right place keeps its length as written, a percentage
        // included. An unset y is written even when it comes to 0.
        if (current != o || y == kSvgmlNone) {
            prv_set_box(view, c, kPosBoxY, (uint16_t)(int16_t)o);
            changed = true;
        }
        o += prv_child_height(view, c, height);
    }
    if (changed) Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    // Only a widget with a minimum height can have changed its own height here, so only then is
    // the parent told.
    if (m != kSvgmlNone && min_var != kSvgmlNone)
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
}

} // namespace

GRAVU_WIDGET(mixed_text_event) {
    // The "ufs_" sizes are applied once, before the first layout. If the text then turns out too
    // tall, the layout goes on to the "dfs_" sizes; the other way round the check would use the
    // old fonts.
    if (code == kEvLoad && a3 == 2) prv_font_steps(view, element, time, false);
    if (code == kEvSetSize || ((code == kEvLoad || code == kEvReload) && a3 == 2))
        prv_mixed_layout(view, element, time);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int register_mixed_text(GravuInstance *instance) {
    return register_widget_type(instance, "mixed-text", mixed_text_event);
}
