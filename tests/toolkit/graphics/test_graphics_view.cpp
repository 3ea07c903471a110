// The view rendering pass and element geometry: markup documents drawn frame by frame (layers,
// display, alpha rules, clipping, cached containers, orientation, the debug grid, frame
// statistics), the hit test, and element sizes and bounds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/svgml.h"

namespace {

using gfxtest::blue;
using gfxtest::green;
using gfxtest::red;
using gfxtest::screen_pixel;

constexpr int kSize = 64;
constexpr uint32_t kRed = 0xff0000ff, kGreen = 0xff008000, kBlue = 0xffff0000;

class ViewPass : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gfxtest::open_gl());
        g = gfxtest::new_context(kSize, kSize);
        ASSERT_NE(g, nullptr);
        r = renderer_create(gfxtest::instance(), kSize, kSize, 0, 0, 0);
        ASSERT_NE(r, nullptr);
    }
    void TearDown() override {
        for (svgml *v : views) destroy_view(v);
        renderer_destroy(r);
        graphics_destroy(g);
        set_instance_flag(gfxtest::instance(), kGravuFlagGrid, false);
        set_instance_flag(gfxtest::instance(), kGravuFlagDrawTest, false);
    }
    // A drawn view of the markup, above the views loaded before it.
    svgml *load(const std::string &markup, int width = kSize, int height = kSize,
                bool clean = true) {
        svgml *view =
            create_view(gfxtest::instance(), "test.gui", width, height,
                        kOpenAppView | kOpenMainView, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!view) return nullptr;
        if (!views.empty()) link_view_above(view, views.back());
        views.push_back(view);
        EXPECT_EQ(create_parser_state(view), 0);
        EXPECT_EQ(parse_svgml(view, (int32_t)markup.size(), markup.c_str()), 0);
        EXPECT_EQ(finish_parse(view), 0);
        if (clean) {
            EXPECT_EQ(view->doc->read_error, 0) << markup;
        }
        view->state |= kStateHasContent | kStateDrawn;
        return view;
    }
    // The offset of the n-th element (document order) of a view.
    int32_t element(svgml *view, int n) {
        int32_t at = view->first;
        for (int i = 0; i < n && at < view->end; i++)
            at += element_record_size(get_element(view, at, 0));
        return at;
    }
    gfxtest::Image frame() { return gfxtest::read_screen(kSize, kSize); }
    bool lit(const gfxtest::Image &f, int x, int y) {
        return (screen_pixel(f, x, y) & 0xffffff) != 0;
    }
    // The element offsets the hit test finds at (x, y), topmost first.
    std::vector<int32_t> hits(svgml *view, int x, int y) {
        renderer_begin_pick(r, x, y);
        render_view(view);
        renderer_end_pick(r);
        std::vector<int32_t> out;
        for (int n = 0;; n++) {
            int64_t hit = renderer_get_hit(r, n, (int64_t)0x80000000);
            if (hit == (int64_t)0x80000000) break;
            out.push_back((int32_t)hit);
        }
        return out;
    }

    GravuGraphics *g = nullptr;
    GravuRenderer *r = nullptr;
    std::vector<svgml *> views;
};

TEST_F(ViewPass, RootMustBeAViewport) {
    // The reader reports the root too; the pass refuses it all the same.
    svgml *view =
        load("<g id='view'><rect width='10' height='10' fill='red'/></g>", kSize, kSize, false);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(render_view(view), 22);
    EXPECT_EQ(draw_frame(view), 22);
}

