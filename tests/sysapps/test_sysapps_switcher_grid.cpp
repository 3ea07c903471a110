// The switcher's app grid in a live view: tiles laid out four to a page, a long-press drag that
// swaps the tile under the dragged one, the order list after the drop and the reorder notices.
#include <string>
#include <tuple>
#include <vector>

#include "sysapps/switcher_grid_private.h"
#include "sysapps/switcher_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

std::vector<int32_t> &notices() {
    static std::vector<int32_t> seen;
    return seen;
}

int record_notice(svgml *, int32_t, int32_t, int64_t, int32_t code, intptr_t, intptr_t, intptr_t) {
    notices().push_back(code);
    return 0;
}

// How many tiles the view's preload makes, as the switcher's main view does: each from the
// templates, with the values 11, 12, ...
int &tiles_to_make() {
    static int count = 5;
    return count;
}

int preload_grid(svgml *view, int32_t element, int32_t target, int64_t time, int32_t code,
                 intptr_t a1, intptr_t a2, intptr_t a3) {
    if (code != kEvPreload)
        return livetest::record_app(view, element, target, time, code, a1, a2, a3);
    int32_t grid = gravuFindElement(view, 0, kFindWithStart, "grid");
    for (int i = 0; i < tiles_to_make(); i++) {
        int32_t tile = SwitcherGrid_AddItem(view, grid, "p", "t");
        if (!tile) return 22;
        gravuSetWidgetValue(view, tile, 11 + i, 0);
    }
    return SwitcherGrid_Init(view, grid, gravuFindElement(view, 0, kFindWithStart, "scroller"),
                             gravuFindElement(view, 0, kFindWithStart, "content"), record_notice,
                             0);
}

class SwitcherGrid : public livetest::LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        notices().clear();
        ASSERT_EQ(SwitcherGrid_RegisterWidgets(instance), 0);
    }
    // Opens the fixture with `count` tiles made while it loads.
    void open_with(int count) {
        tiles_to_make() = count;
        std::string path = fixture("grid.gui");
        svgml *placeholder = create_view(instance, "placeholder", livetest::kSize, livetest::kSize,
                                         0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(gravuOpen(placeholder, "app1", livetest::kSize, livetest::kSize, kSvgmlNone, 0, 0,
                            nullptr, preload_grid, nullptr, nullptr, nullptr, path.c_str(),
                            nullptr),
                  0);
        view = top_view(instance->view_list);
        grid = find("grid");
        ASSERT_NE(grid, 0);
    }
    std::vector<int32_t> order() {
        std::vector<int32_t> values;
        for (int32_t t = SwitcherGrid_GetFirstItem(view, grid); t;
             t = SwitcherGrid_GetNextItem(view, grid, t))
            values.push_back(ev_value(view, t));
        return values;
    }
    std::pair<int32_t, int32_t> position(const char *name) {
        int32_t x = 0, y = 0;
        gravuGetPosition(view, find(name), &x, &y);
        return {(int16_t)(x & 0xffff), (int16_t)(y & 0xffff)};
    }
    // A frame as the window's paint draws it: a press in progress goes on.
    void paint() {
        uint8_t released = context.pointer_released;
        frame();
        context.pointer_released = released;
    }
    // Time passes with frames drawn, so that the markup's animations run.
    void run(int64_t ms) {
        for (int64_t done = 0; done < ms; done += 10) {
            advance(10);
            paint();
        }
    }
    int32_t grid = 0;
};

TEST_F(SwitcherGrid, TilesMadeFromTheTemplatesFillPagesOfFourInSlotOrder) {
    struct Case {
        int tiles, pages, width;
    } cases[] = {{1, 1, 64}, {4, 1, 64}, {5, 2, 128}, {20, 5, 320}};
    for (const Case &c : cases) {
        // Each case on a fresh instance.
        if (view) {
            TearDown();
            SetUp();
            view = nullptr;
        }
        open_with(c.tiles);
        std::vector<int32_t> wanted;
        for (int i = 0; i < c.tiles; i++) wanted.push_back(11 + i);
        EXPECT_EQ(order(), wanted) << c.tiles;
        std::string last_page = "p-" + std::to_string(c.pages);
        std::string no_page = "p-" + std::to_string(c.pages + 1);
        EXPECT_NE(find(last_page.c_str()), 0) << c.tiles;
        EXPECT_EQ(find(no_page.c_str()), 0) << c.tiles;
        int32_t w = 0, h = 0;
        gravuGetSize(view, grid, &w, &h);
        EXPECT_EQ(w, c.width) << c.tiles;
    }
}

TEST_F(SwitcherGrid, TheFifthTileStartsTheSecondPage) {
    open_with(5);
    struct Case {
        const char *tile;
        int32_t x, y;
    } cases[] = {{"t-1", 2, 2}, {"t-2", 34, 2}, {"t-3", 2, 34}, {"t-4", 34, 34}, {"t-5", 66, 2}};
    for (const Case &c : cases) EXPECT_EQ(position(c.tile), std::make_pair(c.x, c.y)) << c.tile;
    EXPECT_EQ(SwitcherGrid_FindItemByValue(view, grid, 15), find("t-5"));
    EXPECT_EQ(SwitcherGrid_FindItemByValue(view, grid, 99), 0);
}

