// The text resize row: up to eight texts on one line made to fit the widget's width, the
// texts marked "resize-priority-1" shrinking first and those marked "resize-priority-2" next,
// each group in proportion to its texts' natural widths; what still does not fit is clipped at
// the right edge or hidden.
#include <cstdlib>
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"

namespace {

// Fits a row of text children into the width of their widget by lowering font sizes group by
// group, then clipping or hiding the rest. The data area holds one slot per text plus the sums,
// widget width and tolerances. The first load or reload pass fills the slots through prv_reset,
// and the second runs prv_layout, which measures, shrinks and writes the result back to the texts.
// A later change event from one of these texts either repeats the layout or reapplies the stored
// one, depending on how far its width moved.
constexpr int32_t kResizeDataSize = 112;
// Eight slots of 12 bytes fill bytes 0 to 95, so the sums start at 96. Changing either number
// moves all the later offsets and the data size the markup must declare.
constexpr int kSlots = 8;
constexpr uint32_t kSlotBytes = 12;
// Slot fields.
constexpr uint32_t kSlotElement = 0;
constexpr uint32_t kSlotPriority = 4;
constexpr uint32_t kSlotWidth = 6;
constexpr uint32_t kSlotFontSize = 8;
constexpr uint32_t kSlotGap = 10;
// Sums and settings after the slots.
constexpr uint32_t kSumP1 = 96;
constexpr uint32_t kSumP2 = 98;
constexpr uint32_t kSumP0 = 100;
constexpr uint32_t kTotal = 102;
constexpr uint32_t kWidgetWidth = 104;
// Largest width change of a text, in pixels, that is accepted without a new layout; one value for
// each priority.
constexpr uint32_t kTolerance1 = 106;
constexpr uint32_t kTolerance2 = 108;

// Marks a 16-bit field as unset; the change event also looks for it in the text's applied size.
constexpr uint16_t kCleared = 0x8000;
// An `x` in this range is relative: it follows the previous sibling, its low bits the gap.
constexpr uint32_t kRelativeFirst = 0x20000000u;
constexpr uint32_t kRelativeLast = 0x2fffffffu;

uint8_t *prv_slot(uint8_t *data, int i) {
    return data + (uint32_t)i * kSlotBytes;
}

int32_t prv_slot_element(uint8_t *data, int i) {
    return svgml_i32(prv_slot(data, i), kSlotElement);
}

// A missing var and one without a value both read as 0, and a tolerance of 0 lets no width change
// pass.
int32_t prv_var_value(svgml *view, int32_t element, const char *name) {
    int32_t var = sw_child(view, element, name, kElemVar);
    uint8_t *rec = ev_record(view, var);
    if (!rec) return 0;
    int32_t value = svgml_i32(rec, kPosVarValue);
    return value == kSvgmlNone ? 0 : value;
}

// Looks for the mark anywhere in the class text, so other classes may stand beside it. With both
// marks present, priority 1 wins.
int16_t prv_priority(svgml *view, int32_t text) {
    const char *name = get_element_class(view, text);
    if (name && strstr(name, "resize-priority-1")) return 1;
    if (name && strstr(name, "resize-priority-2")) return 2;
    return 0;
}

// The text's width at a size with its font family, style flags and letter spacing.
int32_t prv_width_at(svgml *view, int32_t text, int32_t size) {
    return sw_measure_text(view, text, size, nullptr);
}

// Empties all slots first, so texts removed since the last pass leave nothing behind. Slots are
// then filled from the front in the order of the walk, which prv_apply later takes as the order
// along the line. Widths and gaps follow in prv_layout.
void prv_reset(svgml *view, int32_t element, uint8_t *data) {
    for (int i = 0; i < kSlots; i++) {
        uint8_t *slot = prv_slot(data, i);
        svgml_set_u32(slot, kSlotElement, kSvgmlUnset32);
        svgml_set_u16(slot, kSlotPriority, kCleared);
        svgml_set_u16(slot, kSlotFontSize, kCleared);
        svgml_set_u16(slot, kSlotGap, kCleared);
    }
    int used = 0;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, true)) {
        // Only direct `text` children take part; text nested in a group inside the widget is
        // passed over.
        if (ev_parent(view, at) != element || ev_code(view, at) != kElemText) continue;
        if (used == kSlots) break; // texts beyond the eighth keep their own layout
        uint8_t *slot = prv_slot(data, used++);
        svgml_set_u32(slot, kSlotElement, (uint32_t)at);
        svgml_set_u16(slot, kSlotPriority, (uint16_t)prv_priority(view, at));
        svgml_set_u16(slot, kSlotFontSize, (uint16_t)get_font_size(view, at));
    }
    svgml_set_u16(data, kTolerance1,
                  (uint16_t)prv_var_value(view, element, "priority-1-tolerance"));
    svgml_set_u16(data, kTolerance2,
                  (uint16_t)prv_var_value(view, element, "priority-2-tolerance"));
}

