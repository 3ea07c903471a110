// The font engine, the glyph and kerning caches and the font back end, with the watch's fonts:
// the font table, face matching, metrics and kerning, glyphs checked against FreeType's own
// rendering, fallback faces, the least-recently-used face closing, and text measuring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/font/ov_gui_draw_glyph_rle_private.h"
#include "toolkit/font/ov_gui_font_app_private.h"
#include "toolkit/font/ov_gui_font_ftsystem_private.h"
#include "toolkit/font/ov_gui_font_table_private.h"
#include "toolkit/glue/font_test_support.h"

using namespace fonttest;

namespace {

// The tests climb the font stack: faces are found, matched and opened to handles, glyphs are
// loaded and unpacked through them, and the back end selects, measures and caches on top. Expected
// values mostly come by a second route, such as FreeType reading the same file directly or a sum
// of single glyph metrics. The engine and its locale are shared by the whole process, so a test
// that sets a locale has to reset it, and an opened handle has to be released exactly once.
const char *kFonts = OV_RUN_DIR "/Resources/fonts/";

// The font table spells some paths with "./" and others with "././", and a face is found by that
// spelling, so both are tried: Pictaro is found by the first, Barlow-Bold by the second. The
// result is null when neither is known.
const OvFontFace *face_of_file(const char *stem) {
    const OvFontFace *face =
        Ov_Gui_FontFindFace((std::string("./Resources/fonts/") + stem + ".ttf").c_str());
    if (!face)
        face = Ov_Gui_FontFindFace((std::string("././Resources/fonts/") + stem + ".ttf").c_str());
    return face;
}

uint32_t id_of_file(const char *stem) {
    const OvFontFace *face = face_of_file(stem);
    return face ? face->face_id : 0;
}

class FontTest : public ::testing::Test {
  protected:
    void SetUp() override { gluetest::reset(); }
    // The locale outlives the fixture, so it is reset here even when an assertion cut the test
    // short.
    void TearDown() override {
        Ov_Gui_FontResetLocale();
        for (tOvHandle h : handles) Ovpub_Font_FaceRelease(h);
    }
    // The handle is noted for TearDown to release. A test that releases it earlier must also take
    // it out of handles, or it would be released twice.
    tOvHandle open(const char *stem) {
        tOvHandle h = Ov_Gui_FontOpen(id_of_file(stem));
        EXPECT_GT(h, 0) << stem;
        handles.push_back(h);
        return h;
    }
    // Renders a glyph through the engine and expands its coverage.
    std::vector<uint8_t> render(tOvHandle h, uint16_t size, uint32_t code_point, OvGlyph *glyph) {
        *glyph = OvGlyph{};
        // Loading takes two calls: without a buffer the first reports the measurements and the
        // length to provide, and the second writes the packets into a buffer of that length.
        EXPECT_EQ(Ov_Gui_FontGlyphLoad(h, size, code_point, glyph), 0u);
        std::vector<uint8_t> data(glyph->length);
        glyph->data = data.data();
        EXPECT_EQ(Ov_Gui_FontGlyphLoad(h, size, code_point, glyph), 0u);
        std::vector<uint8_t> pixels((size_t)glyph->width * glyph->rows);
        // The packets must unpack to exactly one byte for each pixel of the width by rows box,
        // with no padding between rows.
        EXPECT_EQ(
            Ov_Gui_Rle_Decode(data.data(), glyph->length, pixels.data(), (uint32_t)pixels.size()),
            pixels.size());
        // The buffer dies with this function, so the caller's record must not keep pointing at it.
        glyph->data = nullptr;
        return pixels;
    }
    std::vector<tOvHandle> handles;
};

TEST_F(FontTest, FontTableAndFaceRecords) {
    uint32_t count = 0;
    const char *const *files = Ov_Gui_FontTable_GetFontFiles(&count);
    ASSERT_EQ(count, 41u);
    EXPECT_STREQ(files[1], "././Resources/fonts/Barlow-Bold.ttf");
    EXPECT_STREQ(files[17], "./Resources/fonts/Pictaro.ttf");
    for (uint32_t i = 0; i < count; i++) {
        const OvFontFace *face = Ov_Gui_FontFindFace(files[i]);
        ASSERT_NE(face, nullptr) << files[i];
        EXPECT_EQ(face->state, kOvFontFaceKnown) << files[i];
        // Cutting after the last slash works for both spellings of the folder. The PostScript name
        // equals the file stem, which is why the matching test can name faces by stem.
        std::string stem = std::string(files[i]).substr(std::string(files[i]).rfind('/') + 1);
        EXPECT_EQ(face->postscript_name + std::string(".ttf"), stem);
        EXPECT_EQ(face->ft_face, nullptr); // closed again after the start
    }
    const OvFontFace *italic = Ov_Gui_FontFindFace("./Resources/fonts/Marivo-Bold-Italic.ttf");
    EXPECT_STREQ(italic->family_name, "Marivo");
    EXPECT_EQ(italic->weight, 700u);
    EXPECT_EQ(italic->style, kOvFontStyleItalic);
    // Counts open faces, not handles; a face can stay open after its handle was released, as the
    // pool test shows.
    EXPECT_EQ(Ov_Gui_FontOpenFaceCount(), 0u);

    EXPECT_EQ(Ov_Gui_FontTable_GetAliasNames(&count)[4], std::string("System-SharpBold"));
    EXPECT_STREQ(Ov_Gui_FontTable_GetLocaleFamilies(kUifwkLocaleJaJp, &count)[2],
                 "NotoSansCJKjp-Light");
    EXPECT_STREQ(Ov_Gui_FontTable_GetLocaleFamilies(kUifwkLocaleRuRu, &count)[0], "OpenSans-Light");
    EXPECT_EQ(Ov_Gui_FontTable_GetLocaleFallbacks(kUifwkLocaleDeDe, &count)[1],
              std::string("./Resources/fonts/Pictaro.ttf"));
    EXPECT_EQ(count, 2u);
    // An unknown locale gives null and also clears the count, which still held 2 from the call
    // before.
    EXPECT_EQ(Ov_Gui_FontTable_GetLocaleFamilies(0x12345678, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(FontTest, FamilyMatching) {
    // The first row asks for weight 400 and still gets the bold face, because its name matches
    // exactly. The Marivo rows after it leave the choice to style and weight, where style 1 asks
    // for the italic.
    struct Case {
        uint32_t locale;
        const char *family;
        uint32_t style, weight;
        const char *expected; // file stem, or null for no match
    } cases[] = {
        {0, "Marivo-Bold", 0, 400, "Marivo-Bold"}, // a PostScript name wins without scoring
        {0, "Marivo", 0, 700, "Marivo-Bold"},
        {0, "Marivo", 0, 400, "Marivo-Regular"},
        {0, "Marivo", 1, 700, "Marivo-Bold-Italic"},
        {0, "Marivo", 0, 300, "Marivo-Book"},
        {0, "System-Bold", 0, 700, nullptr}, // no locale: the alias is a name like any other
        {kUifwkLocaleJaJp, "System-Bold", 0, 700, "NotoSansCJKjp-Light"},
        {kUifwkLocaleEnUs, "System-Bold", 0, 700, "Marivo-Bold"},
        {kUifwkLocaleEnUs, "", 0, 300, "Marivo-Book"},
        {kUifwkLocaleEnUs, "", 0, 400, "Marivo-Regular"},
        {kUifwkLocaleRuRu, "System-Sharp", 0, 400, "OpenSans-Regular"},
        {kUifwkLocaleEnUs, "NoSuchFamily", 0, 400, nullptr},
    };
    for (const Case &c : cases) {
        // Starts each case without a locale; otherwise a row with locale 0 would inherit the
        // aliases of the row before it.
        Ov_Gui_FontResetLocale();
        if (c.locale) Ov_Gui_FontSetLocale(c.locale);
        uint32_t id = 0;
        uint32_t status = Ov_Gui_FontMatch(c.family, c.style, c.weight, 5, &id);
        if (!c.expected) {
            EXPECT_EQ(status, 14u) << c.family;
        } else {
            EXPECT_EQ(status, 0u) << c.family;
            EXPECT_EQ(id, id_of_file(c.expected)) << c.family << " " << c.weight;
        }
    }
    EXPECT_EQ(Ov_Gui_FontMatch(nullptr, 0, 400, 5, nullptr), 14u);
    // Handles are positive, so a failed open returns its code negated: the 14 of a failed match
    // appears here as -14.
    EXPECT_EQ(Ov_Gui_FontOpen(0x1234), -14);
}

TEST_F(FontTest, MetricsAndKerning) {
    tOvHandle h = open("Marivo-Regular");
    OvFontMetrics m = {};
    ASSERT_EQ(Ov_Gui_FontGetMetrics(h, 20, &m), 0u);
    EXPECT_EQ(m.actual_size, 20);
    EXPECT_GT(m.line_height, 20);
    EXPECT_GT(m.ascender, 10);
    // Heights are measured from the baseline upwards, so the part below it is negative.
    EXPECT_LT(m.descender, 0);
    EXPECT_EQ(Ov_Gui_FontGetMetrics(h, 0, &m), 1u);
    // A handle 1000 above the open one was not handed out, and gets a different code from the bad
    // size above.
    EXPECT_EQ(Ov_Gui_FontGetMetrics(h + 1000, 20, &m), 7u);
    // Starts at a value the checks would reject, so passing proves that the call wrote its result.
    int32_t kerning = 99;
    ASSERT_EQ(Ov_Gui_FontGetKerning(h, 40, 'A', 'V', &kerning), 0u);
    EXPECT_LT(kerning, 0);
    // Code point 0 stands for no neighbour. The call succeeds and must overwrite the negative
    // value left from the pair above.
    EXPECT_EQ(Ov_Gui_FontGetKerning(h, 40, 0, 'V', &kerning), 0u);
    EXPECT_EQ(kerning, 0);
    tOvHandle cjk = open("NotoSansCJKjp-Light"); // a face without kerning
    EXPECT_EQ(Ov_Gui_FontGetKerning(cjk, 40, 'A', 'V', &kerning), 0u);
    EXPECT_EQ(kerning, 0);
}

// The engine's coverage must be what FreeType itself renders for the same glyph and size.
TEST_F(FontTest, GlyphsMatchFreeTypesOwnRendering) {
    // A library of the test's own keeps this rendering apart from the engine's open faces and its
    // memory pool.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    struct Case {
        const char *stem;
        uint16_t size;
        uint32_t code_point;
    } cases[] = {
        {"Marivo-Regular", 20, 'A'},     {"Marivo-Regular", 20, 'g'},
        {"Marivo-Bold", 33, '@'},        {"MarivoSharp-Regular", 17, 0xE9},
        {"Marivo-Book-Italic", 48, 'W'}, {"NotoSansCJKjp-Light", 24, 0x65E5},
    };
    for (const Case &c : cases) {
        tOvHandle h = open(c.stem);
        OvGlyph glyph;
        std::vector<uint8_t> ours = render(h, c.size, c.code_point, &glyph);
        FT_Face face;
        // FreeType gets the real path on disk, while the engine knows the same file by its table
        // name.
        ASSERT_EQ(FT_New_Face(library, (std::string(kFonts) + c.stem + ".ttf").c_str(), 0, &face),
                  0);
        // FreeType counts sizes in 1/64 points, so 20 is passed as 1280. A resolution of 0 means
        // 72 dpi, where a point is one pixel, and a width of 0 means the same as the height.
        FT_Set_Char_Size(face, 0, c.size * 64, 0, 0);
        ASSERT_EQ(FT_Load_Char(face, c.code_point, FT_LOAD_DEFAULT), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        EXPECT_EQ(glyph.format, kOvGlyphFormatCoverageRle);
        EXPECT_EQ(glyph.size, c.size);
        EXPECT_EQ(glyph.width, (int)bitmap.width) << c.stem;
        EXPECT_EQ(glyph.rows, (int)bitmap.rows) << c.stem;
        EXPECT_EQ(glyph.left, face->glyph->bitmap_left) << c.stem;
        EXPECT_EQ(glyph.top, face->glyph->bitmap_top) << c.stem;
        // The advance is in 1/64 pixels as well and is rounded to the nearest pixel: 680 is 10.6
        // pixels, and (680 + 32) / 64 gives 11.
        EXPECT_EQ(glyph.advance, (face->glyph->advance.x + 32) / 64);
        std::vector<uint8_t> theirs;
        for (unsigned row = 0; row < bitmap.rows; row++) {
            // FreeType's rows lie pitch bytes apart and may be padded, so just the width bytes of
            // each row are taken to line up with the engine's packed pixels.
            theirs.insert(theirs.end(), bitmap.buffer + row * bitmap.pitch,
                          bitmap.buffer + row * bitmap.pitch + bitmap.width);
        }
        // The same rasteriser; where a glyph's contours overlap FreeType's bitmap renderer
        // samples finer, so single values may differ by a step or two.
        ASSERT_EQ(ours.size(), theirs.size()) << c.stem;
        size_t off = 0, inked = 0;
        for (size_t i = 0; i < ours.size(); i++) {
            // The bytes are widened to int before the subtraction, so a negative difference does
            // not wrap around.
            off += std::abs(ours[i] - theirs[i]) > 2;
            inked += theirs[i] != 0;
        }
        EXPECT_EQ(off, 0u) << c.stem << " " << c.code_point;
        // Two blank pictures would agree as well; more than an eighth of the box must carry ink
        // for the comparison to count.
        EXPECT_GT(inked, ours.size() / 8) << c.stem;
        // The bitmap belongs to the face, so the face may be closed only after the last look at
        // it.
        FT_Done_Face(face);
        Ovpub_Font_FaceRelease(h);
        // The handle was released one line up, and TearDown must not see it again.
        handles.pop_back();
    }
    FT_Done_FreeType(library);
}

TEST_F(FontTest, GlyphRecordsSizesAndSpecialCodePoints) {
    tOvHandle h = open("Marivo-Regular");
    OvGlyph glyph = {};
    ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 20, 'M', &glyph), 0u);
    // Without a buffer the length is one byte per row plus one per pixel, before any packing: a
    // glyph 10 wide and 14 high asks for 154 bytes.
    EXPECT_EQ(glyph.length, (uint32_t)(glyph.rows + glyph.width * glyph.rows));
    uint8_t small[4];
    glyph.data = small;
    // Once data is set, length tells the call how much room there is; four bytes cannot hold this
    // glyph.
    glyph.length = sizeof small;
    EXPECT_EQ(Ov_Gui_FontGlyphLoad(h, 20, 'M', &glyph), 2u);
    // The small buffer is still set, yet the answer is 1 and not 2: the size is checked before the
    // room. The same goes for the unknown handle below.
    EXPECT_EQ(Ov_Gui_FontGlyphLoad(h, 0, 'M', &glyph), 1u);
    EXPECT_EQ(Ov_Gui_FontGlyphLoad(h, 20, 'M', nullptr), 1u);
    EXPECT_EQ(Ov_Gui_FontGlyphLoad(h + 1000, 20, 'M', &glyph), 7u);
    // A space has no pixels; its advance still counts.
    OvGlyph space = {};
    ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 20, ' ', &space), 0u);
    // The product is zero if either side is, so the check does not depend on which one the engine
    // clears.
    EXPECT_EQ(space.width * space.rows, 0);
    EXPECT_GT(space.advance, 0);
    // The control codes 16..25 draw as the digits.
    OvGlyph three, control;
    // Code 16 + n draws the digit n: 0x13 is 19, which gives 3.
    EXPECT_EQ(render(h, 20, '3', &three), render(h, 20, 0x13, &control));
    EXPECT_EQ(control.advance, three.advance);
}

