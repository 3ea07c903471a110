// The graphics context's matrix stack: the current element transform and its changes.
#include <cmath>

#include "toolkit/graphics/graphics_private.h"

namespace {

constexpr float kFixedOne = 65536.0f;

// One full turn in 16.16 degrees: rotations by whole turns are left out.
constexpr int64_t kFullTurn = 360LL << 16;

} // namespace

GravuMatrix *graphics_current_matrix(GravuGraphics *graphics) {
    return &graphics->matrices[graphics->matrix_index];
}

// The new level starts as a copy of the current matrix, so changes made on it vanish with the
// matching pop. A full stack is reported and left unchanged.
int graphics_push_matrix(GravuGraphics *graphics) {
    if (graphics->matrix_index + 1 >= kGravuMatrixStackDepth) return graphics_fail(kGravuInvalid);
    graphics->matrices[graphics->matrix_index + 1] = graphics->matrices[graphics->matrix_index];
    graphics->matrix_index++;
    graphics->matrix_dirty = 1;
    return kGravuOk;
}

int graphics_pop_matrix(GravuGraphics *graphics) {
    // Entry 0 is the base matrix and cannot be popped.
    if (graphics->matrix_index <= 0) return graphics_fail(kGravuInvalid);
    graphics->matrix_index--;
    graphics->matrix_dirty = 1;
    return kGravuOk;
}

void graphics_get_matrix(GravuGraphics *graphics, GravuMatrix *out) {
    *out = *graphics_current_matrix(graphics);
}

void graphics_load_matrix(GravuGraphics *graphics, const GravuMatrix *m) {
    *graphics_current_matrix(graphics) = *m;
    graphics->matrix_dirty = 1;
}

// The distances are whole units, unlike the 16.16 values of graphics_scale and graphics_rotate.
void graphics_translate(GravuGraphics *graphics, int x, int y, int z) {
    if (graphics->depth == 0) z = 0;
    if (graphics->pick) z = -z;
    if (x == 0 && y == 0 && z == 0) return;
    matrix_translate(graphics_current_matrix(graphics), (float)x, (float)y, (float)z);
    graphics->matrix_dirty = 1;
}

void graphics_scale(GravuGraphics *graphics, int32_t x, int32_t y, int32_t z) {
    if (graphics->depth == 0) z = kGravuOne;
    if (x == kGravuOne && y == kGravuOne && z == kGravuOne) return;
    matrix_scale(graphics_current_matrix(graphics), x / kFixedOne, y / kFixedOne, z / kFixedOne);
    graphics->matrix_dirty = 1;
}

void graphics_rotate(GravuGraphics *graphics, int32_t angle, int32_t x, int32_t y, int32_t z) {
    // The remainder is zero for negative turns too, so -360 and 720 degrees both return here.
    if ((int64_t)angle % kFullTurn == 0) return;
    float ax = x / kFixedOne, ay = y / kFixedOne, az = z / kFixedOne;
    float length = sqrtf(ax * ax + ay * ay + az * az);
    if (length == 0.0f) return;
    matrix_rotate(graphics_current_matrix(graphics), angle / kFixedOne, ax / length, ay / length,
                  az / length);
    graphics->matrix_dirty = 1;
}

// The product is rebuilt when matrix_dirty is set, so code that writes through
// graphics_current_matrix must set that flag itself or this returns the old product.
const GravuMatrix *graphics_pick_matrix(GravuGraphics *graphics) {
    if (graphics->matrix_dirty) {
        matrix_multiply(&graphics->pick_matrix, &graphics->projection,
                        graphics_current_matrix(graphics));
        graphics->matrix_dirty = 0;
    }
    return &graphics->pick_matrix;
}

void graphics_project_point(GravuGraphics *graphics, const GravuMatrix *m, float x, float y,
                            float z, float out[2]) {
    float in[4] = {x, y, z, 1.0f}, clip[4];
    transform_point(m, in, clip);
    // A w of zero is replaced by 1 to avoid dividing by zero.
    float w = clip[3] != 0.0f ? clip[3] : 1.0f;
    out[0] = (clip[0] / w + 1.0f) * graphics->width / 2.0f;
    // Clip y points up and screen y down, hence the subtraction: on a height of 200, a clip value
    // of 0.5 gives 50, and -1 gives 200.
    out[1] = (1.0f - clip[1] / w) * graphics->height / 2.0f;
}
