// The default widget: text and image of an element, its state animations, change notices to
// the parent widget and the links inside it; and the helpers the widget classes share.
#include <cmath>
#include <cstring>
#include <ctime>

#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kWidgetCallerTag = 0x57444754; // "WDGT"
constexpr int32_t kHrefSize = 96;
constexpr int32_t kMaxText = 4096;

// The lookup goes by the name "text", so it can turn up an element of another kind; callers check
// the kind again before they touch the record.
int32_t prv_text_element(svgml *view, int32_t element) {
    GravuElementCode code = ev_code(view, element);
    if (code == kElemText || code == kElemTextArea) return element;
    return ev_find(view, element, "text", false, false);
}

int32_t prv_image_element(svgml *view, int32_t element) {
    if (ev_code(view, element) == kElemImage) return element;
    return ev_find(view, element, "image", false, false);
}

// The range is tested before the cast, so a large value cannot wrap into a valid code. 23 gives
// 23, 28 gives 0, and 0 tells the caller to run no animation.
int32_t prv_state_code(intptr_t state) {
    if (state >= 20 && state <= 27) return (int32_t)state;
    if (state == 30) return 30;
    return 0;
}

void prv_changed(svgml *view, int32_t element) {
    release_subtree_textures(view, element);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

// One pointer for the whole process: a clock set here serves every view, and null means the
// system's UTC time.
GravuWallClock s_wall_clock = nullptr;

} // namespace

int widget_fail(int error, GravuCaller where) {
    return Ov_Gui_Glue_Fail(error, kWidgetCallerTag, where);
}

void set_widget_wall_clock(GravuWallClock clock) {
    s_wall_clock = clock;
}

int64_t widget_wall_seconds() {
    if (s_wall_clock) return s_wall_clock();
    return (int64_t)Ov_Vos_TimeGetUtc(nullptr);
}

// A root element has no parent, so its notices go to the application target and callers can post
// without a check.
int32_t widget_parent_or_app(svgml *view, int32_t element) {
    int32_t parent = ev_parent(view, element);
    return parent == kSvgmlNone ? kEvApplication : parent;
}

// Element numbers follow document order, so a subtree is a range: for element 10 with subtree end
// 15, sources 11 to 14 are inside and 10 itself is not.
bool source_inside(svgml *view, int32_t source, int32_t element) {
    return ev_in_view(view, source) && source != element && source > element &&
           source < ev_subtree_end(view, element);
}

// The length goes in a1 without the terminator, the pointer in a3; text must not be null. With
// send false the default handler is called directly, past the handler of the element's own widget
// class.
int widget_set_text(svgml *view, int32_t source, int32_t element, int64_t time, const char *text,
                    intptr_t a2, bool send) {
    intptr_t length = (intptr_t)strlen(text);
    if (send)
        return send_event(view, source, element, time, kEvSetText, length, a2, (intptr_t)text);
    return default_widget_event(view, source, element, time, kEvSetText, length, a2,
                                (intptr_t)text);
}

