// Matrix arithmetic of the renderer: 4x4 column-major float matrices, each transform
// post-multiplied onto the matrix it is given.
#include <cmath>
#include <cstring>

#include "toolkit/graphics/gravu_graphics.h"

namespace {

// m = m x t
void prv_post_multiply(GravuMatrix *m, const GravuMatrix *t) {
    // The result and the left operand are the same matrix here, which works because
    // matrix_multiply fills a temporary first. The transform added last acts first on a point:
    // after a translate and then a scale, a point is scaled and then moved.
    matrix_multiply(m, m, t);
}

} // namespace

void matrix_identity(GravuMatrix *m) {
    memset(m->m, 0, sizeof(m->m));
    // An element's index is column * 4 + row, so the diagonal lies at 0, 5, 10 and 15.
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

void matrix_multiply(GravuMatrix *result, const GravuMatrix *a, const GravuMatrix *b) {
    // Computed into a temporary so that the result may be one of the operands.
    GravuMatrix r;
    for (int c = 0; c < 4; c++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a->m[k * 4 + row] * b->m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    }
    *result = r;
}

void matrix_translate(GravuMatrix *m, float x, float y, float z) {
    GravuMatrix t;
    matrix_identity(&t);
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    prv_post_multiply(m, &t);
}

void matrix_scale(GravuMatrix *m, float x, float y, float z) {
    GravuMatrix t;
    matrix_identity(&t);
    t.m[0] = x;
    t.m[5] = y;
    t.m[10] = z;
    prv_post_multiply(m, &t);
}

// The axis must have unit length, since the terms use it unscaled; graphics_rotate divides by the
// length beforehand. For 90 degrees about (0, 0, 1), c is 0 and s is 1, so m[1] = 1 and m[4] = -1,
// and the point (1, 0) goes to (0, 1).
void matrix_rotate(GravuMatrix *m, float degrees, float x, float y, float z) {
    float a = degrees * 3.14159265358979f / 180.0f;
    float c = cosf(a), s = sinf(a), k = 1.0f - c;
    GravuMatrix t;
    matrix_identity(&t);
    t.m[0] = x * x * k + c;
    t.m[1] = y * x * k + z * s;
    t.m[2] = x * z * k - y * s;
    t.m[4] = x * y * k - z * s;
    t.m[5] = y * y * k + c;
    t.m[6] = y * z * k + x * s;
    t.m[8] = x * z * k + y * s;
    t.m[9] = y * z * k - x * s;
    t.m[10] = z * z * k + c;
    prv_post_multiply(m, &t);
}

void matrix_frustum(GravuMatrix *m, float left, float right, float bottom, float top, float near,
                    float far) {
    // These ranges would divide by zero or put a plane at or behind the eye; m is then left as it
    // was.
    if (left == right || bottom == top || near == far || near <= 0.0f || far <= 0.0f) return;
    GravuMatrix t;
    memset(t.m, 0, sizeof(t.m));
    t.m[0] = 2.0f * near / (right - left);
    t.m[5] = 2.0f * near / (top - bottom);
    t.m[8] = (right + left) / (right - left);
    t.m[9] = (top + bottom) / (top - bottom);
    t.m[10] = -(far + near) / (far - near);
    // This puts -z into w. With it, z = -near ends at depth -1 and z = -far at 1 after the
    // division by w.
    t.m[11] = -1.0f;
    t.m[14] = -2.0f * far * near / (far - near);
    prv_post_multiply(m, &t);
}

void transform_point(const GravuMatrix *m, const float in[4], float out[4]) {
    // The temporary lets in and out be the same array.
    float r[4];
    for (int row = 0; row < 4; row++) {
        r[row] = m->m[row] * in[0] + m->m[4 + row] * in[1] + m->m[8 + row] * in[2] +
                 m->m[12 + row] * in[3];
    }
    memcpy(out, r, sizeof(r));
}
