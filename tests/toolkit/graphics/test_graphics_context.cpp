// Graphics context: creation, projection, the matrix stack, surfaces, pick mode, clearing and
// render features, on the window's real GL context.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/ov_service_sdl.h"
#include "support/scratch.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/graphics/gravu_graphics.h"

namespace {

using gfxtest::screen_pixel;

constexpr int32_t kOne = 0x10000;

class GraphicsContext : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gfxtest::open_gl()) << "no GL context under the offscreen driver";
        graphics = gfxtest::new_context(64, 48);
        ASSERT_NE(graphics, nullptr);
    }
    void TearDown() override {
        if (graphics) {
            EXPECT_EQ(graphics_destroy(graphics), 0);
        }
    }

    // Screen pixel of a point in the current coordinates.
    void project(float x, float y, float z, float out[2]) {
        GravuMatrix pm;
        matrix_multiply(&pm, &graphics->projection, graphics_current_matrix(graphics));
        graphics_project_point(graphics, &pm, x, y, z, out);
    }

    GravuGraphics *graphics = nullptr;
};

TEST_F(GraphicsContext, CreatesEveryProgramAndLeavesNoGlError) {
    for (int i = 0; i < kGravuProgramCount; i++) EXPECT_NE(graphics->programs[i], 0u) << i;
    // The solid programs use no texture; the image programs have a sampler; only the clipped
    // ones see the clip planes.
    EXPECT_GE(graphics->locations[kGravuProgramSolid][kGravuLocColor], 0);
    EXPECT_GE(graphics->locations[kGravuProgramImage][kGravuLocTexSampler], 0);
    EXPECT_GE(graphics->locations[kGravuProgramSolid][kGravuLocClipPlane0], 0);
    EXPECT_EQ(graphics->locations[kGravuProgramSolid + 7][kGravuLocClipPlane0], -1);
    EXPECT_GE(graphics->locations[kGravuProgramShapedSolid][kGravuLocShapingWeight], 0);
    EXPECT_EQ(graphics->meshes[kGravuMeshRing].index_count, 2160);
    EXPECT_EQ(graphics->meshes[kGravuMeshRoundedRect].index_count, 76);
    EXPECT_EQ(graphics_get_error(graphics), 0u);
    EXPECT_EQ(graphics_create(nullptr, 64, 48, 0, 0, 0, 1), nullptr); // options must be 0
}

TEST_F(GraphicsContext, TheNextContextTakesThePreparedProgramsAndDrawsWithThem) {
    graphics_prepare_programs();
    GravuGraphics *prepared = gfxtest::new_context(64, 48);
    ASSERT_NE(prepared, nullptr);
    // The set went to that context: the next one compiles its own.
    GravuGraphics probe = {};
    EXPECT_FALSE(graphics_take_prepared_programs(&probe));
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    for (int i = 0; i < kGravuProgramCount; i++) {
        GLint linked = 0;
        gl->glGetProgramiv(prepared->programs[i], GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << i;
        for (int k = 0; k < kGravuLocationCount; k++)
            EXPECT_EQ(prepared->locations[i][k], graphics->locations[i][k]) << i << " " << k;
    }
    graphics_fill_rect(prepared, 0, 0, 0, 0, 32, 24, 0xff00ff00, kOne);
    EXPECT_EQ(screen_pixel(gfxtest::read_screen(64, 48), 3, 3), 0xff00ff00u);
    EXPECT_EQ(graphics_get_error(prepared), 0u);
    EXPECT_EQ(graphics_destroy(prepared), 0);
}

// The start's warm-up draws run in GL contexts of their own: each leaves no error, nothing it
// made bound, and an item past the table draws nothing.
TEST_F(GraphicsContext, WarmUpDrawsLeaveNoErrorAndNothingBound) {
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    for (uint32_t item = 0; item <= kGravuWarmDrawCount; item++) {
        graphics_warm_draw(item);
        EXPECT_EQ(gl->glGetError(), (GLenum)GL_NO_ERROR) << item;
        static const GLenum kBindings[] = {GL_CURRENT_PROGRAM, GL_TEXTURE_BINDING_2D,
                                           GL_ARRAY_BUFFER_BINDING,
                                           GL_ELEMENT_ARRAY_BUFFER_BINDING};
        for (GLenum binding : kBindings) {
            GLint name = -1;
            gl->glGetIntegerv(binding, &name);
            EXPECT_EQ(name, 0) << item << " " << binding;
        }
    }
}

// Every app's toolkit makes and destroys its context on the one GL context of the window,
// between other users of it (the window manager's 2-D writes, which put back the program they
// found current).
TEST_F(GraphicsContext, ContextsComeAndGoBetweenOtherGlUsers) {
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    ASSERT_EQ(graphics_fill_rect(graphics, 2, 2, 0, 0, 20, 12, 0xff0000ffu, kOne), 0);
    ASSERT_EQ(graphics_destroy(graphics), 0);
    graphics = nullptr;
    // No deleted program stays current: a user that puts the current program back would hand
    // GL a name that no longer exists.
    GLint current = -1;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(gl->glGetError(), (GLenum)GL_NO_ERROR);
    // An error another user left behind is not the next context's own.
    gl->glUseProgram(0x7fffffff);
    graphics = gfxtest::new_context(64, 48);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics_get_error(graphics), 0u);
}

