// The element renderer's drawing operations for the graphic elements: rectangles, circles,
// arcs, lines, gradient shapes, images, canvases and composited surfaces.
#include <algorithm>

#include "toolkit/graphics/graphics_private.h"
#include "toolkit/graphics/gravu_renderer.h"

namespace {

constexpr int kFullSweep = 360;

// The mask drops bit 0x40, so the unset keyword counts as unset with or without that bit, and the
// level's display decides in both cases.
bool prv_hidden(const GravuRenderLevel *level, uint8_t display) {
    if ((display & 0xbf) == kGravuKwUnset) display = level->display;
    return display == kGravuKwNone;
}

// Places an element at (x, y) in the level's flow: absolute coordinates restart the flow.
void prv_position(GravuRenderLevel *level, int32_t x, int32_t y, int32_t *out_x, int32_t *out_y) {
    // The restart is written into the level, so it also holds for the elements that follow. The
    // axes are independent: an absolute x with a relative y restarts only the horizontal flow.
    // With running_x at 40, a relative x that resolves to 5 gives 45, while an absolute x of 5
    // gives 5.
    if (!length_is_relative(x)) level->running_x = 0;
    if (!length_is_relative(y)) level->running_y = 0;
    *out_x = level->running_x + length_resolve(x, level->width);
    *out_y = level->running_y + length_resolve(y, level->height);
}

// Negative results become 0, so callers can catch empty and negative sizes with a single test for
// 0.
int32_t prv_size(int32_t value, int32_t reference) {
    return std::max(0, length_resolve(value, reference));
}

// Colour, brightness and the layer test; false when the element is not drawn in this pass.
bool prv_paint(GravuRenderer *renderer, int16_t layer, const GravuPaint *paint, uint32_t *color,
               int32_t *brightness) {
    *color = renderer_resolve_color(renderer, paint->visibility, paint->opacity, paint->fill,
                                    paint->fill_opacity);
    *brightness = renderer_resolve_brightness(renderer, paint->brightness);
    // Both outputs are already filled in at this point, whatever the layer test answers.
    return renderer_layer_matches(renderer, layer);
}

// Folds a nonzero status of the drawing call into kGravuInvalid; the status value itself does not
// reach the caller.
int prv_result(int status) {
    return status == 0 ? kGravuOk : kGravuInvalid;
}

// Stop colours and opacities of a gradient, scaled by the element's alpha: unset stops
// take the element's colour, stops 3 and 4 fall back to stops 1 and 2.
void prv_gradient_stops(uint32_t color, const GravuGradient *gradient, uint32_t stops[4]) {
    // Maps the alpha byte from 0..255 to 0..kGravuOne, the scale of the gradient opacities, so
    // that 255 becomes exactly kGravuOne. The product is formed unsigned before the division to
    // keep the precision.
    int32_t base_alpha = (int32_t)(((color >> 24) * (uint32_t)kGravuOne) / 255);
    int32_t opacity[4];
    // The product of two fixed-point values needs 64 bits; dividing by kGravuOne brings it back to
    // the opacity scale.
    auto scaled = [&](int32_t v) { return (int32_t)((int64_t)v * base_alpha / kGravuOne); };
    const int32_t *o = gradient->opacities;
    opacity[0] = o[0] == kGravuUnset ? base_alpha : scaled(o[0]);
    opacity[1] = o[1] == kGravuUnset ? base_alpha : scaled(o[1]);
    // Stops 3 and 4 copy values that already contain the element's alpha, so they must come after
    // the first two and must not be scaled a second time.
    opacity[2] = o[2] == kGravuUnset ? opacity[0] : scaled(o[2]);
    opacity[3] = o[3] == kGravuUnset ? opacity[1] : scaled(o[3]);
    uint32_t rgb[4];
    const uint32_t *c = gradient->colors;
    // A stop that takes the element's colour takes only its RGB part, because the alpha byte is
    // masked off when the stop is packed below.
    rgb[0] = c[0] == (uint32_t)kGravuUnset ? color : c[0];
    rgb[1] = c[1] == (uint32_t)kGravuUnset ? color : c[1];
    rgb[2] = c[2] == (uint32_t)kGravuUnset ? rgb[0] : c[2];
    rgb[3] = c[3] == (uint32_t)kGravuUnset ? rgb[1] : c[3];
    for (int i = 0; i < 4; i++) {
        // The clamp keeps an opacity outside 0..kGravuOne from spilling out of the alpha byte when
        // it is shifted into place.
        int32_t a = std::clamp(opacity[i], 0, kGravuOne);
        stops[i] = (uint32_t)((a * 255) >> 16) << 24 | (rgb[i] & 0x00ffffffu);
    }
}

// Gradient points: unset x1, y1 are 0, unset x2, y2 the far edges; all relative to the shape.
void prv_gradient_points(const GravuGradient *gradient, int32_t w, int32_t h, int32_t points[4]) {
    // Each coordinate resolves against its own axis of the shape, not of the level. With all four
    // unset the gradient runs from (0, 0) to (w, h), the shape's diagonal.
    points[0] = length_is_unset(gradient->x1) ? 0 : length_resolve(gradient->x1, w);
    points[1] = length_is_unset(gradient->y1) ? 0 : length_resolve(gradient->y1, h);
    points[2] = length_is_unset(gradient->x2) ? w : length_resolve(gradient->x2, w);
    points[3] = length_is_unset(gradient->y2) ? h : length_resolve(gradient->y2, h);
}

// Uses the same mask as the display test: unset, with or without bit 0x40, means a linear
// gradient, and other types pass through unchanged.
uint8_t prv_gradient_type(uint8_t type) {
    return (type & 0xbf) == kGravuKwUnset ? (uint8_t)kGravuGradientLinear : type;
}

} // namespace

