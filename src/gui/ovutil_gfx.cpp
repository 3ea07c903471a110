// 2-D drawing primitives: accelerator command records for fills, lines and triangles.
#include "gui/ovutil_gfx.h"

#include <cstring>

#include "host/sim/ov_gfx_accel.h"
#include "vos/ov_assert.h"

namespace {

// Packs fills, lines and triangles into fixed-size byte records and, for fills and triangles,
// hands them to an accelerator queue. The Build functions zero the caller's buffer and then write
// kind, rectangles, colours and coordinates at fixed offsets, so bytes without a field read as 0.
// The Command functions build such a record on the stack and append it as a batch of one. No state
// is kept between calls.
constexpr OvGfxRect kNoRect = {0, 0, 1023, 1023};
// The accelerator's constant word of fill, line and blit commands.
constexpr uint32_t kConstantWord = 5;

// Copying bytes keeps the write valid at any alignment of the record buffer; the value lands in
// the host's byte order.
void prv_put32(uint8_t *out, uint32_t offset, uint32_t value) {
    memcpy(out + offset, &value, 4);
}

void prv_put16(uint8_t *out, uint32_t offset, int16_t value) {
    memcpy(out + offset, &value, 2);
}

void prv_put_rect(uint8_t *out, uint32_t offset, const OvGfxRect *rect) {
    memcpy(out + offset, rect ? rect : &kNoRect, sizeof(OvGfxRect));
}

} // namespace

int16_t Ov_GFX_ToFixed(float value) {
    // Scales to sixteenths and truncates: 10.5 becomes 168. The added 1/32 keeps a product that
    // lands just under a whole number, such as 167.98, from dropping to 167. The result has to fit
    // 16 bits, so coordinates must stay below 2048 in size.
    return (int16_t)(int)(value * 16.0f + 0.03125f);
}

void Ov_GFX_BuildFillRectCommand(uint8_t out[kOvGfxFillRectSize], uint32_t colour,
                                 const OvGfxRect *target, const OvGfxRect *clip, uint32_t flags) {
    memset(out, 0, kOvGfxFillRectSize);
    prv_put32(out, 0, 0);
    prv_put_rect(out, 4, clip);
    prv_put_rect(out, 12, target);
    prv_put32(out, 20, colour);
    prv_put32(out, 24, (flags & 1u) ? 0 : 1);
    prv_put32(out, 36, kConstantWord);
    out[47] = (uint8_t)((flags >> 1) & 1u);
}

int32_t Ov_GFX_FillRectCommand(int32_t queue, uint32_t colour, const OvGfxRect *target,
                               const OvGfxRect *clip, uint32_t flags) {
    uint8_t record[kOvGfxFillRectSize];
    Ov_GFX_BuildFillRectCommand(record, colour, target, clip, flags);
    return Ov_GfxAccel_CmdQueueAppend(queue, record, 1, sizeof record);
}

void Ov_GFX_BuildLineCommand(uint8_t out[kOvGfxLineSize], uint32_t colour, uint32_t second,
                             const OvGfxRect *clip, float width, uint32_t antialias, float x0,
                             float y0, float x1, float y1, uint32_t start_style,
                             uint32_t end_style) {
    memset(out, 0, kOvGfxLineSize);
    prv_put32(out, 0, 5);
    prv_put_rect(out, 4, clip);
    prv_put32(out, 12, colour);
    prv_put32(out, 16, second);
    prv_put32(out, 20, antialias);
    prv_put32(out, 24, start_style);
    prv_put32(out, 28, end_style);
    prv_put16(out, 32, Ov_GFX_ToFixed(x0));
    prv_put16(out, 34, Ov_GFX_ToFixed(y0));
    prv_put16(out, 36, Ov_GFX_ToFixed(x1));
    prv_put16(out, 38, Ov_GFX_ToFixed(y1));
    // A one-pixel line is the accelerator's hairline width.
    uint16_t stored = width == 0.0f ? 3 : width == 1.0f ? 8 : (uint16_t)(int)(width * 16.0f);
    memcpy(out + 40, &stored, sizeof stored);
}

void Ov_GFX_BuildTriangleCommand(uint8_t out[kOvGfxTriangleSize], uint32_t colour, uint32_t second,
                                 const OvGfxTriangle *t, const OvGfxRect *clip,
                                 uint32_t antialias) {
    OV_ASSERT_FATAL(t != nullptr);
    memset(out, 0, kOvGfxTriangleSize);
    prv_put32(out, 0, 6);
    prv_put_rect(out, 4, clip);
    prv_put32(out, 12, colour);
    prv_put32(out, 16, second);
    prv_put32(out, 20, antialias);
    // The vertices are stored in the order given, so callers bring them into the accelerator's
    // order first.
    const float points[6] = {t->x0, t->y0, t->x1, t->y1, t->x2, t->y2};
    for (int i = 0; i < 6; i++) prv_put16(out, 24 + 2 * (uint32_t)i, Ov_GFX_ToFixed(points[i]));
    out[36] = (uint8_t)(t->edges & 7u);
}

int32_t Ov_GFX_TriangleCommand(int32_t queue, uint32_t colour, uint32_t second,
                               const OvGfxTriangle *triangle, const OvGfxRect *clip,
                               uint32_t antialias) {
    uint8_t record[kOvGfxTriangleSize];
    Ov_GFX_BuildTriangleCommand(record, colour, second, triangle, clip, antialias);
    return Ov_GfxAccel_CmdQueueAppend(queue, record, 1, sizeof record);
}

void Ov_GFX_TransformPoint(float *x, float *y, const OvGfxMatrix *matrix, float tx, float ty) {
    OV_ASSERT_FATAL(x != nullptr && y != nullptr);
    // Both rows need the old x, so the results wait in locals; writing *x first would spoil the
    // second row. Without a matrix the point is just moved by (tx, ty).
    float px = *x, py = *y;
    if (matrix) {
        px = matrix->m0 * *x + matrix->m1 * *y;
        py = matrix->m2 * *x + matrix->m3 * *y;
    }
    *x = px + tx;
    *y = py + ty;
}
