// Text: runs with kerning and underline, font fitting, anchoring, and text areas with line
// breaks, vertical alignment, row limits and ellipses, in the watch's fonts.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/graphics/gravu_renderer.h"

namespace {

using gfxtest::screen_pixel;

constexpr int32_t kOne = 0x10000;
constexpr int kWidth = 160, kHeight = 160;
constexpr uint32_t kWhite = 0xffffffff;
constexpr const char *kFamily = "Marivo-Regular";

// Narrows to 16 bits and then widens without sign, so a negative value keeps its bit pattern in
// the low half and leaves the upper half zero: px(120) is 120, px(-1) is 0xffff.
int32_t px(int v) {
    return (int32_t)(uint16_t)(int16_t)v;
}

// The initializer is positional, so its values must stay in the field order of GravuTextStyle.
// Overflow comes before anchor there, the reverse of the parameter order here.
GravuTextStyle style(int16_t size, uint8_t anchor = kGravuKwUnset,
                     uint8_t overflow = kGravuKwUnset) {
    return GravuTextStyle{kFamily,       size,          kGravuUnset16, kGravuUnset16,
                          kGravuUnset16, kGravuKwUnset, kGravuKwUnset, kGravuKwUnset,
                          kGravuUnset16, overflow,      anchor};
}

GravuPaint white() {
    return GravuPaint{kGravuKwUnset, kGravuKwUnset, kGravuUnset,
                      kGravuUnset,   0x00ffffff,    kGravuUnset};
}

// Each test gets its own context and renderer, so neither ink nor renderer state carries over from
// one test to the next.
class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gfxtest::open_gl());
        ASSERT_TRUE(gfxtest::open_run_folder())
            << "the watch's fonts are built into the run folder";
        g = gfxtest::new_context(kWidth, kHeight);
        ASSERT_NE(g, nullptr);
        r = renderer_create(gfxtest::instance(), kWidth, kHeight, 0, 0, 0);
        ASSERT_NE(r, nullptr);
    }
    void TearDown() override {
        // Torn down in reverse order of creation: the renderer goes first, while the context still
        // exists.
        renderer_destroy(r);
        graphics_destroy(g);
    }
    gfxtest::Image frame() { return gfxtest::read_screen(kWidth, kHeight); }
    // Any ink in the screen rows [top, bottom).
    static bool ink_in_rows(const gfxtest::Image &f, int top, int bottom) {
        // Rows are given in screen pixels, but the image holds kScale samples per pixel in each
        // direction, so both limits are scaled after being clamped to the screen. An empty range
        // gives false. The mask ignores the top byte, so opaque black is not ink.
        for (int y = std::max(0, top) * gfxtest::kScale;
             y < std::min(bottom, kHeight) * gfxtest::kScale; y++)
            for (int x = 0; x < f.width; x++)
                if (f.at(x, y) & 0xffffff) return true;
        return false;
    }
    // Gives back two separate results: the returned width, which the fitting test compares with
    // its limit, and the advance, which the anchor test uses to place the text.
    int32_t measure(const char *text, int size, int32_t *advance) {
        return Ov_Gui_LattixFont_MeasureText(g, kFamily, size, 0, 0, (int32_t)strlen(text), text,
                                             advance);
    }

    GravuGraphics *g = nullptr;
    GravuRenderer *r = nullptr;
};

TEST_F(Text, RunWidthFollowsKerningAndTheUnderlineSitsBelow) {
    // Selected at size 30, the size the run is drawn in, so that the glyph advances and the
    // kerning add up to the run's width.
    uint16_t font = Ov_Gui_LattixFont_Select(g, kFamily, 30, 0);
    ASSERT_NE(font, 0);
    int32_t advance_a, advance_v, left, width;
    Ov_Gui_LattixFont_GetGlyphMetrics(g, font, 'A', &advance_a, &left, &width);
    Ov_Gui_LattixFont_GetGlyphMetrics(g, font, 'V', &advance_v, &left, &width);
    int32_t kerning = Ov_Gui_LattixFont_GetKerning(g, font, 'A', 'V');
    int run = graphics_draw_text_run(g, 10, 40, kWhite, kOne, kFamily, 30, kGravuTextUnderline, 0,
                                     2, "AV");
    EXPECT_EQ(run, advance_a + kerning + advance_v);
    EXPECT_LT(kerning, 0) << "the font keeps a kerning pair for AV";
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 12, 42), kWhite); // a 1-pixel line 2 below the baseline
    // The run starts at x = 10, so its last column is 10 + run - 1. The check for black below
    // leaves one column free after that.
    EXPECT_EQ(screen_pixel(f, 10 + run - 1, 42), kWhite);
    EXPECT_FALSE(screen_pixel(f, 12, 43) & 0xffffff);
    EXPECT_FALSE(screen_pixel(f, 10 + run + 1, 42) & 0xffffff);
    // Right to left: the run ends at x and its width comes back negative.
    graphics_clear(g, 0xff000000);
    int back = graphics_draw_text_run(g, 150, 40, kWhite, kOne, kFamily, 30, kGravuTextRightToLeft,
                                      0, 2, "AV");
    EXPECT_LT(back, 0);
    // Looks at the whole height, so it shows only that something was drawn after the clear, not
    // where.
    EXPECT_TRUE(ink_in_rows(frame(), 0, kHeight));
    // With 32 as the style flags the call gives the status 22 in place of a width.
    EXPECT_EQ(graphics_draw_text_run(g, 0, 0, kWhite, kOne, kFamily, 30, 32, 0, 2, "AV"), 22);
}

