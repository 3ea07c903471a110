// Registration of the system widget classes and the checks every class makes of its element:
// both register forms, registering twice, a name bound elsewhere, a wrong data size and an
// element kind that is no container.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using syswidgets::SystemView;

int other_handler(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

class WidgetRegistration : public SystemView {};

TEST_F(WidgetRegistration, RegisteringAgainSucceedsInBothForms) {
    // The fixture registered every class once; a second round answers 0 for each.
    for (syswidgets::RegisterFunction reg : syswidgets::kRegisterFunctions)
        EXPECT_EQ(reg(instance), 0);
    EXPECT_EQ(SpinnerWidget_Register(instance), 0);
    // Once a view exists the second form goes through it to the same instance.
    ASSERT_EQ(open("registration.gui"), 0);
    EXPECT_EQ(TapButtonWidget_Register(instance), 0);
    EXPECT_EQ(register_widget_type(instance, "tap-button", tap_button_widget), 0);
}

TEST_F(WidgetRegistration, ANameBoundToAnotherHandlerIsRefused) {
    ASSERT_EQ(unregister_widget_type(instance, "status-bar"), 0);
    ASSERT_EQ(register_widget_type(instance, "status-bar", other_handler), 0);
    EXPECT_EQ(StatusBarWidget_Register(instance), 17);
    // A built-in class name cannot be taken either.
    EXPECT_EQ(register_widget_type(instance, "push-button", spinner_event), 17);
    // The combo button answers 22 when its first class fails and does not try the second.
    ASSERT_EQ(unregister_widget_type(instance, "combo-button"), 0);
    ASSERT_EQ(unregister_widget_type(instance, "scroll-indicator-cog-tracking"), 0);
    ASSERT_EQ(register_widget_type(instance, "combo-button", other_handler), 0);
    EXPECT_EQ(ComboButtonWidget_Register(instance), 22);
    GravuWidgetHandler bound = nullptr;
    EXPECT_EQ(lookup_widget_type(instance->event_loop, "scroll-indicator-cog-tracking", &bound), 0);
    EXPECT_EQ(register_widget_type(nullptr, "spinner", spinner_event), 22);
    EXPECT_EQ(SpinnerWidget_Register(nullptr), 22);
}

TEST_F(WidgetRegistration, WrongDataSizeOrElementKindIsRefused) {
    ASSERT_EQ(open("registration.gui"), 0);
    // No data-size, or another size: refused on every event that checks it.
    for (const char *name : {"no-size", "wrong-size"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(gravuSetWidgetValue(view, find(name), 0x0ffffff, 0), 22);
        EXPECT_EQ(gravuSetWidgetState(view, find(name), kEvEnable, 0), 22);
    }
    // An element that is no use or svg cannot be a class instance.
    EXPECT_EQ(status_bar_event(view, kEvApplication, find("plain-rect"), 0, kEvSetValue, 0, 0, 3),
              22);
    GravuScrollValue record{kGravuScrollTag, 0, 10, 30};
    EXPECT_EQ(scroll_indicator_event(view, kEvApplication, find("plain-group"), 0, kEvSetValue, 1,
                                     0, (intptr_t)&record),
              22);
}

} // namespace
