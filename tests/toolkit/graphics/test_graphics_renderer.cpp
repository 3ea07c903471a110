// Element renderer: paint and alpha resolution, the layer test, the level stack with its flow,
// clipping and transforms, and the element drawing operations, drawn on the real GL context.
#include <gtest/gtest.h>

#include "host/ov_service_sdl.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/graphics/gravu_renderer.h"

namespace {

using gfxtest::alpha;
using gfxtest::blue;
using gfxtest::red;
using gfxtest::screen_pixel;

// Opacity, brightness and scale are 16.16 fixed point: 0x10000 is 1.0, kOne / 2 is 0x8000 or 0.5,
// and -kOne mirrors an axis.
constexpr int32_t kOne = 0x10000;
constexpr int kSize = 64;
constexpr uint32_t kRedFill = 0x000000ff; // markup colours carry 0 in the top byte

// Goes through 16 bits so that a negative length stays in the low half and leaves the upper bits,
// which pct() and rel() use, at zero: px(-20) is 0x0000ffec, not 0xffffffec.
int32_t px(int v) {
    return (int32_t)(uint16_t)(int16_t)v;
}
// The percentage sits above the 16 pixel bits: pct(50) is 0x00320000. The mask keeps 12 bits, so a
// negative value cannot spill into bit 28 and above, where rel() has its flag.
int32_t pct(int v) {
    return (int32_t)((uint32_t)(v & 0xfff) << 16);
}
// Marks the offset as counted from the level's running position instead of its origin; rel(2) is
// 0x20000002, two pixels after the previous sibling.
int32_t rel(int v) {
    return 0x20000000 | px(v);
}

GravuPaint paint(uint32_t fill = kRedFill, int32_t opacity = kGravuUnset,
                 uint8_t display = kGravuKwUnset) {
    // Positional initialisation: the values must stay in the order of GravuPaint's fields, or an
    // opacity would land in another slot without a compile error.
    return GravuPaint{display, kGravuKwUnset, kGravuUnset, opacity, fill, kGravuUnset};
}

// Tests drive the renderer through r and look at its effect through g, whose matrix_index follows
// the renderer's level changes. The context is therefore created before the renderer and destroyed
// after it.
class Renderer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gfxtest::open_gl());
        g = gfxtest::new_context(kSize, kSize);
        ASSERT_NE(g, nullptr);
        r = renderer_create(gfxtest::instance(), kSize, kSize, 0, 0, 0);
        ASSERT_NE(r, nullptr);
    }
    void TearDown() override {
        renderer_destroy(r);
        graphics_destroy(g);
    }
    gfxtest::Image frame() { return gfxtest::read_screen(kSize, kSize); }
    bool lit(const gfxtest::Image &f, int x, int y) {
        // The top byte is alpha and is masked off, so opaque black background counts as unlit.
        return (screen_pixel(f, x, y) & 0xffffff) != 0;
    }
    // A container level as the view pass opens one.
    void open_level(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t overflow) {
        // The push comes first so that the viewport belongs to the new level and goes away with
        // its pop. A failing ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(renderer_push_state(r), 0);
        ASSERT_EQ(renderer_set_viewport(r, x, y, w, h, overflow), 0);
    }

    GravuGraphics *g = nullptr;
    GravuRenderer *r = nullptr;
};

