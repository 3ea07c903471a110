// A live view with the system widget classes registered on its instance, as the switcher and
// the popup host do at start-up, plus helpers that read back the layout of children.
#pragma once

#include "sysapps/widgets/system_widgets.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/live_view_support.h"

namespace syswidgets {

// A widget type that records setvalue and setsize (the notices the system classes send to
// their children) and hands every other event to the default widget.
inline int observe_widget(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,
                          intptr_t a1, intptr_t a2, intptr_t a3) {
    if (code != kEvSetValue && code != kEvSetSize)
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    livetest::widget_events().push_back({livetest::name_of(view, element), code, a1, a2, a3});
    return 0;
}

// Every register function of the system classes, as the switcher and the popup host call them.
typedef int (*RegisterFunction)(GravuInstance *instance);
constexpr RegisterFunction kRegisterFunctions[] = {
    ComboButtonWidget_Register,      StatusBarWidget_Register,
    MarqueeTextWidget_Register,      TapButtonWidget_Register,
    ApplicationPopupWidget_Register, TextToggleWidget_Register,
    PairingScreenWidget_Register,    SpinnerWidget_Register,
    ScrollIndicatorWidget_Register,  SquareButtonToggleWidget_Register,
    BatteryIndicatorWidget_Register, KeypadWidget_Register,
    ElapsedTimeValueWidget_Register, CircleWipeViewWidget_Register,
    CycleViewWidget_Register,        CycleViewItemWidget_Register,
};

class SystemView : public livetest::LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        for (RegisterFunction reg : kRegisterFunctions) ASSERT_EQ(reg(instance), 0);
        ASSERT_EQ(register_widget_type(instance, "observer", observe_widget), 0);
    }
    // The pixel part of a length attribute (unset as 0x80000000).
    int32_t length(const char *name, uint32_t attribute) {
        return get_attribute_length(view, find(name), attribute);
    }
    // Lets the host's timer pass run, as its run loop does after an app call into the toolkit,
    // and moves the clock on until the animations it started have ended.
    void settle() {
        for (int i = 0; i < 4; i++) {
            frame();
            Ov_Gui_Glue_PointerMove(instance, now(), 63, 63);
            advance(20);
        }
        frame();
    }
    bool displayed(const char *name) { return ev_displayed(view, find(name)); }
};

// A length of the toolkit's form: percent of the parent plus pixels.
inline int32_t pct_px(int32_t percent, int32_t pixels) {
    return (int32_t)(((uint32_t)percent << 16) | (uint16_t)(int16_t)pixels);
}

} // namespace syswidgets
