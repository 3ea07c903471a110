// Software rasteriser of the 2-D accelerator's records: fills, blits, lines and triangles.
#include "host/sim/ov_gfx_accel_raster_private.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The kind is the first word of a record. The blit has to stay 1, as the accelerator tests for
// that number when it gathers sources.
enum : uint32_t { kFill = 0, kBlit = 1, kModeFill = 2, kLine = 5, kTriangle = 6 };
// These are also the steps from one record to the next in a queue, so they count the fields that
// are not read here.
constexpr uint32_t kFillSize = 48, kBlitSize = 68, kModeFillSize = 88, kLineSize = 44,
                   kTriangleSize = 40;
constexpr float kFixedOne = 16.0f; // coordinates and widths are 12.4 fixed point
enum : uint32_t { kStyleButt = 0, kStyleSquare = 1, kStyleRound = 2 };
constexpr uint32_t kAlphaModeGlobal = 2, kAlphaModeImage = 1;

// Fields are fetched with memcpy, since a record may start at any address.
uint32_t prv_u32(const uint8_t *p, int at) {
    uint32_t v;
    memcpy(&v, p + at, 4);
    return v;
}

int16_t prv_i16(const uint8_t *p, int at) {
    int16_t v;
    memcpy(&v, p + at, 2);
    return v;
}

uint16_t prv_u16(const uint8_t *p, int at) {
    uint16_t v;
    memcpy(&v, p + at, 2);
    return v;
}

struct Span {
    int x0, y0, x1, y1; // canvas pixels, half-open
};

// The canvas pixels of a target rectangle, inside the canvas clip and the record's clip.
Span prv_span(const sOvGfxCanvas *c, const uint8_t *record, int ox, int oy, int x0, int y0, int x1,
              int y1) {
    // Bytes 4 to 11 of a record hold its own clip as x, y, w, h. It moves with the origin, while
    // the canvas clip does not.
    int cx = prv_i16(record, 4) + ox, cy = prv_i16(record, 6) + oy;
    int cw = prv_i16(record, 8), ch = prv_i16(record, 10);
    x0 = std::max({x0, cx, c->clip_x0});
    y0 = std::max({y0, cy, c->clip_y0});
    x1 = std::min({x1, cx + cw, c->clip_x1});
    y1 = std::min({y1, cy + ch, c->clip_y1});
    // From target pixels to canvas pixels: with left 10 and scale 2, target columns 12..15 become
    // canvas columns 4..10.
    Span s = {(x0 - c->left) * c->scale, (y0 - c->top) * c->scale, (x1 - c->left) * c->scale,
              (y1 - c->top) * c->scale};
    // prv_pixel checks nothing, so this last cut is what keeps the drawing loops inside the canvas
    // buffer. An empty span simply runs no loop.
    s.x0 = std::max(s.x0, 0);
    s.y0 = std::max(s.y0, 0);
    s.x1 = std::min(s.x1, c->width);
    s.y1 = std::min(s.y1, c->height);
    return s;
}

// Source-over with straight alpha; the coverage scales the source's alpha.
void prv_blend(uint8_t *d, uint32_t r, uint32_t g, uint32_t b, uint32_t a, float coverage) {
    float alpha = (float)a / 255.0f * coverage;
    if (alpha <= 0) return;
    float keep = 1 - alpha;
    // The cast cuts off the fraction, so 0.5 is added to round. Red 200 with alpha 51 over 100
    // gives 200 * 0.2 + 100 * 0.8 = 120.
    d[0] = (uint8_t)(r * alpha + d[0] * keep + 0.5f);
    d[1] = (uint8_t)(g * alpha + d[1] * keep + 0.5f);
    d[2] = (uint8_t)(b * alpha + d[2] * keep + 0.5f);
    d[3] = (uint8_t)(255.0f * alpha + d[3] * keep + 0.5f);
}

// The colour word has red in its top byte and alpha in its lowest: 0xFF000080 is red at about half
// strength.
void prv_blend_colour(uint8_t *d, uint32_t colour, float coverage) {
    prv_blend(d, colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
              coverage);
}

uint8_t *prv_pixel(sOvGfxCanvas *c, int x, int y) {
    return c->rgba + ((size_t)y * (size_t)c->width + (size_t)x) * 4;
}

