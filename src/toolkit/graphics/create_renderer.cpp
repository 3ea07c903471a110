// The element renderer's level stack: creation, reset, push and pop, inherited paint and text
// settings, viewports and clipping, transforms, render features, surfaces and pick mode.
#include <algorithm>
#include <cstdlib>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/graphics_private.h"
#include "toolkit/graphics/gravu_renderer.h"

namespace {

// The renderer record comes from the toolkit allocator.
constexpr int kRendererAllocClass = 4;

// Feature bits in the order they are switched on, and off.
constexpr uint16_t kEnableOrder[4] = {kGravuFeatureDither, kGravuFeatureIdentity,
                                      kGravuFeatureAlphaOnly, kGravuFeatureColorOnly};
// Identity goes on before alpha-only and colour-only and off after them, so those two sit inside
// it in both directions. Dither comes first either way.
constexpr uint16_t kDisableOrder[4] = {kGravuFeatureDither, kGravuFeatureAlphaOnly,
                                       kGravuFeatureColorOnly, kGravuFeatureIdentity};
// renderer_enable_features drops bits above the low six before they reach GL or a level's record.
// A request of 0x48 is thus treated as 0x08.
constexpr uint16_t kFeatureMask = 0x3f;

constexpr const char *kEmptyFamily = "";

// Bit 6 is masked out before the comparison, so a byte that differs from kGravuKwUnset just by
// having that bit set counts as not given too. The caller then keeps the keyword the level already
// has.
bool prv_keyword_given(uint8_t value) {
    return (value & 0xbf) != kGravuKwUnset;
}

// Switches features in GL, keeping the renderer's surface and alpha-only marks in step.
void prv_switch_features(GravuRenderer *renderer, uint16_t bits, bool on) {
    const uint16_t *order = on ? kEnableOrder : kDisableOrder;
    for (int i = 0; i < 4; i++) {
        uint16_t bit = order[i];
        if (!(bits & bit)) continue;
        if (on) {
            graphics_enable_feature(renderer->graphics, bit);
        } else {
            graphics_disable_feature(renderer->graphics, bit);
        }
        // Dither and colour-only give a mark of 0, which leaves the renderer's flags as they are
        // in both branches below.
        uint8_t mark = bit == kGravuFeatureIdentity    ? kGravuRendererSurface
                       : bit == kGravuFeatureAlphaOnly ? kGravuRendererAlphaOnly
                                                       : 0;
        if (on) {
            renderer->flags |= mark;
        } else {
            renderer->flags &= (uint8_t)~mark;
        }
    }
    // Bits 4 and 16 have no GL effect; the others were handled above.
}

// Level 0 is the root that pushes copy from, directly or through other levels, so its values are
// the defaults of a whole pass. Scales, brightness and opacities start at kGravuOne because later
// settings are multiplied into most of them, and a zero would stick. The size comes from the
// renderer, so a new screen size takes effect at the next reset.
void prv_reset_level0(GravuRenderer *renderer) {
    GravuRenderLevel &l = renderer->levels[0];
    l = GravuRenderLevel{};
    l.width = renderer->width;
    l.height = renderer->height;
    l.depth = renderer->depth;
    l.scale_x = l.scale_y = l.scale_z = kGravuOne;
    l.flags = kGravuLevelClipScreen;
    l.front_face = 1;
    l.display = kGravuKwInline;
    l.visibility = kGravuKwVisible;
    // -1 stands for no target set; renderer_reset looks for levels that hold anything else.
    l.target = -1;
    l.brightness = l.opacity = l.fill_opacity = kGravuOne;
    l.fill = 0;
    l.font_family = kEmptyFamily;
    l.font_size = 32;
    // 0x8000 is one of the two values that renderer_set_text_style takes as not given, so these
    // three stay unset until a caller supplies a number.
    l.min_font_size = l.font_step = l.line_increment = 0x8000;
    l.overflow_visible = 1;
    l.clip_left = l.clip_top = l.clip_right = l.clip_bottom = kGravuUnset;
    matrix_identity(&l.saved_matrix);
}

// The running position of the parent level, null at level 0.
GravuRenderLevel *prv_parent(GravuRenderer *renderer) {
    // A stack that has overflowed, marked by a level of kGravuLevelCount, gives null as well, so
    // callers must test the result even when they know they are below level 0.
    if (renderer->level <= 0 || renderer->level >= kGravuLevelCount) return nullptr;
    return &renderer->levels[renderer->level - 1];
}

} // namespace

