// The tile list widget: records and chains, loading, layout, the spring, gestures, reordering.
#include "sysapps/widgets/tile_list_widget.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sysapps/widgets/system_widget_common.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"

namespace {

constexpr int32_t kNone = kSvgmlNone;
constexpr uint64_t kNoTime = 0x8000000000000000ull;
constexpr int32_t kFix1 = 65536;
// A press becomes a drag (or, sideways, nobody's gesture) after this many pixels.
constexpr int32_t kSlop = 20;
// Ticks of the spring and of the reorder run every 10 ms.
constexpr int64_t kTickMs = 10;
// The lifted tile slides this far to the right.
constexpr int32_t kLiftShift = 45;
// The tiles that are not lifted fade to 75% while a tile is dragged.
constexpr int32_t kFadedOpacity = 49152;

const char *const kClassNames[4] = {"tile-list-header", "tile-list-item", "tile-list-footer",
                                    "tile-list-pool"};
enum { kNameHeader = 0, kNameItem = 1, kNameFooter = 2, kNamePool = 3 };

struct Curve {
    uint32_t duration;
    const char *easing;
};
const Curve kCurves[5] = {{500, "ov-ease-in-out"},
                          {500, "ov-ease-in-extreme"},
                          {500, "ov-ease-in-extreme"},
                          {300, "ov-ease-in-extreme"},
                          {500, "ov-ease-in-out"}};

// The working record of one list.
struct Work {
    svgml *view;
    int32_t list;
    tOvTileListData *d;
    int32_t width, height; // kNone until measured
};

int prv_fail(int error) {
    return sw_fail(error);
}

tOvTileListData *prv_list_data(svgml *view, int32_t list) {
    uint8_t *area = sw_data(view, list, kTileListDataSize);
    return reinterpret_cast<tOvTileListData *>(area);
}

tOvTileListItemData *prv_item(svgml *view, int32_t tile) {
    return reinterpret_cast<tOvTileListItemData *>(sw_data(view, tile, kTileListItemDataSize));
}

tOvTileListPoolData *prv_pool(svgml *view, int32_t pool) {
    return reinterpret_cast<tOvTileListPoolData *>(sw_data(view, pool, kTileListPoolDataSize));
}

// 0..2 for a tile class, 3 for a pool, -1 otherwise (by the names the list resolved).
int prv_class(const Work &w, int32_t element) {
    if (!sw_is_widget(w.view, element) || !ev_has_type(w.view, element)) return -1;
    uint16_t ref = ev_type_ref(w.view, element);
    for (int i = 0; i < 4; i++)
        if (ref == w.d->names[i]) return i;
    return -1;
}

bool prv_is_tile(const Work &w, int32_t element) {
    int c = prv_class(w, element);
    return c >= 0 && c <= 2 && prv_item(w.view, element);
}

int32_t prv_height(Work &w) {
    if (w.height == kNone) {
        int32_t width = 0, height = 0;
        if (get_element_size(w.view, w.list, &width, &height) != 0) width = height = 0;
        w.width = width;
        w.height = height;
    }
    return w.height;
}

void prv_init_list(svgml *view, int32_t list, tOvTileListData *d) {
    memset(d, 0, sizeof(*d));
    d->spring_start = kNoTime;
    d->deadline = kNoTime;
    d->anchor_pos = kNone;
    d->virtual_length = kNone;
    d->first_pool = kNone;
    d->requested = kNone;
    d->dragged = kNone;
    d->header_before = d->header_after = kNone;
    d->drop = d->drop_correction = kNone;
    d->press_x = d->press_y = d->latest_x = d->latest_y = kNone;
    d->pressed = kNone;
    d->centre = d->first_visible = d->last_visible = kNone;
    d->realized_top = d->realized_bottom = kNone;
    d->direction = 2;
    d->head = d->tail = list;
    if (ev_value(view, list) == kNone) ev_set_value(view, list, 0);
    for (int i = 0; i < 4; i++) d->names[i] = get_name_ref(view, kClassNames[i]);
}

// Sets the curves; an easing that does not parse is reported and its error returned.
int prv_init_curves(tOvTileListData *d) {
    for (int i = 0; i < 5; i++) {
        d->curves[i].duration = kCurves[i].duration;
        d->curves[i].spare = 0;
        int32_t *e = d->curves[i].easing;
        int status = parse_easing(kCurves[i].easing, &e[0], &e[1], &e[2], &e[3]);
        if (status != 0) return prv_fail(status);
    }
    return 0;
}

// The links of a chain node: the list, a pool or a tile.
bool prv_links(const Work &w, int32_t node, int32_t **next, int32_t **prev) {
    if (node == w.list) {
        *next = &w.d->head;
        *prev = &w.d->tail;
        return true;
    }
    if (prv_class(w, node) == kNamePool) {
        tOvTileListPoolData *p = prv_pool(w.view, node);
        if (!p) return false;
        *next = &p->head;
        *prev = &p->tail;
        return true;
    }
    tOvTileListItemData *it = prv_is_tile(w, node) ? prv_item(w.view, node) : nullptr;
    if (!it) return false;
    *next = &it->next;
    *prev = &it->prev;
    return true;
}

void prv_unlink(const Work &w, int32_t tile) {
    tOvTileListItemData *it = prv_item(w.view, tile);
    if (!it || it->next == kNone) return;
    int32_t *nn, *np, *pn, *pp;
    if (prv_links(w, it->next, &nn, &np) && prv_links(w, it->prev, &pn, &pp)) {
        *np = it->prev;
        *pn = it->next;
    } else {
        prv_fail(kGravuInvalid);
    }
    it->next = it->prev = kNone;
}

// Unlinks the tile and links it just before the node (the list itself puts it last).
void prv_move_before(const Work &w, int32_t tile, int32_t node) {
    prv_unlink(w, tile);
    int32_t *nn, *np, *pn, *pp;
    if (!prv_links(w, node, &nn, &np)) {
        prv_fail(kGravuInvalid);
        return;
    }
    int32_t before = *np;
    if (!prv_links(w, before, &pn, &pp)) {
        prv_fail(kGravuInvalid);
        return;
    }
    tOvTileListItemData *it = prv_item(w.view, tile);
    *pn = tile;
    it->prev = before;
    it->next = node;
    *np = tile;
}

// The next node after a tile or the list; kNone on a broken link (reported).
int32_t prv_next(const Work &w, int32_t node) {
    int32_t *n, *p;
    if (!prv_links(w, node, &n, &p)) {
        prv_fail(kGravuInvalid);
        return kNone;
    }
    int32_t next = *n;
    if (next != w.list && !prv_is_tile(w, next)) {
        prv_fail(kGravuInvalid);
        return kNone;
    }
    return next;
}

// The tiles of the list chain in order; stops at a broken link.
std::vector<int32_t> prv_chain(const Work &w) {
    std::vector<int32_t> out;
    for (int32_t at = prv_next(w, w.list); at != kNone && at != w.list; at = prv_next(w, at)) {
        out.push_back(at);
        if (out.size() > 100000) break; // a cycle that never comes back to the list
    }
    return out;
}

// Checks every link and the tile count: 22 reported on a mismatch.
int prv_verify(const Work &w) {
    int32_t count = 0;
    int32_t node = w.list;
    for (int guard = 0; guard < 100000; guard++) {
        int32_t *n, *p, *nn, *np;
        if (!prv_links(w, node, &n, &p) || !prv_links(w, *n, &nn, &np) || *np != node)
            return prv_fail(kGravuInvalid);
        node = *n;
        if (node == w.list) break;
        if (!(prv_item(w.view, node)->flags & kTileRemoving)) count++;
    }
    return count == w.d->count ? 0 : prv_fail(kGravuInvalid);
}

// The tile's "transform" group: what shows, hides and lift animations scale, move and fade.
int32_t prv_group(svgml *view, int32_t tile) {
    int32_t g = find_element_in_subtree(view, tile, 0, kFindDescendants, kElemG, "transform");
    return g != kNone && ev_code(view, g) == kElemG ? g : kNone;
}

int32_t prv_group_scale(svgml *view, int32_t g) {
    int32_t v = svgml_i32(ev_record(view, g), kPosTransform + 28);
    return v == kNone ? kFix1 : v;
}

void prv_set_group_scale(svgml *view, int32_t g, int32_t scale) {
    uint8_t *rec = ev_record(view, g);
    for (uint32_t at : {28u, 32u, 36u}) svgml_set_u32(rec, kPosTransform + at, (uint32_t)scale);
}

void prv_set_group_offsets(svgml *view, int32_t g, int32_t x, int32_t y) {
    uint8_t *rec = ev_record(view, g);
    svgml_set_u32(rec, kPosTransform, (uint32_t)sw_length(0, x));
    svgml_set_u32(rec, kPosTransform + 4, (uint32_t)sw_length(0, y));
}

int32_t prv_group_offset(svgml *view, int32_t g, uint32_t at) {
    int32_t v = svgml_i32(ev_record(view, g), kPosTransform + at);
    return v == kNone ? 0 : (int16_t)(v & 0xffff);
}

// The group's 8.8 opacity as 16.16 (the inherit markers map across).
int32_t prv_group_opacity(svgml *view, int32_t g) {
    uint16_t o = svgml_u16(ev_record(view, g), kPosOpacity);
    if (o == kSvgmlUnset16) return kFix1;
    if (o == kSvgmlInherit16) return (int32_t)kSvgmlInherit32;
    return (int32_t)o * 256;
}

void prv_set_group_opacity(svgml *view, int32_t g, int32_t value) {
    uint16_t o;
    if (value == kNone)
        o = kSvgmlUnset16;
    else if (value == (int32_t)kSvgmlInherit32)
        o = kSvgmlInherit16;
    else
        o = (uint16_t)(value < 0 ? 0 : (value > kFix1 ? 256 : value / 256));
    svgml_set_u16(ev_record(view, g), kPosOpacity, o);
}

void prv_init_item(svgml *view, int32_t tile, tOvTileListItemData *it) {
    for (tOvTileListTrack &t : it->tracks) {
        t.start = kNoTime;
        t.from = t.to = 0;
    }
    it->reveal = 0;
    it->make_room = 0;
    it->saved_layer = kNone;
    it->next = it->prev = kNone;
    it->owner = kNone;
    it->flags = 0;
    it->spare = 0;
    uint8_t *rec = ev_record(view, tile);
    if (rec && svgml_u16(rec, kPosLayer) == kSvgmlInherit16) {
        uint8_t *parent = ev_record(view, ev_parent(view, tile));
        uint16_t layer = parent ? svgml_u16(parent, kPosLayer) : 0;
        svgml_set_u16(rec, kPosLayer, layer == kSvgmlInherit16 ? 0 : layer);
    }
    int32_t g = prv_group(view, tile);
    if (g != kNone) {
        prv_set_group_scale(view, g, kFix1);
        svgml_set_u16(ev_record(view, g), kPosOpacity, 256);
    }
}

// Collects the tiles of the container's subtree (not entering tiles, pools or definitions)
// into the container's chain.
int prv_collect(const Work &w, int32_t container, int32_t *out_count) {
    int32_t *head, *tail;
    if (!prv_links(w, container, &head, &tail)) return prv_fail(kGravuInvalid);
    *head = *tail = container;
    int32_t count = 0;
    int32_t end = ev_subtree_end(w.view, container);
    int32_t at = ev_next(w.view, container, false);
    while (at != kNone && at < end && ev_in_view(w.view, at)) {
        int c = prv_class(w, at);
        if (c == kNamePool) {
            at = ev_next(w.view, at, true);
            continue;
        }
        if (c >= 0 && prv_is_tile(w, at)) {
            tOvTileListItemData *it = prv_item(w.view, at);
            if (it->flags == kSvgmlUnset32) prv_init_item(w.view, at, it);
            it->owner = container;
            it->next = it->prev = kNone;
            prv_move_before(w, at, container);
            // A spare tile of a pool is not part of the list until it is provided: left shown,
            // it would draw its placeholder content over the list's first row.
            if (container != w.list) sw_set_display(w.view, at, false);
            count++;
            at = ev_next(w.view, at, true);
            continue;
        }
        at = ev_next(w.view, at, false);
    }
    *out_count = count;
    return 0;
}

int32_t prv_item_height(Work &w, int32_t tile) {
    int32_t h = sw_resolve(get_attribute_length(w.view, tile, kAttrHeight), prv_height(w));
    tOvTileListItemData *it = prv_item(w.view, tile);
    if (!it) return h;
    if (it->flags & (kTileShowing | kTileHiding)) return (int32_t)((int64_t)h * it->reveal / kFix1);
    if (it->flags & kTileDeferredShow) return 0;
    return h;
}

int32_t prv_tile_y(Work &w, int32_t tile) {
    return sw_resolve(get_attribute_length(w.view, tile, kAttrY), prv_height(w));
}

int32_t prv_var(svgml *view, int32_t list, const char *name, int32_t fallback) {
    int32_t v = find_element_in_subtree(view, list, 0, kFindDescendants, kElemVar, name);
    if (v == kNone || ev_code(view, v) != kElemVar) return fallback;
    uint8_t *rec = ev_record(view, v);
    int32_t value = rec ? svgml_i32(rec, kPosVarValue) : kNone;
    return value == kNone ? fallback : value;
}

int32_t prv_round(float value) {
    return (int32_t)lroundf(value);
}

int32_t prv_clamp_velocity(const Work &w, int32_t v) {
    int32_t m = w.d->max_velocity;
    if (m <= 0) return v;
    return v > m ? m : (v < -m ? -m : v);
}

} // namespace

