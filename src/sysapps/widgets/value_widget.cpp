// The large and medium value texts: a value with an optional unit and label, fitted into the
// widget's width by stepping the font sizes of the value and the unit down in turn.
#include <cstring>
#include <initializer_list>

#include "services/ov_i18n.h"
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"

namespace {

// The widget keeps four u16 caches in its `mode` and `value` words (8 bytes in a row).
constexpr uint32_t kCachePrimaryWidth = kPosMode;
// Each cache is one 16-bit half of a 32-bit word, so the widget's own mode and value can't be
// stored as well without overwriting these widths and the kind.
constexpr uint32_t kCacheSecondWidth = kPosMode + 2;
constexpr uint32_t kCacheKind = kPosValue;
constexpr uint32_t kCacheWidgetWidth = kPosValue + 2;
// Read as a signed 16-bit number this is -32768, which no ordinary width or kind gives, so it can
// stand for "not known yet".
constexpr uint16_t kCacheUnset = 0x8000;

constexpr uint16_t kKindLarge = 0;
constexpr uint16_t kKindMedium = 1;
constexpr const char *kLargeClass = "large-value";
constexpr const char *kMediumClass = "medium-value";

constexpr int32_t kDefaultStep = 4; // font-size steps when the markup gives none
constexpr size_t kUnitTextSize = 48;

// The kind from the element's class name (compared on the class's own length), -1 for another.
int prv_kind_of(svgml *view, int32_t element) {
    const char *type = ev_type_name(view, element);
    // Only the first 11 characters count here, so a name such as "large-value-x" is still the
    // large kind; the medium test below works alike on 12.
    if (strncmp(type, kLargeClass, strlen(kLargeClass)) == 0) return kKindLarge;
    if (strncmp(type, kMediumClass, strlen(kMediumClass)) == 0) return kKindMedium;
    return -1;
}

// A missing record and an unset text both count as length 0, so they equal an empty string and no
// write is made just to clear what is already blank. The bytes are compared only when the lengths
// agree and aren't zero.
bool prv_same_text(svgml *view, int32_t text, const char *bytes) {
    uint8_t *rec = ev_record(view, text);
    int32_t length = (int32_t)strlen(bytes);
    int32_t current = !rec || text_is_unset(rec) ? 0 : text_length(rec);
    return current == length && (length == 0 || memcmp(text_buffer(rec), bytes, length) == 0);
}

// One text of the pair being fitted.
struct Fitted {
    int32_t element = kSvgmlNone;
    const char *text = "";
    // `font_size` is where a new text starts, `size` the size reached so far, and `minimum` the
    // floor for stepping down.
    int32_t size = 0, minimum = 0, step = kDefaultStep, font_size = 0;
    // `width` is the larger of the measured width and the advance; the pair is compared with the
    // room by it.
    int32_t width = 0, advance = 0;
    // `changed` asks for the text to be written; `measured` says that size, width and advance are
    // new results that have to be stored.
    bool changed = false, measured = false;
};

// Loads what the element and the widget remember from the last fit, so a text that didn't change
// can join the comparison without being measured again.
void prv_prepare(svgml *view, int32_t widget, int32_t element, const char *text, uint32_t cache,
                 Fitted *f) {
    f->element = element;
    f->text = text ? text : "";
    f->changed = !prv_same_text(view, element, f->text);
    f->font_size = get_font_size(view, element);
    f->minimum = get_min_font_size(view, element);
    // A missing minimum, or one above the font size, becomes the font size itself, which means the
    // text can't shrink at all.
    if (f->minimum <= 0 || f->minimum > f->font_size) f->minimum = f->font_size;
    f->step = get_font_step_size(view, element);
    // The step has to be positive: the loop in prv_fit_pair comes to an end only because each pass
    // lowers one of the sizes.
    if (f->step <= 0) f->step = kDefaultStep;
    int16_t applied = svgml_i16(ev_record(view, element), kPosFitSize);
    // The size applied by the last fit is the starting point; an element that was never fitted
    // starts at its font size.
    f->size = applied == (int16_t)kSvgmlUnset16 ? f->font_size : applied;
    uint16_t width = svgml_u16(ev_record(view, widget), cache);
    f->width = width == kCacheUnset ? 0 : (int16_t)width;
}

// Fits the text alone into the width from `from` down to `minimum`.
void prv_measure(svgml *view, Fitted *f, int32_t from, int32_t minimum, int32_t room) {
    // Set before the early return below, so that an empty text still counts as measured and
    // prv_apply stores its zero width in place of the old one.
    f->measured = true;
    f->size = from;
    f->width = f->advance = 0;
    int32_t length = (int32_t)strlen(f->text);
    GravuRenderer *renderer = view->instance ? view->instance->renderer : nullptr;
    if (length == 0 || !renderer) return;
    const char *family = get_font_family(view, f->element);
    int32_t width = 0, advance = 0, size = from;
    // With `from` above `minimum` several sizes may be tried; prv_fit_pair passes the same number
    // for both when it wants exactly one size measured.
    fit_text(renderer, &width, &advance, &size, room, family ? family : "", from, minimum, f->step,
             get_text_style_flags(view, f->element), get_letter_spacing(view, f->element), 0,
             length, length, f->text);
    if (room <= 0) {
        // Nothing to fit into: the width at the size, so the pair still compares.
        width = sw_measure_text(view, f->element, from, &advance);
    }
    f->size = size;
    // The larger of the two is kept, so neither the measured width nor the pen's advance can run
    // past the space reserved for the text.
    f->width = width > advance ? width : advance;
    f->advance = advance;
}

// Writes the text when it changed and the fitting results that the drawing uses.
void prv_apply(svgml *view, int32_t widget, int64_t time, const Fitted &f, uint32_t cache) {
    if (f.element == kSvgmlNone) return;
    if (f.changed || !prv_same_text(view, f.element, f.text))
        sw_set_text(view, widget, f.element, time, f.text);
    // A text that wasn't measured keeps its stored size and widths, which still describe it.
    if (!f.measured) return;
    // This is the width that prv_prepare reads back on the next call if the text stays the same.
    svgml_set_u16(ev_record(view, widget), cache, (uint16_t)f.width);
    set_attribute_length(view, f.element, kAttrWidth, f.width);
    uint8_t *rec = ev_record(view, f.element);
    svgml_set_u16(rec, kPosFitSize, (uint16_t)f.size);
    svgml_set_u16(rec, kPosTextInkWidth, (uint16_t)f.width);
    svgml_set_u16(rec, kPosTextAdvance, (uint16_t)f.advance);
}

// Fits value and unit into one width. Each changed text is first fitted alone, then the two widths
// are added and the sizes go down until the sum fits or the unit is dropped. Nothing is written to
// the elements before the end, so the intermediate sizes never reach them.
void prv_fit_pair(svgml *view, int32_t widget, int64_t time, int32_t primary, const char *p_text,
                  int32_t second, const char *s_text, int32_t room) {
    Fitted p, s;
    prv_prepare(view, widget, primary, p_text, kCachePrimaryWidth, &p);
    // Without a second text there is no sum to fit: the primary text is given the whole room as
    // its width and no fit results are stored for it.
    if (second == kSvgmlNone) {
        if (p.changed) sw_set_text(view, widget, primary, time, p.text);
        set_attribute_length(view, primary, kAttrWidth, room);
        return;
    }
    prv_prepare(view, widget, second, s_text, kCacheSecondWidth, &s);
    // With both texts as before, the sizes stored by the last fit still hold.
    if (!p.changed && !s.changed) return;
    // A new text starts again from its own font size, so a shorter value grows back.
    if (p.changed) prv_measure(view, &p, p.font_size, p.minimum, room);
    if (s.changed) prv_measure(view, &s, s.font_size, s.minimum, room);
    // An unchanged text takes part with its cached width and is measured only if it has to shrink
    // further.
    while (p.width + s.width > room) {
        bool second_shrunk = s.size < s.font_size;
        // The value takes the first step, then the unit, and after that the value goes on alone
        // down to its minimum. With value 40 (minimum 28), unit 20 (minimum 12), steps of 4 and
        // both starting at full size, the pairs are 36/20, 36/16, 32/16, 28/16, 28/12, and then
        // the unit is dropped.
        bool shrink_primary = p.size > p.minimum && (p.size == p.font_size || second_shrunk);
        if (shrink_primary) {
            // The last step is cut short at the minimum: from 30 with step 4 and minimum 28 the
            // next size is 28, not 26.
            int32_t size = p.size - p.step < p.minimum ? p.minimum : p.size - p.step;
            prv_measure(view, &p, size, size, room);
        } else if (s.size > s.minimum) {
            int32_t size = s.size - s.step < s.minimum ? s.minimum : s.size - s.step;
            prv_measure(view, &s, size, size, room);
        } else {
            // No room left even at the smallest sizes: the unit goes.
            s.text = "";
            s.width = s.advance = 0;
            s.measured = true;
            // Marked as changed so that prv_apply writes the empty text. The next call then finds
            // the unit different from the element's text and tries it again from its full font
            // size.
            s.changed = true;
            break;
        }
    }
    prv_apply(view, widget, time, p, kCachePrimaryWidth);
    prv_apply(view, widget, time, s, kCacheSecondWidth);
}

// A failed size query and a negative width both give 0, which leaves no room rather than a wrong
// one.
int32_t prv_layout_width(svgml *view, int32_t element) {
    int32_t width = 0, height = 0;
    if (get_element_size(view, element, &width, &height) != kGravuOk || width < 0) return 0;
    return width;
}

// Finds the widget's named children in one walk, works out the room they share, and hands the
// value and its second text to prv_fit_pair. Children that don't exist are simply not written, and
// the result is still kGravuOk.
int prv_layout(svgml *view, int32_t element, int64_t time, const char *value, const char *unit,
               const char *label) {
    uint8_t *rec = ev_record(view, element);
    // Kind and width are looked up once and reused until value_widget_event unsets them. A class
    // that is neither kind is treated as large here; only prv_set_text refuses it.
    if (svgml_u16(rec, kCacheWidgetWidth) == kCacheUnset ||
        svgml_u16(rec, kCacheKind) == kCacheUnset) {
        int kind = prv_kind_of(view, element);
        svgml_set_u16(rec, kCacheKind, (uint16_t)(kind < 0 ? kKindLarge : kind));
        svgml_set_u16(rec, kCacheWidgetWidth, (uint16_t)prv_layout_width(view, element));
    }
    bool large = svgml_u16(rec, kCacheKind) == kKindLarge;
    bool has_label = label && *label;
    const char *label_id = nullptr;
    const char *layout_id = nullptr;
    // A large widget holds two alternative layouts, with and without a label, and only the chosen
    // one is filled. A medium widget has a single set of children, and its label element is wanted
    // as soon as a label or a unit is passed, even an empty one.
    if (large) {
        layout_id = has_label ? "label-layout" : "value-layout";
        if (has_label) label_id = "label";
    } else if (label || unit) {
        label_id = "label";
    }
    int32_t icon = kSvgmlNone, primary = kSvgmlNone, label_text = kSvgmlNone, small = kSvgmlNone;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        GravuElementCode code = ev_code(view, at);
        const char *id = ev_id(view, at);
        bool named = *id && (code == kElemSvg || code == kElemUse || code == kElemText);
        // Elements without an id, or of other kinds, are passed by, but the walk still goes on
        // into their children.
        if (!named) {
            at = ev_next(view, at, false);
            continue;
        }
        // Nothing is collected until the layout is found, so the texts of the other layout, which
        // use the same ids, can't be picked up by mistake. If the layout doesn't exist, nothing is
        // written.
        if (layout_id) {
            if (strcmp(id, layout_id) == 0) {
                // Only a layout with a class of its own takes the setvalue: a plain one would
                // hand it up to this widget.
                if (ev_has_type(view, at))
                    send_event(view, element, at, time, kEvSetValue, 0, 0, 1);
                // From here the walk ends with the chosen layout instead of with the widget.
                end = ev_subtree_end(view, at);
                layout_id = nullptr;
                at = ev_next(view, at, false);
            } else {
                at = ev_next(view, at, true);
            }
            continue;
        }
        // Any `use` element with an id counts as the icon; if there are several, the last one
        // decides the room.
        if (code == kElemUse) {
            icon = at;
        } else if (code == kElemText) {
            if (strcmp(id, "primary") == 0) primary = at;
            if (label_id && strcmp(id, label_id) == 0) label_text = at;
            if (strcmp(id, "small") == 0) small = at;
        }
        at = ev_next(view, at, code != kElemText && code != kElemSvg);
    }
    int32_t room = (int16_t)svgml_u16(rec, kCacheWidgetWidth);
    if (icon != kSvgmlNone) {
        int32_t icon_width = 0, icon_height = 0;
        int32_t length = get_attribute_length(view, icon, kAttrWidth);
        // Only an icon with a width attribute and a known size takes room away from the texts: a
        // widget 200 wide with an icon of 48 leaves 152.
        if (length != kSvgmlNone &&
            get_element_size(view, icon, &icon_width, &icon_height) == kGravuOk) {
            room -= icon_width;
            if (!unit) unit = "";
        }
    }
    if (primary != kSvgmlNone) {
        int32_t second = small;
        const char *second_text = unit;
        // A medium widget has one place for both texts, and the unit wins: "kg" with the label
        // "Weight" shows "kg", while an empty unit shows "Weight". A large widget keeps the unit
        // in `small` and the label apart.
        if (!large && label_text != kSvgmlNone) {
            second = label_text;
            if (!unit || !*unit) second_text = label;
        }
        prv_fit_pair(view, element, time, primary, value, second, second_text, room);
    }
    // The label of a large widget isn't part of the fitting; it gets the whole room. It is not
    // null here, because its element is looked for only when the label has text.
    if (large && label_text != kSvgmlNone) {
        set_attribute_length(view, label_text, kAttrWidth, room);
        if (!prv_same_text(view, label_text, label))
            sw_set_text(view, element, label_text, time, label);
    }
    return kGravuOk;
}