TEST_F(Renderer, AlphaComesFromVisibilityOpacitiesAndFill) {
    struct Case {
        const char *what;
        int32_t level_opacity; // a container's opacity, multiplied into the level
        uint8_t visibility;
        int32_t opacity;
        uint32_t fill;
        int32_t fill_opacity;
        uint32_t expected;
    } cases[] = {
        {"opaque by default", kGravuUnset, kGravuKwUnset, kGravuUnset, 0x00123456, kGravuUnset,
         0xff123456},
        {"inherit squares the level's 0.5", kOne / 2, kGravuKwUnset, kGravuInherit, 0x00123456,
         kGravuUnset, 0x3f123456},
        {"own 0.5 times the level's 0.5", kOne / 2, kGravuKwUnset, kOne / 2, 0x00123456,
         kGravuUnset, 0x3f123456},
        {"fill's own top byte is dropped", kGravuUnset, kGravuKwUnset, kOne, 0x80123456, kOne,
         0xff123456},
        {"fill-opacity halves", kGravuUnset, kGravuKwUnset, kGravuUnset, 0x00123456, kOne / 2,
         0x7f123456},
        {"hidden", kGravuUnset, kGravuKwHidden, kGravuUnset, 0x00123456, kGravuUnset, 0x00123456},
        {"fill none", kGravuUnset, kGravuKwUnset, kGravuUnset, kGravuColorNone, kGravuUnset,
         0x00000000},
        {"opacity above 1 is capped", kGravuUnset, kGravuKwUnset, 2 * kOne, 0x00123456, kGravuUnset,
         0xff123456},
    };
    for (const Case &c : cases) {
        // Without the reset each case would open its level inside the previous one and multiply
        // that level's opacity into its result.
        renderer_reset(r);
        renderer_push_state(r);
        renderer_set_paint(r, kGravuKwUnset, kGravuKwUnset, kGravuUnset, c.level_opacity,
                           (uint32_t)kGravuUnset, kGravuUnset);
        EXPECT_EQ(renderer_resolve_color(r, c.visibility, c.opacity, c.fill, c.fill_opacity),
                  c.expected)
            << c.what;
    }
    // Picking: every element counts, hidden ones too.
    renderer_begin_pick(r, 1, 1);
    // In pick mode neither the visibility nor the fill has a say: the answer is full white with
    // full alpha instead of 0x00123456.
    EXPECT_EQ(renderer_resolve_color(r, kGravuKwHidden, kGravuUnset, 0x00123456, kGravuUnset),
              0xffffffffu);
    renderer_end_pick(r);
}

TEST_F(Renderer, BrightnessMultipliesAndIsClamped) {
    renderer_push_state(r);
    renderer_set_paint(r, kGravuKwUnset, kGravuKwUnset, kOne / 2, kGravuUnset,
                       (uint32_t)kGravuUnset, kGravuUnset);
    // The level holds 0.5. Unset leaves that value, inherit multiplies it by itself to 0.25, 4.0 x
    // 0.5 = 2.0 is cut to 1.0, and a negative product is raised to 0.
    EXPECT_EQ(renderer_resolve_brightness(r, kGravuUnset), kOne / 2);
    EXPECT_EQ(renderer_resolve_brightness(r, kGravuInherit), kOne / 4);
    EXPECT_EQ(renderer_resolve_brightness(r, 4 * kOne), kOne);
    EXPECT_EQ(renderer_resolve_brightness(r, -kOne), 0);
}

// An element is drawn in the one pass that equals base plus layer: base 3 and layer 1 match pass
// 4, not pass 1. An unset layer counts as 0, and with base 0 a negative layer falls into pass 0 as
// well.
TEST_F(Renderer, LayerTestUsesTheLayerBase) {
    struct Case {
        int16_t base, layer, pass;
        bool drawn;
    } cases[] = {{0, kGravuUnset16, 0, true},
                 {0, -3, 0, true},
                 {0, 1, 0, false},
                 {0, 1, 1, true},
                 {3, 1, 4, true},
                 {3, 1, 1, false},
                 {0, -3, 1, false}};
    for (const Case &c : cases) {
        renderer_reset(r);
        renderer_push_state(r);
        renderer_add_layer(r, c.base);
        renderer_set_layer_pass(r, c.pass);
        EXPECT_EQ(renderer_layer_matches(r, c.layer), c.drawn)
            << c.base << " + " << c.layer << " in pass " << c.pass;
    }
    // 0x8000 is one more than an int16_t can hold, and it is refused with an error instead of
    // being wrapped to a negative pass.
    EXPECT_EQ(renderer_set_layer_pass(r, 0x8000), 22);
}