void TileListWidget_SpringAt(int32_t x0, int32_t v0, int64_t dt, int32_t *out_x, int32_t *out_v) {
    float t = (float)dt;
    float f = ((float)v0 + 16.0f * (float)x0) * t / 1024.0f;
    float e = expf(-16.0f * t / 1024.0f);
    int32_t x = prv_round(((float)x0 + f) * e);
    int32_t v = prv_round(((float)v0 - 16.0f * f) * e);
    float fe = f * e;
    if (x == 0 && fe > -1.0f && fe < 1.0f) v = 0;
    *out_x = x;
    *out_v = v;
}

namespace {

void prv_spring_now(const Work &w, int64_t time, int32_t *x, int32_t *v) {
    int64_t dt = time - (int64_t)w.d->spring_start;
    if (w.d->spring_start == kNoTime || dt < 0) dt = 0;
    TileListWidget_SpringAt(w.d->spring_x, w.d->spring_v, dt, x, v);
}

void prv_arm_tick(Work &w, int64_t now) {
    tOvTileListData *d = w.d;
    int64_t deadline = (d->deadline == kNoTime ? now : (int64_t)d->deadline) + kTickMs;
    int64_t delay = 0;
    if (deadline <= now)
        deadline = now;
    else
        delay = deadline - now;
    d->deadline = (uint64_t)deadline;
    d->flags |= kTileListTicking;
    set_element_timer(w.view, w.list, delay, 0);
}

void prv_set_selected(Work &w, int32_t tile, int32_t index, int32_t old, int64_t time) {
    if (old != kNone && old != tile) {
        tOvTileListItemData *o = prv_item(w.view, old);
        if (o && (o->flags & kTileSelected)) {
            o->flags &= ~kTileSelected;
            post_event(w.view, w.list, old, time, kEvSetState, kEvUnset, kEvUnset, kEvUnselect);
        }
    }
    tOvTileListItemData *n = tile != kNone ? prv_item(w.view, tile) : nullptr;
    if (n && !(n->flags & kTileSelected)) {
        n->flags |= kTileSelected;
        post_event(w.view, w.list, tile, time, kEvSetState, kEvUnset, kEvUnset, kEvSelect);
        post_event(w.view, w.list, w.list, time, kEvSelect, kEvUnset, kEvUnset, index);
    }
}

int32_t prv_layout(Work &w, int64_t time, int32_t extra, int32_t *applied, uint32_t options);

// Lays the list out now (updating the selected tile), or with option 0x20000 only marks it
// layout-pending for the client's redraw after a batch.
void prv_layout_unless_deferred(Work &w, int64_t time, uint32_t options) {
    if (options & kTileListOptNoLayout)
        w.d->flags |= kTileListLayoutPending;
    else
        prv_layout(w, time, 0, nullptr, 1);
}

// ---- tile animations

enum : uint32_t { kModeShow = 0x8, kModeHide = 0x10, kModeRemove = 0x410 };
// Flags 0x8 to 0x200: showing, hiding and the deferred requests.
constexpr uint32_t kTileAnimBits = 0x3f8;
constexpr uint32_t kTileDeferredAtOnce = 0x80;
constexpr uint32_t kTileDeferredHide = 0x200;
constexpr int32_t kScaleSmall = 55705; // 0.85: tiles grow from and shrink to this scale
constexpr int64_t kAnimDelay = 267;
enum { kTrackReveal, kTrackScale, kTrackX, kTrackY, kTrackRoom, kTrackOpacity };
enum { kCurveReveal, kCurveShow, kCurveHide, kCurveLift, kCurveRoom };

int16_t prv_easing16(int32_t v) {
    if (v == kNone) return INT16_MIN;
    if (v == (int32_t)kSvgmlInherit32) return (int16_t)kSvgmlInherit16;
    return (int16_t)(v / 256);
}

// Advances a track: false while idle; the end value once the curve has run.
bool prv_step_track(tOvTileListTrack &t, const tOvTileListAnimSpec &c, int64_t time,
                    int32_t *value) {
    if (t.start == kNoTime) return false;
    int64_t start = (int64_t)t.start;
    if (time >= start + (int64_t)c.duration) {
        *value = t.to;
        t.start = kNoTime;
        return true;
    }
    if (start < time) {
        int16_t e[4] = {prv_easing16(c.easing[0]), prv_easing16(c.easing[1]),
                        prv_easing16(c.easing[2]), prv_easing16(c.easing[3])};
        int32_t p = animation_progress(time, start, c.duration, e);
        *value = t.from + (int32_t)((int64_t)(t.to - t.from) * p / kFix1);
    } else {
        *value = t.from;
    }
    return true;
}

void prv_run_track(tOvTileListTrack &t, int64_t start, int32_t from, int32_t to) {
    t.start = (uint64_t)start;
    t.from = from;
    t.to = to;
}

struct Placed {
    int32_t tile;
    int32_t position;
    int32_t index;
    int32_t y, h;
    int32_t before; // heights of the tiles placed before it
    bool counted;   // not being removed and shown
};

int prv_request_tiles(Work &w, bool *provided);

int32_t prv_layout(Work &w, int64_t time, int32_t extra, int32_t *applied, uint32_t options) {
    tOvTileListData *d = w.d;
    const int32_t extra_asked = extra;
    const uint32_t options_asked = options;
    int32_t spring_part = 0;
    if (d->flags & kTileListSpring) {
        int32_t x, v;
        prv_spring_now(w, time, &x, &v);
        extra += x;
        spring_part = x;
        if (x == 0 && v == 0) {
            d->flags &= ~kTileListSpring;
            options |= 1;
        } else {
            options &= ~1u;
        }
    }
    d->spring_applied = spring_part;
    int32_t H = prv_height(w);
    d->drop = d->drop_correction = kNone;
    d->realized_top = d->realized_bottom = kNone;
    bool dragging = (d->flags & kTileListDragging) && d->dragged != kNone;
    int32_t centre_line = dragging ? d->latest_y + d->pick_centre - d->press_y : 0;
    int32_t hD = 0;

    std::vector<int32_t> chain = prv_chain(w);
    std::vector<Placed> placed;
    int32_t flow = 0, index = d->base, selected_seen = kNone, anchor_y = kNone;
    int32_t lifted = kNone, lifted_top = 0;
    for (size_t p = 0; p < chain.size(); p++) {
        int32_t tile = chain[p];
        tOvTileListItemData *it = prv_item(w.view, tile);
        bool removing = it->flags & kTileRemoving;
        int cls = prv_class(w, tile);
        bool shown = ev_displayed(w.view, tile);
        int32_t my_index = index;
        if (!removing) index++;
        if (!shown && cls == kNameItem) continue;
        if (it->flags & kTileSelected) {
            if (selected_seen != kNone)
                prv_set_selected(w, kNone, kNone, tile, time);
            else
                selected_seen = tile;
        }
        int32_t h = shown ? prv_item_height(w, tile) : 0;
        if (dragging && (int32_t)p == d->dragged) {
            hD = sw_resolve(get_attribute_length(w.view, tile, kAttrHeight), H);
            lifted = tile;
            lifted_top = centre_line - h / 2;
            continue;
        }
        int32_t g = (it->flags & (kTileShowing | kTileHiding)) ? prv_group(w.view, tile) : kNone;
        if (g != kNone) {
            // A tile that grows or shrinks keeps its group centred in the space it has.
            int32_t scale = prv_group_scale(w.view, g);
            int32_t full = sw_resolve(get_attribute_length(w.view, tile, kAttrHeight), H);
            int32_t width = w.width;
            prv_set_group_offsets(w.view, g,
                                  (int32_t)((width - (int64_t)scale * width / kFix1) / 2),
                                  (int32_t)((h - (int64_t)scale * full / kFix1) / 2));
        }
        int32_t y = flow + extra + d->scroll + (it->make_room >> 16);
        placed.push_back({tile, (int32_t)p, my_index, y, h, flow, !removing && shown});
        if ((it->flags & kTileAnchor) && d->anchor_pos != kNone)
            anchor_y = y + sw_resolve(d->anchor_pos, h) - spring_part;
        flow += h;
    }
    int32_t correction = 0, overscroll = 0;
    // A reorder drag: the tiles make room under the lifted tile's centre line, and the content
    // follows the lifted tile where it would leave its section or the content.
    if (dragging && lifted != kNone) {
        int32_t lifted_bottom = lifted_top + hD;
        int32_t first_other = d->dragged == 0 ? 1 : 0;
        bool pinned_after = false;
        for (Placed &pl : placed) {
            tOvTileListItemData *it = prv_item(w.view, pl.tile);
            int32_t p = pl.position;
            int32_t y = pl.y + correction;
            bool pinned = false;
            if (p == d->header_before && lifted_top < y + pl.h) {
                correction += lifted_top - (y + pl.h);
                d->drop = p + 1;
                d->drop_correction = 0;
                pinned = true;
            } else if (p == first_other && y > lifted_bottom) {
                correction += lifted_bottom - y;
                d->drop = p;
                d->drop_correction = 0;
                pinned = true;
            } else if (p == d->header_after && y < lifted_bottom) {
                correction += lifted_bottom - y;
                d->drop = p;
                d->drop_correction = 0;
                pinned = pinned_after = true;
            }
            y = pl.y + correction;
            int32_t threshold = centre_line - pl.h / 2;
            tOvTileListTrack &room = it->tracks[kTrackRoom];
            bool active = room.start != kNoTime;
            bool moving_down = active && room.to != 0, moving_up = active && room.to == 0;
            bool after_header = d->header_before == kNone || p > d->header_before;
            bool before_header = d->header_after == kNone || p < d->header_after;
            bool first_pins = pinned && !pinned_after;
            if (after_header && !moving_down && (y > threshold || first_pins)) {
                if (it->make_room != hD * kFix1 || active)
                    prv_run_track(room, time, it->make_room, hD * kFix1);
            } else if (!moving_up && before_header && (y < threshold || pinned_after)) {
                if (it->make_room != 0 || active) prv_run_track(room, time, it->make_room, 0);
            }
            if (y > threshold && d->drop == kNone) {
                d->drop = p;
                d->drop_correction = lifted_top - (d->scroll + pl.before + extra);
            }
        }
        if (d->drop == kNone) {
            d->drop = (int32_t)chain.size();
            d->drop_correction = lifted_top - (d->scroll + flow + extra);
        }
        if (!pinned_after && !placed.empty()) {
            int32_t last_bottom = placed.back().y + placed.back().h + correction;
            if (lifted_top > last_bottom) {
                correction += lifted_top - last_bottom;
                d->drop_correction = 0;
            }
        }
    }
    if (!placed.empty()) {
        d->realized_top = placed.front().y;
        d->realized_bottom = placed.back().y + placed.back().h;
    }
    if (anchor_y != kNone) {
        int32_t delta = d->anchor_target - anchor_y;
        d->scroll += delta;
        correction += delta;
    }
    if (!dragging && d->realized_top != kNone) {
        int32_t top = d->realized_top + d->sep_top + correction;
        if (flow <= H || top > 0) {
            int32_t fixed = -(d->realized_top + d->sep_top);
            overscroll = -top;
            correction = fixed;
        } else {
            int32_t bottom = d->realized_bottom - d->sep_bottom + correction;
            if (bottom < H) {
                correction += H - bottom;
                overscroll = H - bottom;
            }
        }
    }
    // Visible, centre and selected on the final positions.
    int32_t first = kNone, last = kNone, centre = kNone, selected = kNone, selected_index = kNone;
    int32_t fallback_centre = kNone;
    for (Placed &pl : placed) {
        pl.y += correction;
        set_attribute_length(w.view, pl.tile, kAttrY, sw_length(0, pl.y));
        if (!pl.counted) continue;
        if (pl.y < H && pl.y + pl.h > 0) {
            if (first == kNone) first = pl.index;
            last = pl.index;
        }
        if (centre == kNone && pl.y <= H / 2 && H / 2 <= pl.y + pl.h) centre = pl.index;
        if (fallback_centre == kNone && H / 2 <= pl.y && pl.y < H) fallback_centre = pl.index;
        if (selected == kNone && (pl.y >= 0 || pl.y + pl.h >= 3 * H / 8)) {
            selected = pl.tile;
            selected_index = pl.index;
        }
    }
    if (centre == kNone) centre = fallback_centre;
    if (d->realized_top != kNone) {
        d->realized_top += correction;
        d->realized_bottom += correction;
    }
    if (lifted != kNone) set_attribute_length(w.view, lifted, kAttrY, sw_length(0, lifted_top));
    d->flags &= ~kTileListLayoutPending;
    if (applied) *applied = extra + correction;
    // A virtual list realizes what the viewport and its margins now need; each pass that got
    // new tiles is laid out again from the start so the next decision sees them placed.
    if (d->virtual_length != kNone && !(options_asked & kTileListOptNoLayout)) {
        bool provided = false;
        prv_request_tiles(w, &provided);
        if (provided) return prv_layout(w, time, extra_asked, applied, options_asked);
    }
    if (overscroll != 0 && d->overscroll && (d->flags & kTileListGrab)) {
        int32_t consume = 0;
        d->overscroll(w.view, w.list, d->latest_x, d->latest_y, overscroll, &consume);
        if (consume) {
            pop_event_grab(w.view, w.list);
            d->flags &= ~kTileListGrab;
        }
    }
    d->first_visible = first;
    d->last_visible = last;
    if (!(options & 2) && centre != d->centre) {
        int32_t old = d->centre;
        d->centre = centre;
        int32_t code = (old == kNone || centre > old) ? kEvForward : kEvBackward;
        post_event(w.view, w.list, w.list, time, code, first, centre, last);
    }
    if ((options & 1) && selected != kNone) {
        d->current = selected_index - d->base;
        prv_set_selected(w, selected, selected_index, selected_seen, time);
    }
    Ov_Gui_Glue_InvalidateAppWindow(w.view->instance);
    return flow;
}

int32_t prv_settle_spring(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    int32_t v = 0;
    if (d->flags & kTileListSpring) {
        int32_t x;
        prv_spring_now(w, time, &x, &v);
        d->scroll += x;
        d->anchor_target += x;
        d->flags &= ~kTileListSpring;
        prv_layout(w, time, 0, nullptr, 0);
    }
    d->spring_start = kNoTime;
    d->spring_x = d->spring_v = 0;
    return v;
}

void prv_settle(Work &w, int64_t time, uint32_t options) {
    tOvTileListData *d = w.d;
    int32_t C = prv_layout(w, time, 0, nullptr, 2);
    int32_t T = d->sep_top, B = d->sep_bottom, H = prv_height(w);
    int32_t N = T + B <= C ? C - (T + B) : C;
    int32_t D = d->scroll;
    if (D > -T) {
        d->spring_x += D + T;
        d->anchor_target -= D + T;
        d->scroll = -T;
    } else if (N + D < H) {
        int32_t u = H - N < 0 ? H - N : 0;
        d->spring_x += D - u;
        d->anchor_target += u - D;
        d->scroll = u;
    }
    bool no_requests = options & kTileListOptNoLayout;
    if (d->spring_x == 0 && d->spring_v == 0) {
        prv_layout(w, time, 0, nullptr, no_requests ? 2 : 1);
    } else {
        d->flags |= kTileListSpring;
        d->spring_start = (uint64_t)time;
        prv_arm_tick(w, time);
        prv_layout(w, time, 0, nullptr, no_requests ? 2 : 0);
    }
}

void prv_set_anchor(Work &w, int32_t tile, int32_t position) {
    for (int32_t t : prv_chain(w)) prv_item(w.view, t)->flags &= ~kTileAnchor;
    if (tile == kNone) {
        w.d->anchor_pos = kNone;
        w.d->anchor_target = 0;
        return;
    }
    prv_item(w.view, tile)->flags |= kTileAnchor;
    w.d->anchor_pos = position;
    w.d->anchor_target =
        prv_tile_y(w, tile) + sw_resolve(position, prv_item_height(w, tile)) - w.d->spring_applied;
}

int prv_align_to(Work &w, int64_t time, int32_t tile, int32_t alignment, uint32_t options) {
    tOvTileListData *d = w.d;
    if (d->flags & kTileListDragging) return 0;
    int32_t v = prv_settle_spring(w, time);
    std::vector<int32_t> chain = prv_chain(w);
    size_t at = 0;
    while (at < chain.size() && chain[at] != tile) at++;
    while (at < chain.size() && !ev_displayed(w.view, chain[at])) at++;
    if (at >= chain.size()) return 0;
    tile = chain[at];
    int32_t y = prv_tile_y(w, tile), h = prv_item_height(w, tile), H = prv_height(w);
    int32_t T = d->sep_top, B = d->sep_bottom, c = h - T - B;
    int32_t s = y + T;
    int32_t percent = 0;
    if (alignment == 2) {
        s += (c - H) / 2;
        percent = 50;
    } else if (alignment == 3) {
        s += c - H;
        percent = 100;
    }
    prv_set_anchor(w, tile, sw_length(percent, 0));
    d->scroll -= s;
    d->anchor_target -= s;
    bool no_requests = options & kTileListOptNoLayout;
    if (options & kTileListOptNoAnim) {
        prv_layout(w, time, 0, nullptr, no_requests ? 2 : 1);
        return 0;
    }
    d->spring_x = s;
    d->spring_v = prv_clamp_velocity(w, v);
    prv_settle(w, time, options);
    return 0;
}

// The tile at the index among the tiles not being removed (the index includes the base).
int32_t prv_tile_at_index(const Work &w, int32_t index, int32_t *out_position) {
    int32_t i = w.d->base, pos = 0;
    for (int32_t t : prv_chain(w)) {
        bool removing = prv_item(w.view, t)->flags & kTileRemoving;
        if (!removing) {
            if (i == index) {
                if (out_position) *out_position = pos;
                return t;
            }
            i++;
        }
        pos++;
    }
    return kNone;
}

int prv_reset_window(Work &w, int64_t time, int32_t index);

int prv_scroll_to_index(Work &w, int64_t time, int32_t index, uint32_t options, int32_t alignment) {
    tOvTileListData *d = w.d;
    if (index == kNone) index = 0;
    if (d->virtual_length != kNone && (index < d->base || index >= d->base + d->count)) {
        if (prv_reset_window(w, time, index) != 0) return prv_fail(kGravuInvalid);
        if ((options & kTileListOptNoAnim) && alignment == 1) return 0;
    }
    int32_t tile = prv_tile_at_index(w, index, nullptr);
    if (tile == kNone) return prv_fail(kGravuInvalid);
    if (!(options & kTileListOptKeepView)) prv_align_to(w, time, tile, alignment, options);
    d->current = index - d->base;
    return 0;
}

void prv_shift_indices(tOvTileListData *d, int32_t index, int32_t delta) {
    int32_t *fields[] = {&d->current, &d->dragged, &d->header_before, &d->header_after, &d->drop};
    for (int32_t *f : fields) {
        if (*f == kNone) continue;
        if (delta < 0 && *f == index)
            *f = kNone;
        else if (*f >= index)
            *f += delta;
    }
    if (index < d->base) d->base += delta;
}

void prv_release_tile(Work &w, int32_t tile) {
    tOvTileListItemData *it = prv_item(w.view, tile);
    if (!it) return;
    sw_set_display(w.view, tile, false);
    bool removing = it->flags & kTileRemoving;
    bool in_list = false;
    for (int32_t t : prv_chain(w)) in_list |= t == tile;
    prv_unlink(w, tile);
    if (in_list && !removing) w.d->count--;
    it->flags = 0;
    if (it->owner != w.list && prv_class(w, it->owner) == kNamePool)
        prv_move_before(w, tile, it->owner);
}

void prv_restore_layer(svgml *view, int32_t tile, tOvTileListItemData *it) {
    if (it->saved_layer == kNone) return;
    svgml_set_u16(ev_record(view, tile), kPosLayer, (uint16_t)it->saved_layer);
    it->saved_layer = kNone;
}

// The index of a tile of the chain (tiles being removed take the index of the next one).
int32_t prv_index_of(const Work &w, int32_t tile) {
    int32_t index = w.d->base;
    for (int32_t t : prv_chain(w)) {
        if (t == tile) return index;
        if (!(prv_item(w.view, t)->flags & kTileRemoving)) index++;
    }
    return kNone;
}

struct AnimSpec {
    uint32_t mode;
    int32_t reveal_from, reveal_to, scale_from, scale_to, opacity_from, opacity_to;
};
const AnimSpec kShow = {kModeShow, 0, kFix1, kScaleSmall, kFix1, 0, kFix1};
const AnimSpec kHide = {kModeHide, kFix1, 0, kFix1, kScaleSmall, kFix1, 0};
const AnimSpec kRemove = {kModeRemove, kFix1, 0, kFix1, kScaleSmall, kFix1, 0};

int prv_animate(Work &w, int32_t index, int32_t tile, int64_t time, const AnimSpec &a,
                int32_t alignment, uint32_t options, bool *removed) {
    tOvTileListData *d = w.d;
    if (removed) *removed = false;
    if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
    tOvTileListItemData *it = prv_item(w.view, tile);
    int32_t g = prv_group(w.view, tile);
    bool show = a.mode & kModeShow;
    if (d->flags & kTileListDeferred) {
        // A reorder drag runs: the request waits for the drop.
        it->flags &= ~(0x8u | 0x10u | 0x20u | 0x40u | kTileDeferredAtOnce | kTileDeferredHide);
        it->flags |= a.mode & kTileRemoving;
        if ((options & kTileListOptNoAnim) || g == kNone) it->flags |= kTileDeferredAtOnce;
        if (show) {
            it->flags |= kTileDeferredShow;
            it->reveal = 0;
            if (g != kNone) {
                prv_set_group_opacity(w.view, g, 0);
                prv_set_group_offsets(w.view, g, 0, 0);
                prv_set_group_scale(w.view, g, kFix1);
            }
        } else {
            it->flags |= kTileDeferredHide;
        }
        return 0;
    }
    it->tracks[kTrackReveal].start = it->tracks[kTrackScale].start = kNoTime;
    it->tracks[kTrackOpacity].start = kNoTime;
    bool at_once = (options & kTileListOptNoAnim) || g == kNone ||
                   ((a.mode & kTileRemoving) && !ev_displayed(w.view, tile));
    if (at_once) {
        prv_set_anchor(w, kNone, 0);
        sw_set_display(w.view, tile, true);
        it->flags &= ~kTileAnimBits;
        it->reveal = a.reveal_to;
        if (g != kNone) {
            prv_set_group_offsets(w.view, g, 0, 0);
            prv_set_group_scale(w.view, g, a.scale_to);
            prv_set_group_opacity(w.view, g, a.opacity_to);
        }
    } else if (!(it->flags & (kTileShowing | kTileHiding))) {
        sw_set_display(w.view, tile, true);
        it->reveal = a.reveal_from;
        prv_set_group_scale(w.view, g, a.scale_from);
        prv_set_group_opacity(w.view, g, a.opacity_from);
        prv_set_group_offsets(w.view, g, 0, 0);
        uint8_t *rec = ev_record(w.view, tile);
        if (it->saved_layer == kNone) it->saved_layer = svgml_u16(rec, kPosLayer);
        // Under its neighbours while it changes.
        svgml_set_u16(rec, kPosLayer, (uint16_t)(it->saved_layer - 1));
    }
    it->make_room = 0;
    it->flags &= ~kTileAnimBits;
    it->flags |= a.mode;
    if (show && alignment == 3) it->reveal = kFix1;
    int32_t C = prv_layout(w, time, 0, nullptr, 2 | (options & kTileListOptNoLayout));
    if (options & kTileListOptKeepView) {
        int32_t first =
            d->first_visible != kNone ? prv_tile_at_index(w, d->first_visible, nullptr) : kNone;
        if (first != kNone) prv_set_anchor(w, first, 0);
    } else if (a.mode & kModeHide) {
        prv_set_anchor(w, tile, 0);
        int32_t v = prv_tile_y(w, tile), h = prv_item_height(w, tile), D = d->scroll;
        int32_t gap = C - v - h + D - prv_height(w);
        int32_t E = v + (gap < 0 ? gap : 0);
        int32_t s = D > E ? D : E;
        d->scroll -= s;
        d->anchor_target -= s;
    } else {
        prv_align_to(w, time, tile, alignment, 3);
    }
    if (at_once) {
        if (a.mode & kModeHide) sw_set_display(w.view, tile, false);
        if (a.mode & kTileRemoving) {
            prv_shift_indices(d, index, -1);
            prv_release_tile(w, tile);
            if (d->flags & kTileListReorder) TileListWidget_SaveOrder(w.view, w.list);
            if (removed) *removed = true;
        }
        it->flags &= ~kTileAnimBits;
    } else {
        prv_arm_tick(w, time);
        int64_t start = time + kAnimDelay;
        if (g != kNone) {
            prv_run_track(it->tracks[kTrackOpacity], start, prv_group_opacity(w.view, g),
                          a.opacity_to);
            prv_run_track(it->tracks[kTrackScale], start, prv_group_scale(w.view, g), a.scale_to);
        }
        prv_run_track(it->tracks[kTrackReveal], start, it->reveal, a.reveal_to);
    }
    prv_layout_unless_deferred(w, time, options);
    return 0;
}

void prv_replay_deferred(Work &w, int64_t time) {
    for (int32_t t : prv_chain(w)) {
        tOvTileListItemData *it = prv_item(w.view, t);
        uint32_t flags = it->flags;
        if (!(flags & (kTileDeferredShow | kTileDeferredHide))) continue;
        uint32_t options = kTileListOptKeepView | ((flags & kTileDeferredAtOnce) ? 2u : 0u);
        it->flags &= ~(kTileDeferredShow | kTileDeferredHide | kTileDeferredAtOnce);
        int32_t index = prv_index_of(w, t);
        if (flags & kTileDeferredHide) {
            if (flags & kTileDeferredShow) options |= kTileListOptNoAnim;
            prv_animate(w, index, t, time, (flags & kTileRemoving) ? kRemove : kHide, 2, options,
                        nullptr);
        } else {
            prv_animate(w, index, t, time, kShow, 2, options, nullptr);
        }
    }
}

// Advances every tile's tracks; true when anything moved.
bool prv_tick_tiles(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    bool changed = false, lifted_moved = false;
    bool dragging = d->flags & kTileListDragging;
    for (int32_t t : prv_chain(w)) {
        if (!ev_displayed(w.view, t)) continue;
        tOvTileListItemData *it = prv_item(w.view, t);
        int32_t g = prv_group(w.view, t);
        int32_t v = 0;
        if (prv_step_track(it->tracks[kTrackRoom], d->curves[kCurveRoom], time, &v)) {
            it->make_room = v;
            changed = true;
        }
        if (!(it->flags & (kTileShowing | kTileHiding))) {
            bool moved = false;
            if (g != kNone) {
                const tOvTileListAnimSpec &lift = d->curves[kCurveLift];
                if (prv_step_track(it->tracks[kTrackOpacity], lift, time, &v)) {
                    prv_set_group_opacity(w.view, g, v);
                    changed = true;
                }
                int32_t x = prv_group_offset(w.view, g, 0), y = prv_group_offset(w.view, g, 4);
                if (prv_step_track(it->tracks[kTrackX], lift, time, &v)) {
                    x = v >> 16;
                    moved = true;
                }
                if (prv_step_track(it->tracks[kTrackY], lift, time, &v)) {
                    y = v >> 16;
                    moved = true;
                }
                if (moved) prv_set_group_offsets(w.view, g, x, y);
                if (prv_step_track(it->tracks[kTrackScale], lift, time, &v)) {
                    prv_set_group_scale(w.view, g, v);
                    moved = true;
                }
            }
            if (moved) changed = lifted_moved = true;
            if (!moved && !dragging) prv_restore_layer(w.view, t, it);
            continue;
        }
        const tOvTileListAnimSpec &curve = d->curves[(it->flags & kTileShowing) ? 1 : 2];
        bool any =
            prv_step_track(it->tracks[kTrackReveal], d->curves[kCurveReveal], time, &it->reveal);
        if (g != kNone) {
            if (prv_step_track(it->tracks[kTrackOpacity], curve, time, &v)) {
                prv_set_group_opacity(w.view, g, v);
                any = true;
            }
            if (prv_step_track(it->tracks[kTrackScale], curve, time, &v)) {
                prv_set_group_scale(w.view, g, v);
                any = true;
            }
        }
        changed |= any;
        bool ended = it->tracks[kTrackReveal].start == kNoTime &&
                     it->tracks[kTrackOpacity].start == kNoTime &&
                     it->tracks[kTrackScale].start == kNoTime;
        if (!ended) continue;
        prv_restore_layer(w.view, t, it);
        if (it->flags & kTileHiding) {
            sw_set_display(w.view, t, false);
            if (it->flags & kTileRemoving) {
                int32_t index = prv_index_of(w, t);
                prv_release_tile(w, t);
                if (d->flags & kTileListReorder) TileListWidget_SaveOrder(w.view, w.list);
                prv_shift_indices(d, index + 1, -1);
            }
        }
        it->flags &= ~kTileAnimBits;
    }
    if ((d->flags & kTileListDeferred) && !lifted_moved && !dragging) {
        d->flags &= ~kTileListDeferred;
        prv_replay_deferred(w, time);
    }
    return changed;
}

// ---- virtual lists

// Asks the client for the tile of the index: 0 when it provided one, 22 when it failed and 13
// when it provided none; the request state (the given flags) is cleared in the last two cases.
int prv_ask_client(Work &w, int32_t index, uint32_t request_bits) {
    tOvTileListData *d = w.d;
    d->requested = index;
    int status = d->tile_callback(w.view, w.list, index, d->tile_user);
    if (status != 0 || (d->flags & kTileListRequest)) {
        d->flags &= ~request_bits;
        d->requested = kNone;
        return status != 0 ? kGravuInvalid : 13;
    }
    return 0;
}

int prv_request_tiles(Work &w, bool *provided) {
    tOvTileListData *d = w.d;
    int32_t H = prv_height(w);
    for (int guard = 0; guard < 10000; guard++) {
        int32_t b = d->base, n = d->count, M = d->margin;
        int32_t top = d->realized_top == kNone ? 0 : d->realized_top;
        int32_t bottom = d->realized_bottom == kNone ? 0 : d->realized_bottom;
        int32_t index;
        if (b > 0 && top > -M) {
            d->direction = 1;
            index = b - 1;
        } else if (b + n < d->virtual_length && bottom < H + M) {
            d->direction = 2;
            index = b + n;
        } else {
            return 0;
        }
        if (!d->tile_callback) return prv_fail(kGravuInvalid);
        d->flags |= kTileListRequest;
        int status = prv_ask_client(w, index, kTileListRequest);
        // A client that had nothing for the index ends the requests quietly.
        if (status == kGravuInvalid) return prv_fail(status);
        if (status != 0) return 0;
        *provided = true;
    }
    return 0;
}

int prv_reset_window(Work &w, int64_t time, int32_t index) {
    tOvTileListData *d = w.d;
    prv_settle_spring(w, time);
    for (int32_t t : prv_chain(w)) prv_release_tile(w, t);
    d->count = 0;
    d->direction = 2;
    d->requested = kNone;
    d->base = index;
    d->current = 0;
    d->scroll = 0;
    d->realized_top = d->realized_bottom = 0;
    bool provided = false;
    if (prv_request_tiles(w, &provided) != 0) return prv_fail(kGravuInvalid);
    prv_layout(w, time, 0, nullptr, 1);
    return 0;
}

int32_t prv_find_pool(const Work &w, const char *pool_id) {
    if (!pool_id) return kNone;
    int32_t pool = w.d->first_pool;
    for (int guard = 0; pool != kNone && guard < 1000; guard++) {
        if (strcmp(ev_id(w.view, pool), pool_id) == 0) return pool;
        tOvTileListPoolData *p = prv_pool(w.view, pool);
        if (!p || p->next_pool == w.d->first_pool) break;
        pool = p->next_pool;
    }
    return kNone;
}

bool prv_has_prefix(const char *id, const char *prefix) {
    return strncmp(id, prefix, strlen(prefix)) == 0;
}

int prv_get(svgml *view, int32_t list, Work *out) {
    if (!view) return prv_fail(kGravuInvalid);
    tOvTileListData *d = ev_in_view(view, list) ? prv_list_data(view, list) : nullptr;
    if (!d) {
        if (sw_is_widget(view, list) && sw_data_size(view, list) != kTileListDataSize) {
            log_printf("ERROR: Tile List: element has data size %d, structure requires %d",
                       (int)sw_data_size(view, list), (int)kTileListDataSize);
            Ov_Gui_Glue_FormatError(nullptr, 0, kGravuInvalid, "TileList data size is incorrect.",
                                    ev_id(view, list), nullptr);
        }
        return prv_fail(kGravuInvalid);
    }
    *out = Work{view, list, d, kNone, kNone};
    return 0;
}

// Resolves the list; initialises the record at the first contact.
int prv_ready(svgml *view, int32_t list, Work *w) {
    int status = prv_get(view, list, w);
    if (status != 0) return status;
    if (w->d->flags == kSvgmlUnset32) {
        prv_init_list(view, list, w->d);
        status = prv_init_curves(w->d);
        if (status != 0) return status;
        for (uint32_t name : w->d->names)
            if (name == 0) return prv_fail(kGravuInvalid);
    }
    return 0;
}

int32_t prv_hit_index(Work &w, int32_t y, int32_t *out_scroll) {
    int32_t lx = 0, ly = 0, lw = 0, lh = 0;
    *out_scroll = 0;
    if (get_element_bounds(w.view, w.list, &lx, &ly, &lw, &lh) != 0) return kNone;
    int32_t py = y - ly, H = prv_height(w), T = w.d->sep_top, B = w.d->sep_bottom;
    int32_t pos = 0;
    for (int32_t t : prv_chain(w)) {
        int32_t ty = prv_tile_y(w, t), h = prv_item_height(w, t);
        if (ev_displayed(w.view, t) && py >= ty && py <= ty + h) {
            int32_t c = h - T - B, bottom = ty + T + c;
            if (c > H || bottom > H)
                *out_scroll = H - bottom;
            else if (ty + T < 0)
                *out_scroll = -(ty + T);
            return pos;
        }
        pos++;
    }
    return kNone;
}

int32_t prv_list_top(Work &w) {
    int32_t lx = 0, ly = 0, lw = 0, lh = 0;
    if (get_element_bounds(w.view, w.list, &lx, &ly, &lw, &lh) != 0) return 0;
    return ly;
}

int prv_grab_handler(svgml *view, int32_t element, void *user, int64_t time, int32_t code,
                     intptr_t x, intptr_t y, intptr_t a3);

void prv_take_grab(Work &w) {
    if (w.d->flags & kTileListGrab) return;
    cancel_pointer_press(w.view);
    if (push_event_grab(w.view, w.list, nullptr, prv_grab_handler) == 0)
        w.d->flags |= kTileListGrab;
}

void prv_drop_grab(Work &w) {
    if (!(w.d->flags & kTileListGrab)) return;
    pop_event_grab(w.view, w.list);
    w.d->flags &= ~kTileListGrab;
}

void prv_pick_up(Work &w, int64_t time, int32_t x, int32_t y) {
    tOvTileListData *d = w.d;
    prv_settle_spring(w, time);
    if (!(d->flags & kTileListReorder)) {
        d->dragged = kNone;
        return;
    }
    int32_t py = y - prv_list_top(w);
    std::vector<int32_t> chain = prv_chain(w);
    int32_t lifted = kNone, before = kNone, after = kNone;
    for (size_t p = 0; p < chain.size(); p++) {
        int32_t t = chain[p];
        int cls = prv_class(w, t);
        if (!ev_displayed(w.view, t)) continue;
        if (lifted == kNone) {
            int32_t ty = prv_tile_y(w, t), h = prv_item_height(w, t);
            if (cls == kNameItem && ty <= py && py <= ty + h) {
                lifted = (int32_t)p;
                d->pick_centre = ty + h / 2;
            } else if (cls != kNameItem) {
                before = (int32_t)p;
            }
        } else if (cls != kNameItem && after == kNone) {
            after = (int32_t)p;
        }
    }
    if (lifted == kNone) return;
    int32_t hD =
        sw_resolve(get_attribute_length(w.view, chain[lifted], kAttrHeight), prv_height(w));
    for (size_t p = 0; p < chain.size(); p++)
        prv_item(w.view, chain[p])->make_room = (int32_t)p < lifted ? 0 : hD * kFix1;
    d->dragged = lifted;
    d->header_before = before;
    d->header_after = after;
    prv_take_grab(w);
    d->flags |= kTileListDragging | kTileListAutoHeld | kTileListDeferred;
    d->press_x = d->latest_x = x;
    d->press_y = d->latest_y = y;
    d->spring_v = 0;
    prv_set_anchor(w, kNone, 0);
    // Visuals: the lifted tile rises above the others and slides right; the others fade.
    for (size_t p = 0; p < chain.size(); p++) {
        int32_t t = chain[p];
        tOvTileListItemData *it = prv_item(w.view, t);
        int32_t g = prv_group(w.view, t);
        if ((int32_t)p == lifted) {
            uint8_t *rec = ev_record(w.view, t);
            if (it->saved_layer == kNone) it->saved_layer = svgml_u16(rec, kPosLayer);
            svgml_set_u16(rec, kPosLayer, (uint16_t)(it->saved_layer + 1));
            if (g == kNone) continue;
            prv_run_track(it->tracks[kTrackScale], time, prv_group_scale(w.view, g), kFix1);
            prv_run_track(it->tracks[kTrackX], time, prv_group_offset(w.view, g, 0) * kFix1,
                          kLiftShift * kFix1);
            prv_run_track(it->tracks[kTrackY], time, prv_group_offset(w.view, g, 4) * kFix1, 0);
        } else if (g != kNone && ev_displayed(w.view, t)) {
            prv_run_track(it->tracks[kTrackOpacity], time, prv_group_opacity(w.view, g),
                          kFadedOpacity);
        }
    }
    d->drop = kNone;
    d->last_auto_tick = (uint64_t)time;
    d->auto_acc = d->auto_applied = 0;
    prv_layout(w, time, 0, nullptr, 0);
    prv_arm_tick(w, time);
}

void prv_drop(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    prv_drop_grab(w);
    std::vector<int32_t> chain = prv_chain(w);
    int32_t lifted =
        d->dragged != kNone && d->dragged < (int32_t)chain.size() ? chain[d->dragged] : kNone;
    if (lifted != kNone && d->drop != kNone) {
        int32_t node = d->drop == 0                          ? w.list
                       : d->drop - 1 < (int32_t)chain.size() ? chain[d->drop - 1]
                                                             : kNone;
        if (node != kNone && node != lifted) {
            int32_t next = prv_next(w, node);
            if (next != kNone) prv_move_before(w, lifted, next);
        }
        prv_verify(w);
        if (d->flags & kTileListReorder) TileListWidget_SaveOrder(w.view, w.list);
    }
    d->flags &= ~kTileListDragging;
    int32_t hD = lifted != kNone
                     ? sw_resolve(get_attribute_length(w.view, lifted, kAttrHeight), prv_height(w))
                     : 0;
    bool after_lifted = false;
    for (int32_t t : prv_chain(w)) {
        if (!ev_displayed(w.view, t)) continue;
        tOvTileListItemData *it = prv_item(w.view, t);
        int32_t g = prv_group(w.view, t);
        tOvTileListTrack &room = it->tracks[kTrackRoom];
        if (t == lifted) {
            after_lifted = true;
            if (g != kNone) {
                int32_t correction = d->drop_correction == kNone ? 0 : d->drop_correction;
                int32_t y = prv_group_offset(w.view, g, 4) + (int16_t)correction;
                prv_set_group_offsets(w.view, g, prv_group_offset(w.view, g, 0), y);
                prv_run_track(it->tracks[kTrackScale], time, prv_group_scale(w.view, g), kFix1);
                prv_run_track(it->tracks[kTrackY], time, y * kFix1, 0);
                prv_run_track(it->tracks[kTrackX], time, prv_group_offset(w.view, g, 0) * kFix1, 0);
            }
            room.start = kNoTime;
            it->make_room = 0;
        } else if (!(it->flags & kTileDeferredShow)) {
            if (g != kNone) {
                prv_run_track(it->tracks[kTrackOpacity], time, prv_group_opacity(w.view, g), kFix1);
                prv_set_group_scale(w.view, g, kFix1);
                prv_set_group_offsets(w.view, g, 0, 0);
            }
            if (room.start == kNoTime || (int64_t)room.start > time) {
                room.start = kNoTime;
                it->make_room = 0;
            } else {
                if (after_lifted) {
                    room.from -= hD * kFix1;
                    room.to -= hD * kFix1;
                    it->make_room -= hD * kFix1;
                }
                if (room.to != 0) prv_run_track(room, time, it->make_room, 0);
            }
        } else {
            if (g != kNone) {
                prv_set_group_scale(w.view, g, kFix1);
                prv_set_group_offsets(w.view, g, 0, 0);
            }
            it->make_room = 0;
        }
    }
    prv_arm_tick(w, time);
    d->dragged = d->drop = d->drop_correction = kNone;
    d->press_x = d->press_y = kNone;
    d->scroll += d->auto_applied;
    d->anchor_target += d->auto_applied;
    d->auto_applied = 0;
    d->spring_x = d->spring_v = 0;
    d->flags &= ~(kTileListPressed | kTileListUndecided);
    prv_settle(w, time, 0);
}

int prv_pointer(Work &w, int64_t time, int32_t code, int32_t x, int32_t y, intptr_t a3) {
    tOvTileListData *d = w.d;
    if (d->flags & kTileListInPointer) return 0;
    d->flags |= kTileListInPointer;
    int status = 0;
    int32_t H = prv_height(w);
    switch (code) {
    case kEvMouseDown:
    case kEvContextMenu: {
        prv_settle_spring(w, time);
        int32_t py = y - prv_list_top(w);
        for (int32_t t : prv_chain(w)) {
            int32_t ty = prv_tile_y(w, t), h = prv_item_height(w, t);
            if (ev_displayed(w.view, t) && h != 0 && py >= ty && py <= ty + h) {
                prv_set_anchor(w, t, sw_length((py - ty) * 100 / h, 0));
                break;
            }
        }
        if (d->flags & kTileListPeek) {
            int32_t scroll = 0;
            d->pressed = prv_hit_index(w, y, &scroll);
            if (scroll != 0) prv_take_grab(w);
        }
        d->flags |= kTileListPressed | kTileListUndecided;
        d->press_x = d->latest_x = x;
        d->press_y = d->latest_y = y;
        break;
    }
    case kEvMouseMove: {
        if ((d->flags & kTileListDragging)) {
            d->latest_x = x;
            d->latest_y = y;
            break;
        }
        if ((d->flags & kTileListPressed) && (d->flags & kTileListUndecided)) {
            int32_t dy = y - d->press_y;
            int32_t view_height = w.view->doc ? w.view->doc->height : H;
            if (y < 0 || y > view_height || dy > kSlop || dy < -kSlop) {
                prv_take_grab(w);
                d->flags &= ~kTileListUndecided;
                d->press_y += dy > kSlop ? kSlop : (dy < -kSlop ? -kSlop : dy);
                d->latest_x = d->press_x;
                d->latest_y = d->press_y;
            } else if (x - d->press_x > kSlop || d->press_x - x > kSlop) {
                d->flags &= ~(kTileListUndecided | kTileListPressed);
            }
        }
        if ((d->flags & kTileListPressed) && (d->flags & kTileListGrab) &&
            !(d->flags & kTileListUndecided)) {
            int32_t dy = y - d->latest_y;
            if (d->max_velocity > 0) {
                int32_t vx = 0, vy = 0;
                get_pointer_velocity(w.view, &vx, &vy);
                int32_t av = vy < 0 ? -vy : vy;
                if (av > d->max_velocity) dy = (int32_t)((int64_t)dy * d->max_velocity / av);
            }
            d->scroll += dy;
            d->anchor_target += dy;
            prv_layout(w, time, 0, nullptr, 0);
            d->latest_x = x;
            d->latest_y = y;
        }
        break;
    }
    case kEvMouseUp:
    case kEvLongPress: {
        if (code == kEvLongPress && a3 == 6) {
            prv_pick_up(w, time, x, y);
            break;
        }
        if (code == kEvLongPress && a3 == 5) {
            d->latest_x = x;
            d->latest_y = y;
            break;
        }
        if (code == kEvLongPress && a3 != 7) break;
        if (d->flags & kTileListDragging) {
            prv_drop(w, time);
            break;
        }
        if (code != kEvMouseUp) break;
        prv_drop_grab(w);
        d->spring_x = d->spring_v = 0;
        if ((d->flags & kTileListPressed) && (d->flags & kTileListUndecided)) {
            int32_t scroll = 0;
            if ((d->flags & kTileListPeek) && d->pressed != kNone &&
                prv_hit_index(w, y, &scroll) == d->pressed) {
                d->spring_x = -scroll;
                d->scroll += scroll;
                d->anchor_target += scroll;
            }
        } else if (d->flags & kTileListPressed) {
            if (a3 != (intptr_t)kEvUnset) {
                int32_t vx = 0, vy = 0;
                get_pointer_velocity(w.view, &vx, &vy);
                d->spring_v = prv_clamp_velocity(w, vy);
                int32_t travel = (int32_t)((float)d->spring_v * 0.217f);
                if (d->flags & kTileListAlign) {
                    int32_t T = d->sep_top, B = d->sep_bottom;
                    for (int32_t t : prv_chain(w)) {
                        if (!ev_displayed(w.view, t)) continue;
                        int32_t top = prv_tile_y(w, t) + T, c = prv_item_height(w, t) - T - B;
                        if (top + travel < 1 && top + travel + c > 0) {
                            int32_t content_top = top + travel;
                            travel -= content_top;
                            if (c / 2 <= -content_top) travel -= T + B + c;
                            break;
                        }
                    }
                }
                d->scroll += travel;
                d->anchor_target += travel;
                d->spring_x -= travel;
            }
        }
        d->flags &= ~(kTileListPressed | kTileListUndecided);
        d->pressed = kNone;
        d->press_x = d->press_y = kNone;
        prv_settle(w, time, 0);
        break;
    }
    default:
        break;
    }
    d->flags &= ~kTileListInPointer;
    return status;
}

int prv_grab_handler(svgml *view, int32_t element, void *, int64_t time, int32_t code, intptr_t x,
                     intptr_t y, intptr_t a3) {
    Work w;
    if (prv_get(view, element, &w) != 0) return kGravuInvalid;
    return prv_pointer(w, time, code, (int32_t)x, (int32_t)y, a3);
}

// Scrolls the content while a dragged tile is held near the list's top or bottom.
void prv_auto_scroll(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    int32_t H = prv_height(w);
    int32_t half = H / 2, eighth = (int32_t)((int64_t)half * 65536 / 262144);
    int32_t top_zone = half - eighth, bottom_zone = half + eighth;
    int32_t y = d->latest_y - prv_list_top(w);
    int32_t depth = y < top_zone ? top_zone - y : (y > bottom_zone ? bottom_zone - y : 0);
    int64_t elapsed = time - (int64_t)d->last_auto_tick;
    d->last_auto_tick = (uint64_t)time;
    int64_t speed = 0;
    if (d->flags & kTileListAutoHeld) {
        d->auto_acc = 0;
        int32_t moved = d->latest_y - d->press_y;
        if (moved > 19 || moved < -19 || y < 0 || y >= H) d->flags &= ~kTileListAutoHeld;
    } else if (top_zone > 0) {
        // 16.16 pixels per second, 375 at the list's edge.
        speed = ((int64_t)depth << 32) / ((int64_t)top_zone * 65536) * 375;
        d->auto_acc += (int32_t)(((elapsed * 65536 / 1000) * speed) >> 16);
    }
    int32_t asked = d->auto_acc / kFix1;
    int32_t applied = asked;
    prv_layout(w, time, asked, &applied, 0);
    d->auto_applied = applied;
    if (applied != asked) {
        if (speed > 0 && applied < asked)
            d->auto_acc = (applied + H) * kFix1;
        else if (speed < 0 && applied > asked)
            d->auto_acc = (applied - H) * kFix1;
        else
            d->auto_acc = applied * kFix1;
    }
}

void prv_tick(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    d->flags &= ~kTileListTicking;
    bool changed = prv_tick_tiles(w, time);
    if (d->flags & kTileListDragging) {
        prv_auto_scroll(w, time);
    } else if (d->flags & kTileListSpring) {
        prv_layout(w, time, 0, nullptr, 0);
        if (!(d->flags & kTileListSpring) && !changed) {
            d->deadline = kNoTime;
            return;
        }
    } else if (!changed) {
        d->deadline = kNoTime;
        return;
    } else {
        prv_layout(w, time, 0, nullptr, 0);
    }
    prv_arm_tick(w, time);
}

// Applies the saved order and then keeps "items-before-headers" (first load phase).
void prv_apply_order(Work &w);

void prv_load_first(Work &w) {
    tOvTileListData *d = w.d;
    if (d->flags & kTileListConfigured) return;
    d->flags |= kTileListConfigured;
    d->flags &= ~kTileListReorder;
    if (d->virtual_length == kNone && prv_var(w.view, w.list, "reorder-enabled", 1) != 0)
        d->flags |= kTileListReorder;
    if (prv_var(w.view, w.list, "peek-enabled", 1) != 0)
        d->flags |= kTileListPeek;
    else
        d->flags &= ~kTileListPeek;
    int32_t mv = prv_var(w.view, w.list, "max-velocity", 0);
    d->max_velocity = mv < 0 ? 0 : mv;
    if (prv_var(w.view, w.list, "align-mode", 0) == 1) d->flags |= kTileListAlign;
    d->sep_top = prv_var(w.view, w.list, "separator-height-top", 0);
    d->sep_bottom = prv_var(w.view, w.list, "separator-height-bottom", 0);
    int32_t count = 0;
    if (prv_collect(w, w.list, &count) == 0) d->count = count;
    bool pools_ok = true;
    int32_t last_pool = kNone;
    int32_t end = ev_subtree_end(w.view, w.list);
    for (int32_t at = ev_next(w.view, w.list, false); at != kNone && at < end;
         at = ev_next(w.view, at, true)) {
        if (ev_parent(w.view, at) != w.list || prv_class(w, at) != kNamePool) continue;
        if (!*ev_id(w.view, at)) {
            Ov_Gui_Glue_FormatError(nullptr, 0, kGravuInvalid,
                                    "TileList pool elements must have an ID.", nullptr, nullptr);
            prv_fail(kGravuInvalid);
            pools_ok = false;
            break;
        }
        tOvTileListPoolData *p = prv_pool(w.view, at);
        if (!p) {
            prv_fail(kGravuInvalid);
            pools_ok = false;
            break;
        }
        int32_t n = 0;
        if (prv_collect(w, at, &n) != 0) {
            pools_ok = false;
            break;
        }
        p->count = (uint32_t)n;
        if (last_pool == kNone)
            d->first_pool = at;
        else
            prv_pool(w.view, last_pool)->next_pool = at;
        p->next_pool = d->first_pool;
        last_pool = at;
    }
    if (pools_ok) prv_verify(w);
    if (d->flags & kTileListReorder) prv_apply_order(w);
}

void prv_load_second(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    if (d->flags & kTileListRegrab) {
        cancel_pointer_press(w.view);
        d->flags &= ~(kTileListRegrab | kTileListGrab);
        if (push_event_grab(w.view, w.list, nullptr, prv_grab_handler) == 0)
            d->flags |= kTileListGrab;
    }
    int32_t value = ev_value(w.view, w.list);
    if (value < 0 || d->count == 0) value = 0;
    if (value >= d->count && d->count > 0) value = d->count - 1;
    ev_set_value(w.view, w.list, value);
    if (d->count > 0) prv_scroll_to_index(w, time, value + d->base, kTileListOptNoAnim, 1);
}

int32_t prv_current_tile(const Work &w) {
    std::vector<int32_t> chain = prv_chain(w);
    if (w.d->virtual_length == kNone)
        return w.d->current >= 0 && w.d->current < (int32_t)chain.size() ? chain[w.d->current]
                                                                         : kNone;
    return prv_tile_at_index(w, w.d->current + w.d->base, nullptr);
}

} // namespace