// The target-pixel position of a canvas pixel's centre.
float prv_centre(const sOvGfxCanvas *c, int origin, int i) {
    // With origin 10 and scale 2, canvas pixels 0 and 1 have their centres at 10.25 and 10.75,
    // both within target pixel 10.
    return (float)origin + ((float)i + 0.5f) / (float)c->scale;
}

void prv_fill(sOvGfxCanvas *c, const uint8_t *r, int ox, int oy) {
    int x = prv_i16(r, 12) + ox, y = prv_i16(r, 14) + oy;
    Span s = prv_span(c, r, ox, oy, x, y, x + prv_i16(r, 16), y + prv_i16(r, 18));
    uint32_t colour = prv_u32(r, 20);
    // Without blending the four bytes replace the pixel, alpha included, so a colour of 0 clears
    // to transparent; blended, the same colour would change nothing.
    bool blend = prv_u32(r, 24) != 0;
    uint8_t bytes[4] = {(uint8_t)(colour >> 24), (uint8_t)(colour >> 16), (uint8_t)(colour >> 8),
                        (uint8_t)colour};
    for (int j = s.y0; j < s.y1; j++) {
        for (int i = s.x0; i < s.x1; i++) {
            uint8_t *d = prv_pixel(c, i, j);
            if (blend)
                prv_blend_colour(d, colour, 1);
            else
                memcpy(d, bytes, 4);
        }
    }
}

void prv_blit(sOvGfxCanvas *c, const uint8_t *r, int ox, int oy, tOvGfxSourceLookup lookup,
              void *user) {
    const sOvGfxSource *source = lookup ? lookup((int32_t)prv_u32(r, 20), user) : nullptr;
    if (!source) return;
    int x = prv_i16(r, 12) + ox, y = prv_i16(r, 14) + oy;
    // The size is cut to the source's, so a blit does not stretch or repeat its image.
    int w = std::min<int>(prv_i16(r, 16), source->width);
    int h = std::min<int>(prv_i16(r, 18), source->height);
    Span s = prv_span(c, r, ox, oy, x, y, x + w, y + h);
    bool pixel_alpha = prv_u32(r, 28) != 0;
    uint32_t mode = prv_u32(r, 32);
    // In these two modes byte 36 scales the alpha of the whole image, 128 giving about 0.5; in
    // other modes the byte is ignored.
    float global = mode == kAlphaModeGlobal || mode == kAlphaModeImage ? r[36] / 255.0f : 1.0f;
    for (int j = s.y0; j < s.y1; j++) {
        // Takes the source row under the pixel's centre without smoothing. With top and y both 10
        // at scale 2, canvas rows 0 and 1 read source row 0 and row 2 reads row 1.
        int sy = (int)floorf(prv_centre(c, c->top, j)) - y;
        for (int i = s.x0; i < s.x1; i++) {
            int sx = (int)floorf(prv_centre(c, c->left, i)) - x;
            if (sx < 0 || sy < 0 || sx >= source->width || sy >= source->height) continue;
            const uint8_t *p = source->rgba + ((size_t)sy * (size_t)source->width + sx) * 4;
            // Without pixel alpha the source counts as opaque, though the global alpha still
            // applies.
            uint32_t a = pixel_alpha ? p[3] : 255;
            prv_blend(prv_pixel(c, i, j), p[0], p[1], p[2], a, global);
        }
    }
}

// A stroke in target pixels with the origin already added: its centre line from a to b, half its
// width, and the cap style at each end.
struct Segment {
    float ax, ay, bx, by, half;
    uint32_t start, end;
};

// How far inside the stroke a point lies (positive inside), in target pixels.
float prv_segment_depth(const Segment &g, float px, float py) {
    float dx = g.bx - g.ax, dy = g.by - g.ay;
    float length2 = dx * dx + dy * dy;
    // The point's place along the line: 0 at a, 1 at b, outside that range beyond an end. A line
    // of no length uses 0, which avoids dividing by zero.
    float t = length2 > 0 ? ((px - g.ax) * dx + (py - g.ay) * dy) / length2 : 0;
    float length = sqrtf(length2);
    if (t < 0 || t > 1 || length2 == 0) {
        uint32_t style = t > 1 ? g.end : g.start;
        float ex = t > 1 ? g.bx : g.ax, ey = t > 1 ? g.by : g.ay;
        if (style == kStyleRound) return g.half - hypotf(px - ex, py - ey);
        // Beyond a butt end nothing is drawn, and a line of no length shows only with a round
        // start cap, as a dot. At any scale of 1 or more, -1 is far enough outside to give no
        // coverage.
        if (style != kStyleSquare || length2 == 0) return -1;
        // A square cap carries the stroke on by half its width. For a line from (0, 0) to (10, 0)
        // with half 2, the point (11.5, 1) is 1.5 beyond and 1 across, so its depth is min(0.5, 1)
        // = 0.5.
        float beyond = (t > 1 ? t - 1 : -t) * length;
        float across = fabsf((px - g.ax) * dy - (py - g.ay) * dx) / length;
        return std::min(g.half - beyond, g.half - across);
    }
    return g.half - fabsf((px - g.ax) * dy - (py - g.ay) * dx) / length;
}