// Resolves the box in the level, moves the flow to its lower right corner, and only then decides
// whether to paint. A box at absolute x 10 with width 30 leaves running_x at 40, so a following
// relative x that resolves to 5 lands at 45. A hidden rectangle returns before this and leaves the
// flow untouched.
int renderer_draw_rect(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y, int32_t rx,
                       int32_t ry, int32_t width, int32_t height, const GravuPaint *paint) {
    GravuRenderLevel *level = renderer_level(renderer);
    if (prv_hidden(level, paint->display)) return kGravuOk;
    int32_t px, py;
    prv_position(level, x, y, &px, &py);
    int32_t w = prv_size(width, level->width), h = prv_size(height, level->height);
    // The flow moves before the empty, layer and culling tests, so later relative elements get the
    // same position in a pass that skips this one.
    level->running_x = px + w;
    level->running_y = py + h;
    if (w == 0 || h == 0) return kGravuOk;
    // Corner radii resolve against the rectangle's own size and are limited to half of it, so
    // opposite corners cannot overlap: a width of 21 allows at most 10.
    int32_t radius_x = std::min(prv_size(rx, w), w / 2);
    int32_t radius_y = std::min(prv_size(ry, h), h / 2);
    uint32_t color;
    int32_t brightness;
    if (!prv_paint(renderer, layer, paint, &color, &brightness)) return kGravuOk;
    if (graphics_is_culled(renderer->graphics, px, py, w, h)) return kGravuOk;
    return prv_result(graphics_fill_rect(renderer->graphics, px, py, radius_x, radius_y, w, h,
                                         color, brightness));
}

int renderer_draw_circle(GravuRenderer *renderer, int16_t layer, int32_t cx, int32_t cy, int32_t r,
                         const GravuPaint *paint) {
    GravuRenderLevel *level = renderer_level(renderer);
    if (prv_hidden(level, paint->display)) return kGravuOk;
    int32_t px, py;
    prv_position(level, cx, cy, &px, &py);
    // A relative radius needs one reference for both axes; the smaller side of the level is taken.
    int32_t radius = prv_size(r, std::min(level->width, level->height));
    // x and y give the centre, so the flow ends at the corner of the bounding box: centre (50, 40)
    // with radius 10 leaves it at (60, 50).
    level->running_x = px + radius;
    level->running_y = py + radius;
    if (radius == 0) return kGravuOk;
    uint32_t color;
    int32_t brightness;
    if (!prv_paint(renderer, layer, paint, &color, &brightness)) return kGravuOk;
    // Culling works on boxes, so the centre is turned into the top left corner and the radius into
    // a diameter.
    if (graphics_is_culled(renderer->graphics, px - radius, py - radius, 2 * radius, 2 * radius))
        return kGravuOk;
    return prv_result(graphics_fill_circle(renderer->graphics, px, py, radius, color, brightness));
}

