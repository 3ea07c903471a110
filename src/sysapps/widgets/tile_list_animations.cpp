// The tile animations: tiles inserted, moved, shown, hidden and removed by growing or shrinking.
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// Drives each tile's visibility changes through timed tracks held in its item data. The public
// calls check the tile, update the chain and counts, and hand over to prv_animate, which either
// sets the end state at once or starts tracks that prv_tick_tiles advances on later ticks. While
// the list carries kTileListDeferred, prv_animate only marks the request in the tile's flags, and
// the tick replays it once the lifted tiles have come to rest. A removed tile leaves the count
// immediately but stays in the chain until its shrinking ends, so index counting has to skip it.
enum : uint32_t { kModeShow = 0x8, kModeHide = 0x10, kModeRemove = 0x410 };

// Flags 0x8 to 0x200: showing, hiding and the deferred requests.
constexpr uint32_t kTileAnimBits = 0x3f8;

// Replay this request without animation.
constexpr uint32_t kTileDeferredAtOnce = 0x80;

// May stand together with kTileDeferredShow: a show followed by a hide during one drag.
constexpr uint32_t kTileDeferredHide = 0x200;

constexpr int32_t kScaleSmall = 55705; // 0.85: tiles grow from and shrink to this scale
constexpr int64_t kAnimDelay = 267;

// Indexes into the list's curves; prv_tick_tiles also picks the show and hide curves by the plain
// numbers 1 and 2, so the order matters.
enum { kCurveReveal, kCurveShow, kCurveHide, kCurveLift, kCurveRoom };

// Narrows a 16.16 easing value to 8.8, so 16384 (0.25) becomes 64. The two marker values are
// mapped to their 16-bit counterparts first, since dividing them would turn them into ordinary
// numbers.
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
    // The end value is reported exactly once: the track goes idle here, so the next call returns
    // false. Callers rely on that to see that an animation is over.
    if (time >= start + (int64_t)c.duration) {
        *value = t.to;
        t.start = kNoTime;
        return true;
    }
    // Before its start time a track still returns true and holds its first value, so a tile
    // waiting out kAnimDelay counts as moving. Afterwards the product is taken in 64 bits, because
    // a full 0 to 65536 span times a progress near 65536 would not fit in 32.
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

// kNone in saved_layer means the layer was not changed, which makes repeated calls harmless.
void prv_restore_layer(svgml *view, int32_t tile, tOvTileListItemData *it) {
    if (it->saved_layer == kNone) return;
    svgml_set_u16(ev_record(view, tile), kPosLayer, (uint16_t)it->saved_layer);
    it->saved_layer = kNone;
}

// The caller must clear kTileListDeferred first, or prv_animate would just defer each request
// again.
void prv_replay_deferred(Work &w, int64_t time) {
    for (int32_t t : prv_chain(w)) {
        tOvTileListItemData *it = prv_item(w.view, t);
        uint32_t flags = it->flags;
        if (!(flags & (kTileDeferredShow | kTileDeferredHide))) continue;
        uint32_t options = kTileListOptKeepView | ((flags & kTileDeferredAtOnce) ? 2u : 0u);
        it->flags &= ~(kTileDeferredShow | kTileDeferredHide | kTileDeferredAtOnce);
        int32_t index = prv_index_of(w, t);
        if (flags & kTileDeferredHide) {
            // The tile was to be shown and then hidden within the same drag, so it was not on view
            // and there is nothing to shrink.
            if (flags & kTileDeferredShow) options |= kTileListOptNoAnim;
            prv_animate(w, index, t, time, (flags & kTileRemoving) ? kRemove : kHide, 2, options,
                        nullptr);
        } else {
            prv_animate(w, index, t, time, kShow, 2, options, nullptr);
        }
    }
}

// Tiles being removed take up no index: with base 3 and a chain A, B (being removed), C, the index
// of C is 4. When the tile is not found, out_index is left untouched, so callers preset it to
// kNone.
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