int TileListWidget_ListHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3) {
    Work w;
    bool fresh = ev_in_view(view, element) && prv_list_data(view, element) &&
                 prv_list_data(view, element)->flags == kSvgmlUnset32;
    int status = prv_ready(view, element, &w);
    if (status != 0) return fresh && status == kGravuInvalid ? 0 : status;
    tOvTileListData *d = w.d;
    if ((code == kEvReload || (code >= kEvAnimationStart && code <= kEvAnimationIteration) ||
         code == kEvSetSize) &&
        (d->flags & kTileListConfigured) && !(d->flags & (kTileListTicking | kTileListRequest)))
        prv_layout(w, time, 0, nullptr, 0);
    if (source == element || source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    int32_t pass_code = kEvNull;
    switch (code) {
    case kEvLoad:
        if (a3 == 1)
            prv_load_first(w);
        else
            prv_load_second(w, time);
        pass_code = code;
        break;
    case kEvMouseMove:
    case kEvMouseDown:
    case kEvMouseUp:
    case kEvMouseOver:
    case kEvMouseOut:
    case kEvClick:
    case kEvLongPress:
    case kEvContextMenu:
        prv_pointer(w, time, code, (int32_t)a1, (int32_t)a2, a3);
        break;
    case kEvUnload:
        if (d->flags & kTileListGrab) {
            pop_event_grab(view, element);
            d->flags &= ~kTileListGrab;
            d->flags |= kTileListRegrab;
        }
        pass_code = code;
        break;
    case kEvTimer:
        prv_tick(w, time);
        break;
    case kEvSetValue: {
        int32_t index = (int32_t)a3;
        uint32_t options = a2 == (intptr_t)kEvUnset ? 0 : (uint32_t)a2;
        if (index < 0)
            prv_scroll_to_index(w, time, 0, options, 1);
        else if (d->virtual_length != kNone && index >= d->virtual_length)
            prv_scroll_to_index(w, time, d->virtual_length - 1, options, 3);
        else
            prv_scroll_to_index(w, time, index, options, 1);
        break;
    }
    case kEvGetValue: {
        int32_t tile = prv_current_tile(w);
        if (a3) *(int32_t *)a3 = tile;
        break;
    }
    default:
        pass_code = code;
        break;
    }
    return default_widget_event(view, source, element, time, pass_code, a1, a2, a3);
}

namespace {

// A plain pixel length: no percentage, not relative, set.
bool prv_plain_pixels(int32_t length) {
    return length != kNone && (length & kSvgmlLengthRelative) == 0 &&
           (length & kSvgmlLengthInherit) == 0 && ((length >> 16) & 0xfff) == 0;
}

// Measures the counted children of a container into [top, bottom).
void prv_measure_children(svgml *view, int32_t container, bool *any, int32_t *top, int32_t *bottom,
                          int32_t *previous_bottom) {
    int32_t end = ev_subtree_end(view, container);
    for (int32_t at = ev_next(view, container, false); at != kNone && at < end;
         at = ev_next(view, at, true)) {
        if (ev_parent(view, at) != container) continue;
        GravuElementCode code = ev_code(view, at);
        if (code == kElemA) {
            prv_measure_children(view, at, any, top, bottom, previous_bottom);
            continue;
        }
        if ((code != kElemSvg && code != kElemUse) || !ev_displayed(view, at)) continue;
        int32_t y = get_attribute_length(view, at, kAttrY);
        int32_t h = get_attribute_length(view, at, kAttrHeight);
        bool relative = y != kNone && (y & kSvgmlLengthRelative);
        if (relative) y &= ~kSvgmlLengthRelative;
        if (!prv_plain_pixels(y) || !prv_plain_pixels(h)) continue;
        int32_t y_px = (int16_t)(y & 0xffff), h_px = (int16_t)(h & 0xffff);
        if (relative) y_px += *previous_bottom;
        *previous_bottom = y_px + h_px;
        if (!*any || y_px < *top) *top = y_px;
        if (!*any || y_px + h_px > *bottom) *bottom = y_px + h_px;
        *any = true;
    }
}

// The height of what a tile holds (kNone when nothing counts: the tile keeps its height).
int32_t prv_content_height(svgml *view, int32_t tile) {
    int32_t g = prv_group(view, tile);
    bool any = false;
    int32_t top = 0, bottom = 0, previous = 0;
    prv_measure_children(view, g != kNone ? g : tile, &any, &top, &bottom, &previous);
    return any ? bottom - top : kNone;
}

} // namespace

namespace {
// The list whose chain holds the tile: the nearest enclosing tile list (a realized pool tile
// sits in its pool element, inside the list).
int32_t prv_enclosing_list(svgml *view, int32_t tile) {
    uint16_t list_ref = get_name_ref(view, "tile-list");
    for (int32_t at = ev_parent(view, tile); ev_in_view(view, at); at = ev_parent(view, at))
        if (ev_has_type(view, at) && ev_type_ref(view, at) == list_ref) return at;
    return kNone;
}

// A tile that takes pointer events itself (to be tapped) is the press target, so the list
// would never see the gesture. The list is shown the press, the moves and the release as
// well: it stays out of a tap, and a vertical drag past the slop takes the pointer over
// (grab, press cancelled) so that the list scrolls instead of the tile being clicked.
void prv_share_pointer(svgml *view, int32_t tile, int64_t time, int32_t code, intptr_t a1,
                       intptr_t a2, intptr_t a3) {
    if (code != kEvMouseDown && code != kEvMouseMove && code != kEvMouseUp) return;
    int32_t list = prv_enclosing_list(view, tile);
    Work w;
    if (list == kNone || prv_get(view, list, &w) != 0) return;
    if (!(w.d->flags & kTileListConfigured)) return;
    bool in_chain = false;
    for (int32_t t : prv_chain(w)) in_chain |= t == tile;
    if (in_chain) prv_pointer(w, time, code, (int32_t)a1, (int32_t)a2, a3);
}
} // namespace

int TileListWidget_ItemHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3) {
    tOvTileListItemData *it = sw_is_widget(view, element) ? prv_item(view, element) : nullptr;
    if (!it) return prv_fail(kGravuInvalid);
    if (it->flags == kSvgmlUnset32) prv_init_item(view, element, it);
    if (ev_value(view, element) == kNone) ev_set_value(view, element, 0);
    if ((code >= kEvAnimationStart && code <= kEvAnimationIteration) || code == kEvSetSize) {
        int32_t content = prv_content_height(view, element);
        int32_t own = get_attribute_length(view, element, kAttrHeight);
        if (content != kNone && own != sw_length(0, content)) {
            set_attribute_length(view, element, kAttrHeight, sw_length(0, content));
            int32_t parent = widget_parent_or_app(view, element);
            if (code == kEvSetSize) return post_event(view, source, parent, time, code, a1, a2, a3);
            post_event(view, element, parent, time, kEvSetSize, 0, 0, 0);
        }
    }
    // A row inside the tile that takes the press itself (a swipe row) passes on the gestures it
    // leaves alone: they are the list's, and go no further up.
    if (source != element && source_inside(view, source, element) &&
        (code == kEvMouseDown || code == kEvMouseMove || code == kEvMouseUp)) {
        prv_share_pointer(view, element, time, code, a1, a2, a3);
        return kGravuOk;
    }
    if (source == element || source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    prv_share_pointer(view, element, time, code, a1, a2, a3);
    if (code == kEvHighlight || code == kEvUnhighlight)
        widget_container_event(view, source, element, time, code, a1, a2, a3);
    if (code == kEvGetValue && a3) *(int32_t *)a3 = ev_value(view, element);
    if (code == kEvSetValue) ev_set_value(view, element, (int32_t)a3);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

namespace {
GRAVU_WIDGET(prv_header_handler) {
    return TileListWidget_ItemHandler(view, source, element, time, code, a1, a2, a3);
}
GRAVU_WIDGET(prv_footer_handler) {
    return TileListWidget_ItemHandler(view, source, element, time, code, a1, a2, a3);
}
} // namespace

int TileListWidget_PoolHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (!ev_in_view(view, element)) return prv_fail(kGravuInvalid);
    return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2, a3);
}

