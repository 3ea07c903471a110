// Reordering a tile list and its saved order: the order file's path rules, the order applied at
// load (sections, footers, unknown and long ids), a long-press drag that moves a tile, and the
// saved order surviving a reload of the view.
#include "sysapps/tilelist/tilelist_view.h"
#include "toolkit/glue/gravu_open.h"

namespace {

using tiletest::TileView;

class TileListOrder : public TileView {
  protected:
    void TearDown() override {
        for (const char *name : {"abc", "mail", "mail2", "news"})
            remove_device_file(std::string("/private/data/") + name + "-order.csv");
        remove_device_file("/private/data/" + std::string(54, 'l') + "-order.csv");
        TileView::TearDown();
    }
    std::string path_of(int32_t element, int *status) {
        char path[kTileListPathSize] = "unchanged";
        *status = TileListWidget_OrderFilePath(view, element, path, sizeof(path));
        return path;
    }
};

TEST_F(TileListOrder, ThePathFollowsTheListId) {
    open_list("ids.gui", std::string(54, 'l').c_str());
    int status = -1;
    EXPECT_EQ(path_of(list, &status), "/private/data/" + std::string(54, 'l') + "-order.csv");
    EXPECT_EQ(status, 0);
    int32_t too_long = find(std::string(55, 'm').c_str());
    std::string log = gfxtest::capture_terminal_log([&] { path_of(too_long, &status); });
    EXPECT_EQ(status, 7);
    EXPECT_NE(log.find("TileList ID is too long."), std::string::npos) << log;
    int32_t unnamed = ev_next(view, too_long, true);
    log = gfxtest::capture_terminal_log([&] { path_of(unnamed, &status); });
    EXPECT_EQ(status, 22);
    EXPECT_NE(log.find("A TileList must be assigned an ID."), std::string::npos) << log;
    // Ids that would leave the data folder are refused.
    int32_t dots = find("a..b");
    for (int32_t element : {dots, ev_next(view, dots, true)}) {
        EXPECT_EQ(path_of(element, &status), "") << ev_id(view, element);
        EXPECT_EQ(status, 22) << ev_id(view, element);
    }
    EXPECT_STREQ(ev_id(view, ev_next(view, dots, true)), "up/news");
}

TEST_F(TileListOrder, SavingWritesTheIdsInOrderAndLeavesNoTemporaryFile) {
    open_list("ids.gui", std::string(54, 'l').c_str());
    ASSERT_EQ(TileListWidget_SaveOrder(view, list), 0);
    std::string path = "/private/data/" + std::string(54, 'l') + "-order.csv";
    EXPECT_EQ(device_file(path), "x," + std::string(50, 't') + "," + std::string(100, 'u'));
    EXPECT_EQ(device_file(path + ".tmp"), "<missing>");
}

TEST_F(TileListOrder, IdsLongerThanAReadChunkAreMatchedWhole) {
    std::string path = "/private/data/" + std::string(54, 'l') + "-order.csv";
    write_device_file(path, std::string(100, 'u') + "," + std::string(50, 't') + ",x");
    open_list("ids.gui", std::string(54, 'l').c_str());
    EXPECT_EQ(order(),
              (std::vector<std::string>{std::string(100, 'u'), std::string(50, 't'), "x"}));
}

TEST_F(TileListOrder, TheSavedOrderIsAppliedAtLoad) {
    struct Row {
        const char *list;
        std::string file;
        std::vector<std::string> expected;
    } rows[] = {
        // Items may not stand above the first header when items-before-headers is 0.
        {"mail", "c,h,a,b", {"h", "c", "a", "b", "f"}},
        {"mail2", "c2,h2,a2,b2", {"c2", "h2", "a2", "b2", "f2"}},
        // A footer named first still ends up last; unknown and over-long ids are skipped.
        {"mail", "f,zzz," + std::string(60, 'q') + ",b", {"b", "a", "c", "h", "f"}},
    };
    for (const Row &row : rows) {
        TearDown();
        SetUp();
        write_device_file(std::string("/private/data/") + row.list + "-order.csv", row.file);
        open_list("sections.gui", row.list);
        EXPECT_EQ(order(), row.expected) << row.list << " " << row.file;
    }
}

TEST_F(TileListOrder, ALongPressDragReordersAndTheOrderSurvivesAReload) {
    remove_device_file("/private/data/abc-order.csv");
    open_list("order.gui", "abc");
    ASSERT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));
    // Pick c up (it spans 40..60) and carry it to the top.
    down(30, 50);
    advance(kLongPressMs + 20);
    int32_t index = -1;
    EXPECT_EQ(TileListWidget_GetDraggedItem(view, list, &index), find("c"));
    EXPECT_EQ(index, 2);
    for (int y = 44; y >= 4; y -= 8) {
        drag(30, y);
        advance(20);
    }
    advance(600);
    // The lifted tile follows the finger (centre at 4); a has made room and the content keeps
    // it right under the lifted tile.
    EXPECT_EQ(y_of("c"), -6);
    EXPECT_EQ(y_of("a"), 14);
    EXPECT_EQ(y_of("b"), 34);
    up(30, 4);
    settle();
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(device_file("/private/data/abc-order.csv"), "c,a,b");
    EXPECT_EQ(y_of("c"), 0);
    EXPECT_EQ(y_of("a"), 20);
    EXPECT_EQ(y_of("b"), 40);
    // A new view of the same markup opens in the saved order.
    TileView::TearDown();
    TileView::SetUp();
    open_list("order.gui", "abc");
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(y_of("c"), 0);
    gfxtest::Image f = frame();
    EXPECT_EQ(gfxtest::compare_with_reference(f, "sysapps/tilelist_reordered"), "");
}

TEST_F(TileListOrder, HeadersAndFootersCannotBeLifted) {
    open_list("sections.gui", "mail");
    // f (footer) spans 0..10 at the top of the markup order.
    down(30, 5);
    advance(kLongPressMs + 20);
    int32_t index = -1;
    EXPECT_EQ(TileListWidget_GetDraggedItem(view, list, &index), 0);
    up(30, 5);
}

} // namespace
