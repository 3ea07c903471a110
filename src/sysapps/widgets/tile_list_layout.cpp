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

struct Placed {
    int32_t tile;
    int32_t position;
    int32_t index;
    int32_t y, h;
    int32_t before; // heights of the tiles placed before it
    bool counted;   // not being removed and shown
};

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

} // namespace tile_list
