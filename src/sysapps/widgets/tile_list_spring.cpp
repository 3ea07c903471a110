// The tile list's spring, which carries the content to rest, and the tick that drives it.
#include <cmath>

#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/widgets/gravu_widgets.h"

using namespace tile_list;

namespace {

// Ticks of the spring and of the reorder run every 10 ms.
constexpr int64_t kTickMs = 10;

int32_t prv_round(float value) {
    return (int32_t)lroundf(value);
}

} // namespace

namespace tile_list {

// Zero or less in max_velocity means no limit. Otherwise the sign is kept and the size capped:
// with a limit of 3000, -4000 becomes -3000.
int32_t prv_clamp_velocity(const Work &w, int32_t v) {
    int32_t m = w.d->max_velocity;
    if (m <= 0) return v;
    return v > m ? m : (v < -m ? -m : v);
}

void prv_spring_now(const Work &w, int64_t time, int32_t *x, int32_t *v) {
    int64_t dt = time - (int64_t)w.d->spring_start;
    if (w.d->spring_start == kNoTime || dt < 0) dt = 0;
    TileListWidget_SpringAt(w.d->spring_x, w.d->spring_v, dt, x, v);
}

void prv_arm_tick(Work &w, int64_t now) {
    tOvTileListData *d = w.d;
    // Steps from the previous deadline, not from now, so a late tick causes no drift: deadline 100
    // and now 104 give 110, a delay of 6. When now is already 125, the missed ticks are dropped
    // and the timer fires at once.
    int64_t deadline = (d->deadline == kNoTime ? now : (int64_t)d->deadline) + kTickMs;
    int64_t delay = 0;
    if (deadline <= now)
        deadline = now;
    else
        delay = deadline - now;
    d->deadline = (uint64_t)deadline;
    d->flags |= kTileListTicking;
    set_element_timer(w.view, w.list, delay, 0);
}

int32_t prv_settle_spring(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    int32_t v = 0;
    if (d->flags & kTileListSpring) {
        int32_t x;
        prv_spring_now(w, time, &x, &v);
        // Folding the displacement into scroll keeps the content where it is drawn; the velocity
        // is returned so that a caller can carry the motion on.
        d->scroll += x;
        d->anchor_target += x;
        d->flags &= ~kTileListSpring;
        prv_layout(w, time, 0, nullptr, 0);
    }
    d->spring_start = kNoTime;
    d->spring_x = d->spring_v = 0;
    return v;
}

void prv_settle(Work &w, int64_t time, uint32_t options) {
    tOvTileListData *d = w.d;
    int32_t C = prv_layout(w, time, 0, nullptr, 2);
    int32_t T = d->sep_top, B = d->sep_bottom, H = prv_height(w);
    int32_t N = T + B <= C ? C - (T + B) : C;
    int32_t D = d->scroll;
    // Past either end, the excess moves from scroll into the spring and their sum stays the same.
    // With T = 40 and D = 10, scroll becomes -40 and spring_x gains 50.
    if (D > -T) {
        d->spring_x += D + T;
        d->anchor_target -= D + T;
        d->scroll = -T;
    } else if (N + D < H) {
        // Content shorter than the viewport rests at 0, not at its bottom edge.
        int32_t u = H - N < 0 ? H - N : 0;
        d->spring_x += D - u;
        d->anchor_target += u - D;
        d->scroll = u;
    }
    bool no_requests = options & kTileListOptNoLayout;
    if (d->spring_x == 0 && d->spring_v == 0) {
        prv_layout(w, time, 0, nullptr, no_requests ? 2 : 1);
    } else {
        d->flags |= kTileListSpring;
        d->spring_start = (uint64_t)time;
        prv_arm_tick(w, time);
        prv_layout(w, time, 0, nullptr, no_requests ? 2 : 0);
    }
}

void prv_tick(Work &w, int64_t time) {
    tOvTileListData *d = w.d;
    d->flags &= ~kTileListTicking;
    bool changed = prv_tick_tiles(w, time);
    if (d->flags & kTileListDragging) {
        prv_auto_scroll(w, time);
    } else if (d->flags & kTileListSpring) {
        prv_layout(w, time, 0, nullptr, 0);
        // prv_layout can end the spring, hence the second look at the flag. Clearing the deadline
        // makes the next run count from its own start.
        if (!(d->flags & kTileListSpring) && !changed) {
            d->deadline = kNoTime;
            return;
        }
    } else if (!changed) {
        d->deadline = kNoTime;
        return;
    } else {
        prv_layout(w, time, 0, nullptr, 0);
    }
    prv_arm_tick(w, time);
}

} // namespace tile_list

// A critically damped spring, with velocity in pixels per 1024 ms. From x0 = 100 and v0 = 0, 64 ms
// give f = 100 and e = 0.368, so x = 74 and v = -589.
void TileListWidget_SpringAt(int32_t x0, int32_t v0, int64_t dt, int32_t *out_x, int32_t *out_v) {
    float t = (float)dt;
    float f = ((float)v0 + 16.0f * (float)x0) * t / 1024.0f;
    float e = expf(-16.0f * t / 1024.0f);
    int32_t x = prv_round(((float)x0 + f) * e);
    int32_t v = prv_round(((float)v0 - 16.0f * f) * e);
    float fe = f * e;
    // A remainder below one pixel still has a velocity of several units; zeroing it lets the
    // spring finish.
    if (x == 0 && fe > -1.0f && fe < 1.0f) v = 0;
    *out_x = x;
    *out_v = v;
}
