// The voice assistant figure in a live view: which of its named children start which
// animations as the state moves through the assistant's states.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using syswidgets::SystemView;

const char *const kMarked[] = {"p-3-before", "bg",      "d-fill",  "a-fill",  "indicators",
                               "p-1-art",    "p-2-art", "p-3-art", "p-4-art", "p-5-art"};

class WidgetVoice : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(VoiceAssistantWidget_Register(instance), 0);
        ASSERT_EQ(open("voice.gui"), 0);
        settle();
    }
    // The children whose animations ran since the last call: "id x" for the x animations
    // (1 enable or custom, 2 disable) and "id y" for the y ones (1 highlight, 2 unhighlight).
    std::string marks() {
        settle();
        std::string out;
        for (const char *id : kMarked) {
            int32_t x = length(id, kAttrX), y = length(id, kAttrY);
            if (x != 0 || y != 0) {
                out += std::string(out.empty() ? "" : " ") + id + " " + std::to_string(x);
                if (y != 0) out += "/" + std::to_string(y);
            }
            set_attribute_length(view, find(id), kAttrX, 0);
            set_attribute_length(view, find(id), kAttrY, 0);
        }
        return out;
    }
};

TEST_F(WidgetVoice, StatesStartThePageBackgroundFillAndIndicatorAnimations) {
    EXPECT_EQ(marks(), "");
    struct Step {
        int32_t state;
        const char *marks;
    } steps[] = {
        // Page 3, background 2 (disable), fill 1 ("d-fill"); nothing before the anchor.
        {2, "bg 2 d-fill 1 p-3-art 1"},
        {2, ""}, // the same state again starts nothing
        // Page 2, the "a-fill" style and the indicators come up.
        {3, "a-fill 1 indicators 1 p-2-art 1"},
        {4, "bg 1 indicators 0/1"}, // background 1; indicators highlighted
        {5, "indicators 2/2"},      // leaving state 4: disabled and unhighlighted
        {12, "bg 2 p-3-art 1"},     // fill mode 3 has no fill element
        {99, "bg 1 d-fill 1"},      // an unknown state: page 0, background 1, fill 1
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.state);
        ASSERT_EQ(gravuSetWidgetValue(view, find("voice"), step.state, 0), 0);
        EXPECT_EQ(marks(), step.marks);
        EXPECT_EQ(ev_value(view, find("voice")), step.state);
    }
}

TEST_F(WidgetVoice, SetValueBeforeTheFirstLoadAndAWrongDataSize) {
    // An unset value (no load has run yet) ignores the state.
    ev_set_value(view, find("voice"), kSvgmlNone);
    ASSERT_EQ(gravuSetWidgetValue(view, find("voice"), 3, 0), 0);
    EXPECT_EQ(marks(), "");
    EXPECT_EQ(ev_value(view, find("voice")), kSvgmlNone);
    EXPECT_EQ(gravuSetWidgetValue(view, find("bad"), 3, 0), 22);
}

} // namespace