int TileListWidget_Register(GravuInstance *instance) {
    struct Row {
        const char *name;
        GravuWidgetHandler handler;
    };
    const Row rows[] = {{"tile-list", TileListWidget_ListHandler},
                        {"tile-list-item", TileListWidget_ItemHandler},
                        {"tile-list-header", prv_header_handler},
                        {"tile-list-footer", prv_footer_handler},
                        {"tile-list-pool", TileListWidget_PoolHandler}};
    for (const Row &row : rows) {
        int status = register_widget_type(instance, row.name, row.handler);
        if (status != 0) return prv_fail(status);
    }
    return 0;
}

// ---- operations

namespace {
int prv_op(svgml *view, int32_t list, Work *w) {
    OV_ASSERT_FATAL(view != nullptr);
    return prv_ready(view, list, w);
}
} // namespace

int32_t TileListWidget_GetLength(svgml *view, int32_t list) {
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    return w.d->virtual_length != kNone ? w.d->virtual_length : w.d->count;
}

int32_t TileListWidget_GetItemAtIndex(svgml *view, int32_t list, int32_t index) {
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    int32_t t = prv_tile_at_index(w, index, nullptr);
    return t == kNone ? 0 : t;
}

int32_t TileListWidget_FindItemByName(svgml *view, int32_t list, const char *name,
                                      int32_t *out_index) {
    if (out_index) *out_index = kNone;
    Work w;
    if (prv_op(view, list, &w) != 0 || !name) return 0;
    int32_t index = w.d->base;
    for (int32_t t : prv_chain(w)) {
        if (prv_item(view, t)->flags & kTileRemoving) continue;
        if (strcmp(ev_id(view, t), name) == 0) {
            if (out_index) *out_index = index;
            return t;
        }
        index++;
    }
    return 0;
}