TEST_F(FontTest, MissingGlyphsComeFromTheLocalesFallbackFaces) {
    tOvHandle h = open("Marivo-Regular");
    const OvFontFace *cjk = Ov_Gui_FontFindFace("./Resources/fonts/NotoSansCJK-Light.ttf");
    const OvFontFace *own = Ov_Gui_FontFindFace("./Resources/fonts/Marivo-Regular.ttf");
    OvGlyph glyph = {};
    // A character that no face can supply is no error: the load succeeds with the missing-glyph
    // picture of the face itself, and the face tag tells the two outcomes apart.
    ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 20, 0x3042, &glyph), 0u); // no locale: the missing glyph
    EXPECT_EQ(glyph.face_tag, own->face_tag);

    Ov_Gui_FontSetLocale(kUifwkLocaleEnUs);
    // Setting the locale marks its fallback faces, and resetting it at the end of the test takes
    // the mark back.
    EXPECT_EQ(cjk->state, kOvFontFaceFallback);
    glyph = OvGlyph{};
    ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 20, 0x3042, &glyph), 0u);
    EXPECT_EQ(glyph.face_tag, cjk->face_tag);
    // Colour emoji come from the bitmap face at its strike's size.
    glyph = OvGlyph{};
    ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 24, 0x1F600, &glyph), 0u);
    EXPECT_EQ(glyph.face_tag, Ov_Gui_FontFindFace("./Resources/fonts/Pictaro.ttf")->face_tag);
    EXPECT_EQ(glyph.format, kOvGlyphFormatBgra);
    // A bitmap face comes in fixed sizes, so asking for 24 returns a larger picture. The record
    // carries the real size, which callers need for scaling.
    EXPECT_GT(glyph.size, 24);
    EXPECT_EQ(glyph.stride, (uint32_t)glyph.width * 4);
    // Colour pictures are not packed: four bytes per pixel, row after row.
    EXPECT_EQ(glyph.length, glyph.stride * glyph.rows);
    std::vector<uint8_t> pixels(glyph.length);
    glyph.data = pixels.data();
    ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 24, 0x1F600, &glyph), 0u);
    uint32_t opaque = 0;
    // Alpha is the fourth byte of a BGRA pixel, hence the start at 3. A sixteenth of all bytes is
    // a quarter of the pixels: of 32 by 32 pixels, more than 256 must be opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) opaque += pixels[i] == 255;
    EXPECT_GT(opaque, pixels.size() / 16);
    Ov_Gui_FontResetLocale();
    EXPECT_EQ(cjk->state, kOvFontFaceKnown);
}

