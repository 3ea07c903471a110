// The shape primitives of the graphics context: rectangles with elliptic corners, circles, arc
// bands, lines, gradient rectangles and gradient arcs, and the culling tests.
#include <algorithm>
#include <cmath>

#include "toolkit/graphics/graphics_private.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Arc bands and lines are at most this wide; a wider band is drawn 32 pixels wide.
constexpr int kMaxBand = 32;
// The pick outline of an arc reaches this far beyond its outer edge: a touch tolerance.
constexpr float kArcTouchTolerance = 8.0f;
// Samples along each edge of the pick outline. Eight points make seven chords, so a full circle
// has a corner about every 51 degrees.
constexpr int kArcPickPoints = 8;

// Line meshes hold at most a band with two semicircles of 37 points each.
constexpr int kRoundLineVertices = 74;

int prv_mod360(int angle) {
    // The % operator keeps the sign of its left side, so a single remainder could be negative: -90
    // has to become 270 to serve as a mesh offset.
    return ((angle % 360) + 360) % 360;
}

// The arc's start and sweep after a negative sweep is turned round and the sweep is capped.
void prv_normalise_arc(int *start, int *sweep, int cap) {
    // The arc covers the same span, now counted from its other end: start 30 with sweep -90
    // becomes start -60 with sweep 90.
    if (*sweep < 0) {
        *sweep = -*sweep;
        *start -= *sweep;
    }
    if (*sweep > cap) *sweep = cap;
}

// Draws a slice of the shared ring mesh, two entries per degree plus a closing pair. Start 0 with
// sweep 90 becomes 270 on the mesh, so the slice begins at 540 and holds 182 entries. The sweep
// must already be positive and capped: with the cap of 720 and an offset of up to 359 degrees, a
// slice ends at entry 2160 at the latest. The callers also turn away a zero w or h, which the
// weights divide by.
void prv_draw_ring(GravuGraphics *graphics, int program, GravuDrawRecord *record, int x, int y,
                   int w, int h, int band, int start, int sweep) {
    // The ring mesh counts degrees from 3 o'clock; the toolkit counts them from 12 o'clock.
    int s = start - 90;
    // The band as a fraction of the half width: a band of 10 in a width of 100 gives 0.2.
    record->shaping_weight_x = 2.0f * band / w;
    record->shaping_weight_y = 2.0f * band / h;
    GravuMatrix pretransform;
    graphics_box_pretransform(&pretransform, (float)x, (float)y, (float)w, (float)h);
    graphics_draw_mesh_range(graphics, graphics_program(graphics, program), record,
                             graphics_current_matrix(graphics), &pretransform,
                             &graphics->meshes[kGravuMeshRing], 2 * prv_mod360(s), 2 * sweep + 2);
}

void prv_vertex(GravuVertex *v, float x, float y) {
    *v = GravuVertex{x, y, 0, 0, 0, 0, 0, 0, 0};
}

// Uploads one line's vertices and draws them with the solid program. The vertices are already in
// toolkit coordinates, so the pretransform is the identity, unlike the other shapes, which stretch
// a fixed mesh.
void prv_stream_line(GravuGraphics *graphics, const GravuVertex *vertices, int vertex_count,
                     const uint16_t *indices, int index_count, uint32_t color, int32_t brightness) {
    const sOvGlTable *gl = graphics_gl();
    GravuMesh *mesh = &graphics->meshes[kGravuMeshLine0 + graphics->next_line_mesh];
    // Switches between 0 and 1, so two lines in a row never share buffers.
    graphics->next_line_mesh ^= 1;
    gl->glBindBuffer(GL_ARRAY_BUFFER, mesh->vertex_buffer);
    // glBufferData replaces the whole store, so nothing of an earlier, longer line remains. The
    // index count has to be updated with it, since butt and round lines differ in length.
    gl->glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertex_count * sizeof(GravuVertex)), vertices,
                     GL_STREAM_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->index_buffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(index_count * sizeof(uint16_t)), indices,
                     GL_STREAM_DRAW);
    mesh->index_count = index_count;
    GravuDrawRecord record;
    graphics_init_draw_record(&record, color, brightness);
    GravuMatrix identity;
    matrix_identity(&identity);
    graphics_draw_mesh(graphics, graphics_program(graphics, kGravuProgramSolid), &record,
                       graphics_current_matrix(graphics), &identity, mesh);
}