TEST_F(ViewPass, ViewportFillClearsTheFrame) {
    svgml *view = load("<svg id='view' width='64' height='64' viewport-fill='red'/>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(draw_frame(view), 0);
    EXPECT_EQ(screen_pixel(frame(), 10, 10), kRed);
    // `futile` leaves the frame as it was.
    svgml *futile = load("<svg id='view' width='64' height='64' viewport-fill='futile'/>");
    destroy_view(view);
    views.erase(views.begin());
    graphics_clear(g, 0xff00ff00);
    ASSERT_EQ(draw_frame(futile), 0);
    EXPECT_EQ(screen_pixel(frame(), 10, 10), 0xff00ff00u);
}

TEST_F(ViewPass, LayersDrawInIncreasingOrder) {
    // Document order: layer 2, unset, -1; all overlap at (20, 20).
    svgml *view =
        load("<svg id='view' width='64' height='64'>"
             "<rect layer='2' x='10' y='10' width='20' height='20' fill='red'/>"
             "<rect x='15' y='15' width='20' height='20' fill='green'/>"
             "<rect layer='-1' x='18' y='18' width='20' height='20' fill='blue'/>"
             "<g layer='3'><rect layer='1' x='40' y='40' width='10' height='10' fill='red'/></g>"
             "<rect layer='5' x='45' y='45' width='10' height='10' fill='blue'/>"
             "<rect layer='3' x='42' y='42' width='10' height='10' fill='green'/>"
             "</svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(render_view(view), 0);
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 20, 20), kRed);  // layer 2 on top of everything in pass 0
    EXPECT_EQ(screen_pixel(f, 33, 33), kBlue); // -1 drawn after the unset one, in pass 0
    EXPECT_EQ(screen_pixel(f, 32, 16), kGreen);
    EXPECT_EQ(screen_pixel(f, 44, 44), kRed); // the g's layer-4 child over layer 3
    EXPECT_EQ(screen_pixel(f, 51, 43), kGreen);
    EXPECT_EQ(screen_pixel(f, 47, 47), kBlue); // layer 5 above both
    EXPECT_EQ(gfxtest::compare_with_reference(f, "view_layers"), "");
}

