// The switcher container widget, which pages between the clock and the app grid through its base
// view and recognises the swipes from the clock's edges, and the skeleton-tile widget.
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_wm.h"
#include "sysapps/switcher_grid_private.h"
#include "sysapps/switcher_private.h"
#include "sysapps/widgets/system_widget_common.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Handles the events of two widgets; the container keeps its state in a small record inside its
// view element. Loading finds the base view and the clock among the children and then sets the
// first page. Pointer events are first tested for a swipe from the clock's edges, and what is no
// swipe goes on to the base view, which does the paging. Handlers work on a copy of the record, so
// a change lasts only once it is written back. During a reorder, page requests from outside are
// dropped and the reorder notices move the base view directly.
constexpr uint32_t kNone = 0x80000000u;
constexpr int16_t kContainerDataSize = 20;
// The swipe bands of the clock: up from the bottom, down from the top between the margins.
constexpr int32_t kUpBandTop = 240;
constexpr int32_t kDownBandLeft = 45;
constexpr int32_t kDownBandRight = 255;
constexpr int32_t kDownBandBottom = 30;
constexpr int32_t kSlop = 20;
constexpr int32_t kUpDistance = 61;
constexpr int32_t kDownDistance = 31;

// The first three bits belong to swipe recognition; the last three record a held event grab, a
// running reorder and that the first page was set.
enum : int32_t {
    kFlagPointer = 1 << 0,
    kFlagUpCandidate = 1 << 1,
    kFlagDownCandidate = 1 << 2,
    kFlagGrab = 1 << 12,
    kFlagReorder = 1 << 13,
    kFlagInitialPage = 1 << 14,
};

// Copied byte for byte to and from the element's data block, so its size must match the data size
// given to the element: five 4-byte fields, 20 bytes.
struct ContainerData {
    int32_t flags;
    int32_t down_x, down_y;
    uint32_t view;
    uint32_t clock;
};
static_assert(sizeof(ContainerData) == kContainerDataSize, "the container's record");

// Gives the caller a copy, not the record itself. It fails for an element that is no container or
// whose data block has another size, since reading it would mix in foreign bytes.
bool prv_get(svgml *view, int32_t element, ContainerData *out) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || !ev_is_container(view, element)) {
        widget_fail(kGravuInvalid);
        return false;
    }
    int16_t size = svgml_i16(rec, kPosDataSize);
    if (size != kContainerDataSize) {
        log_printf("ERROR: Switcher: element has data size %d, structure requires %d", size,
                   kContainerDataSize);
        widget_fail(kGravuInvalid);
        return false;
    }
    memcpy(out, rec + kPosDataBlock, sizeof *out);
    // Flags still at the unset value mean that the block was never used. It is then zeroed and
    // both children are marked as not found, before anyone reads them.
    if ((uint32_t)out->flags == kNone) {
        memset(out, 0, sizeof *out);
        out->view = out->clock = kNone;
        memcpy(rec + kPosDataBlock, out, sizeof *out);
    }
    return true;
}

void prv_put(svgml *view, int32_t element, const ContainerData &d) {
    uint8_t *rec = ev_record(view, element);
    if (rec) memcpy(rec + kPosDataBlock, &d, sizeof d);
}

