// 2-D drawing primitives: rectangles, circles and arcs as accelerator triangles and lines, the
// intermediate surface that non-opaque shapes are drawn through, gradients and the matrix
// helpers of image transforms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ovutil_gfx.h"
#include "host/sim/ov_gfx_accel.h"
#include "vos/ov_assert.h"

namespace {

// Breaks rectangles, circles and arcs into triangle or line records and appends them to an
// accelerator queue, one at a time or batched in a buffer the caller lends. A shape that is not
// opaque is first drawn into a queue and surface of its own: setup creates them, the shape's
// points are shifted by the surface's origin, and finish executes that queue and appends one blit
// to the real queue. If setup fails, the shape is drawn directly instead. Negative append results
// mean failure throughout, and a failed shape releases its intermediate surface before returning.
// Gradient colours and fixed-point forms of image matrices are computed here too.
constexpr int32_t kNoRoom = -5;
constexpr int32_t kQueueFull = 1;
// Accepted next to 0 when a surface is deleted, so a surface that no longer exists is not a fatal
// error.
constexpr int32_t kSurfaceGone = -6;
constexpr uint32_t kIntermediateQueueKind = 2;
constexpr uint32_t kSurfaceAlign = 64;
constexpr uint32_t kSurfaceFormat = 6;
// Upper limit of records in one append, however large the caller's buffer is.
constexpr uint32_t kBatchMax = 255;
constexpr float kDegrees = 0.017453333f;
// Matches kDegrees: 360 x 0.017453333 is 6.2832. Both lie slightly above the exact value of two
// pi.
constexpr float kTurn = 6.2832f;
constexpr float kFixedRound = 1.0f / 131072.0f; // 2^-17

struct Point {
    float x, y;
};

bool prv_opaque(uint32_t colour) {
    return (colour & 0xffu) == 0xffu;
}

uint32_t prv_antialias(uint32_t flags) {
    return (flags >> 1) & 1u;
}

Point prv_transform(float x, float y, const OvGfxMatrix *m, float tx, float ty) {
    Ov_GFX_TransformPoint(&x, &y, m, tx, ty);
    return {x, y};
}

// An append with the flush rule: the callback hears of a full queue or a lack of room, and after
// a lack of room that it mended the append is tried once more.
int32_t prv_append(int32_t queue, const void *records, uint32_t count, uint32_t bytes,
                   OvGfxFlushCallback flush, void *user_data) {
    int32_t result = Ov_GfxAccel_CmdQueueAppend(queue, records, count, bytes);
    // Without a callback the first result goes straight back. A full queue (1) is reported to the
    // callback but not tried again; callers go on as after a success, since they stop at negative
    // results alone. A second -5 after the retry is returned as it is.
    if ((result == kQueueFull || result == kNoRoom) && flush) {
        int32_t flushed = flush(user_data);
        if (result == kNoRoom && flushed == 0)
            result = Ov_GfxAccel_CmdQueueAppend(queue, records, count, bytes);
    }
    return result;
}

// A primitive drawn into a surface of its own, then blitted: the intermediate queue, the surface,
// their size, the origin on the destination and the clip inside the surface.
struct Transparent {
    // True from a successful setup until finish or delete; the queue and surface handles may be
    // used or released only while it is set.
    bool active = false;
    int32_t queue = 0;
    int32_t surface = 0;
    int32_t width = 0, height = 0; // the surface is one pixel larger each way
    // Subtracted from a transformed point to get its place inside the surface, and used again as
    // the position of the blit.
    Point origin = {0, 0};
    OvGfxRect clip = {0, 0, 0, 0};
};

// Error path for a shape whose queue and surface both still exist. It must not run once finish has
// deleted the queue, or that queue would be deleted twice.
void prv_delete_transparent(Transparent *t) {
    OV_ASSERT_FATAL(Ov_GfxAccel_CmdQueueDelete(t->queue) == 0);
    int32_t deleted = Ov_GfxAccel_SurfaceDelete(t->surface);
    OV_ASSERT_FATAL(deleted == 0 || deleted == kSurfaceGone);
    t->active = false;
}

// The axis-aligned bounds of a packed rectangle, transformed.
void prv_transformed_bounds(int16_t x, int16_t y, uint16_t width, uint16_t height,
                            const OvGfxMatrix *m, float tx, float ty, Point out[4]) {
    // The sums are done in int before they become float, so a 16-bit position plus a 16-bit size
    // cannot wrap.
    Point c[4] = {prv_transform(x, y, m, tx, ty), prv_transform(x + width, y, m, tx, ty),
                  prv_transform(x + width, y + height, m, tx, ty),
                  prv_transform(x, y + height, m, tx, ty)};
    // Starting from a real corner, not from 0, keeps the origin out of the bounds of a shape that
    // lies away from it.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Point &p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // Clockwise on the screen from the top left, so out[0] and out[2] are the opposite corners
    // from which the size is taken.
    out[0] = {x0, y0};
    out[1] = {x1, y0};
    out[2] = {x1, y1};
    out[3] = {x0, y1};
}

// Starts drawing into an intermediate surface; false (draw directly) when the accelerator has
// no queue or surface for it.
bool prv_setup_transparent(uint32_t capacity, const OvGfxMatrix *m, float width, float height,
                           float x, float y, float tx, float ty, Transparent *t) {
    t->queue = Ov_GfxAccel_CmdQueueCreate(capacity, kIntermediateQueueKind);
    if (t->queue <= 0) {
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "_setupTransparentPrimitive",
                   "0");
        printf("_setupTransparentPrimitive: failed to allocate intermediate cmd q\r\n");
        return false;
    }
    Point b[4];
    // The position is rounded by adding a half and truncating, the size is only truncated: x 10.6
    // becomes 11 and width 20.9 becomes 20.
    prv_transformed_bounds((int16_t)(x + 0.5f), (int16_t)(y + 0.5f), (uint16_t)width,
                           (uint16_t)height, m, tx, ty, b);
    uint32_t min_width = 0, min_height = 0, v1 = 0, v2 = 0;
    Ov_GfxAccel_GetSurfaceLimits(&min_width, &v1, &min_height, &v2);
    // The extra 1 makes up for the truncation of the extent: bounds from 10 to 30.5 give 20 + 1 =
    // 21, and the surface is then created 22 wide. The accelerator's minimum wins when it is
    // larger.
    t->width = std::max((int32_t)(b[2].x - b[0].x) + 1, (int32_t)min_width);
    t->height = std::max((int32_t)(b[2].y - b[0].y) + 1, (int32_t)min_height);
    uint32_t sw = (uint32_t)t->width + 1, sh = (uint32_t)t->height + 1;
    t->surface = Ov_GfxAccel_SurfaceCreate(nullptr, sw, sh, sw, sh, kSurfaceAlign, kSurfaceFormat);
    if (t->surface <= 0) {
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "_setupTransparentPrimitive",
                   "0");
        printf("_setupTransparentPrimitive: failed to allocate intermediate surface\r\n");
        // The caller falls back to direct drawing and never looks at t again, so the queue has to
        // be released here.
        OV_ASSERT_FATAL(Ov_GfxAccel_CmdQueueDelete(t->queue) == 0);
        return false;
    }
    // The surface starts transparent.
    OvGfxRect all = {0, 0, (int16_t)sw, (int16_t)sh};
    // This has to be the first record in the queue, because the shape's own records are drawn over
    // it.
    Ov_GFX_FillRectCommand(t->queue, 0, &all, nullptr, 1);
    t->origin = b[0];
    t->clip = {0, 0, (int16_t)t->width, (int16_t)t->height};
    t->active = true;
    return true;
}