// FreeType's pool holds only a few faces at once: opening more closes the least recently used
// ones, never the face that asks.
TEST_F(FontTest, ThePoolClosesLeastRecentlyUsedFaces) {
    const char *stems[] = {"Marivo-Regular",   "Marivo-Bold",         "Colfax-Regular",
                           "Fabrikat-Regular", "MarivoSharp-Regular", "OrvekGothicAK-Regular",
                           "Barlow-Regular",   "VinylOT-Regular",     "Welcome-Light",
                           "OpenSans-Bold",    "Colfax-Black",        "Tungsten-Medium"};
    // The second round asks again for faces that the first one pushed out, so a closed face must
    // open again by itself.
    for (int round = 0; round < 2; round++) {
        for (const char *stem : stems) {
            tOvHandle h = open(stem);
            OvGlyph glyph = {};
            ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 30, 'Q', &glyph), 0u) << stem;
            // Checked while the handle is held and right after a load, the moment when making room
            // could have closed the wrong face.
            EXPECT_NE(face_of_file(stem)->ft_face, nullptr);
            EXPECT_LE(Ov_Gui_FtSystem_PoolInUse(), (int64_t)kOvFontPoolSize);
            Ovpub_Font_FaceRelease(h);
            handles.pop_back();
        }
    }
    // Fewer open faces than the twelve used proves that some were closed to make room; more than
    // none proves that releasing a handle does not close its face.
    EXPECT_LT(Ov_Gui_FontOpenFaceCount(), 12u);
    EXPECT_GT(Ov_Gui_FontOpenFaceCount(), 0u);
}

