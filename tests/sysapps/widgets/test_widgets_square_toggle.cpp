// Square button toggles in a live view: the labels of a "square-button-group" share the size
// that the longest one needs; a proposed size is taken only when it is smaller.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using syswidgets::SystemView;

class WidgetSquareToggle : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("square_toggle.gui"), 0);
        settle();
    }
    int32_t label(const char *toggle) {
        return gravuFindElement(view, find(toggle), kFindDescendants, "text");
    }
    int16_t applied(const char *toggle) {
        return svgml_i16(ev_record(view, label(toggle)), kPosFitSize);
    }
};

TEST_F(WidgetSquareToggle, GroupLabelsTakeTheSizeTheLongestNeeds) {
    int16_t size = applied("t2");
    ASSERT_NE(size, (int16_t)kSvgmlUnset16);
    EXPECT_LT(size, 16);
    EXPECT_GE(size, 8);
    EXPECT_EQ(applied("t1"), size);
    EXPECT_EQ(applied("t3"), size);
    // The second label fits its room at that size.
    EXPECT_LE(svgml_i16(ev_record(view, label("t2")), kPosTextInkWidth), 64);
}

TEST_F(WidgetSquareToggle, EqualOrLargerProposedSizesAreIgnored) {
    int16_t size = applied("t3");
    for (int32_t proposed : {(int32_t)size, size + 2, 2}) {
        SCOPED_TRACE(proposed);
        ASSERT_EQ(send_event(view, find("t1"), find("t3"), now(), kEvChange, (intptr_t)kEvUnset,
                             (intptr_t)kEvUnset, proposed),
                  0);
        // Sizes below the label's minimum are not taken either.
        EXPECT_EQ(applied("t3"), size);
    }
    ASSERT_EQ(send_event(view, find("t1"), find("t3"), now(), kEvChange, (intptr_t)kEvUnset,
                         (intptr_t)kEvUnset, size - 2),
              0);
    EXPECT_EQ(applied("t3"), size - 2);
}

} // namespace