int32_t prv_finish_transparent(Transparent *t, int32_t queue, uint32_t flags,
                               const OvGfxRect *clip) {
    // The shape's records must all be in the intermediate queue by now; a batch still waiting in
    // the caller's buffer would be missing from the surface.
    int32_t executed = Ov_GfxAccel_Execute(t->queue, t->surface, nullptr, nullptr);
    if (executed <= 0) {
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "_finishTransparentPrimitive",
                   "0");
        printf("_finishTransparentPrimitive: failed to render to intermediate surface\r\n");
        prv_delete_transparent(t);
        // An execute result of 0 is a failure here but would read as success to callers, so it is
        // turned into -2.
        return executed == 0 ? -2 : executed;
    }
    // From here on the surface alone is left to release, which is why the rest does not go through
    // prv_delete_transparent.
    OV_ASSERT_FATAL(Ov_GfxAccel_CmdQueueDelete(t->queue) == 0);
    uint8_t blit[kOvGfxBlitSize] = {};
    uint32_t kind = 1, word = (flags & 1u) ? 0 : 1, constant = 5;
    // The caller's clip takes effect at this point: the shape itself was drawn with the surface's
    // clip, which is in the surface's own coordinates.
    OvGfxRect box = clip ? *clip : OvGfxRect{0, 0, 1023, 1023};
    // Position on the destination, then the full surface size including the extra pixel each way.
    int16_t at[4] = {(int16_t)t->origin.x, (int16_t)t->origin.y, (int16_t)(t->width + 1),
                     (int16_t)(t->height + 1)};
    uint32_t surface = (uint32_t)t->surface;
    memcpy(blit, &kind, 4);
    memcpy(blit + 4, &box, sizeof box);
    memcpy(blit + 12, at, sizeof at);
    memcpy(blit + 20, &surface, 4);
    memcpy(blit + 28, &word, 4);
    memcpy(blit + 40, &constant, 4);
    blit[51] = (uint8_t)prv_antialias(flags);
    int32_t result = Ov_GfxAccel_CmdQueueAppend(queue, blit, 1, sizeof blit);
    // Released whether or not the blit could be appended; the caller still gets the append's
    // result.
    int32_t deleted = Ov_GfxAccel_SurfaceDelete(t->surface);
    OV_ASSERT_FATAL(deleted == 0 || deleted == kSurfaceGone);
    t->active = false;
    return result;
}

// The batch of a circle or an arc in the caller's buffer.
struct Batch {
    // Borrowed from the caller for the length of one drawing call and never freed here.
    uint8_t *records;
    // Size of the whole buffer, passed with every append of the batch; count tells how many
    // records in it are filled.
    uint32_t bytes;
    uint32_t record_size;
    // Whole records that fit, at most 255: a buffer of 1000 bytes holds 25 triangles of 40 bytes.
    // Callers reject 0 before drawing.
    uint32_t capacity;
    uint32_t count = 0;
};

// Appends the batch when full (or, with at_end, whatever it holds): the append's result, 0 when
// nothing was due.
int32_t prv_flush_batch(int32_t queue, Batch *batch, bool at_end, OvGfxFlushCallback flush,
                        void *user_data, Transparent *t) {
    if (batch->count == 0 || (!at_end && batch->count < batch->capacity)) return 0;
    int32_t result =
        prv_append(queue, batch->records, batch->count, batch->bytes, flush, user_data);
    // Emptied even after a failure, so a refused batch is not offered a second time.
    batch->count = 0;
    // Tearing down the intermediate surface here lets callers simply return the negative result;
    // releasing it again would hit handles that are already gone.
    if (result < 0 && t->active) prv_delete_transparent(t);
    return result;
}