void prv_line(sOvGfxCanvas *c, const uint8_t *r, int ox, int oy) {
    // Bytes 32 to 39 hold the two ends and byte 40 the width, all in sixteenths: a width of 40 is
    // 2.5 pixels, so half is 1.25. Widths under one pixel are raised to one so that a hairline
    // still shows.
    Segment g = {prv_i16(r, 32) / kFixedOne + ox,
                 prv_i16(r, 34) / kFixedOne + oy,
                 prv_i16(r, 36) / kFixedOne + ox,
                 prv_i16(r, 38) / kFixedOne + oy,
                 std::max(prv_u16(r, 40) / kFixedOne, 1.0f) / 2,
                 prv_u32(r, 24),
                 prv_u32(r, 28)};
    int x0 = (int)floorf(std::min(g.ax, g.bx) - g.half) - 1;
    int y0 = (int)floorf(std::min(g.ay, g.by) - g.half) - 1;
    int x1 = (int)ceilf(std::max(g.ax, g.bx) + g.half) + 1;
    int y1 = (int)ceilf(std::max(g.ay, g.by) + g.half) + 1;
    Span s = prv_span(c, r, ox, oy, x0, y0, x1, y1);
    uint32_t colour = prv_u32(r, 12);
    bool smooth = prv_u32(r, 20) != 0;
    for (int j = s.y0; j < s.y1; j++) {
        float py = prv_centre(c, c->top, j);
        for (int i = s.x0; i < s.x1; i++) {
            // The depth is turned into canvas pixels, so the smoothed rim is one canvas pixel wide
            // at any scale.
            float depth = prv_segment_depth(g, prv_centre(c, c->left, i), py) * (float)c->scale;
            // A centre right on the edge gets 0.5 when smoothed and one 0.25 inside gets 0.75;
            // unsmoothed, a centre on the edge counts as inside.
            float coverage = smooth ? std::clamp(depth + 0.5f, 0.0f, 1.0f) : depth >= 0 ? 1 : 0;
            if (coverage > 0) prv_blend_colour(prv_pixel(c, i, j), colour, coverage);
        }
    }
}