// Gaps count in the priority 0 sum whatever the text's priority, because shrinking a font does not
// shrink them. Widths 60 (priority 1), 40 (priority 2) and 30 (none) with two gaps of 4 give sums
// 60, 40 and 38 and a total of 138.
void prv_sums(uint8_t *data) {
    int32_t sums[3] = {0, 0, 0};
    for (int i = 0; i < kSlots; i++) {
        if (prv_slot_element(data, i) == kSvgmlNone) continue;
        uint8_t *slot = prv_slot(data, i);
        int16_t priority = svgml_i16(slot, kSlotPriority);
        sums[priority == 1 || priority == 2 ? priority : 0] += svgml_i16(slot, kSlotWidth);
        sums[0] += svgml_i16(slot, kSlotGap);
    }
    svgml_set_u16(data, kSumP1, (uint16_t)sums[1]);
    svgml_set_u16(data, kSumP2, (uint16_t)sums[2]);
    svgml_set_u16(data, kSumP0, (uint16_t)sums[0]);
    svgml_set_u16(data, kTotal, (uint16_t)(sums[0] + sums[1] + sums[2]));
}

// Shrinks the texts of one priority into the room the others leave, each in proportion to its
// width within its group.
void prv_shrink(svgml *view, uint8_t *data, int16_t priority, int32_t others) {
    // Goes negative when the other texts alone are wider than the widget; the branch for target <=
    // 0 below handles that.
    int32_t room = svgml_i16(data, kWidgetWidth) - others;
    int32_t total = svgml_i16(data, kTotal);
    // The group has no width of its own, and the division below would be by zero.
    if (total == others) return;
    GravuRenderer *renderer = view->instance ? view->instance->renderer : nullptr;
    for (int i = 0; i < kSlots && renderer; i++) {
        int32_t text = prv_slot_element(data, i);
        uint8_t *slot = prv_slot(data, i);
        if (text == kSvgmlNone || svgml_i16(slot, kSlotPriority) != priority) continue;
        // The divisor is the group's own width. With a room of 60 and texts of 50 and 30, the
        // targets are 60 * 50 / 80 = 37 and 60 * 30 / 80 = 22.
        int32_t target = (int32_t)((int64_t)room * svgml_i16(slot, kSlotWidth) / (total - others));
        uint8_t *rec = ev_record(view, text);
        int32_t length = text_is_unset(rec) ? 0 : text_length(rec);
        const char *family = get_font_family(view, text);
        int32_t size = svgml_i16(slot, kSlotFontSize);
        int32_t width = 0, advance = 0;
        fit_text(renderer, &width, &advance, &size, target, family ? family : "", size,
                 get_min_font_size(view, text), get_font_step_size(view, text),
                 get_text_style_flags(view, text), get_letter_spacing(view, text), 0, length,
                 length, text_buffer(rec));
        if (length == 0 || target <= 0) {
            // Nothing to fit (no text or no room): the width at the smallest size it may take.
            int32_t minimum = get_min_font_size(view, text);
            // The minimum counts only when it is set and smaller, so this step cannot enlarge the
            // text.
            if (length > 0 && minimum > 0 && minimum < size) size = minimum;
            width = prv_width_at(view, text, size);
        }
        svgml_set_u16(slot, kSlotWidth, (uint16_t)width);
        svgml_set_u16(slot, kSlotFontSize, (uint16_t)size);
    }
    // The sums must be renewed here: prv_layout reads them to work out the room for the next
    // priority.
    prv_sums(data);
}

// Stores the size as the applied size, which the change event measures with later. The given width
// is written as both the attribute and the ink width, so a clipped text is recorded at its clipped
// width; only the advance comes from measuring.
void prv_write(svgml *view, int32_t text, int32_t width, int32_t size, bool shown) {
    int32_t advance = 0;
    sw_measure_text(view, text, size, &advance);
    set_attribute_length(view, text, kAttrWidth, width);
    uint8_t *rec = ev_record(view, text);
    svgml_set_u16(rec, kPosFitSize, (uint16_t)size);
    svgml_set_u16(rec, kPosTextInkWidth, (uint16_t)width);
    svgml_set_u16(rec, kPosTextAdvance, (uint16_t)advance);
    sw_set_display(view, text, shown);
}

