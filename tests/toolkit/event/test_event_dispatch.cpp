// Event dispatch: the order in which posted and sent events arrive, the posted-event ring and
// its limit, nested sends and the stack, inactive views, keys through keymaps, and delivery of
// presses to the input view below a passthrough element.
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::app_events;
using livetest::LiveView;
using livetest::widget_events;

std::vector<std::string> s_order;
int s_posts = 0;
std::vector<int> s_post_results;
int s_depth = 0, s_deepest = 0, s_stopped = -1;

// A widget type whose events post or send more events, as real widgets do.
int prv_poster(svgml *view, int32_t, int32_t element, int64_t time, int32_t code, intptr_t a1,
               intptr_t, intptr_t) {
    s_order.push_back("handled " + std::to_string(code));
    switch (code) {
    case kEvCustom:
        // An ordinary event waits for this handler; setvalue goes through at once.
        post_event(view, element, element, time, kEvSetValue, 0, 0, 0);
        post_event(view, element, element, time, kEvSelect, 0, 0, 0);
        s_order.push_back("posted");
        break;
    case kEvExpand:
        for (int i = 0; i < s_posts; i++)
            s_post_results.push_back(
                post_event(view, element, element, time, kEvCollapse, 0, 0, 0));
        break;
    case kEvForward: {
        s_depth++;
        if (s_depth > s_deepest) s_deepest = s_depth;
        int status = send_event(view, element, element, time, kEvForward, a1 + 1, 0, 0);
        if (status == kGravuBadState && s_stopped < 0) s_stopped = s_depth;
        s_depth--;
        return status;
    }
    default:
        break;
    }
    return kGravuOk;
}

class EventDispatch : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        s_order.clear();
        s_post_results.clear();
        ASSERT_EQ(register_widget_type(instance, "poster", prv_poster), 0);
        ASSERT_EQ(open("dispatch.gui"), 0);
    }
};

TEST_F(EventDispatch, PostedEventsWaitForTheRunningHandler) {
    // Outside any delivery a posted event is delivered at once.
    ASSERT_EQ(post_event(view, kEvSystem, find("poster"), now(), kEvCustom, 0, 0, 0), 0);
    EXPECT_EQ(s_order,
              (std::vector<std::string>{"handled 30", "handled 56", "posted", "handled 20"}));
    s_order.clear();
    ASSERT_EQ(send_event(view, kEvSystem, find("poster"), now(), kEvCustom, 0, 0, 0), 0);
    EXPECT_EQ(s_order.back(), "handled 20"); // before send_event returned
}

TEST_F(EventDispatch, AFullRingRefusesTheNewestEvent) {
    s_posts = 40;
    ASSERT_EQ(send_event(view, kEvSystem, find("poster"), now(), kEvExpand, 0, 0, 0), 0);
    ASSERT_EQ(s_post_results.size(), 40u);
    for (int i = 0; i < 39; i++) EXPECT_EQ(s_post_results[i], 0) << i;
    EXPECT_EQ(s_post_results[39], kGravuRingFull);
    int delivered = 0;
    for (const std::string &s : s_order) delivered += s == "handled 25";
    EXPECT_EQ(delivered, 39);
    EXPECT_FALSE(posted_events_waiting(instance->event_loop));
}

TEST_F(EventDispatch, NestedSendsStopBeforeTheStackRunsOut) {
    s_depth = s_deepest = 0;
    s_stopped = -1;
    int status = send_event(view, kEvSystem, find("poster"), now(), kEvForward, 0, 0, 0);
    EXPECT_EQ(status, kGravuBadState);
    EXPECT_GT(s_deepest, 3);
    EXPECT_LT(s_deepest, 2000);
    // Delivery works again once the nesting unwound.
    s_order.clear();
    EXPECT_EQ(send_event(view, kEvSystem, find("poster"), now(), kEvSelect, 0, 0, 0), 0);
    EXPECT_EQ(s_order, (std::vector<std::string>{"handled 20"}));
}

