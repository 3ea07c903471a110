// The event loop around host messages: element timers, the guard of view-changing calls,
// deferred reads, nested resets, button keys with their long form, and the debug keys with
// traces and screenshots; the first frame of a start.
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "toolkit/event/print_event_trace_private.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::app_events;
using livetest::LiveView;

bool s_reset_on_load = false;
int prv_resetter(svgml *view, int32_t, int32_t, int64_t, int32_t code, intptr_t, intptr_t,
                 intptr_t a3) {
    if (code == kEvLoad && a3 == 2 && s_reset_on_load) gravuResetView(view);
    return 0;
}

class EventLoop : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        s_reset_on_load = false;
        ASSERT_EQ(register_widget_type(instance, "resetter", prv_resetter), 0);
        ASSERT_EQ(open("loop.gui"), 0);
        app_events().clear();
    }
    std::string logged(const std::function<void()> &code) {
        return gfxtest::capture_terminal_log(code);
    }
};

TEST_F(EventLoop, ElementTimersFireOnceWhenDue) {
    ASSERT_EQ(gravuSetTimer(view, 300, 77), 0);
    advance(290);
    EXPECT_TRUE(app_texts(kEvTimer).empty());
    // Re-arming the same timer moves it instead of adding one.
    ASSERT_EQ(gravuSetTimer(view, 100, 77), 0);
    advance(90);
    EXPECT_TRUE(app_texts(kEvTimer).empty());
    advance(20);
    EXPECT_EQ(app_texts(kEvTimer), (std::vector<std::string>{"SYS 50 - - 77"}));
    advance(500);
    EXPECT_EQ(app_texts(kEvTimer).size(), 1u);
}

TEST_F(EventLoop, ViewChangingCallsOutsideTheLoopAreLoggedAndRun) {
    std::string path = fixture("second.gui");
    int status = -1;
    std::string log =
        logged([&] { status = gravuLoadView(view, nullptr, nullptr, path.c_str(), 1); });
    EXPECT_EQ(status, 0);
    EXPECT_NE(log.find("Invalid call from outside GRAVU event loop to"), std::string::npos);
    EXPECT_NE(log.find("load_view"), std::string::npos);
    EXPECT_NE(top_view(instance->view_list), view);
}

int prv_load_from_inside(GravuInstance *instance, void *argument) {
    svgml *view = top_view(instance->view_list);
    return gravuLoadView(view, nullptr, nullptr, (const char *)argument, 1 | 0x10000);
}

TEST_F(EventLoop, AViewOpenedWithoutReadingIsReadAfterTheHostMessage) {
    std::string path = fixture("second.gui");
    std::string log = logged([&] {
        EXPECT_EQ(gravuRunInEventLoop(instance, prv_load_from_inside, (void *)path.c_str()), 0);
    });
    EXPECT_EQ(log.find("Invalid call from outside"), std::string::npos);
    svgml *top = top_view(instance->view_list);
    ASSERT_NE(top, view);
    // Read when the host message ended.
    EXPECT_GT(top->end, top->first);
    EXPECT_FALSE(top->open_flags & kOpenViewOnly);
}

TEST_F(EventLoop, ANestedResetIsRefused) {
    s_reset_on_load = true;
    std::string log = logged([&] {
        gravuResetView(view);
        gravuRunInEventLoop(
            instance, [](GravuInstance *, void *) { return 0; }, nullptr);
    });
    EXPECT_NE(log.find("Erroneous request for nested view reset"), std::string::npos);
    EXPECT_FALSE(view->state & kStateCloseRequested);
}

TEST_F(EventLoop, ButtonKeysHaveAShortAndALongForm) {
    const uint16_t f1 = 0xfbe;
    Ov_Gui_Glue_KeyDown(instance, f1, 0);
    advance(100);
    Ov_Gui_Glue_KeyUp(instance, f1, 0);
    EXPECT_EQ(app_texts(kEvKeyPress), (std::vector<std::string>{"SYS 4 4030 - 4030"}));
    app_events().clear();
    Ov_Gui_Glue_KeyDown(instance, f1, 0);
    advance(410);
    Ov_Gui_Glue_KeyUp(instance, f1, 0);
    EXPECT_EQ(app_texts(kEvKeyPress), (std::vector<std::string>{"SYS 4 20414 - 20414"}));
    // A second press of another button while one is held delivers the held one short first.
    app_events().clear();
    Ov_Gui_Glue_KeyDown(instance, f1, 0);
    Ov_Gui_Glue_KeyDown(instance, 0xfbf, 0);
    EXPECT_EQ(app_texts(kEvKeyPress), (std::vector<std::string>{"SYS 4 4030 - 4030"}));
    Ov_Gui_Glue_KeyUp(instance, 0xfbf, 0);
}

