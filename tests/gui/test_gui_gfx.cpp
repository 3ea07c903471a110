// 2-D drawing primitives: the accelerator's record layouts and the 12.4 fixed point.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/ovutil_gfx.h"

namespace {

uint32_t word(const uint8_t *record, size_t offset) {
    uint32_t v;
    memcpy(&v, record + offset, 4);
    return v;
}

int16_t half(const uint8_t *record, size_t offset) {
    int16_t v;
    memcpy(&v, record + offset, 2);
    return v;
}

TEST(GuiGfx, FillRecordsCarryTargetClipColourAndFlags) {
    uint8_t r[kOvGfxFillRectSize];
    OvGfxRect target = {1, 2, 3, 4};
    Ov_GFX_BuildFillRectCommand(r, 0x112233ffu, &target, nullptr, 2);
    EXPECT_EQ(word(r, 0), 0u);
    EXPECT_EQ(half(r, 4 + 4), 1023) << "no clip is the whole range";
    EXPECT_EQ(half(r, 12), 1);
    EXPECT_EQ(half(r, 18), 4);
    EXPECT_EQ(word(r, 20), 0x112233ffu);
    EXPECT_EQ(word(r, 24), 1u) << "flag bit 0 clear";
    EXPECT_EQ(word(r, 36), 5u);
    EXPECT_EQ(r[47], 1) << "flag bit 1";
}

TEST(GuiGfx, LinesAndTrianglesUseTwelveFourFixedPoint) {
    uint8_t l[kOvGfxLineSize];
    Ov_GFX_BuildLineCommand(l, 1, 0, nullptr, 1.0f, 0, 1.5f, 2.0f, -3.25f, 0.0f, 2, 2);
    EXPECT_EQ(word(l, 0), 5u);
    EXPECT_EQ(half(l, 32), 24);
    EXPECT_EQ(half(l, 36), -51) << "truncated toward zero";
    uint16_t width;
    memcpy(&width, l + 40, 2);
    EXPECT_EQ(width, 8) << "a width of exactly 1 is the hairline";
    Ov_GFX_BuildLineCommand(l, 1, 0, nullptr, 2.5f, 0, 0, 0, 0, 0, 0, 1);
    memcpy(&width, l + 40, 2);
    EXPECT_EQ(width, 40);

    uint8_t t[kOvGfxTriangleSize];
    OvGfxTriangle tri = {0, 0, 10, 0, 0, 10, 0xFF};
    Ov_GFX_BuildTriangleCommand(t, 7, 8, &tri, nullptr, 1);
    EXPECT_EQ(word(t, 0), 6u);
    EXPECT_EQ(half(t, 28), 160) << "x1";
    EXPECT_EQ(t[36], 7) << "three edge bits";
    float x = 1, y = 2;
    OvGfxMatrix m = {0, -1, 1, 0};
    Ov_GFX_TransformPoint(&x, &y, &m, 10, 20);
    EXPECT_EQ(x, 8.0f);
    EXPECT_EQ(y, 21.0f);
}

} // namespace
