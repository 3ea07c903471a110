// Shared helpers of the graphics context's modules: the GL table, error reporting and the
// links to the instance record, the font back end and the asset cache.
#pragma once

#include "host/ov_service_sdl.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "toolkit/gravulib/gravu_status.h"
#include "toolkit/gravulib/gravulib.h"

// Every GL call goes through the window's entry-point table.
inline const sOvGlTable *graphics_gl() {
    return Ov_ServiceSdl_GetGlTable();
}

// Passes the error to the glue's error hook and returns it, so a caller reports and returns in
// one step.
inline int graphics_fail(int error, GravuCaller where = GravuCaller::here()) {
    glue_error(error, 0, where);
    return error;
}

// The product of a value and a 16.16 fixed-point factor.
inline int32_t graphics_mul_fixed(int32_t a, int32_t b) {
    return (int32_t)((int64_t)a * b / 65536);
}

// The program a primitive draws with: clipping picks the clipped variant.
inline int graphics_program(const GravuGraphics *graphics, int index) {
    return graphics->clipping ? index : index + kGravuUnclippedProgramOffset;
}

// Sets the write mask and the blend functions for the current target and features. The screen
// blends source over destination, with alpha-only and colour-only writes as asked. A surface
// keeps premultiplied colour with its alpha blended separately, so that compositing it
// (graphics_draw_surface) shows what drawing the same content straight onto the screen would.
void graphics_apply_blend(GravuGraphics *graphics);
// Alpha-only writes into a surface draw a mask: into a mask surface of its own, which scales
// the surface's content (colour and alpha) when the surface is left, so the mask may come
// before or after the content it masks.
void graphics_begin_mask(GravuGraphics *graphics);
void graphics_end_mask(GravuGraphics *graphics);

// The static meshes of the data model, built into the context's buffers; and their deletion.
void graphics_build_meshes(GravuGraphics *graphics);
void graphics_delete_meshes(GravuGraphics *graphics);

// The sampling of the texture bound to unit 0 for bitmaps (images, glyphs): nearest texel when
// magnified, linear when minified, edges clamped.
void graphics_set_bitmap_sampling();

// Deletes the textures kept for bitmaps drawn before (glyphs).
void graphics_free_glyph_textures(GravuGraphics *graphics);

// The matrix that maps a unit mesh centred on the origin onto the box (x, y, w, h).
void graphics_box_pretransform(GravuMatrix *m, float x, float y, float w, float h);

// The pick matrix (projection x current), recomputed when the current matrix changed.
const GravuMatrix *graphics_pick_matrix(GravuGraphics *graphics);

// Tests a circle as its inscribed regular octagon starting at (cx + r, cy).
int graphics_pick_circle(GravuGraphics *graphics, float cx, float cy, float r);

// Records a hit of the current element when the pick polygon contains the pick point.
void graphics_pick_hit(GravuGraphics *graphics, const float (*points)[2], int count,
                       uint32_t color);