// Valid only while count is below capacity. Users flush as soon as the batch is full, so a free
// slot exists when the next record is built.
uint8_t *prv_next_record(Batch *batch) {
    return batch->records + (size_t)batch->count * batch->record_size;
}

// Chooses the edges to anti-alias: a horizontal or vertical edge is left unmarked. The comparison
// is exact, so the slightest tilt counts as diagonal.
bool prv_diagonal(Point a, Point b) {
    return a.x != b.x && a.y != b.y;
}

// Strict order by y, then x. Equal points are not upper to each other, so the earlier one keeps
// its place.
bool prv_upper(Point a, Point b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

// Orders a fan slice for the accelerator: the upper of vertices 0 and 1 first, then the upper
// of that and vertex 2, then 1 and 2 swapped when they turn the wrong way; the marked edges move
// with their vertices.
OvGfxTriangle prv_order_slice(Point v0, Point v1, Point v2, uint8_t edges) {
    Point p[3] = {v0, v1, v2};
    int order[3] = {0, 1, 2};
    // After these two steps order[0] is the upper-most of the three vertices, the left one on a
    // tie.
    if (prv_upper(p[order[1]], p[order[0]])) std::swap(order[0], order[1]);
    if (prv_upper(p[order[2]], p[order[0]])) std::swap(order[0], order[2]);
    Point a = p[order[0]], b = p[order[1]], c = p[order[2]];
    // A positive cross product means a, b, c run clockwise on a screen whose y grows downwards.
    // For (0,0), (10,0), (0,10) it is 100, so the last two change places. A product of 0, a flat
    // triangle, is left alone.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0) std::swap(order[1], order[2]);
    // Original edge bits: 0 for 0-1, 1 for 1-2, 2 for 0-2.
    auto marked = [edges](int i, int j) {
        // An edge is the same in both directions, so the pair is sorted before its bit is looked
        // up.
        int lo = std::min(i, j), hi = std::max(i, j);
        int bit = lo == 0 && hi == 1 ? 0 : lo == 1 && hi == 2 ? 1 : 2;
        return (edges >> bit) & 1u;
    };
    // Example: the slice (10,0), centre (0,0), (0,10) with edges 4 marks the rim, edge 0-2. The
    // order becomes 1, 2, 0, the rim is now the edge between the last two vertices, and the result
    // is 2.
    uint8_t out = (uint8_t)(marked(order[0], order[1]) | marked(order[1], order[2]) << 1 |
                            marked(order[0], order[2]) << 2);
    Point q0 = p[order[0]], q1 = p[order[1]], q2 = p[order[2]];
    return OvGfxTriangle{q0.x, q0.y, q1.x, q1.y, q2.x, q2.y, out};
}

// 0 means inside, borders included; otherwise one bit per side that is passed. For the rectangle
// 0, 0, 100, 50 the point (100,50) gives 0 and (120,-5) gives 2 + 4 = 6. Callers test only for
// zero.
uint32_t prv_outcode(Point p, const OvGfxRect &r) {
    uint32_t code = 0;
    if (p.x < r.x) code |= 1;
    if (p.x > r.x + r.width) code |= 2;
    if (p.y < r.y) code |= 4;
    if (p.y > r.y + r.height) code |= 8;
    return code;
}

// The fan's triangle emitter with its batch and its clipping state.
struct Fan {
    int32_t queue;
    Batch *batch;
    uint32_t colour;
    uint32_t antialias;
    const OvGfxRect *clip;
    uint16_t *counter;
    OvGfxFlushCallback flush;
    void *user_data;
    Transparent *t;
    // Result of the latest append; stays 0 until a batch has been sent.
    int32_t result = 0;
    // Once set, further slices are dropped. The intermediate surface may be gone by then, so
    // nothing more may be drawn.
    bool failed = false;

    // Bit 2 of edges is the side a-b opposite the centre, so 4 marks the rim and 0 marks nothing.
    // Vertex order is settled here, and callers may pass the points in either turning direction.
    void emit(Point a, Point centre, Point b, uint8_t edges) {
        if (failed) return;
        OvGfxTriangle tri = prv_order_slice(a, centre, b, edges);
        Ov_GFX_BuildTriangleCommand(prv_next_record(batch), colour, 0, &tri, clip, antialias);
        batch->count++;
        if (batch->count < batch->capacity) return;
        // Read before the flush, which sets the count to 0. The counter grows by whole batches and
        // only when the append did not fail.
        uint32_t n = batch->count;
        result = prv_flush_batch(queue, batch, false, flush, user_data, t);
        if (result < 0)
            failed = true;
        else if (counter)
            *counter = (uint16_t)(*counter + n);
    }
    // Sends the records left in a partly filled batch. It has to run before the intermediate queue
    // is executed.
    int32_t finish() {
        if (failed) return result;
        uint32_t n = batch->count;
        int32_t r = prv_flush_batch(queue, batch, true, flush, user_data, t);
        // With nothing left to send the flush answers 0, so the result of the last full batch is
        // kept instead.
        if (n) result = r;
        if (r < 0) failed = true;
        if (r >= 0 && counter) *counter = (uint16_t)(*counter + n);
        return result;
    }
};

// The rectangle's corners after `from`, in the fan's turning direction, up to `to` (the rim's
// last point outside): triangles through the centre in place of the stretch of the rim outside
// the rectangle.
void prv_walk_corners(Fan *fan, const OvGfxRect &r, Point centre, Point from, Point to,
                      float direction) {
    // Going round from the top left; the order does not matter for the result, as the corners are
    // sorted by angle below.
    Point corners[4] = {{(float)r.x, (float)r.y},
                        {(float)(r.x + r.width), (float)r.y},
                        {(float)(r.x + r.width), (float)(r.y + r.height)},
                        {(float)r.x, (float)(r.y + r.height)}};
    auto turn = [&](Point p) {
        // Angle from `from` round the centre, measured in the fan's direction and brought into one
        // turn. With `from` at angle 0, a corner at -1.57 becomes 4.71 for direction 1 and 1.57
        // for direction -1.
        float a =
            atan2f(p.y - centre.y, p.x - centre.x) - atan2f(from.y - centre.y, from.x - centre.x);
        a *= direction;
        while (a < 0) a += kTurn;
        while (a >= kTurn) a -= kTurn;
        return a;
    };
    float end = turn(to);
    std::pair<float, int> found[4];
    int n = 0;
    for (int i = 0; i < 4; i++) {
        float a = turn(corners[i]);
        // Strictly between the two ends: a corner in line with `from` adds no area, and one beyond
        // `to` belongs to a part of the rim that is still drawn.
        if (a > 0 && a < end) found[n++] = {a, i};
    }
    // Insertion sort by angle, for at most four entries. Out of order, the triangles would overlap
    // and leave gaps.
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && found[j].first < found[j - 1].first; j--)
            std::swap(found[j], found[j - 1]);
    Point previous = from;
    for (int i = 0; i < n; i++) {
        // These sides run along or beyond the clip, not along the circle, so no edge is marked for
        // anti-aliasing.
        fan->emit(previous, centre, corners[found[i].second], 0);
        previous = corners[found[i].second];
    }
    // Closes the stretch from the last corner, or from `from` if none was passed. It is left out
    // when the stretch is a single point and would give an empty triangle.
    if (n > 0 || from.x != to.x || from.y != to.y) fan->emit(previous, centre, to, 0);
}

