// The fireworks celebration: twelve bursts on a schedule, each a rising trail, a flash, a glow,
// rays, sparkle dots and rings, built as 2-D engine commands once per window paint; the show
// ends the popup after eight seconds.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/ov_wm.h"
#include "gui/ovutil_gfx.h"
#include "host/sim/ov_gfx_accel.h"
#include "popups/popup_goals_private.h"
#include "popups/popup_system_common_private.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kBursts = 12;
constexpr uint32_t kPoints = 24;
constexpr int64_t kTickMs = 15;
constexpr uint32_t kQueueEntries = 256;
constexpr uint32_t kQueueKind = 2;
// The last track to finish is the fade, at 1100 + 667 = 1767 ms, so at this age a burst is all but
// invisible and can be dropped without a visible jump. Raise it if a track is made to end later.
constexpr uint32_t kBurstLifeMs = 1766;
// prv_frame subtracts 3333 from the unsigned time, so the first value must stay above 3333 or the
// sparkle radius wraps to a huge number.
constexpr uint32_t kSparkleFrom = 3334, kSparkleTo = 4532;
constexpr float kSparkleStart = 5.0f;

struct sOvFireworkBurst {
    // Holds the scheduled time until started is set, then the time of the frame that first drew
    // the burst. Both are ms since the show began, and prv_next_wake relies on the two meanings.
    uint32_t start;
    uint8_t started;
    float rise, scale, fade, glowAlpha;
    uint32_t glowColour;
    float rayInner, rayOuter;
    uint32_t rayColour;
    float dotAlpha[4];
    uint32_t dotColour;
    float dotRadius, dotSpacing, flashSize, flashAlpha;
    uint32_t flashColour;
    float ring1Radius, ring2Radius, trailLength;
    uint32_t trailColour;
};

// dx and dy are offsets from the window's centre. Colour 0 tints the glow and the dots at first, 1
// the flash and the young rays, 2 and 3 the rays as they age, and 4 the dots once they have
// turned.
struct sBurstRow {
    uint32_t start;
    float scale;
    float dx, dy;
    uint32_t colours[5];
};

