// Helpers shared by the system widget classes.
#include "sysapps/widgets/system_widget_common.h"

#include <cstring>

#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/widgets/gravu_widgets.h"

// Gives the widget handlers checked access to an element's record, data area and children, and
// wraps registration, error reports, lengths and text measuring. The data path is layered: sw_data
// relies on sw_data_size, which relies on this check, so a handler gets a null pointer for an
// element of the wrong kind. sw_length and sw_resolve are the two ends of one packed form and must
// change together.
bool sw_is_widget(svgml *view, int32_t element) {
    return ev_in_view(view, element) && ev_is_container(view, element) &&
           (ev_code(view, element) == kElemUse || ev_code(view, element) == kElemSvg);
}

// A missing record and an element that is no widget both read as 0, which sw_data then refuses for
// a non-zero size.
int32_t sw_data_size(svgml *view, int32_t element) {
    uint8_t *rec = ev_record(view, element);
    return rec && sw_is_widget(view, element) ? svgml_i16(rec, kPosDataSize) : 0;
}

// The size must match exactly, so a larger area is refused too. The pointer leads into the
// element's own record: writes through it change the element, and nothing is to be freed.
uint8_t *sw_data(svgml *view, int32_t element, int32_t size) {
    if (sw_data_size(view, element) != size) return nullptr;
    return ev_record(view, element) + kPosDataBlock;
}

int32_t sw_child(svgml *view, int32_t element, const char *id, GravuElementCode code) {
    return find_element_in_subtree(view, element, 0, kFindDescendants, code, id);
}

int sw_fail(int error, GravuCaller where) {
    return Ov_Gui_Glue_Fail(error, kSysWidgetCallerTag, where);
}

int sw_register_direct(GravuInstance *instance, const char *name, GravuWidgetHandler handler) {
    return register_widget_type(instance, name, handler);
}

int sw_register_by_view(GravuInstance *instance, const char *name, GravuWidgetHandler handler) {
    if (!instance) return kGravuInvalid;
    svgml *head = get_view_list(instance);
    // Before the instance has a view the registry is reached directly: the same instance.
    if (!head) return register_widget_type(instance, name, handler);
    return gravuRegisterWidgetType(head, name, handler);
}

// Percent sits in bits 16 to 27 and pixels in the low 16. The casts stop the sign of negative
// pixels from spilling into the percentage: (50, -10) gives 0x0032fff6.
int32_t sw_length(int32_t percent, int32_t pixels) {
    return (int32_t)((((uint32_t)percent & 0xfffu) << 16) | (uint16_t)(int16_t)pixels);
}

uint32_t sw_mode(svgml *view, int32_t element) {
    int32_t mode = ev_mode(view, element);
    return mode == kSvgmlNone ? 0 : (uint32_t)mode;
}

bool sw_activation_key(intptr_t key) {
    return key == kKeyEnter || key == kKeySelect;
}

// The unset mark is caught before decoding, since its bits are no real length. With an extent of
// 144, 0x0032fff6 gives -10 + 50 * 144 / 100 = 62.
int32_t sw_resolve(int32_t length, int32_t extent) {
    if (length == kSvgmlNone) return 0;
    int32_t pixels = (int16_t)(length & 0xffff);
    // Bits 16 to 27 hold a signed 12-bit percentage: moved to the top and back, it keeps its
    // sign; the division truncates a negative share towards zero.
    int32_t percent = (int32_t)((uint32_t)length << 4) >> 20;
    return pixels + percent * extent / 100;
}

// Element kinds without the presentation bit are refused and left untouched. Only the record
// changes here; the caller asks for the redraw.
int sw_set_display(svgml *view, int32_t element, bool shown) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || !(element_code(rec) & kGroupBitPresentation)) return kGravuInvalid;
    svgml_set_u8(rec, kPosDisplay, shown ? kKwInline : kKwNone);
    return kGravuOk;
}

bool sw_from_inside(svgml *view, int32_t source, int32_t element) {
    return source_inside(view, source, element);
}

bool sw_first_pass(int32_t code, intptr_t a3) {
    return (code == kEvLoad || code == kEvUnload || code == kEvReload) && a3 == 1;
}

// Calls the default handler directly with the widget as source. The text must not be null, because
// its length is counted here.
int sw_set_text(svgml *view, int32_t widget, int32_t target, int64_t time, const char *text) {
    return default_widget_event(view, widget, target, time, kEvSetText, (intptr_t)strlen(text),
                                (intptr_t)kEvUnset, (intptr_t)text);
}

int32_t sw_measure_text(svgml *view, int32_t text, int32_t size, int32_t *out_advance) {
    int32_t advance = 0;
    // Cleared first, so the early return for a missing record, missing graphics or unset text
    // still leaves a defined advance.
    if (out_advance) *out_advance = 0;
    uint8_t *rec = ev_record(view, text);
    GravuGraphics *graphics = get_graphics(view->instance);
    if (!rec || !graphics || text_is_unset(rec)) return 0;
    const char *family = get_font_family(view, text);
    if (size == kSvgmlNone) size = get_font_size(view, text);
    int32_t width = Ov_Gui_LattixFont_MeasureText(
        graphics, family ? family : "", size, get_text_style_flags(view, text),
        get_letter_spacing(view, text), text_length(rec), text_buffer(rec), &advance);
    if (out_advance) *out_advance = advance;
    return width;
}
