// Line breaking and ellipsis fitting with the watch's fonts: where lines end in European, CJK
// and Korean text, soft hyphens, long words, mandatory breaks and the ellipsis.
#include <gtest/gtest.h>

#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/glue/font_test_support.h"
#include "toolkit/i18n/next_line_length_private.h"

using namespace fonttest;

namespace {

// Checks how many bytes of a text go on one line, and how many remain when an ellipsis must fit as
// well. The fixture sets a locale, measures a prefix with the real font and passes that width on,
// so the expected results are byte offsets into UTF-8 that do not rest on particular glyph widths.
// The font locale is set without a context argument, so it outlives the fixture object and is
// reset after each test.
const char *kLatin = "Marivo-Regular";
const char *kSystem = "System-Regular";

class LineBreakTest : public ::testing::Test {
  protected:
    void SetUp() override { gluetest::reset(); }
    void TearDown() override { Ov_Gui_FontResetLocale(); }
    // Passes the whole string as the range: start 0, then its byte length both as the count and as
    // the total size. Mode 'A' only cuts the text, while 'S' also keeps room for an ellipsis.
    int32_t line(const std::string &text, int32_t max_width, const char *family = kLatin,
                 char mode = 'A') {
        return next_line_length(fonts.graphics, max_width, family, 20, 0, 0, mode, 0,
                                (int32_t)text.size(), (int32_t)text.size(), text.c_str());
    }
    // Sets the locale in the app context and in the font code together, so that the two agree
    // before anything is measured.
    void use_locale(uint32_t locale) {
        fonts.app.ctx.locale = locale;
        Ov_Gui_FontSetLocale(locale);
    }
    FontApp fonts;
};

TEST_F(LineBreakTest, EuropeanLinesEndAtSpacesAndAfterDashesWhereTheLocaleAllows) {
    const std::string text = "well-known words";
    struct Case {
        uint32_t locale;
        std::string fits; // what the width holds, plus one pixel
        // Bytes placed on the line, counted from the start of the text.
        int32_t expected;
    } cases[] = {
        {kUifwkLocaleEnUs, "well-known wo", 11}, // after the space
        {kUifwkLocaleEnUs, "well-kno", 8},       // no opportunity: the word is split
        {kUifwkLocaleDeDe, "well-kno", 5},       // right after the dash
        {kUifwkLocaleDeDe, "well-known wo", 11},
    };
    for (const Case &c : cases) {
        use_locale(c.locale);
        // "well-known wo" fits 13 bytes, but the line goes back to the last opportunity and ends
        // at 11, with the space counted in. The spare pixel lets the prefix fit without making
        // room for another letter.
        EXPECT_EQ(line(text, fonts.advance(kLatin, 20, c.fits) + 1), c.expected) << c.fits;
    }
    use_locale(kUifwkLocaleEnUs);
    EXPECT_EQ(line(text, 1000), (int32_t)text.size());
    EXPECT_EQ(line("Supercalifragilistic", fonts.advance(kLatin, 20, "Supercal") + 1), 8);
    // The count stops before the newline, so a caller has to step over that byte itself.
    EXPECT_EQ(line("ab\ncd", 1000), 2);
}

TEST_F(LineBreakTest, KinsokuKatakanaAndKoreanRules) {
    struct Case {
        uint32_t locale;
        std::string text;
        std::string fits;
        int32_t expected;
    } cases[] = {
        {kUifwkLocaleJaJp, "です。明日", "です", 3},                // no line starts with 。
        {kUifwkLocaleJaJp, "あまって", "あま", 3},                  // nor with a small kana
        {kUifwkLocaleJaJp, "ああ「い", "ああ「", 3},                // no line ends with 「
        {kUifwkLocaleJaJp, "あアイ", "あア", 3},                    // katakana stay together
        {kUifwkLocaleKoKr, "오늘은날씨가좋습니다", "오늘은날", 12}, // no spaces: split when full
        {kUifwkLocaleKoKr, "오늘은 날씨가", "오늘은 날", 9},        // at the space
    };
    // Each kana, Hangul syllable and ideograph here takes three bytes. For "です。明日" two characters
    // fit, but 。 would then start the next line, so す moves down with it and 3 bytes remain. The
    // Korean line ends at 9, before the space, whereas the English one counts its space.
    for (const Case &c : cases) {
        use_locale(c.locale);
        EXPECT_EQ(line(c.text, fonts.advance(kSystem, 20, c.fits) + 1, kSystem), c.expected)
            << c.text;
    }
}

TEST_F(LineBreakTest, SoftHyphenIsInvisibleUntilItBreaksTheLine) {
    use_locale(kUifwkLocaleEnUs);
    const std::string text = "extra\xC2\xAD"
                             "ord";
    EXPECT_EQ(fonts.advance(kLatin, 20, text), fonts.advance(kLatin, 20, "extraord"));
    // At the end of a text the soft hyphen is measured like a visible one.
    EXPECT_EQ(fonts.advance(kLatin, 20, "extra\xC2\xAD"), fonts.advance(kLatin, 20, "extra-"));
    EXPECT_EQ(line(text, 1000), (int32_t)text.size());
    // The width must hold the hyphen that the break makes visible. The result is five letters plus
    // the two bytes of the soft hyphen, so the next line starts at "ord".
    EXPECT_EQ(line(text, fonts.advance(kLatin, 20, "extra-") + 1), 7);
}

TEST_F(LineBreakTest, EllipsisFitting) {
    use_locale(kUifwkLocaleEnUs);
    const std::string text = "Hello world";
    int32_t ellipsis = 0, ellipsis_advance = 0;
    ellipsis = Ov_Gui_LattixFont_MeasureText(fonts.graphics, kLatin, 20, 0, 0, 3, "\xE2\x80\xA6",
                                             &ellipsis_advance);
    ASSERT_GT(ellipsis, 0);
    int32_t width = 0, advance = 0, bytes = 0;
    fit_text_with_ellipsis(fonts.graphics, &width, &advance, &bytes, 1000, kLatin, 20, 0, 0, 'S', 0,
                           (int32_t)text.size(), (int32_t)text.size(), text.c_str());
    EXPECT_EQ(bytes, (int32_t)text.size());
    // Room for "Hello" and the ellipsis, so five bytes are kept in mode 'S'.
    int32_t max = fonts.advance(kLatin, 20, "Hello") + ellipsis + 1;
    fit_text_with_ellipsis(fonts.graphics, &width, &advance, &bytes, max, kLatin, 20, 0, 0, 'S', 0,
                           (int32_t)text.size(), (int32_t)text.size(), text.c_str());
    EXPECT_EQ(bytes, 5);
    EXPECT_LE(width, max);
    EXPECT_GT(advance, width - ellipsis);
    // Without the ellipsis mode the text is only cut.
    fit_text_with_ellipsis(fonts.graphics, &width, &advance, &bytes, max, kLatin, 20, 0, 0, 'A', 0,
                           (int32_t)text.size(), (int32_t)text.size(), text.c_str());
    // The room kept for the ellipsis now goes to further characters. How many depends on the
    // glyphs, hence only a lower bound.
    EXPECT_GT(bytes, 5);
    EXPECT_EQ(width, advance);
    // An ellipsis wider than the line leaves nothing.
    EXPECT_EQ(line(text, ellipsis - 1, kLatin, 'S'), 0);
    fit_text_with_ellipsis(fonts.graphics, &width, &advance, &bytes, ellipsis - 1, kLatin, 20, 0, 0,
                           'S', 0, (int32_t)text.size(), (int32_t)text.size(), text.c_str());
    // The three outputs still hold the results of the previous call, so zeros show that they are
    // written even when nothing fits.
    EXPECT_EQ(width + advance + bytes, 0);
}

TEST_F(LineBreakTest, BadRangesAndUnknownFontsPlaceNothing) {
    // Start 4 plus 5 bytes runs past the 6 bytes of the text, so nothing is placed and error 22
    // reaches the host.
    EXPECT_EQ(next_line_length(fonts.graphics, 100, kLatin, 20, 0, 0, 'A', 4, 5, 6, "abcdef"), 0);
    // Has to stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(gluetest::host().errors.empty());
    EXPECT_EQ(gluetest::host().errors.back(), 22);
    EXPECT_EQ(line("abc", 100, "NoSuchFamily"), 0);
    EXPECT_EQ(line("", 100), 0);
}

} // namespace

// A main of its own is needed to register the font environment, which must happen before the tests
// run. GoogleTest takes ownership of the object and deletes it.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new FontEnvironment);
    return RUN_ALL_TESTS();
}
