// Window manager: frame drawing. A frame that paints starts from a cleared frame buffer, so every
// window it shows has to be painted over all of itself that shows; the frames are driven step by
// step, in the order in which a window shown while a frame waited for an update lost the windows
// between it and the desktop.
#include <mutex>

#include "gui_test_support.h"

#include "toolkit/graphics/gfx_test_support.h"

namespace {

constexpr WM_Rect kFull = {0, 0, 300, 300};

// The owner of every test window, on a thread of its own: it answers each update and paint and
// keeps the area of every paint, and before answering the first update of one chosen window it
// runs a step of the test, as an app busy with other work would while the frame waits for it.
class Owner {
  public:
    Owner() {
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("OwnerQ", 20, 32);
        Ov_Vos_SemaphoreCreate(&done_, "OwnerDone", 0);
        static sOvVosThreadDesc desc = {0, "Owner", nullptr, 1024, 14, 0, 1};
        desc.entry = [](void *argument) { ((Owner *)argument)->loop(); };
        desc.process_id = kOvAppIdSystem;
        Ov_Vos_ThreadCreate(&desc, this, nullptr);
    }
    ~Owner() {
        Ov_Vos_MsgQueueSend(queue_, 1, 0, 0, nullptr, 0);
        Ov_Vos_SemaphoreTake(&done_, kOvVosWaitForever);
        Ov_Vos_SemaphoreDelete(&done_);
        Ov_Vos_MsgQueueDelete(queue_);
    }
    uint32_t queue() const { return queue_; }
    void during_update_of(int32_t window, std::function<void()> step) {
        std::lock_guard<std::mutex> hold(lock_);
        hooked_ = window;
        step_ = std::move(step);
    }
    // The union of the areas the window was asked to paint since the last call.
    WM_Rect painted(int32_t window) {
        std::lock_guard<std::mutex> hold(lock_);
        WM_Rect all = {0, 0, 0, 0};
        for (const auto &[target, rect] : paints_)
            if (target == window) all = WM_Union(all, rect);
        return all;
    }
    void forget_paints() {
        std::lock_guard<std::mutex> hold(lock_);
        paints_.clear();
    }

  private:
    void loop() {
        for (;;) {
            guitest::Received r = guitest::receive(queue_, -1);
            if (r.status != kov_ok || r.type == 1) break;
            if (r.type != kov_msg_wm || r.subtype != 0) continue;
            WM_Message m = r.wm();
            std::function<void()> step;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (m.type == kWmMsgPaint) {
                    WM_Rect rect;
                    memcpy(&rect, m.payload, sizeof rect);
                    paints_.push_back({m.target, rect});
                }
                if (m.type == kWmMsgUpdate && m.target == hooked_) {
                    step = std::move(step_);
                    hooked_ = 0;
                }
            }
            if (step) step();
            Ov_WM_ReplyDefault(&m);
        }
        Ov_Vos_SemaphoreGive(&done_);
    }
    uint32_t queue_ = 0;
    sOvVosSemaphore done_;
    std::mutex lock_;
    int32_t hooked_ = 0;
    std::function<void()> step_;
    std::vector<std::pair<int32_t, WM_Rect>> paints_;
};

class WmFrame : public guitest::WmTest {
  protected:
    void SetUp() override {
        // Only the frame buffer's clear at the start of a painting frame needs GL.
        ASSERT_TRUE(gfxtest::open_gl());
        WmTest::SetUp();
    }
    WM_Rect frame() {
        g_wm.tick = true;
        return Ov_WM_DrawFrame(0, Ov_ServiceSdl_GetFrameBufferId(), false, true);
    }
    WM_Rect screen_rect(int32_t window) {
        WM_Rect rect = {};
        Ov_WM_GetWindowScreenRect(window, &rect);
        return rect;
    }
};

std::string text(const WM_Rect &r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
           ", " + std::to_string(r.h) + "}";
}

// A black window over the whole screen with a red one on it; a green one over the red is shown
// while the frame waits for the red window's update, and then raised, as the console's test
// windows are.
TEST_F(WmFrame, AWindowShownWhileAFrameWaitsForAnUpdateLeavesTheWindowsBehindItOnTheNextFrame) {
    Owner owner;
    int32_t black = make_window("black", kFull, owner.queue());
    int32_t red = make_window("red", {20, 30, 100, 50}, owner.queue());
    int32_t green = make_window("green", {60, 50, 100, 50}, owner.queue());
    ASSERT_EQ(Ov_WM_SetWindowVisible(black, true, false), kov_ok);
    ASSERT_EQ(Ov_WM_SetWindowVisible(red, true, false), kov_ok);
    EXPECT_EQ(text(frame()), text(kFull));

    ASSERT_EQ(Ov_WM_InvalidateWindow(red, nullptr, 0), kov_ok);
    owner.during_update_of(red, [&] { Ov_WM_SetWindowVisible(green, true, false); });
    EXPECT_EQ(text(frame()), text(kFull));
    for (int32_t w : {black, red, green})
        EXPECT_EQ(text(owner.painted(w)), text(screen_rect(w))) << "the frame the green came in";

    owner.forget_paints();
    ASSERT_EQ(Ov_WM_RaiseWindow(green), kov_ok);
    frame();
    // The frame starts black: a window painted only where the green one lies would show as
    // black everywhere else.
    for (int32_t w : {black, red, green})
        EXPECT_EQ(text(owner.painted(w)), text(screen_rect(w))) << "the next frame, window " << w;
}

} // namespace