TEST(RleWriter, PacksSpansIntoRunsAndLiterals) {
    uint8_t buffer[64];
    OvRleWriter writer;
    // The box is 3 wide and 2 high, with its left edge at 0 and its top at 2. Rows count downwards
    // from the top, so the upper row has y = 1 and the lower one y = 0.
    Ov_Gui_RleWriter_Init(&writer, 3, 2, 0, 2, buffer, sizeof buffer);
    Ov_Gui_RleWriter_AddSpan(&writer, 1, 1, 1, 255); // the middle pixel of the top row
    ASSERT_EQ(Ov_Gui_RleWriter_Finish(&writer), 0);
    // A clear high bit announces literals, a set one a run. 0x02 is followed by the two values 0
    // and 255; 0x84 repeats 0 four times, for the last pixel of the upper row and the three of the
    // lower, so a packet may cross rows.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + writer.used),
              (std::vector<uint8_t>{0x02, 0x00, 0xFF, 0x84, 0x00}));
    uint8_t pixels[6];
    EXPECT_EQ(Ov_Gui_Rle_Decode(buffer, writer.used, pixels, 6), 6u);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 6), (std::vector<uint8_t>{0, 255, 0, 0, 0, 0}));

    // Spans out of order or outside the box make the rendering fail.
    Ov_Gui_RleWriter_Init(&writer, 3, 2, 0, 2, buffer, sizeof buffer);
    Ov_Gui_RleWriter_AddSpan(&writer, 0, 0, 1, 9);
    // Spans must go from the top row down, and y = 1 after y = 0 climbs back. AddSpan reports
    // nothing itself; the failure shows in Finish.
    Ov_Gui_RleWriter_AddSpan(&writer, 1, 0, 1, 9);
    EXPECT_EQ(Ov_Gui_RleWriter_Finish(&writer), 22);
    Ov_Gui_RleWriter_Init(&writer, 3, 2, 0, 2, buffer, sizeof buffer);
    // Two pixels from x = 2 would end at 4, past the width of 3.
    Ov_Gui_RleWriter_AddSpan(&writer, 1, 2, 2, 9);
    EXPECT_EQ(Ov_Gui_RleWriter_Finish(&writer), 22);
}

