// Drawing primitives, rendered offscreen: reference images for each family of shapes, and
// probes of the pixels that the shape rules decide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/ov_service_sdl.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/graphics/gravu_graphics.h"

namespace {

using gfxtest::alpha;
using gfxtest::blue;
using gfxtest::green;
using gfxtest::red;
using gfxtest::screen_pixel;

constexpr int32_t kOne = 0x10000;
constexpr int kSize = 64; // logical screen of these tests
constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kRed = 0xff0000ff;
constexpr uint32_t kGreen = 0xff00ff00;
constexpr uint32_t kBlue = 0xffff0000;
constexpr uint32_t kBlack = 0xff000000;

class Primitives : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gfxtest::open_gl()) << "no GL context under the offscreen driver";
        g = gfxtest::new_context(kSize, kSize);
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override {
        if (g) graphics_destroy(g);
    }
    gfxtest::Image frame() { return gfxtest::read_screen(kSize, kSize); }
    void expect_reference(const char *name) {
        EXPECT_EQ(gfxtest::compare_with_reference(frame(), name), "");
    }
    bool lit(const gfxtest::Image &f, int x, int y) {
        return (screen_pixel(f, x, y) & 0xffffff) != 0;
    }
    // Colour channels within a few steps.
    static bool near(uint32_t a, uint32_t b) {
        return abs(red(a) - red(b)) <= 3 && abs(green(a) - green(b)) <= 3 &&
               abs(blue(a) - blue(b)) <= 3;
    }

    GravuGraphics *g = nullptr;
};

TEST_F(Primitives, RectanglesAndCircles) {
    graphics_fill_rect(g, 2, 2, 0, 0, 20, 12, kRed, kOne);
    graphics_fill_rect(g, 26, 2, 6, 4, 30, 20, kGreen, kOne);
    graphics_fill_rect(g, 2, 18, 0, 5, 20, 12, kBlue, kOne); // rounded mesh, horizontal radius 0
    graphics_fill_circle(g, 40, 44, 14, kWhite, kOne);
    graphics_fill_circle(g, 8, 50, 0, kWhite, kOne); // r 0: nothing
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 2, 2), kRed);
    EXPECT_EQ(screen_pixel(f, 21, 13), kRed);
    EXPECT_FALSE(lit(f, 22, 13));
    EXPECT_FALSE(lit(f, 26, 2)); // cut off by the elliptic corner
    EXPECT_EQ(screen_pixel(f, 29, 2), kGreen);
    EXPECT_EQ(screen_pixel(f, 2, 18), kBlue); // no horizontal radius: the corner stays square
    EXPECT_EQ(screen_pixel(f, 40, 31), kWhite);
    EXPECT_FALSE(lit(f, 28, 32));
    EXPECT_FALSE(lit(f, 8, 50));
    expect_reference("primitives_rects_circles");
}

TEST_F(Primitives, BrightnessScalesColourButNotAlpha) {
    // Blue 0xff with alpha 0x80 at brightness 0.5 writes (0, 0, 0.5, 0.502), blended over
    // black with source alpha: blue 0.5 x 0.502.
    graphics_fill_rect(g, 0, 0, 0, 0, 10, 10, 0x80ff0000, kOne / 2);
    uint32_t c = screen_pixel(frame(), 5, 5);
    EXPECT_EQ(red(c), 0);
    EXPECT_NEAR(blue(c), 64, 1);
}

TEST_F(Primitives, ArcBands) {
    // A band of 50 is drawn 32 wide: a ring of radius 52 keeps a hole of radius 20.
    graphics_draw_arc(g, -20, -20, 104, 104, 50, 0, 360, kRed, kOne);
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 32, 32 - 25), kRed);
    EXPECT_FALSE(lit(f, 32, 32 - 15));
    // Start 0 and sweep -90 cover the quarter left of 12 o'clock.
    graphics_clear(g, kBlack);
    graphics_draw_arc(g, 22, 22, 20, 20, 4, 0, -90, kGreen, kOne);
    graphics_draw_arc(g, 0, 0, 0, 64, 8, 0, 360, kWhite, kOne); // zero width: nothing
    f = frame();
    EXPECT_EQ(screen_pixel(f, 26, 26), kGreen);
    EXPECT_FALSE(lit(f, 37, 26));
    EXPECT_FALSE(lit(f, 26, 37));
    EXPECT_FALSE(lit(f, 0, 32));
    // An elliptic arc and a half ring.
    graphics_draw_arc(g, 4, 46, 56, 16, 3, 45, 270, kBlue, kOne);
    graphics_draw_arc(g, 46, 4, 14, 14, 5, 90, 180, kRed, kOne);
    expect_reference("primitives_arcs");
}