TEST_F(GraphicsContext, OrthographicScreenMapsCornersAndSetsViewport) {
    ASSERT_EQ(graphics_set_screen(graphics, 300, 300, 0, 0, 0), 0);
    float p[2];
    project(0, 0, 0, p);
    EXPECT_NEAR(p[0], 0, 1e-3);
    EXPECT_NEAR(p[1], 0, 1e-3);
    project(300, 300, 0, p);
    EXPECT_NEAR(p[0], 300, 1e-3);
    EXPECT_NEAR(p[1], 300, 1e-3);
    GLint viewport[4];
    Ov_ServiceSdl_GetGlTable()->glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1200);
    EXPECT_EQ(viewport[3], 1200);
}

TEST_F(GraphicsContext, PerspectiveKeepsThePixelPlaneAndShowsDepth) {
    ASSERT_EQ(graphics_set_screen(graphics, 300, 300, 16, 0, 0), 0);
    float p[2];
    for (auto [x, y] : {std::pair{0, 0}, {300, 300}, {75, 210}}) {
        project((float)x, (float)y, 0, p);
        EXPECT_NEAR(p[0], x, 1e-2);
        EXPECT_NEAR(p[1], y, 1e-2);
    }
    // A point moved towards the viewer (negative z) moves away from the centre.
    graphics_translate(graphics, 0, 0, -4);
    project(300, 150, 0, p);
    EXPECT_GT(p[0], 300.5f);
}

TEST_F(GraphicsContext, MatrixStackRefusesOverflowAndUnderflow) {
    EXPECT_EQ(graphics_pop_matrix(graphics), 22);
    for (int i = 1; i < kGravuMatrixStackDepth; i++) ASSERT_EQ(graphics_push_matrix(graphics), 0);
    graphics_translate(graphics, 5, 0, 0);
    GravuMatrix before;
    graphics_get_matrix(graphics, &before);
    EXPECT_EQ(graphics_push_matrix(graphics), 22); // the 16th push
    GravuMatrix after;
    graphics_get_matrix(graphics, &after);
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);
    for (int i = 1; i < kGravuMatrixStackDepth; i++) ASSERT_EQ(graphics_pop_matrix(graphics), 0);
    graphics_get_matrix(graphics, &after);
    EXPECT_EQ(after.m[12], 0.0f); // the translation lived above the bottom entry
}

