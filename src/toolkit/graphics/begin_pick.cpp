// Pick mode of the graphics context: the hit test, in which every primitive tests a point
// against its outline instead of drawing, and the list of elements hit in drawing order.
#include <cmath>

#include "toolkit/graphics/graphics_private.h"

void graphics_begin_pick(GravuGraphics *graphics, int x, int y) {
    graphics->pick = 1;
    graphics->pick_x = (int16_t)x;
    graphics->pick_y = (int16_t)y;
    graphics->hit_count = 0;
    graphics->hit_color = 0;
    graphics->current_element = 0;
    graphics->pick_outside_clip = 0;
}

void graphics_mark_element(GravuGraphics *graphics, int64_t element) {
    if (graphics->pick && graphics->hit_color != 0 && graphics->hit_count >= 0) {
        if (graphics->hit_count >= kGravuHitListSize) {
            graphics->hit_count = -1;
        } else {
            graphics->hits[graphics->hit_count++] = graphics->current_element;
        }
    }
    graphics->hit_color = 0;
    graphics->current_element = element;
}

int graphics_end_pick(GravuGraphics *graphics) {
    // Marking a last element records the one drawn before it.
    graphics_mark_element(graphics, 0);
    graphics->pick = 0;
    graphics->pick_outside_clip = 0;
    graphics->matrix_dirty = 1;
    return graphics->hit_count < 0 ? graphics_fail(kGravuInvalid) : kGravuOk;
}

int64_t graphics_get_hit(GravuGraphics *graphics, int n, int64_t fallback) {
    if (graphics->hit_count < 0) {
        glue_error((int)fallback, 0);
        return fallback;
    }
    if (n >= 0 && n + 1 <= graphics->hit_count) {
        int64_t hit = graphics->hits[graphics->hit_count - 1 - n];
        return hit != 0 ? hit : fallback;
    }
    return fallback;
}

int graphics_pick_polygon(GravuGraphics *graphics, const float (*points)[2], int count) {
    if (count < 1) return graphics_fail(kGravuInvalid);
    if (graphics->pick_outside_clip) return 0;
    const GravuMatrix *m = graphics_pick_matrix(graphics);
    float px = graphics->pick_x, py = graphics->pick_y;
    bool inside = false;
    float previous[2];
    graphics_project_point(graphics, m, points[count - 1][0], points[count - 1][1], 0.0f, previous);
    for (int i = 0; i < count; i++) {
        float p[2];
        graphics_project_point(graphics, m, points[i][0], points[i][1], 0.0f, p);
        // Even-odd rule: count the edges that cross the horizontal ray to the pick point's left.
        if ((py < p[1]) != (py < previous[1]) &&
            px < (py - p[1]) * (previous[0] - p[0]) / (previous[1] - p[1]) + p[0]) {
            inside = !inside;
        }
        previous[0] = p[0];
        previous[1] = p[1];
    }
    return inside ? 1 : 0;
}

void graphics_pick_hit(GravuGraphics *graphics, const float (*points)[2], int count,
                       uint32_t color) {
    if (graphics_pick_polygon(graphics, points, count) == 1) graphics->hit_color = color;
}

int graphics_pick_circle(GravuGraphics *graphics, float cx, float cy, float r) {
    float octagon[8][2];
    for (int i = 0; i < 8; i++) {
        float a = i * 3.14159265358979f / 4.0f;
        octagon[i][0] = cx + r * cosf(a);
        octagon[i][1] = cy + r * sinf(a);
    }
    return graphics_pick_polygon(graphics, octagon, 8);
}
