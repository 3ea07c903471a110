// Render state of the graphics context: features, front face, the clip rectangle, clearing
// and the end of a frame.
#include <cmath>

#include "toolkit/graphics/graphics_private.h"

namespace {

// Changes the state that later drawing reads, partly in GL and partly in fields of the context. A
// context in pick mode takes another path: feature and front face calls do nothing, a clip
// rectangle becomes a hit test, and a clear only records its colour. Otherwise the clip rectangle
// becomes four planes, built from its transformed corners with the vector helpers below. The
// matrix must therefore be in place before the clip is set.
constexpr uint32_t kGlMultisample = 0x809D;

void prv_sub(const float a[4], const float b[4], float out[3]) {
    for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

void prv_cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float prv_dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The plane through the edge from a to b that also contains the local z direction, oriented
// so that the local direction `inward` points to its non-negative side.
void prv_edge_plane(const float a[4], const float b[4], const float z[4], const float inward[4],
                    float plane[4]) {
    float edge[3], normal[3];
    prv_sub(b, a, edge);
    prv_cross(edge, z, normal);
    // The cross product's side depends on the edge's direction and on any mirroring in the matrix,
    // so the sign is tested instead of assumed.
    if (prv_dot(normal, inward) < 0.0f) {
        for (float &v : normal) v = -v;
    }
    plane[0] = normal[0];
    plane[1] = normal[1];
    plane[2] = normal[2];
    // This offset makes the plane equation zero on the edge. With an identity matrix, a top edge
    // from (10, 20) to (110, 20) gives the normal (0, 100, 0) and the offset -2000, so y = 50
    // yields 3000, which is inside. The normal is not scaled to unit length, so only the sign of
    // the result is a plain answer, not its size.
    plane[3] = -prv_dot(normal, a);
}

} // namespace

void graphics_enable_feature(GravuGraphics *graphics, int bit) {
    if (graphics->pick) return;
    const sOvGlTable *gl = graphics_gl();
    switch (bit) {
    case kGravuFeatureDither:
        gl->glEnable(GL_DITHER);
        break;
    case kGravuFeatureColorOnly:
        // The flag is set before the blend state is applied again; disabling follows the same
        // order.
        graphics->color_only = 1;
        graphics_apply_blend(graphics);
        break;
    case kGravuFeatureAlphaOnly:
        graphics->alpha_only = 1;
        graphics_begin_mask(graphics);
        break;
    case kGravuFeatureIdentity:
        // The identity is written only after a successful push. Otherwise it would overwrite the
        // matrix the caller is still using.
        if (graphics_push_matrix(graphics) == 0) matrix_identity(graphics_current_matrix(graphics));
        break;
    default:
        break;
    }
}

void graphics_disable_feature(GravuGraphics *graphics, int bit) {
    if (graphics->pick) return;
    const sOvGlTable *gl = graphics_gl();
    switch (bit) {
    case kGravuFeatureDither:
        gl->glDisable(GL_DITHER);
        break;
    case kGravuFeatureColorOnly:
        graphics->color_only = 0;
        graphics_apply_blend(graphics);
        break;
    case kGravuFeatureAlphaOnly:
        graphics->alpha_only = 0;
        graphics_end_mask(graphics);
        break;
    case kGravuFeatureIdentity:
        // Drops the matrix pushed by the enable call, so the two calls must be paired and any
        // pushes between them already popped.
        graphics_pop_matrix(graphics);
        break;
    default:
        break;
    }
}

void graphics_set_front_face(GravuGraphics *graphics, int counter_clockwise) {
    if (graphics->pick) return;
    // Only the exact value 1 selects counter-clockwise; any other value, nonzero ones included,
    // means clockwise.
    graphics_gl()->glFrontFace(counter_clockwise == 1 ? GL_CCW : GL_CW);
}

void graphics_set_clip_rect(GravuGraphics *graphics, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    // Either dimension alone is enough to switch clipping off.
    bool off = width == kGravuClipOff || height == kGravuClipOff;
    if (graphics->pick) {
        // Cleared first, so a result left by an earlier rectangle does not survive a new one or a
        // switch to off.
        graphics->pick_outside_clip = 0;
        if (off) return;
        const float corners[4][2] = {{(float)x, (float)y},
                                     {(float)(x + width), (float)y},
                                     {(float)(x + width), (float)(y + height)},
                                     {(float)x, (float)(y + height)}};
        if (graphics_pick_polygon(graphics, corners, 4) != 1) graphics->pick_outside_clip = 1;
        return;
    }
    if (off) {
        // The planes keep their old values; only the flag says whether they count.
        graphics->clipping = 0;
        return;
    }
    const GravuMatrix *m = graphics_current_matrix(graphics);
    const float local[4][4] = {{(float)x, (float)y, 0, 1},
                               {(float)(x + width), (float)y, 0, 1},
                               {(float)(x + width), (float)(y + height), 0, 1},
                               {(float)x, (float)(y + height), 0, 1}};
    float eye[4][4];
    // The corners are transformed now, so later matrix changes do not move a clip that is already
    // set.
    for (int i = 0; i < 4; i++) transform_point(m, local[i], eye[i]);
    // A fourth component of 0 marks directions, which a translation leaves alone, while the
    // corners above carry 1. The order is z, down, left, right.
    const float dirs[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 0, 0, 0}};
    float z[4], down[4], left[4], right[4], up[4];
    transform_point(m, dirs[0], z);
    transform_point(m, dirs[1], down);
    transform_point(m, dirs[2], left);
    transform_point(m, dirs[3], right);
    for (int i = 0; i < 4; i++) up[i] = -down[i];
    // Top, right, bottom and left edges, each facing the inside of the rectangle.
    prv_edge_plane(eye[0], eye[1], z, down, graphics->clip_planes[0]);
    prv_edge_plane(eye[1], eye[2], z, left, graphics->clip_planes[1]);
    prv_edge_plane(eye[2], eye[3], z, up, graphics->clip_planes[2]);
    prv_edge_plane(eye[3], eye[0], z, right, graphics->clip_planes[3]);
    graphics->clipping = 1;
}

int graphics_clear(GravuGraphics *graphics, uint32_t color) {
    if (!graphics) return graphics_fail(kGravuInvalid);
    if (graphics->pick) {
        // Nothing is drawn while picking; the colour is kept in the context.
        graphics->hit_color = color;
        return kGravuOk;
    }
    const sOvGlTable *gl = graphics_gl();
    uint32_t alpha = color >> 24;
    gl->glDisable(kGlMultisample);
    // A fully transparent colour skips the clear, so the buffer keeps its contents instead of
    // being set to zero.
    if (alpha != 0) {
        // The clear writes the colour as it is; blending is switched off only around an opaque
        // clear, as on the device.
        bool opaque = alpha == 0xff;
        if (opaque) gl->glDisable(GL_BLEND);
        // Red sits in the lowest byte and alpha in the highest: 0xff0000ff clears to opaque red.
        gl->glClearColor((color & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f,
                         ((color >> 16) & 0xff) / 255.0f, alpha / 255.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        if (opaque) gl->glEnable(GL_BLEND);
    }
    gl->glEnable(kGlMultisample);
    return kGravuOk;
}

int graphics_end_frame(GravuGraphics *graphics) {
    if (!graphics) return graphics_fail(kGravuInvalid);
    // The desktop's end-of-frame hook has nothing to do; the window manager presents the frame.
    return kGravuOk;
}
