// The tile list's operations for clients: tiles by index, name or element, ranges, positions.
#include <cstring>
#include <vector>

#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vos/ov_assert.h"

using namespace tile_list;

// A virtual list answers its full length, not the number of tiles it holds at the moment. A failed
// lookup answers 0, the same as an empty list.
int32_t TileListWidget_GetLength(svgml *view, int32_t list) {
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    return w.d->virtual_length != kNone ? w.d->virtual_length : w.d->count;
}

// The index includes the base, and tiles being removed are not counted. 0 stands for no tile.
int32_t TileListWidget_GetItemAtIndex(svgml *view, int32_t list, int32_t index) {
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    int32_t t = prv_tile_at_index(w, index, nullptr);
    return t == kNone ? 0 : t;
}

// Searches the chain in order and answers the first exact, case-sensitive match, so a virtual list
// finds just the tiles it holds now. out_index is set to kNone before anything can fail.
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
        // Tiles being removed use up no index, so the first remaining tile has the base itself.
        if (out_index) *out_index = w.d->base;
        return t;
    }
    return 0;
}

int32_t TileListWidget_GetNextItem(svgml *view, int32_t list, int32_t tile) {
    Work w;
    if (prv_op(view, list, &w) != 0) return 0;
    tOvTileListItemData *it = prv_is_tile(w, tile) ? prv_item(view, tile) : nullptr;
    // A tile that is in no chain is reported as an error, while reaching the end of the list
    // answers 0 without one.
    if (!it || it->next == kNone) {
        prv_fail(kGravuInvalid);
        return 0;
    }
    // The chain is a ring through the list, so coming back to the list means the end.
    for (int32_t at = prv_next(w, tile); at != kNone && at != list; at = prv_next(w, at))
        if (!(prv_item(view, at)->flags & kTileRemoving)) return at;
    return 0;
}

int32_t TileListWidget_GetDraggedItem(svgml *view, int32_t list, int32_t *out_index) {
    if (out_index) *out_index = kNone;
    Work w;
    if (prv_op(view, list, &w) != 0 || w.d->dragged == kNone) return 0;
    std::vector<int32_t> chain = prv_chain(w);
    // prv_chain stops at a broken link and may be shorter than expected, so the position is
    // checked before use.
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

// Climbs from the element to the nearest enclosing list. The outputs are reset first, and finding
// no list is not an error: the answer is 0 with the outputs still empty.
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
        // Each tile met on the way up replaces the one before, so with nested tiles the outermost
        // below the list is reported.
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
                // If the element's own tile is being removed it is passed over here as well:
                // out_tile is set but out_index stays kNone.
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
    // The nearest list must be the one asked about, so an element inside a list nested in this one
    // gives kNone.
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
    // Changes made without a layout leave the stored range stale, so the pending layout is run
    // first; option 2 keeps this query from posting a centre change.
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
    // prv_layout calls it while the list holds the pointer grab and the content is past an edge; a
    // nonzero consume makes the list give up the grab.
    w.d->overscroll = callback;
    return 0;
}

int TileListWidget_GetPosition(svgml *view, int32_t list, tOvTileListPosition *out) {
    OV_ASSERT_FATAL(out != nullptr);
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    std::vector<int32_t> chain = prv_chain(w);
    // current is relative to the base and so serves as a chain position; the base is added back
    // for the caller.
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
    // A position cannot be set while the list holds the pointer grab.
    if (w.d->flags & kTileListGrab) return prv_fail(kGravuInvalid);
    int32_t index = position->index, offset = position->offset;
    // kNone asks for the start of the list, and the offset given with it is ignored.
    if (index == kNone) {
        index = 0;
        offset = kNone;
    }
    if (index < 0) return prv_fail(kGravuInvalid);
    if (w.d->virtual_length != kNone && index >= w.d->virtual_length)
        return prv_fail(kGravuInvalid);
    int64_t time = Ov_Gui_Glue_GetTimeMs(view->instance);
    // The spring is folded in first, so that what is left of its movement is not added to the new
    // position.
    prv_settle_spring(w, time);
    status = prv_scroll_to_index(w, time, index, 3, 1);
    if (status != 0) return status;
    // The tile now stands aligned at the top, and the offset moves it from there: -30 puts it 30
    // higher. Scroll and anchor target must change together, or the layout would undo the shift.
    // For index 0 the offset is not applied.
    if (index != 0 && offset != kNone) {
        w.d->scroll += offset;
        w.d->anchor_target += offset;
        prv_layout(w, time, 0, nullptr, 2);
    }
    return 0;
}