GravuRenderer *renderer_create(GravuInstance *instance, int width, int height, int depth,
                               int centre_x, int centre_y) {
    GravuRenderer *renderer =
        (GravuRenderer *)Ov_Gui_Glue_Alloc(instance, kRendererAllocClass, sizeof(GravuRenderer));
    if (!renderer) {
        graphics_fail(kGravuNoMemory);
        return nullptr;
    }
    *renderer = GravuRenderer{};
    renderer->instance = instance;
    renderer->graphics = get_graphics(instance);
    renderer->width = width;
    renderer->height = height;
    renderer->depth = depth;
    renderer->centre_x = centre_x;
    renderer->centre_y = centre_y;
    // The renderer is registered before the graphics context is checked, so that the failure path
    // can hand it to renderer_destroy, which takes it out of the instance again and frees it.
    set_renderer(instance, renderer);
    if (!renderer->graphics) {
        renderer_destroy(renderer);
        graphics_fail(kGravuInvalid);
        return nullptr;
    }
    renderer_reset(renderer);
    return renderer;
}

// Accepts null. The instance must still be alive, because it is asked for its current renderer and
// its allocator takes the record back. The reset comes first so that open features, targets and
// matrices do not stay behind in the graphics context, which itself is not destroyed here. The
// instance's pointer is cleared only if it still names this renderer.
void renderer_destroy(GravuRenderer *renderer) {
    if (!renderer) return;
    if (renderer->graphics) renderer_reset(renderer);
    if (get_renderer(renderer->instance) == renderer) set_renderer(renderer->instance, nullptr);
    Ov_Gui_Glue_Free(renderer->instance, renderer);
}

// Works from whatever state a pass ended in, including an overflowed stack, since the level is
// clamped before the levels are read. Pick mode and layer_pass are renderer settings rather than
// level settings and are left alone.
int renderer_reset(GravuRenderer *renderer) {
    if (!renderer || !renderer->graphics) return graphics_fail(kGravuInvalid);
    GravuGraphics *g = renderer->graphics;
    // Unwind whatever a pass left open: features, the render target and the matrices (levels
    // and identity features both pushed the graphics matrix).
    int top = std::min(renderer->level, kGravuLevelCount - 1);
    // The features of the open levels are merged first, so a feature that several levels hold is
    // switched off once.
    uint16_t open_features = 0;
    int64_t target = -1;
    for (int i = 0; i <= top; i++) {
        open_features |= renderer->levels[i].features;
        if (renderer->levels[i].target != -1) target = renderer->levels[i].target;
    }
    // Identity is left out because what it did to the matrix stack is undone by the popping loop
    // below. Its surface mark is therefore cleared by hand on the next line.
    prv_switch_features(renderer, open_features & (uint16_t)~kGravuFeatureIdentity, false);
    renderer->flags &= (uint8_t) ~(kGravuRendererSurface | kGravuRendererAlphaOnly);
    if (target != -1) graphics_set_target(g, -1, 0);
    while (g->matrix_index > 0) graphics_pop_matrix(g);
    GravuMatrix identity;
    matrix_identity(&identity);
    // Transforms made at level 0 change the bottom matrix without a push, so popping alone would
    // not bring back the identity.
    graphics_load_matrix(g, &identity);
    renderer->level = 0;
    prv_reset_level0(renderer);
    graphics_set_front_face(g, 1);
    graphics_set_clip_rect(g, 0, 0, kGravuClipOff, kGravuClipOff);
    return kGravuOk;
}

// Arguments equal to kGravuUnset keep the current value. Any open levels are thrown away, so this
// must not be called between a push and its pop.
int renderer_set_screen(GravuRenderer *renderer, int32_t width, int32_t height, int32_t depth,
                        int32_t centre_x, int32_t centre_y) {
    if (!renderer) return graphics_fail(kGravuInvalid);
    if (width != kGravuUnset) renderer->width = width;
    if (height != kGravuUnset) renderer->height = height;
    if (depth != kGravuUnset) renderer->depth = depth;
    if (centre_x != kGravuUnset) renderer->centre_x = centre_x;
    if (centre_y != kGravuUnset) renderer->centre_y = centre_y;
    // Must follow the assignments above, because the reset copies the new size into level 0.
    renderer_reset(renderer);
    return graphics_set_screen(renderer->graphics, renderer->width, renderer->height,
                               renderer->depth, renderer->centre_x, renderer->centre_y);
}