TEST_F(Renderer, LevelStackBoundsAndMirroring) {
    EXPECT_EQ(renderer_pop_state(r), 22);
    // Starts at 1 because the base level already takes one of the kGravuLevelCount places; that
    // level can't be popped either, as the check above shows.
    for (int i = 1; i < kGravuLevelCount; i++) ASSERT_EQ(renderer_push_state(r), 0);
    EXPECT_EQ(renderer_push_state(r), 22); // a 16th push
    renderer_reset(r);
    EXPECT_EQ(r->level, 0);
    // The reset must unwind the context's matrix stack together with the levels, although no pop
    // was made.
    EXPECT_EQ(g->matrix_index, 0);

    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    GLint face = 0;
    renderer_push_state(r);
    // A negative scale on one axis reverses the winding of every triangle, so the front face has
    // to change to clockwise until the level is popped.
    renderer_scale(r, -kOne, kOne, kGravuUnset); // a mirrored group
    gl->glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CW);
    // Mirrored shapes still face the viewer: x maps to -(x - 10).
    graphics_translate(g, -10, 0, 0);
    GravuPaint p = paint();
    // With x mapped to 10 - x, the rect from 0 to 10 covers the same screen columns again. Without
    // the translation it would lie left of the screen and the probe at (5, 5) would prove nothing.
    renderer_draw_rect(r, kGravuUnset16, px(0), px(0), px(0), px(0), px(10), px(10), &p);
    renderer_pop_state(r);
    gl->glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    EXPECT_TRUE(lit(frame(), 5, 5));
}

TEST_F(Renderer, RelativeSiblingsFollowTheFlow) {
    open_level(px(0), px(0), kGravuUnset, kGravuUnset, kGravuKwVisible);
    GravuPaint p = paint();
    const int32_t xs[] = {rel(0), rel(0), px(40), rel(2)};
    const int32_t ws[] = {px(10), px(10), px(5), px(10)};
    // Right edges: 0 + 10 = 10, then 10 + 10 = 20. The absolute x of 40 restarts the flow at 40 +
    // 5 = 45, and the last rect begins at 45 + 2 = 47 and ends at 57.
    const int expected_right[] = {10, 20, 45, 57};
    for (int i = 0; i < 4; i++) {
        renderer_draw_rect(r, kGravuUnset16, xs[i], px(0), px(0), px(0), ws[i], px(4), &p);
        EXPECT_EQ(renderer_level(r)->running_x, expected_right[i]) << i;
    }
    // Hidden shapes leave the flow alone; empty ones still move it.
    GravuPaint hidden = paint(kRedFill, kGravuUnset, kGravuKwNone);
    renderer_draw_rect(r, kGravuUnset16, rel(0), px(0), px(0), px(0), px(5), px(4), &hidden);
    EXPECT_EQ(renderer_level(r)->running_x, 57);
    // The flow goes to x plus width even at width 0, here 3 + 0, and so moves back from 57.
    renderer_draw_rect(r, kGravuUnset16, px(3), px(0), px(0), px(0), px(0), px(4), &p);
    EXPECT_EQ(renderer_level(r)->running_x, 3);
    // A line of no length draws nothing but moves the flow to its end.
    renderer_draw_line(r, kGravuUnset16, px(10), px(10), px(10), px(10), px(3), kGravuKwButt, &p);
    EXPECT_EQ(renderer_level(r)->running_x, 10);
    EXPECT_EQ(renderer_level(r)->running_y, 10);
    // One frame serves all probes: column 21 lies in the gap between 20 and 40, column 46 in the
    // two pixels skipped by rel(2).
    gfxtest::Image f = frame();
    EXPECT_TRUE(lit(f, 15, 1));
    EXPECT_FALSE(lit(f, 21, 1));
    EXPECT_TRUE(lit(f, 41, 1));
    EXPECT_TRUE(lit(f, 48, 1));
    EXPECT_FALSE(lit(f, 46, 1));
    EXPECT_FALSE(lit(f, 10, 10));
}

