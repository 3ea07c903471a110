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
    int32_t send(const char *name, int32_t code, intptr_t a3) {
        return send_event(view, kEvApplication, find(name), now(), code, (intptr_t)kEvUnset,
                          (intptr_t)kEvUnset, a3);
    }
};

TEST_F(DynamicTextArea, ClicksToggleBetweenTheRowCountAndTheWholeText) {
    // Loading limits the area to the widget's value.
    EXPECT_EQ(rows("plain"), 2);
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

} // namespace
