// Text areas that show a few rows of their text or all of it: collapsing and expanding at once
// or through the widget's height animations, with the notices the parent gets.
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

class DynamicTextArea : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("areas.gui"), 0);
    }
    int16_t rows(const char *widget) {
        int32_t area = ev_find(view, find(widget), "text", false, true);
        return svgml_i16(get_element(view, area, 0), kPosAreaRows);
    }
    int32_t height(const char *name, bool area = false) {
        int32_t element = find(name);
        if (area) element = ev_find(view, element, "text", false, true);
        int32_t w = 0, h = 0;
        get_element_size(view, element, &w, &h);
        return h;
    }
    // The events the widget sent to its parent since the last call.
    std::vector<int32_t> notices() {
        std::vector<int32_t> out;
        for (const livetest::Seen &s : livetest::app_events())
            if (s.code == kEvExpand || s.code == kEvCollapse || s.code == kEvSetSize)
                out.push_back(s.code);
        livetest::app_events().clear();
        return out;
    }
    // An event from the application, inside the event loop as an app sends it, so that the
    // loop steps the animations it starts.
    void set_rows(const char *name, int32_t rows) { send_in_loop(name, kEvSetValue, rows); }
    void set_state(const char *name, int32_t state) { send_in_loop(name, kEvSetState, state); }
    void send_in_loop(const char *name, int32_t code, intptr_t a3) {
        struct Call {
            DynamicTextArea *test;
            const char *name;
            int32_t code;
            intptr_t a3;
        };
        static Call call;
        call = {this, name, code, a3};
        ASSERT_EQ(gravuRunInEventLoop(
                      instance,
                      [](GravuInstance *, void *) {
                          return call.test->send(call.name, call.code, call.a3);
                      },
                      nullptr),
                  0);
    }
    int32_t send(const char *name, int32_t code, intptr_t a3) {
        return send_event(view, kEvApplication, find(name), now(), code, (intptr_t)kEvUnset,
                          (intptr_t)kEvUnset, a3);
    }
};

TEST_F(DynamicTextArea, ClicksToggleBetweenTheRowCountAndTheWholeText) {
    // Loading limits the area to the widget's value.
    EXPECT_EQ(rows("plain"), 2);
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "toolkit/widgets_textarea_rows"), "");
    int32_t widget = height("plain");
    tap(30, 10);
    EXPECT_EQ(rows("plain"), (int16_t)kSvgmlUnset16);
    int32_t full = height("plain", true);
    EXPECT_GT(full, 40); // more than the markup's height: every row of the text
    EXPECT_EQ(height("plain"), widget + full - 40);
    EXPECT_EQ(notices(), (std::vector<int32_t>{kEvExpand, kEvSetSize}));
    tap(30, 10);
    EXPECT_EQ(rows("plain"), 2);
    int32_t two_rows = height("plain", true);
    EXPECT_LT(two_rows, full);
    EXPECT_GT(two_rows, 0);
    EXPECT_EQ(height("plain"), widget + two_rows - 40);
    EXPECT_EQ(notices(), (std::vector<int32_t>{kEvCollapse, kEvSetSize}));
    // A new row count collapses to it; the same one changes nothing.
    send("plain", kEvSetValue, 4);
    EXPECT_EQ(rows("plain"), 4);
    EXPECT_GT(height("plain", true), two_rows);
    notices();
    send("plain", kEvSetValue, 4);
    EXPECT_TRUE(notices().empty());
    int32_t value = 0;
    send("plain", kEvGetValue, (intptr_t)&value);
    EXPECT_EQ(value, 4);
}

TEST_F(DynamicTextArea, AnimationsCarryTheHeightToTheLayoutsTarget) {
    EXPECT_EQ(rows("animated"), 1);
    int32_t one_row = height("animated", true);
    tap(30, 54);
    EXPECT_EQ(notices(), (std::vector<int32_t>{kEvExpand}));
    advance(200);
    notices();
    int32_t full = height("animated");
    EXPECT_GT(full, one_row);
    EXPECT_EQ(rows("animated"), (int16_t)kSvgmlUnset16);
    // The end of the collapse brings the row limit back and tells the parent the new size.
    tap(30, 54);
    EXPECT_EQ(rows("animated"), (int16_t)kSvgmlUnset16); // the whole text while the height shrinks
    advance(200);
    EXPECT_EQ(rows("animated"), 1);
    EXPECT_LT(height("animated"), full);
    std::vector<int32_t> seen = notices();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), kEvCollapse);
    EXPECT_EQ(seen.back(), kEvSetSize);
    EXPECT_TRUE(attribute_is_unset(view, find("collapse"), kAttrTo));
}

// The collapse from the whole text to a new row count, for both orders of the widget's two
// animations in the markup.
TEST_F(DynamicTextArea, ANewRowCountWhileShownInFullCollapsesToIt) {
    for (const char *name : {"animated", "reversed"}) {
        SCOPED_TRACE(name);
        set_rows(name, 2);
        advance(300);
        int32_t two_rows = height(name);
        set_rows(name, 1);
        advance(300);
        int32_t one_row = height(name);
        ASSERT_GT(two_rows, one_row);
        EXPECT_EQ(rows(name), 1);
        // Shown in full, then a new row count: the text collapses to it and stays there.
        set_state(name, kEvExpand);
        advance(300);
        ASSERT_GT(height(name), two_rows);
        notices();
        set_rows(name, 2);
        advance(300);
        EXPECT_EQ(height(name), two_rows);
        EXPECT_EQ(rows(name), 2);
        std::vector<int32_t> seen = notices();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), kEvSetSize);
        // The same while the text is still growing to its full height.
        set_state(name, kEvExpand);
        advance(30);
        set_rows(name, 1);
        advance(300);
        EXPECT_EQ(height(name), one_row);
        EXPECT_EQ(rows(name), 1);
        // And while it shrinks: the height goes on down from where it is, without a jump back
        // to the whole text first.
        set_state(name, kEvExpand);
        advance(300);
        set_state(name, kEvCollapse);
        advance(50);
        int32_t shrinking = height(name);
        set_rows(name, 2);
        advance(10);
        EXPECT_LE(height(name), shrinking);
        advance(300);
        EXPECT_EQ(height(name), two_rows);
        EXPECT_EQ(rows(name), 2);
    }
}

} // namespace