void prv_gradient_channels(uint32_t c, float out[4]) {
    // Highest byte first: 0x11223344 gives 17, 34, 51, 68, so the alpha is the last entry.
    for (int i = 0; i < 4; i++) out[i] = (float)((c >> (24 - 8 * i)) & 0xffu);
}

uint32_t prv_pack(const float channels[4]) {
    uint32_t c = 0;
    for (int i = 0; i < 4; i++) {
        // Clamping keeps a channel from spilling into its neighbour's byte. The fraction is cut
        // off, so a caller that wants rounding adds a half first.
        float v = std::min(255.0f, std::max(0.0f, channels[i]));
        c |= (uint32_t)v << (24 - 8 * i);
    }
    return c;
}

uint32_t prv_mix(uint32_t a, uint32_t b, float f) {
    float ca[4], cb[4], out[4];
    prv_gradient_channels(a, ca);
    prv_gradient_channels(b, cb);
    // The half turns the truncation in prv_pack into rounding: 10 and 21 mixed at 0.5 give 15.5 +
    // 0.5 = 16.
    for (int i = 0; i < 4; i++) out[i] = ca[i] + (cb[i] - ca[i]) * f + 0.5f;
    return prv_pack(out);
}

float prv_fraction(float v, float lo, float hi) {
    // An empty or reversed range would divide by zero or run backwards; it counts as lying at its
    // start, which selects the first colour.
    if (hi <= lo) return 0;
    return std::min(1.0f, std::max(0.0f, (v - lo) / (hi - lo)));
}

uint32_t prv_paint_colour(const OvGfxPaint *paint, float px, float py) {
    if (paint->kind == kOvGfxPaintSolid) return paint->c0;
    if (paint->kind == kOvGfxPaintGradient4) return Ov_GFX_GradientColour4(paint, px, py);
    // The point is measured along the line from (x0, y0) to (x1, y1) by dot products. For (10,0)
    // to (110,0) dx is 100, start 1000 and end 11000; a point at x 60 gives 6000, halfway.
    int32_t dx = paint->x1 - paint->x0, dy = paint->y1 - paint->y0;
    float s = (float)(paint->x0 * dx + paint->y0 * dy),
          e = (float)(paint->x1 * dx + paint->y1 * dy);
    // Going through uint16_t stops a negative dx from sign-extending into the half that holds dy.
    // Both differences have to fit a signed 16-bit value.
    uint32_t direction = (uint32_t)(uint16_t)dx | (uint32_t)(uint16_t)dy << 16;
    return Ov_GFX_GradientColour2(direction, paint->c0, paint->c1, s, e, px, py);
}

} // namespace

int32_t Ov_GFX_LineCommand(int32_t queue, uint32_t colour, uint32_t second,
                           const OvGfxMatrix *matrix, const OvGfxRect *clip, uint32_t flags,
                           float x0, float y0, float x1, float y1, float tx, float ty, float width,
                           uint32_t start_style, uint32_t end_style, uint16_t *counter,
                           OvGfxFlushCallback flush, void *user_data) {
    // The matrix moves the end points only; the width is stored as passed and does not scale with
    // it.
    Point a = prv_transform(x0, y0, matrix, tx, ty), b = prv_transform(x1, y1, matrix, tx, ty);
    uint8_t record[kOvGfxLineSize];
    Ov_GFX_BuildLineCommand(record, colour, second, clip, width, prv_antialias(flags), a.x, a.y,
                            b.x, b.y, start_style, end_style);
    // Counts the line before the append, so a failed append is counted as well.
    if (counter) (*counter)++;
    return prv_append(queue, record, 1, sizeof record, flush, user_data);
}