TEST_F(Primitives, GradientArcKeepsItsFullBand) {
    graphics_fill_gradient_arc(g, -20, -20, 104, 104, 50, 0, 360, kWhite, kOne,
                               kGravuGradientLinear, 0, 0, 104, 0, kRed, kRed, kRed, kRed);
    EXPECT_EQ(screen_pixel(frame(), 32, 32 - 15), kRed);
}

TEST_F(Primitives, ArcPickHasATouchToleranceOutside) {
    struct Case {
        int outside; // pixels outside the outer edge, just after the start angle
        bool hit;
    } cases[] = {{-2, true}, {-5, true}, {-8, false}, {5, true}, {10, false}};
    for (const Case &c : cases) {
        graphics_begin_pick(g, 33, -c.outside);
        graphics_mark_element(g, 8);
        graphics_draw_arc(g, 0, 0, 64, 64, 6, 0, 90, kWhite, kOne);
        graphics_end_pick(g);
        EXPECT_EQ(graphics_get_hit(g, 0, -1), c.hit ? 8 : -1) << c.outside;
    }
}

TEST_F(Primitives, LinesInEveryDirectionAndCap) {
    // Each direction once forwards and once backwards: every band must face the viewer.
    const int lines[][4] = {{4, 4, 28, 4},    {28, 9, 4, 9},    {4, 14, 4, 28},   {9, 28, 9, 14},
                            {14, 12, 22, 20}, {30, 20, 22, 12}, {14, 30, 22, 22}, {30, 22, 22, 30}};
    for (const auto &l : lines)
        graphics_draw_line(g, l[0], l[1], l[2], l[3], 2, kGravuCapButt, kWhite, kOne);
    graphics_draw_line(g, 38, 8, 58, 8, 6, kGravuCapRound, kRed, kOne);
    graphics_draw_line(g, 38, 20, 58, 20, 6, 0x80, kGreen, kOne); // unset cap: reaches beyond
    graphics_draw_line(g, 58, 30, 38, 44, 6, kGravuCapRound, kBlue, kOne);
    graphics_draw_line(g, 44, 50, 44, 62, 40, kGravuCapButt, kRed, kOne); // drawn 32 wide
    gfxtest::Image f = frame();
    for (const auto &l : lines) {
        int mx = (l[0] + l[2]) / 2, my = (l[1] + l[3]) / 2;
        EXPECT_TRUE(lit(f, mx, my)) << l[0] << "," << l[1] << " to " << l[2] << "," << l[3];
    }
    EXPECT_FALSE(lit(f, 36, 8)); // a round cap ends at the end point
    EXPECT_TRUE(lit(f, 36, 20)); // any other cap value reaches half the width beyond
    EXPECT_TRUE(lit(f, 44 - 15, 56));
    EXPECT_FALSE(lit(f, 44 - 18, 56));
    expect_reference("primitives_lines");
}

TEST_F(Primitives, LinearRadialAndBilinearGradients) {
    graphics_fill_gradient_rect(g, 0, 0, 32, 16, kWhite, kOne, kGravuGradientLinear, 0, 0, 32, 0,
                                kRed, kBlue, 0, 0);
    graphics_fill_gradient_rect(g, 32, 0, 32, 32, kWhite, kOne, kGravuGradientRadial, 16, 16, 32,
                                32, kWhite, kBlack, 0, 0);
    graphics_fill_gradient_rect(g, 0, 32, 32, 32, kWhite, kOne, kGravuGradientBilinear, 0, 0, 32,
                                32, kRed, kGreen, kBlue, kWhite);
    // Degenerate points draw nothing.
    graphics_fill_gradient_rect(g, 32, 32, 32, 32, kWhite, kOne, kGravuGradientLinear, 5, 5, 5, 5,
                                kRed, kRed, 0, 0);
    graphics_fill_gradient_rect(g, 32, 32, 32, 32, kWhite, kOne, kGravuGradientRadial, 5, 5, 5, 20,
                                kRed, kRed, 0, 0);
    gfxtest::Image f = frame();
    uint32_t left = screen_pixel(f, 0, 8), right = screen_pixel(f, 31, 8);
    EXPECT_GT(red(left), 240);
    EXPECT_LT(blue(left), 15);
    EXPECT_GT(blue(right), 240);
    EXPECT_LT(red(right), 15);
    EXPECT_GT(red(screen_pixel(f, 48, 16)), 240); // radial centre
    EXPECT_LT(red(screen_pixel(f, 63, 31)), 10);  // radial corner
    // Bilinear: colours 1 to 4 at the top-left, top-right, bottom-left and bottom-right.
    EXPECT_TRUE(near(screen_pixel(f, 0, 32), kRed));
    EXPECT_TRUE(near(screen_pixel(f, 31, 32), kGreen));
    EXPECT_TRUE(near(screen_pixel(f, 0, 63), kBlue));
    EXPECT_TRUE(near(screen_pixel(f, 31, 63), kWhite));
    EXPECT_FALSE(lit(f, 48, 48));
    expect_reference("primitives_gradients");
}