TEST_F(ViewPass, DisplayNoneHidesTheSubtreeAndInheritLooksUp) {
    svgml *view =
        load("<svg id='view' width='64' height='64'>"
             "<g display='none'><rect display='inherit' width='20' height='20' fill='red'/></g>"
             "<g><rect display='inherit' x='30' width='20' height='20' fill='green'/></g>"
             "</svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(render_view(view), 0);
    gfxtest::Image f = frame();
    EXPECT_FALSE(lit(f, 10, 10));
    EXPECT_EQ(screen_pixel(f, 40, 10), kGreen);
    EXPECT_TRUE(hits(view, 10, 10).empty());
}

TEST_F(ViewPass, AlphaRulesAcrossContainers) {
    svgml *view =
        load("<svg id='view' width='64' height='64'>"
             "<g opacity='0.5'><rect width='10' height='10' fill='white' opacity='inherit'/>"
             "<rect x='10' width='10' height='10' fill='white' fill-opacity='0.5'/></g>"
             "<svg brightness='0.5'><rect x='20' width='10' height='10' fill='white'/></svg>"
             "<rect x='30' width='10' height='10' fill='white' visibility='hidden'/>"
             "</svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(render_view(view), 0);
    gfxtest::Image f = frame();
    EXPECT_NEAR(red(screen_pixel(f, 5, 5)), 63, 2);   // 0.5 squared
    EXPECT_NEAR(red(screen_pixel(f, 15, 5)), 63, 2);  // 0.5 x 0.5
    EXPECT_NEAR(red(screen_pixel(f, 25, 5)), 127, 2); // brightness halves the colour only
    EXPECT_FALSE(lit(f, 35, 5));
    // Hidden elements are still hit.
    std::vector<int32_t> found = hits(view, 35, 5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(element_code(get_element(view, found[0], 0)), kElemRect);
}

TEST_F(ViewPass, ClippedContainersAreSkippedAndInteriorSvgIsHitAsOne) {
    svgml *view = load("<svg id='view' width='64' height='64'>"
                       "<svg x='-40' width='30' height='30' overflow='hidden'>"
                       "<rect x='35' width='10' height='10' fill='red'/></svg>"
                       "<svg x='20' y='20' width='30' height='30' pointer-events='interior'>"
                       "<rect width='5' height='5' fill='green'/></svg>"
                       "<rect x='50' y='50' width='10' height='10' fill='blue'/>"
                       "</svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(render_view(view), 0);
    gfxtest::Image f = frame();
    EXPECT_FALSE(lit(f, 0, 5)); // the rect would reach x = -5 .. 5 without the clipped svg
    EXPECT_EQ(screen_pixel(f, 22, 22), kGreen);
    std::vector<int32_t> found = hits(view, 40, 40); // inside the svg, away from its rect
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(element_code(get_element(view, found[0], 0)), kElemSvg);
    EXPECT_EQ(hits(view, 21, 21).size(), 1u); // its child is never hit on its own
    EXPECT_TRUE(hits(view, 2, 2).empty());
    EXPECT_EQ(hits(view, 55, 55).size(), 1u);
}

TEST_F(ViewPass, HitTestListsTopmostFirst) {
    svgml *view = load("<svg id='view' width='64' height='64'>"
                       "<rect layer='1' width='30' height='30' fill='red'/>"
                       "<circle cx='20' cy='20' r='10' fill='green'/>"
                       "<line x1='0' y1='20' x2='60' y2='20' stroke-width='4'/>"
                       "</svg>");
    ASSERT_NE(view, nullptr);
    std::vector<int32_t> found = hits(view, 20, 20);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(element_code(get_element(view, found[0], 0)), kElemRect); // layer 1: drawn last
    EXPECT_EQ(element_code(get_element(view, found[1], 0)), kElemLine);
    EXPECT_EQ(element_code(get_element(view, found[2], 0)), kElemCircle);
}

TEST_F(ViewPass, CachedContainerIsCompositedFromItsSurface) {
    svgml *view = load("<svg id='view' width='64' height='64'>"
                       "<svg x='10' y='10' width='40' height='40' rendering-hint='texture'>"
                       "<rect width='20' height='20' fill='red'/></svg></svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(draw_frame(view), 0);
    gfxtest::Image first = frame();
    EXPECT_EQ(screen_pixel(first, 15, 15), kRed);
    EXPECT_FALSE(lit(first, 35, 35));
    // The next frame shows the surface, not the records: a change the document model has not
    // announced stays unseen.
    uint8_t *rect = get_element(view, element(view, 2), kElemRect);
    ASSERT_NE(rect, nullptr);
    svgml_set_u32(rect, kPosFill, 0x0000ff00);
    ASSERT_EQ(draw_frame(view), 0);
    EXPECT_EQ(screen_pixel(frame(), 15, 15), kRed);
    // Dropping the cache mark draws the records again.
    uint8_t *inner = get_element(view, element(view, 1), kElemSvg);
    svgml_set_u8(inner, kPosCacheMarks, 0);
    ASSERT_EQ(draw_frame(view), 0);
    EXPECT_TRUE(green(screen_pixel(frame(), 15, 15)) > 200);
}

// Containers drawn through a surface look as they do drawn straight: a translucent container,
// anti-aliased edges of an opaque one and a masked one, each over a grey ground.
TEST_F(ViewPass, CachedContainersLookLikeUncachedOnes) {
    auto markup = [](const std::string &hint) {
        return "<svg id='view' width='64' height='64'>"
               "<mask id='m'><rect width='64' height='64' fill='white'/></mask>"
               "<mask id='half'><rect width='16' height='64' fill='white'/></mask>"
               "<rect width='64' height='64' fill='#202020'/>"
               "<svg width='20' height='20' opacity='0.5'" +
               hint + "><rect width='20' height='20' fill='navy'/></svg>" +
               "<svg x='20' width='44' height='30'" + hint +
               "><circle cx='22' cy='15' r='13' fill='white'/></svg>" +
               "<svg y='32' width='32' height='32' mask='m'>"
               "<rect width='32' height='32' fill='white' opacity='0.5'/></svg>"
               "<svg x='32' y='32' width='32' height='32' mask='half'>"
               "<rect width='32' height='32' fill='white'/></svg>"
               "</svg>";
    };
    struct Probe {
        int x, y, r, g, b;
    } probes[] = {
        {10, 10, 16, 16, 80},    // navy at 0.5 over the grey
        {42, 15, 255, 255, 255}, // the opaque circle
        {16, 48, 143, 143, 143}, // white at 0.5 under a full mask
        {40, 48, 255, 255, 255}, // inside the narrow mask
        {56, 48, 32, 32, 32},    // outside it: only the ground
    };
    auto check = [&](const gfxtest::Image &f, const char *what) {
        for (const Probe &p : probes) {
            uint32_t c = screen_pixel(f, p.x, p.y);
            EXPECT_NEAR(red(c), p.r, 2) << what << " " << p.x << "," << p.y;
            EXPECT_NEAR(green(c), p.g, 2) << what << " " << p.x << "," << p.y;
            EXPECT_NEAR(blue(c), p.b, 2) << what << " " << p.x << "," << p.y;
        }
    };
    svgml *plain = load(markup(""));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(draw_frame(plain), 0);
    gfxtest::Image straight = frame();
    check(straight, "straight");
    EXPECT_EQ(gfxtest::compare_with_reference(straight, "view_containers_straight"), "");
    destroy_view(plain);
    views.clear();

    svgml *cached = load(markup(" rendering-hint='texture'"));
    ASSERT_NE(cached, nullptr);
    for (const char *what : {"drawn", "composited"}) { // into the surfaces, then from them alone
        ASSERT_EQ(draw_frame(cached), 0);
        gfxtest::Image f = frame();
        check(f, what);
        // The circle's anti-aliased edge carries as much light as drawn straight (a surface
        // blended twice darkened it to half).
        long ink = 0, straight_ink = 0;
        for (int y = 0; y < 30 * gfxtest::kScale; y++) {
            for (int x = 20 * gfxtest::kScale; x < 64 * gfxtest::kScale; x++) {
                size_t i = ((size_t)y * f.width + x) * 4;
                auto edge = [](int v) { return v > 34 && v < 253; };
                if (!edge(f.rgba[i]) && !edge(straight.rgba[i])) continue;
                ink += f.rgba[i] - 32;
                straight_ink += straight.rgba[i] - 32;
            }
        }
        ASSERT_GT(straight_ink, 0);
        EXPECT_NEAR((double)ink / (double)straight_ink, 1.0, 0.15) << what;
        EXPECT_EQ(gfxtest::compare_with_reference(f, "view_containers_cached"), "") << what;
    }
}

// A canvas is painted by its widget through the document's post-event function, and takes
// the hit test over its whole box; the element under the pointer gets the debug outline.
struct PaintCall {
    int32_t source, element, event;
    intptr_t width, height, overflow;
};
std::vector<PaintCall> s_paints;
int prv_record_paint(svgml *, int32_t source, int32_t target, int64_t, int32_t event, intptr_t a1,
                     intptr_t a2, intptr_t a3) {
    s_paints.push_back({source, target, event, a1, a2, a3});
    return 0;
}

TEST_F(ViewPass, CanvasesPaintThroughTheDocumentAndTheHoveredElementIsOutlined) {
    svgml *view = load("<svg id='view' width='64' height='64'>"
                       "<canvas x='4' y='6' width='20' height='30'/>"
                       "<rect x='40' y='40' width='12' height='12' fill='green'/></svg>");
    ASSERT_NE(view, nullptr);
    int32_t canvas = element(view, 1), rect = element(view, 2);
    // Without a post-event function nothing paints the canvas, and nothing is hit there.
    ASSERT_EQ(render_view(view), 0);
    EXPECT_TRUE(hits(view, 10, 10).empty());
    s_paints.clear();
    view->doc->post_event = prv_record_paint;
    ASSERT_EQ(render_view(view), 0);
    ASSERT_EQ(s_paints.size(), 1u);
    EXPECT_EQ(s_paints[0].source, -1);
    EXPECT_EQ(s_paints[0].element, canvas);
    EXPECT_EQ(s_paints[0].event, 51);
    EXPECT_EQ(s_paints[0].width, 20);
    EXPECT_EQ(s_paints[0].height, 30);
    std::vector<int32_t> found = hits(view, 10, 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], canvas);

    view->doc->remembered[kRememberHover] = rect;
    ASSERT_EQ(draw_frame(view), 0);
    EXPECT_EQ(screen_pixel(frame(), 40, 45), kGreen); // outlines only in the debug view
    set_instance_flag(gfxtest::instance(), kGravuFlagGrid, true);
    ASSERT_EQ(draw_frame(view), 0);
    gfxtest::Image f = frame();
    EXPECT_GT(red(screen_pixel(f, 40, 45)), 150); // left edge
    EXPECT_GT(red(screen_pixel(f, 45, 40)), 150); // top edge
    EXPECT_EQ(screen_pixel(f, 45, 45), kGreen);   // inside
}

TEST_F(ViewPass, PortraitDocumentIsTurnedOnALandscapeScreen) {
    renderer_set_screen(r, 64, 40, kGravuUnset, kGravuUnset, kGravuUnset);
    svgml *view = load(
        "<svg id='view' width='40' height='64'><rect width='10' height='10' fill='red'/></svg>", 40,
        64);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(render_view(view), 0);
    gfxtest::Image f = gfxtest::read_screen(64, 40);
    // The document's top-left corner lands at the screen's bottom-left.
    EXPECT_EQ(screen_pixel(f, 2, 37), kRed);
    EXPECT_FALSE(lit(f, 2, 2));
}

TEST_F(ViewPass, DebugGridOverTheFrame) {
    svgml *view = load("<svg id='view' width='64' height='64' viewport-fill='black'/>");
    ASSERT_NE(view, nullptr);
    set_instance_flag(gfxtest::instance(), kGravuFlagGrid, true);
    ASSERT_EQ(draw_frame(view), 0);
    gfxtest::Image f = frame();
    EXPECT_NEAR(green(screen_pixel(f, 32, 5)), 127, 2); // every 32 pixels at 0.5
    EXPECT_NEAR(green(screen_pixel(f, 8, 5)), 63, 2);   // every 8 at 0.25
    EXPECT_FALSE(lit(f, 12, 5));
    EXPECT_EQ(gfxtest::compare_with_reference(f, "view_grid"), "");
}

TEST_F(ViewPass, FrameStatisticsWithOneRepetition) {
    svgml *view = load("<svg id='view' width='64' height='64' viewport-fill='black'/>");
    ASSERT_NE(view, nullptr);
    GravuInstance *instance = gfxtest::instance();
    set_display_param(instance, 12, 0); // below 1 counts as one repetition
    set_instance_flag(instance, kGravuFlagDrawTest, true);
    set_instance_flag(instance, kGravuFlagDrawTestOnce, true);
    // The toolkit log writes to standard error when that is a terminal.
    std::string log = gfxtest::capture_terminal_log([&] { EXPECT_EQ(draw_frame(view), 0); });
    EXPECT_FALSE(test_instance_flag(instance, kGravuFlagDrawTest)); // one measurement only
    EXPECT_NE(log.find("GRAVU: count=1, time="), std::string::npos) << log;
    EXPECT_NE(log.find("view='test.gui'"), std::string::npos) << log;
}

TEST_F(ViewPass, TextElementsInMarkup) {
    ASSERT_TRUE(gfxtest::open_run_folder());
    svgml *view =
        load("<svg id='view' width='64' height='64' font-family='Marivo-Regular'>"
             "<text x='2' y='14' font-size='14' fill='white'>Text</text>"
             "<text x='62' y='30' font-size='14' fill='white' text-anchor='end'>End</text>"
             "<textArea x='2' y='30' width='60' height='34' font-size='12' "
             "fill='white'>two lines of text</textArea>"
             "</svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(render_view(view), 0);
    // The fitted size and widths are kept in the element for the next frame.
    uint8_t *text = get_element(view, element(view, 1), kElemText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(svgml_i16(text, kPosFitSize), 14);
    EXPECT_GT(svgml_i16(text, kPosTextAdvance), 10);
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "view_text"), "");
}

// The font check of the reader asks only whether the family exists: a face just drawn at a size
// must not fail the check, and an unknown family still does.
TEST_F(ViewPass, FontFamiliesAreCheckedAfterTextWasDrawn) {
    ASSERT_TRUE(gfxtest::open_run_folder());
    svgml *drawn = load("<svg id='view' width='64' height='64' font-family='Marivo-Regular'>"
                        "<text x='2' y='14' font-size='14' fill='white'>Text</text></svg>");
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(render_view(drawn), 0);
    svgml *read = load("<svg id='again' width='64' height='64' font-family='Marivo-Regular'>"
                       "<text font-family='Marivo-Bold'>B</text></svg>");
    ASSERT_NE(read, nullptr);
    uint8_t *root = get_element(read, read->first, 0);
    EXPECT_STREQ(get_name_string(read, svgml_u16(root, kPosFontFamily)), "Marivo-Regular");
    svgml *unknown = load("<svg id='odd' width='64' height='64' font-family='NoSuchFace'/>", kSize,
                          kSize, false);
    ASSERT_NE(unknown, nullptr);
    EXPECT_NE(unknown->doc->read_error, 0);
}

// A picture of w x h whose pixel (x, y) has the colour the function gives.
gfxtest::Image prv_picture(int w, int h, uint32_t (*color)(int x, int y)) {
    gfxtest::Image image;
    image.width = w, image.height = h;
    image.rgba.resize((size_t)w * h * 4);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t c = color(x, y);
            memcpy(&image.rgba[((size_t)y * w + x) * 4], &c, 4);
        }
    }
    return image;
}

TEST_F(ViewPass, ImagesFromTheAssetCache) {
    ASSERT_TRUE(gfxtest::open_run_folder());
    mkdir("Resources/test_graphics", 0755);
    // Top half red, bottom half blue.
    ASSERT_TRUE(
        gfxtest::write_png("Resources/test_graphics/quad.png",
                           prv_picture(4, 4, [](int, int y) { return y < 2 ? kRed : kBlue; })));
    // A nine-patch: black marks at 3 and 4 of the first row and column, then 2-pixel red
    // corners, green edges and a blue middle inside the one-pixel frame.
    ASSERT_TRUE(gfxtest::write_png(
        "Resources/test_graphics/frame.9.png", prv_picture(8, 8, [](int x, int y) -> uint32_t {
            if (x == 0 || y == 0)
                return ((x == 0 ? y : x) == 3 || (x == 0 ? y : x) == 4) ? 0xff000000u : 0;
            if (x == 7 || y == 7) return 0;
            bool edge_x = x < 3 || x > 4, edge_y = y < 3 || y > 4;
            return edge_x && edge_y ? kRed : (edge_x || edge_y ? kGreen : kBlue);
        })));
    if (!get_cache(gfxtest::instance())) {
        ASSERT_NE(create_cache(gfxtest::instance()), nullptr);
    }
    svgml *view =
        load("<svg id='view' width='64' height='64'>"
             "<image width='16' height='16' href='/Resources/test_graphics/quad.png'/>"
             "<image x='20' width='24' height='24' href='/Resources/test_graphics/frame.9.png'/>"
             "<image x='48' width='16' height='16' load='sync' "
             "href='/Resources/test_graphics/missing.png'><rect width='4' height='4' "
             "fill='red'/></image>"
             "<image y='40' width='16' height='16' href='/Resources/test_graphics/quad.png'>"
             "<rect width='4' height='4' fill='green'/></image>"
             "</svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(render_view(view), 0);
    gfxtest::Image f = frame();
    EXPECT_EQ(screen_pixel(f, 2, 2), kRed);
    EXPECT_EQ(screen_pixel(f, 2, 13), kBlue);
    EXPECT_EQ(screen_pixel(f, 20, 0), kRed); // nine-patch corner, 2 pixels
    EXPECT_EQ(screen_pixel(f, 21, 1), kRed);
    EXPECT_EQ(screen_pixel(f, 30, 0), kGreen); // its top edge, stretched
    EXPECT_EQ(screen_pixel(f, 32, 12), kBlue); // its middle
    EXPECT_EQ(screen_pixel(f, 43, 23), kRed);
    // A missing image draws nothing, nor its children, and is loaded in the background from now
    // on; an image's children are drawn inside its box.
    EXPECT_FALSE(lit(f, 49, 1));
    uint8_t *missing = get_element(view, element(view, 3), kElemImage);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(svgml_u8(missing, kPosImageLoad), kGravuKwAsync);
    EXPECT_EQ(screen_pixel(f, 1, 41), kGreen);
    EXPECT_EQ(screen_pixel(f, 6, 41), kRed);
}

TEST_F(ViewPass, EveryElementKindInOneView) {
    ASSERT_TRUE(gfxtest::open_run_folder());
    mkdir("Resources/test_graphics", 0755);
    ASSERT_TRUE(
        gfxtest::write_png("Resources/test_graphics/quad.png",
                           prv_picture(4, 4, [](int, int y) { return y < 2 ? kRed : kBlue; })));
    if (!get_cache(gfxtest::instance())) {
        ASSERT_NE(create_cache(gfxtest::instance()), nullptr);
    }
    svgml *view = load(
        "<svg id='view' width='64' height='64' viewport-fill='#202020' "
        "font-family='Marivo-Regular'>"
        "<rect x='2' y='2' width='14' height='10' rx='3' ry='3' fill='red'/>"
        "<circle cx='26' cy='7' r='5' fill='lime'/>"
        "<arc x='34' y='1' width='12' height='12' arc-width='3' start-angle='0' "
        "sweep-angle='270' fill='yellow'/>"
        "<line x1='50' y1='2' x2='62' y2='12' stroke-width='2' stroke-linecap='round' "
        "fill='white'/>"
        "<gradientRect x='2' y='16' width='28' height='12' gradient-color1='red' "
        "gradient-color2='blue'/>"
        "<gradientArc x='34' y='15' width='14' height='14' arc-width='4' gradient-type='radial' "
        "gradient-color1='white' gradient-color2='green'/>"
        "<image x='50' y='16' width='12' height='12' href='/Resources/test_graphics/quad.png'/>"
        "<text x='2' y='44' font-size='12' fill='white'>Aa</text>"
        "<g transform='translate(32,34) rotate(45)'><rect width='8' height='8' fill='aqua'/></g>"
        "<svg x='44' y='34' width='16' height='16' overflow='hidden' opacity='0.5'>"
        "<circle cx='16' cy='16' r='12' fill='white'/></svg>"
        "<textArea x='2' y='50' width='60' height='14' font-size='10' fill='white'>"
        "area</textArea>"
        "</svg>");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(draw_frame(view), 0);
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "view_elements"), "");
}

TEST_F(ViewPass, ElementGeometry) {
    ASSERT_TRUE(gfxtest::open_run_folder()); // texts are measured in the watch's fonts
    svgml *view = load("<svg id='view' width='300' height='300'>"
                       "<svg width='50%'/>"
                       "<g transform='translate(100,0)'><rect x='10' y='20' width='5' height='6'/>"
                       "<rect class='wide' x='30' y='22' width='10' height='8'/></g>"
                       "<circle cx='50' cy='50' r='10'/>"
                       "<text x='200' y='100' font-size='20' text-anchor='end'>Sixty</text>"
                       "</svg>",
                       300, 300);
    ASSERT_NE(view, nullptr);
    struct Case {
        int n; // element in document order
        int32_t x, y, w, h;
    } bounds[] = {{3, 110, 20, 5, 6}, {5, 40, 40, 20, 20}};
    for (const Case &c : bounds) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        EXPECT_EQ(get_element_bounds(view, element(view, c.n), &x, &y, &w, &h), 0);
        EXPECT_EQ(x, c.x) << c.n;
        EXPECT_EQ(y, c.y) << c.n;
        EXPECT_EQ(w, c.w) << c.n;
        EXPECT_EQ(h, c.h) << c.n;
    }
    int32_t w = 0, h = 0, x = 0, y = 0;
    EXPECT_EQ(get_element_size(view, element(view, 1), &w, &h), 0);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 300);
    // A text anchored at its end ends at x.
    int32_t advance = 0;
    Ov_Gui_LattixFont_MeasureText(g, "", 20, 0, 0, 5, "Sixty", &advance);
    ASSERT_GT(advance, 0);
    EXPECT_EQ(get_element_bounds(view, element(view, 6), &x, &y, &w, &h), 0);
    EXPECT_EQ(x, 200 - advance);
    EXPECT_EQ(w, advance);
    // The union of a group's children, in the group's coordinates.
    EXPECT_EQ(compute_subtree_bounds(view, element(view, 2), &x, &y, &w, &h, 0, nullptr, 0), 0);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(get_subtree_size(view, view->first, &w, &h), 0); // counts use, svg and a only
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 300);
    EXPECT_STREQ(get_element_class(view, element(view, 4)), "wide");
    EXPECT_STREQ(get_widget_type_name(view, element(view, 4)), "");
    EXPECT_EQ(get_widget_type_name(view, 0x7fff0000), nullptr);
    EXPECT_EQ(get_element_size(view, 0x7fff0000, &w, &h), 22);
    EXPECT_EQ(close_view_later(view, 1), 22);
    // No unload animations: the view is closed at once, its deadline the clock at the call
    // (read on both sides of it, so a loaded machine's delay between the reads does not count).
    int64_t before = (int64_t)Ov_Gui_Glue_GetTimeMs(view->instance);
    EXPECT_EQ(close_view_later(view, 0), 0);
    int64_t after = (int64_t)Ov_Gui_Glue_GetTimeMs(view->instance);
    EXPECT_TRUE(view->state & kStateUnloading);
    EXPECT_GE(view->doc->destroy_deadline, before);
    EXPECT_LE(view->doc->destroy_deadline, after);
}

