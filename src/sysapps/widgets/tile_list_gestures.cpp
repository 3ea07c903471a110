// The tile list's gestures: press, drag to scroll, fling and tap to reveal, shared with tiles.
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// A press becomes a drag (or, sideways, nobody's gesture) after this many pixels.
constexpr int32_t kSlop = 20;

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

// The list whose chain holds the tile: the nearest enclosing tile list (a realized pool tile
// sits in its pool element, inside the list).
int32_t prv_enclosing_list(svgml *view, int32_t tile) {
    uint16_t list_ref = get_name_ref(view, "tile-list");
    for (int32_t at = ev_parent(view, tile); ev_in_view(view, at); at = ev_parent(view, at))
        if (ev_has_type(view, at) && ev_type_ref(view, at) == list_ref) return at;
    return kNone;
}

// A press (or a context press): the tile under it becomes the anchor; with peek, the tile a
// release there would bring into view.
void prv_press(Work &w, int64_t time, int32_t x, int32_t y) {
    tOvTileListData *d = w.d;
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
}

// A move: past the slop vertically it takes the pointer and scrolls, sideways it lets go.
void prv_move(Work &w, int64_t time, int32_t x, int32_t y, int32_t H) {
    tOvTileListData *d = w.d;
    if ((d->flags & kTileListDragging)) {
        d->latest_x = x;
        d->latest_y = y;
        return;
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
}

// A release far from an undecided press: the finger travelled while none of its moves reached
// the list. The window manager hands on one move per frame, with the latest position, and none
// when the release follows in the same frame, so a quick flick can come as a press and a
// release alone; a move can also land on something lying over the list (the quick controls'
// grip along the bottom edge). The travel counts as the drag the moves would have made, and
// the release then flings it.
void prv_catch_up(Work &w, int64_t time, int32_t x, int32_t y) {
    tOvTileListData *d = w.d;
    int32_t dy = y - d->press_y, dx = x - d->press_x;
    int32_t ady = dy < 0 ? -dy : dy, adx = dx < 0 ? -dx : dx;
    if (ady <= kSlop || adx > ady) return;
    int32_t travel = dy - (dy > 0 ? kSlop : -kSlop);
    d->flags &= ~kTileListUndecided;
    d->scroll += travel;
    d->anchor_target += travel;
    prv_layout(w, time, 0, nullptr, 0);
    d->latest_x = x;
    d->latest_y = y;
}

// A release (or the end of a long press): a drop, a tap that reveals, or a fling.
void prv_release(Work &w, int64_t time, int32_t code, int32_t x, int32_t y, intptr_t a3) {
    tOvTileListData *d = w.d;
    if (code == kEvLongPress && a3 == 6) {
        prv_pick_up(w, time, x, y);
        return;
    }
    if (code == kEvLongPress && a3 == 5) {
        d->latest_x = x;
        d->latest_y = y;
        return;
    }
    if (code == kEvLongPress && a3 != 7) return;
    if (d->flags & kTileListDragging) {
        prv_drop(w, time);
        return;
    }
    if (code != kEvMouseUp) return;
    prv_drop_grab(w);
    d->spring_x = d->spring_v = 0;
    if ((d->flags & kTileListPressed) && (d->flags & kTileListUndecided) &&
        a3 != (intptr_t)kEvUnset)
        prv_catch_up(w, time, x, y);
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
}

} // namespace

namespace tile_list {

int32_t prv_list_top(Work &w) {
    int32_t lx = 0, ly = 0, lw = 0, lh = 0;
    if (get_element_bounds(w.view, w.list, &lx, &ly, &lw, &lh) != 0) return 0;
    return ly;
}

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

int prv_pointer(Work &w, int64_t time, int32_t code, int32_t x, int32_t y, intptr_t a3) {
    tOvTileListData *d = w.d;
    if (d->flags & kTileListInPointer) return 0;
    d->flags |= kTileListInPointer;
    int status = 0;
    int32_t H = prv_height(w);
    switch (code) {
    case kEvMouseDown:
    case kEvContextMenu:
        prv_press(w, time, x, y);
        break;
    case kEvMouseMove:
        prv_move(w, time, x, y, H);
        break;
    case kEvMouseUp:
    case kEvLongPress:
        prv_release(w, time, code, x, y, a3);
        break;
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

} // namespace tile_list