int32_t TileListWidget_GetFirstItem(svgml *view, int32_t list, int32_t *out_index) {
    if (out_index) *out_index = kNone;
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    for (int32_t t : prv_chain(w)) {
        if (prv_item(view, t)->flags & kTileRemoving) continue;
        if (out_index) *out_index = w.d->base;
        return t;
    }
    return 0;
}

int32_t TileListWidget_GetNextItem(svgml *view, int32_t list, int32_t tile) {
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    tOvTileListItemData *it = prv_is_tile(w, tile) ? prv_item(view, tile) : nullptr;
    if (!it || it->next == kNone) {
        prv_fail(kGravuInvalid);
        return 0;
    }
    for (int32_t at = prv_next(w, tile); at != kNone && at != list; at = prv_next(w, at))
        if (!(prv_item(view, at)->flags & kTileRemoving)) return at;
    return 0;
}

int32_t TileListWidget_GetDraggedItem(svgml *view, int32_t list, int32_t *out_index) {
    if (out_index) *out_index = kNone;
    Work w;
    if (prv_op(view, list, &w) != 0 || w.d->dragged == kNone) return 0;
    std::vector<int32_t> chain = prv_chain(w);
    if (w.d->dragged >= (int32_t)chain.size()) return 0;
    if (out_index) *out_index = w.d->dragged;
    return chain[w.d->dragged];
}

