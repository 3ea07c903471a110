// Resolution rules of the element renderer: lengths against the level box, an element's colour
// and brightness from its opacities and the inherited paint, and the layer test.
#include <algorithm>

#include "toolkit/graphics/graphics_private.h"
#include "toolkit/graphics/gravu_renderer.h"

// Turns an element's raw values into numbers that can be drawn. The length functions work on a
// packed value alone, while colour, brightness and layer all combine the element's value with the
// level that renderer_level picks from the renderer's stack. Nothing here writes to a level, so
// the results depend on what was pushed before the call.
bool length_is_unset(int32_t value) {
    return value == kGravuUnset;
}

bool length_is_relative(int32_t value) {
    return ((uint32_t)value & 0xf0000000u) == 0x20000000u;
}

// The low 16 bits are signed pixels and bits 16 to 27 a signed percentage. 0x2032000A against a
// reference of 200 gives 10 + 50 * 200 / 100 = 110.
int32_t length_resolve(int32_t value, int32_t reference) {
    if (value == kGravuUnset || value == 0x40000000) return 0;
    int32_t pixels = (int16_t)(value & 0xffff);
    // The left shift drops the top four bits, and the arithmetic right shift then extends the
    // percentage's sign.
    int32_t percent = ((int32_t)((uint32_t)value << 4)) >> 20;
    return pixels + (int32_t)((int64_t)percent * reference / 100);
}

GravuRenderLevel *renderer_level(GravuRenderer *renderer) {
    // Past the last level (an overflowing push) the operations work on level 0.
    int index = renderer->level;
    if (index < 0 || index >= kGravuLevelCount) {
        graphics_fail(kGravuInvalid);
        index = 0;
    }
    return &renderer->levels[index];
}

uint32_t renderer_resolve_color(GravuRenderer *renderer, uint8_t visibility, int32_t opacity,
                                uint32_t fill, int32_t fill_opacity) {
    if (renderer->flags & kGravuRendererPick) return 0xffffffffu;
    const GravuRenderLevel *level = renderer_level(renderer);
    // Bit 0x40 is masked out, so an unset keyword counts as unset with or without it.
    if ((visibility & 0xbf) == kGravuKwUnset) visibility = level->visibility;
    if (fill == (uint32_t)kGravuUnset || fill == (uint32_t)kGravuInherit) fill = level->fill;
    if (fill_opacity == kGravuUnset || fill_opacity == kGravuInherit)
        fill_opacity = level->fill_opacity;
    int32_t a;
    if (opacity == kGravuUnset) {
        a = level->opacity;
    } else if (opacity == kGravuInherit) {
        // Inherit multiplies the level's value by itself, whereas unset takes it once.
        a = graphics_mul_fixed(level->opacity, level->opacity);
    } else {
        a = graphics_mul_fixed(opacity, level->opacity);
    }
    if (visibility == kGravuKwHidden || fill == kGravuColorNone) a = 0;
    a = std::clamp(a, 0, kGravuOne);
    if (!(a >= kGravuOne && fill_opacity >= kGravuOne))
        a = graphics_mul_fixed(a, std::clamp(fill_opacity, 0, kGravuOne));
    // The fill's own top byte is dropped: alpha comes only from the opacities and visibility.
    return (uint32_t)((a * 255) >> 16) << 24 | (fill & 0x00ffffffu);
}

int32_t renderer_resolve_brightness(GravuRenderer *renderer, int32_t brightness) {
    const GravuRenderLevel *level = renderer_level(renderer);
    int32_t b;
    if (brightness == kGravuUnset) {
        b = level->brightness;
    } else if (brightness == kGravuInherit) {
        b = graphics_mul_fixed(level->brightness, level->brightness);
    } else {
        b = graphics_mul_fixed(brightness, level->brightness);
    }
    return std::clamp(b, 0, kGravuOne);
}

bool renderer_layer_matches(GravuRenderer *renderer, int16_t layer) {
    if (renderer->flags & (kGravuRendererSurface | kGravuRendererAlphaOnly)) return true;
    int32_t effective = (layer == kGravuUnset16 ? 0 : layer) + renderer_level(renderer)->layer_base;
    // Negative layers have no pass of their own and join pass 0: layer -3 on base 1 gives -2.
    return effective == renderer->layer_pass || (effective < 0 && renderer->layer_pass == 0);
}
