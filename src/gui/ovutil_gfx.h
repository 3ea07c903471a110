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