constexpr uint32_t kWhite5[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
const sBurstRow kBurstTable[kBursts] = {
    {0, 1.0f, 0, 0, {0x1420FFFF, 0xE5FF26FF, 0x54D828FF, 0x00FF87FF, 0xC390F0FF}},
    {667, 0.67f, 95, -44, {0xFF144FFF, 0x26FFECFF, 0x287DD8FF, 0x5500FFFF, 0xF0B090FF}},
    {1033, 1.07f, -95, 56, {0x52FF14FF, 0xE926FFFF, 0xD82880FF, 0xFF5100FF, 0x90F0AEFF}},
    {1800, 1.0f, 32, -59, {0x9DFF14FF, 0xA526FFFF, 0xD828B8FF, 0xFF0000FF, 0x90F090FF}},
    {2033, 0.45f, 103, 49, {0xFF14DBFF, 0x26FF6BFF, 0x28D8C8FF, 0x0044FFFF, 0xF090A9FF}},
    {2167, 0.74f, -62, 71, {0x14FFCFFF, 0xFF262DFF, 0x888D28FF, 0x9CFF00FF, 0x90CBF0FF}},
    {2333, 0.37f, -110, -41, {0x1420FFFF, 0xE5FF26FF, 0x54D828FF, 0x00FF87FF, 0xC390F0FF}},
    {2367, 0.74f, 112, -63, {0xFF141CFF, 0x26E1FFFF, 0x1857D8FF, 0x8B00FFFF, 0xF0C490FF}},
    {2567, 1.0f, 0, 0, {kWhite5[0], kWhite5[1], kWhite5[2], kWhite5[3], kWhite5[4]}},
    {5267, 0.31f, -91, 89, {0x4F14FFFF, 0xA3FF26FF, 0x28D82BFF, 0x00FFD4FF, 0xE090F0FF}},
    {5400, 0.54f, -13, 41, {0x4F14FFFF, 0xA3FF26FF, 0x28D82BFF, 0x00FFD4FF, 0xE090F0FF}},
    {5433, 0.42f, 90, 94, {0x4F14FFFF, 0xA3FF26FF, 0x28D82BFF, 0x00FFD4FF, 0xE090F0FF}},
};

enum eField : uint8_t {
    kRise,
    kTrailLength,
    kFlashAlpha,
    kFlashSize,
    kRayOuter,
    kRayInner,
    kDotSpacing,
    kGlowAlpha,
    kDotRadius,
    kDot0,
    kDot1,
    kDot2,
    kDot3,
    kRing2,
    kRing1,
    kFade,
};
enum : uint32_t { kLinear = 0, kEaseOut = 1, kEaseInOut = 2 };

// One change of one burst field: from `from` to `from + delta`, with start and duration in ms of
// the burst's own age, not of the show.
struct sTrack {
    eField field;
    float start, duration, from, delta;
    uint32_t easing;
};
// Tracks run in table order and a finished track keeps writing its end value, so rows for the same
// field must stay sorted by start. At age 400 the first kRise row writes -30, then the second
// overwrites it with about -22.5. A later row should begin at the value where the earlier one
// ends, or the field jumps. Before its first track starts, a field keeps the value from prv_init.
const sTrack kTracks[] = {
    {kRise, 0, 333, 136, -166, kEaseOut},
    {kTrailLength, 200, 333, 58, -58, kLinear},
    {kRise, 333, 267, -30, 30, kLinear},
    {kFlashAlpha, 600, 333, 1, -1, kLinear},
    {kFlashSize, 600, 167, 0.4f, 0.6f, kEaseOut},
    {kRayOuter, 600, 333, 0, 80, kEaseInOut},
    {kRayInner, 600, 1000, 0, 31, kEaseOut},
    {kDotSpacing, 600, 1000, 0, 80, kEaseInOut},
    {kGlowAlpha, 600, 233, 0, 0.6f, kLinear},
    {kDotRadius, 600, 0, 3, 0, kLinear},
    {kDot0, 600, 100, 0, 1, kLinear},
    {kDot1, 667, 100, 0, 1, kLinear},
    {kDot2, 733, 100, 0, 1, kLinear},
    {kDot3, 800, 100, 0, 1, kLinear},
    {kGlowAlpha, 833, 633, 0.6f, -0.6f, kLinear},
    {kDotRadius, 933, 333, 3, -3, kLinear},
    {kRing2, 933, 333, 0, 10, kLinear},
    {kRing1, 1100, 333, 0, 8, kEaseOut},
    {kFade, 1100, 667, 1, -1, kLinear},
};

enum eColourField : uint8_t { kTrailColour, kRayColour, kDotColour };
struct sColourTrack {
    eColourField field;
    float start, duration;
    uint8_t from, to;
};
// from and to are indexes into the row's five colours. As with kTracks, the later kRayColour row
// must follow the earlier one, since it overwrites the result from age 933 on.
const sColourTrack kColourTracks[] = {
    {kTrailColour, 0, 533, 0, 1},
    {kRayColour, 600, 333, 1, 2},
    {kDotColour, 600, 333, 0, 4},
    {kRayColour, 933, 667, 2, 3},
};

// One celebration plays at a time: the show's state is the system's.
struct sShow {
    // Low 32 bits of the millisecond clock, read in prv_init. prv_frame takes an unsigned
    // difference from it, which stays right when the counter wraps.
    uint32_t startTick;
    int32_t queue;
    int32_t surface;
    bool running;
    sOvFireworkBurst bursts[kBursts];
    float points[kPoints][2];
    float sparkleRadius;
};
sShow s_show;

// Gives the address of the member a track drives, so that prv_frame can animate every burst from
// one table. A new eField value needs a case here, or its track would write the fade.
float *prv_field(sOvFireworkBurst &b, eField field) {
    switch (field) {
    case kRise:
        return &b.rise;
    case kTrailLength:
        return &b.trailLength;
    case kFlashAlpha:
        return &b.flashAlpha;
    case kFlashSize:
        return &b.flashSize;
    case kRayOuter:
        return &b.rayOuter;
    case kRayInner:
        return &b.rayInner;
    case kDotSpacing:
        return &b.dotSpacing;
    case kGlowAlpha:
        return &b.glowAlpha;
    case kDotRadius:
        return &b.dotRadius;
    case kDot0:
        return &b.dotAlpha[0];
    case kDot1:
        return &b.dotAlpha[1];
    case kDot2:
        return &b.dotAlpha[2];
    case kDot3:
        return &b.dotAlpha[3];
    case kRing2:
        return &b.ring2Radius;
    case kRing1:
        return &b.ring1Radius;
    case kFade:
        return &b.fade;
    }
    return &b.fade;
}

uint32_t *prv_colour_field(sOvFireworkBurst &b, eColourField field) {
    switch (field) {
    case kTrailColour:
        return &b.trailColour;
    case kRayColour:
        return &b.rayColour;
    case kDotColour:
        return &b.dotColour;
    }
    return &b.dotColour;
}

// Colours keep alpha in the low byte, so just the upper three bytes are mixed and the result is
// opaque; prv_alpha sets the real alpha at draw time. p must lie in 0 to 1, or a channel could
// spill into its neighbour. White to black at 0.5 gives 0x7F7F7FFF.
uint32_t prv_blend(uint32_t a, uint32_t b, float p) {
    uint32_t out = 0xFF;
    for (int shift = 8; shift <= 24; shift += 8) {
        float x = (float)((a >> shift) & 0xFF), y = (float)((b >> shift) & 0xFF);
        out |= (uint32_t)(x + (y - x) * p) << shift;
    }
    return out;
}

// Replaces the low byte with the scaled alpha, so 0.5 becomes 127. Without the clamp, a value
// above 1 would run into the colour bytes and a negative one has no defined conversion to
// unsigned.
uint32_t prv_alpha(uint32_t colour, float alpha) {
    if (alpha < 0) alpha = 0;
    if (alpha > 1) alpha = 1;
    return (colour & 0xFFFFFF00u) | (uint32_t)(alpha * 255.0f);
}

// The mask leaves 0 to 1023, so the result covers 0 to 1 with both ends included.
float prv_random_unit() {
    return (float)(rand() & 0x3FF) / 1023.0f;
}

void prv_init(sOvGoalsCelebrationData *data, int64_t time) {
    data->startMs = (uint64_t)time;
    data->elapsedMs = 0;
    data->runState = 1;
    s_show.startTick = (uint32_t)Ov_Vos_TimeGetMs();
    // Must come before the points are drawn below, so that their layout varies with the start
    // time.
    srand(s_show.startTick);
    for (uint32_t i = 0; i < kBursts; i++) {
        const sBurstRow &row = kBurstTable[i];
        sOvFireworkBurst &b = s_show.bursts[i];
        // Clears what an earlier show left behind, above all the started flag, which would
        // otherwise keep the burst from being scheduled again.
        b = {};
        b.start = row.start;
        b.scale = row.scale;
        b.fade = 1.0f;
        b.glowColour = row.colours[0];
        b.rayColour = row.colours[1];
        b.dotColour = row.colours[0];
        b.flashSize = 0.4f;
        b.flashAlpha = 1.0f;
        b.flashColour = row.colours[1];
        b.trailLength = 58;
        b.trailColour = row.colours[0];
    }
    // Each point is a fixed offset from -1 to 1 on both axes. prv_frame multiplies it by a growing
    // radius, so the points drift straight outwards and keep their directions for the whole show.
    for (uint32_t i = 0; i < kPoints; i++) {
        s_show.points[i][0] = prv_random_unit() * 2 - 1;
        s_show.points[i][1] = prv_random_unit() * 2 - 1;
    }
    s_show.sparkleRadius = kSparkleStart;
    static const uint8_t kPattern[8] = {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00};
    uint8_t pattern[32];
    for (int i = 0; i < 4; i++) memcpy(pattern + 8 * i, kPattern, sizeof kPattern);
    s_show.surface = Ov_GfxAccel_SurfaceCreate(pattern, 1, 32, 1, 32, 1, 8);
}

// Zeroing the handles makes a second call harmless to them: the timer may end the show first and
// an unload signal may follow. Clearing running keeps later paints from using the deleted queue.
void prv_stop() {
    if (s_show.queue > 0) Ov_GfxAccel_CmdQueueDelete(s_show.queue);
    if (s_show.surface > 0) Ov_GfxAccel_SurfaceDelete(s_show.surface);
    s_show.queue = 0;
    s_show.surface = 0;
    s_show.running = false;
}

// Skips empty circles, which also keeps a negative radius away from the unsigned conversion.
// Fractions are cut off, so 2.7 is drawn as 2.
void prv_circle(float radius, uint32_t colour, float x, float y, uint32_t flags) {
    if (radius <= 0) return;
    Ov_GFX_FillCircle(s_show.queue, (uint32_t)radius, nullptr, colour, nullptr, flags, x, y, 0, 0,
                      nullptr, nullptr, 0, nullptr, nullptr);
}

void prv_draw_burst(sOvFireworkBurst &b, float cx, float cy) {
    // Flash: a pentagon of three triangles sharing its top corner.
    if (b.flashAlpha > 0) {
        float s = b.flashSize * b.scale;
        uint32_t colour = prv_alpha(b.flashColour, b.flashAlpha);
        float top[2] = {cx, cy - 18 * s};
        const float corners[4][2] = {{cx - 19 * s, cy - 6 * s},
                                     {cx - 13 * s, cy + 18 * s},
                                     {cx + 13 * s, cy + 18 * s},
                                     {cx + 19 * s, cy - 6 * s}};
        // Fans out from the top corner over neighbouring pairs 0-1, 1-2 and 2-3. Four corners give
        // three triangles, so the index i + 1 stays inside the array.
        for (int i = 0; i < 3; i++) {
            OvGfxTriangle t = {
                top[0], top[1], corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1],
                7};
            Ov_GFX_TriangleCommand(s_show.queue, colour, colour, &t, nullptr, 1);
        }
    }
    // The glow shares the rays' outer radius and so spreads with them, while its own alpha has
    // gone by age 1466, before the fade ends.
    if (b.fade > 0)
        prv_circle(b.rayOuter * b.scale, prv_alpha(b.glowColour, b.fade * b.glowAlpha), cx, cy, 40);
    // Both ends are 0 until age 600, so no rays appear during the rise. The test uses unscaled
    // lengths.
    if (b.rayOuter - b.rayInner > 0.75f) {
        for (int i = 0; i < 16; i++) {
            float a = (float)i * 22.5f * (float)M_PI / 180.0f;
            float vx = sinf(a), vy = cosf(a);
            float inner = b.rayInner * b.scale, outer = b.rayOuter * b.scale;
            Ov_GFX_LineCommand(s_show.queue, prv_alpha(b.rayColour, b.fade), 0, nullptr, nullptr, 0,
                               cx + inner * vx, cy + inner * vy, cx + outer * vx, cy + outer * vy,
                               0, 0, 1.5f * b.scale, 1, 1, nullptr, nullptr, nullptr);
        }
    }
    // The radius is 0 before age 600 and again from 1266, which bounds the dots' life.
    if (b.dotRadius > 0) {
        for (int i = 0; i < 8; i++) {
            // Eight spokes 45 degrees apart, turned by 9 degrees so that they do not line up with
            // the rays, which stand at multiples of 22.5.
            float a = (9.0f + 45.0f * (float)i) * (float)M_PI / 180.0f;
            float ux = sinf(a), uy = cosf(a);
            for (int k = 0; k < 4; k++) {
                if (b.dotAlpha[k] <= 0) continue;
                // At the full spacing of 80 the four dots of a spoke sit at 31, 111, 191 and 271,
                // times the scale.
                float d = ((float)k * b.dotSpacing + 31) * b.scale;
                prv_circle(b.dotRadius * b.scale, prv_alpha(b.dotColour, b.dotAlpha[k] * b.fade),
                           cx + d * ux, cy + d * uy, 40);
            }
        }
    }
    // hole is the width of the rim, not the size of the opening. A white disc is drawn and then an
    // opaque black one smaller by hole: at radius 8 with hole 3, the black disc has radius 5.
    // Until the radius passes hole, the ring is a plain disc.
    struct sRing {
        float radius, distance, hole;
        uint32_t outer_mode;
    };
    const sRing rings[2] = {{b.ring1Radius, 38, 3, 0}, {b.ring2Radius, 94, 3.5f, 4}};
    for (const sRing &ring : rings) {
        if (ring.radius <= 0) continue;
        for (int i = 0; i < 8; i++) {
            float a = (float)i * 45.0f * (float)M_PI / 180.0f;
            float x = cx + ring.distance * b.scale * sinf(a);
            float y = cy + ring.distance * b.scale * cosf(a);
            prv_circle(ring.radius * b.scale, prv_alpha(0xFFFFFF00, b.fade), x, y, 640);
            if (ring.radius > ring.hole)
                prv_circle((ring.radius - ring.hole) * b.scale, 0x000000FF, x, y, 640);
        }
    }
}