// The new level begins as a copy of the current one, which is how paint, text settings, box size,
// features and running position are inherited. What belongs to one level alone is then cleared
// again. Each successful push needs one renderer_pop_state, as both also move the graphics matrix
// stack.
int renderer_push_state(GravuRenderer *renderer) {
    // The overflow mark is sticky: further pushes and pops fail without touching a level or a
    // matrix until renderer_reset sets the level back to 0.
    if (renderer->level >= kGravuLevelCount - 1) {
        // The renderer must be reset before it is used again.
        renderer->level = kGravuLevelCount;
        return graphics_fail(kGravuInvalid);
    }
    GravuRenderLevel &next = renderer->levels[renderer->level + 1];
    next = renderer->levels[renderer->level];
    // The scale of a level covers just its own factors, since renderer_pop_state uses it to
    // convert the level's flow into the parent's units. A copied scale would be counted twice.
    next.scale_x = next.scale_y = next.scale_z = kGravuOne;
    next.overflow_visible = 1;
    // The translated and clip-applied marks are dropped, so that the pop undoes only what this
    // level does itself.
    next.flags &= (kGravuLevelClipValid | kGravuLevelClipScreen);
    renderer->level++;
    graphics_push_matrix(renderer->graphics);
    return kGravuOk;
}

int renderer_pop_state(GravuRenderer *renderer) {
    if (renderer->level <= 0 || renderer->level >= kGravuLevelCount)
        return graphics_fail(kGravuInvalid);
    GravuGraphics *g = renderer->graphics;
    GravuRenderLevel &level = renderer->levels[renderer->level];
    GravuRenderLevel &parent = renderer->levels[renderer->level - 1];
    // A translated level hands the distance its content covered back to the parent, converted by
    // its scale. With running_x at 40 and scale_x at half of kGravuOne, the parent moves on by 20.
    // Levels that were only given a viewport have already moved the parent in
    // renderer_set_viewport.
    if (level.flags & kGravuLevelTranslated) {
        parent.running_x += graphics_mul_fixed((int16_t)level.running_x, level.scale_x);
        parent.running_y += graphics_mul_fixed((int16_t)level.running_y, level.scale_y);
        parent.running_z += graphics_mul_fixed((int16_t)level.running_z, level.scale_z);
    }
    // Just the differences are switched. If the parent has dither and alpha-only and the child has
    // dither and colour-only, colour-only goes off here, alpha-only comes back on after the level
    // change, and dither is not touched.
    prv_switch_features(renderer, level.features & (uint16_t)~parent.features, false);
    uint16_t popped_features = level.features;
    uint8_t popped_flags = level.flags;
    uint8_t popped_face = level.front_face;
    renderer->level--;
    prv_switch_features(renderer, parent.features & (uint16_t)~popped_features, true);
    if (popped_face != parent.front_face) graphics_set_front_face(g, parent.front_face);
    // If this level issued a clip, the GL clip must go back to that of the nearest level below it
    // on the stack that issued one. Without such a level, clipping is switched off.
    if (popped_flags & kGravuLevelClipApplied) {
        for (int i = renderer->level; i >= 0; i--) {
            GravuRenderLevel &a = renderer->levels[i];
            if (!(a.flags & kGravuLevelClipApplied)) continue;
            if (a.clip_left != kGravuUnset) {
                // The ancestor's clip is set again in the coordinates it was made in.
                graphics_load_matrix(g, &a.saved_matrix);
                // The matrix loaded above overwrites the popped level's own entry, which the next
                // statement discards, so the parent's matrix is not disturbed.
                graphics_set_clip_rect(g, a.clip_left, a.clip_top, a.clip_right - a.clip_left,
                                       a.clip_bottom - a.clip_top);
                return graphics_pop_matrix(g) == 0 ? kGravuOk : kGravuInvalid;
            }
            break;
        }
        graphics_set_clip_rect(g, 0, 0, kGravuClipOff, kGravuClipOff);
    }
    return graphics_pop_matrix(g) == 0 ? kGravuOk : kGravuInvalid;
}

