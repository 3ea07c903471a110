// Offscreen surfaces of the graphics context: rolling ids over eight slots, use counts, the
// framebuffer target and compositing a surface onto the current target.
#include <climits>

#include "toolkit/graphics/graphics_private.h"

namespace {

// A surface's texture holds 8 x 8 texels per logical pixel: twice the window's density, so
// that a composited container stays sharp.
constexpr int kSurfaceDensity = 8;

GravuSurface *prv_slot(GravuGraphics *graphics, int64_t id) {
    if (id < 0) return nullptr;
    return &graphics->surfaces[id % kGravuSurfaceCount];
}

// The slot of a surface that still carries the id.
GravuSurface *prv_live(GravuGraphics *graphics, int64_t id) {
    GravuSurface *s = prv_slot(graphics, id);
    return (s && s->id == id) ? s : nullptr;
}

void prv_bind_screen(GravuGraphics *graphics) {
    const sOvGlTable *gl = graphics_gl();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glViewport(0, 0, kOvServiceSdlScale * graphics->width,
                   kOvServiceSdlScale * graphics->height);
}

// Makes the surface the GL target: its texture (re)allocated for its size, the screen's top-left
// region on its top rows, cleared to transparent when asked.
void prv_bind_surface(GravuGraphics *graphics, GravuSurface *s, int clear) {
    const sOvGlTable *gl = graphics_gl();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, graphics->framebuffer);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, s->texture);
    bool width_changed = s->width > 0 && s->width != s->texture_width;
    bool height_changed = s->height > 0 && s->height != s->texture_height;
    if (width_changed || height_changed) {
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSurfaceDensity * s->width,
                         kSurfaceDensity * s->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        s->texture_width = s->width;
        s->texture_height = s->height;
    }
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->texture, 0);
    gl->glViewport(0, kSurfaceDensity * (s->height - graphics->height),
                   kSurfaceDensity * graphics->width, kSurfaceDensity * graphics->height);
    if (clear) {
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
}

// Draws the surface's texture over its own box in screen coordinates (identity matrix, no
// clipping) with the blend functions already set.
void prv_draw_texture_box(GravuGraphics *graphics, const GravuSurface *s) {
    const sOvGlTable *gl = graphics_gl();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, s->texture);
    GravuDrawRecord record;
    graphics_init_draw_record(&record, 0xffffffffu, kGravuOne);
    GravuMatrix identity, pretransform;
    matrix_identity(&identity);
    graphics_box_pretransform(&pretransform, 0.0f, 0.0f, (float)s->width, (float)s->height);
    graphics_draw_mesh(graphics, kGravuProgramSurface + kGravuUnclippedProgramOffset, &record,
                       &identity, &pretransform, &graphics->meshes[kGravuMeshTextureQuad]);
}

// Scales the target surface's colour and alpha by the alpha of its mask, then frees the mask.
void prv_apply_pending_mask(GravuGraphics *graphics) {
    if (graphics->mask_surface == kGravuNoSurface) return;
    GravuSurface *mask = prv_live(graphics, graphics->mask_surface);
    GravuSurface *target = prv_live(graphics, graphics->target_surface);
    if (mask && target) {
        prv_bind_surface(graphics, target, 0);
        const sOvGlTable *gl = graphics_gl();
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
        prv_draw_texture_box(graphics, mask);
    }
    if (mask) graphics_surface_release(graphics, graphics->mask_surface);
    graphics->mask_surface = kGravuNoSurface;
    graphics->mask_bound = 0;
}

} // namespace

int32_t graphics_alloc_surface(GravuGraphics *graphics, int32_t width, int32_t height) {
    int64_t candidate = graphics->last_surface_id < -1 ? 0 : (int64_t)graphics->last_surface_id + 1;
    for (int tries = 0; tries < kGravuSurfaceCount; tries++) {
        if (candidate > INT32_MAX) candidate = 0;
        GravuSurface *s = prv_slot(graphics, candidate);
        if (s->use_count == 0) {
            s->id = candidate;
            s->use_count = 1;
            s->width = width;
            s->height = height;
            graphics->last_surface_id = (int32_t)candidate;
            return (int32_t)candidate;
        }
        candidate++;
    }
    glue_error(kGravuNoSurface, 0);
    return kGravuNoSurface;
}