TEST_F(Renderer, ShapeSizesResolveAgainstTheLevel) {
    // rx beyond half the width is cut to half: with ry likewise, a 40 x 40 rect becomes a disc.
    open_level(px(0), px(0), px(40), px(40), kGravuKwVisible);
    GravuPaint p = paint();
    // The radii of 30 are cut to 20, giving a disc around (20, 20). The pixel (4, 4) is about 22
    // away from the centre and stays dark, while (10, 10) is about 14 away and is lit.
    renderer_draw_rect(r, kGravuUnset16, px(0), px(0), px(30), px(30), px(40), px(40), &p);
    gfxtest::Image f = frame();
    EXPECT_FALSE(lit(f, 4, 4));
    EXPECT_TRUE(lit(f, 20, 1));
    EXPECT_TRUE(lit(f, 10, 10));
    renderer_pop_state(r);
    // A circle of 50% in a 200 x 100 level has radius 50.
    open_level(px(0), px(0), px(200), px(100), kGravuKwVisible);
    // The radius follows the level's height of 100 here; half of the width would give 100. The
    // flow ends at centre plus radius on both axes, 0 + 50.
    renderer_draw_circle(r, kGravuUnset16, px(0), px(0), pct(50), &p);
    EXPECT_EQ(renderer_level(r)->running_x, 50);
    EXPECT_EQ(renderer_level(r)->running_y, 50);
}

TEST_F(Renderer, GradientWithoutColoursUsesTheFill) {
    GravuPaint p = paint(kRedFill, kOne / 2);
    GravuGradient gradient{kGravuKwUnset,
                           kGravuUnset,
                           kGravuUnset,
                           kGravuUnset,
                           kGravuUnset,
                           {(uint32_t)kGravuUnset, (uint32_t)kGravuUnset, (uint32_t)kGravuUnset,
                            (uint32_t)kGravuUnset},
                           {kGravuUnset, kGravuUnset, kGravuUnset, kGravuUnset}};
    renderer_draw_gradient_rect(r, kGravuUnset16, px(0), px(0), px(32), px(16), &p, &gradient);
    gfxtest::Image f = frame();
    // Probes near both ends and in the middle, since a blend left over from unset colours or stops
    // would show as a difference between them.
    for (int x : {1, 16, 30}) {
        uint32_t c = screen_pixel(f, x, 8);
        EXPECT_NEAR(red(c), 127, 2) << x; // red at alpha 0.5 over black, everywhere
        EXPECT_EQ(blue(c), 0);
    }
}

TEST_F(Renderer, ImagesAndCanvasesWithoutContent) {
    // No image to draw: hidden level, empty box, no path; none of them fails.
    EXPECT_EQ(renderer_draw_image(r, 1, "", nullptr), 0);
    EXPECT_EQ(renderer_draw_image(r, 1, nullptr, nullptr), 0);
    open_level(px(0), px(0), px(20), px(20), kGravuKwVisible);
    renderer_set_paint(r, kGravuKwNone, kGravuKwUnset, kGravuUnset, kGravuUnset,
                       (uint32_t)kGravuUnset, kGravuUnset);
    EXPECT_EQ(renderer_draw_image(r, 1, "missing.png", nullptr), 0);
    renderer_pop_state(r);
    // A canvas needs its paint callback; in pick mode its whole box counts as hit.
    EXPECT_EQ(renderer_draw_canvas(r, nullptr, 8, 0, 51, nullptr), 22);
    // The pick point (30, 5) lies inside the canvas level opened next, which spans x 20 to 40 and
    // y 0 to 20.
    renderer_begin_pick(r, 30, 5);
    open_level(px(20), px(0), px(20), px(20), kGravuKwHidden);
    renderer_mark_element(r, 8);
    // Draws nothing, so the hit can only come from the canvas box. It captures nothing, which lets
    // it convert to a plain function pointer.
    auto callback = [](svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
        return 0;
    };
    EXPECT_EQ(renderer_draw_canvas(r, nullptr, 8, 0, 51, callback), 0);
    // Nothing is drawn under this second mark, so the hit has to stay with element 8.
    renderer_mark_element(r, 16);
    renderer_end_pick(r);
    EXPECT_EQ(renderer_get_hit(r, 0, -1), 8);
}

