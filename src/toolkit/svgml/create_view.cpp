// Views and their documents: creation, the instance's view list, the derived display flags and
// the flag listings of the view-table debug key.
#include "toolkit/svgml/create_view.h"

#include <cstdio>
#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// What a view costs beyond its buffers, for the view table: the view and document records.
constexpr int32_t kViewRecordBytes = 560;
// Counted once per content buffer in prv_memory, on top of the capacity of buffers that own their
// data.
constexpr int32_t kBufferRecordBytes = 48;
// Twelve state letters plus sixteen names of three characters each come to 60, so the longest text
// view_flag_text can build fits with its terminator. A new entry in its tables has to keep within
// 63.
constexpr size_t kFlagTextSize = 64;

// A length packs signed pixels in the low 16 bits and a signed percentage above them; the shift
// left drops the top four bits and the shift right extends the sign. With a reference of 480,
// 0x0064fff6 is 100 percent less 10 pixels, so 470. An unset length gives kSvgmlNone, which leaves
// the default to the caller.
int32_t prv_resolve(int32_t length, int32_t reference) {
    if ((uint32_t)length == kSvgmlUnset32) return kSvgmlNone;
    int32_t pixels = (int16_t)(length & 0xffff);
    int32_t percent = (length << 4) >> 20; // bits 16-27, signed
    return pixels + percent * reference / 100;
}

// The root covers the whole document with a fill of its own.
bool prv_root_opaque(svgml *view) {
    if (view->end <= view->first) return false;
    uint8_t *root = get_element_address(view, view->first);
    if (!root) return false;
    GravuElementCode code = element_code(root);
    if (code != kElemSvg && code != kElemUse) return false;
    uint32_t fill = svgml_u32(root, kPosViewportFill);
    // Without a concrete fill on the root itself the view cannot count as opaque, whatever its
    // size.
    if (fill == kSvgmlUnset32 || fill == kSvgmlNone32 || fill == kSvgmlInherit32) return false;
    int32_t width = view->doc->width, height = view->doc->height;
    int32_t x = prv_resolve(svgml_i32(root, kPosBoxX), width);
    int32_t y = prv_resolve(svgml_i32(root, kPosBoxY), height);
    int32_t w = prv_resolve(svgml_i32(root, kPosBoxWidth), width);
    int32_t h = prv_resolve(svgml_i32(root, kPosBoxHeight), height);
    // A missing position means the document's origin and a missing size means its full extent, so
    // a root with a fill and no box at all covers the document.
    if (x == kSvgmlNone) x = 0;
    if (y == kSvgmlNone) y = 0;
    if (w == kSvgmlNone) w = width;
    if (h == kSvgmlNone) h = height;
    // Both edges count: in a document 640 wide, x = -10 with a width of 640 ends at 630 and leaves
    // a strip open.
    return x <= 0 && y <= 0 && x + w >= width && y + h >= height;
}

// When the view is the instance's list head, the head passes to the view above, or becomes null if
// there is none. Both links end up null, the state link_view_above expects.
void prv_unlink(svgml *view) {
    GravuInstance *instance = view->instance;
    if (gravu_instance_valid(instance) && instance->view_list == view)
        instance->view_list = view->above;
    if (view->above) view->above->below = view->below;
    if (view->below) view->below->above = view->above;
    view->above = view->below = nullptr;
}

// Returns the content bytes and hands the name storage back separately. One buffer of capacity
// 1000 that owns its data gives 560 + 48 + 1000 = 1608; if it does not own the data, the result is
// 608.
int32_t prv_memory(svgml *view, int32_t *names) {
    *names = view->doc ? (int32_t)view->doc->ram_capacity : 0;
    int32_t content = kViewRecordBytes;
    for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
        content += kBufferRecordBytes;
        if (b->flags & kBufferOwnsData) content += b->capacity;
    }
    return content;
}

} // namespace

// Needs a document. It does not itself touch path, size, callbacks or serial, which is why
// create_view can call it after filling them in.
void reset_document(svgml *view) {
    svgmlumem *doc = view->doc;
    doc->read_error = 0;
    doc->style_head = kSvgmlNone;
    for (int32_t &offset : doc->remembered) offset = kSvgmlNone;
    doc->pointer_x = doc->pointer_y = kSvgmlNone;
    clear_content(view);
}

