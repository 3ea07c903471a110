// 2-D drawing primitives: accelerator command records for fills, lines and triangles.
#pragma once

#include <cstdint>

// Colours are 0xRRGGBBAA; a colour is opaque when its low byte is 0xff.
struct OvGfxRect {
    int16_t x, y, width, height;
};

struct OvGfxMatrix {
    float m0, m1, m2, m3;
};

struct OvGfxTriangle {
    float x0, y0, x1, y1, x2, y2;
    uint8_t edges; // bit 0 edge 0-1, bit 1 edge 1-2, bit 2 edge 0-2 anti-aliased
};

// Kind 0: fill rectangle, 48 bytes.
constexpr uint32_t kOvGfxFillRectSize = 48;
// Kind 5: line, 44 bytes.
constexpr uint32_t kOvGfxLineSize = 44;
// Kind 6: triangle, 40 bytes.
constexpr uint32_t kOvGfxTriangleSize = 40;

// 12.4 fixed point of a coordinate.
int16_t Ov_GFX_ToFixed(float value);
// Fills the 48-byte record; none for target or clip means {0, 0, 1023, 1023}.
void Ov_GFX_BuildFillRectCommand(uint8_t out[kOvGfxFillRectSize], uint32_t colour,
                                 const OvGfxRect *target, const OvGfxRect *clip, uint32_t flags);
// Appends a fill command; the append result.
int32_t Ov_GFX_FillRectCommand(int32_t queue, uint32_t colour, const OvGfxRect *target,
                               const OvGfxRect *clip, uint32_t flags);
// Fills a kind-5 record; width 0 is stored as 3, else width x 16 (exactly 1 pixel as 8).
void Ov_GFX_BuildLineCommand(uint8_t out[kOvGfxLineSize], uint32_t colour, uint32_t second,
                             const OvGfxRect *clip, float width, uint32_t antialias, float x0,
                             float y0, float x1, float y1, uint32_t start_style,
                             uint32_t end_style);
void Ov_GFX_BuildTriangleCommand(uint8_t out[kOvGfxTriangleSize], uint32_t colour, uint32_t second,
                                 const OvGfxTriangle *triangle, const OvGfxRect *clip,
                                 uint32_t antialias);
int32_t Ov_GFX_TriangleCommand(int32_t queue, uint32_t colour, uint32_t second,
                               const OvGfxTriangle *triangle, const OvGfxRect *clip,
                               uint32_t antialias);
// (x, y) becomes (m0 x + m1 y, m2 x + m3 y) with a matrix, then the translation is added.
void Ov_GFX_TransformPoint(float *x, float *y, const OvGfxMatrix *matrix, float tx, float ty);

// Kind 1: blit surface, 68 bytes; kind 2: mode fill, 88 bytes.
constexpr uint32_t kOvGfxBlitSize = 68;
constexpr uint32_t kOvGfxModeFillSize = 88;

// The seven-element matrix of projective image transforms: the linear part and the row
// w = g x + h y + i.
struct OvGfxMatrix7 {
    float m0, m1, m2, m3, g, h, i;
};

// The paint of an arc: kind 0 two-point gradient, 1 four-corner gradient, 3 solid colour c0.
enum : uint32_t { kOvGfxPaintGradient2 = 0, kOvGfxPaintGradient4 = 1, kOvGfxPaintSolid = 3 };
struct OvGfxPaint {
    uint32_t kind;
    uint32_t c0, c1, c2, c3;
    int16_t x0, y0, x1, y1;
};

// Called when an append reports the queue full (1) or out of room (-5); after -5 a result of 0
// has the append tried once more.
typedef int32_t (*OvGfxFlushCallback)(void *user_data);

// Appends a line from (x0, y0) to (x1, y1), both transformed; the counter grows by one.
int32_t Ov_GFX_LineCommand(int32_t queue, uint32_t colour, uint32_t second,
                           const OvGfxMatrix *matrix, const OvGfxRect *clip, uint32_t flags,
                           float x0, float y0, float x1, float y1, float tx, float ty, float width,
                           uint32_t start_style, uint32_t end_style, uint16_t *counter,
                           OvGfxFlushCallback flush, void *user_data);
// Appends a kind-2 record; params holds two words, four in mode 1.
void Ov_GFX_ModeFillCommand(int32_t queue, uint32_t mode, uint8_t caller_byte,
                            const uint32_t *params, uint32_t q0, uint32_t q1,
                            const OvGfxRect *target);
// A w by h rectangle at (x, y), transformed, as two triangles; a colour that is not opaque is
// drawn through an intermediate surface. The last append's result, the blit's, or -1.
int32_t Ov_GFX_FillRect(int32_t queue, float width, float height, const OvGfxMatrix *matrix,
                        uint32_t colour, const OvGfxRect *clip, float x, float y, float tx,
                        float ty, uint32_t flags, uint16_t *counter);
// A filled circle: one round dot when untransformed and at most 512 across, else a fan of 16
// to 64 triangles batched through the caller's buffer. The last append's result, or negative.
int32_t Ov_GFX_FillCircle(int32_t queue, uint32_t radius, const OvGfxMatrix *matrix,
                          uint32_t colour, const OvGfxRect *clip, uint32_t flags, float cx,
                          float cy, float tx, float ty, uint16_t *counter, void *batch,
                          uint32_t batch_bytes, OvGfxFlushCallback flush, void *user_data);
// An elliptic arc stroke inside the box at (x, y), from start degrees over sweep degrees, as 1
// to 64 line segments coloured by the paint. The last append's result, 0 (nothing to draw or a
// bad paint), or negative.
int32_t Ov_GFX_DrawArc(int32_t queue, int16_t x, int16_t y, float width, float height,
                       float thickness, float start_degrees, float tx, float ty,
                       float sweep_degrees, const OvGfxMatrix *matrix, const OvGfxRect *clip,
                       uint32_t flags, OvGfxPaint *paint, uint16_t *counter, void *batch,
                       uint32_t batch_bytes, OvGfxFlushCallback flush, void *user_data);
// The colour of a point in a two-point gradient; direction packs i16 dx (low) and dy (high).
uint32_t Ov_GFX_GradientColour2(uint32_t direction, uint32_t c0, uint32_t c1, float start,
                                float end, float px, float py);
// The colour of a point in a four-corner gradient over (x0, y0)-(x1, y1).
uint32_t Ov_GFX_GradientColour4(const OvGfxPaint *paint, float px, float py);
// The corners of a w by h image mapped by the projective matrix plus the offset, in 12.4, from
// the top-most one (least y, then least x) on: out holds x, y pairs; answers that corner's index.
// A divisor of 1e-5 or less in size is replaced by the fallback.
uint32_t Ov_GFX_ProjectedQuadCorners(int16_t out[8], const OvGfxMatrix7 *matrix, uint32_t width,
                                     uint32_t height, float offset_x, float offset_y,
                                     float fallback);
// 16.16 of (m0, m3, m1, m2, g, h, i); normalised: the first six scaled into 22 bits and the
// scale as the seventh.
void Ov_GFX_MatrixToFixed(int32_t out[7], const OvGfxMatrix7 *matrix, bool normalise);
// The inverse of the linear part (all 0 when singular), g 0 and i 1; h stays as it was.
void Ov_GFX_InvertMatrix2x2(OvGfxMatrix7 *out, const OvGfxMatrix *matrix);
// 1 when the display format is known and none of 16, 144 and 161.
int32_t Ov_GFX_CheckDisplayFormat();