TEST_F(Renderer, ViewportsClipAndPopsRestoreTheOuterClip) {
    GravuPaint p = paint();
    open_level(px(8), px(8), px(40), px(40), kGravuKwHidden);
    // Offsets add up: the outer box covers 8 to 48 on screen and this one 28 to 68, so only 28 to
    // 48 remains visible.
    open_level(px(20), px(20), px(40), px(40), kGravuKwHidden); // reaches beyond the outer one
    renderer_draw_rect(r, kGravuUnset16, px(-20), px(-20), px(0), px(0), px(80), px(80), &p);
    // Tested in the inner level's coordinates against the combined clip: x 30 is screen column 58,
    // inside the inner box but past the outer edge at 48. The next rect starts at 38 and ends at
    // 43, so it is visible.
    EXPECT_EQ(renderer_is_clipped(r, px(30), px(0), px(5), px(5)), 1);
    EXPECT_EQ(renderer_is_clipped(r, px(10), px(10), px(5), px(5)), 0);
    renderer_pop_state(r);
    GravuPaint blue_paint = paint(0x00ff0000);
    // Covers 0 to 20 on screen, so the outer clip must cut it at 8: (9, 9) is blue and (6, 9)
    // stays dark.
    renderer_draw_rect(r, kGravuUnset16, px(-8), px(-8), px(0), px(0), px(20), px(20), &blue_paint);
    renderer_pop_state(r);
    gfxtest::Image f = frame();
    EXPECT_TRUE(lit(f, 30, 30));  // inside both
    EXPECT_FALSE(lit(f, 50, 50)); // inside the inner box only
    EXPECT_FALSE(lit(f, 4, 4));   // outside the outer box
    EXPECT_EQ(blue(screen_pixel(f, 9, 9)), 255);
    EXPECT_FALSE(lit(f, 6, 9)); // the outer clip still holds after the inner pop
    EXPECT_EQ(gfxtest::compare_with_reference(f, "renderer_clip"), "");
}

TEST_F(Renderer, FeaturesAreSwitchedOnceAndUndoneAtThePop) {
    renderer_push_state(r);
    // The return value holds just the bits that this call switched on, which is why repeating a
    // feature yields 0.
    EXPECT_EQ(renderer_enable_features(r, kGravuFeatureDither | 4), kGravuFeatureDither | 4);
    EXPECT_EQ(renderer_enable_features(r, kGravuFeatureDither), 0); // already on
    EXPECT_EQ(renderer_enable_features(r, kGravuFeatureIdentity), kGravuFeatureIdentity);
    EXPECT_TRUE(r->flags & kGravuRendererSurface);
    EXPECT_TRUE(renderer_layer_matches(r, 5)); // every layer while rendering into a surface
    EXPECT_EQ(renderer_disable_features(r, kGravuFeaturesNone), 0);
    EXPECT_EQ(renderer_enable_features(r, kGravuFeaturesNone), 0); // switches all off
    // Switching off also returns 0, so the level's feature word and the renderer's flags have to
    // show that it took effect.
    EXPECT_EQ(renderer_level(r)->features, 0);
    EXPECT_FALSE(r->flags & kGravuRendererSurface);
    renderer_enable_features(r, kGravuFeatureAlphaOnly);
    EXPECT_TRUE(r->flags & kGravuRendererAlphaOnly);
    // The pop alone must undo the alpha-only mode, with no disable call before it, and leave the
    // matrix stack where it was before the push.
    renderer_pop_state(r);
    EXPECT_FALSE(r->flags & kGravuRendererAlphaOnly);
    EXPECT_EQ(g->matrix_index, 0);
}

} // namespace