void Ov_GFX_ModeFillCommand(int32_t queue, uint32_t mode, uint8_t caller_byte,
                            const uint32_t *params, uint32_t q0, uint32_t q1,
                            const OvGfxRect *target) {
    uint8_t r[kOvGfxModeFillSize] = {};
    uint32_t kind = 2;
    memcpy(r, &kind, 4);
    // Fixed rectangle at the offset where the other records carry their clip; the caller's
    // rectangle goes into the next field.
    OvGfxRect screen = {0, 0, 300, 300};
    memcpy(r + 4, &screen, sizeof screen);
    OvGfxRect none = {0, 0, 1023, 1023};
    memcpy(r + 12, target ? target : &none, sizeof(OvGfxRect));
    memcpy(r + 20, &mode, 4);
    uint32_t p[4] = {};
    // params must hold four words in mode 1 and two in the other modes. Words not copied stay 0,
    // as do all four when params is null.
    if (params) memcpy(p, params, (mode == 1 ? 4 : 2) * sizeof(uint32_t));
    memcpy(r + 24, p, sizeof p);
    memcpy(r + 40, &q0, 4);
    memcpy(r + 44, &q1, 4);
    uint32_t one = 1, constant = 5;
    memcpy(r + 48, &one, 4);
    memcpy(r + 60, &constant, 4);
    r[84] = caller_byte;
    Ov_GfxAccel_CmdQueueAppend(queue, r, 1, sizeof r);
}

int32_t Ov_GFX_FillRect(int32_t queue, float width, float height, const OvGfxMatrix *matrix,
                        uint32_t colour, const OvGfxRect *clip, float x, float y, float tx,
                        float ty, uint32_t flags, uint16_t *counter) {
    // Corners run top left, bottom left, bottom right, top right before the transform. The split
    // into triangles relies on neighbours in this array being neighbours on the rectangle.
    Point c[4] = {prv_transform(x, y, matrix, tx, ty), prv_transform(x, y + height, matrix, tx, ty),
                  prv_transform(x + width, y + height, matrix, tx, ty),
                  prv_transform(x + width, y, matrix, tx, ty)};
    Transparent t;
    int32_t target = queue;
    const OvGfxRect *inner_clip = clip;
    // An opaque colour never creates a surface. When setup fails, the corners, queue and clip stay
    // those of the caller and the rectangle is drawn directly.
    if (!prv_opaque(colour) && prv_setup_transparent(2, matrix, width, height, x, y, tx, ty, &t)) {
        for (Point &p : c) p = {p.x - t.origin.x, p.y - t.origin.y};
        target = t.queue;
        inner_clip = &t.clip;
    }
    int top = 0;
    for (int i = 1; i < 4; i++)
        if (prv_upper(c[i], c[top])) top = i;
    // Turning the array so that the upper-most corner comes first keeps the corners in sequence:
    // p1 and p3 are its neighbours and p2 lies opposite.
    Point p0 = c[top], p1 = c[(top + 1) % 4], p2 = c[(top + 2) % 4], p3 = c[(top + 3) % 4];
    // The side p1-p3 is the cut shared with the second triangle. It stays unmarked, since
    // anti-aliasing an inner edge would show as a seam.
    OvGfxTriangle first = {p0.x,
                           p0.y,
                           p1.x,
                           p1.y,
                           p3.x,
                           p3.y,
                           (uint8_t)(prv_diagonal(p0, p1) | prv_diagonal(p0, p3) << 2)};
    // Starts with the higher of p1 and p3, and the edge bits move with the vertices. An upright
    // 100 by 50 rectangle at 0, 0 has p1 (0,50) and p3 (100,0), so the triangle is (100,0),
    // (0,50), (100,50) with no edge marked.
    OvGfxTriangle second =
        p1.y <= p3.y
            ? OvGfxTriangle{p1.x,
                            p1.y,
                            p2.x,
                            p2.y,
                            p3.x,
                            p3.y,
                            (uint8_t)(prv_diagonal(p1, p2) | prv_diagonal(p2, p3) << 1)}
            : OvGfxTriangle{p3.x,
                            p3.y,
                            p1.x,
                            p1.y,
                            p2.x,
                            p2.y,
                            (uint8_t)(prv_diagonal(p1, p2) << 1 | prv_diagonal(p2, p3) << 2)};
    int32_t result = 0;
    for (const OvGfxTriangle *tri : {&first, &second}) {
        result =
            Ov_GFX_TriangleCommand(target, colour, colour, tri, inner_clip, prv_antialias(flags));
        // Any append failure is reported as -1. If it was the second triangle, the first is
        // already queued and counted.
        if (result < 0) {
            ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "Ov_GFX_FillRect", "0");
            if (t.active) prv_delete_transparent(&t);
            return -1;
        }
        if (counter) (*counter)++;
    }
    // The blit is not added to the counter, which holds triangles.
    return t.active ? prv_finish_transparent(&t, queue, flags, clip) : result;
}