// A reorder drag runs: the request waits for the drop.
void prv_defer(const Work &w, tOvTileListItemData *it, int32_t g, const AnimSpec &a,
               uint32_t options) {
    bool show = a.mode & kModeShow;
    // kTileDeferredShow is left standing on purpose of the replay: a hide after a show keeps both
    // bits, while a show after a hide keeps only the show.
    it->flags &= ~(0x8u | 0x10u | 0x20u | 0x40u | kTileDeferredAtOnce | kTileDeferredHide);
    // The removing bit is set right away, so index counting skips the tile during the drag.
    it->flags |= a.mode & kTileRemoving;
    if ((options & kTileListOptNoAnim) || g == kNone) it->flags |= kTileDeferredAtOnce;
    if (show) {
        it->flags |= kTileDeferredShow;
        // Until the replay the tile takes no revealed space and is transparent, at its normal
        // scale and place.
        it->reveal = 0;
        if (g != kNone) {
            prv_set_group_opacity(w.view, g, 0);
            prv_set_group_offsets(w.view, g, 0, 0);
            prv_set_group_scale(w.view, g, kFix1);
        }
    } else {
        it->flags |= kTileDeferredHide;
    }
}

} // namespace

namespace tile_list {

void prv_run_track(tOvTileListTrack &t, int64_t start, int32_t from, int32_t to) {
    t.start = (uint64_t)start;
    t.from = from;
    t.to = to;
}

const AnimSpec kShow = {kModeShow, 0, kFix1, kScaleSmall, kFix1, 0, kFix1};

const AnimSpec kHide = {kModeHide, kFix1, 0, kFix1, kScaleSmall, kFix1, 0};

// Moves just like kHide; the extra bit 0x400 is what gets the tile released at the end.
const AnimSpec kRemove = {kModeRemove, kFix1, 0, kFix1, kScaleSmall, kFix1, 0};

// The order is fixed: set the starting look, lay out, correct the scroll from that layout, then
// finish or start the tracks, and lay out again with the new scroll. The index is used only when a
// removal completes at once; removed, if given, reports that case.
int prv_animate(Work &w, int32_t index, int32_t tile, int64_t time, const AnimSpec &a,
                int32_t alignment, uint32_t options, bool *removed) {
    tOvTileListData *d = w.d;
    if (removed) *removed = false;
    if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
    tOvTileListItemData *it = prv_item(w.view, tile);
    int32_t g = prv_group(w.view, tile);
    bool show = a.mode & kModeShow;
    if (d->flags & kTileListDeferred) {
        prv_defer(w, it, g, a, options);
        return 0;
    }
    it->tracks[kTrackReveal].start = it->tracks[kTrackScale].start = kNoTime;
    it->tracks[kTrackOpacity].start = kNoTime;
    // Without a group there is nothing to scale or fade, and a removal of an undisplayed tile
    // would not be seen.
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
        // Only a tile at rest gets the starting values. One caught halfway, say hidden while still
        // growing, keeps its present reveal, scale and opacity, and the new tracks run on from
        // there without a jump.
        sw_set_display(w.view, tile, true);
        it->reveal = a.reveal_from;
        prv_set_group_scale(w.view, g, a.scale_from);
        prv_set_group_opacity(w.view, g, a.opacity_from);
        prv_set_group_offsets(w.view, g, 0, 0);
        uint8_t *rec = ev_record(w.view, tile);
        // A layer already saved is kept, so lowering starts from the tile's true layer and does
        // not add up.
        if (it->saved_layer == kNone) it->saved_layer = svgml_u16(rec, kPosLayer);
        // Under its neighbours while it changes.
        svgml_set_u16(rec, kPosLayer, (uint16_t)(it->saved_layer - 1));
    }
    it->make_room = 0;
    it->flags &= ~kTileAnimBits;
    it->flags |= a.mode;
    // With alignment 3 the tile takes its full space from the start: the reveal track then runs
    // from kFix1 to kFix1, and only scale and opacity change.
    if (show && alignment == 3) it->reveal = kFix1;
    int32_t C = prv_layout(w, time, 0, nullptr, 2 | (options & kTileListOptNoLayout));
    if (options & kTileListOptKeepView) {
        int32_t first =
            d->first_visible != kNone ? prv_tile_at_index(w, d->first_visible, nullptr) : kNone;
        if (first != kNone) prv_set_anchor(w, first, 0);
    } else if (a.mode & kModeHide) {
        prv_set_anchor(w, tile, 0);
        // Moves the scroll by the tile's y, less any shortfall below it, and not above zero. With
        // C 1000, v 100, h 80, D -300 and a height of 400, gap is 120, so s is 100 and the scroll
        // becomes -400. With C 800, gap is -80, so s is 20 and the scroll becomes -320.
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
        // The tile stays displayed through the layout above and is hidden only now.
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
            // Starts from the group's current values, not from the spec, which is what lets an
            // interrupted animation turn round smoothly.
            prv_run_track(it->tracks[kTrackOpacity], start, prv_group_opacity(w.view, g),
                          a.opacity_to);
            prv_run_track(it->tracks[kTrackScale], start, prv_group_scale(w.view, g), a.scale_to);
        }
        prv_run_track(it->tracks[kTrackReveal], start, it->reveal, a.reveal_to);
    }
    prv_layout_unless_deferred(w, time, options);
    return 0;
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
        // Making room runs whatever else the tile is doing, so it is stepped before the states
        // part.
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
                // Both offsets are read first because they are written as a pair, and only one of
                // the tracks may be running.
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
            // During a drag the layer is left alone, even for tiles that did not move in this
            // tick.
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
        // Reveal has its own curve and may end before or after the other two, so the tile is
        // finished only when all three tracks are idle.
        bool ended = it->tracks[kTrackReveal].start == kNoTime &&
                     it->tracks[kTrackOpacity].start == kNoTime &&
                     it->tracks[kTrackScale].start == kNoTime;
        if (!ended) continue;
        prv_restore_layer(w.view, t, it);
        if (it->flags & kTileHiding) {
            sw_set_display(w.view, t, false);
            if (it->flags & kTileRemoving) {
                // The index must be looked up while the tile is still in the chain.
                int32_t index = prv_index_of(w, t);
                prv_release_tile(w, t);
                if (d->flags & kTileListReorder) TileListWidget_SaveOrder(w.view, w.list);
                prv_shift_indices(d, index + 1, -1);
            }
        }
        it->flags &= ~kTileAnimBits;
    }
    // A track's last step still counts as movement, so the replay comes at the earliest one tick
    // after the dropped tile lands. The flag is cleared first so that prv_animate acts on the
    // requests.
    if ((d->flags & kTileListDeferred) && !lifted_moved && !dragging) {
        d->flags &= ~kTileListDeferred;
        prv_replay_deferred(w, time);
    }
    return changed;
}

} // namespace tile_list

