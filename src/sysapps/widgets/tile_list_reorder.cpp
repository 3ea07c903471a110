// Reordering a tile list: a long press lifts a tile, an edge scrolls it and a drop moves it.
#include <vector>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// The lifted tile slides this far to the right.
constexpr int32_t kLiftShift = 45;

// The tiles that are not lifted fade to 75% while a tile is dragged.
constexpr int32_t kFadedOpacity = 49152;

} // namespace

namespace tile_list {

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

// A reorder drag: the tiles make room under the lifted tile's centre line, and the content
// follows the lifted tile where it would leave its section or the content.
void prv_make_room(Work &w, int64_t time, LayoutPass &pass) {
    tOvTileListData *d = w.d;
    const std::vector<Placed> &placed = pass.placed;
    const int32_t lifted_top = pass.lifted_top, hD = pass.hD, centre_line = pass.centre_line;
    const int32_t extra = pass.extra;
    int32_t &correction = pass.correction;
    int32_t lifted_bottom = lifted_top + hD;
    int32_t first_other = d->dragged == 0 ? 1 : 0;
    bool pinned_after = false;
    for (const Placed &pl : placed) {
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
        d->drop = (int32_t)pass.chain.size();
        d->drop_correction = lifted_top - (d->scroll + pass.flow + extra);
    }
    if (!pinned_after && !placed.empty()) {
        int32_t last_bottom = placed.back().y + placed.back().h + correction;
        if (lifted_top > last_bottom) {
            correction += lifted_top - last_bottom;
            d->drop_correction = 0;
        }
    }
}
} // namespace tile_list
