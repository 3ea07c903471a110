// The widget-type registry: built-in rows, custom slots and their name pool, the references a
// read view keeps, and the typed elements whose type had no handler when the view was read.
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

int prv_other(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}
int prv_third(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

class EventRegistry : public LiveView {};

TEST_F(EventRegistry, BuiltInNamesKeepTheirHandlers) {
    GravuEventLoop *loop = instance->event_loop;
    GravuWidgetHandler handler = nullptr;
    EXPECT_EQ(lookup_widget_type(loop, "aligned-content", &handler), kWidgetRefBuiltin);
    EXPECT_EQ(lookup_widget_type(loop, "widget-container", &handler), kWidgetRefBuiltin + 40);
    EXPECT_EQ(handler, widget_container_event);
    EXPECT_EQ(register_widget_type(instance, "push-button", push_button_event), 0);
    EXPECT_EQ(register_widget_type(instance, "push-button", prv_other), 17);
    // Long-press and long-tap buttons are two types with one handler.
    GravuWidgetHandler a = nullptr, b = nullptr;
    uint16_t press = lookup_widget_type(loop, "longpress-button", &a);
    uint16_t tap = lookup_widget_type(loop, "longtap-button", &b);
    EXPECT_EQ(press, kWidgetRefBuiltin + 21);
    EXPECT_EQ(tap, kWidgetRefBuiltin + 22);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(widget_type_ref_lookup(instance, tap), "longtap-button");
    // Nothing finds the extension row or an empty name.
    EXPECT_EQ(lookup_widget_type(loop, "", nullptr), 0);
    EXPECT_EQ(register_widget_type(instance, "", prv_other), 22);
    EXPECT_EQ(register_widget_type(instance, "x", nullptr), 22);
    EXPECT_EQ(widget_handler_for(view, kWidgetRefExtension), nullptr);
}

TEST_F(EventRegistry, CustomSlotsAndThePool) {
    // The fixture registered "recorder"; 37 more names fill the slots.
    for (int i = 0; i < 37; i++) {
        std::string name = "custom-" + std::to_string(i);
        ASSERT_EQ(register_widget_type(instance, name.c_str(), prv_other), 0) << i;
    }
    EXPECT_EQ(register_widget_type(instance, "custom-0", prv_other), 0); // same binding
    EXPECT_EQ(register_widget_type(instance, "custom-0", prv_third), 17);
    EXPECT_EQ(register_widget_type(instance, "one-too-many", prv_other), 12);
    // Full slots refuse even a built-in name.
    EXPECT_EQ(register_widget_type(instance, "push-button", push_button_event), 12);
    EXPECT_EQ(unregister_widget_type(instance, "custom-5"), 0);
    EXPECT_EQ(unregister_widget_type(instance, "custom-5"), 22);
    EXPECT_EQ(register_widget_type(instance, "one-too-many", prv_other), 0);
    uint16_t ref = lookup_widget_type(instance->event_loop, "one-too-many", nullptr);
    EXPECT_EQ(ref, kWidgetRefCustom + 6); // the freed slot
    // Freed names keep their pool bytes: cycles end with 12.
    int status = 0, cycles = 0;
    for (; cycles < 100 && status == 0; cycles++) {
        unregister_widget_type(instance, "one-too-many");
        std::string name = "cycle-name-" + std::to_string(cycles);
        status = register_widget_type(instance, name.c_str(), prv_other);
        if (status == 0) unregister_widget_type(instance, name.c_str());
        register_widget_type(instance, "one-too-many", prv_other);
    }
    EXPECT_EQ(status, 12);
    EXPECT_LT(cycles, 100);
}

TEST_F(EventRegistry, WithoutAnEventLoopNothingRegisters) {
    GravuInstance *bare = Ov_Gui_Glue_CreateContext();
    EXPECT_EQ(register_widget_type(bare, "x", prv_other), 22);
    EXPECT_EQ(widget_type_name_lookup(bare, "push-button", nullptr), 0);
    Ov_Gui_Glue_DestroyContext(bare);
}

int s_late_calls = 0;
int prv_late(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    s_late_calls++;
    return 0;
}

TEST_F(EventRegistry, ATypeUnknownAtReadingSwallowsEvents) {
    ASSERT_EQ(open("dispatch.gui"), 0);
    // "later-type" is registered only after the view was read.
    ASSERT_EQ(register_widget_type(instance, "later-type", prv_late), 0);
    int32_t typed = find("typed");
    EXPECT_LT(ev_type_ref(view, typed), kWidgetRefBuiltin);
    livetest::app_events().clear();
    EXPECT_EQ(send_event(view, kEvSystem, find("swallowed"), now(), kEvActivate, 0, 0, 0), 0);
    EXPECT_EQ(send_event(view, kEvSystem, typed, now(), kEvActivate, 0, 0, 0), 0);
    EXPECT_EQ(s_late_calls, 0);
    EXPECT_TRUE(app_texts().empty());
    // A known type is stored as its reference.
    EXPECT_EQ(ev_type_ref(view, find("outer")),
              lookup_widget_type(instance->event_loop, "recorder", nullptr));
}

} // namespace