// How long the show may sleep from its time now (ms since it started): a tick while a burst is
// drawn or about to start, else until the next burst starts or the show ends. Every wake-up
// draws the window again, and with no burst in the sky there is nothing new to draw.
int64_t prv_next_wake(uint32_t now) {
    // The extra millisecond takes the wake-up past the limit, because the timer event still counts
    // a time equal to the length as running.
    int64_t wait = (int64_t)kFireworksLengthMs + 1 - now;
    for (const sOvFireworkBurst &b : s_show.bursts) {
        if (b.started) {
            // The frame that started it may have read the clock a moment after this tick.
            if ((int32_t)(now - b.start) <= (int32_t)kBurstLifeMs) return kTickMs;
            continue;
        }
        // A burst starts at the first frame after its start.
        int64_t until = (int64_t)b.start + 1 - now;
        // Also catches a burst whose start has passed but which no frame has picked up yet, where
        // until is zero or negative.
        if (until <= kTickMs) return kTickMs;
        // With the earlier bursts over at 4400 ms, the one due at 5267 gives 5268 - 4400 = 868 ms
        // of sleep.
        if (until < wait) wait = until;
    }
    return wait < 1 ? 1 : wait;
}

void prv_frame(PopupContext *context) {
    int32_t window = Ovgui_Popupmgr_GetHostWindow(context);
    WM_Rect rect = {};
    Ov_WM_GetWindowRect(window, &rect);
    float w = rect.w, h = rect.h;
    uint32_t now = (uint32_t)Ov_Vos_TimeGetMs() - s_show.startTick;
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < kBursts; i++) {
        sOvFireworkBurst &b = s_show.bursts[i];
        if (!b.started && b.start < now) {
            b.started = 1;
            // Rebasing to the frame's time lets a late burst play from its beginning. If the frame
            // for the burst due at 667 comes at 700, its age is 0 there, not 33.
            b.start = now;
        }
        // The age test must follow the rebasing above, since start is a usable origin just for
        // started bursts.
        if (!b.started || now - b.start > kBurstLifeMs) continue;
        float t = (float)(now - b.start);
        const sBurstRow &row = kBurstTable[i];
        for (const sColourTrack &track : kColourTracks) {
            // Skipping tracks that have not begun leaves the earlier colour in place.
            if (track.start > t) continue;
            float p = track.duration > 0 ? (t - track.start) / track.duration : 1;
            if (p > 1) p = 1;
            *prv_colour_field(b, track.field) =
                prv_blend(row.colours[track.from], row.colours[track.to], p);
        }
        for (const sTrack &track : kTracks) {
            if (track.start > t) continue;
            *prv_field(b, track.field) = Fireworks_Ease(track.easing, track.from, track.delta, t,
                                                        track.start, track.duration);
        }
        // rise is added to y, so the burst comes up from 136 below its place, overshoots to 30
        // above it at age 333 and settles at 600.
        float cx = w * 0.5f + row.dx, cy = row.dy + b.rise + h * 0.5f;
        prv_draw_burst(b, cx, cy);
        drawn++;
        if (now >= kSparkleFrom && now <= kSparkleTo) {
            // Grows from about 5.3 at 3334 ms; at 3933 ms it is 600 / 1200 * 345 + 5 = 177.5. The
            // dot sizes are drawn at random on each pass, so the points flicker as they spread.
            float radius = (float)(now - 3333) / 1200.0f * 345.0f + kSparkleStart;
            for (uint32_t p = 0; p < kPoints; p++)
                prv_circle(prv_random_unit() * 8, 0xFFFFFFFF,
                           (float)rect.x + w / 2 + radius * s_show.points[p][0],
                           (float)rect.y + h / 2 + radius * s_show.points[p][1], 40);
        }
    }
    Ovpub_WM_Execute(window, s_show.queue);
    // Reset comes after the execute, so that the next paint starts from an empty queue and does
    // not repeat this frame's commands.
    Ov_GfxAccel_CmdQueueReset(s_show.queue);
    // The next frame moves the bursts on; a sky left empty stays as it is until the timer wakes
    // the show for the next burst.
    if (drawn) Ov_WM_InvalidateWindow(window, nullptr, 0);
}

} // namespace