// Takes the events during a grab and does nothing with them.
int prv_grab_none(svgml *, int32_t, void *, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

// The page goes to the base view that scrolls: mode 3 at once, 0 animated.
int prv_show_page(svgml *view, int32_t element, const ContainerData &d, int32_t page,
                  intptr_t mode) {
    if (d.view == kNone) return kGravuInvalid;
    return send_event(view, element, (int32_t)d.view, gravuGetTime(view), kEvSetValue,
                      (intptr_t)kEvUnset, mode, page);
}

// The pointer on the container itself: the swipes from the clock's bottom and top edges.
bool prv_pointer(svgml *view, int32_t element, ContainerData *d, int32_t code, int32_t x,
                 int32_t y) {
    if (d->flags & kFlagPointer) return false;
    d->flags |= kFlagPointer;
    bool up = false, down = false;
    // A press decides whether a swipe is possible at all: the clock must stand at x 0 and the base
    // view must be idle, so a press during paging never counts.
    if (code == kEvMouseDown) {
        d->down_x = x;
        d->down_y = y;
        d->flags &= ~(kFlagUpCandidate | kFlagDownCandidate);
        int32_t clock_x = 0;
        Switcher_GetClockGeometry(view, element, &clock_x, nullptr, nullptr, nullptr);
        if (clock_x == 0 && gravuIsBaseviewIdle(view, (int32_t)d->view) != 0) {
            // With the limits above, a press at y 250 may become a swipe up, and one at x 100, y
            // 20 a swipe down. At x 20, y 20 it is neither.
            if (y >= kUpBandTop && y <= kWmScreenSize)
                d->flags |= kFlagUpCandidate;
            else if (x >= kDownBandLeft && x <= kDownBandRight && y <= kDownBandBottom)
                d->flags |= kFlagDownCandidate;
        }
    } else if (d->flags & (kFlagUpCandidate | kFlagDownCandidate)) {
        int32_t dx = x - d->down_x, dy = y - d->down_y;
        int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        // Up to 20 pixels on both axes decide nothing. A press at y 280 moved straight to y 219
        // gives dy -61, a swipe up; at y 230 it stays a candidate. A move of 25 across and 10 up
        // is mainly sideways and ends the attempt.
        if (ay > kSlop || ax > kSlop) {
            if (ay >= ax) {
                up = (d->flags & kFlagUpCandidate) && dy <= -kUpDistance;
                down = (d->flags & kFlagDownCandidate) && dy >= kDownDistance;
            }
            if (ay < ax || up || down) d->flags &= ~(kFlagUpCandidate | kFlagDownCandidate);
        }
        if (code == kEvMouseUp) d->flags &= ~(kFlagUpCandidate | kFlagDownCandidate);
    }
    // Only the swipe up launches something here, from the point at the bottom edge. The swipe down
    // is just reported to the caller through the result.
    if (up) {
        uint32_t app = Switcher_BuiltinLocalId(kBuiltinSwipeUpApp);
        AppCommon *context = Switcher_GetContext();
        if (app != kSwitcherAppNone && context)
            Switcher_StartAppLaunch(nullptr, context, app, 150, 299);
    }
    // A recognised swipe cancels the press and the long press, so that the same touch does not
    // also act as a click.
    if (up || down) {
        cancel_pointer_press(view);
        cancel_longpress(view->instance);
    }
    d->flags &= ~kFlagPointer;
    return up || down;
}

GRAVU_WIDGET(prv_container_event) {
    ContainerData d;
    if (!prv_get(view, element, &d)) return kGravuInvalid;
    // First load step: the children are looked up once and kept. A missing clock fails the load,
    // while a missing base view is only noted and makes later page requests fail.
    if (code == kEvLoad && a3 == 1) {
        if (ev_value(view, element) == (int32_t)kNone) ev_set_value(view, element, 0);
        int32_t base = gravuFindElement(view, element, 0, "view");
        int32_t clock = gravuFindElement(view, element, 0, "clock");
        d.view = base ? (uint32_t)base : kNone;
        d.clock = clock ? (uint32_t)clock : kNone;
        prv_put(view, element, d);
        if (!clock) return widget_fail(kGravuInvalid);
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    }
    // Second load step: the page from the element's value is shown at once. The flag keeps a
    // repeated load from moving the page back.
    if (code == kEvLoad && a3 == 2 && !(d.flags & kFlagInitialPage)) {
        if (!(d.flags & kFlagGrab)) prv_show_page(view, element, d, ev_value(view, element), 3);
        d.flags |= kFlagInitialPage;
        prv_put(view, element, d);
    }
    // Events that come from the container's own children go up to the parent and are not taken as
    // touches on the container.
    if (source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    switch (code) {
    case kEvMouseMove:
    case kEvMouseDown:
    case kEvMouseUp:
    case kEvMouseOver:
    case kEvMouseOut:
    case kEvClick:
    case kEvLongPress:
    case kEvContextMenu: {
        bool swiped = prv_pointer(view, element, &d, code, (int32_t)a1, (int32_t)a2);
        prv_put(view, element, d);
        // What is no swipe pages between the clock and the grid: the base view gets it.
        if (!swiped && d.view != kNone)
            send_event(view, kEvSystem, (int32_t)d.view, time, code, a1, a2, a3);
        return kGravuOk;
    }
    // The flag pairs each push with one pop: a repeated request does not stack a second grab, and
    // a release without a grab does nothing.
    case kEvSetState:
        if (a3 == kEvCustom && !(d.flags & kFlagGrab)) {
            push_event_grab(view, element, nullptr, prv_grab_none);
            d.flags |= kFlagGrab;
        } else if (a3 == kEvEnable && (d.flags & kFlagGrab)) {
            pop_event_grab(view, element);
            d.flags &= ~kFlagGrab;
        }
        prv_put(view, element, d);
        break;
    case kEvSetValue:
        // During a grab or a reorder the request is answered as done but dropped, so the page
        // stays where it is.
        if (!(d.flags & (kFlagGrab | kFlagReorder))) {
            if (d.view == kNone) return widget_fail(kGravuInvalid);
            return send_event(view, source, (int32_t)d.view, time, kEvSetValue, a1, a2, a3);
        }
        return kGravuOk;
    case kEvGetValue:
        // The page is the base view's value; the container's own value only served for the first
        // page. The caller must supply a place for the result.
        if (!a3 || d.view == kNone ||
            send_event(view, source, (int32_t)d.view, time, kEvGetValue, a1, a2, a3) != 0)
            return widget_fail(kGravuInvalid);
        return kGravuOk;
    default:
        break;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(prv_skeleton_event) {
    if (!ev_is_container(view, element) || !ev_has_type(view, element))
        return widget_fail(kGravuInvalid);
    // The parent receives the id of the element whose animation ended in place of the first
    // argument, as the event comes from inside the tile.
    if (code == kEvAnimationEnd && source_inside(view, source, element))
        post_event(view, source, widget_parent_or_app(view, element), time, code,
                   (intptr_t)ev_id(view, source), a2, a3);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

} // namespace

int SwitcherWidget_Register(GravuInstance *instance) {
    return register_widget_type(instance, "switcher", prv_container_event) == 0 ? 0 : kGravuInvalid;
}

int SkeletonTile_Register(GravuInstance *instance) {
    return register_widget_type(instance, "skeleton-tile", prv_skeleton_event) == 0 ? 0
                                                                                    : kGravuInvalid;
}

// Gives the clock's box, resolved against the container's size: x and width against its width, y
// and height against its height. Any output may be null, and on failure none is written.
int Switcher_GetClockGeometry(svgml *view, int32_t switcher, int32_t *x, int32_t *y, int32_t *width,
                              int32_t *height) {
    OV_ASSERT_FATAL(view != nullptr);
    ContainerData d;
    if (!prv_get(view, switcher, &d)) return kGravuInvalid;
    if (d.clock == kNone) return widget_fail(kGravuInvalid);
    int32_t w = 0, h = 0;
    get_element_size(view, switcher, &w, &h);
    const uint8_t *rec = ev_record(view, (int32_t)d.clock);
    if (!rec) return widget_fail(kGravuInvalid);
    if (x) *x = sw_resolve(svgml_i32(rec, kPosBoxX), w);
    if (y) *y = sw_resolve(svgml_i32(rec, kPosBoxY), h);
    if (width) *width = sw_resolve(svgml_i32(rec, kPosBoxWidth), w);
    if (height) *height = sw_resolve(svgml_i32(rec, kPosBoxHeight), h);
    return 0;
}

// The switcher container's side of a reorder: the grid page follows the drag.
int Switcher_ReorderNotice(svgml *view, int32_t source, int32_t code, intptr_t a3) {
    ContainerData d;
    if (!prv_get(view, source, &d)) return kGravuInvalid;
    // A page of -1 means that the notice moves nothing.
    int32_t page = -1;
    if (code == kEvEnable) {
        d.flags |= kFlagReorder;
        int32_t shown = 0;
        if (d.view != kNone) gravuGetWidgetValue(view, (int32_t)d.view, &shown);
        // A reorder that starts on the clock goes to the first grid page; one that starts on a
        // grid page stays there.
        if (shown == 0) page = 1;
    } else if (code == kEvSetValue) {
        if (a3 < 0) return widget_fail(kGravuInvalid);
        // The notice counts grid pages from 0, but the clock takes page 0 of the base view, so
        // grid page 2 is page 3 here.
        page = (int32_t)a3 + 1;
    } else if (code == kEvDisable) {
        d.flags &= ~kFlagReorder;
    }
    // Written back before the page moves, so that events caused by the move already find the new
    // reorder flag.
    prv_put(view, source, d);
    if (page >= 0 && !(d.flags & kFlagGrab))
        return prv_show_page(view, source, d, page, 0) == 0 ? 0 : kGravuInvalid;
    return 0;
}
