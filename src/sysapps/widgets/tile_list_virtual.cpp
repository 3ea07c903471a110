// Virtual tile lists: a length and a callback, tiles realized from pools as the viewport needs.
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// Asks the client for the tile of the index: 0 when it provided one, 22 when it failed and 13
// when it provided none; the request state (the given flags) is cleared in the last two cases.
int prv_ask_client(Work &w, int32_t index, uint32_t request_bits) {
    tOvTileListData *d = w.d;
    // TileListWidget_ProvidePoolTile accepts a tile for this index alone, so it is set before the
    // callback runs.
    d->requested = index;
    int status = d->tile_callback(w.view, w.list, index, d->tile_user);
    // Providing a tile clears kTileListRequest, so a flag still set here means that the callback
    // returned without providing one.
    if (status != 0 || (d->flags & kTileListRequest)) {
        d->flags &= ~request_bits;
        d->requested = kNone;
        return status != 0 ? kGravuInvalid : 13;
    }
    return 0;
}

// Pools form a ring through next_pool, so the walk ends on coming back to first_pool. The guard
// bounds it should the ring not close.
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

// Tiles are matched to their pool by id: "row-3" belongs to pool "row".
bool prv_has_prefix(const char *id, const char *prefix) {
    return strncmp(id, prefix, strlen(prefix)) == 0;
}

// Recycling: the realized tile furthest from where the new one goes, released until it is one
// of the pool's.
int prv_recycle(Work &w, const char *pool_id, int32_t H, int32_t *out_tile) {
    tOvTileListData *d = w.d;
    int32_t tile = kNone;
    while (tile == kNone) {
        // The list element itself closes the chain, so a head equal to it means that no realized
        // tile is left to take.
        if (d->head == w.list) return prv_fail(kGravuInvalid);
        // Direction 1 adds a tile before the first, so the tail is given up; direction 2 adds
        // after the last and gives up the head.
        int32_t candidate = d->direction == 1 ? d->tail : d->head;
        int32_t h = prv_item_height(w, candidate);
        int32_t remaining;
        if (d->direction == 2) {
            // Dropping the head moves base on by one and scroll down by the tile's height, so the
            // remaining tiles keep their places. With realized_top at -300 and a height of 100,
            // the new top is -200 and 200 pixels remain above the view.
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
            // The margin shrinks to what the tiles can cover. Otherwise prv_request_tiles would
            // find the end just vacated too short and ask for that tile again, and the two ends
            // would go on taking tiles from each other.
            d->margin = remaining;
        }
        if (prv_has_prefix(ev_id(w.view, candidate), pool_id)) {
            tile = candidate;
        } else {
            prv_release_tile(w, candidate);
        }
    }
    *out_tile = tile;
    return 0;
}

} // namespace

