// The tile list's layout: tiles placed from the scroll inside the content's edges, and aligned.
#include <vector>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// Events go out just when a flag really changes, so repeated passes over the same selection stay
// silent. With tile kNone it only deselects old.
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

// Places the chain's tiles one under the other at their first positions; the lifted tile of a
// reorder drag is left out of the flow.
void prv_place_tiles(Work &w, int64_t time, int32_t H, LayoutPass &pass) {
    tOvTileListData *d = w.d;
    pass.chain = prv_chain(w);
    int32_t index = d->base;
    for (size_t p = 0; p < pass.chain.size(); p++) {
        int32_t tile = pass.chain[p];
        tOvTileListItemData *it = prv_item(w.view, tile);
        bool removing = it->flags & kTileRemoving;
        int cls = prv_class(w, tile);
        bool shown = ev_displayed(w.view, tile);
        // p counts the whole chain, while the index starts at the base and is not used up by a
        // tile being removed, which shares the index of the tile after it.
        int32_t my_index = index;
        if (!removing) index++;
        // A hidden item drops out here, though its index is used up; a hidden header or footer
        // goes on with height 0 and can still hold the anchor.
        if (!shown && cls == kNameItem) continue;
        if (it->flags & kTileSelected) {
            if (pass.selected_seen != kNone)
                prv_set_selected(w, kNone, kNone, tile, time);
            else
                pass.selected_seen = tile;
        }
        int32_t h = shown ? prv_item_height(w, tile) : 0;
        // dragged is a chain position, not an index. Leaving before flow grows lets the following
        // tiles close up; with a centre line of 200 and a height of 80 the lifted top is 160.
        if (pass.dragging && (int32_t)p == d->dragged) {
            pass.hD = sw_resolve(get_attribute_length(w.view, tile, kAttrHeight), H);
            pass.lifted = tile;
            pass.lifted_top = pass.centre_line - h / 2;
            continue;
        }
        int32_t g = (it->flags & (kTileShowing | kTileHiding)) ? prv_group(w.view, tile) : kNone;
        if (g != kNone) {
            // A tile that grows or shrinks keeps its group centred in the space it has.
            int32_t scale = prv_group_scale(w.view, g);
            int32_t full = sw_resolve(get_attribute_length(w.view, tile, kAttrHeight), H);
            int32_t width = w.width;
            // At scale 32768 (half) a width of 400 gives an x offset of (400 - 200) / 2 = 100. The
            // products are 64-bit because scale times a length can pass the 32-bit range.
            prv_set_group_offsets(w.view, g,
                                  (int32_t)((width - (int64_t)scale * width / kFix1) / 2),
                                  (int32_t)((h - (int64_t)scale * full / kFix1) / 2));
        }
        // make_room is 16.16 fixed point, hence the shift. It moves the tile but not flow, so the
        // content height ignores the room made for a drag.
        int32_t y = pass.flow + pass.extra + d->scroll + (it->make_room >> 16);
        pass.placed.push_back({tile, (int32_t)p, my_index, y, h, pass.flow, !removing && shown});
        // The anchor is compared without the spring's part; left in, prv_hold_edges would take it
        // for drift and cancel the animation.
        if ((it->flags & kTileAnchor) && d->anchor_pos != kNone)
            pass.anchor_y = y + sw_resolve(d->anchor_pos, h) - pass.spring_part;
        pass.flow += h;
    }
}

// Keeps the anchor tile where it was and, outside a reorder drag, the content inside its edges;
// what the edges take back is the overscroll.
void prv_hold_edges(Work &w, int32_t H, LayoutPass &pass) {
    tOvTileListData *d = w.d;
    const std::vector<Placed> &placed = pass.placed;
    if (!placed.empty()) {
        d->realized_top = placed.front().y;
        d->realized_bottom = placed.back().y + placed.back().h;
    }
    if (pass.anchor_y != kNone) {
        int32_t delta = d->anchor_target - pass.anchor_y;
        // The tiles were placed with the old scroll, so this pass needs the shift as a correction,
        // while scroll keeps it for later passes.
        d->scroll += delta;
        pass.correction += delta;
    }
    if (!pass.dragging && d->realized_top != kNone) {
        int32_t top = d->realized_top + d->sep_top + pass.correction;
        // Content that fits the list or has come away from its top is pinned there, replacing the
        // correction so far. With realized_top 30 and no separator or correction, both the
        // correction and the overscroll become -30.
        if (pass.flow <= H || top > 0) {
            int32_t fixed = -(d->realized_top + d->sep_top);
            pass.overscroll = -top;
            pass.correction = fixed;
        } else {
            int32_t bottom = d->realized_bottom - d->sep_bottom + pass.correction;
            // With H 500 and the bottom at 460, the content moves down by 40 and the overscroll is
            // 40.
            if (bottom < H) {
                pass.correction += H - bottom;
                pass.overscroll = H - bottom;
            }
        }
    }
}