int renderer_set_layer_pass(GravuRenderer *renderer, int32_t pass) {
    // Bit 15 would become the sign of the stored 16-bit value, so a pass that has it set is
    // refused, -1 for example. Bits above it are cut off: 0x10005 is stored as 5.
    if (pass & 0x8000) return graphics_fail(kGravuInvalid);
    renderer->layer_pass = (int16_t)pass;
    return kGravuOk;
}

// Layers add up down the stack because a push copies the sum. With a base of 2, a child that adds
// 3 works at 5, and after its pop the base is 2 again.
int renderer_add_layer(GravuRenderer *renderer, int16_t layer) {
    if (layer != kGravuUnset16) renderer_level(renderer)->layer_base += layer;
    return kGravuOk;
}

int16_t renderer_get_layer_base(GravuRenderer *renderer) {
    return renderer_level(renderer)->layer_base;
}

// Brightness and opacity are multiplied into what the level inherited, so half on top of half
// gives a quarter. Inherit takes the level's present value as the factor, which also turns half
// into a quarter. Because the products are stored in the level, a second call on the same level
// compounds them. Fill and fill opacity simply replace the old value, and unset or inherit keeps
// it.
int renderer_set_paint(GravuRenderer *renderer, uint8_t display, uint8_t visibility,
                       int32_t brightness, int32_t opacity, uint32_t fill, int32_t fill_opacity) {
    if (renderer->level >= kGravuLevelCount) return graphics_fail(kGravuInvalid);
    GravuRenderLevel *l = renderer_level(renderer);
    if (prv_keyword_given(display)) l->display = display;
    if (prv_keyword_given(visibility)) l->visibility = visibility;
    if (brightness == kGravuInherit) {
        l->brightness = graphics_mul_fixed(l->brightness, l->brightness);
    } else if (brightness != kGravuUnset) {
        l->brightness = graphics_mul_fixed(brightness, l->brightness);
    }
    if (opacity == kGravuInherit) {
        l->opacity = graphics_mul_fixed(l->opacity, l->opacity);
    } else if (opacity != kGravuUnset) {
        l->opacity = graphics_mul_fixed(opacity, l->opacity);
    }
    if (fill != (uint32_t)kGravuUnset && fill != (uint32_t)kGravuInherit) l->fill = fill;
    if (fill_opacity != kGravuUnset && fill_opacity != kGravuInherit)
        l->fill_opacity = fill_opacity;
    return kGravuOk;
}

// The low two bits hold the weight and are cleared before a new one goes in, so light and bold do
// not mix. Keywords not tested here leave their part alone: bold, underlined, right-to-left text
// given regular and none keeps just its direction.
int16_t renderer_text_style_flags(int16_t flags, uint8_t weight, uint8_t decoration,
                                  uint8_t writing) {
    if (weight == kGravuKwLight) flags = (int16_t)((flags & ~3) | kGravuTextLight);
    if (weight == kGravuKwBold) flags = (int16_t)((flags & ~3) | kGravuTextBold);
    if (weight == kGravuKwRegular) flags = (int16_t)(flags & ~3);
    if (decoration == kGravuKwUnderline) flags |= kGravuTextUnderline;
    if (decoration == kGravuKwNone) flags &= (int16_t)~kGravuTextUnderline;
    if (writing == kGravuKwRl) flags |= kGravuTextRightToLeft;
    if (writing == kGravuKwLr) flags &= (int16_t)~kGravuTextRightToLeft;
    return flags;
}

int renderer_set_text_style(GravuRenderer *renderer, const char *family, int16_t size,
                            int16_t min_size, int16_t step, int16_t line_increment, uint8_t weight,
                            uint8_t decoration, uint8_t writing) {
    if (renderer->level >= kGravuLevelCount) return graphics_fail(kGravuInvalid);
    GravuRenderLevel *l = renderer_level(renderer);
    if (family && family[0]) l->font_family = family;
    // The casts matter: as an int16_t, 0x8000 is -32768 and would be widened to a negative int
    // that never equals 0x8000.
    auto given = [](int16_t v) { return (uint16_t)v != 0x8000 && (uint16_t)v != 0xc000; };
    if (given(size)) l->font_size = (uint16_t)size;
    if (given(min_size)) l->min_font_size = (uint16_t)min_size;
    if (given(step)) l->font_step = (uint16_t)step;
    if (given(line_increment)) l->line_increment = (uint16_t)line_increment;
    l->text_flags = renderer_text_style_flags(l->text_flags, weight, decoration, writing);
    return kGravuOk;
}

