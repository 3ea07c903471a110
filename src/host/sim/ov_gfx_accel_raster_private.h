// Software rasteriser of the 2-D accelerator's records: fills, blits, lines and triangles.
#pragma once

#include <cstdint>

#include "host/sim/ov_gfx_accel.h"

// Pixels the records land on: RGBA bytes, top row first, scale pixels per target pixel, the
// first pixel at target pixel (left, top). The clip is in target pixels.
struct sOvGfxCanvas {
    uint8_t *rgba;
    int width, height; // in canvas pixels
    int scale;
    int left, top;
    int clip_x0, clip_y0, clip_x1, clip_y1; // half-open
};

// A source of a blit: RGBA pixels, top row first.
struct sOvGfxSource {
    const uint8_t *rgba;
    int width, height;
};

// Where a record looks up its source surface; null when there is none.
typedef const sOvGfxSource *(*tOvGfxSourceLookup)(int32_t surface, void *user);

// The size of a record of the kind, 0 for a kind the accelerator does not know.
uint32_t Ov_GfxRaster_RecordSize(uint32_t kind);
// Target-pixel bounds a record can touch, moved by the origin (x0, y0 inclusive, x1, y1
// exclusive); false for a record that draws nothing.
bool Ov_GfxRaster_Bounds(const uint8_t *record, int ox, int oy, int bounds[4]);
// Draws one record, moved by the origin, within the canvas clip and the record's own clip.
void Ov_GfxRaster_Draw(sOvGfxCanvas *canvas, const uint8_t *record, int ox, int oy,
                       tOvGfxSourceLookup lookup, void *user);

// The frame access the window service registered (none: read and write are null).
struct FrameAccess {
    int scale = 1;
    int screen = 300;
    tOvGfxAccelFrameRead read = nullptr;
    tOvGfxAccelFrameWrite write = nullptr;
};
FrameAccess Ov_GfxAccel_GetFrameAccess();