// Works in stages: pass on events from inside, run animations, change or read the content, post
// notices, then try the links. In the switch, the get cases and failures return at once, while
// successful set cases break so that the later stages still run.
GRAVU_WIDGET(default_widget_event) {
    if (code == kEvNull || code == kEvMouseMove) return kGravuOk;
    if (source_inside(view, source, element)) {
        // An event from a descendant changes nothing here. It goes one level up with its original
        // source, so each receiver on the way can tell where it began.
        if ((code >= 17 && code <= 34) || code == kEvOrientate || code == kEvContextMenu ||
            code == kEvChange || code == kEvSetState)
            post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2, a3);
        return kGravuOk;
    }
    // kEvUnset marks a missing argument; taken as flags, its bits would be read as trigger flags.
    uint32_t flags = a2 == (intptr_t)kEvUnset ? 0 : (uint32_t)a2;
    if (code >= 20 && code <= 27) ev_animate(view, element, time, code, flags);
    if (code == kEvActivate) ev_animate(view, element, time, kEvActivate, 0);
    // The state is in a3: a3 = 21 runs the same animation as event 21 would, but the parent is
    // told of a kEvSetState.
    if (code == kEvSetState) {
        int32_t mapped = prv_state_code(a3);
        if (mapped) ev_animate(view, element, time, mapped, flags);
    }
    switch (code) {
    case kEvSetText: {
        int32_t text = prv_text_element(view, element);
        if (text == kSvgmlNone) return kGravuOk;
        GravuElementCode kind = ev_code(view, text);
        if (kind != kElemText && kind != kElemTextArea) return widget_fail(kGravuInvalid);
        const char *value = (const char *)a3;
        if (!value || a1 < 0) return widget_fail(kGravuInvalid);
        // Cut before narrowing to 32 bits, so that a very large a1 cannot turn negative. The
        // buffer has one byte more than the limit, for the terminator.
        int32_t length = a1 > kMaxText ? kMaxText : (int32_t)a1;
        char decoded[kMaxText + 1];
        int32_t n = decode_entities(view, decoded, kMaxText, value, length);
        if (n < 0) return widget_fail(kGravuInvalid);
        decoded[n] = 0;
        int status = set_element_text(view, text, decoded, n, 0);
        // A text that does not fit is cut (and reported); the event still succeeds.
        if (status != 0 && status != kGravuBufferTooSmall) return status;
        break;
    }
    case kEvGetText: {
        if (a1 <= 0) return widget_fail(kGravuInvalid);
        int32_t text = prv_text_element(view, element);
        uint8_t *rec = ev_record(view, text);
        // Nothing is written to a3 or a2 in this case although the call succeeds, so callers
        // should preset both.
        if (!rec || !is_text_kind(element_code(rec))) return kGravuOk;
        int32_t length = text_is_unset(rec) ? 0 : text_length(rec);
        // a1 is the buffer size with the terminator: a text of 10 bytes and a1 of 8 copies 7 bytes
        // and a zero.
        int32_t count = length < (int32_t)a1 - 1 ? length : (int32_t)a1 - 1;
        if (a3) {
            memcpy((char *)a3, text_buffer(rec), (size_t)count);
            ((char *)a3)[count] = 0;
        }
        // This is the number of bytes copied, not the full text length; kEvGetImage reports the
        // full length instead.
        if (a2 && a2 != (intptr_t)kEvUnset) *(int32_t *)a2 = count;
        return kGravuOk;
    }
    case kEvSetImage: {
        int32_t image = prv_image_element(view, element);
        if (image == kSvgmlNone) return kGravuOk;
        if (ev_code(view, image) != kElemImage) return widget_fail(kGravuInvalid);
        const char *path = (const char *)a3;
        if (!path || a1 < 0) return widget_fail(kGravuInvalid);
        char decoded[kHrefSize];
        int32_t n = decode_entities(view, decoded, kHrefSize - 1, path,
                                    a1 > kHrefSize - 1 ? kHrefSize - 1 : (int32_t)a1);
        if (n < 0) return widget_fail(kGravuInvalid);
        decoded[n] = 0;
        uint8_t *rec = ev_record(view, image);
        // The whole field is cleared first, or the tail of a longer old path would stay behind the
        // new one.
        memset(rec + kPosImageHref, 0, kHrefSize);
        memcpy(rec + kPosImageHref, decoded, (size_t)n);
        svgml_set_u32(rec, kPosImageRef, kSvgmlUnset32);
        break;
    }
    case kEvGetImage: {
        int32_t image = prv_image_element(view, element);
        uint8_t *rec = ev_record(view, image);
        if (!rec || element_code(rec) != kElemImage || a1 <= 0) return kGravuOk;
        // The path's own length, not the buffer's: a caller can tell whether it fitted.
        const char *href = (const char *)rec + kPosImageHref;
        int32_t length = (int32_t)strnlen(href, kHrefSize);
        int32_t count = length < (int32_t)a1 - 1 ? length : (int32_t)a1 - 1;
        if (a3) {
            memcpy((char *)a3, href, (size_t)count);
            ((char *)a3)[count] = 0;
        }
        if (a2 && a2 != (intptr_t)kEvUnset) *(int32_t *)a2 = length;
        return kGravuOk;
    }
    default:
        break;
    }
    // Load, unload and reload come in two passes, with a3 telling them apart; redraw and notices
    // wait until after the first.
    bool first_pass = (code == kEvLoad || code == kEvUnload || code == kEvReload) && a3 == 1;
    if (code >= 17 && code <= 41 && !first_pass) {
        prv_changed(view, element);
        if (*ev_id(view, element) &&
            ((code >= 17 && code <= 34) || code == kEvOrientate || code == kEvContextMenu))
            post_event(view, element, widget_parent_or_app(view, element), time, code, a1, a2, a3);
    }
    // The change notice carries no value, so a receiver has to ask for the new one itself.
    if (code == kEvSetValue || code == kEvSetText || code == kEvSetMode) {
        prv_changed(view, element);
        if (*ev_id(view, element))
            post_event(view, element, widget_parent_or_app(view, element), time, kEvChange,
                       (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    }
    if (code == kEvSetState || code == kEvChange) {
        if (*ev_id(view, element) && code == kEvSetState)
            post_event(view, element, widget_parent_or_app(view, element), time, code, a1, a2, a3);
    }
    if (!element_accepts_event(view, element, code)) return kGravuOk;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, false)) {
        if (ev_code(view, at) != kElemA) continue;
        const char *id = ev_id(view, at);
        if (strcmp(id, "link") != 0 && strcmp(id, "href") != 0) continue;
        int32_t actuate = get_attribute_event(view, at, kAttrActuate);
        if (actuate == kSvgmlNone) actuate = kEvClick;
        // The first link that answers to the code ends the scan, and its status becomes the
        // result.
        if (actuate == code)
            return activate_links(view, at, code, kSvgmlNone, kSvgmlNone, nullptr, nullptr, false);
        // An overlay opened by one event closes on the opposite one. The scan goes on afterwards,
        // since another link may open on this same code.
        if ((uint8_t)get_attribute_enum(view, at, kAttrTarget) == kKwOverlay &&
            opposite_event(actuate) == code)
            overlay_close_on_opposite(view, at, code);
    }
    return kGravuOk;
}