int TileListWidget_AlignItem(svgml *view, int32_t list, int32_t tile, int32_t alignment,
                             uint32_t options) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
    return prv_align_to(w, Ov_Gui_Glue_GetTimeMs(view->instance), tile, alignment, options);
}

int TileListWidget_FindFromElement(svgml *view, int32_t *out_list, int32_t *out_tile,
                                   int32_t *out_index, int32_t element) {
    OV_ASSERT_FATAL(view != nullptr);
    if (out_list) *out_list = 0;
    if (out_tile) *out_tile = 0;
    if (out_index) *out_index = kNone;
    if (element == 0) return 0;
    uint16_t list_ref = get_name_ref(view, "tile-list");
    uint16_t item_refs[3] = {get_name_ref(view, kClassNames[0]), get_name_ref(view, kClassNames[1]),
                             get_name_ref(view, kClassNames[2])};
    int32_t tile = kNone;
    for (int32_t at = element; ev_in_view(view, at); at = ev_parent(view, at)) {
        if (!ev_has_type(view, at)) continue;
        uint16_t ref = ev_type_ref(view, at);
        if (ref == item_refs[0] || ref == item_refs[1] || ref == item_refs[2]) tile = at;
        if (ref != list_ref) continue;
        Work w;
        int status = prv_ready(view, at, &w);
        if (status != 0) return status;
        if (out_list) *out_list = at;
        if (tile != kNone) {
            if (out_tile) *out_tile = tile;
            int32_t index = w.d->base;
            for (int32_t t : prv_chain(w)) {
                if (prv_item(view, t)->flags & kTileRemoving) continue;
                if (t == tile) {
                    if (out_index) *out_index = index;
                    break;
                }
                index++;
            }
        }
        return 0;
    }
    return 0;
}

