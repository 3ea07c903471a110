// The tile list widget classes (list, item, header, footer, pool): handlers and registration.
#include "sysapps/widgets/tile_list_widget.h"

#include <vector>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// In a plain list, current is a position in the chain, and one out of range gives kNone. In a
// virtual list it counts from base: base 20 and current 3 mean index 23.
int32_t prv_current_tile(const Work &w) {
    std::vector<int32_t> chain = prv_chain(w);
    if (w.d->virtual_length == kNone)
        return w.d->current >= 0 && w.d->current < (int32_t)chain.size() ? chain[w.d->current]
                                                                         : kNone;
    return prv_tile_at_index(w, w.d->current + w.d->base, nullptr);
}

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
        // Direct children alone count, because nested content is already covered by the height of
        // the child that holds it.
        if (ev_parent(view, at) != container) continue;
        GravuElementCode code = ev_code(view, at);
        // A link is transparent: its children are measured as if they stood in the container
        // itself, sharing the running bottom edge.
        if (code == kElemA) {
            prv_measure_children(view, at, any, top, bottom, previous_bottom);
            continue;
        }
        if ((code != kElemSvg && code != kElemUse) || !ev_displayed(view, at)) continue;
        int32_t y = get_attribute_length(view, at, kAttrY);
        int32_t h = get_attribute_length(view, at, kAttrHeight);
        // A relative y counts from the bottom of the previous measured child: after a bottom of
        // 40, a relative 8 with height 30 spans 48 to 78. The bit is removed first because
        // prv_plain_pixels rejects relative lengths.
        bool relative = y != kNone && (y & kSvgmlLengthRelative);
        if (relative) y &= ~kSvgmlLengthRelative;
        // A child skipped here leaves previous_bottom alone, so a relative one after it follows
        // the last child that was measured.
        if (!prv_plain_pixels(y) || !prv_plain_pixels(h)) continue;
        // The low 16 bits are read as signed, which allows a child to start above its container.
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
    // Space above the topmost child is not counted: children from 10 to 70 give 60.
    return any ? bottom - top : kNone;
}

// Headers and footers behave as tiles do; the separate handlers just give them class names of
// their own.
GRAVU_WIDGET(prv_header_handler) {
    return TileListWidget_ItemHandler(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(prv_footer_handler) {
    return TileListWidget_ItemHandler(view, source, element, time, code, a1, a2, a3);
}

} // namespace

int TileListWidget_ListHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3) {
    Work w;
    // Sampled before prv_ready, which may set the record up. For a list not yet initialized, an
    // invalid status counts as handled, not as an error.
    bool fresh = ev_in_view(view, element) && prv_list_data(view, element) &&
                 prv_list_data(view, element)->flags == kSvgmlUnset32;
    int status = prv_ready(view, element, &w);
    if (status != 0) return fresh && status == kGravuInvalid ? 0 : status;
    tOvTileListData *d = w.d;
    // Content may have changed size, so the list is laid out again. This is skipped while a tick
    // is pending, since the tick does its own layout when needed, and during a tile request, when
    // the window is only partly updated.
    if ((code == kEvReload || (code >= kEvAnimationStart && code <= kEvAnimationIteration) ||
         code == kEvSetSize) &&
        (d->flags & kTileListConfigured) && !(d->flags & (kTileListTicking | kTileListRequest)))
        prv_layout(w, time, 0, nullptr, 0);
    // Events from the list or from inside it are on their way up and go on to the parent; the
    // switch below sees those that come from outside.
    if (source == element || source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    // Codes handled here reach the default handler as kEvNull, so it does not act on them a second
    // time. Load, unload and unknown codes are passed through.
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
        // The grab must not outlive the loaded view. kTileListRegrab records that one was held.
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

// Serves tiles, headers and footers. It initializes the record on first use, keeps the height
// attribute in step with the content, and then routes the event: up to the parent, into the list's
// pointer handling, or to the default handler.
int TileListWidget_ItemHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3) {
    tOvTileListItemData *it = sw_is_widget(view, element) ? prv_item(view, element) : nullptr;
    if (!it) return prv_fail(kGravuInvalid);
    if (it->flags == kSvgmlUnset32) prv_init_item(view, element, it);
    if (ev_value(view, element) == kNone) ev_set_value(view, element, 0);
    if ((code >= kEvAnimationStart && code <= kEvAnimationIteration) || code == kEvSetSize) {
        int32_t content = prv_content_height(view, element);
        int32_t own = get_attribute_length(view, element, kAttrHeight);
        // Writing only a changed height keeps the tile from announcing a new size on each
        // animation event. Content that cannot be measured leaves the height alone.
        if (content != kNone && own != sw_length(0, content)) {
            set_attribute_length(view, element, kAttrHeight, sw_length(0, content));
            int32_t parent = widget_parent_or_app(view, element);
            // A size event is itself passed up as the notice. For an animation event a separate
            // kEvSetSize is posted and the original continues below.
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
    // Has to follow the gesture check above, or those presses would be sent on to the parent here.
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

// A pool does nothing with events itself and hands each one to its parent.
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
        // Stops at the first failure; classes registered before it stay registered.
        if (status != 0) return prv_fail(status);
    }
    return 0;
}