// Clamps gradient points into the shape: x1 into [0, w], x2 into [x1, w]; y likewise.
void prv_clamp_gradient(int w, int h, int *x1, int *y1, int *x2, int *y2) {
    *x1 = std::clamp(*x1, 0, w);
    *x2 = std::min(w, std::max(*x1, *x2));
    *y1 = std::clamp(*y1, 0, h);
    *y2 = std::min(h, std::max(*y1, *y2));
}

// Projects the four corners of a box through projection x current matrix.
void prv_project_box(GravuGraphics *graphics, int x, int y, int w, int h, float *min_x,
                     float *min_y, float *max_x, float *max_y) {
    const GravuMatrix *m = graphics_pick_matrix(graphics);
    const float corners[4][2] = {{(float)x, (float)y},
                                 {(float)(x + w), (float)y},
                                 {(float)(x + w), (float)(y + h)},
                                 {(float)x, (float)(y + h)}};
    *min_x = *min_y = INFINITY;
    *max_x = *max_y = -INFINITY;
    // All four corners are needed because the matrix may rotate the box. The result is the upright
    // box around them, which can be larger than the shape itself.
    for (const auto &c : corners) {
        float p[2];
        graphics_project_point(graphics, m, c[0], c[1], 0.0f, p);
        *min_x = std::min(*min_x, p[0]);
        *max_x = std::max(*max_x, p[0]);
        *min_y = std::min(*min_y, p[1]);
        *max_y = std::max(*max_y, p[1]);
    }
}

// Returns 1 if the projected bounds lie wholly beyond one side of the target, moved outwards by
// margin. Bounds that merely touch that limit count as outside, and so does an empty box. The test
// errs towards 0: a rotated box may miss the target while its upright bounds still overlap it.
int prv_outside(GravuGraphics *graphics, int x, int y, int w, int h, float margin) {
    if (w == 0 || h == 0) return 1;
    float min_x, min_y, max_x, max_y;
    prv_project_box(graphics, x, y, w, h, &min_x, &min_y, &max_x, &max_y);
    return (max_x <= -margin || min_x >= graphics->width + margin || max_y <= -margin ||
            min_y >= graphics->height + margin)
               ? 1
               : 0;
}

} // namespace

// Maps a unit shape centred on the origin onto the given box. With x = 10 and w = 40 the centre
// goes to 30, and the edges at -0.5 and 0.5 land on 10 and 50. The scale must act on the vertices
// before the translation, hence the order of the calls.
void graphics_box_pretransform(GravuMatrix *m, float x, float y, float w, float h) {
    matrix_identity(m);
    matrix_translate(m, x + w / 2.0f, y + h / 2.0f, 0.0f);
    matrix_scale(m, w, h, 1.0f);
}

// Fills a rectangle, with rx and ry as the corner radii. In pick mode it tests the full rectangle
// against the pick point and draws nothing, so rounded corners count as part of the shape.
int graphics_fill_rect(GravuGraphics *graphics, int x, int y, int rx, int ry, int w, int h,
                       uint32_t color, int32_t brightness) {
    if (graphics->pick) {
        const float outline[4][2] = {{(float)x, (float)y},
                                     {(float)x, (float)(y + h)},
                                     {(float)(x + w), (float)(y + h)},
                                     {(float)(x + w), (float)y}};
        graphics_pick_hit(graphics, outline, 4, color);
        return kGravuOk;
    }
    GravuDrawRecord record;
    graphics_init_draw_record(&record, color, brightness);
    GravuMatrix pretransform;
    graphics_box_pretransform(&pretransform, (float)x, (float)y, (float)w, (float)h);
    // Square corners need no weights, so this path does no division and can run before the check
    // for an empty box.
    if (rx == 0 && ry == 0) {
        graphics_draw_mesh(graphics, graphics_program(graphics, kGravuProgramSolid), &record,
                           graphics_current_matrix(graphics), &pretransform,
                           &graphics->meshes[kGravuMeshQuad]);
        return kGravuOk;
    }
    if (w == 0 || h == 0) return kGravuOk;
    // The radius as a fraction of the half width: rx = 10 in a width of 40 gives 0.5. The zero
    // check above protects this division.
    record.shaping_weight_x = 2.0f * rx / w;
    record.shaping_weight_y = 2.0f * ry / h;
    graphics_draw_mesh(graphics, graphics_program(graphics, kGravuProgramShapedSolid), &record,
                       graphics_current_matrix(graphics), &pretransform,
                       &graphics->meshes[kGravuMeshRoundedRect]);
    return kGravuOk;
}