int32_t TileListWidget_GetIndexFromElement(svgml *view, int32_t list, int32_t element) {
    int32_t found = 0, tile = 0, index = kNone;
    if (TileListWidget_FindFromElement(view, &found, &tile, &index, element) != 0 || found != list)
        return kNone;
    return index;
}

int TileListWidget_Redraw(svgml *view, int32_t list) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    prv_layout(w, Ov_Gui_Glue_GetTimeMs(view->instance), 0, nullptr, 1);
    return 0;
}

int TileListWidget_GetVisibleRange(svgml *view, int32_t list, int32_t *out_first,
                                   int32_t *out_last) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    if (w.d->flags & kTileListLayoutPending)
        prv_layout(w, Ov_Gui_Glue_GetTimeMs(view->instance), 0, nullptr, 2);
    if (out_first) *out_first = w.d->first_visible;
    if (out_last) *out_last = w.d->last_visible;
    return 0;
}

int TileListWidget_SetOverscrollCallback(svgml *view, int32_t list,
                                         tOvTileListOverscroll callback) {
    OV_ASSERT_FATAL(callback != nullptr);
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    w.d->overscroll = callback;
    return 0;
}

int TileListWidget_GetPosition(svgml *view, int32_t list, tOvTileListPosition *out) {
    OV_ASSERT_FATAL(out != nullptr);
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    std::vector<int32_t> chain = prv_chain(w);
    if (w.d->current < 0 || w.d->current >= (int32_t)chain.size()) return prv_fail(kGravuInvalid);
    out->index = w.d->current + w.d->base;
    out->offset = prv_tile_y(w, chain[w.d->current]);
    out->spare[0] = out->spare[1] = kNone;
    return 0;
}

int TileListWidget_SetPosition(svgml *view, int32_t list, const tOvTileListPosition *position) {
    OV_ASSERT_FATAL(position != nullptr);
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    if (w.d->flags & kTileListGrab) return prv_fail(kGravuInvalid);
    int32_t index = position->index, offset = position->offset;
    if (index == kNone) {
        index = 0;
        offset = kNone;
    }
    if (index < 0) return prv_fail(kGravuInvalid);
    if (w.d->virtual_length != kNone && index >= w.d->virtual_length)
        return prv_fail(kGravuInvalid);
    int64_t time = Ov_Gui_Glue_GetTimeMs(view->instance);
    prv_settle_spring(w, time);
    status = prv_scroll_to_index(w, time, index, 3, 1);
    if (status != 0) return status;
    if (index != 0 && offset != kNone) {
        w.d->scroll += offset;
        w.d->anchor_target += offset;
        prv_layout(w, time, 0, nullptr, 2);
    }
    return 0;
}

// ---- the saved order

namespace {

// The token buffer holds a whole id: longer tokens cannot name a tile and are skipped whole.
constexpr size_t kTokenSize = kTileListMaxTileIdLength + 1;
constexpr size_t kReadChunk = 41;

void prv_move_after(const Work &w, int32_t tile, int32_t node) {
    int32_t next = prv_next(w, node);
    if (next != kNone) prv_move_before(w, tile, next);
}

void prv_place_token(Work &w, const char *token, int32_t *cursor, int32_t *first_header,
                     bool *item_before_header) {
    std::vector<int32_t> chain = prv_chain(w);
    size_t start = 0;
    if (*cursor != w.list)
        while (start < chain.size() && chain[start] != *cursor) start++, (void)0;
    if (*cursor != w.list) start++;
    for (size_t i = start; i < chain.size(); i++) {
        int32_t t = chain[i];
        if (strcmp(ev_id(w.view, t), token) != 0) continue;
        int cls = prv_class(w, t);
        if (cls == kNameFooter) {
            int32_t last = kNone;
            for (int32_t c : chain)
                if (!(prv_item(w.view, c)->flags & kTileRemoving)) last = c;
            if (last != t) prv_move_before(w, t, w.list);
            return;
        }
        if (prv_next(w, *cursor) != t) prv_move_after(w, t, *cursor);
        *cursor = t;
        if (cls == kNameHeader && *first_header == kNone) *first_header = t;
        if (cls == kNameItem && *first_header == kNone) *item_before_header = true;
        return;
    }
}

} // namespace

namespace {
void prv_apply_order(Work &w) {
    char path[kTileListPathSize];
    if (TileListWidget_OrderFilePath(w.view, w.list, path, sizeof(path)) != 0) return;
    FILE *file = Ov_Gui_Glue_FileOpen(w.view->instance, path, "rb");
    if (!file) return;
    int32_t before_headers = prv_var(w.view, w.list, "items-before-headers", 1);
    int32_t cursor = w.list, first_header = kNone;
    bool item_before_header = false, overlong = false;
    char token[kTokenSize + 1];
    size_t length = 0;
    char chunk[kReadChunk + 1];
    for (;;) {
        size_t got = Ov_Gui_Glue_FileRead(w.view->instance, chunk, 1, kReadChunk, file);
        if (got == 0) {
            if (ferror(file)) {
                Ov_Gui_Glue_FileClose(w.view->instance, file);
                return;
            }
            break;
        }
        for (size_t i = 0; i < got; i++) {
            if (chunk[i] == ',') {
                token[length] = 0;
                if (!overlong && length > 0)
                    prv_place_token(w, token, &cursor, &first_header, &item_before_header);
                length = 0;
                overlong = false;
            } else if (length < kTokenSize - 1) {
                token[length++] = chunk[i];
            } else {
                overlong = true;
            }
        }
    }
    token[length] = 0;
    if (!overlong && length > 0)
        prv_place_token(w, token, &cursor, &first_header, &item_before_header);
    Ov_Gui_Glue_FileClose(w.view->instance, file);
    if (before_headers == 0 && item_before_header && first_header != kNone) {
        int32_t after = first_header;
        for (int32_t t : prv_chain(w)) {
            if (t == first_header) break;
            prv_move_after(w, t, after);
            after = t;
        }
    }
    prv_verify(w);
}
} // namespace

int TileListWidget_OrderFilePath(svgml *view, int32_t list, char *out, size_t size) {
    if (!out || size < kTileListPathSize || !ev_in_view(view, list)) return prv_fail(kGravuInvalid);
    out[0] = 0;
    const char *id = ev_id(view, list);
    size_t length = strlen(id);
    if (length == 0) {
        Ov_Gui_Glue_FormatError(nullptr, 0, kGravuInvalid, "A TileList must be assigned an ID.",
                                nullptr, nullptr);
        return prv_fail(kGravuInvalid);
    }
    if (length > (size_t)kTileListMaxIdLength) {
        Ov_Gui_Glue_FormatError(nullptr, 0, 7, "TileList ID is too long.", id, nullptr);
        return prv_fail(7);
    }
    // The id names a file: it must not climb out of the data folder.
    if (strchr(id, '/') || strstr(id, "..")) return prv_fail(kGravuInvalid);
    snprintf(out, size, "/private/data/%s-order.csv", id);
    return 0;
}

int TileListWidget_SaveOrder(svgml *view, int32_t list) {
    Work w;
    int status = prv_get(view, list, &w);
    if (status != 0) return status;
    char path[kTileListPathSize], temp[kTileListPathSize + 4];
    status = TileListWidget_OrderFilePath(view, list, path, sizeof(path));
    if (status != 0) return status;
    snprintf(temp, sizeof(temp), "%s.tmp", path);
    FILE *file = Ov_Gui_Glue_FileOpen(view->instance, temp, "wb");
    if (!file) return prv_fail(Ov_Gui_Glue_GetErrno());
    bool first = true, ok = true;
    for (int32_t t : prv_chain(w)) {
        const char *id = ev_id(view, t);
        if (!*id || (prv_item(view, t)->flags & kTileRemoving)) continue;
        size_t length = strlen(id);
        if (length > (size_t)kTileListMaxTileIdLength) {
            // Could not be read back whole: left out, and said so.
            Ov_Gui_Glue_FormatError(nullptr, 0, 7, "TileList tile ID is too long to be saved.", id,
                                    nullptr);
            prv_fail(7);
            continue;
        }
        if ((!first && Ov_Gui_Glue_FileWrite(view->instance, ",", 1, 1, file) != 1) ||
            Ov_Gui_Glue_FileWrite(view->instance, id, 1, length, file) != length) {
            ok = false;
            break;
        }
        first = false;
    }
    int error = ok ? 0 : Ov_Gui_Glue_GetErrno();
    if (Ov_Gui_Glue_FileClose(view->instance, file) != 0 && ok) {
        ok = false;
        error = Ov_Gui_Glue_GetErrno();
    }
    if (ok && Ov_Vfs_CheckedRename(temp, path) != 0) {
        ok = false;
        error = Ov_Gui_Glue_GetErrno();
    }
    if (!ok) {
        Ov_Gui_Glue_FileRemove(view->instance, temp);
        return prv_fail(error ? error : 5);
    }
    return 0;
}