// `at` adds up the widths placed so far. In a room of 100, texts of 60, 50 and 30 come out as 60
// in full, 50 cut to 40, and 30 hidden.
void prv_apply(svgml *view, uint8_t *data) {
    int32_t room = svgml_i16(data, kWidgetWidth);
    int32_t at = 0;
    for (int i = 0; i < kSlots; i++) {
        int32_t text = prv_slot_element(data, i);
        if (text == kSvgmlNone) continue;
        uint8_t *slot = prv_slot(data, i);
        int32_t width = svgml_i16(slot, kSlotWidth), size = svgml_i16(slot, kSlotFontSize);
        if (at + width > room && at < room) {
            prv_write(view, text, room - at, size, true);
            // Marks the line as full, so every later text takes the hidden branch.
            at = room;
        } else if (at >= room) {
            prv_write(view, text, width, size, false);
            at += width;
        } else {
            prv_write(view, text, width, size, true);
            at += width;
        }
    }
    // One redraw request covers the whole row, as prv_write only changes records.
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

// Starts again from each text's font size and not from its applied size, so a row that was shrunk
// can grow back when a text gets shorter.
int prv_layout(svgml *view, int32_t element, int64_t time, uint8_t *data) {
    int32_t width = 0, height = 0;
    int status = get_element_size(view, element, &width, &height);
    if (status != kGravuOk) return status;
    svgml_set_u16(data, kWidgetWidth, (uint16_t)width);
    for (int i = 0; i < kSlots; i++) {
        int32_t text = prv_slot_element(data, i);
        if (text == kSvgmlNone) continue;
        uint8_t *slot = prv_slot(data, i);
        int32_t size = get_font_size(view, text);
        uint32_t x = svgml_u32(ev_record(view, text), kPosTextX);
        // The low 16 bits are signed: x 0x20000004 gives a gap of 4 and 0x2000fffc gives -4. An
        // absolute x, such as 10, gives 0.
        int16_t gap = x >= kRelativeFirst && x <= kRelativeLast ? (int16_t)(x & 0xffff) : 0;
        svgml_set_u16(slot, kSlotFontSize, (uint16_t)size);
        svgml_set_u16(slot, kSlotWidth, (uint16_t)prv_width_at(view, text, size));
        svgml_set_u16(slot, kSlotGap, (uint16_t)gap);
    }
    prv_sums(data);
    int32_t p1 = svgml_i16(data, kSumP1), p2 = svgml_i16(data, kSumP2);
    int32_t p0 = svgml_i16(data, kSumP0);
    // With no width in either group both shrink calls return at once, but prv_apply still clips
    // and hides.
    if (p1 == 0 && p2 == 0)
        post_event(view, element, element, time, kEvCollapse, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    prv_shrink(view, data, 1, p2 + p0);
    // Reads the sums again instead of using p1, which is out of date after the first shrink. With
    // a width of 100, priority 1 shrunk from 60 to 36 and 20 for the rest, priority 2 gets 44; the
    // old value would leave it 20.
    prv_shrink(view, data, 2, svgml_i16(data, kSumP1) + svgml_i16(data, kSumP0));
    prv_apply(view, data);
    return kGravuOk;
}

// The slot of a text child, -1 when it has none.
int prv_slot_of(uint8_t *data, int32_t text) {
    for (int i = 0; i < kSlots; i++)
        if (prv_slot_element(data, i) == text) return i;
    return -1;
}

} // namespace

GRAVU_WIDGET(text_resize_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return kGravuInvalid;
    uint8_t *data = sw_data(view, element, kResizeDataSize);
    if (!data) return kGravuInvalid;
    // The first pass only collects the texts; measuring waits for the second, and prv_layout needs
    // the slots filled by then.
    if ((code == kEvLoad || code == kEvReload) && a3 == 1) {
        prv_reset(view, element, data);
    } else if ((code == kEvLoad || code == kEvReload) && a3 == 2) {
        int status = prv_layout(view, element, time, data);
        if (status != kGravuOk) return status;
    } else if (code == kEvChange) {
        if (source == kSvgmlNone) return sw_fail(kGravuInvalid);
        int slot_index = prv_slot_of(data, source);
        if (slot_index >= 0) {
            uint8_t *slot = prv_slot(data, slot_index);
            int16_t priority = svgml_i16(slot, kSlotPriority);
            // Texts without a priority have no tolerance, so the smallest change of width leads to
            // a new layout.
            int32_t tolerance = priority == 1   ? svgml_i16(data, kTolerance1)
                                : priority == 2 ? svgml_i16(data, kTolerance2)
                                                : 0;
            int16_t applied = svgml_i16(ev_record(view, source), kPosFitSize);
            // Measured at the applied size, because the slot holds the width after shrinking; the
            // full font size would show a difference even for unchanged text.
            int32_t size = applied == (int16_t)kCleared ? get_font_size(view, source) : applied;
            int32_t width = prv_width_at(view, source, size);
            // With a slot width of 40 and a tolerance of 5, a new width of 44 keeps all sizes and
            // 46 lays the row out again.
            if (abs(width - svgml_i16(slot, kSlotWidth)) > tolerance) {
                int status = prv_layout(view, element, time, data);
                if (status != kGravuOk) return status;
            } else {
                prv_apply(view, data);
            }
            // A change in a slotted text ends here as kEvNull; changes from other sources reach
            // the default handler unaltered.
            return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
        }
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int TextResizeWidget_Register(GravuInstance *instance) {
    // A failure is both reported and returned, so the caller can still act on the registry's
    // status.
    int status = sw_register_direct(instance, "text-resize", text_resize_event);
    if (status != kGravuOk) sw_fail(status);
    return status;
}