TEST(RleWriter, AnyPixelStreamRoundTrips) {
    // Rows that mix long runs, pairs and single values exercise every packing rule.
    const int width = 150, rows = 12;
    std::vector<uint8_t> expected((size_t)width * rows, 0);
    // The same room as a glyph load asks for: 12 + 150 * 12 = 1812 bytes.
    std::vector<uint8_t> stream(rows + width * rows);
    OvRleWriter writer;
    // A box away from the origin tests the conversion: row 0 is y = 4, row 11 is y = -7, and
    // column 0 is x = -3.
    Ov_Gui_RleWriter_Init(&writer, width, rows, -3, 5, stream.data(), (uint32_t)stream.size());
    uint32_t seed = 12345;
    for (int row = 0; row < rows; row++) {
        int x = 0;
        while (x < width) {
            // A fixed seed gives the same picture in every run, so a failure can be repeated. The
            // unsigned arithmetic wraps by definition.
            seed = seed * 1103515245 + 12345;
            // Every third row draws spans of up to 90 pixels, longer than one packet holds; the
            // others stay at 1 to 3. A gap of 0 makes spans touch.
            int gap = (seed >> 16) % 5, length = 1 + (seed >> 8) % (row % 3 == 0 ? 90 : 3);
            x += gap;
            if (x >= width) break;
            // A span reaching over the edge would fail the whole rendering, so it is cut at the
            // row's end.
            if (x + length > width) length = width - x;
            // Even rows use one value, so touching spans look like one long run; odd rows vary it
            // and break the runs up.
            uint8_t value = (uint8_t)(row % 2 ? (seed >> 4) : 200);
            Ov_Gui_RleWriter_AddSpan(&writer, 5 - 1 - row, x - 3, length, value);
            memset(&expected[(size_t)row * width + x], value, length);
            x += length;
        }
    }
    ASSERT_EQ(Ov_Gui_RleWriter_Finish(&writer), 0);
    std::vector<uint8_t> decoded(expected.size());
    EXPECT_EQ(
        Ov_Gui_Rle_Decode(stream.data(), writer.used, decoded.data(), (uint32_t)decoded.size()),
        decoded.size());
    EXPECT_EQ(decoded, expected);
    for (uint32_t i = 0; i < writer.used;) { // no packet holds more than 64 pixels
        uint8_t control = stream[i];
        ASSERT_GE(control & 0x7F, 1);
        ASSERT_LE(control & 0x7F, 64);
        // Steps over one packet: a run takes two bytes whatever its length, while literals take
        // the control byte and one byte per pixel.
        i += 1 + ((control & 0x80) ? 1 : (control & 0x7F));
    }
    // A buffer too small for the packets ends the stream with a run of zeros.
    std::vector<uint8_t> tiny(8);
    Ov_Gui_RleWriter_Init(&writer, width, rows, -3, 5, tiny.data(), (uint32_t)tiny.size());
    // Single pixels with a blank between them leave nothing to pack, so 75 of them cannot fit into
    // eight bytes.
    for (int x = 0; x < width; x += 2)
        Ov_Gui_RleWriter_AddSpan(&writer, 4, x - 3, 1, (uint8_t)(x + 1));
    EXPECT_EQ(Ov_Gui_RleWriter_Finish(&writer), 0);
    EXPECT_LE(writer.used, tiny.size());
    // Finish still returns 0 for a cut-off stream; this flag is what tells a caller that pixels
    // are missing.
    EXPECT_TRUE(writer.stopped);
}