TEST_F(GraphicsContext, TransformsPostMultiplyAndSkipNoOps) {
    GravuMatrix identity;
    matrix_identity(&identity);
    struct Case {
        const char *what;
        void (*apply)(GravuGraphics *);
    } no_ops[] = {
        {"rotate 720", [](GravuGraphics *g) { graphics_rotate(g, 720 * kOne, 0, 0, kOne); }},
        {"rotate about (0, 0, 0)",
         [](GravuGraphics *g) { graphics_rotate(g, 45 * kOne, 0, 0, 0); }},
        {"scale 1", [](GravuGraphics *g) { graphics_scale(g, kOne, kOne, kOne); }},
        {"translate z without depth", [](GravuGraphics *g) { graphics_translate(g, 0, 0, 9); }},
    };
    for (const Case &c : no_ops) {
        graphics_load_matrix(graphics, &identity);
        c.apply(graphics);
        GravuMatrix m;
        graphics_get_matrix(graphics, &m);
        EXPECT_EQ(memcmp(&m, &identity, sizeof(m)), 0) << c.what;
    }
    // Translate then rotate: the rotation happens about the translated origin.
    graphics_load_matrix(graphics, &identity);
    graphics_translate(graphics, 10, 20, 0);
    graphics_rotate(graphics, 90 * kOne, 0, 0, 2 * kOne); // the axis is normalised
    float in[4] = {5, 0, 0, 1}, out[4];
    transform_point(graphics_current_matrix(graphics), in, out);
    EXPECT_NEAR(out[0], 10, 1e-4);
    EXPECT_NEAR(out[1], 25, 1e-4);
}

TEST_F(GraphicsContext, SurfacesRollOverEightSlots) {
    int32_t ids[8];
    for (int i = 0; i < 8; i++) {
        ids[i] = graphics_alloc_surface(graphics, 10, 10);
        EXPECT_EQ(ids[i], i);
    }
    EXPECT_EQ(graphics_alloc_surface(graphics, 10, 10), (int32_t)0x80000000);
    // Released to count 0, the surface keeps its id until an allocation takes the slot.
    EXPECT_EQ(graphics_surface_release(graphics, ids[3]), 0);
    EXPECT_EQ(graphics_surface_ref(graphics, ids[3]), ids[3]);
    EXPECT_EQ(graphics_surface_release(graphics, ids[3]), 0);
    EXPECT_EQ(graphics_surface_release(graphics, ids[3]), 22); // below zero
    int32_t next = graphics_alloc_surface(graphics, 10, 10);
    EXPECT_EQ(next, 11); // ids roll on: slot 11 mod 8 = 3 is the free one
    EXPECT_EQ(graphics_surface_ref(graphics, ids[3]), (int32_t)0x80000000); // stale
    EXPECT_EQ(graphics_set_target(graphics, ids[3], 1), 22);
    EXPECT_EQ(graphics_set_target(graphics, next, 1), 0);
    EXPECT_EQ(graphics_set_target(graphics, -1, 0), 0);
}

TEST_F(GraphicsContext, PickListsHitsTopmostFirst) {
    graphics_begin_pick(graphics, 20, 20);
    const struct {
        int64_t element;
        int x;
        uint32_t color;
    } shapes[] = {{100, 10, 0xffffffff},
                  {200, 30, 0xffffffff},
                  {300, 15, 0xffffffff},
                  {400, 15, 0}}; // colour 0 cannot be hit
    for (const auto &s : shapes) {
        graphics_mark_element(graphics, s.element);
        graphics_fill_rect(graphics, s.x, 10, 0, 0, 20, 20, s.color, kOne);
    }
    EXPECT_EQ(graphics_end_pick(graphics), 0);
    EXPECT_EQ(graphics_get_hit(graphics, 0, -7), 300);
    EXPECT_EQ(graphics_get_hit(graphics, 1, -7), 100);
    EXPECT_EQ(graphics_get_hit(graphics, 2, -7), -7);
}

TEST_F(GraphicsContext, PickOverflowAnswersTheFallback) {
    graphics_begin_pick(graphics, 5, 5);
    for (int i = 1; i <= 31; i++) {
        graphics_mark_element(graphics, i * 8);
        graphics_fill_rect(graphics, 0, 0, 0, 0, 10, 10, 0xffffffff, kOne);
    }
    EXPECT_EQ(graphics_end_pick(graphics), 22);
    EXPECT_EQ(graphics_get_hit(graphics, 0, 0x80000000), 0x80000000);
}