// Both public setters end here, and the class name of the element, not the setter called, decides
// which layout is used.
int prv_set_text(svgml *view, int32_t element, const char *value, const char *unit,
                 const char *label) {
    if (!view || element == kSvgmlNone || !sw_is_widget(view, element) || !value ||
        prv_kind_of(view, element) < 0)
        return sw_fail(kGravuInvalid);
    return prv_layout(view, element, gravuGetTime(view), value, unit, label);
}

// The id a unit-text record names for the count.
uint32_t prv_unit_id(const uint32_t *ids, uint64_t id_count, int64_t count) {
    // With three or more ids the first is for zero and below, the second for exactly one, the
    // third for more: count 0 takes ids[0], 1 takes ids[1] and 5 takes ids[2]. With one or two ids
    // the first serves every count.
    if (id_count > 2) return count > 1 ? ids[2] : count == 1 ? ids[1] : ids[0];
    return ids[0];
}

// The system text of the record's id for the count into the buffer; false when missing.
bool prv_unit_text(const ValueUnitText *record, int64_t count, char *buffer, size_t size) {
    // Terminated first, so the early return for a missing record leaves an empty string behind.
    buffer[0] = 0;
    if (!record || !record->ids || record->count == 0) return false;
    int32_t length = 0;
    uint32_t id = prv_unit_id(record->ids, record->count, count);
    return Ov_I18n_SysLocaleGetText(id, buffer, (uint32_t)size, &length) == kov_ok;
}