// A linear gradient runs from its first point to its second and keeps the end colour beyond:
// a 280 px rect whose second point lies at 140 ends its blend at x = 150.
TEST_F(Primitives, LinearGradientEndsAtItsSecondPoint) {
    graphics_destroy(g);
    g = gfxtest::new_context(300, 300);
    ASSERT_NE(g, nullptr);
    struct Case {
        int x2, y2;       // second point inside the rect (the first is its top-left corner)
        int end_x, end_y; // where the end colour is first reached, in screen pixels
    } cases[] = {{140, 0, 150, -1}, {70, 0, 80, -1}, {280, 0, 289, -1}, {0, 100, -1, 110}};
    for (const Case &c : cases) {
        graphics_clear(g, kBlack);
        graphics_fill_gradient_rect(g, 10, 10, 280, 280, kWhite, kOne, kGravuGradientLinear, 0, 0,
                                    c.x2, c.y2, kRed, kBlue, 0, 0);
        gfxtest::Image f = gfxtest::read_screen(300, 300);
        if (c.end_x >= 0) {
            int mid = 10 + (c.end_x - 10) / 2;
            EXPECT_TRUE(near(screen_pixel(f, c.end_x, 100), kBlue)) << c.x2;
            EXPECT_TRUE(near(screen_pixel(f, 289, 100), kBlue)) << c.x2;
            EXPECT_NEAR(red(screen_pixel(f, mid, 100)), 127, 6) << c.x2;
            EXPECT_GT(red(screen_pixel(f, c.end_x - 4, 100)), 0) << c.x2;
        } else {
            int mid = 10 + (c.end_y - 10) / 2;
            EXPECT_TRUE(near(screen_pixel(f, 100, c.end_y), kBlue));
            EXPECT_TRUE(near(screen_pixel(f, 100, 289), kBlue));
            EXPECT_NEAR(red(screen_pixel(f, 100, mid)), 127, 6);
        }
        EXPECT_TRUE(near(screen_pixel(f, 10, 10), kRed)) << c.x2;
    }
}

// A 2 x 2 image in each upload format: red, green / blue, white (alpha 0x80 where the format
// has alpha, so that the image program's alpha product shows).
struct FormatCase {
    const char *name;
    uint32_t format;
    std::vector<uint8_t> data; // rows padded to 32-bit words
    int level;                 // what a full channel shows after blending with the alpha
};