TEST_F(EventLoop, DebugKeysActOnTheInputViewAndAreNotDelivered) {
    const uint32_t alt = 4;
    std::string log = logged([&] { key('t', alt); });
    EXPECT_NE(log.find("GRAVU: Event trace enabled"), std::string::npos);
    EXPECT_EQ(view->doc->trace_hook, print_event_trace);
    EXPECT_TRUE(app_texts(kEvKeyPress).empty());
    // With the trace on, deliveries are printed.
    log = logged([&] { tap(10, 10); });
    EXPECT_NE(log.find("mousedown"), std::string::npos);
    log = logged([&] { key('t', alt); });
    EXPECT_NE(log.find("GRAVU: Event traces disabled"), std::string::npos);
    EXPECT_EQ(view->doc->trace_hook, nullptr);
    log = logged([&] { key('k', alt); });
    EXPECT_NE(log.find("Debug keys:"), std::string::npos);
    EXPECT_NE(log.find("         cmd + backspace  remove topmost view"), std::string::npos);
    // cmd + backspace is listed but is an ordinary key.
    app_events().clear();
    key(8, alt);
    EXPECT_EQ(app_texts(kEvKeyPress).size(), 1u);
    // Clock stepping: cmd + enter freezes, cmd + right steps 10 ms.
    instance->frozen_clock = 0;
    key(kKeyEnter, alt);
    uint64_t frozen = instance->frozen_clock;
    EXPECT_NE(frozen, 0u);
    key(0xf53, alt);
    EXPECT_EQ(instance->frozen_clock, frozen + 10);
}

TEST_F(EventLoop, ScreenshotsAreSavedWhereTheyCanBe) {
    std::string home = "./c1_home_" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p " + home + "/Desktop").c_str()), 0);
    char *saved_home = getenv("HOME") ? strdup(getenv("HOME")) : nullptr;
    frame();
    struct Case {
        const char *home; // null: HOME unset
        std::string folder;
    } cases[] = {{home.c_str(), home + "/Desktop"}, {nullptr, "."}, {"/nonexistent-c1", "."}};
    for (const Case &c : cases) {
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        char path[256] = {0};
        ASSERT_EQ(save_screenshot(instance, path, sizeof path), 0) << (c.home ? c.home : "unset");
        std::string written = path;
        EXPECT_EQ(written.rfind(c.folder + "/Screen Shot ", 0), 0u) << written;
        struct stat st;
        EXPECT_EQ(stat(path, &st), 0) << written;
        gfxtest::Image shot;
        EXPECT_TRUE(gfxtest::read_png(path, &shot)) << written;
        remove(path);
    }
    // The message tells what happened.
    setenv("HOME", home.c_str(), 1);
    std::string log = logged([&] { key('s', 4); });
    EXPECT_NE(log.find("GRAVU: Screenshot saved to desktop"), std::string::npos);
    if (saved_home) {
        setenv("HOME", saved_home, 1);
        free(saved_home);
    }
    system(("rm -rf " + home).c_str());
}

std::vector<int> s_glue_errors;
void prv_record_glue_error(int error, uint32_t, GravuCaller) {
    s_glue_errors.push_back(error);
}

class FirstFrame : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        s_glue_errors.clear();
        set_glue_error_hook(prv_record_glue_error);
    }
    void TearDown() override {
        set_glue_error_hook(nullptr);
        LiveView::TearDown();
    }
    uint32_t frames() { return get_event_loop(instance)->frame_counter; }
};

// The start draws its first frame when there is a view to draw. An instance that holds nothing
// but its widget definitions (the system app before its first popup) has none, and a frame drawn
// then would only report that no view is there.
TEST_F(FirstFrame, IsDrawnAtTheStartOnlyWithAViewToDraw) {
    svgml *placeholder = create_view(instance, "placeholder", livetest::kSize, livetest::kSize, 0,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(gravuOpen(placeholder, "app1", livetest::kSize, livetest::kSize, kSvgmlNone, 0, 0,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(frames(), 0u);
    EXPECT_EQ(s_glue_errors, std::vector<int>{});
}

TEST_F(FirstFrame, IsDrawnAtTheStartOfAView) {
    ASSERT_EQ(open("loop.gui"), 0);
    EXPECT_EQ(frames(), 1u);
    EXPECT_EQ(s_glue_errors, std::vector<int>{});
}

} // namespace