int graphics_fill_circle(GravuGraphics *graphics, int cx, int cy, int r, uint32_t color,
                         int32_t brightness) {
    if (r <= 0) return kGravuOk;
    if (graphics->pick) {
        // graphics_pick_circle only reports the hit, so the colour is stored here. A later shape
        // that is hit overwrites it.
        if (graphics_pick_circle(graphics, (float)cx, (float)cy, (float)r) == 1)
            graphics->hit_color = color;
        return kGravuOk;
    }
    GravuDrawRecord record;
    graphics_init_draw_record(&record, color, brightness);
    GravuMatrix pretransform;
    matrix_identity(&pretransform);
    matrix_translate(&pretransform, (float)cx, (float)cy, 0.0f);
    // The scale is the diameter because the circle mesh fills a unit box, with a radius of one
    // half.
    matrix_scale(&pretransform, 2.0f * r, 2.0f * r, 1.0f);
    graphics_draw_mesh(graphics, graphics_program(graphics, kGravuProgramSolid), &record,
                       graphics_current_matrix(graphics), &pretransform,
                       &graphics->meshes[kGravuMeshCircle]);
    return kGravuOk;
}

// Draws an arc band inside the box, or in pick mode tests a polygon that approximates it. Angles
// are in degrees from 12 o'clock, and a negative sweep runs the other way. A zero w, h or sweep
// draws nothing.
int graphics_draw_arc(GravuGraphics *graphics, int x, int y, int w, int h, int band, int start,
                      int sweep, uint32_t color, int32_t brightness) {
    if (w == 0 || h == 0 || sweep == 0) return kGravuOk;
    // One turn is enough for the pick polygon, which would otherwise wind over itself; the ring
    // mesh is asked for up to two turns.
    prv_normalise_arc(&start, &sweep, graphics->pick ? 360 : 720);
    int b = std::min(band, kMaxBand);
    int s = start - 90;
    if (graphics->pick) {
        // The tolerance widens the band outwards only: the inner edge stays where the band is
        // drawn, so that a touch on the drawn arc always hits it.
        float a = w / 2.0f, c = h / 2.0f;
        // A band wider than the half size leaves no hole: with w = 40 and a band of 32 the inner
        // radius is 0, not -12, and the outline closes at the centre.
        float ia = std::max(0.0f, a - b), ic = std::max(0.0f, c - b);
        // w and h are whole and not zero here, so only a negative size fails this test and goes
        // without the tolerance.
        if (a >= 0.001f && c >= 0.001f) {
            a += kArcTouchTolerance;
            c += kArcTouchTolerance;
        }
        if (ia < 0.001f) ia = 0.0f;
        if (ic < 0.001f) ic = 0.0f;
        float cx = x + w / 2.0f, cy = y + h / 2.0f;
        // Eight outer points, eight inner points and one that repeats the first to close the loop.
        float outline[2 * kArcPickPoints + 1][2];
        for (int i = 0; i < kArcPickPoints; i++) {
            // The outer edge runs forwards and the inner edge backwards, so the points form one
            // loop without crossing. With s = 0 and a sweep of 70 the outer points lie at 0, 10
            // and so on to 70, and the first inner point is again at 70.
            float t = (s + (float)sweep * i / (kArcPickPoints - 1)) * kPi / 180.0f;
            outline[i][0] = cx + a * cosf(t);
            outline[i][1] = cy + c * sinf(t);
            float u =
                (s + (float)sweep * (kArcPickPoints - 1 - i) / (kArcPickPoints - 1)) * kPi / 180.0f;
            outline[kArcPickPoints + i][0] = cx + ia * cosf(u);
            outline[kArcPickPoints + i][1] = cy + ic * sinf(u);
        }
        outline[2 * kArcPickPoints][0] = outline[0][0];
        outline[2 * kArcPickPoints][1] = outline[0][1];
        graphics_pick_hit(graphics, outline, 2 * kArcPickPoints + 1, color);
        return kGravuOk;
    }
    GravuDrawRecord record;
    graphics_init_draw_record(&record, color, brightness);
    prv_draw_ring(graphics, kGravuProgramShapedSolid, &record, x, y, w, h, b, start, sweep);
    return kGravuOk;
}

