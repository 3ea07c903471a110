// The default widget: state events travel to the parent from the widget, or from the child
// that sent them, and a text for a widget with nothing to show it changes nothing.
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

// What the parent widget saw: "source code".
std::vector<std::string> &parent_saw() {
    static std::vector<std::string> list;
    return list;
}

int record_sources(svgml *view, int32_t source, int32_t, int64_t, int32_t code, intptr_t, intptr_t,
                   intptr_t) {
    parent_saw().push_back(livetest::name_of(view, source) + " " + std::to_string(code));
    return 0;
}

class DefaultWidget : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        parent_saw().clear();
        ASSERT_EQ(register_widget_type(instance, "source-recorder", record_sources), 0);
        ASSERT_EQ(open("defaults.gui"), 0);
        parent_saw().clear();
    }
    void send(int32_t source, const char *target, int32_t code) {
        send_event(view, source, find(target), now(), code, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset);
    }
};

TEST_F(DefaultWidget, StateEventsReachTheParentFromTheirSender) {
    // From the system: the named widget passes it on as its own.
    send(kEvSystem, "named", kEvSelect);
    // From a child: passed on with the child as the source.
    send(find("child"), "named", kEvSelect);
    // Codes outside the forwarded ones stay where they are.
    send(find("child"), "named", kEvTimer);
    EXPECT_EQ(parent_saw(), (std::vector<std::string>{"named 20", "child 20"}));
}

TEST_F(DefaultWidget, TextWithoutATextElementChangesNothing) {
    // No change notice either: the parent hears nothing.
    EXPECT_EQ(gravuSetWidgetText(view, find("named"), 2, "hi"), 0);
    EXPECT_TRUE(parent_saw().empty());
}

// An animation's end value set from code: the next run of the animation goes there.
TEST_F(DefaultWidget, AnAnimationsEndValueCanBeSetFromCode) {
    int32_t animation = find("move-out");
    ASSERT_NE(animation, 0);
    EXPECT_EQ(get_attribute_length(view, animation, kAttrTo), 0);
    EXPECT_EQ(gravuSetAnimationValue(view, 0, "move-out", 40), 0);
    EXPECT_EQ(get_attribute_length(view, animation, kAttrTo), 40);
    EXPECT_EQ(gravuSetAnimationValue(view, find("mover"), "move-out", 0x640000), 0);
    EXPECT_EQ(get_attribute_length(view, animation, kAttrTo), 0x640000);
    EXPECT_EQ(gravuSetAnimationValue(view, find("named"), "move-out", 1), 22)
        << "only inside the element";
    EXPECT_EQ(gravuSetAnimationValue(view, 0, "no-such", 1), 22);
}

// A whole run set from code: where it starts, where it ends and how long it takes.
TEST_F(DefaultWidget, AnAnimationsRunCanBeSetFromCode) {
    int32_t animation = find("move-out");
    ASSERT_NE(animation, 0);
    EXPECT_EQ(gravuSetAnimationRun(view, find("mover"), 5, 0x320000, 250), 0);
    EXPECT_EQ(get_attribute_length(view, animation, kAttrFrom), 5);
    EXPECT_EQ(get_attribute_length(view, animation, kAttrTo), 0x320000);
    EXPECT_EQ(get_attribute_duration(view, animation, kAttrDur), 250);
    EXPECT_EQ(gravuSetAnimationRun(view, find("named"), 0, 1, 1), 22) << "no animation inside";
    EXPECT_EQ(gravuSetAnimationRun(view, 0x7fffff, 0, 1, 1), 22) << "no such element";
}

} // namespace