// The box of each kind from its own geometry fields, against a reference size and the flow.
TEST_F(ViewPass, ElementBoxesByKind) {
    svgml *view = load("<svg id='view' width='300' height='300'>"
                       "<svg x='10' y='20' width='50%' height='40'/>"
                       "<rect x='5' y='6' width='7' height='8'/>"
                       "<circle cx='50' cy='60' r='10'/>"
                       "<line x1='1' y1='2' x2='30' y2='40'/>"
                       "<image width='20' height='10'/>"
                       "<arc x='3' y='4'/>"
                       "<section/>"
                       "<g/>"
                       "<rect x='$+4' width='10' height='10'/>"
                       "<svg x='5' width='10%'/>"
                       "<rect width='-50%' height='5'/>"
                       "</svg>",
                       300, 300);
    ASSERT_NE(view, nullptr);
    struct Case {
        int n;              // element in document order
        float ref_w, ref_h; // negative: not given
        float flow_x, flow_y;
        int status;
        GravuBox box;
    } cases[] = {
        {1, 300, 300, 0, 0, 0, {10, 20, 160, 60}}, // a percentage of the reference width
        {2, 300, 300, 0, 0, 0, {5, 6, 12, 14}},
        {3, 300, 300, 0, 0, 0, {40, 50, 60, 70}},
        {4, 300, 300, 0, 0, 0, {1, 2, 30, 40}}, // the second point is the far corner
        {5, 300, 300, 0, 0, 0, {0, 0, 20, 10}},
        {6, 300, 300, 0, 0, 0, {3, 4, 3, 4}},     // an arc without a size is empty
        {7, 300, 300, 0, 0, 0, {0, 0, 300, 300}}, // a section fills its reference
        {8, 300, 300, 0, 0, kGravuNotFound, {0, 0, 0, 0}},
        {9, 300, 300, 100, 50, 0, {104, 0, 114, 10}}, // relative x follows the flow
        {10, -1, 300, 30, 0, 0, {30, 0, 30, 300}},    // no reference width: relative zero
        {11, 300, 300, 0, 0, 0, {0, 0, 0, 5}},        // a negative extent is none
    };
    for (const Case &c : cases) {
        GravuBox box{-1, -1, -1, -1};
        EXPECT_EQ(compute_element_box(view, element(view, c.n), c.ref_w, c.ref_h, c.flow_x,
                                      c.flow_y, &box),
                  c.status)
            << c.n;
        EXPECT_FLOAT_EQ(box.left, c.box.left) << c.n;
        EXPECT_FLOAT_EQ(box.top, c.box.top) << c.n;
        EXPECT_FLOAT_EQ(box.right, c.box.right) << c.n;
        EXPECT_FLOAT_EQ(box.bottom, c.box.bottom) << c.n;
    }
    GravuBox box;
    EXPECT_EQ(compute_element_box(view, 0x7fff0000, 300, 300, 0, 0, &box), 22);
}