// Places the level's box, advances the parent's flow past it and works out the clip. It is meant
// for a freshly pushed level, whose width, height and running position are still the parent's.
// With running_x at 30, a relative x that resolves to 5 puts the box at 35, while an absolute 5
// puts it at 5.
int renderer_set_viewport(GravuRenderer *renderer, int32_t x, int32_t y, int32_t width,
                          int32_t height, uint8_t overflow) {
    GravuRenderLevel *l = renderer_level(renderer);
    GravuRenderLevel *parent = prv_parent(renderer);
    if (!length_is_relative(x)) l->running_x = 0;
    if (!length_is_relative(y)) l->running_y = 0;
    // Percentages of the origin and size refer to the parent's box, still held by this level.
    int32_t ox = l->running_x + length_resolve(x, l->width);
    int32_t oy = l->running_y + length_resolve(y, l->height);
    graphics_translate(renderer->graphics, ox, oy, 0);
    // An unset size takes the parent's, and a negative result becomes 0.
    int32_t w = length_is_unset(width) ? l->width : std::max(0, length_resolve(width, l->width));
    int32_t h =
        length_is_unset(height) ? l->height : std::max(0, length_resolve(height, l->height));
    l->width = w;
    l->height = h;
    // The level's own flow starts again in its box.
    l->running_x = l->running_y = 0;
    // The next sibling copies this position when it is pushed and flows on from there: a box at 35
    // that is 100 wide leaves the parent at 135. An element with display none takes up no room.
    if (parent && l->display != kGravuKwNone) {
        parent->running_x = ox + w;
        parent->running_y = oy + h;
    }
    bool parent_clip = parent && (parent->flags & kGravuLevelClipValid);
    l->overflow_visible = overflow != 0;
    // With visible overflow the GL clip stays as it is. The parent's edges are only restated
    // relative to the new origin for later tests: a left edge of 10 seen from a box at 4 becomes
    // 6.
    if (overflow != 0) {
        if (parent_clip) {
            l->clip_left = parent->clip_left - ox;
            l->clip_top = parent->clip_top - oy;
            l->clip_right = parent->clip_right - ox;
            l->clip_bottom = parent->clip_bottom - oy;
        }
        return kGravuOk;
    }
    int32_t left = 0, top = 0, right = w, bottom = h;
    // The box is cut down to what the parent's clip leaves of it. For a parent clip from 0 to 80
    // and a box at 20 that is 100 wide, right becomes 60. For a box at 90, right would be -10 and
    // is raised to left, which gives an empty clip and not a negative width.
    if (parent_clip) {
        left = std::max(left, parent->clip_left - ox);
        top = std::max(top, parent->clip_top - oy);
        right = std::min(right, parent->clip_right - ox);
        bottom = std::min(bottom, parent->clip_bottom - oy);
        right = std::max(right, left);
        bottom = std::max(bottom, top);
    }
    l->clip_left = left;
    l->clip_top = top;
    l->clip_right = right;
    l->clip_bottom = bottom;
    l->flags |= kGravuLevelClipValid;
    // A clip that covers the full screen size needs no GL call. The mark is inherited and not set
    // again below level 0, so once a level has clipped more tightly or been transformed, even a
    // full-sized box under it issues its clip.
    if (!(left == 0 && top == 0 && right >= renderer->width && bottom >= renderer->height))
        l->flags &= (uint8_t)~kGravuLevelClipScreen;
    if (l->flags & kGravuLevelClipScreen) return kGravuOk;
    l->flags |= kGravuLevelClipApplied;
    graphics_set_clip_rect(renderer->graphics, left, top, right - left, bottom - top);
    // Saved after the translation, so it is the matrix in which the four edges are expressed.
    // renderer_pop_state loads it to issue this clip again when a clipping descendant ends.
    graphics_get_matrix(renderer->graphics, &l->saved_matrix);
    return kGravuOk;
}

