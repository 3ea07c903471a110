// Inline text items: each is as wide as its text and stands right after the item before it in
// its focus scope, and a change of one moves the ones after it.
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/widgets/live_view_support.h"
#include "vos/ov_vos_time.h"

namespace {

using livetest::LiveView;

constexpr int64_t kMidnight = 1798329600; // 2026-12-27 00:00 UTC

class InlineText : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        Ov_Vos_TimeSetTzOffset(0, 0);
        at_hour(9);
        ASSERT_EQ(open("inline.gui"), 0);
    }
    void TearDown() override {
        set_widget_wall_clock(nullptr);
        LiveView::TearDown();
    }
    static void at_hour(int hour) {
        static int64_t s_time;
        s_time = kMidnight + hour * 3600 + 7 * 60;
        set_widget_wall_clock([] { return s_time; });
    }
    int32_t box(const char *name, uint32_t position) {
        return (int16_t)(svgml_i32(get_element(view, find(name), 0), position) & 0xffff);
    }
    void tick(const char *name) {
        send_event(view, kEvSystem, find(name), now(), kEvTimer, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, 0);
    }
};

TEST_F(InlineText, ItemsFollowTheOneBeforeThem) {
    ASSERT_EQ(text_of("first"), "9:07");
    int32_t narrow = box("first", kPosBoxWidth);
    EXPECT_GT(narrow, 10); // as wide as the text and its margins, not the markup's width
    EXPECT_EQ(box("first", kPosBoxX), 0);
    // The rect between them is not an item of the line.
    EXPECT_EQ(box("second", kPosBoxX), narrow);
    // A wider text pushes the next item along.
    at_hour(12);
    tick("first");
    ASSERT_EQ(text_of("first"), "12:07");
    int32_t wide = box("first", kPosBoxWidth);
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(box("second", kPosBoxX), wide);
}

} // namespace

namespace {

// A menu bar of two items whose links open a drop-down view, and a third item in another row
// without a link.
class InlineMenu : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        Ov_Vos_TimeSetTzOffset(0, 0);
        set_widget_wall_clock([] { return kMidnight + 9 * 3600 + 7 * 60; });
        fixture("drop.gui");
        ASSERT_EQ(open("menu.gui"), 0);
        // The items flow from their texts: the second starts where the first ends.
        ASSERT_GT(box("second", kPosBoxX), 0);
    }
    void TearDown() override {
        set_widget_wall_clock(nullptr);
        LiveView::TearDown();
    }
    int32_t box(const char *name, uint32_t position) {
        return (int16_t)(svgml_i32(get_element(view, find(name), 0), position) & 0xffff);
    }
    // The root ids of the views that are not closing, bottom to top.
    std::vector<std::string> views() {
        std::vector<std::string> out;
        for (svgml *v = instance->view_list; v; v = v->above) {
            if (v->state & (kStateUnloading | kStateFailed)) continue;
            const char *name = gravuGetViewName(v);
            if (name && *name) out.push_back(name);
        }
        return out;
    }
    svgml *drop() {
        svgml *top = top_view(instance->view_list);
        return top != view && !(top->state & kStateUnloading) ? top : nullptr;
    }
    std::string focus() { return livetest::name_of(view, view->doc->remembered[kRememberFocus]); }
    void move(int x, int y) { Ov_Gui_Glue_PointerMove(instance, now(), x, y); }
    // Lets closing views finish.
    void settle() {
        advance(1200);
        gravuRunInEventLoop(
            instance, [](GravuInstance *, void *) { return 0; }, nullptr);
    }
    // The load the drop-down's recorder saw last: where the view was placed.
    std::string placed() {
        std::vector<std::string> loads = widget_texts(kEvLoad);
        return loads.empty() ? "" : loads.back();
    }
    int32_t second_x() { return box("second", kPosBoxX); }
};