// A group's translate (percentages of the reference size), rotate and scale, in that order.
TEST_F(ViewPass, GroupTransforms) {
    svgml *view = load("<svg id='view' width='300' height='300'>"
                       "<g transform='translate(10,20)'/>"
                       "<g transform='translate(50%,10%)'/>"
                       "<g transform='scale(2)'/>"
                       "<g transform='scale(2,3)'/>"
                       "<g transform='rotate(90)'/>"
                       "<g transform='translate(10,0) scale(2)'/>"
                       "<g/>"
                       "<rect/>"
                       "</svg>",
                       300, 300);
    ASSERT_NE(view, nullptr);
    struct Case {
        int n;
        float x, y;         // a point in the group's coordinates
        float out_x, out_y; // where it lands in the parent's
    } cases[] = {
        {1, 0, 0, 10, 20}, {2, 0, 0, 100, 20}, {3, 3, 4, 6, 8}, {4, 3, 4, 6, 12},
        {5, 1, 0, 0, 1},   {6, 1, 1, 12, 2},   {7, 3, 4, 3, 4},
    };
    for (const Case &c : cases) {
        GravuMatrix m;
        matrix_identity(&m);
        ASSERT_EQ(build_group_transform(&m, view, element(view, c.n), 200, 200), 0) << c.n;
        float in[4] = {c.x, c.y, 0, 1}, out[4];
        transform_point(&m, in, out);
        EXPECT_NEAR(out[0], c.out_x, 1e-4) << c.n;
        EXPECT_NEAR(out[1], c.out_y, 1e-4) << c.n;
    }
    GravuMatrix m;
    matrix_identity(&m);
    EXPECT_EQ(build_group_transform(&m, view, element(view, 8), 200, 200), 22); // not a group
    // The bounds of a group's child go through the group's transform.
    svgml *nested = load("<svg id='view' width='300' height='300'>"
                         "<g transform='translate(100,0)'><g transform='scale(2)'>"
                         "<rect x='10' y='20' width='5' height='6'/></g></g></svg>",
                         300, 300);
    ASSERT_NE(nested, nullptr);
    int32_t x, y, w, h;
    EXPECT_EQ(compute_element_bounds(nested, element(nested, 3), &x, &y, &w, &h), 0);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(compute_element_size(nested, kSvgmlNone, &w, &h), 0);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 300);
}

} // namespace