int renderer_draw_arc(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t arc_width, int16_t start, int16_t sweep,
                      const GravuPaint *paint) {
    GravuRenderLevel *level = renderer_level(renderer);
    if (prv_hidden(level, paint->display)) return kGravuOk;
    int32_t px, py;
    prv_position(level, x, y, &px, &py);
    int32_t w = prv_size(width, level->width), h = prv_size(height, level->height);
    level->running_x = px + w;
    level->running_y = py + h;
    // The band thickness resolves against the level's width, not the arc's own, and a thickness of
    // 0 draws nothing although the flow has moved.
    int32_t band = prv_size(arc_width, level->width);
    if (w == 0 || h == 0 || band == 0) return kGravuOk;
    // Without angles the arc is a full ring: start 0 and sweep 360. An explicit sweep of 0 is
    // passed on as 0.
    int start_angle = start == kGravuUnset16 ? 0 : start;
    int sweep_angle = sweep == kGravuUnset16 ? kFullSweep : sweep;
    uint32_t color;
    int32_t brightness;
    if (!prv_paint(renderer, layer, paint, &color, &brightness)) return kGravuOk;
    if (graphics_is_culled(renderer->graphics, px, py, w, h)) return kGravuOk;
    return prv_result(graphics_draw_arc(renderer->graphics, px, py, w, h, band, start_angle,
                                        sweep_angle, color, brightness));
}

int renderer_draw_line(GravuRenderer *renderer, int16_t layer, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, int32_t stroke_width, uint8_t cap, const GravuPaint *paint) {
    GravuRenderLevel *level = renderer_level(renderer);
    if (prv_hidden(level, paint->display)) return kGravuOk;
    // End points keep the flow: a relative coordinate adds the running position of its axis.
    auto axis = [](int32_t v, int32_t running, int32_t reference) {
        // Unlike prv_position this leaves the running position alone, because both ends have to be
        // measured from the place where the flow stood before the line. With running_x at 20,
        // relative offsets 5 and 15 give 25 and 35; the second end does not build on the first.
        return (length_is_relative(v) ? running : 0) + length_resolve(v, reference);
    };
    int32_t ax = axis(x1, level->running_x, level->width);
    int32_t ay = axis(y1, level->running_y, level->height);
    int32_t bx = axis(x2, level->running_x, level->width);
    int32_t by = axis(y2, level->running_y, level->height);
    // Only an unset stroke width becomes 1; an explicit 0 stays 0.
    int32_t width = length_is_unset(stroke_width) ? 1 : prv_size(stroke_width, level->width);
    // The flow continues from the second end point, also when the line has no length and is not
    // drawn.
    level->running_x = bx;
    level->running_y = by;
    if (ax == bx && ay == by) return kGravuOk;
    uint32_t color;
    int32_t brightness;
    if (!prv_paint(renderer, layer, paint, &color, &brightness)) return kGravuOk;
    // The box is widened by one unit on each side, since a horizontal or vertical line would
    // otherwise have an empty one. From x 10 to 30 it starts at 9 and is 22 wide.
    int32_t left = std::min(ax, bx) - 1, top = std::min(ay, by) - 1;
    if (graphics_is_culled(renderer->graphics, left, top, std::abs(bx - ax) + 2,
                           std::abs(by - ay) + 2))
        return kGravuOk;
    return prv_result(
        graphics_draw_line(renderer->graphics, ax, ay, bx, by, width, cap, color, brightness));
}

// Follows the same order as the plain rectangle: flow first, then the tests, and the stops and
// points only once the shape is known to be drawn. The rectangle has no corner radii.
int renderer_draw_gradient_rect(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y,
                                int32_t width, int32_t height, const GravuPaint *paint,
                                const GravuGradient *gradient) {
    GravuRenderLevel *level = renderer_level(renderer);
    if (prv_hidden(level, paint->display)) return kGravuOk;
    int32_t px, py;
    prv_position(level, x, y, &px, &py);
    int32_t w = prv_size(width, level->width), h = prv_size(height, level->height);
    level->running_x = px + w;
    level->running_y = py + h;
    if (w == 0 || h == 0) return kGravuOk;
    uint32_t color;
    int32_t brightness;
    if (!prv_paint(renderer, layer, paint, &color, &brightness)) return kGravuOk;
    if (graphics_is_culled(renderer->graphics, px, py, w, h)) return kGravuOk;
    uint32_t stops[4];
    // The resolved colour goes in here because it carries the element's alpha, which scales the
    // stops, and its RGB fills the unset ones.
    prv_gradient_stops(color, gradient, stops);
    int32_t p[4];
    prv_gradient_points(gradient, w, h, p);
    return prv_result(graphics_fill_gradient_rect(
        renderer->graphics, px, py, w, h, color, brightness, prv_gradient_type(gradient->type),
        p[0], p[1], p[2], p[3], stops[0], stops[1], stops[2], stops[3]));
}