int32_t Ov_GFX_FillCircle(int32_t queue, uint32_t radius, const OvGfxMatrix *matrix,
                          uint32_t colour, const OvGfxRect *clip, uint32_t flags, float cx,
                          float cy, float tx, float ty, uint16_t *counter, void *batch_buffer,
                          uint32_t batch_bytes, OvGfxFlushCallback flush, void *user_data) {
    Batch batch = {(uint8_t *)batch_buffer, batch_bytes, kOvGfxTriangleSize,
                   std::min(batch_bytes / kOvGfxTriangleSize, kBatchMax)};
    // Checked ahead of the single-dot case too, so a buffer is needed even where no batch is used.
    if (!batch_buffer || batch.capacity == 0) return -1;
    float r = (float)radius;
    // Length of the transformed horizontal radius: a matrix that doubles x turns radius 30 into
    // 60. Only the slice count is derived from it when a matrix is given.
    float screen_r = matrix ? hypotf(matrix->m0 * r, matrix->m2 * r) : r;
    if (!matrix && 2 * screen_r <= 512) {
        // One round dot: a line of no length as wide as the circle.
        Point c = prv_transform(cx, cy, nullptr, tx, ty);
        // A colour that is not opaque forces anti-aliasing on. This path needs no intermediate
        // surface, as a single record cannot overlap itself.
        uint32_t aa = prv_antialias(flags) | (prv_opaque(colour) ? 0u : 1u);
        uint8_t record[kOvGfxLineSize];
        Ov_GFX_BuildLineCommand(record, colour, colour, clip, 2 * screen_r, aa, c.x, c.y, c.x, c.y,
                                2, 2);
        int32_t result = prv_append(queue, record, 1, sizeof record, flush, user_data);
        if (result >= 0 && counter) (*counter)++;
        return result;
    }
    // About one slice per pixel of radius between 16 and 64: radius 10 gives 16, radius 40 gives
    // 40, radius 300 gives 64.
    uint32_t slices = screen_r < 17 ? 16 : std::min((uint32_t)screen_r, 64u);
    Transparent t;
    int32_t target = queue;
    const OvGfxRect *inner_clip = clip;
    if (!prv_opaque(colour) &&
        prv_setup_transparent(slices, matrix, 2 * r, 2 * r, cx - r, cy - r, tx, ty, &t)) {
        target = t.queue;
        inner_clip = &t.clip;
    }
    Point shift = t.active ? t.origin : Point{0, 0};
    // Maps a point to the target's coordinates. All fan points go through it, so they agree with
    // the clip box whether that is the caller's or the surface's.
    auto place = [&](float x, float y) {
        Point p = prv_transform(x, y, matrix, tx, ty);
        return Point{p.x - shift.x, p.y - shift.y};
    };
    Fan fan = {target, &batch,    colour, prv_antialias(flags), inner_clip, counter,
               flush,  user_data, &t};
    Point centre = place(cx, cy);
    OvGfxRect box = inner_clip ? *inner_clip : OvGfxRect{0, 0, 1023, 1023};
    // The rim is cut here only if the centre lies in the box: then the triangles from the centre
    // to the box's corners stay inside it. Otherwise whole slices are emitted, with the clip
    // stored in each record.
    bool clipping = prv_outcode(centre, box) == 0;
    // One sine and cosine serve the whole circle; each rim point is the previous one rotated by
    // this step.
    float step = kTurn / (float)slices, cs = cosf(step), sn = sinf(step);
    float ox = r, oy = 0;
    Point first = place(cx + ox, cy + oy), previous = first;
    // The fan's turning direction on the screen (a mirroring matrix reverses it).
    Point second = place(cx + ox * cs - oy * sn, cy + ox * sn + oy * cs);
    float direction = (first.x - centre.x) * (second.y - centre.y) -
                                  (first.y - centre.y) * (second.x - centre.x) >=
                              0
                          ? 1.0f
                          : -1.0f;
    // Stays false when no rim point falls into the box, the case handled after the loop.
    bool any_inside = !clipping || prv_outcode(first, box) == 0;
    // A start outside the box counts as already having left it, so the first return has a point to
    // walk from.
    bool have_left = clipping && prv_outcode(first, box) != 0;
    Point left_at = first;
    for (uint32_t i = 1; i <= slices; i++) {
        float nx = ox * cs - oy * sn, ny = ox * sn + oy * cs;
        ox = nx;
        oy = ny;
        // The last slice ends exactly on the first point, so rounding gathered over the rotations
        // cannot leave a gap.
        Point next = i == slices ? first : place(cx + ox, cy + oy);
        if (!clipping) {
            fan.emit(previous, centre, next, 4);
            previous = next;
            continue;
        }
        bool was_out = prv_outcode(previous, box) != 0, is_out = prv_outcode(next, box) != 0;
        if (!is_out) any_inside = true;
        if (!was_out) {
            // Inside, or the slice in which the rim leaves: drawn as it is.
            fan.emit(previous, centre, next, 4);
            if (is_out) {
                // Remembers the first point outside; the slice leading to it is already drawn, so
                // the walk starts there.
                have_left = true;
                left_at = next;
            }
        } else if (!is_out) {
            // The rim comes back in: the corners passed since left_at are filled up to the last
            // outside point before the returning slice is drawn.
            if (!have_left)
                ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "Ov_GFX_FillCircle",
                           "clipped_edge_point_valid");
            else
                prv_walk_corners(&fan, box, centre, left_at, previous, direction);
            // The slice in which the rim comes back is drawn whole: a chord from the leaving
            // point straight to the first point back inside would cut off the strip along the
            // clip's edge between them.
            fan.emit(previous, centre, next, 4);
            have_left = false;
        } else if (i == slices && have_left && any_inside) {
            // The rim ends outside where it started: the walk closes the circle.
            prv_walk_corners(&fan, box, centre, left_at, next, direction);
        }
        previous = next;
    }
    // The centre is inside and no rim point is, so the box is filled whole with two triangles.
    // Their sides follow the box, hence no marked edges.
    if (clipping && !any_inside) {
        Point a = {(float)box.x, (float)box.y}, b = {(float)(box.x + box.width), (float)box.y},
              c = {(float)(box.x + box.width), (float)(box.y + box.height)},
              d = {(float)box.x, (float)(box.y + box.height)};
        fan.emit(a, b, c, 0);
        fan.emit(a, c, d, 0);
    }
    // Sends the rest of the batch first, as the intermediate surface is rendered from what its
    // queue holds.
    int32_t result = fan.finish();
    // The failing flush has already released the intermediate surface, so finishing it here would
    // use dead handles.
    if (fan.failed) return result;
    return t.active ? prv_finish_transparent(&t, queue, flags, clip) : result;
}