std::vector<FormatCase> prv_format_cases() {
    auto u16 = [](std::initializer_list<uint16_t> values) {
        std::vector<uint8_t> out;
        for (uint16_t v : values) out.insert(out.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
        return out;
    };
    auto u32 = [](std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> out;
        for (uint32_t v : values)
            out.insert(out.end(),
                       {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
        return out;
    };
    return {
        {"RGB888", 0x00180888, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}, 255},
        {"RGBA8888",
         0x00208888,
         {255, 0, 0, 0x80, 0, 255, 0, 0x80, 0, 0, 255, 0x80, 255, 255, 255, 0x80},
         128},
        {"RGB565", 0x01100565, u16({0xf800, 0x07e0, 0x001f, 0xffff}), 255},
        {"ARGB4444", 0x01104444, u16({0x8f00, 0x80f0, 0x800f, 0x8fff}), 136},
        {"RGBA5551", 0x01105551, u16({0xf801, 0x07c1, 0x003f, 0xffff}), 255},
        {"BGR888", 0x01180888, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}, 255},
        {"BGRA8888",
         0x01208888,
         {0, 0, 255, 0x80, 0, 255, 0, 0x80, 255, 0, 0, 0x80, 255, 255, 255, 0x80},
         128},
        {"ARGB1555", 0x02101555, u16({0xfc00, 0x83e0, 0x801f, 0xffff}), 255},
        {"RGBA8888 word", 0x02208888, u32({0xff000080, 0x00ff0080, 0x0000ff80, 0xffffff80}), 128},
        {"RGBA6666",
         0x02186666,
         // R in bits 18-23, G 12-17, B 6-11, A 0-5 of a 24-bit word; rows padded to 8 bytes
         {0x3f, 0x00, 0xfc, 0x3f, 0xf0, 0x03, 0, 0, 0xff, 0x0f, 0x00, 0xff, 0xff, 0xff, 0, 0},
         255},
    };
}

TEST_F(Primitives, BitmapsInEveryUploadFormat) {
    std::vector<FormatCase> cases = prv_format_cases();
    int slot = 1;
    for (const FormatCase &c : cases) {
        graphics_clear(g, kBlack);
        graphics_draw_bitmap(g, 0, 0, 8, 8, kWhite, kOne, slot++, 1, c.format, 0, 0, 0, 0, 0, 2, 2,
                             (int32_t)c.data.size(), c.data.data());
        gfxtest::Image f = frame();
        uint32_t px[4] = {screen_pixel(f, 1, 1), screen_pixel(f, 6, 1), screen_pixel(f, 1, 6),
                          screen_pixel(f, 6, 6)};
        int full = c.level;
        const uint32_t expected[4] = {0x0000ff, 0x00ff00, 0xff0000, 0xffffff};
        for (int i = 0; i < 4; i++) {
            for (int ch = 0; ch < 3; ch++) {
                int want = ((expected[i] >> (8 * ch)) & 0xff) ? full : 0;
                EXPECT_NEAR((int)((px[i] >> (8 * ch)) & 0xff), want, 2)
                    << c.name << " pixel " << i << " channel " << ch;
            }
        }
    }
}

TEST_F(Primitives, CoverageAndRunLengthBitmapsTintWithTheColour) {
    // 1-bit coverage, least significant bit first: row 0 = 1 0 1, row 1 = 0 1 0.
    const uint8_t bits[8] = {0x05, 0, 0, 0, 0x02, 0, 0, 0};
    graphics_draw_bitmap(g, 0, 0, 12, 8, kRed, kOne, 1, 1, 0x00010001, 0, 0, 0, 0, 0, 3, 2, 8,
                         bits);
    // Run-length coverage: a literal of two (0, 255), then a run of four zeros.
    const uint8_t glyph[5] = {0x02, 0x00, 0xff, 0x84, 0x00};
    graphics_draw_bitmap(g, 20, 0, 12, 8, kGreen, kOne, -1, 0, 0x10080008, 0, 0, 0, 0, 0, 3, 2, 5,
                         glyph);
    // A broken run-length stream (its last run is cut) is decoded up to its end.
    const uint8_t cut[2] = {0x85, 0xff};
    graphics_draw_bitmap(g, 40, 0, 12, 8, kBlue, kOne, -1, 0, 0x10080008, 0, 0, 0, 0, 0, 3, 2, 1,
                         cut);
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 1, 1), kRed);
    EXPECT_FALSE(lit(f, 5, 1));
    EXPECT_EQ(screen_pixel(f, 9, 1), kRed);
    EXPECT_EQ(screen_pixel(f, 5, 5), kRed);
    EXPECT_FALSE(lit(f, 21, 1));
    EXPECT_EQ(screen_pixel(f, 25, 1), kGreen);
    EXPECT_FALSE(lit(f, 25, 5));
    EXPECT_FALSE(lit(f, 45, 1));
}

TEST_F(Primitives, NinePatchStretchesOnlyTheMiddle) {
    // 8 x 8 with a one-pixel marker frame and borders 2: corners red, edges green, middle blue.
    std::vector<uint8_t> image(8 * 8 * 4, 0);
    for (int y = 1; y < 7; y++) {
        for (int x = 1; x < 7; x++) {
            bool edge_x = x < 3 || x >= 5, edge_y = y < 3 || y >= 5;
            uint32_t c = edge_x && edge_y ? kRed : (edge_x || edge_y ? kGreen : kBlue);
            memcpy(&image[(y * 8 + x) * 4], &c, 4);
        }
    }
    graphics_draw_bitmap(g, 0, 0, 40, 40, kWhite, kOne, 2, 1, 0x00208888, 0, 2, 2, 2, 2, 8, 8,
                         (int32_t)image.size(), image.data());
    // Too small for its borders: nothing.
    graphics_draw_bitmap(g, 44, 44, 3, 3, kWhite, kOne, 2, 1, 0x00208888, 0, 2, 2, 2, 2, 8, 8,
                         (int32_t)image.size(), image.data());
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 0, 0), kRed);
    EXPECT_EQ(screen_pixel(f, 1, 1), kRed);
    EXPECT_EQ(screen_pixel(f, 2, 0), kGreen);
    EXPECT_EQ(screen_pixel(f, 20, 20), kBlue);
    EXPECT_EQ(screen_pixel(f, 38, 39), kRed);
    EXPECT_FALSE(lit(f, 45, 45));
    expect_reference("primitives_nine_patch");
}