int renderer_draw_gradient_arc(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t arc_width, int16_t start,
                               int16_t sweep, const GravuPaint *paint,
                               const GravuGradient *gradient) {
    GravuRenderLevel *level = renderer_level(renderer);
    if (prv_hidden(level, paint->display)) return kGravuOk;
    int32_t px, py;
    prv_position(level, x, y, &px, &py);
    int32_t w = prv_size(width, level->width), h = prv_size(height, level->height);
    level->running_x = px + w;
    level->running_y = py + h;
    int32_t band = prv_size(arc_width, level->width);
    if (w == 0 || h == 0 || band == 0) return kGravuOk;
    uint32_t color;
    int32_t brightness;
    if (!prv_paint(renderer, layer, paint, &color, &brightness)) return kGravuOk;
    if (graphics_is_culled(renderer->graphics, px, py, w, h)) return kGravuOk;
    uint32_t stops[4];
    prv_gradient_stops(color, gradient, stops);
    int32_t p[4];
    // The points refer to the box of the whole arc, not to the band or to the part that the sweep
    // covers.
    prv_gradient_points(gradient, w, h, p);
    return prv_result(graphics_fill_gradient_arc(
        renderer->graphics, px, py, w, h, band, start == kGravuUnset16 ? 0 : start,
        sweep == kGravuUnset16 ? kFullSweep : sweep, color, brightness,
        prv_gradient_type(gradient->type), p[0], p[1], p[2], p[3], stops[0], stops[1], stops[2],
        stops[3]));
}

int renderer_draw_image(GravuRenderer *renderer, int load_mode, const char *path,
                        int32_t *reference) {
    GravuRenderLevel *level = renderer_level(renderer);
    // A missing or empty path is not an error; the element just draws nothing. The image fills its
    // level and does not move the flow.
    if (level->width == 0 || level->height == 0 || !path || !path[0] ||
        level->display == kGravuKwNone)
        return kGravuOk;
    // The image takes the level's paint as it stands.
    uint32_t color = renderer_resolve_color(renderer, kGravuKwUnset, kGravuUnset,
                                            (uint32_t)kGravuUnset, kGravuUnset);
    int32_t brightness = level->brightness;
    if (!renderer_layer_matches(renderer, kGravuUnset16)) return kGravuOk;
    if (graphics_is_culled(renderer->graphics, 0, 0, level->width, level->height)) return kGravuOk;
    // The status is returned as it is, without prv_result, so that the caller can tell
    // kGravuNotFound from kGravuInvalid.
    return graphics_draw_image(renderer->graphics, 0, 0, level->width, level->height, color,
                               brightness, load_mode, path, reference);
}

int renderer_draw_canvas(GravuRenderer *renderer, svgml *view, int32_t element, int64_t time,
                         int32_t event, GravuCanvasCallback callback) {
    // Checked before the display test, so a missing callback is reported even for a hidden canvas.
    if (!callback) return graphics_fail(kGravuInvalid);
    GravuRenderLevel *level = renderer_level(renderer);
    if (level->display == kGravuKwNone) return kGravuOk;
    if (!renderer_layer_matches(renderer, kGravuUnset16)) return kGravuOk;
    if (renderer->flags & kGravuRendererPick) {
        // The whole canvas counts as hit.
        return prv_result(graphics_fill_rect(renderer->graphics, 0, 0, 0, 0, level->width,
                                             level->height, 0xffffffffu, 0));
    }
    // The callback does the drawing and reports nothing back, so the result is kGravuOk whatever
    // it does. It is reached only outside a pick pass.
    callback(view, -1, element, time, event, level->width, level->height, level->overflow_visible);
    return kGravuOk;
}

int renderer_draw_surface(GravuRenderer *renderer, int16_t layer, int64_t id) {
    GravuRenderLevel *level = renderer_level(renderer);
    if (level->display == kGravuKwNone) return kGravuOk;
    // The surface covers the level, so the flow is set to the level's far corner rather than
    // advanced by a size.
    level->running_x = level->width;
    level->running_y = level->height;
    if (level->width == 0 || level->height == 0) return kGravuOk;
    if (!renderer_layer_matches(renderer, layer)) return kGravuOk;
    return prv_result(graphics_draw_surface(renderer->graphics, id));
}