// Evaluates a critically damped spring that rests at 0, with rate 16 and time in units of 1024 ms.
// The solution is closed, so it needs no small steps. Position 100, velocity 0 and 64 ms give t =
// 0.0625, k = 0.368 and e = 100, hence position 74 and velocity -589.
void spring_step(int32_t *out_position, int32_t *out_velocity, int32_t position, int32_t velocity,
                 int64_t elapsed_ms) {
    double t = (double)elapsed_ms / 1024.0;
    double k = exp(-16.0 * t);
    double e = t * ((double)velocity + 16.0 * position);
    int32_t p = (int32_t)lround((position + e) * k);
    int32_t v = (int32_t)lround((velocity - 16.0 * e) * k);
    // Ends the motion once less than a pixel is left. A pass through zero with a larger remainder
    // keeps its velocity.
    if (p == 0 && fabs(e * k) < 1.0) v = 0;
    if (out_position) *out_position = p;
    if (out_velocity) *out_velocity = v;
}

// The cast cuts towards zero: 100 gives 21 and -100 gives -21.
int32_t scale_by_0217(int32_t value) {
    return (int32_t)((float)value * 0.217f);
}

// Compares 16 characters, the length of the name, so a type name that merely begins with it
// matches too.
bool is_scroll_indicator(svgml *view, int32_t element) {
    return strncmp(ev_type_name(view, element), "scroll-indicator", 16) == 0;
}