// Moves the level's origin and prepares the parent's running position for renderer_pop_state,
// which will add the level's flow to it because of the translated mark.
int renderer_translate(GravuRenderer *renderer, int32_t x, int32_t y, int32_t z) {
    GravuRenderLevel *l = renderer_level(renderer);
    GravuRenderLevel *parent = prv_parent(renderer);
    l->flags |= kGravuLevelTranslated;
    const int32_t values[3] = {x, y, z};
    const int32_t references[3] = {l->width, l->height, l->depth};
    int32_t *running[3] = {&l->running_x, &l->running_y, &l->running_z};
    int32_t *parent_running[3] = {parent ? &parent->running_x : nullptr,
                                  parent ? &parent->running_y : nullptr,
                                  parent ? &parent->running_z : nullptr};
    int32_t t[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; axis++) {
        int32_t v = values[axis];
        if (length_is_unset(v)) {
            // No translation; the flow goes on from where it is.
            if (parent) *parent_running[axis] -= *running[axis];
            continue;
        }
        int32_t resolved = length_resolve(v, references[axis]);
        if (length_is_relative(v)) {
            // With the parent at 30 and a relative offset of 5, the level is drawn at 35 and the
            // parent moves to 35. If the level's content then covers 20, an unscaled pop takes the
            // parent to 55.
            if (parent) *parent_running[axis] += (int16_t)(v & 0xffff);
            t[axis] = resolved + *running[axis];
            *running[axis] = 0;
        } else {
            t[axis] = resolved;
            *running[axis] = 0;
            if (parent) *parent_running[axis] = resolved;
        }
    }
    graphics_translate(renderer->graphics, t[0], t[1], t[2]);
    // The clip rectangle no longer matches the coordinates.
    l->flags &= (uint8_t) ~(kGravuLevelClipValid | kGravuLevelClipScreen);
    return kGravuOk;
}

// An unset angle does nothing. With no axis given the turn is about z. Since z defaults to
// kGravuOne even when x or y is given, a turn about x alone needs an explicit z of 0.
int renderer_rotate(GravuRenderer *renderer, int32_t angle, int32_t x, int32_t y, int32_t z) {
    if (angle == kGravuUnset || angle == kGravuInherit) return kGravuOk;
    GravuRenderLevel *l = renderer_level(renderer);
    if (x == kGravuUnset) x = 0;
    if (y == kGravuUnset) y = 0;
    if (z == kGravuUnset) z = kGravuOne;
    graphics_rotate(renderer->graphics, angle, x, y, z);
    // The clip-applied mark stays, so a clip issued before the turn is still undone by the pop.
    l->flags &= (uint8_t) ~(kGravuLevelClipValid | kGravuLevelClipScreen);
    return kGravuOk;
}

int renderer_scale(GravuRenderer *renderer, int32_t x, int32_t y, int32_t z) {
    GravuRenderLevel *l = renderer_level(renderer);
    if (x == kGravuUnset) x = kGravuOne;
    // A single factor scales evenly, because y and z fall back to x.
    if (y == kGravuUnset) y = x;
    if (z == kGravuUnset) z = x;
    l->scale_x = graphics_mul_fixed(l->scale_x, x);
    l->scale_y = graphics_mul_fixed(l->scale_y, y);
    l->scale_z = graphics_mul_fixed(l->scale_z, z);
    // Only a sign difference between x and y counts as a mirror: -1 in both is a half turn and
    // keeps the winding. The product is formed in 64 bits because two fixed-point factors can
    // exceed 32.
    if ((int64_t)l->scale_x * l->scale_y < 0) {
        // A mirrored level winds its shapes the other way round.
        l->front_face = l->front_face == 1 ? 2 : 1;
        graphics_set_front_face(renderer->graphics, l->front_face);
    }
    graphics_scale(renderer->graphics, x, y, z);
    l->flags &= (uint8_t) ~(kGravuLevelClipValid | kGravuLevelClipScreen);
    return kGravuOk;
}

// Returns the bits that were really switched on, which a caller can pass to
// renderer_disable_features later. 0 and 0x8000 ask for nothing, and kGravuFeaturesNone switches
// off whatever the level has.
uint16_t renderer_enable_features(GravuRenderer *renderer, uint16_t bits) {
    if (bits == 0 || bits == 0x8000) return 0;
    if (renderer->level >= kGravuLevelCount) {
        graphics_fail(kGravuInvalid);
        return 0;
    }
    GravuRenderLevel *l = renderer_level(renderer);
    if (bits == kGravuFeaturesNone) {
        renderer_disable_features(renderer, l->features);
        return 0;
    }
    // Bits the level already has, inherited ones included, are not switched again. With 0x05
    // present, a request for 0x0c adds just 0x08.
    uint16_t added = (uint16_t)(bits & kFeatureMask & ~l->features);
    prv_switch_features(renderer, added, true);
    l->features |= added;
    return added;
}