TEST_F(EventDispatch, InactiveViewsOnlyTakeErrorsAndSignals) {
    view->state &= ~kStateEvents;
    widget_events().clear();
    app_events().clear();
    send_event(view, kEvSystem, find("outer"), now(), kEvSelect, 0, 0, 0);
    send_event(view, kEvSystem, kEvApplication, now(), kEvSelect, 0, 0, 0);
    EXPECT_TRUE(widget_texts().empty());
    EXPECT_TRUE(app_texts().empty());
    send_event(view, kEvSystem, kEvApplication, now(), kEvSignal, 7, 0, 0);
    send_event(view, kEvSystem, kEvApplication, now(), kEvError, 2, 1, 1);
    EXPECT_EQ(app_texts(), (std::vector<std::string>{"SYS 49 7 0 0", "SYS 48 2 1 1"}));
    view->state |= kStateEvents;
}

TEST_F(EventDispatch, OutOfRangeEndpointsAreRefused) {
    EXPECT_EQ(send_event(view, view->end + 8, kEvApplication, now(), kEvSelect, 0, 0, 0), 22);
    EXPECT_EQ(post_event(view, kEvSystem, view->end + 8, now(), kEvSelect, 0, 0, 0), 22);
    EXPECT_EQ(send_event(view, kEvSystem, kSvgmlNone, now(), kEvSelect, 0, 0, 0), 0);
}

TEST_F(EventDispatch, AKeyMappedToZeroIsNotDelivered) {
    app_events().clear();
    key('a');
    key('b');
    EXPECT_EQ(app_texts(kEvKeyPress), (std::vector<std::string>{"SYS 4 98 - 98"}));
    EXPECT_EQ(app_texts(kEvKeyDown), (std::vector<std::string>{"SYS 2 98 - 98"}));
}

TEST_F(EventDispatch, AShortcutSendsSelectToItsElement) {
    widget_events().clear();
    app_events().clear();
    key('q');
    // The element with the shortcut gets the key as "select"; a recorder does not consume it,
    // so the app sees the key as well.
    std::vector<std::string> presses = widget_texts(kEvKeyPress);
    EXPECT_EQ(presses, (std::vector<std::string>{"hotkey 4 32 - 32"}));
    EXPECT_EQ(app_texts(kEvKeyPress), (std::vector<std::string>{"SYS 4 113 - 113"}));
}

TEST_F(EventDispatch, TextInputAssemblesUtf8) {
    app_events().clear();
    // U+00E9 and U+20AC arrive one byte at a time.
    for (uint8_t byte : {0xc3, 0xa9, 0xe2, 0x82, 0xac})
        gravu_on_text_input(instance, now(), byte, 0, 0);
    EXPECT_EQ(app_texts(kEvKeyPress),
              (std::vector<std::string>{"SYS 4 233 - 233", "SYS 4 172 - 172"}));
}

TEST_F(EventDispatch, SystemCommandsBecomeSignals) {
    app_events().clear();
    Ov_Gui_Glue_SendSystemCommand(instance, 7);
    EXPECT_EQ(app_texts(kEvSignal), (std::vector<std::string>{"SYS 49 7 - 0"}));
}

TEST_F(EventDispatch, PassthroughPressesReachTheInputViewBelow) {
    // A second view above, with a passthrough pad over the recorder "outer" of the first.
    std::string path = fixture("overlay.gui");
    ASSERT_EQ(gravuLoadView(view, nullptr, livetest::record_app, path.c_str(), 1), 0);
    process_event_loop(instance, instance->event_loop, now());
    svgml *above = top_view(instance->view_list);
    ASSERT_NE(above, view);
    widget_events().clear();
    tap(10, 10);
    // The passthrough element itself only lets the press through.
    EXPECT_EQ(widget_texts(kEvMouseDown), (std::vector<std::string>{"outer 6 10 10 1"}));
}

} // namespace