class BackEndTest : public ::testing::Test {
  protected:
    void SetUp() override { gluetest::reset(); }
    FontApp fonts;
};

TEST_F(BackEndTest, SelectionMeasuringAndFitting) {
    GravuGraphics *g = fonts.graphics;
    // Selecting returns a number for the chosen font, or 0 on failure. Repeating the same request
    // gives the same number, while choosing another font makes the earlier number stale.
    uint16_t regular = Ov_Gui_LattixFont_Select(g, "Marivo", 20, 0);
    ASSERT_NE(regular, 0);
    EXPECT_EQ(Ov_Gui_LattixFont_Select(g, "Marivo", 20, 0), regular);
    uint16_t bold = Ov_Gui_LattixFont_Select(g, "Marivo", 20, kOvLattixFontBold);
    EXPECT_NE(bold, regular);
    // The failed selection leaves the bold font current, which the drawing calls below depend on.
    EXPECT_EQ(Ov_Gui_LattixFont_Select(g, "NoSuchFamily", 20, 0), 0);
    // The old generation is stale now.
    EXPECT_EQ(Ov_Gui_LattixFont_GetKerning(g, regular, 'A', 'V'), 0);
    // A kerning of 0 is also a normal answer, so the use of a stale number is reported to the host
    // as an error.
    EXPECT_EQ(gluetest::host().errors.back(), 22);
    EXPECT_EQ(Ov_Gui_LattixFont_DrawGlyph(g, 0, 0, 0, 0, regular, 1.0f, 'A'), 22);
    EXPECT_EQ(Ov_Gui_LattixFont_DrawGlyph(g, 0, 0, 0, 0, bold, 1.0f, 0x200B), 0); // zero width
    EXPECT_EQ(Ov_Gui_LattixFont_DrawGlyph(g, 0, 0, 0, 0, bold, 1.0f, ' '), 0);    // no pixels
    EXPECT_EQ(Ov_Gui_LattixFont_GetRequestedSize(g, bold), 20);

    // Selecting again is needed for a valid number, because the bold font took over in between.
    regular = Ov_Gui_LattixFont_Select(g, "Marivo", 20, 0);
    int32_t a = 0, b = 0, la, wa, lb, wb;
    Ov_Gui_LattixFont_GetGlyphMetrics(g, regular, 'a', &a, &la, &wa);
    Ov_Gui_LattixFont_GetGlyphMetrics(g, regular, 'b', &b, &lb, &wb);
    int32_t kerning = Ov_Gui_LattixFont_GetKerning(g, regular, 'a', 'b');
    int32_t pen = 0;
    int32_t ink = Ov_Gui_LattixFont_MeasureText(g, "Marivo", 20, 0, 2, 2, "ab", &pen);
    // Kerning counts once between the two glyphs, and the spacing of 2 is added after both.
    EXPECT_EQ(pen, a + b + kerning + 4); // the spacing after "b" counts too
    // The ink ends within the last glyph: "b" starts after the advance of "a", the kerning and one
    // spacing, and adds the smaller of its advance and its right edge. With an advance of 11, a
    // left of 1 and a width of 9, it adds 10.
    EXPECT_EQ(ink, a + kerning + 2 + std::min(b, lb + wb));
    // Two characters from index 4 would end at 6, past the five of the text, so nothing is
    // measured.
    EXPECT_EQ(Ov_Gui_LattixFont_MeasureTextRange(g, "Marivo", 20, 0, 0, 4, 2, 5, "abcde", &pen), 0);

    // Slanted faces lean out by 18% of the line height; a text without ink does not.
    int32_t upright = 0, slanted = 0, spaces = 0;
    Ov_Gui_LattixFont_MeasureText(g, "Marivo-Regular", 20, 0, 0, 3, "fly", &upright);
    int32_t slanted_ink =
        Ov_Gui_LattixFont_MeasureText(g, "Marivo-Italic", 20, 0, 0, 3, "fly", &slanted);
    int32_t line = Ov_Gui_LattixFont_GetLineHeight(g, "Marivo-Italic", 20, 0);
    int32_t plain = 0;
    Ov_Gui_LattixFont_Select(g, "Marivo-Italic", 20, 0);
    EXPECT_GT(slanted_ink, 0);
    EXPECT_EQ(Ov_Gui_LattixFont_MeasureText(g, "Marivo-Italic", 20, 0, 0, 2, "  ", &spaces), 0);
    int32_t one_space = 0;
    Ov_Gui_LattixFont_MeasureText(g, "Marivo-Italic", 20, 0, 0, 1, " ", &one_space);
    // If blanks leaned out too, the extra would be added once per text, and two spaces would
    // measure less than twice one.
    EXPECT_EQ(spaces, 2 * one_space);
    (void)plain;
    int32_t f = 0, l = 0, y = 0;
    uint16_t italic = Ov_Gui_LattixFont_Select(g, "Marivo-Italic", 20, 0);
    int32_t fa, fl, fw, la2, ll, lw, ya, yl, yw;
    Ov_Gui_LattixFont_GetGlyphMetrics(g, italic, 'f', &fa, &fl, &fw);
    Ov_Gui_LattixFont_GetGlyphMetrics(g, italic, 'l', &la2, &ll, &lw);
    Ov_Gui_LattixFont_GetGlyphMetrics(g, italic, 'y', &ya, &yl, &yw);
    f = Ov_Gui_LattixFont_GetKerning(g, italic, 'f', 'l');
    l = Ov_Gui_LattixFont_GetKerning(g, italic, 'l', 'y');
    // The lean is added once for the whole text, on top of three advances and two kerning pairs: a
    // line height of 24 adds 24 * 18 / 100 = 4.
    EXPECT_EQ(slanted, fa + la2 + ya + f + l + line * 18 / 100);
    (void)y;
    (void)upright;

    // Fitting: whole characters while they fit.
    int32_t used = 0, full = 0;
    int32_t width_ab = 0;
    Ov_Gui_LattixFont_MeasureText(g, "Marivo", 20, 0, 0, 2, "ab", &width_ab);
    // The room is exactly the width of "ab", so a tie still fits and "c" is the first to be
    // refused.
    EXPECT_EQ(
        Ov_Gui_LattixFont_FitText(g, "Marivo", 20, 0, 0, width_ab, &used, &full, 0, 4, 4, "abcd"),
        2);
    EXPECT_EQ(full, width_ab);
    EXPECT_LE(used, full);
    EXPECT_EQ(
        Ov_Gui_LattixFont_FitText(g, "Marivo", 20, 0, 0, 10000, &used, &full, 1, 3, 4, "abcd"), 3);
    // Three characters from index 3 run past the four of the text. Such a range fits nothing, even
    // though the last character alone exists.
    EXPECT_EQ(Ov_Gui_LattixFont_FitText(g, "Marivo", 20, 0, 0, 100, &used, &full, 3, 3, 4, "abcd"),
              0);
    EXPECT_EQ(Ov_Gui_LattixFont_MapSoftHyphen(0xAD, true), (uint32_t)'-');
    // A soft hyphen that is not to be shown becomes 0; other characters pass through whatever the
    // flag says.
    EXPECT_EQ(Ov_Gui_LattixFont_MapSoftHyphen(0xAD, false), 0u);
    EXPECT_EQ(Ov_Gui_LattixFont_MapSoftHyphen('x', false), (uint32_t)'x');
}