// A level may switch off a feature it inherited; renderer_pop_state turns it on again for the
// parent. Bits that are not on are ignored, and kGravuFeaturesNone is refused here because it is a
// request and not a set of bits.
uint16_t renderer_disable_features(GravuRenderer *renderer, uint16_t bits) {
    if (bits == 0 || bits == 0x8000) return 0;
    if (bits == kGravuFeaturesNone || renderer->level >= kGravuLevelCount) {
        graphics_fail(kGravuInvalid);
        return 0;
    }
    GravuRenderLevel *l = renderer_level(renderer);
    uint16_t present = (uint16_t)(bits & l->features);
    prv_switch_features(renderer, present, false);
    l->features &= (uint16_t)~present;
    return present;
}

int renderer_set_target(GravuRenderer *renderer, int64_t id, int clear) {
    GravuRenderLevel *l = renderer_level(renderer);
    // Nothing happens when the level already has this target, so clear has no effect then.
    if (l->target == id) return kGravuOk;
    int result = graphics_set_target(renderer->graphics, id, clear);
    if (result != 0) return result;
    l->target = id;
    return kGravuOk;
}

// The surface gets the size of the level's box, so renderer_set_viewport has to come first if the
// box should differ from the inherited one.
int32_t renderer_alloc_surface(GravuRenderer *renderer) {
    GravuRenderLevel *l = renderer_level(renderer);
    return graphics_alloc_surface(renderer->graphics, l->width, l->height);
}

int32_t renderer_ref_surface(GravuRenderer *renderer, int64_t id) {
    return graphics_surface_ref(renderer->graphics, id);
}

int renderer_release_surface(GravuRenderer *renderer, int64_t id) {
    return graphics_surface_release(renderer->graphics, id);
}

int renderer_clear(GravuRenderer *renderer, uint32_t color) {
    return graphics_clear(renderer->graphics, color);
}

int renderer_end_frame(GravuRenderer *renderer) {
    return graphics_end_frame(renderer->graphics);
}

// Places the box by the same rules as renderer_set_viewport but changes no state. Boxes that
// merely touch the clip count as outside: one that starts at 100 is clipped by a right edge of
// 100. After a transform the level's clip is no longer valid, and just the offscreen test of the
// graphics context decides.
int renderer_is_clipped(GravuRenderer *renderer, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
    GravuRenderLevel *l = renderer_level(renderer);
    int32_t bx = (length_is_relative(x) ? l->running_x : 0) + length_resolve(x, l->width);
    int32_t by = (length_is_relative(y) ? l->running_y : 0) + length_resolve(y, l->height);
    int32_t bw = std::max(0, length_resolve(width, l->width));
    int32_t bh = std::max(0, length_resolve(height, l->height));
    if ((l->flags & kGravuLevelClipValid) && (by >= l->clip_bottom || l->clip_top >= by + bh ||
                                              bx >= l->clip_right || l->clip_left >= bx + bw)) {
        return 1;
    }
    return graphics_is_offscreen(renderer->graphics, bx, by, bw, bh);
}

int renderer_mark_element(GravuRenderer *renderer, int64_t element) {
    graphics_mark_element(renderer->graphics, element);
    return kGravuOk;
}

int renderer_begin_pick(GravuRenderer *renderer, int x, int y) {
    // Picking starts from level 0 with an identity matrix and no clip, so levels still open are
    // lost.
    renderer_reset(renderer);
    renderer->flags |= kGravuRendererPick;
    graphics_begin_pick(renderer->graphics, x, y);
    return kGravuOk;
}

// Levels opened during picking are not unwound here.
int renderer_end_pick(GravuRenderer *renderer) {
    renderer->flags &= (uint8_t)~kGravuRendererPick;
    return graphics_end_pick(renderer->graphics);
}

bool renderer_is_picking(GravuRenderer *renderer) {
    return (renderer->flags & kGravuRendererPick) != 0;
}

int64_t renderer_get_hit(GravuRenderer *renderer, int n, int64_t fallback) {
    return graphics_get_hit(renderer->graphics, n, fallback);
}
