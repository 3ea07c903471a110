// The popup manager's views on a live toolkit instance under SDL's offscreen driver: two loaded
// views and the next one revealed at once, signals, the exit animation's deferred deletion, the
// preloaded view reused by its path, a popup without a view, the minimum showing time, the
// suppressed popups' views, the display going off and on, and a tap taken by the top popup.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "test_gui_popupmgr_support.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/svgml/create_view.h"

namespace {

using namespace pmtest;

constexpr int kScreen = 300;

uint32_t window_rect(int32_t, OvGuiGlueRect *rect) {
    *rect = OvGuiGlueRect{0, 0, kScreen, kScreen};
    return 0;
}
uint32_t no_invalidate(int32_t, const OvGuiGlueRect *, uint32_t) {
    return 0;
}
const sOvGuiGlueHooks kGlueHooks = [] {
    sOvGuiGlueHooks h = {};
    h.get_window_rect = window_rect;
    h.invalidate_window = no_invalidate;
    return h;
}();

int base_events(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class PopupmgrViews : public PopupmgrTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gfxtest::open_gl());
        ASSERT_TRUE(gfxtest::open_run_folder());
        folder = "./Resources/popups_test_" + std::to_string(getpid());
        device_folder = folder.substr(1);
        ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
        for (const char *name : {"base.gui", "test.gui"}) {
            std::string text = read_text(std::string(POPUP_FIXTURES "/") + name);
            ASSERT_FALSE(text.empty()) << name;
            std::ofstream(folder + "/" + name, std::ios::binary) << text;
        }
        Ov_Gui_Glue_SetHooks(&kGlueHooks);
        PopupmgrTest::SetUp();
        for (int n = 0; n < kKinds + 2; n++) kind(n).path = folder + "/test.gui";
        GravuInstance *instance = host.instance;
        svgml *placeholder = Ov_Gui_App_CreateBaseView(&host);
        host.baseView = nullptr;
        std::string base_path = device_folder + "/base.gui";
        ASSERT_EQ(gravuOpen(placeholder, "popuptest", kScreen, kScreen, kSvgmlNone, 0, 0, nullptr,
                            base_events, nullptr, nullptr, nullptr, base_path.c_str(), nullptr),
                  0);
        base = top_view(instance->view_list);
        ASSERT_NE(base, nullptr);
        ASSERT_EQ(Ovgui_Popupmgr_Enable(&host, base), 0u);
    }
    void TearDown() override {
        if (g_popupmgr.started) Ovgui_Popupmgr_Uninit(&host);
        gravu_on_teardown(host.instance, 0);
        PopupmgrTest::TearDown();
        Ov_Gui_Glue_SetHooks(nullptr);
        system(("rm -rf " + folder).c_str());
    }
    // The host window's update request.
    void update() {
        drain();
        Ovgui_Popupmgr_UpdateViews();
        drain();
    }
    svgml *view_of(int n) { return Ovgui_Popupmgr_GetPopupView(context_of(n)); }
    int views_in_instance() {
        int count = 0;
        for (svgml *v = host.instance->view_list; v; v = v->above) count++;
        return count;
    }
    std::vector<int32_t> &signals(int n) { return kind(n).signals; }
    // Waits out the exit animation of the view waiting for deletion.
    void finish_exit_animation() {
        Ov_Vos_ThreadSleep(550);
        update();
    }

    std::string folder;        // in the run folder
    std::string device_folder; // the same as a device path
    svgml *base = nullptr;
};

TEST_F(PopupmgrViews, TwoPopupsHoldViewsAndTheNextIsRevealedAtOnce) {
    EXPECT_FALSE(Ovgui_Popupmgr_IsPopupViewShown());
    for (int n = 1; n <= 3; n++) show(n, 5);
    update();
    ASSERT_EQ(order(), (std::vector<int>{3, 2, 1}));
    ASSERT_NE(view_of(3), nullptr);
    ASSERT_NE(view_of(2), nullptr);
    EXPECT_EQ(view_of(1), nullptr);
    EXPECT_EQ(top_view(base), view_of(3));
    EXPECT_EQ(view_of(3)->below, view_of(2));
    EXPECT_EQ(view_of(2)->below, base);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Pm_ViewArea(view_of(3), &x, &y, &w, &h));
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{40, 90, 220, 120}));
    EXPECT_EQ(signals(3), (std::vector<int32_t>{kPopupSignalLoadedFirst, kPopupSignalActivated}));
    // Loaded for the first time beneath the active popup; not activated.
    EXPECT_EQ(signals(2), (std::vector<int32_t>{kPopupSignalLoadedFirst}));
    EXPECT_EQ(g_popupmgr.active, context_of(3));
    EXPECT_TRUE(Ovgui_Popupmgr_TestPopupFlags(context_of(3), kPopupFlagActive | kPopupFlagHasView));
    EXPECT_TRUE(Ovgui_Popupmgr_IsPopupViewShown());
    EXPECT_FALSE(Ovgui_Popupmgr_IsBaseViewCovered());
    EXPECT_GE(display_requests(), 1);
    EXPECT_TRUE(logged("Popupmgr views: \"p3\" did a load action of view"));

    svgml *leaving = view_of(3);
    svgml *next = view_of(2);
    signals(2).clear();
    Ovgui_Popupmgr_RequestDiscard(context_of(3));
    drain();
    update();
    EXPECT_EQ(order(), (std::vector<int>{2, 1}));
    // p2's view was already there; p1's is loaded beneath it.
    EXPECT_EQ(view_of(2), next);
    EXPECT_EQ(signals(2), (std::vector<int32_t>{kPopupSignalActivated}));
    ASSERT_NE(view_of(1), nullptr);
    EXPECT_EQ(view_of(1)->below, base);
    // The unloaded view plays its exit animation on top until it is deleted.
    EXPECT_EQ(g_popupmgr.deletingView, leaving);
    EXPECT_EQ(signals(3).back(), kPopupSignalUnload);
    EXPECT_TRUE(logged("type: normal."));
    EXPECT_EQ(views_in_instance(), 5);
    finish_exit_animation();
    EXPECT_EQ(g_popupmgr.deletingView, nullptr);
    EXPECT_EQ(views_in_instance(), 4);
    EXPECT_TRUE(logged("Popupmgr views: Deleting view"));
}