int send_setvalue_record(svgml *view, int32_t source, int32_t target, int64_t time,
                         int32_t position, int32_t visible, int32_t total, intptr_t a2) {
    // The record lives in this call's frame and a3 points to it, so a receiver must copy what it
    // wants to keep.
    GravuScrollValue record{kGravuScrollTag, position, visible, total};
    return send_event(view, source, target, time, kEvSetValue, 1, a2, (intptr_t)&record);
}

namespace {

constexpr int32_t kUtf8MaxSequence = 4;

bool prv_continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length a lead byte announces: 1 to 4, 0 for a continuation byte or 0xF8..0xFF.
int32_t prv_lead_length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

} // namespace

// The sign of count gives the direction: positive reads the character that starts at `at`,
// negative the one that ends just before it. Null, empty, cut or malformed input gives 0. For the
// bytes C3 A9, count 2 gives 2 and count 1 gives 0.
int32_t utf8_char_length(const char *at, int32_t count) {
    if (!at || count == 0) return 0;
    const uint8_t *p = (const uint8_t *)at;
    if (count > 0) {
        int32_t length = prv_lead_length(p[0]);
        if (length == 0 || length > count) return 0;
        for (int32_t i = 1; i < length; i++)
            if (!prv_continuation(p[i])) return 0;
        return length;
    }
    // Backwards: step over continuation bytes to the lead, then check that the lead announces
    // exactly the bytes walked.
    int32_t room = count < -kUtf8MaxSequence ? kUtf8MaxSequence : -count;
    for (int32_t back = 1; back <= room; back++) {
        uint8_t byte = p[-back];
        if (prv_continuation(byte)) continue;
        return prv_lead_length(byte) == back ? back : 0;
    }
    return 0;
}

// Moves a whole character, so a multi-byte one is never split: "abc" becomes "bca". The length
// stays the same and a terminator after it is not touched. On malformed input the buffer is left
// as it was.
int utf8_rotate_first_to_end(char *buffer, int32_t length) {
    if (!buffer || length <= 0) return kGravuInvalid;
    int32_t n = utf8_char_length(buffer, length);
    if (n == 0) return kGravuInvalid;
    char first[kUtf8MaxSequence];
    memcpy(first, buffer, (size_t)n);
    memmove(buffer, buffer + n, (size_t)(length - n));
    memcpy(buffer + length - n, first, (size_t)n);
    return kGravuOk;
}

int utf8_rotate_last_to_front(char *buffer, int32_t length) {
    if (!buffer || length <= 0) return kGravuInvalid;
    // The pointer is one past the last byte and the negative length makes the lookup go backwards.
    int32_t n = utf8_char_length(buffer + length, -length);
    if (n == 0) return kGravuInvalid;
    char last[kUtf8MaxSequence];
    memcpy(last, buffer + length - n, (size_t)n);
    memmove(buffer + n, buffer, (size_t)(length - n));
    memcpy(buffer, last, (size_t)n);
    return kGravuOk;
}

// Replaces the digits between the last underscore and the last dot, keeping their width as a
// minimum: "walk_007.png" with 12 becomes "walk_012.png", with 1234 "walk_1234.png". Returns the
// new length, or 0 with the name unchanged when the pattern is missing or the result does not fit.
int sprite_frame_name(char *name, size_t size, int32_t number) {
    char *dot = strrchr(name, '.');
    if (!dot) return 0;
    char *digits = dot;
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') digits--;
    if (digits == dot || digits == name || digits[-1] != '_') return 0;
    int width = (int)(dot - digits);
    char replaced[256];
    int n = snprintf(replaced, sizeof replaced, "%.*s%0*d%s", (int)(digits - name), name, width,
                     number, dot);
    if (n < 0 || (size_t)n >= size) return 0;
    memcpy(name, replaced, (size_t)n + 1);
    return n;
}