TEST_F(Text, FittingPicksTheLargestGridSizeThatFits) {
    const char *text = "Fitting text";
    int32_t advance;
    // The text must be too wide at the starting size, or fitting would have nothing to do.
    ASSERT_GT(measure(text, 40, &advance), 100);
    int expected = 20;
    // Works out the answer independently by trying 40, 36, 32, 28, 24 and 20. The first size at
    // most 100 wide wins; if none fits, the initial 20 stands.
    for (int size = 40; size >= 20; size -= 4) {
        if (measure(text, size, &advance) <= 100) {
            expected = size;
            break;
        }
    }
    int32_t width = 0, fitted_advance = 0, size = 40;
    fit_text(r, &width, &fitted_advance, &size, 100, kFamily, 40, 20, 4, 0, 0, 0,
             (int32_t)strlen(text), (int32_t)strlen(text), text);
    EXPECT_EQ(size, expected);
    EXPECT_LE(width, 100);
    // Without a minimum size the text keeps its size.
    size = 40;
    // Same call as above except that the minimum, 20 before, is unset.
    fit_text(r, &width, &fitted_advance, &size, 100, kFamily, 40, kGravuUnset16, 4, 0, 0, 0,
             (int32_t)strlen(text), (int32_t)strlen(text), text);
    EXPECT_EQ(size, 40);
    EXPECT_GT(width, 100);
}

TEST_F(Text, AnchorEndPlacesTheAdvanceBeforeX) {
    const char *text = "Anchor";
    int32_t advance;
    measure(text, 24, &advance);
    GravuPaint p = white();
    GravuTextStyle s = style(24, kGravuKwEnd);
    GravuTextFit fit{kGravuUnset16, kGravuUnset16, kGravuUnset16};
    // The hit test shows the box the text occupies.
    for (auto [x, hit] : {std::pair{120 - advance + 2, true},
                          {118, true},
                          {123, false},
                          {120 - advance - 3, false}}) {
        renderer_begin_pick(r, x, 35);
        renderer_mark_element(r, 8);
        renderer_draw_text(r, kGravuUnset16, px(120), px(40), kGravuUnset, kGravuUnset, &p, &s,
                           &fit, 6, text);
        renderer_end_pick(r);
        // The element was marked as 8 before drawing; -1 is the fallback passed in for a point
        // that hits nothing.
        EXPECT_EQ(renderer_get_hit(r, 0, -1), hit ? 8 : -1) << x;
    }
    renderer_reset(r);
    renderer_draw_text(r, kGravuUnset16, px(120), px(40), kGravuUnset, kGravuUnset, &p, &s, &fit, 6,
                       text);
    EXPECT_EQ(fit.advance, advance); // measured once, kept in the element
    EXPECT_EQ(fit.size, 24);
    EXPECT_EQ(renderer_level(r)->running_x, 120 - advance);
}

TEST_F(Text, TooWideTextIsClippedOrEndsInAnEllipsis) {
    GravuPaint p = white();
    const char *text = "A text far too wide";
    // Only the first entry needs std::pair spelled out: the list's element type is deduced from
    // it, and the second is converted to that type.
    for (auto [y, overflow] : {std::pair{30, kGravuKwClip}, {70, kGravuKwEllipsis}}) {
        GravuTextStyle s = style(24, kGravuKwUnset, overflow);
        // Unset anew for each pass, so nothing measured for the clipped text reaches the one with
        // the ellipsis.
        GravuTextFit fit{kGravuUnset16, kGravuUnset16, kGravuUnset16};
        renderer_draw_text(r, kGravuUnset16, px(10), px(y), px(100), kGravuUnset, &p, &s, &fit,
                           (int32_t)strlen(text), text);
    }
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "text_overflow"), "");
}