svgml *create_view(GravuInstance *instance, const char *path, int32_t width, int32_t height,
                   uint32_t open_flags, void *client_data, GravuViewEventCallback view_event,
                   GravuHostEventFunction host_event, GravuPostEventFunction post_event,
                   GravuTraceHook trace_hook) {
    if (!gravu_instance_valid(instance)) {
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    svgml *view = (svgml *)svgml_calloc(instance, 1, sizeof(svgml));
    // A failed view allocation also leaves doc null, so the single test below covers both
    // allocations.
    svgmlumem *doc = view ? (svgmlumem *)svgml_calloc(instance, 1, sizeof(svgmlumem)) : nullptr;
    if (!doc) {
        svgml_free(instance, view);
        svgml_error(kGravuNoMemory);
        return nullptr;
    }
    view->instance = instance;
    view->doc = doc;
    // Equal first and end offsets are the empty state that prv_root_opaque, update_view_flags and
    // the element searches test for.
    view->first = view->end = (int32_t)kSvgmlFirstOffset;
    view->open_flags = open_flags;
    // A path longer than the field is cut to fit and still terminated.
    if (path) snprintf(doc->path, sizeof doc->path, "%s", path);
    doc->width = width;
    doc->height = height;
    doc->client_data = client_data;
    doc->view_event = view_event;
    doc->host_event = host_event;
    doc->post_event = post_event;
    doc->trace_hook = trace_hook;
    // Has to come before the serial, whose counter lives in view->handles. The view is in no list
    // yet, so a failure only has the two records to free.
    if (attach_handle_context(view) != kGravuOk) {
        svgml_free(instance, doc);
        svgml_free(instance, view);
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    // Serials are unique per instance and never 0.
    if (++view->handles->serial_counter == 0) ++view->handles->serial_counter;
    doc->serial = view->handles->serial_counter;
    // Only the first view enters the list here. A later one stays unlinked, and
    // find_view_by_serial cannot reach it, until link_view_above or move_view_above places it.
    if (!instance->view_list) instance->view_list = view;
    reset_document(view);
    return view;
}

// The order matters: the view leaves the list first so that no neighbour keeps a link to it, then
// handles, parser state and content go while the document still exists, and the two records go
// last.
void destroy_view(svgml *view) {
    if (!view) return;
    prv_unlink(view);
    release_view_handles(view);
    if (view->doc && view->doc->parser) free_parser_state(view);
    clear_content(view);
    svgml_free(view->instance, view->doc);
    svgml_free(view->instance, view);
}

// Overwrites both links of the view without reading them, so a view that is still listed must go
// through prv_unlink first. The instance's head needs no change, because the view never becomes
// the lowest one.
void link_view_above(svgml *view, svgml *other) {
    view->below = other;
    view->above = other->above;
    if (other->above) other->above->below = view;
    other->above = view;
}

int move_view_above(svgml *view, svgml *other) {
    if (!view || !other) return svgml_fail(kGravuInvalid);
    if (view == other || other->above == view) return kGravuOk;
    GravuInstance *instance = view->instance;
    // Noted before prv_unlink, which changes the head. If the view was alone in its list the head
    // is null afterwards, and the other view takes over as head.
    bool head = gravu_instance_valid(instance) && instance->view_list == view;
    prv_unlink(view);
    if (head && !instance->view_list) instance->view_list = other;
    link_view_above(view, other);
    return kGravuOk;
}

svgml *top_view(svgml *view) {
    while (view && view->above) view = view->above;
    return view;
}

svgml *bottom_view(svgml *view) {
    while (view && view->below) view = view->below;
    return view;
}

// Any view of the list will do as the argument. With A, B and C drawn from top to bottom, an
// opaque B is returned because it hides C; if none is opaque the answer is C, and if none is drawn
// it is null.
svgml *find_bottom_drawn_view(svgml *list) {
    svgml *bottom_drawn = nullptr;
    for (svgml *v = top_view(list); v; v = v->below) {
        if (!(v->state & kStateDrawn)) continue;
        if (v->state & kStateOpaque) return v;
        bottom_drawn = v;
    }
    return bottom_drawn;
}

// Walks the links above instead of reading kStateCovered. An opaque view hides others only while
// it is drawn as well.
bool is_view_visible(svgml *view) {
    if (!view || !(view->state & kStateDrawn)) return false;
    for (svgml *v = view->above; v; v = v->above) {
        if ((v->state & kStateDrawn) && (v->state & kStateOpaque)) return false;
    }
    return true;
}

// 0 stands for no view or no document; create_view never hands it out as a serial.
uint64_t get_view_serial(svgml *view) {
    return view && view->doc ? view->doc->serial : 0;
}

svgml *find_view_by_serial(GravuInstance *instance, uint64_t serial) {
    if (!gravu_instance_valid(instance)) return nullptr;
    for (svgml *v = bottom_view(instance->view_list); v; v = v->above) {
        if (v->doc && v->doc->serial == serial) return v;
    }
    return nullptr;
}

int update_view_flags(svgml *view) {
    if (!view) return svgml_fail(kGravuInvalid);
    // Read before the derived bits are replaced, because the step from not opaque to opaque is
    // what triggers the marking of lower views below.
    bool was_opaque = (view->state & kStateOpaque) != 0;
    uint32_t state = view->state & ~kStateDerivedMask;
    uint32_t open = view->open_flags;
    // Content edits such as create_element depend on this flag. Parsing grants it to every view,
    // loading only to one that was not opened read-only.
    if ((state & kStateParsing) || ((state & kStateLoading) && !(open & kOpenReadOnly)))
        state |= kStateModifiable;
    bool windowed = false;
    if (view->end > view->first && !(open & kOpenViewOnly)) {
        state |= kStateHasContent;
        if (!(open & (kOpenDataOnly | kOpenReadOnly | kOpenDefinitions))) {
            state |= kStateWindowed;
            windowed = true;
        }
    }
    if (windowed) {
        // A failed view is still drawn, but gets neither animation nor events.
        if (state & kStateFailed)
            state |= kStateDrawn;
        else
            state |= kStateAnimated | kStateDrawn | kStateEvents;
    }
    view->state = state;
    // Tested after the new state is stored, and only for a view that is shown, since the test
    // reads the root record.
    if ((windowed || (state & kStateDrawn)) && prv_root_opaque(view)) view->state |= kStateOpaque;
    if (!was_opaque && (view->state & kStateOpaque)) {
        for (svgml *v = view->below; v; v = v->below) v->state |= kStateCovered;
    }
    return kGravuOk;
}

void view_flag_text(svgml *view, char *out, size_t size) {
    struct Piece {
        uint32_t bit;
        const char *text;
    };
    static const Piece kStateLetters[] = {
        {kStateHasContent, "r"}, {kStateWindowed, "w"}, {kStateModifiable, "m"},
        {kStateAnimated, "a"},   {kStateDrawn, "d"},    {kStateEvents, "e"},
        {kStateOpaque, "o"},     {kStateCovered, "h"},  {kStateListedC, "c"},
        {kStateListedA, "a"},    {kStateC, "C"},        {kStateA, "A"},
    };
    static const Piece kOpenNames[] = {
        {kOpenAppView, " IV"},  {kOpenDefinitions, " DF"}, {kOpenMainView, " MV"},
        {kOpenReadOnly, " RO"}, {kOpenNoReset, " NB"},     {kOpenContiguous, " CB"},
        {kOpenKeep40, " NL"},   {kOpenDataOnly, " DO"},    {kOpenKeep1000000, " NC"},
        {kOpenViewOnly, " DL"},
    };
    static const Piece kStateNames[] = {
        {kStateBorrowed, " RB"},   {kStateLoading, " PR"},   {kStateCloseRequested, " RR"},
        {kStateFragmented, " CO"}, {kStateUnloading, " UL"}, {kStateFailed, " FI"},
    };
    char text[kFlagTextSize] = {};
    size_t length = 0;
    auto add = [&](const char *piece) {
        size_t n = strlen(piece);
        // The comparison keeps the last byte of the zeroed array free as terminator; a piece that
        // does not fit is reported and left out whole.
        if (length + n >= kFlagTextSize) {
            svgml_error(kGravuBadState);
            return;
        }
        memcpy(text + length, piece, n);
        length += n;
    };
    // A dash holds the place of each clear bit, so the position tells the two "a" letters apart.
    // Content, windowed and drawn alone give "rw--d-------".
    for (const Piece &p : kStateLetters) add((view->state & p.bit) ? p.text : "-");
    for (const Piece &p : kOpenNames) {
        if (view->open_flags & p.bit) add(p.text);
    }
    for (const Piece &p : kStateNames) {
        if (view->state & p.bit) add(p.text);
    }
    snprintf(out, size, "%s", text);
}

void print_view_flags(svgml *view) {
    if (!view || !view->doc) return;
    char flags[kFlagTextSize];
    view_flag_text(view, flags, sizeof flags);
    int32_t names;
    int32_t content = prv_memory(view, &names);
    log_printf("%40s, RAM size: %8d, State: %s", view->doc->path, names + content, flags);
}

void print_view_table(svgml *view) {
    log_printf("                             Path                             Strings        XML"
               "        Sum    Total  State");
    int32_t total = 0;
    for (svgml *v = top_view(view); v; v = v->below) {
        char flags[kFlagTextSize];
        view_flag_text(v, flags, sizeof flags);
        int32_t names;
        int32_t content = prv_memory(v, &names);
        // A running sum: views of 1000 and 500 bytes show totals of 1000 and 1500, so the last row
        // holds the sum for the list.
        total += names + content;
        log_printf("%60s %8d + %8d = %8d %8d  %s", v->doc->path, names, content, names + content,
                   total, flags);
    }
}
