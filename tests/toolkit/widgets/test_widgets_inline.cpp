// Inline text items: each is as wide as its text and stands right after the item before it in
// its focus scope, and a change of one moves the ones after it.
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