namespace tile_list {

// Realizes one tile per turn until the tiles reach a margin beyond both edges of the viewport or
// the ends of the list. The window is read afresh each turn because providing a tile changes base,
// count and the realized edges, and recycling can lower the margin. The caller must initialize
// provided, which is only ever set to true here.
int prv_request_tiles(Work &w, bool *provided) {
    tOvTileListData *d = w.d;
    int32_t H = prv_height(w);
    for (int guard = 0; guard < 10000; guard++) {
        int32_t b = d->base, n = d->count, M = d->margin;
        int32_t top = d->realized_top == kNone ? 0 : d->realized_top;
        int32_t bottom = d->realized_bottom == kNone ? 0 : d->realized_bottom;
        int32_t index;
        // The top is served first: with a margin of 400 and base 5, a realized_top of -300 asks
        // for index 4. Once that side is covered, or base is 0, the bottom gets its turn.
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

// Rebuilds the window from scratch with index as its first tile, at the top of the viewport. The
// spring is settled first because that changes scroll, which is zeroed further down, and lays out
// the tiles that are about to be released.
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

} // namespace tile_list

int TileListWidget_SetVirtualLength(svgml *view, int32_t list, int32_t length, int32_t start,
                                    tOvTileListTileCallback callback, uint64_t user) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    tOvTileListData *d = w.d;
    // Ends virtual mode: indices count from the first tile again, while the tiles now in the list
    // and the stored callback stay as they are.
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
    // One viewport height of tiles is wanted on either side: a height of 400 covers -400 to 800.
    // Setting it here also undoes any shrinking by prv_recycle.
    d->margin = prv_height(w);
    if (prv_reset_window(w, prv_now(view), start) != 0) return prv_fail(kGravuInvalid);
    return 0;
}

// Called by the client from within its tile callback, for the very index asked for. A tile comes
// from the named pool or, when that has none, from the far end of the window; it is linked into
// the chain, configured and then measured. Clearing the request flag is what tells prv_ask_client
// that it succeeded.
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
    // A pool whose head is the pool itself is empty.
    if (p && p->head != pool) {
        tile = p->head;
        if (!prv_is_tile(w, tile)) return prv_fail(kGravuInvalid);
        from_pool = true;
    }
    if (tile == kNone) {
        status = prv_recycle(w, pool_id, H, &tile);
        if (status != 0) return status;
    }
    tOvTileListItemData *it = prv_item(view, tile);
    // Drops the state left from the tile's previous use.
    it->flags = 0;
    if (d->flags & kTileListInsertAt) {
        int32_t at = prv_tile_at_index(w, index, nullptr);
        if (at == kNone) return prv_fail(kGravuInvalid);
        prv_move_before(w, tile, at);
        prv_shift_indices(d, index, 1);
    } else if (d->direction == 1) {
        // When the list holds a single tile, the recycled one is itself the head and cannot be
        // placed before itself, so its successor is used.
        int32_t head = d->head == tile ? prv_next(w, tile) : d->head;
        prv_move_before(w, tile, head);
    } else {
        // Before the list element means at the end of the chain.
        prv_move_before(w, tile, w.list);
    }
    sw_set_display(view, tile, true);
    // A recycled tile was already counted, so the count grows only for one taken from a pool.
    if (from_pool) d->count++;
    // Must come before the height is read below, since configuring may change it.
    if (configure && configure(view, tile, index, user) != 0) return prv_fail(kGravuInvalid);
    uint32_t stored =
        d->flags & (kTileListInsertNoAnim | kTileListInsertLayout | kTileListInsertScroll);
    int32_t h = prv_item_height(w, tile);
    // The stored bits are inverted, so a set bit means that the option was absent. An insertion
    // given only kTileListOptNoLayout stores the other two bits and gets back exactly that option.
    // With all three options given nothing is stored, and the plain accounting below applies.
    if ((d->flags & kTileListInsertAt) && stored) {
        uint32_t options = ((stored & kTileListInsertNoAnim) ? 0u : kTileListOptNoAnim) |
                           ((stored & kTileListInsertLayout) ? 0u : kTileListOptNoLayout) |
                           ((stored & kTileListInsertScroll) ? 0u : kTileListOptKeepView);
        d->flags &= ~(kTileListRequest | kTileListInsertAt | stored);
        prv_animate(w, index, tile, prv_now(view), kShow, 1, options, nullptr);
    } else if (d->direction == 1) {
        // Base and scroll move back together so that the tiles already shown stay put: base 5,
        // scroll 0 and a height of 80 become base 4 and scroll -80.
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

// Returns 0, not kNone, when there is no tile to hand out. The head of a filled pool is returned
// without being unlinked.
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
    // An index equal to the length appends, and no tile exists there yet, so the view goes to the
    // last existing one.
    if (!(options & kTileListOptKeepView) && d->virtual_length > 0 &&
        prv_scroll_to_index(w, time, index == d->virtual_length ? index - 1 : index, options, 1) !=
            0)
        return prv_fail(kGravuInvalid);
    int32_t b = d->base, e = d->base + d->count;
    bool realize = false;
    if (b <= index && index < e) {
        d->flags |= kTileListRequest | kTileListInsertAt;
        // The nearer end decides which side gives up a tile. For a window of 10 to 19 and index 12
        // the distances are 2 and 7, so direction 1 is chosen and the tail can be recycled.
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
        // Nothing is realized at this index, so the client is not asked and the indices merely
        // shift.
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
    // Unlike in prv_request_tiles, a client that provides nothing counts as a failure here.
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
    // An index outside the realized window has no tile to animate; the length and the stored
    // indices are all that change.
    if (index < d->base || index >= d->base + d->count) {
        d->virtual_length--;
        prv_shift_indices(d, index, -1);
        prv_layout_unless_deferred(w, time, options);
        return 0;
    }
    int32_t tile = prv_tile_at_index(w, index, nullptr);
    if (tile == kNone) return prv_fail(kGravuInvalid);
    // The tile leaves the count before its animation starts, so while it is still on its way out
    // it no longer belongs to the window.
    d->count--;
    d->virtual_length--;
    return prv_animate(w, index, tile, time, kRemove, 1, options, nullptr);
}

int TileListWidget_GetRealizedRange(svgml *view, int32_t list, int32_t *out_base,
                                    int32_t *out_count) {
    Work w;
    int status = prv_op(view, list, &w);
    if (status != 0) return status;
    // Either pointer may be null, and neither is written when the list is not ready.
    if (out_base) *out_base = w.d->base;
    if (out_count) *out_count = w.d->count;
    prv_verify(w);
    return 0;
}