// Returns exactly the end value once the time is up. A zero duration also ends here, which avoids
// the division and makes a track such as kDotRadius at 600 an instant step.
float Fireworks_Ease(uint32_t easing, float from, float delta, float t, float s, float d) {
    if (d <= 0 || t >= s + d) return from + delta;
    float p = (t - s) / d;
    if (p < 0) p = 0;
    switch (easing) {
    case kEaseOut:
        // Fast at first, then slow: halfway through, 1 - 0.5^4 = 0.9375 of the change is done, so
        // rayInner is already about 29 of 31.
        return from + (1 - powf(1 - p, 4)) * delta;
    case kEaseInOut:
        // The two halves meet at 0.5 when p is 0.5. A quarter of the way in, just 8 * 0.25^4 =
        // 0.03125 is done, which is 2.5 of rayOuter's 80.
        return from + delta * (p < 0.5f ? 8 * powf(p, 4) : 1 - 8 * powf(p - 1, 4));
    default:
        return from + p * delta;
    }
}

// Activation creates the queue and state and sets the first timer; each timer event sets the next
// one until the length is passed; paints do the drawing. The timer measures time from the event's
// clock and the paints from startTick, so the two can differ slightly.
void Fireworks_HandleEvent(svgml *view, PopupContext *context, sOvGoalsCelebrationData *data,
                           int64_t time, int32_t event, intptr_t a1) {
    switch (event) {
    case kEvSignal:
        if (a1 == kPopupSignalUnloadNow || a1 == kPopupSignalUnload ||
            a1 == kPopupSignalReplacedOver) {
            data->runState = kGoalsStopped;
            prv_stop();
        } else if (a1 == kPopupSignalActivated) {
            s_show.queue = Ov_GfxAccel_CmdQueueCreate(kQueueEntries, kQueueKind);
            // Without a queue nothing can be drawn, so the show does not start: running is not set
            // and no timer is armed.
            if (s_show.queue <= 0) {
                POPUP_SYS_REPORT("fireworksHandleSignalEvent", "0");
                s_show.queue = 0;
                return;
            }
            prv_init(data, time);
            s_show.running = true;
            gravuSetTimer(view, kTickMs, 0);
            Ovgui_Popupmgr_SetDismissTimeout(context, 0);
        }
        break;
    case kEvTimer:
        // A timer that was already pending when the show stopped ends here and does not set
        // another.
        if (data->runState == kGoalsStopped) return;
        if ((uint64_t)time - data->startMs <= kFireworksLengthMs) {
            data->elapsedMs = (uint32_t)((uint64_t)time - data->startMs);
            gravuSetTimer(view, prv_next_wake(data->elapsedMs), 0);
        } else {
            data->runState = kGoalsStopped;
            prv_stop();
            Ovgui_Popupmgr_RequestDiscard(context);
        }
        break;
    case kEvPaint:
        // Paints can arrive before activation or after the stop, when there is no queue to draw
        // into.
        if (s_show.running) prv_frame(context);
        break;
    default:
        break;
    }
}