// What the tiles at their final positions show: the visible range, the centre and the tile to
// select (indices, with the selected tile itself).
struct Seen {
    int32_t first, last, centre, selected, selected_index;
};

// Moves the placed tiles to their final positions and finds what they show.
Seen prv_set_positions(Work &w, int32_t H, LayoutPass &pass) {
    int32_t first = kNone, last = kNone, centre = kNone, selected = kNone, selected_index = kNone;
    int32_t fallback_centre = kNone;
    for (Placed &pl : pass.placed) {
        pl.y += pass.correction;
        set_attribute_length(w.view, pl.tile, kAttrY, sw_length(0, pl.y));
        if (!pl.counted) continue;
        if (pl.y < H && pl.y + pl.h > 0) {
            if (first == kNone) first = pl.index;
            last = pl.index;
        }
        // Both ends count, so of two tiles meeting exactly at the middle the earlier wins. The
        // fallback serves a middle lying in a gap, such as the room made for a drag.
        if (centre == kNone && pl.y <= H / 2 && H / 2 <= pl.y + pl.h) centre = pl.index;
        if (fallback_centre == kNone && H / 2 <= pl.y && pl.y < H) fallback_centre = pl.index;
        // With H 400 the limit is 150: a first tile at -50 with height 200 ends at 150 and is
        // selected, with height 180 it ends at 130 and the next tile is tried.
        if (selected == kNone && (pl.y >= 0 || pl.y + pl.h >= 3 * H / 8)) {
            selected = pl.tile;
            selected_index = pl.index;
        }
    }
    if (centre == kNone) centre = fallback_centre;
    return {first, last, centre, selected, selected_index};
}

} // namespace