TEST_F(PopupmgrViews, ASecondUnloadWhileOneViewWaitsDeletesOneAtOnce) {
    show(1, 5);
    show(2, 5);
    update();
    svgml *top = view_of(2);
    Ovgui_Popupmgr_RequestDiscard(context_of(2));
    Ovgui_Popupmgr_RequestDiscard(context_of(1));
    drain();
    update();
    EXPECT_EQ(order(), std::vector<int>{});
    // The lower of the two went at once; the top one still plays its exit.
    EXPECT_EQ(g_popupmgr.deletingView, top);
    EXPECT_EQ(views_in_instance(), 3);
    finish_exit_animation();
    EXPECT_EQ(views_in_instance(), 2);
    EXPECT_FALSE(Ovgui_Popupmgr_IsPopupViewShown());
}

TEST_F(PopupmgrViews, ThePreloadedViewIsReadOnceAndReusedByItsPath) {
    ASSERT_EQ(Ovgui_Popupmgr_PreloadById(4), 0u);
    PopupContext *preloaded = g_popupmgr.preloaded;
    ASSERT_NE(preloaded, nullptr);
    svgml *parked = preloaded->preloadedView;
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(parked->above, base);
    EXPECT_EQ(parked->doc->client_data, nullptr);
    EXPECT_EQ(signals(4), (std::vector<int32_t>{kPopupSignalPreloaded}));
    EXPECT_EQ(notices_of(4, kPopupNoticePrepare).size(), 1u);
    EXPECT_TRUE(logged("Popupmgr: precached popup \"p4\" context cleared."));

    show(4, 5);
    update();
    EXPECT_EQ(context_of(4), preloaded);
    EXPECT_EQ(view_of(4), parked);
    EXPECT_EQ(top_view(base), parked);
    Ovgui_Popupmgr_RequestDiscard(preloaded);
    drain();
    update();
    finish_exit_animation();
    // Deleted, the preloaded view is kept and parked again for the next time.
    EXPECT_EQ(g_popupmgr.preloaded, preloaded);
    EXPECT_EQ(preloaded->preloadedView, parked);
    EXPECT_EQ(parked->above, base);
    EXPECT_EQ(preloaded->flags, (uint32_t)kPopupFlagPreloaded);
}

TEST_F(PopupmgrViews, APopupWithoutAViewPathIsDiscarded) {
    kind(5).path.clear();
    show(5, 5);
    update();
    EXPECT_EQ(order(), std::vector<int>{});
    EXPECT_EQ(notices_of(5, kPopupNoticeDiscard).size(), 1u);
    EXPECT_TRUE(logged("Ovgui_popupmgr LoadView: popup \"p5\" returned NULL as the gui_path so "
                       "discarding."));
}

TEST_F(PopupmgrViews, APopupIsShownAtLeastTwoSecondsAfterItsActivation) {
    show(1, 5);
    Ovgui_Popupmgr_SetDismissTimeout(context_of(1), 500);
    update();
    ASSERT_EQ(g_popupmgr.active, context_of(1));
    EXPECT_GT(Ovgui_Popupmgr_GetDismissTimeRemaining(context_of(1)), 1500u);
    Ov_Vos_ThreadSleep(600);
    Ovgui_Popupmgr_HandleMessage(kov_msg_timer, kPopupmgrTimerSubtype, nullptr);
    EXPECT_EQ(order(), (std::vector<int>{1}));
}