// Computes the four corners of a line's band for both drawing and picking. Horizontal and vertical
// lines are sorted to run towards larger coordinates, so their start may be the caller's second
// point; slanted lines keep the given direction.
void line_outline(float x1, float y1, float x2, float y2, int width, uint8_t cap, int widen,
                  float corners[4][2]) {
    // Half the width; widen adds one pixel on each side.
    float l = width / 2.0f + (widen ? 1.0f : 0.0f);
    bool round = cap == kGravuCapRound;
    // Corners go start side, end side, end other side, start other side, with the first side
    // to the left of the direction of travel, so that every line winds the same way.
    float sx, sy, ex, ey, ux, uy;
    if (y1 == y2) {
        sx = std::min(x1, x2), ex = std::max(x1, x2), sy = ey = y1;
        ux = 1.0f, uy = 0.0f;
        // Round caps are added beyond the band, so the ends are drawn in by l to keep the total
        // length. From 0 to 20 with width 6 the band runs from 3 to 17 and the caps reach 0 and
        // 20. A line no longer than its width is left as it is, as its ends would otherwise meet
        // or cross.
        if (round && width < ex - sx) sx += l, ex -= l;
    } else if (x1 == x2) {
        sy = std::min(y1, y2), ey = std::max(y1, y2), sx = ex = x1;
        ux = 0.0f, uy = 1.0f;
        if (round && width < ey - sy) sy += l, ey -= l;
    } else {
        // Two equal points take the horizontal branch, so length is above zero here and the
        // divisions hold.
        float dx = x2 - x1, dy = y2 - y1, length = sqrtf(dx * dx + dy * dy);
        ux = dx / length, uy = dy / length;
        sx = x1, sy = y1, ex = x2, ey = y2;
        if (round) sx += l * ux, sy += l * uy, ex -= l * ux, ey -= l * uy;
    }
    // The direction turned a quarter and scaled to half the width. A line from (0, 5) to (10, 5)
    // with width 4 has the normal (0, -2) and the corners (0, 3), (10, 3), (10, 7) and (0, 7).
    float nx = l * uy, ny = -l * ux;
    corners[0][0] = sx + nx, corners[0][1] = sy + ny;
    corners[1][0] = ex + nx, corners[1][1] = ey + ny;
    corners[2][0] = ex - nx, corners[2][1] = ey - ny;
    corners[3][0] = sx - nx, corners[3][1] = sy - ny;
}