void prv_triangle(sOvGfxCanvas *c, const uint8_t *r, int ox, int oy) {
    float v[6];
    for (int k = 0; k < 6; k++) v[k] = prv_i16(r, 24 + 2 * k) / kFixedOne + (k % 2 ? oy : ox);
    // Twice the signed area. Zero means the corners lie on one line; leaving then also ensures
    // that no edge has length 0, by which the depth is divided below.
    float area = (v[2] - v[0]) * (v[5] - v[1]) - (v[3] - v[1]) * (v[4] - v[0]);
    if (area == 0) return;
    // The sign makes depths positive inside whichever way round the corners are given.
    float sign = area > 0 ? 1.0f : -1.0f;
    // Edges 0-1, 1-2 and 2-0 with their anti-aliasing bits (bit 2 marks the edge 0-2).
    const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    const uint8_t bits[3] = {1, 2, 4};
    bool smooth = prv_u32(r, 20) != 0;
    float ex[3], ey[3], el[3];
    for (int e = 0; e < 3; e++) {
        ex[e] = v[2 * ends[e][1]] - v[2 * ends[e][0]];
        ey[e] = v[2 * ends[e][1] + 1] - v[2 * ends[e][0] + 1];
        el[e] = hypotf(ex[e], ey[e]);
    }
    float minx = std::min({v[0], v[2], v[4]}), maxx = std::max({v[0], v[2], v[4]});
    float miny = std::min({v[1], v[3], v[5]}), maxy = std::max({v[1], v[3], v[5]});
    Span s = prv_span(c, r, ox, oy, (int)floorf(minx) - 1, (int)floorf(miny) - 1,
                      (int)ceilf(maxx) + 1, (int)ceilf(maxy) + 1);
    uint32_t colour = prv_u32(r, 12);
    for (int j = s.y0; j < s.y1; j++) {
        float py = prv_centre(c, c->top, j);
        for (int i = s.x0; i < s.x1; i++) {
            float px = prv_centre(c, c->left, i);
            float coverage = 1;
            for (int e = 0; e < 3 && coverage > 0; e++) {
                const float *a = &v[2 * ends[e][0]];
                // The distance from the edge's line, positive inside. For corners (0, 0), (10, 0),
                // (0, 10) the area is 100, and the point (2, 3) lies 10 * 3 / 10 = 3 inside edge
                // 0-1.
                float depth = sign * (ex[e] * (py - a[1]) - ey[e] * (px - a[0])) / el[e];
                // An edge is smoothed only when its bit in byte 36 is set as well; a hard edge
                // lets two triangles share it without a half-blended seam.
                float edge = smooth && (r[36] & bits[e])
                                 ? std::clamp(depth * (float)c->scale + 0.5f, 0.0f, 1.0f)
                                 : (depth >= 0 ? 1.0f : 0.0f);
                // The least covered edge decides, and the loop stops as soon as one edge rules the
                // pixel out.
                coverage = std::min(coverage, edge);
            }
            if (coverage > 0) prv_blend_colour(prv_pixel(c, i, j), colour, coverage);
        }
    }
}

} // namespace

// Zero stands for an unknown kind; the append refuses such a record and the collecting walk stops
// at it.
uint32_t Ov_GfxRaster_RecordSize(uint32_t kind) {
    switch (kind) {
    case kFill:
        return kFillSize;
    case kBlit:
        return kBlitSize;
    case kModeFill:
        return kModeFillSize;
    case kLine:
        return kLineSize;
    case kTriangle:
        return kTriangleSize;
    default:
        return 0;
    }
}

// Gives the box in target pixels without applying the record's own clip, so it may be larger than
// what is drawn. False means there is nothing to draw, though b has been written for these kinds.
bool Ov_GfxRaster_Bounds(const uint8_t *r, int ox, int oy, int b[4]) {
    uint32_t kind = prv_u32(r, 0);
    if (kind == kFill || kind == kBlit || kind == kModeFill) {
        int x = prv_i16(r, 12) + ox, y = prv_i16(r, 14) + oy;
        b[0] = x;
        b[1] = y;
        b[2] = x + prv_i16(r, 16);
        b[3] = y + prv_i16(r, 18);
        return kind != kModeFill && b[2] > b[0] && b[3] > b[1];
    }
    // A line has two points from byte 32. Any other kind that gets here is read as a triangle with
    // three points from byte 24, so the kind must have been checked before.
    int first = kind == kLine ? 32 : 24, count = kind == kLine ? 2 : 3;
    float pad = kind == kLine ? std::max(prv_u16(r, 40) / kFixedOne, 1.0f) / 2 + 1 : 1;
    // Coordinates are at most 2048 in size, so the first point replaces all four starting values.
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    for (int k = 0; k < count; k++) {
        float x = prv_i16(r, first + 4 * k) / kFixedOne, y = prv_i16(r, first + 4 * k + 2) / 16.0f;
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    b[0] = (int)floorf(minx - pad) + ox;
    b[1] = (int)floorf(miny - pad) + oy;
    b[2] = (int)ceilf(maxx + pad) + ox;
    b[3] = (int)ceilf(maxy + pad) + oy;
    return true;
}

// Only the canvas is written, and only a blit uses the lookup and its user pointer.
void Ov_GfxRaster_Draw(sOvGfxCanvas *canvas, const uint8_t *record, int ox, int oy,
                       tOvGfxSourceLookup lookup, void *user) {
    switch (prv_u32(record, 0)) {
    case kFill:
        prv_fill(canvas, record, ox, oy);
        break;
    case kBlit:
        prv_blit(canvas, record, ox, oy, lookup, user);
        break;
    case kLine:
        prv_line(canvas, record, ox, oy);
        break;
    case kTriangle:
        prv_triangle(canvas, record, ox, oy);
        break;
    default:
        // A mode fill sets up the engine's fill mode for what follows; nothing of it is drawn.
        break;
    }
}
