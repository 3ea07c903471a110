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
    const sOvGlTable *gl = graphics_gl();
    if (id == -1) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glViewport(0, 0, kOvServiceSdlScale * graphics->width,
                       kOvServiceSdlScale * graphics->height);
        return kGravuOk;
    }
    GravuSurface *s = prv_live(graphics, id);
    if (!s || s->use_count <= 0) return graphics_fail(kGravuInvalid);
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
    // The screen's top-left region lands on the texture's top rows.
    gl->glViewport(0, kSurfaceDensity * (s->height - graphics->height),
                   kSurfaceDensity * graphics->width, kSurfaceDensity * graphics->height);
    if (clear) {
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    return kGravuOk;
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
    const sOvGlTable *gl = graphics_gl();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, s->texture);
    GravuDrawRecord record;
    graphics_init_draw_record(&record, 0xffffffffu, kGravuOne);
    GravuMatrix pretransform;
    graphics_box_pretransform(&pretransform, 0.0f, 0.0f, (float)s->width, (float)s->height);
    graphics_draw_mesh(graphics, graphics_program(graphics, kGravuProgramSurface), &record,
                       graphics_current_matrix(graphics), &pretransform,
                       &graphics->meshes[kGravuMeshTextureQuad]);
    return kGravuOk;
}