TEST_F(BackEndTest, MetricsOfGlyphsRenderedAtAnotherSizeAreScaled) {
    GravuGraphics *g = fonts.graphics;
    Ov_Gui_FontSetLocale(kUifwkLocaleEnUs);
    uint16_t emoji = Ov_Gui_LattixFont_Select(g, "Pictaro", 24, 0);
    ASSERT_NE(emoji, 0);
    tOvHandle h = Ov_Gui_FontOpen(id_of_file("Pictaro"));
    OvGlyph strike = {};
    // Loads the glyph past the back end to learn the size and the measurements of the picture
    // before scaling.
    ASSERT_EQ(Ov_Gui_FontGlyphLoad(h, 24, 0x1F600, &strike), 0u);
    Ovpub_Font_FaceRelease(h);
    int32_t advance = 0, left = 0, width = 0;
    Ov_Gui_LattixFont_GetGlyphMetrics(g, emoji, 0x1F600, &advance, &left, &width);
    float factor = 24.0f / strike.size;
    // Adding a half before the cut to an integer rounds to the nearest pixel: were the picture of
    // size 96 with an advance of 102, 102 * 0.25 + 0.5 = 26.
    EXPECT_EQ(advance, (int32_t)(strike.advance * factor + 0.5f));
    EXPECT_EQ(width, (int32_t)(strike.width * factor + 0.5f));
    // This fixture has no TearDown that resets the locale, so the test does it itself.
    Ov_Gui_FontResetLocale();
}