TEST_F(PopupmgrViews, SuppressedPopupsLoseTheirViewsAtTheNextArrangement) {
    show(1, 5);
    show(2, 5);
    update();
    ASSERT_NE(view_of(1), nullptr);
    Ovgui_Popupmgr_SetPopupFocus(context_of(2), 0, 255, true);
    drain();
    update();
    EXPECT_EQ(view_of(1), nullptr);
    EXPECT_EQ(notices_of(1, kPopupNoticeOutOfLine).size(), 1u);
    Ovgui_Popupmgr_SetPopupFocus(context_of(2), 0, 255, false);
    drain();
    update();
    EXPECT_NE(view_of(1), nullptr);
}

TEST_F(PopupmgrViews, TheDisplayGoingOffDeactivatesAndComingOnActivatesAgain) {
    show(1, 5);
    update();
    signals(1).clear();
    Ovgui_Popupmgr_SetDisplayOn(0);
    drain();
    EXPECT_EQ(signals(1), (std::vector<int32_t>{kPopupSignalDeactivated}));
    Ovgui_Popupmgr_SetDisplayOn(1);
    drain();
    EXPECT_EQ(signals(1).back(), kPopupSignalReactivated);
}

TEST_F(PopupmgrViews, TheTopPopupTakesATapAndIsDismissedFromItsHandler) {
    show(1, 5);
    show(2, 5);
    update();
    std::vector<int32_t> seen;
    kind(2).on_event = [&seen](svgml *view, int32_t event, intptr_t) {
        seen.push_back(event);
        if (event == kEvMouseUp || event == kEvClick)
            Ovgui_Popupmgr_RequestDiscard(
                (PopupContext *)Ovgui_Popupmgr_GetUserDataChecked(view->doc->client_data));
        return 0;
    };
    uint32_t now = Ov_Vos_TickGetMs();
    Ov_Gui_Glue_PointerDownOrDrag(host.instance, now, 150, 150);
    Ov_Gui_Glue_PointerUp(host.instance, now + 50, 150, 150);
    EXPECT_FALSE(seen.empty());
    drain();
    update();
    EXPECT_EQ(order(), (std::vector<int>{1}));
    EXPECT_EQ(g_popupmgr.active, context_of(1));
}

TEST_F(PopupmgrViews, AReloadReadsTheViewAgainOverTheOldOne) {
    show(1, 5);
    update();
    svgml *old = view_of(1);
    signals(1).clear();
    Ovgui_Popupmgr_SetActionFlags(context_of(1), kPopupActionReload);
    drain();
    update();
    ASSERT_NE(view_of(1), nullptr);
    EXPECT_NE(view_of(1), old);
    EXPECT_EQ(top_view(base), view_of(1));
    // The old view is told it was replaced from above and plays its exit beneath the new one.
    EXPECT_EQ(g_popupmgr.deletingView, old);
    // (15 first: the active popup was re-sorted.)
    EXPECT_EQ(signals(1)[0], kPopupSignalReactivated);
    EXPECT_NE(std::find(signals(1).begin(), signals(1).end(), kPopupSignalReplacedOver),
              signals(1).end());
    EXPECT_TRUE(logged("type: replaced_over."));
    EXPECT_TRUE(logged("Popupmgr views: \"p1\" did a replace_over action of view"));
}

// A more important popup asked for while the last popup's own handler runs cannot push that
// popup out: it waits in the pending slot and enters the queue at the next manager entry.
TEST_F(PopupmgrViews, ANewcomerWaitsWhileThePopupItWouldPushOutIsInItsHandler) {
    for (int n = 1; n <= 5; n++) show(n, 5);
    ASSERT_EQ(order(), (std::vector<int>{5, 4, 3, 2, 1}));
    // Only the last popup is in line, so it alone has a view and takes the taps.
    for (int n = 2; n <= 5; n++) Ovgui_Popupmgr_SetActionFlags(context_of(n), kPopupActionHold);
    drain();
    update();
    ASSERT_NE(view_of(1), nullptr);
    kind(6).descriptor.defaultPriority = 2;
    kind(1).on_event = [this](svgml *, int32_t event, intptr_t) {
        if (event == kEvMouseDown) Ovgui_Popupmgr_SendNotice(d(6), 0, 0, 0);
        return 0;
    };
    uint32_t now = Ov_Vos_TickGetMs();
    Ov_Gui_Glue_PointerDownOrDrag(host.instance, now, 150, 150);
    Ov_Gui_Glue_PointerUp(host.instance, now + 50, 150, 150);
    EXPECT_TRUE(logged("Popupmgr: Popup \"p6\" pending insertion into queue."));
    EXPECT_EQ(order(), (std::vector<int>{5, 4, 3, 2, 1}));
    drain();
    EXPECT_EQ(order(), (std::vector<int>{6, 5, 4, 3, 2}));
    EXPECT_TRUE(logged("Popupmgr: Popup \"p6\" inserted into queue index 0 from pending."));
    EXPECT_EQ(notices_of(1, kPopupNoticeDiscard).size(), 1u);
}

} // namespace
