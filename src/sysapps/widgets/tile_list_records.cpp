// The tile list's records and chains: list, tile and pool records, their links and indices.
#include <cstring>
#include <vector>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vos/ov_assert.h"

using namespace tile_list;

namespace {

struct Curve {
    uint32_t duration;
    const char *easing;
};

const Curve kCurves[5] = {{500, "ov-ease-in-out"},
                          {500, "ov-ease-in-extreme"},
                          {500, "ov-ease-in-extreme"},
                          {300, "ov-ease-in-extreme"},
                          {500, "ov-ease-in-out"}};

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

} // namespace

namespace tile_list {

int prv_fail(int error, GravuCaller where) {
    return sw_fail(error, where);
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

// The index of a tile of the chain (tiles being removed take the index of the next one).
int32_t prv_index_of(const Work &w, int32_t tile) {
    int32_t index = w.d->base;
    for (int32_t t : prv_chain(w)) {
        if (t == tile) return index;
        if (!(prv_item(w.view, t)->flags & kTileRemoving)) index++;
    }
    return kNone;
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

int prv_op(svgml *view, int32_t list, Work *w) {
    OV_ASSERT_FATAL(view != nullptr);
    return prv_ready(view, list, w);
}

int64_t prv_now(svgml *view) {
    return Ov_Gui_Glue_GetTimeMs(view->instance);
}

} // namespace tile_list