TEST_F(GraphicsContext, PickFollowsTransformsAndClip) {
    graphics_begin_pick(graphics, 52, 12);
    graphics_translate(graphics, 50, 10, 0);
    graphics_mark_element(graphics, 8);
    graphics_fill_rect(graphics, 0, 0, 0, 0, 4, 4, 0xffffffff, kOne);
    // A clip rectangle that leaves the pick point outside makes every test miss.
    graphics_set_clip_rect(graphics, 10, 10, 5, 5);
    graphics_mark_element(graphics, 16);
    graphics_fill_rect(graphics, 0, 0, 0, 0, 4, 4, 0xffffffff, kOne);
    graphics_set_clip_rect(graphics, 0, 0, (int32_t)0x80000000, 0);
    graphics_mark_element(graphics, 24);
    EXPECT_EQ(graphics_pick_polygon(graphics, nullptr, 0), 22);
    EXPECT_EQ(graphics_end_pick(graphics), 0);
    EXPECT_EQ(graphics_get_hit(graphics, 0, -1), 8);
    EXPECT_EQ(graphics_get_hit(graphics, 1, -1), -1);
}

TEST_F(GraphicsContext, ClearHonoursAlphaAndColourMasks) {
    graphics_clear(graphics, 0xff0000ff); // opaque red
    graphics_clear(graphics, 0x00ff0000); // alpha 0: nothing
    gfxtest::Image frame = gfxtest::read_screen(64, 48);
    EXPECT_EQ(screen_pixel(frame, 3, 3), 0xff0000ffu);
    // Alpha-only writes keep the colour channels.
    graphics_enable_feature(graphics, kGravuFeatureAlphaOnly);
    graphics_clear(graphics, 0x80ff0000);
    graphics_disable_feature(graphics, kGravuFeatureAlphaOnly);
    frame = gfxtest::read_screen(64, 48);
    EXPECT_EQ(screen_pixel(frame, 3, 3), 0x800000ffu);
    // The identity feature pushes the matrix and resets it; disabling pops it again.
    graphics_translate(graphics, 7, 0, 0);
    graphics_enable_feature(graphics, kGravuFeatureIdentity);
    EXPECT_EQ(graphics_current_matrix(graphics)->m[12], 0.0f);
    graphics_disable_feature(graphics, kGravuFeatureIdentity);
    EXPECT_EQ(graphics_current_matrix(graphics)->m[12], 7.0f);
}

TEST_F(GraphicsContext, CullingUsesTheScreenWithAMargin) {
    EXPECT_EQ(graphics_is_culled(graphics, -20, 0, 10, 10), 1);
    EXPECT_EQ(graphics_is_culled(graphics, -10, 0, 10, 10), 0); // touches the margin
    EXPECT_EQ(graphics_is_offscreen(graphics, -10, 0, 10, 10), 1);
    EXPECT_EQ(graphics_is_culled(graphics, 10, 10, 0, 10), 1);
    EXPECT_EQ(graphics_is_culled(graphics, 60, 40, 10, 10), 0);
    graphics_translate(graphics, 100, 0, 0);
    EXPECT_EQ(graphics_is_culled(graphics, 0, 0, 10, 10), 1);
}

TEST_F(GraphicsContext, ScreenshotIsThePresentedFrameAtScreenSize) {
    graphics_fill_rect(graphics, 0, 0, 0, 0, 32, 24, 0xff0000ff, kOne);
    graphics_fill_rect(graphics, 32, 24, 0, 0, 32, 24, 0xff00ff00, kOne);
    // The screenshot key reads the frame on screen: present what was drawn.
    Ov_ServiceSdl_ReleaseGl();
    Ov_ServiceSdl_PresentFrame(nullptr);
    Ov_ServiceSdl_AcquireGl();
    std::string path = ovscratch::pattern("ov_screenshot_");
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    FILE *file = fdopen(fd, "wb");
    ASSERT_EQ(graphics_write_png(graphics, file), 0);
    fclose(file);
    gfxtest::Image png;
    ASSERT_TRUE(gfxtest::read_png(path, &png));
    unlink(path.c_str());
    EXPECT_EQ(png.width, 64);
    EXPECT_EQ(png.height, 48);
    EXPECT_EQ(png.at(3, 3), 0xff0000ffu);   // top-left quarter red
    EXPECT_EQ(png.at(40, 30), 0xff00ff00u); // bottom-right quarter green
    EXPECT_EQ(png.at(40, 3), 0xff000000u);
    EXPECT_EQ(graphics_write_png(graphics, nullptr), 22);
}

} // namespace