uint32_t Ov_GFX_GradientColour2(uint32_t direction, uint32_t c0, uint32_t c1, float start,
                                float end, float px, float py) {
    float dx = (float)(int16_t)(direction & 0xffffu), dy = (float)(int16_t)(direction >> 16);
    float f = dx * px + dy * py;
    // Points before the start or past the end take the plain end colours. These two tests also
    // catch equal start and end, so no such span reaches the division.
    if (f <= start) return c0;
    if (f >= end) return c1;
    float span = end - start;
    if (span < 0.25f) {
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "_gradient_select_color_2point",
                   "span >= 0.25");
        span = 0.25f;
    }
    float a[4], b[4], out[4];
    prv_gradient_channels(c0, a);
    prv_gradient_channels(c1, b);
    // Weights each colour by the distance to the other end and truncates: channels 0 and 200 at f
    // 6000 between 1000 and 11000 give 1000000.5 / 10000, so 100.
    for (int i = 0; i < 4; i++)
        out[i] = (float)(int)((b[i] * (f - start) + a[i] * (end - f) + 0.5f) / span);
    return prv_pack(out);
}

uint32_t Ov_GFX_GradientColour4(const OvGfxPaint *p, float px, float py) {
    // c0 and c1 are mixed across the y0 edge, c2 and c3 across the y1 edge, then the two results
    // down the height. The edge colours are rounded to 8 bits before that last mix.
    float fx = prv_fraction(px, p->x0, p->x1), fy = prv_fraction(py, p->y0, p->y1);
    // Outside the rectangle the fractions stop at its edges: a point beside it takes that side's
    // colours, one above or below it the colours along that edge.
    uint32_t top = prv_mix(p->c0, p->c1, fx), bottom = prv_mix(p->c2, p->c3, fx);
    return prv_mix(top, bottom, fy);
}

int32_t Ov_GFX_DrawArc(int32_t queue, int16_t x, int16_t y, float width, float height,
                       float thickness, float start_degrees, float tx, float ty,
                       float sweep_degrees, const OvGfxMatrix *matrix, const OvGfxRect *clip,
                       uint32_t flags, OvGfxPaint *paint, uint16_t *counter, void *batch_buffer,
                       uint32_t batch_bytes, OvGfxFlushCallback flush, void *user_data) {
    // Nothing to draw is a success and is answered before the buffer and paint are checked. It
    // also keeps the divisions by width and height below from meeting a zero.
    if (width == 0 || height == 0) return 0;
    Batch batch = {(uint8_t *)batch_buffer, batch_bytes, kOvGfxLineSize,
                   std::min(batch_bytes / kOvGfxLineSize, kBatchMax)};
    if (!batch_buffer || batch.capacity == 0 || !paint) return -1;
    bool opaque = true;
    switch (paint->kind) {
    case kOvGfxPaintSolid:
        opaque = prv_opaque(paint->c0);
        break;
    case kOvGfxPaintGradient2:
        // This changes the caller's paint: with equal end colours it stays solid after the call,
        // and the per-segment gradient work is saved.
        if (paint->c0 == paint->c1) paint->kind = kOvGfxPaintSolid;
        opaque = prv_opaque(paint->c0) && prv_opaque(paint->c1);
        break;
    case kOvGfxPaintGradient4:
        opaque = prv_opaque(paint->c0) && prv_opaque(paint->c1) && prv_opaque(paint->c2) &&
                 prv_opaque(paint->c3);
        break;
    default:
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "Ov_GFX_DrawArc", "0");
        return 0;
    }
    // At most half the shorter side, in whole pixels: a 100 by 60 box with thickness 40 gets 30.
    int32_t t_px = (int32_t)std::min(thickness, std::min(width / 2, height / 2));
    // The lines run along the middle of the stroke, so the radii shrink by half the thickness to
    // keep the stroke in the box: 100 by 60 with thickness 10 gives 45 and 25.
    float rx = (width - (float)t_px) / 2, ry = (height - (float)t_px) / 2;
    float cx = x + width / 2, cy = y + height / 2;
    float start = start_degrees * kDegrees, sweep = sweep_degrees * kDegrees;
    // Roughly one segment per pixel of arc: a box 20 wide over 90 degrees gives 31 / 2 = 15. A box
    // 100 wide gives 78, which is cut to 64.
    int32_t segments = (int32_t)(std::max(width, height) * sweep) / 2;
    segments = std::max(1, std::min(segments, 64));
    // One less than the thickness: 10 is stored as 9 x 16 = 144, and a thickness of 1 becomes 0,
    // which the line record stores as 3.
    float line_width = t_px - 1 == 0 ? 0.0f : (float)(t_px - 1);
    Transparent t;
    int32_t target = queue;
    const OvGfxRect *inner_clip = clip;
    if (!opaque &&
        prv_setup_transparent((uint32_t)segments, matrix, width, height, x, y, tx, ty, &t)) {
        target = t.queue;
        inner_clip = &t.clip;
    }
    Point shift = t.active ? t.origin : Point{0, 0};
    float step = sweep / (float)segments, cs = cosf(step), sn = sinf(step);
    float c = cosf(start) * rx, d = sinf(start) * ry;
    int32_t result = 0;
    for (int32_t i = 0; i < segments; i++) {
        // Advances the point by the angle-sum rule. The side ratios convert between the horizontal
        // and vertical scale of the ellipse and are 1 for a circle.
        float nc = c * cs - d * sn * (width / height), nd = d * cs + c * sn * (height / width);
        Point from = {cx + c, cy + d}, to = {cx + nc, cy + nd};
        // The colour at the segment's upper end, before the transform.
        Point upper = to.y <= from.y ? to : from;
        // The paint's coordinates belong to the untransformed box, so the colour is looked up
        // before matrix and translation are applied. Each segment has a single colour.
        uint32_t colour = prv_paint_colour(paint, upper.x, upper.y);
        Point a = prv_transform(from.x, from.y, matrix, tx, ty);
        Point b = prv_transform(to.x, to.y, matrix, tx, ty);
        uint8_t *record = prv_next_record(&batch);
        Ov_GFX_BuildLineCommand(record, colour, 0, inner_clip, line_width, prv_antialias(flags),
                                a.x - 0.5f - shift.x, a.y - 0.5f - shift.y, b.x - 0.5f - shift.x,
                                b.y - 0.5f - shift.y, 0, 1);
        batch.count++;
        // Counted when the line enters the batch, so lines of a batch that later fails are
        // included, unlike the triangles of a circle.
        if (counter) (*counter)++;
        c = nc;
        d = nd;
        bool last = i == segments - 1;
        // The test here decides when to send, so the flush is told to send whatever it holds. The
        // last segment empties the batch before the surface is finished.
        if (batch.count == batch.capacity || last) {
            result = prv_flush_batch(target, &batch, true, flush, user_data, &t);
            // The flush has already released the intermediate surface.
            if (result < 0) return result;
        }
    }
    return t.active ? prv_finish_transparent(&t, queue, flags, clip) : result;
}