// Turns a drawn area into one flag per line-high band. Band i matches text line i because the box
// starts at y = 0.
class TextArea : public Text {
  protected:
    // Draws the text into a box 140 wide at (10, 0) of the given height; the rows with ink.
    std::vector<bool> draw(const char *text, int height, uint8_t align = kGravuKwUnset,
                           int16_t rows = kGravuUnset16, uint8_t overflow = kGravuKwUnset) {
        GravuPaint p = white();
        GravuTextStyle s = style(20, kGravuKwUnset, overflow);
        GravuTextArea area{align, kGravuUnset16, rows};
        renderer_draw_text_area(r, kGravuUnset16, px(10), px(0), px(140), px(height), &p, &s, &area,
                                (int32_t)strlen(text), text, nullptr);
        Ov_Gui_LattixFont_GetMetrics(g, kFamily, 20, 0, &line, &ascender, &descender);
        gfxtest::Image f = frame();
        std::vector<bool> lines;
        // Counts whole bands only: a line height of 24 would give six bands and leave out the last
        // 16 rows. A positive line height is what ends the loop.
        for (int top = 0; top + line <= kHeight; top += line)
            lines.push_back(ink_in_rows(f, top, top + line));
        return lines;
    }
    int32_t line = 0, ascender = 0, descender = 0;
};

TEST_F(TextArea, NewlinesMakeEmptyLines) {
    std::vector<bool> lines = draw("a\n\nb", 150);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(lines[0]);
    EXPECT_FALSE(lines[1]);
    EXPECT_TRUE(lines[2]);
    EXPECT_FALSE(lines[3]);
}

TEST_F(TextArea, ABoxLowerThanOneLineDrawsNothing) {
    std::vector<bool> lines = draw("Hello", 10);
    for (bool ink : lines) EXPECT_FALSE(ink);
}

TEST_F(TextArea, AlignAfterPutsTheLinesAtTheBottom) {
    // Fetched before drawing because the box must be exactly five lines high; two lines set at its
    // bottom then fall into bands 3 and 4.
    int32_t l = Ov_Gui_LattixFont_GetLineHeight(g, kFamily, 20, 0);
    ASSERT_GT(l, 0);
    std::vector<bool> lines = draw("one\ntwo", 5 * l, kGravuKwAfter);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_FALSE(lines[0]);
    EXPECT_FALSE(lines[1]);
    EXPECT_FALSE(lines[2]);
    EXPECT_TRUE(lines[3]);
    EXPECT_TRUE(lines[4]);
}

TEST_F(TextArea, RowLimitEndsInAnEllipsis) {
    std::vector<bool> lines =
        draw("A long text that takes many more lines than the two rows it may use", 150,
             kGravuKwUnset, 2, kGravuKwEllipsis);
    EXPECT_TRUE(lines[0]);
    EXPECT_TRUE(lines[1]);
    // The box is high enough for more than two lines, so blank bands from here on come from the
    // row limit and not from lack of room.
    for (size_t i = 2; i < lines.size(); i++) EXPECT_FALSE(lines[i]) << i;
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "text_area_rows"), "");
}

TEST_F(TextArea, LineTableKeepsTheBreaks) {
    const char *text = "Lines broken once and read from the table later";
    std::vector<uint8_t> table(line_table_size(4));
    // The buffer belongs to the caller and is reset for the same four entries it was sized for,
    // before the first layout uses it.
    reset_line_table(table.data(), 4);
    int32_t block = 0, bytes = 0;
    layout_text_lines(r, &block, &bytes, 140, 100, kFamily, 20, 0, 0, kGravuKwClip, 20, 5, 24,
                      kGravuUnset16, (int32_t)strlen(text), text, table.data());
    EXPECT_GT(block, 0);
    EXPECT_EQ(bytes, (int32_t)strlen(text));
    int16_t known;
    // Table fields are read by byte offset; memcpy avoids any alignment demand on the byte buffer.
    memcpy(&known, &table[10], 2);
    EXPECT_GE(known, 2);
    uint32_t key;
    memcpy(&key, &table[0], 4);
    // The key combines both box dimensions, height + width * 131: 100 + 18340 = 18440.
    EXPECT_EQ(key, 100u + 140u * 131u);
    // The same box answers from the table.
    int32_t again_block = 0, again_bytes = 0;
    // Both results start from zero again, so matching values must have been written by this second
    // call.
    layout_text_lines(r, &again_block, &again_bytes, 140, 100, kFamily, 20, 0, 0, kGravuKwClip, 20,
                      5, 24, kGravuUnset16, (int32_t)strlen(text), text, table.data());
    EXPECT_EQ(again_block, block);
    EXPECT_EQ(again_bytes, bytes);
}

} // namespace