TEST_F(BackEndTest, GlyphCacheEvictsTheLeastRecentlyUsedGlyph) {
    // The caches get their memory through these callbacks; the context pointer passed along is
    // null, and neither callback reads it.
    auto alloc = [](void *, int, size_t size) -> void * { return malloc(size); };
    auto release = [](void *, void *block) { free(block); };
    // Room for three glyphs, so the fourth distinct one already has to push another out.
    OvGlyphCache *cache = Ov_Gui_FontGlyphCacheCreate(3, nullptr, 7, 8, alloc, release);
    ASSERT_NE(cache, nullptr);
    uint32_t id = id_of_file("Marivo-Regular");
    tOvHandle h = Ov_Gui_FontOpen(id);
    const OvGlyph *glyph = nullptr;
    for (uint32_t c : {'a', 'b', 'c'})
        ASSERT_EQ(Ov_Gui_FontGlyphCacheGet(cache, h, id, 20, c, &glyph), 0u);
    const OvGlyph *again = nullptr;
    ASSERT_EQ(Ov_Gui_FontGlyphCacheGet(cache, h, id, 20, 'a', &again),
              0u); // a is now the most recent
    // The order from oldest to newest was b, c, a, so "b" makes way and c, a, d remain.
    ASSERT_EQ(Ov_Gui_FontGlyphCacheGet(cache, h, id, 20, 'd', &glyph), 0u); // b goes
    EXPECT_EQ(Ov_Gui_FontGlyphCacheCount(cache), 3u);
    // A glyph without pixels takes a place like any other, so "c" goes next and "a" is still there
    // for the check below.
    ASSERT_EQ(Ov_Gui_FontGlyphCacheGet(cache, h, id, 20, ' ', &glyph), 0u); // c goes
    EXPECT_EQ(glyph->data, nullptr);
    EXPECT_GT(glyph->advance, 0);
    ASSERT_EQ(Ov_Gui_FontGlyphCacheGet(cache, h, id, 20, 'a', &glyph), 0u);
    EXPECT_EQ(glyph->code_point, (uint32_t)'a');
    EXPECT_NE(glyph->data, nullptr);
    EXPECT_EQ(Ov_Gui_FontGlyphCacheGet(cache, h, id, 20, 'a', nullptr), 1u);
    Ov_Gui_FontGlyphCacheDestroy(cache);

    OvKernCache *kerning = Ov_Gui_FontKernCacheCreate(2, nullptr, 7, alloc, release);
    int32_t value = 0, direct = 0;
    // The first request has to ask the engine and the repeated one below can be answered from the
    // cache; both must equal the direct result.
    ASSERT_EQ(Ov_Gui_FontKernCacheGet(kerning, h, id, 40, 'A', 'V', &value), 0u);
    Ov_Gui_FontGetKerning(h, 40, 'A', 'V', &direct);
    EXPECT_EQ(value, direct);
    ASSERT_EQ(Ov_Gui_FontKernCacheGet(kerning, h, id, 40, 'A', 'V', &value), 0u);
    EXPECT_EQ(value, direct);
    EXPECT_EQ(Ov_Gui_FontKernCacheGet(kerning, h, id, 40, 0, 'V', &value), 0u);
    EXPECT_EQ(value, 0);
    Ov_Gui_FontKernCacheDestroy(kerning);
    // Both caches were given this handle with their requests, so it is released after the last of
    // them.
    Ovpub_Font_FaceRelease(h);
}

} // namespace

// The test brings its own main because the font environment must be registered before the run.
// GoogleTest takes ownership of the object and deletes it, so there is no delete here.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new FontEnvironment);
    return RUN_ALL_TESTS();
}