TEST_F(Primitives, SmallerUploadClearsTheEdgeOfALargerTexture) {
    std::vector<uint8_t> white(16 * 16 * 4, 0xff), red_image(8 * 8 * 4);
    for (size_t i = 0; i < red_image.size(); i += 4) memcpy(&red_image[i], &kRed, 4);
    graphics_draw_bitmap(g, 0, 0, 16, 16, kWhite, kOne, 3, 1, 0x00208888, 0, 0, 0, 0, 0, 16, 16,
                         (int32_t)white.size(), white.data());
    graphics_draw_bitmap(g, 0, 0, 8, 8, kWhite, kOne, 3, 2, 0x00208888, 0, 0, 0, 0, 0, 8, 8,
                         (int32_t)red_image.size(), red_image.data());
    // The slot's texture stays 16 x 16; show all of it.
    graphics_clear(g, kBlack);
    graphics_draw_texture_quad(g, kWhite, kOne, 0x00208888, 0, 0, 16, 16, 0, 0, 16, 16, 16, 16);
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 7, 7), kRed);
    EXPECT_FALSE(lit(f, 8, 2)); // 4 columns right of the image cleared
    EXPECT_FALSE(lit(f, 11, 7));
    EXPECT_FALSE(lit(f, 2, 11));               // 4 rows below it cleared
    EXPECT_EQ(screen_pixel(f, 12, 2), kWhite); // beyond them: the old content
    EXPECT_EQ(screen_pixel(f, 2, 12), kWhite);
}

TEST_F(Primitives, SurfaceIsCompositedUpright) {
    int32_t id = graphics_alloc_surface(g, 32, 32);
    ASSERT_EQ(id, 0);
    ASSERT_EQ(graphics_set_target(g, id, 1), 0);
    graphics_fill_rect(g, 0, 0, 0, 0, 32, 8, kRed, kOne);   // top band
    graphics_fill_rect(g, 0, 24, 0, 0, 8, 8, kGreen, kOne); // bottom-left square
    ASSERT_EQ(graphics_set_target(g, -1, 0), 0);
    graphics_translate(g, 16, 16, 0);
    EXPECT_EQ(graphics_draw_surface(g, id), 0);
    EXPECT_EQ(graphics_draw_surface(g, id + 1), 22);
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 30, 17), kRed);
    EXPECT_EQ(screen_pixel(f, 18, 46), kGreen);
    EXPECT_FALSE(lit(f, 40, 46));
    EXPECT_FALSE(lit(f, 8, 8)); // nothing outside the surface's box
}

TEST_F(Primitives, ClipRectangleFollowsRotation) {
    graphics_translate(g, 32, 32, 0);
    graphics_rotate(g, 45 * kOne, 0, 0, kOne);
    graphics_set_clip_rect(g, -10, -10, 20, 20);
    graphics_fill_rect(g, -32, -32, 0, 0, 64, 64, kWhite, kOne);
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 32, 32), kWhite);
    EXPECT_EQ(screen_pixel(f, 32, 19), kWhite); // the rotated square reaches up to 14 pixels
    EXPECT_FALSE(lit(f, 22, 22));               // its corners are cut away
    // A clip that excludes the shape draws nothing; clipping switched off draws everything.
    graphics_clear(g, kBlack);
    graphics_set_clip_rect(g, 100, 100, 5, 5);
    graphics_fill_rect(g, -5, -5, 0, 0, 10, 10, kRed, kOne);
    EXPECT_FALSE(lit(frame(), 32, 32));
    graphics_set_clip_rect(g, 0, 0, (int32_t)0x80000000, (int32_t)0x80000000);
    graphics_fill_rect(g, -5, -5, 0, 0, 10, 10, kRed, kOne);
    EXPECT_EQ(screen_pixel(frame(), 32, 32), kRed);
}

} // namespace