int graphics_draw_line(GravuGraphics *graphics, int x1, int y1, int x2, int y2, int width,
                       uint8_t cap, uint32_t color, int32_t brightness) {
    float corners[4][2];
    if (graphics->pick) {
        // The pick uses the full width, widened by a pixel on each side.
        line_outline((float)x1, (float)y1, (float)x2, (float)y2, width, cap, 1, corners);
        // The band is tested first; the cap circles, centred on the middles of its short edges,
        // matter only when it is missed.
        if (graphics_pick_polygon(graphics, corners, 4) == 1) {
            graphics->hit_color = color;
        } else if (cap == kGravuCapRound) {
            float r = (float)(width / 2);
            if (graphics_pick_circle(graphics, (corners[0][0] + corners[3][0]) / 2.0f,
                                     (corners[0][1] + corners[3][1]) / 2.0f, r) == 1 ||
                graphics_pick_circle(graphics, (corners[1][0] + corners[2][0]) / 2.0f,
                                     (corners[1][1] + corners[2][1]) / 2.0f, r) == 1) {
                graphics->hit_color = color;
            }
        }
        return kGravuOk;
    }
    // This comes after the pick branch, so a line wider than 32 pixels is picked at its full width
    // but drawn at 32.
    width = std::min(width, kMaxBand);
    line_outline((float)x1, (float)y1, (float)x2, (float)y2, width, cap, 0, corners);
    if (cap == kGravuCapButt) {
        GravuVertex vertices[4];
        for (int i = 0; i < 4; i++)
            prv_vertex(&vertices[i], corners[i][0] + 0.5f, corners[i][1] + 0.5f);
        // Zig-zag order for a strip: the triangles 0, 3, 1 and 3, 1, 2 together cover the band.
        static const uint16_t kIndices[4] = {0, 3, 1, 2};
        prv_stream_line(graphics, vertices, 4, kIndices, 4, color, brightness);
        return kGravuOk;
    }
    // A band with a semicircle of radius l round the middle of each short edge, zig-zagged
    // from the start apex to the end apex in 5-degree steps.
    float l = width / 2.0f;
    float mx1 = (corners[0][0] + corners[3][0]) / 2.0f,
          my1 = (corners[0][1] + corners[3][1]) / 2.0f;
    float mx2 = (corners[1][0] + corners[2][0]) / 2.0f,
          my2 = (corners[1][1] + corners[2][1]) / 2.0f;
    // u along the line, v towards the first side of the outline.
    float vx = corners[0][0] - mx1, vy = corners[0][1] - my1;
    float vl = sqrtf(vx * vx + vy * vy);
    // A width of zero puts the corner on the midpoint, and v then stays zero instead of being
    // divided by zero.
    if (vl > 0.0f) vx /= vl, vy /= vl;
    // u is v turned a quarter, not the difference of the caller's points, because line_outline may
    // have swapped the ends. For v = (0, -1) it gives u = (1, 0).
    float ux = -vy, uy = vx;
    GravuVertex vertices[kRoundLineVertices];
    int n = 0;
    // Appends a point on the circle of radius l: 0 degrees points along the line, 90 towards the
    // first side, 180 backwards.
    auto cap_point = [&](float mx, float my, int degrees) {
        float a = degrees * kPi / 180.0f;
        prv_vertex(&vertices[n++], mx + l * (cosf(a) * ux + sinf(a) * vx),
                   my + l * (cosf(a) * uy + sinf(a) * vy));
    };
    cap_point(mx1, my1, 180);
    // Pairs spread from the apex at 180 to 270 on one side and 90 on the other. With the apex that
    // makes 37 points.
    for (int k = 1; k <= 18; k++) {
        cap_point(mx1, my1, 180 + 5 * k);
        cap_point(mx1, my1, 180 - 5 * k);
    }
    // Starts with the pair 270 and 90, in the same side order as the last pair of the first cap,
    // so the strip crosses the straight part without twisting. The pairs close in to 355 and 5,
    // and the apex at 0 brings the total to 74, which must match kRoundLineVertices.
    for (int j = 0; j < 18; j++) {
        cap_point(mx2, my2, 270 + 5 * j);
        cap_point(mx2, my2, 90 - 5 * j);
    }
    cap_point(mx2, my2, 0);
    uint16_t indices[kRoundLineVertices];
    for (int i = 0; i < kRoundLineVertices; i++) indices[i] = (uint16_t)i;
    prv_stream_line(graphics, vertices, kRoundLineVertices, indices, kRoundLineVertices, color,
                    brightness);
    return kGravuOk;
}