// ---- tile operations

namespace {

bool prv_in_chain(const Work &w, int32_t tile, int32_t *out_index) {
    int32_t index = w.d->base;
    for (int32_t t : prv_chain(w)) {
        if (t == tile) {
            if (out_index) *out_index = index;
            return true;
        }
        if (!(prv_item(w.view, t)->flags & kTileRemoving)) index++;
    }
    return false;
}

int64_t prv_now(svgml *view) {
    return Ov_Gui_Glue_GetTimeMs(view->instance);
}

} // namespace

int TileListWidget_InsertItem(svgml *view, int32_t list, int32_t tile, int32_t index,
                              int32_t alignment, uint32_t options) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    tOvTileListData *d = w.d;
    if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
    int32_t before;
    if (index == 0) {
        before = d->head;
    } else if (index == d->count + d->base) {
        int32_t previous = prv_tile_at_index(w, index - 1, nullptr);
        before = previous == kNone ? kNone : prv_next(w, previous);
    } else {
        before = prv_tile_at_index(w, index, nullptr);
    }
    if (before == kNone) return prv_fail(kGravuInvalid);
    int32_t old_index = kNone;
    if (prv_in_chain(w, tile, &old_index)) {
        prv_shift_indices(d, old_index + 1, -1);
    } else {
        d->count++;
        if (d->virtual_length != kNone) d->virtual_length++;
    }
    if (before == tile) before = prv_next(w, tile);
    if (before == kNone) return prv_fail(kGravuInvalid);
    prv_item(view, tile)->flags &= ~kTileRemoving;
    prv_move_before(w, tile, before);
    prv_verify(w);
    if (d->flags & kTileListReorder) TileListWidget_SaveOrder(view, list);
    int32_t at = kNone;
    prv_in_chain(w, tile, &at);
    prv_shift_indices(d, at, 1);
    status = prv_animate(w, at, tile, prv_now(view), kShow, alignment, options, nullptr);
    prv_verify(w);
    return status;
}

int TileListWidget_RemoveItem(svgml *view, int32_t list, int32_t tile, uint32_t options) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    int32_t index = kNone;
    if (!prv_is_tile(w, tile) || !prv_in_chain(w, tile, &index) ||
        (prv_item(view, tile)->flags & kTileRemoving))
        return prv_fail(kGravuInvalid);
    w.d->count--;
    if (w.d->virtual_length != kNone && w.d->virtual_length > 0) w.d->virtual_length--;
    status = prv_animate(w, index, tile, prv_now(view), kRemove, 1, options, nullptr);
    prv_verify(w);
    return status;
}

int TileListWidget_ShowItem(svgml *view, int32_t list, int32_t tile, int32_t alignment,
                            uint32_t options) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
    if (ev_displayed(view, tile) && !(prv_item(view, tile)->flags & (kTileHiding | 0x200u)))
        return 0;
    int32_t index = kNone;
    prv_in_chain(w, tile, &index);
    return prv_animate(w, index, tile, prv_now(view), kShow, alignment, options, nullptr);
}

int TileListWidget_HideItem(svgml *view, int32_t list, int32_t tile, uint32_t options) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
    if (!ev_displayed(view, tile) &&
        !(prv_item(view, tile)->flags & (kTileShowing | kTileDeferredShow)))
        return 0;
    int32_t index = kNone;
    prv_in_chain(w, tile, &index);
    return prv_animate(w, index, tile, prv_now(view), kHide, 1, options, nullptr);
}

int TileListWidget_SetVirtualLength(svgml *view, int32_t list, int32_t length, int32_t start,
                                    tOvTileListTileCallback callback, uint64_t user) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    tOvTileListData *d = w.d;
    if (length == kNone) {
        d->virtual_length = kNone;
        d->base = 0;
        return 0;
    }
    if (!callback || length < 0) return prv_fail(kGravuInvalid);
    d->flags &= ~kTileListReorder;
    if (d->base >= length) d->base = 0;
    d->virtual_length = length;
    d->tile_callback = callback;
    d->tile_user = user;
    d->margin = prv_height(w);
    if (prv_reset_window(w, prv_now(view), start) != 0) return prv_fail(kGravuInvalid);
    return 0;
}

int TileListWidget_ProvidePoolTile(svgml *view, int32_t list, int32_t index, const char *pool_id,
                                   tOvTileListConfigure configure, uint64_t user) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    tOvTileListData *d = w.d;
    if (!(d->flags & kTileListRequest) || d->requested != index || !pool_id)
        return prv_fail(kGravuInvalid);
    int32_t H = prv_height(w);
    int32_t pool = prv_find_pool(w, pool_id);
    int32_t tile = kNone;
    bool from_pool = false;
    tOvTileListPoolData *p = pool != kNone ? prv_pool(view, pool) : nullptr;
    if (p && p->head != pool) {
        tile = p->head;
        if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
        from_pool = true;
    }
    while (tile == kNone) {
        // Recycling: the realized tile furthest from where the new one goes.
        if (d->head == w.list) return prv_fail(kGravuInvalid);
        int32_t candidate = d->direction == 1 ? d->tail : d->head;
        int32_t h = prv_item_height(w, candidate);
        int32_t remaining;
        if (d->direction == 2) {
            d->base++;
            d->scroll += h;
            d->realized_top += h;
            remaining = -d->realized_top;
        } else {
            d->realized_bottom -= h;
            remaining = d->realized_bottom - H;
        }
        if (remaining < d->margin) {
            log_printf("WARNING: Tile List Widget: Wanted %d pixels outside of view, but only had "
                       "tiles for %d pixels",
                       (int)d->margin, (int)remaining);
            log_printf("The client should reserve more tiles for pool '%s'", pool_id);
            d->margin = remaining;
        }
        if (prv_has_prefix(ev_id(view, candidate), pool_id)) {
            tile = candidate;
        } else {
            prv_release_tile(w, candidate);
        }
    }
    tOvTileListItemData *it = prv_item(view, tile);
    it->flags = 0;
    if (d->flags & kTileListInsertAt) {
        int32_t at = prv_tile_at_index(w, index, nullptr);
        if (at == kNone) return prv_fail(kGravuInvalid);
        prv_move_before(w, tile, at);
        prv_shift_indices(d, index, 1);
    } else if (d->direction == 1) {
        int32_t head = d->head == tile ? prv_next(w, tile) : d->head;
        prv_move_before(w, tile, head);
    } else {
        prv_move_before(w, tile, w.list);
    }
    sw_set_display(view, tile, true);
    if (from_pool) d->count++;
    if (configure && configure(view, tile, index, user) != 0) return prv_fail(kGravuInvalid);
    uint32_t stored =
        d->flags & (kTileListInsertNoAnim | kTileListInsertLayout | kTileListInsertScroll);
    int32_t h = prv_item_height(w, tile);
    if ((d->flags & kTileListInsertAt) && stored) {
        uint32_t options = ((stored & kTileListInsertNoAnim) ? 0u : kTileListOptNoAnim) |
                           ((stored & kTileListInsertLayout) ? 0u : kTileListOptNoLayout) |
                           ((stored & kTileListInsertScroll) ? 0u : kTileListOptKeepView);
        d->flags &= ~(kTileListRequest | kTileListInsertAt | stored);
        prv_animate(w, index, tile, prv_now(view), kShow, 1, options, nullptr);
    } else if (d->direction == 1) {
        d->base--;
        d->scroll -= h;
        d->realized_top -= h;
    } else {
        d->realized_bottom += h;
    }
    d->flags &= ~(kTileListRequest | kTileListInsertAt | kTileListInsertNoAnim |
                  kTileListInsertLayout | kTileListInsertScroll);
    prv_verify(w);
    return 0;
}

int32_t TileListWidget_ObtainTile(svgml *view, int32_t list, const char *pool_id) {
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    int32_t pool = prv_find_pool(w, pool_id);
    tOvTileListPoolData *p = pool != kNone ? prv_pool(view, pool) : nullptr;
    if (!p) return 0;
    if (p->head != pool) return p->head;
    // An empty pool: a tile of it that is on its way out is finished at once and handed out.
    for (int32_t t : prv_chain(w)) {
        if (!(prv_item(view, t)->flags & kTileRemoving) || !prv_has_prefix(ev_id(view, t), pool_id))
            continue;
        bool removed = false;
        prv_animate(w, prv_index_of(w, t), t, prv_now(view), kRemove, 1,
                    kTileListOptNoAnim | kTileListOptKeepView, &removed);
        return t;
    }
    return 0;
}

int TileListWidget_InsertIndex(svgml *view, int32_t list, int32_t index, uint32_t options) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    tOvTileListData *d = w.d;
    if (index < 0 || d->virtual_length == kNone || index > d->virtual_length || !d->tile_callback)
        return prv_fail(kGravuInvalid);
    int64_t time = prv_now(view);
    if (!(options & kTileListOptKeepView) && d->virtual_length > 0 &&
        prv_scroll_to_index(w, time, index == d->virtual_length ? index - 1 : index, options, 1) !=
            0)
        return prv_fail(kGravuInvalid);
    int32_t b = d->base, e = d->base + d->count;
    bool realize = false;
    if (b <= index && index < e) {
        d->flags |= kTileListRequest | kTileListInsertAt;
        int32_t to_start = index - b, to_end = index - e + 1;
        d->direction =
            (to_start < 0 ? -to_start : to_start) < (to_end < 0 ? -to_end : to_end) ? 1 : 2;
        realize = true;
    } else if (index == e && e == d->virtual_length &&
               (d->realized_bottom == kNone ? 0 : d->realized_bottom) < prv_height(w) + d->margin) {
        d->flags |= kTileListRequest;
        d->direction = 2;
        realize = true;
    }
    d->virtual_length++;
    if (!realize) {
        prv_shift_indices(d, index, 1);
        prv_layout_unless_deferred(w, time, options);
        return 0;
    }
    const uint32_t all = kTileListOptNoAnim | kTileListOptKeepView | kTileListOptNoLayout;
    if ((d->flags & kTileListInsertAt) && (options & all) != all) {
        if (!(options & kTileListOptNoAnim)) d->flags |= kTileListInsertNoAnim;
        if (!(options & kTileListOptNoLayout)) d->flags |= kTileListInsertLayout;
        if (!(options & kTileListOptKeepView)) d->flags |= kTileListInsertScroll;
    }
    status = prv_ask_client(w, index,
                            kTileListRequest | kTileListInsertAt | kTileListInsertNoAnim |
                                kTileListInsertLayout | kTileListInsertScroll);
    if (status != 0) return prv_fail(status);
    d->requested = kNone;
    prv_layout_unless_deferred(w, time, options);
    return 0;
}

int TileListWidget_RemoveIndex(svgml *view, int32_t list, int32_t index, uint32_t options) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    tOvTileListData *d = w.d;
    if (index < 0 || d->virtual_length == kNone || index >= d->virtual_length)
        return prv_fail(kGravuInvalid);
    int64_t time = prv_now(view);
    if (!(options & kTileListOptKeepView)) prv_scroll_to_index(w, time, index, options, 1);
    if (index < d->base || index >= d->base + d->count) {
        d->virtual_length--;
        prv_shift_indices(d, index, -1);
        prv_layout_unless_deferred(w, time, options);
        return 0;
    }
    int32_t tile = prv_tile_at_index(w, index, nullptr);
    if (tile == kNone) return prv_fail(kGravuInvalid);
    d->count--;
    d->virtual_length--;
    return prv_animate(w, index, tile, time, kRemove, 1, options, nullptr);
}

int TileListWidget_GetRealizedRange(svgml *view, int32_t list, int32_t *out_base,
                                    int32_t *out_count) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    if (out_base) *out_base = w.d->base;
    if (out_count) *out_count = w.d->count;
    prv_verify(w);
    return 0;
}
