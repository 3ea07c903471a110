// Loading a tile list: its options, its tiles and pools gathered into chains, the saved order.
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// Collects the tiles of the container's subtree (not entering tiles, pools or definitions)
// into the container's chain.
int prv_collect(const Work &w, int32_t container, int32_t *out_count) {
    int32_t *head, *tail;
    // The chain is a ring through its container, so an empty one is the container linked to
    // itself.
    if (!prv_links(w, container, &head, &tail)) return prv_fail(kGravuInvalid);
    *head = *tail = container;
    int32_t count = 0;
    int32_t end = ev_subtree_end(w.view, container);
    int32_t at = ev_next(w.view, container, false);
    while (at != kNone && at < end && ev_in_view(w.view, at)) {
        int c = prv_class(w, at);
        // Tiles inside a pool must not join the list's chain; prv_load_first collects each pool by
        // a call of its own.
        if (c == kNamePool) {
            at = ev_next(w.view, at, true);
            continue;
        }
        if (c >= 0 && prv_is_tile(w, at)) {
            tOvTileListItemData *it = prv_item(w.view, at);
            // A record whose flags are still unset has not been initialised yet; one already in
            // use keeps its contents.
            if (it->flags == kSvgmlUnset32) prv_init_item(w.view, at, it);
            it->owner = container;
            it->next = it->prev = kNone;
            // Linking before the container puts the tile last, so the chain follows document
            // order.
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

} // namespace

namespace tile_list {

// Runs its body once per list, guarded by the configured flag. The order matters: options, the
// list's own tiles, the pools, then the check of the links, and last the saved order, which needs
// the finished chain.
void prv_load_first(Work &w) {
    tOvTileListData *d = w.d;
    if (d->flags & kTileListConfigured) return;
    d->flags |= kTileListConfigured;
    d->flags &= ~kTileListReorder;
    // Reordering is on by default, but a virtual list does not get it whatever the variable says.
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
        // Pools count just as direct children of the list; stepping over subtrees keeps the walk
        // at that level.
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
        // The ring is closed again after each pool, so it is complete even if a later pool fails;
        // a single pool points to itself.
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
        // The grab flag is cleared first and set again only if the new grab succeeds, so it does
        // not claim a grab the list lacks.
        d->flags &= ~(kTileListRegrab | kTileListGrab);
        if (push_event_grab(w.view, w.list, nullptr, prv_grab_handler) == 0)
            d->flags |= kTileListGrab;
    }
    // The value is relative to the base and is clamped to the tiles present: with 5 tiles, 9
    // becomes 4 and -2 becomes 0. An empty list stores 0 and does not scroll.
    int32_t value = ev_value(w.view, w.list);
    if (value < 0 || d->count == 0) value = 0;
    if (value >= d->count && d->count > 0) value = d->count - 1;
    ev_set_value(w.view, w.list, value);
    if (d->count > 0) prv_scroll_to_index(w, time, value + d->base, kTileListOptNoAnim, 1);
}

} // namespace tile_list