uint32_t Ov_GFX_ProjectedQuadCorners(int16_t out[8], const OvGfxMatrix7 *m, uint32_t width,
                                     uint32_t height, float offset_x, float offset_y,
                                     float fallback) {
    OV_ASSERT_FATAL(out != nullptr && m != nullptr);
    // Corners are the positions of the outer pixels: an image 100 wide spans 0 to 99.
    float w = (float)width - 1, h = (float)height - 1;
    Point corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    Point mapped[4];
    for (int i = 0; i < 4; i++) {
        float px = corners[i].x, py = corners[i].y;
        // Perspective divisor of this corner. It is 1 for an affine matrix with g and h 0 and i 1,
        // and then the division changes nothing.
        float q = m->g * px + m->h * py + m->i;
        if (fabsf(q) <= 1e-5f) q = fallback;
        mapped[i] = {(m->m0 * px + m->m1 * py) / q + offset_x,
                     (m->m2 * px + m->m3 * py) / q + offset_y};
    }
    uint32_t top = 0;
    for (uint32_t i = 1; i < 4; i++)
        if (prv_upper(mapped[i], mapped[top])) top = i;
    // Starts at the top-most corner and keeps the sequence: with top 2 the pairs are corners 2, 3,
    // 0, 1. The returned index tells the caller how far the image was turned.
    for (uint32_t i = 0; i < 4; i++) {
        const Point &p = mapped[(top + i) % 4];
        out[2 * i] = Ov_GFX_ToFixed(p.x);
        out[2 * i + 1] = Ov_GFX_ToFixed(p.y);
    }
    return top;
}

void Ov_GFX_MatrixToFixed(int32_t out[7], const OvGfxMatrix7 *m, bool normalise) {
    OV_ASSERT_FATAL(out != nullptr && m != nullptr);
    // The output order differs from the struct: m3 comes second, ahead of m1 and m2.
    const float values[7] = {m->m0, m->m3, m->m1, m->m2, m->g, m->h, m->i};
    if (!normalise) {
        // Plain 16.16, so 1.0 becomes 65536; values must stay below 32768 in size to fit.
        for (int k = 0; k < 7; k++) out[k] = (int32_t)(values[k] * 65536.0f + kFixedRound);
        return;
    }
    float largest = 0;
    for (float v : values) largest = std::max(largest, fabsf(v));
    // Brings the largest entry to 2097151, the top of a signed 22-bit value: a largest entry of 4
    // gives a scale near 524287. The scale is held between 1 and 2097151, so a matrix of small
    // entries is not enlarged beyond that.
    float scale = largest > 1e-4f ? std::min(2097151.0f, std::max(1.0f, 2097151.0f / largest))
                                  : (float)(int32_t)(m->i * 65536.0f + kFixedRound);
    // i takes part in the search for the largest entry but is not written itself; the scale takes
    // its slot.
    for (int k = 0; k < 6; k++) out[k] = (int32_t)(values[k] * scale);
    out[6] = (int32_t)scale;
}

void Ov_GFX_InvertMatrix2x2(OvGfxMatrix7 *out, const OvGfxMatrix *m) {
    OV_ASSERT_FATAL(out != nullptr && m != nullptr);
    float d = m->m0 * m->m3 - m->m1 * m->m2;
    // A determinant this small counts as singular, which includes strong shrinking: a scale of
    // 0.005 both ways gives 0.000025 and an all-zero result.
    if (fabsf(d) < 1e-4f) {
        out->m0 = out->m1 = out->m2 = out->m3 = 0;
    } else {
        // Swapped diagonal and negated off-diagonal over the determinant: scales 2 and 4 give d 8
        // and the inverse scales 0.5 and 0.25.
        out->m0 = m->m3 / d;
        out->m1 = -m->m1 / d;
        out->m2 = -m->m2 / d;
        out->m3 = m->m0 / d;
    }
    // h is not written, so the caller has to set it before the whole matrix is used, for example
    // in Ov_GFX_MatrixToFixed.
    out->g = 0;
    out->i = 1.0f;
}

int32_t Ov_GFX_CheckDisplayFormat() {
    uint32_t format = 0;
    // A failed query counts as an unsuitable format and answers 0.
    if (Ov_GfxAccel_GetDisplayFormat(nullptr, &format, 0, 0, 0) != 0) return 0;
    return format == 16 || format == 144 || format == 161 ? 0 : 1;
}