// Fills a box with a gradient between two points given relative to its top-left corner. In pick
// mode it is an ordinary rectangle, and the brightness of 0 passed on has no effect there.
int graphics_fill_gradient_rect(GravuGraphics *graphics, int x, int y, int w, int h, uint32_t color,
                                int32_t brightness, uint8_t type, int x1, int y1, int x2, int y2,
                                uint32_t color1, uint32_t color2, uint32_t color3,
                                uint32_t color4) {
    if (graphics->pick) return graphics_fill_rect(graphics, x, y, 0, 0, w, h, color, 0);
    if (w == 0 || h == 0) return kGravuOk;
    // Points in reverse order collapse instead of swapping: in a width of 100, x1 = 80 and x2 = 20
    // both end up as 80.
    prv_clamp_gradient(w, h, &x1, &y1, &x2, &y2);
    // A linear gradient needs two distinct points and may run along one axis. The other types need
    // an extent on both axes, and without it nothing is drawn.
    if (type == kGravuGradientLinear ? (x1 == x2 && y1 == y2) : (x1 == x2 || y1 == y2))
        return kGravuOk;
    GravuDrawRecord record;
    graphics_init_draw_record(&record, color, brightness);
    record.gradient_type = type;
    // The half moves the point to the middle of its pixel before scaling to the box: x1 = 0 in a
    // width of 100 gives 0.005.
    record.gradient_x1 = (x1 + 0.5f) / w;
    record.gradient_y1 = (y1 + 0.5f) / h;
    record.gradient_x2 = (x2 + 0.5f) / w;
    record.gradient_y2 = (y2 + 0.5f) / h;
    if (type == kGravuGradientBilinear) {
        // Colours 1 to 4 sit at the top-left, top-right, bottom-left and bottom-right corners.
        record.gradient_colors[0] = color1;
        record.gradient_colors[1] = color4;
        record.gradient_colors[2] = color2;
        record.gradient_colors[3] = color3;
    } else {
        record.gradient_colors[0] = color1;
        record.gradient_colors[1] = color2;
        record.gradient_colors[2] = color3;
        record.gradient_colors[3] = color4;
    }
    GravuMatrix pretransform;
    graphics_box_pretransform(&pretransform, (float)x, (float)y, (float)w, (float)h);
    graphics_draw_mesh(graphics, graphics_program(graphics, kGravuProgramGradient), &record,
                       graphics_current_matrix(graphics), &pretransform,
                       &graphics->meshes[kGravuMeshQuad]);
    return kGravuOk;
}

int graphics_fill_gradient_arc(GravuGraphics *graphics, int x, int y, int w, int h, int band,
                               int start, int sweep, uint32_t color, int32_t brightness,
                               uint8_t type, int x1, int y1, int x2, int y2, uint32_t color1,
                               uint32_t color2, uint32_t color3, uint32_t color4) {
    if (w == 0 || h == 0 || sweep == 0) return kGravuOk;
    // The raw start and sweep are passed on, because graphics_draw_arc turns and caps them itself,
    // with the smaller pick limit.
    if (graphics->pick)
        return graphics_draw_arc(graphics, x, y, w, h, band, start, sweep, color, 0);
    prv_normalise_arc(&start, &sweep, 720);
    prv_clamp_gradient(w, h, &x1, &y1, &x2, &y2);
    GravuDrawRecord record;
    graphics_init_draw_record(&record, color, brightness);
    record.gradient_type = type;
    // The points are scaled to the box without the half-pixel shift of the rectangle version: 0
    // gives 0 and x1 = w gives exactly 1.
    record.gradient_x1 = (float)x1 / w;
    record.gradient_y1 = (float)y1 / h;
    record.gradient_x2 = (float)x2 / w;
    record.gradient_y2 = (float)y2 / h;
    record.gradient_colors[0] = color1;
    record.gradient_colors[1] = color2;
    record.gradient_colors[2] = color3;
    record.gradient_colors[3] = color4;
    prv_draw_ring(graphics, kGravuProgramShapedGradient, &record, x, y, w, h, band, start, sweep);
    return kGravuOk;
}

int graphics_is_culled(GravuGraphics *graphics, int x, int y, int w, int h) {
    // The margin keeps shapes within a pixel of the edge: a box whose right side projects to -0.5
    // is not culled, though graphics_is_offscreen reports it.
    return prv_outside(graphics, x, y, w, h, 1.0f);
}

int graphics_is_offscreen(GravuGraphics *graphics, int x, int y, int w, int h) {
    // With no margin, a box that only touches the edge from outside, such as one ending at 0, is
    // already offscreen.
    return prv_outside(graphics, x, y, w, h, 0.0f);
}