// A text element is written directly, while a widget is sent the text as an event with the length
// in a1 and the pointer in a3, the places where value_widget_event reads them.
void prv_set_any(svgml *view, int32_t layout, int32_t target, int64_t time, const char *text) {
    if (ev_code(view, target) == kElemText)
        sw_set_text(view, layout, target, time, text);
    else
        send_event(view, layout, target, time, kEvSetText, (intptr_t)strlen(text),
                   (intptr_t)kEvUnset, (intptr_t)text);
}

} // namespace

GRAVU_WIDGET(value_widget_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return kGravuInvalid;
    if (sw_from_inside(view, source, element))
        return widget_container_event(view, source, element, time, code, a1, a2, a3);
    // The caches are unset so that the next layout reads class and width again; on unload there
    // will be no such layout.
    if (sw_first_pass(code, a3) && code != kEvUnload) {
        uint8_t *rec = ev_record(view, element);
        for (uint32_t cache :
             {kCachePrimaryWidth, kCacheSecondWidth, kCacheKind, kCacheWidgetWidth})
            svgml_set_u16(rec, cache, kCacheUnset);
    }
    if (code == kEvSetText) {
        const char *text = (const char *)a3;
        // a1 is the length and has to point at the terminator, since the layout code treats the
        // text as a C string. Text that doesn't meet this is ignored without an error.
        if (!text || a3 == (intptr_t)kEvUnset || a1 < 0 || text[a1] != 0) return kGravuOk;
        return prv_layout(view, element, time, text, nullptr, nullptr);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int LargeValueWidget_SetText(svgml *view, int32_t element, const char *value, const char *unit,
                             const char *label) {
    return prv_set_text(view, element, value, unit, label);
}

int MediumValueWidget_SetText(svgml *view, int32_t element, const char *value, const char *unit,
                              const char *label) {
    return prv_set_text(view, element, value, unit, label);
}

uint32_t ValueWidget_GetUnitText(const uint32_t *ids, uint64_t id_count, char *buffer,
                                 uint32_t size, int64_t count) {
    if (!ids || !buffer || size == 0 || id_count == 0) return 0;
    ValueUnitText record{ids, id_count};
    if (!prv_unit_text(&record, count, buffer, size)) {
        // The lookup may have written part of a text before it failed, so the buffer is emptied
        // again to agree with the returned length of 0.
        buffer[0] = 0;
        return 0;
    }
    return (uint32_t)strlen(buffer);
}

// Fills a layout in one of two ways: the first large or medium value widget found takes all the
// texts and ends the walk; otherwise the elements with the two given ids take the main and the
// second text. Texts from the unit records go before the caller's strings.
void prv_fill_value_layout(svgml *view, int32_t layout, int64_t time, const ValueUnitTextPair *pair,
                           const char *first_id, const char *second_id, const char *main,
                           const char *second, const char *extra) {
    if (!first_id) first_id = "text";
    if (!second_id) second_id = "unit";
    if (!main) main = "";
    int64_t count = ev_value(view, layout);
    // An unset value counts as zero, so the unit texts use the first id.
    if (count == kSvgmlNone) count = 0;
    char first_unit[kUnitTextSize] = "", second_unit[kUnitTextSize] = "";
    bool has_first = pair && prv_unit_text(pair->first, count, first_unit, sizeof first_unit);
    // Only the record's presence counts here, so a record whose text is missing still keeps the
    // caller's `second` from being shown.
    bool has_second = pair && pair->second;
    if (has_second) prv_unit_text(pair->second, count, second_unit, sizeof second_unit);
    int32_t main_target = kSvgmlNone, second_target = kSvgmlNone;
    const char *second_value = has_second ? second_unit : (second ? second : "");
    int32_t aligned[2];
    int aligned_count = 0;
    int32_t end = ev_subtree_end(view, layout);
    for (int32_t at = ev_next(view, layout, false); at < end && ev_in_view(view, at);) {
        bool widget = sw_is_widget(view, at);
        const char *type = widget ? ev_type_name(view, at) : "";
        if (widget && strcmp(type, kLargeClass) == 0) {
            // The large widget takes its label from the first record and the medium one below from
            // the second. If the first record has no text the label is empty; it doesn't fall back
            // to `second`.
            const char *label = pair && pair->first ? (has_first ? first_unit : "") : second;
            LargeValueWidget_SetText(view, at, main, extra, label);
            break;
        }
        if (widget && strcmp(type, kMediumClass) == 0) {
            const char *label = pair && pair->second ? second_unit : second;
            MediumValueWidget_SetText(view, at, main, extra, label);
            break;
        }
        if (widget && strcmp(type, "aligned-content") == 0) {
            // Two are remembered at most; further ones are still walked through but get no size
            // event.
            if (aligned_count < 2) aligned[aligned_count++] = at;
            at = ev_next(view, at, false);
            continue;
        }
        const char *id = ev_id(view, at);
        if (widget || ev_code(view, at) == kElemText) {
            // The first match for each id wins. If both ids are the same, the first such element
            // becomes the main target and the next one the second.
            if (main_target == kSvgmlNone && strcmp(id, first_id) == 0)
                main_target = at;
            else if (second_target == kSvgmlNone && strcmp(id, second_id) == 0)
                second_target = at;
        }
        at = ev_next(view, at, false);
    }
    if (main_target != kSvgmlNone) prv_set_any(view, layout, main_target, time, main);
    if (second_target != kSvgmlNone) prv_set_any(view, layout, second_target, time, second_value);
    // Sent after the texts are written, so that the contents are aligned by their new widths.
    for (int i = 0; i < aligned_count; i++)
        send_event(view, layout, aligned[i], time, kEvSetSize, 0, 0, 0);
}

// Shared event handling for value layouts: it keeps the value and mode and calls `layout` whenever
// the texts may need filling again. The callback is optional.
int ValueWidget_GenericEvent(svgml *view, int32_t source, int32_t element, int64_t time,
                             int32_t code, intptr_t a1, intptr_t a2, intptr_t a3,
                             ValueLayoutCallback layout, void *user) {
    if (!sw_is_widget(view, element)) return kGravuInvalid;
    int32_t value = ev_value(view, element), mode = ev_mode(view, element);
    auto run = [&] {
        if (layout) layout(view, element, time, user);
    };
    switch (code) {
    case kEvGetValue:
    case kEvGetMode:
        if (!a3 || a3 == (intptr_t)kEvUnset) return kGravuInvalid;
        *(int32_t *)a3 = code == kEvGetValue ? value : mode;
        return kGravuOk;
    case kEvSetValue:
        if ((int32_t)a3 != value) {
            // Stored before the callback runs, because prv_fill_value_layout reads the count from
            // the element's value. Setting the same value again doesn't run the callback.
            ev_set_value(view, element, (int32_t)a3);
            run();
        }
        return kGravuOk;
    case kEvSetMode: {
        int32_t base = mode == kSvgmlNone ? 0 : mode;
        int32_t digit = (int32_t)(a3 % 10);
        if (digit < 0) digit = -digit;
        // Only the last decimal digit is replaced: mode 23 with a3 = 7 becomes 27, and a3 = -4
        // gives 24. Unlike a value, a mode runs the callback even when it stays the same.
        ev_set_mode(view, element, base - base % 10 + digit);
        run();
        return kGravuOk;
    }
    default:
        break;
    }
    // The defaults are set on the first pass, before the container sees the event, so the callback
    // on the second pass finds a value and a mode.
    if (code == kEvLoad && a3 == 1) {
        if (value == kSvgmlNone) ev_set_value(view, element, 0);
        if (mode == kSvgmlNone) ev_set_mode(view, element, 0);
    }
    int status = widget_container_event(view, source, element, time, code, a1, a2, a3);
    // Filled only after the container has handled the second pass.
    if ((code == kEvLoad || code == kEvReload) && a3 == 2) run();
    return status;
}

// Both classes share one handler; prv_layout tells them apart later by the class name.
int LargeValueWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, kLargeClass, value_widget_event);
}

int MediumValueWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, kMediumClass, value_widget_event);
}