// Also moves a tile that is already in the chain. An index of 0 puts it first, and base plus count
// puts it after the last tile.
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
    // A tile already in the chain only gives up its old index; a new one raises the counts.
    if (prv_in_chain(w, tile, &old_index)) {
        prv_shift_indices(d, old_index + 1, -1);
    } else {
        d->count++;
        if (d->virtual_length != kNone) d->virtual_length++;
    }
    // A tile cannot be placed before itself, so its successor is used and it keeps its place.
    if (before == tile) before = prv_next(w, tile);
    if (before == kNone) return prv_fail(kGravuInvalid);
    // Showing does not clear this bit, as kTileAnimBits leaves it out; left set, a later plain
    // hide would release the tile.
    prv_item(view, tile)->flags &= ~kTileRemoving;
    prv_move_before(w, tile, before);
    prv_verify(w);
    if (d->flags & kTileListReorder) TileListWidget_SaveOrder(view, list);
    // Looked up afresh, since taking the tile out shifts the ones behind it: moving the first of
    // three tiles (base 0) to index 3 leaves it at 2.
    int32_t at = kNone;
    prv_in_chain(w, tile, &at);
    prv_shift_indices(d, at, 1);
    status = prv_animate(w, at, tile, prv_now(view), kShow, alignment, options, nullptr);
    prv_verify(w);
    return status;
}

// The count drops before the animation, while the tile is still in the chain. Refusing a tile
// already marked as being removed keeps it from being counted down twice.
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
    // A displayed tile still needs the call when it is shrinking or when a hide waits for the drop
    // (0x200).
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
    // An undisplayed tile may still have a show waiting for the drop, and the hide has to reach
    // prv_defer to override it.
    if (!ev_displayed(view, tile) &&
        !(prv_item(view, tile)->flags & (kTileShowing | kTileDeferredShow)))
        return 0;
    int32_t index = kNone;
    prv_in_chain(w, tile, &index);
    return prv_animate(w, index, tile, prv_now(view), kHide, 1, options, nullptr);
}