int graphics_set_target(GravuGraphics *graphics, int64_t id, int clear) {
    if (graphics->pick) return kGravuOk;
    if (id == -1) {
        prv_apply_pending_mask(graphics);
        prv_bind_screen(graphics);
        graphics->target_surface = -1;
        graphics_apply_blend(graphics);
        return kGravuOk;
    }
    GravuSurface *s = prv_live(graphics, id);
    if (!s || s->use_count <= 0) return graphics_fail(kGravuInvalid);
    if (id != graphics->target_surface || clear) prv_apply_pending_mask(graphics);
    prv_bind_surface(graphics, s, clear);
    graphics->target_surface = id;
    graphics_apply_blend(graphics);
    return kGravuOk;
}

void graphics_apply_blend(GravuGraphics *graphics) {
    const sOvGlTable *gl = graphics_gl();
    if (graphics->target_surface == -1) {
        // Colour-only writes are switched on after alpha-only ones and win over them.
        bool colour = graphics->color_only || !graphics->alpha_only;
        gl->glColorMask(colour, colour, colour, !graphics->color_only);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return;
    }
    // A surface takes every channel: its mask has a surface of its own, so its alpha is never
    // kept from the content.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void graphics_begin_mask(GravuGraphics *graphics) {
    GravuSurface *target = prv_live(graphics, graphics->target_surface);
    if (!target || graphics->mask_bound) {
        graphics_apply_blend(graphics);
        return;
    }
    if (graphics->mask_surface == kGravuNoSurface) {
        int32_t id = graphics_alloc_surface(graphics, target->width, target->height);
        GravuSurface *mask = prv_live(graphics, id);
        if (!mask) {
            // Without a spare surface the mask is drawn over the content as alpha alone.
            graphics_apply_blend(graphics);
            graphics_gl()->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            return;
        }
        graphics->mask_surface = id;
        prv_bind_surface(graphics, mask, 1);
    } else {
        prv_bind_surface(graphics, prv_live(graphics, graphics->mask_surface), 0);
    }
    graphics->mask_bound = 1;
    graphics_apply_blend(graphics);
}

void graphics_end_mask(GravuGraphics *graphics) {
    GravuSurface *target = prv_live(graphics, graphics->target_surface);
    if (graphics->mask_bound && target) prv_bind_surface(graphics, target, 0);
    graphics->mask_bound = 0;
    graphics_apply_blend(graphics);
}

int32_t graphics_surface_ref(GravuGraphics *graphics, int64_t id) {
    GravuSurface *s = prv_live(graphics, id);
    if (!s) return kGravuNoSurface;
    s->use_count++;
    if (s->use_count <= 0) return graphics_fail(kGravuInvalid);
    return (int32_t)id;
}

int graphics_surface_release(GravuGraphics *graphics, int64_t id) {
    GravuSurface *s = prv_live(graphics, id);
    if (!s) return graphics_fail(kGravuInvalid);
    s->use_count = (int16_t)(s->use_count + 1 - 2);
    if (s->use_count < 0) {
        // An unbalanced release: keep the slot reusable instead of losing it for good.
        s->use_count = 0;
        return graphics_fail(kGravuInvalid);
    }
    return kGravuOk;
}

void graphics_surface_unref(GravuGraphics *graphics, int64_t id) {
    GravuSurface *s = prv_live(graphics, id);
    if (s && s->use_count > 0) s->use_count--;
}

int graphics_draw_surface(GravuGraphics *graphics, int64_t id) {
    GravuSurface *s = prv_live(graphics, id);
    if (!s || s->use_count == 0) return graphics_fail(kGravuInvalid);
    if (graphics->pick)
        return graphics_fill_rect(graphics, 0, 0, 0, 0, s->width, s->height, 0xffffffffu, 0);
    if (id == graphics->target_surface) return graphics_fail(kGravuInvalid);
    const sOvGlTable *gl = graphics_gl();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, s->texture);
    GravuDrawRecord record;
    graphics_init_draw_record(&record, 0xffffffffu, kGravuOne);
    GravuMatrix pretransform;
    graphics_box_pretransform(&pretransform, 0.0f, 0.0f, (float)s->width, (float)s->height);
    // The surface holds premultiplied colour: it is laid over the target as it stands.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    graphics_draw_mesh(graphics, graphics_program(graphics, kGravuProgramSurface), &record,
                       graphics_current_matrix(graphics), &pretransform,
                       &graphics->meshes[kGravuMeshTextureQuad]);
    graphics_apply_blend(graphics);
    return kGravuOk;
}