TEST_F(SwitcherGrid, LongPressDragSwapsAnimatedAndTheDropReportsTheNewOrder) {
    open_with(5);
    frame();
    down(10, 10);
    run(600);
    EXPECT_TRUE(SwitcherGrid_IsReordering(view, grid));
    EXPECT_EQ(notices(), (std::vector<int32_t>{kEvEnable}));
    // Over the bottom-left tile: it moves up into the dragged tile's place, through the places
    // between.
    drag(10, 40);
    drag(11, 42);
    advance(40);
    paint();
    auto halfway = position("t-3");
    EXPECT_EQ(halfway.first, 2);
    EXPECT_GT(halfway.second, 2);
    EXPECT_LT(halfway.second, 34);
    run(200);
    EXPECT_EQ(position("t-3"), std::make_pair(2, 2));
    up(11, 42);
    run(200);
    EXPECT_FALSE(SwitcherGrid_IsReordering(view, grid));
    EXPECT_EQ(notices(), (std::vector<int32_t>{kEvEnable, kEvDisable}));
    EXPECT_EQ(order(), (std::vector<int32_t>{13, 12, 11, 14, 15}));
    EXPECT_EQ(position("t-1"), std::make_pair(2, 34));
}

// The markup shrinks and fades the page template while a tile is held; the grid copies that
// onto the pages and onto every tile but the held one, scaled about its page's centre.
TEST_F(SwitcherGrid, ThePageTemplatesScaleAndFadeReachThePagesAndTheTilesLeftInPlace) {
    open_with(5);
    frame();
    down(10, 10);
    run(600);
    ASSERT_TRUE(SwitcherGrid_IsReordering(view, grid));
    auto look = [&](const char *tile) {
        const uint8_t *rec =
            ev_record(view, gravuFindElement(view, find(tile), 0, "item-transform"));
        return std::make_tuple((int16_t)(svgml_u32(rec, kPosTransform) & 0xffff),
                               (int16_t)(svgml_u32(rec, kPosTransform + 4) & 0xffff),
                               (int32_t)svgml_u32(rec, kPosTransform + 28),
                               (int32_t)svgml_u16(rec, kPosOpacity));
    };
    // The bottom-right tile (34, 34) at half size about the page's centre (32, 32) is drawn
    // from 33: translated by -1.
    EXPECT_EQ(look("t-4"), std::make_tuple(-1, -1, 1 << 15, 128));
    EXPECT_EQ(std::get<2>(look("t-5")), 1 << 15) << "the tile on the second page";
    EXPECT_NE(std::get<3>(look("t-1")), 128) << "the held tile keeps its look";
    int32_t w = 0, h = 0;
    gravuGetSize(view, find("p-1"), &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(32, 32));
    auto page_two = position("p-2");
    EXPECT_EQ(page_two, std::make_pair(64 + 16, 16));
    up(10, 10);
    run(200);
    EXPECT_EQ(look("t-4"), std::make_tuple(0, 0, 1 << 16, 256)) << "the drop restores the look";
    EXPECT_EQ(position("p-2"), std::make_pair(64, 0));
}

TEST_F(SwitcherGrid, ATapReportsTheTileAndALongPressOnNothingStartsNoReorder) {
    open_with(5);
    frame();
    tap(40, 10);
    EXPECT_EQ(app_texts(kEvActivate), (std::vector<std::string>{"t-2 17 40 10 -"}));
    // The second page's bottom half holds no tile: a long press there starts nothing.
    for (int page = 0; page < 2; page++) {
        gravuSetPosition(view, find("content"), page ? (int32_t)(uint16_t)(int16_t)-64 : 0, 0);
        frame();
    }
    down(10, 50);
    run(600);
    up(10, 50);
    EXPECT_FALSE(SwitcherGrid_IsReordering(view, grid));
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(order(), (std::vector<int32_t>{11, 12, 13, 14, 15}));
}

TEST_F(SwitcherGrid, MarkupMistakesAreRefused) {
    open_with(2);
    // A grid whose declared data size is not its record's takes no part.
    EXPECT_EQ(SwitcherGrid_AddItem(view, find("badgrid"), "p", "t"), 0);
    EXPECT_EQ(SwitcherGrid_GetFirstItem(view, find("badgrid")), 0);
    // Tiles are made only while the view loads.
    EXPECT_EQ(SwitcherGrid_AddItem(view, grid, "p", "t"), 0);
    EXPECT_EQ(order(), (std::vector<int32_t>{11, 12}));
}

TEST(SwitcherWipeColour, TextFormsGiveTheFillColour) {
    struct Case {
        const char *text;
        uint32_t colour;
    } cases[] = {{"#112233", 0x332211}, {"#123", 0x123},   {nullptr, 0x00AA00},
                 {"112233", 0x00AA00},  {"#zz", 0x00AA00}, {"#", 0x00AA00}};
    for (const Case &c : cases)
        EXPECT_EQ(Switcher_ParseWipeColour(c.text), c.colour) << (c.text ? c.text : "null");
}

} // namespace