namespace tile_list {

// Lays the list out now (updating the selected tile), or with option 0x20000 only marks it
// layout-pending for the client's redraw after a batch.
void prv_layout_unless_deferred(Work &w, int64_t time, uint32_t options) {
    if (options & kTileListOptNoLayout)
        w.d->flags |= kTileListLayoutPending;
    else
        prv_layout(w, time, 0, nullptr, 1);
}

// Positions are first computed in LayoutPass, then corrected for the drag, the anchor and the
// edges, and only then written to the elements; selection and events follow from the final
// positions.
int32_t prv_layout(Work &w, int64_t time, int32_t extra, int32_t *applied, uint32_t options) {
    tOvTileListData *d = w.d;
    // A repeated pass adds the spring and decides option 1 afresh, so it must start from the
    // arguments as given, or the spring would count twice.
    const int32_t extra_asked = extra;
    const uint32_t options_asked = options;
    int32_t spring_part = 0;
    if (d->flags & kTileListSpring) {
        int32_t x, v;
        prv_spring_now(w, time, &x, &v);
        extra += x;
        spring_part = x;
        // While the spring moves, option 1 is dropped so that tiles gliding past are not selected;
        // the pass that finds it at rest selects the tile it stopped on.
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
    LayoutPass pass;
    pass.extra = extra;
    pass.spring_part = spring_part;
    pass.dragging = (d->flags & kTileListDragging) && d->dragged != kNone;
    // Keeps the pointer's distance from the tile's centre: pick_centre 120, press_y 100 and
    // latest_y 180 give 200.
    pass.centre_line = pass.dragging ? d->latest_y + d->pick_centre - d->press_y : 0;
    prv_place_tiles(w, time, H, pass);
    if (pass.dragging && pass.lifted != kNone) prv_make_room(w, time, pass);
    prv_hold_edges(w, H, pass);
    Seen seen = prv_set_positions(w, H, pass);
    int32_t correction = pass.correction;
    if (d->realized_top != kNone) {
        d->realized_top += correction;
        d->realized_bottom += correction;
    }
    // The lifted tile is not among the placed ones and takes no correction, so it stays with the
    // pointer while the content shifts.
    if (pass.lifted != kNone)
        set_attribute_length(w.view, pass.lifted, kAttrY, sw_length(0, pass.lifted_top));
    d->flags &= ~kTileListLayoutPending;
    if (applied) *applied = extra + correction;
    // A virtual list realizes what the viewport and its margins now need; each pass that got
    // new tiles is laid out again from the start so the next decision sees them placed.
    if (d->virtual_length != kNone && !(options_asked & kTileListOptNoLayout)) {
        bool provided = false;
        prv_request_tiles(w, &provided);
        // Returning here leaves the callback and the events below to the last pass, the one that
        // got no new tiles.
        if (provided) return prv_layout(w, time, extra_asked, applied, options_asked);
    }
    if (pass.overscroll != 0 && d->overscroll && (d->flags & kTileListGrab)) {
        int32_t consume = 0;
        d->overscroll(w.view, w.list, d->latest_x, d->latest_y, pass.overscroll, &consume);
        if (consume) {
            pop_event_grab(w.view, w.list);
            d->flags &= ~kTileListGrab;
        }
    }
    d->first_visible = seen.first;
    d->last_visible = seen.last;
    // Under option 2 the stored centre stays as it was too, so a later pass without that option
    // still posts the change.
    if (!(options & 2) && seen.centre != d->centre) {
        int32_t old = d->centre;
        d->centre = seen.centre;
        int32_t code = (old == kNone || seen.centre > old) ? kEvForward : kEvBackward;
        post_event(w.view, w.list, w.list, time, code, seen.first, seen.centre, seen.last);
    }
    if ((options & 1) && seen.selected != kNone) {
        d->current = seen.selected_index - d->base;
        prv_set_selected(w, seen.selected, seen.selected_index, pass.selected_seen, time);
    }
    Ov_Gui_Glue_InvalidateAppWindow(w.view->instance);
    return pass.flow;
}

void prv_set_anchor(Work &w, int32_t tile, int32_t position) {
    // Clearing the whole chain first keeps at most one tile anchored.
    for (int32_t t : prv_chain(w)) prv_item(w.view, t)->flags &= ~kTileAnchor;
    if (tile == kNone) {
        w.d->anchor_pos = kNone;
        w.d->anchor_target = 0;
        return;
    }
    prv_item(w.view, tile)->flags |= kTileAnchor;
    w.d->anchor_pos = position;
    // The target is the anchor point's place at rest: a tile at 120 with height 80 and position 50
    // percent gives 160, less a spring part of 10 gives 150.
    w.d->anchor_target =
        prv_tile_y(w, tile) + sw_resolve(position, prv_item_height(w, tile)) - w.d->spring_applied;
}

int prv_align_to(Work &w, int64_t time, int32_t tile, int32_t alignment, uint32_t options) {
    tOvTileListData *d = w.d;
    if (d->flags & kTileListDragging) return 0;
    // The running spring is folded into the scroll before positions are read; its velocity carries
    // over to the new spring below.
    int32_t v = prv_settle_spring(w, time);
    std::vector<int32_t> chain = prv_chain(w);
    size_t at = 0;
    while (at < chain.size() && chain[at] != tile) at++;
    while (at < chain.size() && !ev_displayed(w.view, chain[at])) at++;
    if (at >= chain.size()) return 0;
    tile = chain[at];
    int32_t y = prv_tile_y(w, tile), h = prv_item_height(w, tile), H = prv_height(w);
    int32_t T = d->sep_top, B = d->sep_bottom, c = h - T - B;
    // s is how far the content must move up. With y 300, h 100, both separators 10 and H 400, s is
    // 310 for the top, 310 + (80 - 400) / 2 = 150 for the centre and -10 for the bottom.
    int32_t s = y + T;
    int32_t percent = 0;
    if (alignment == 2) {
        s += (c - H) / 2;
        percent = 50;
    } else if (alignment == 3) {
        s += c - H;
        percent = 100;
    }
    // The anchor is taken from the present position, so its target must then move by s along with
    // the scroll; otherwise the next layout would pull the content back.
    prv_set_anchor(w, tile, sw_length(percent, 0));
    d->scroll -= s;
    d->anchor_target -= s;
    bool no_requests = options & kTileListOptNoLayout;
    if (options & kTileListOptNoAnim) {
        prv_layout(w, time, 0, nullptr, no_requests ? 2 : 1);
        return 0;
    }
    // The scroll already holds the end position; a spring starting at s shows the tile where it
    // was and brings it there as it runs down to 0.
    d->spring_x = s;
    d->spring_v = prv_clamp_velocity(w, v);
    prv_settle(w, time, options);
    return 0;
}

int prv_scroll_to_index(Work &w, int64_t time, int32_t index, uint32_t options, int32_t alignment) {
    tOvTileListData *d = w.d;
    if (index == kNone) index = 0;
    // A virtual list with base 20 and count 10 holds indices 20 to 29; index 30 needs a new window
    // before its tile can be looked up.
    if (d->virtual_length != kNone && (index < d->base || index >= d->base + d->count)) {
        if (prv_reset_window(w, time, index) != 0) return prv_fail(kGravuInvalid);
        if ((options & kTileListOptNoAnim) && alignment == 1) return 0;
    }
    int32_t tile = prv_tile_at_index(w, index, nullptr);
    if (tile == kNone) return prv_fail(kGravuInvalid);
    if (!(options & kTileListOptKeepView)) prv_align_to(w, time, tile, alignment, options);
    // Set after aligning, because the layout run there may have made another tile current.
    d->current = index - d->base;
    return 0;
}

} // namespace tile_list