TEST_F(InlineMenu, FocusOpensTheLinkBelowTheItemAndThePointerMovesItAlong) {
    // A tap focuses the first item: its link opens the drop-down at the item's bottom left.
    tap(3, 10);
    EXPECT_EQ(focus(), "first");
    EXPECT_EQ(views(), (std::vector<std::string>{"menu", "drop"}));
    EXPECT_EQ(placed(), "spot 35 0 20 2");
    // The drop-down draws over the bar it belongs to.
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "toolkit/widgets_inline_menu"), "");
    // The pointer moving over the drop-down reaches the bar below it: over the second item the
    // focus follows, the first drop-down closes and the second item's opens under it.
    livetest::widget_events().clear();
    move(second_x() + 3, 10);
    EXPECT_EQ(focus(), "second");
    EXPECT_EQ(views(), (std::vector<std::string>{"menu", "drop"}));
    EXPECT_EQ(placed(), "spot 35 " + std::to_string(second_x()) + " 20 2");
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"menu", "drop"}));
    // Moving within the drop-down over nothing of the bar changes nothing.
    move(30, 30);
    EXPECT_EQ(focus(), "second");
    // An item of another row does not take the focus from the pointer.
    ASSERT_EQ(gravuRunInEventLoop(
                  instance,
                  [](GravuInstance *, void *v) {
                      return dispatch_view_event((svgml *)v, 0, INT64_MIN, kEvMouseMove, 3, 50);
                  },
                  view),
              0);
    EXPECT_EQ(focus(), "second");
}

TEST_F(InlineMenu, KeysAndTapsInTheDropDownActOnTheBar) {
    tap(3, 10);
    ASSERT_EQ(focus(), "first");
    // Right in the drop-down steps to the next item of the bar, which opens its own.
    key(kKeyRight);
    EXPECT_EQ(focus(), "second");
    EXPECT_EQ(views(), (std::vector<std::string>{"menu", "drop"}));
    // Back ends the focus, and with it the drop-down.
    key(kKeyBack & 0xff, 2); // ctrl and delete: the back key
    EXPECT_EQ(focus(), "none");
    EXPECT_EQ(views(), (std::vector<std::string>{"menu"}));
    settle();
    // A tap on the drop-down outside its buttons closes it as well.
    tap(3, 10);
    ASSERT_EQ(views(), (std::vector<std::string>{"menu", "drop"}));
    tap(5, 50);
    EXPECT_EQ(focus(), "none");
    EXPECT_EQ(views(), (std::vector<std::string>{"menu"}));
    settle();
    // A button of the drop-down closes it and its activation reaches the bar's application.
    tap(3, 10);
    svgml *opened = drop();
    ASSERT_TRUE(opened);
    int32_t button = gravuFindElement(opened, 0, kFindWithStart, "ok-command");
    livetest::app_events().clear();
    tap(30, 30);
    EXPECT_EQ(focus(), "none");
    EXPECT_EQ(views(), (std::vector<std::string>{"menu"}));
    std::vector<livetest::Seen> seen;
    for (const livetest::Seen &s : livetest::app_events())
        if (s.code == kEvActivate) seen.push_back(s);
    ASSERT_EQ(seen.size(), 1u);
    // It names the drop-down's button (recorded by its offset, named as in the bar's view),
    // with the tap's position and the button's command number.
    EXPECT_EQ(seen[0].text(), livetest::name_of(view, button) + " 17 30 30 4");
}

TEST_F(InlineMenu, AnItemWithoutALinkLeavesOtherViewsAlone) {
    // The application opens a view of its own above the bar while an item without a link holds
    // the focus; that item losing the focus does not unload it.
    static std::string path;
    path = fixture("drop.gui");
    ASSERT_EQ(gravuRunInEventLoop(
                  instance,
                  [](GravuInstance *i, void *v) {
                      svgml *menu = (svgml *)v;
                      set_focus(menu, gravuFindElement(menu, 0, kFindWithStart, "bare"), true,
                                false, kEvUnset, kEvUnset, kEvUnset);
                      return gravuLoadView(top_view(i->view_list), nullptr, livetest::record_app,
                                           path.c_str(), 1);
                  },
                  view),
              0);
    settle();
    ASSERT_EQ(focus(), "bare");
    ASSERT_EQ(views(), (std::vector<std::string>{"menu", "drop"}));
    ASSERT_EQ(gravuRunInEventLoop(
                  instance,
                  [](GravuInstance *, void *v) {
                      set_focus((svgml *)v, kSvgmlNone, false, false, kEvUnset, kEvUnset, kEvUnset);
                      return 0;
                  },
                  view),
              0);
    EXPECT_EQ(focus(), "none");
    EXPECT_EQ(views(), (std::vector<std::string>{"menu", "drop"}));
}

} // namespace
